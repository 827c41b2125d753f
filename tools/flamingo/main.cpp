// orvel_flamingogen <out.obj> <out.png>
//
// Writes the demo's flamingo model and its texture atlas. The output depends
// on nothing but this program, so running it again reproduces the committed
// assets byte for byte.

#include "atlas_painter.hpp"
#include "flamingo_model.hpp"
#include "obj_writer.hpp"
#include "png_writer.hpp"

#include <cstddef>
#include <cstdio>
#include <exception>
#include <fstream>
#include <stdexcept>
#include <string>
#include <string_view>

namespace {

constexpr std::string_view generator_name = "orvel_flamingogen";
constexpr std::string_view material_name = "flamingo_plumage";

void write_file(char const* path, void const* data, std::size_t size) {
    std::ofstream out{path, std::ios::binary | std::ios::trunc};
    out.write(static_cast<char const*>(data), static_cast<std::streamsize>(size));
    out.close();
    if (!out) {
        throw std::runtime_error(std::string{"cannot write "} + path);
    }
}

} // namespace

int main(int argc, char** argv) {
    if (argc != 3) {
        std::fprintf(stderr, "usage: %s <out.obj> <out.png>\n", argc > 0 ? argv[0] : "orvel_flamingogen");
        return 2;
    }
    try {
        auto const parts = flamingo::build_flamingo();
        std::string const obj = flamingo::write_obj(parts, generator_name, material_name);
        write_file(argv[1], obj.data(), obj.size());

        auto const png = flamingo::encode_png(flamingo::paint_atlas());
        write_file(argv[2], png.data(), png.size());
    } catch (std::exception const& e) {
        std::fprintf(stderr, "orvel_flamingogen: %s\n", e.what());
        return 1;
    }
    return 0;
}

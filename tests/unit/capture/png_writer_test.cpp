/*
 * Tests write_png by decoding what it wrote with the project's ImageTexture loader, and tests what
 * a failed write reports and leaves on disk. The fixture creates a per-process directory under the
 * temp path and removes it with its contents on teardown. entries() lists that directory's
 * contents recursively, relative and sorted, so a test can assert exactly which files remain.
 */
#include "capture/png_writer.hpp"
#include "rgba_pixels.hpp"
#include "texture/image_texture.hpp"

#include <gtest/gtest.h>

#include <algorithm>
#include <cstddef>
#include <cstdint>
#include <filesystem>
#include <fstream>
#include <iterator>
#include <span>
#include <string>
#include <system_error>
#include <unistd.h>
#include <variant>
#include <vector>

namespace {

namespace fs = std::filesystem;
using orvel::capture::RgbaImage;
using orvel::capture::write_png;
using orvel::testing::filled;
using orvel::testing::image_of;

class CapturePngWriter : public ::testing::Test {
protected:
    CapturePngWriter() { fs::create_directories(directory_); }
    // The error_code overload keeps teardown from throwing when removal fails.
    ~CapturePngWriter() override {
        std::error_code ignored;
        fs::remove_all(directory_, ignored);
    }

    std::vector<std::string> entries() const {
        std::vector<std::string> names;
        for (const auto& entry : fs::recursive_directory_iterator(directory_)) {
            names.push_back(fs::relative(entry.path(), directory_).string());
        }
        std::ranges::sort(names);
        return names;
    }

    // The process id in the name keeps concurrently running test processes out of each other's
    // directories.
    const fs::path directory_ = fs::temp_directory_path() / ("orvel-capture-image-" + std::to_string(::getpid()));
};

TEST_F(CapturePngWriter, WrittenPngDecodesToTheSamePixels) {
    // Alphas of 0, 4, 128 and 253 check that transparency is stored as given.
    const RgbaImage image = image_of(
        3, 2,
        {{255, 0, 0, 255}, {0, 255, 0, 128}, {0, 0, 255, 0}, {1, 2, 3, 4}, {250, 251, 252, 253}, {9, 99, 199, 255}});
    const std::string path = (directory_ / "still.png").string();
    const auto written = write_png(path, image);
    ASSERT_TRUE(written.has_value()) << written.error();
    EXPECT_EQ(entries(), std::vector<std::string>{"still.png"});

    std::ifstream file(path, std::ios::binary);
    const std::vector<char> chars{std::istreambuf_iterator<char>(file), std::istreambuf_iterator<char>()};
    const auto decoded = orvel::texture::ImageTexture::from_data(std::as_bytes(std::span(chars)));
    EXPECT_EQ(decoded.width, 3U);
    EXPECT_EQ(decoded.height, 2U);
    EXPECT_EQ(decoded.format, orvel::texture::PixelFormat::Rgba8);
    // The decoder hands rows over bottom first.
    const std::vector<std::uint8_t> bottom_up =
        image_of(
            3, 2,
            {{1, 2, 3, 4}, {250, 251, 252, 253}, {9, 99, 199, 255}, {255, 0, 0, 255}, {0, 255, 0, 128}, {0, 0, 255, 0}})
            .pixels;
    EXPECT_EQ(std::get<std::vector<std::uint8_t>>(decoded.pixels), bottom_up);
}

TEST_F(CapturePngWriter, FailedWriteNamesThePathAndLeavesNothingBehind) {
    // A directory named like a PNG stands at a path the second case writes to.
    fs::create_directory(directory_ / "taken.png");
    const struct {
        const char* name;
        std::string path;
        RgbaImage image;
        std::string reason;
        std::vector<std::string> left;
    } cases[] = {
        {"directory does not exist",
         (directory_ / "missing" / "a.png").string(),
         filled(2, 2, {1, 2, 3, 4}),
         "No such file or directory",
         {"taken.png"}},
        {"a directory stands at the path",
         (directory_ / "taken.png").string(),
         filled(2, 2, {1, 2, 3, 4}),
         "Is a directory",
         {"taken.png"}},
        {"no pixels", (directory_ / "empty.png").string(), RgbaImage{}, "", {"taken.png"}},
    };
    for (const auto& c : cases) {
        const auto written = write_png(c.path, c.image);
        ASSERT_FALSE(written.has_value()) << c.name;
        // The message is "cannot write PATH: " followed by the system's reason. The empty-image
        // case checks only the prefix, since any text ends with "".
        EXPECT_TRUE(written.error().starts_with("cannot write " + c.path + ": ")) << written.error();
        EXPECT_TRUE(written.error().ends_with(c.reason)) << written.error();
        // Only taken.png may remain after each case, so no partial file survives a failed write.
        EXPECT_EQ(entries(), c.left) << c.name;
    }
}

} // namespace

/*
 * Compares every embedded asset with its committed file under the source directory, byte for byte,
 * and pins the two shader sources' lengths and edges. Binary assets come back as byte spans and
 * are copied into strings so that all five compare alike.
 */
#include "main/assets.hpp"

#include <gtest/gtest.h>

#include <fstream>
#include <iterator>
#include <string>

namespace {

std::string read_file(const std::string& relative) {
    std::ifstream in(std::string(ORVEL_SOURCE_DIR) + "/" + relative, std::ios::binary);
    // A file that cannot be opened records a failure and reads as empty, which the ASSERT below
    // then stops on.
    EXPECT_TRUE(in.good()) << relative;
    return {std::istreambuf_iterator<char>(in), std::istreambuf_iterator<char>()};
}

std::string as_string(std::span<const std::byte> bytes) {
    return {reinterpret_cast<const char*>(bytes.data()), bytes.size()};
}

TEST(EmbeddedAssets, AreTheCommittedFilesByteForByte) {
    namespace assets = orvel::main::assets;
    const struct {
        const char* file;
        std::string embedded;
    } cases[] = {
        {"assets/music.ogg", as_string(assets::music())},
        {"assets/flamingo.png", as_string(assets::texture())},
        {"assets/flamingo.obj", std::string(assets::model())},
        {"assets/shaders/flamingo.vert", std::string(assets::vertex_shader())},
        {"assets/shaders/flamingo.frag", std::string(assets::fragment_shader())},
    };
    for (const auto& c : cases) {
        const std::string file = read_file(c.file);
        ASSERT_FALSE(file.empty()) << c.file;
        EXPECT_EQ(c.embedded.size(), file.size()) << c.file;
        // A plain boolean check, so a mismatch does not print the whole binary contents.
        EXPECT_TRUE(c.embedded == file) << c.file << " differs from its embedded copy";
    }
}

TEST(EmbeddedAssets, ShadersHaveTheirExactLengths) {
    EXPECT_EQ(orvel::main::assets::vertex_shader().size(), 800U);
    EXPECT_EQ(orvel::main::assets::fragment_shader().size(), 440U);
    EXPECT_TRUE(orvel::main::assets::vertex_shader().starts_with("#version 400 core\n"));
    EXPECT_TRUE(orvel::main::assets::fragment_shader().ends_with("}\n"));
}

} // namespace

#include "window/glfw_api.hpp"

#define GLFW_INCLUDE_NONE
#include <GLFW/glfw3.h>

#include <gtest/gtest.h>

// Every GLFW constant the window names has the value GLFW's header gives it.
namespace {

TEST(GlfwTokens, EveryEntryHasTheHeaderValue) {
    const struct {
        const char* name;
        int ours;
        int glfw;
    } tokens[] = {
#define ORVEL_GLFW_TOKEN(name, value) {#name, orvel::window::glfw_enum::name, GLFW_##name},
#include "window/glfw_tokens.inc"
#undef ORVEL_GLFW_TOKEN
    };
    for (const auto& token : tokens) {
        EXPECT_EQ(token.ours, token.glfw) << "GLFW_" << token.name;
    }
}

} // namespace

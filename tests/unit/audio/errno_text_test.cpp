#include "audio/pcm_device.hpp"

#include <gtest/gtest.h>

#include <cstring>
#include <string_view>

namespace {

// The written-down texts are the C library's own: every code the build
// machine's C library describes reads the same, and every code it does not
// describe (beyond Linux's numbers, positive codes) is "unknown device
// error".
TEST(ErrnoText, ReadsAsTheCLibraryDescribesEveryCode) {
    for (int number = -300; number <= 300; ++number) {
        const char* library = strerrordesc_np(number);
        const std::string_view want = library != nullptr ? library : "unknown device error";
        EXPECT_EQ(orvel::audio::errno_text({.code = -number}), want) << "errno " << number;
    }
}

} // namespace

/*
 * Holds the process's single table of test-only GL functions and fills it from a loader by
 * expanding test_gl_functions.inc once per entry.
 */
#include "support/test_gl.hpp"

#include <utility>

namespace orvel::testing {

namespace {

TestGlFunctions table;

} // namespace

std::expected<TestGlFunctions, std::string> load_test_functions(opengl::ProcLoader loader) {
    TestGlFunctions loaded;
// Each entry is looked up by its name with the gl prefix. The first missing one ends the whole
// load, so a partly filled table is never returned.
#define ORVEL_TEST_GL_FUNCTION(ret, name, params)                                                                      \
    {                                                                                                                  \
        void* address = loader("gl" #name);                                                                            \
        if (address == nullptr) return std::unexpected(std::string("test GL function gl" #name " is missing"));        \
        loaded.name = reinterpret_cast<decltype(loaded.name)>(address);                                                \
    }
#include "support/test_gl_functions.inc"
#undef ORVEL_TEST_GL_FUNCTION
    return loaded;
}

TestGlFunctions install_test_functions(const TestGlFunctions& functions) noexcept {
    // Handing back the old table lets GlContext restore it.
    return std::exchange(table, functions);
}

const TestGlFunctions& test_gl() noexcept { return table; }

} // namespace orvel::testing

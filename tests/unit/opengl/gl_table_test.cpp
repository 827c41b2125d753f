#include "opengl/gl.hpp"
#include "support/expect_fatal.hpp"

#include <gtest/gtest.h>

#include <algorithm>
#include <map>
#include <set>
#include <string>
#include <vector>

// The program's GL table holds exactly the entry points the program calls: a
// driver without one of the read-back queries only tests make still runs the
// program, and one without an entry the program calls still stops it at
// start-up, naming the entry.
namespace {

// Entry points that tests use to read back GL state (the tests' own table),
// and two that nothing in the program calls.
const std::vector<std::string> not_called_by_the_program = {
#define ORVEL_TEST_GL_FUNCTION(ret, name, params) "gl" #name,
#include "support/test_gl_functions.inc"
#undef ORVEL_TEST_GL_FUNCTION
    "glFinish",
    "glGetProgramInfoLog",
};

// Every entry point of the program's table, in its order.
const std::vector<std::string> called_by_the_program = {
#define ORVEL_GL_FUNCTION(ret, name, params) "gl" #name,
#include "opengl/gl_functions.inc"
#undef ORVEL_GL_FUNCTION
};

// A driver that knows every name except `missing`; each name it knows has an
// address of its own, and every name asked for is noted.
struct Driver {
    std::set<std::string> missing;
    std::vector<std::string> asked;
    std::map<std::string, char> entries; // a map keeps each address stable
};
Driver* driver = nullptr;

void* resolve(const char* name) {
    driver->asked.emplace_back(name);
    if (driver->missing.contains(name)) return nullptr;
    return &driver->entries[name];
}

// Loading replaces the process's table; the previous one comes back after.
class GlTable : public ::testing::Test {
protected:
    GlTable() { driver = &fake_driver; }
    ~GlTable() override {
        orvel::opengl::install_functions(saved_);
        driver = nullptr;
    }

    Driver fake_driver;
    orvel::opengl::GlFunctions saved_ = orvel::gl();
};

TEST_F(GlTable, LoadsWhenTheDriverLacksEveryEntryOnlyTestsUse) {
    fake_driver.missing.insert(not_called_by_the_program.begin(), not_called_by_the_program.end());
    orvel::opengl::load_functions(&resolve);

    for (const std::string& name : not_called_by_the_program) {
        EXPECT_EQ(std::count(fake_driver.asked.begin(), fake_driver.asked.end(), name), 0) << name;
    }
    // Each entry holds the address the driver gave for its own name.
#define ORVEL_GL_FUNCTION(ret, name, params)                                                                           \
    EXPECT_EQ(reinterpret_cast<void*>(orvel::gl().name), &fake_driver.entries.at("gl" #name)) << "gl" #name;
#include "opengl/gl_functions.inc"
#undef ORVEL_GL_FUNCTION
    EXPECT_EQ(fake_driver.asked.size(), fake_driver.entries.size()) << "each name asked for once";
}

using GlTableDeathTest = GlTable;

TEST_F(GlTableDeathTest, AnEntryTheProgramCallsIsStillRequired) {
    const std::string& first = called_by_the_program.front();
    const std::string& last = called_by_the_program.back();
    const struct {
        const char* what;
        std::set<std::string> missing;
        std::string message;
    } cases[] = {
        {"read-back of the offline renderer", {"glReadPixels"}, "failed to load OpenGL function glReadPixels"},
        {"the draw call, with test-only ones missing too",
         {"glGetTextureImage", "glDrawElementsInstancedBaseVertexBaseInstance", "glIsBuffer"},
         "failed to load OpenGL function glDrawElementsInstancedBaseVertexBaseInstance"},
        {"the first entry", {first}, "failed to load OpenGL function " + first},
        {"the last entry", {last}, "failed to load OpenGL function " + last},
    };
    for (const auto& c : cases) {
        SCOPED_TRACE(c.what);
        fake_driver.missing = c.missing;
        ORVEL_EXPECT_FATAL(orvel::opengl::load_functions(&resolve), c.message);
    }
}

} // namespace

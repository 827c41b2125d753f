/*
 * Checks child_environment, which returns the inherited "NAME=value" entries in their order and
 * then each default whose name the parent does not set. A name matches only up to its "=", so "A"
 * and "AB" stay distinct, and a null inherited array yields the defaults alone.
 */
#include "capture/encoder_process.hpp"

#include <gtest/gtest.h>

#include <string>
#include <vector>

namespace {

using orvel::capture::child_environment;

TEST(ChildEnvironment, AddsDefaultsTheParentDoesNotSet) {
    const struct {
        const char* name;
        std::vector<const char*> inherited;
        std::vector<std::string> defaults;
        std::vector<std::string> expected;
    } cases[] = {
        {"nothing inherited", {}, {"A=1"}, {"A=1"}},
        {"added after the inherited ones", {"PATH=/bin", "HOME=/h"}, {"A=1"}, {"PATH=/bin", "HOME=/h", "A=1"}},
        {"the parent's value wins", {"A=mine", "B=2"}, {"A=1"}, {"A=mine", "B=2"}},
        {"a set but empty value wins too", {"A="}, {"A=1"}, {"A="}},
        {"a longer name is another name", {"AB=2"}, {"A=1"}, {"AB=2", "A=1"}},
        {"a name prefixing the parent's is another name", {"A=2"}, {"AB=1"}, {"A=2", "AB=1"}},
        {"no defaults", {"A=2"}, {}, {"A=2"}},
    };
    for (const auto& c : cases) {
        std::vector<const char*> inherited = c.inherited;
        // The inherited list goes in as a raw environ-style array, so it must end in a null
        // pointer for child_environment to find its end.
        inherited.push_back(nullptr);
        EXPECT_EQ(child_environment(inherited.data(), c.defaults), c.expected) << c.name;
    }
}

TEST(ChildEnvironment, NoInheritedEnvironmentAtAll) {
    const std::vector<std::string> defaults{"A=1"};
    EXPECT_EQ(child_environment(nullptr, defaults), defaults);
}

} // namespace

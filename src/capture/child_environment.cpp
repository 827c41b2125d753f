/*
 * Builds a child process's environment: every inherited NAME=VALUE entry in order, then each
 * default whose name none of the inherited entries already sets.
 */
#include "capture/child_environment.hpp"

#include <string_view>

namespace orvel::capture {

namespace {

// "NAME=" of an entry, or the whole entry when it has no '='.
std::string_view name_of(std::string_view entry) { return entry.substr(0, entry.find('=') + 1); }

} // namespace

std::vector<std::string> child_environment(const char* const* inherited, std::span<const std::string> defaults) {
    std::vector<std::string> environment;
    for (const char* const* entry = inherited; entry != nullptr && *entry != nullptr; ++entry) {
        environment.emplace_back(*entry);
    }
    const std::size_t own = environment.size();
    for (const std::string& entry : defaults) {
        bool set = false;
        // Only the first `own` entries, the inherited ones, are searched, so defaults are not
        // checked against each other and two sharing a name are both added.
        for (std::size_t i = 0; i < own && !set; ++i) set = name_of(environment[i]) == name_of(entry);
        if (!set) environment.push_back(entry);
    }
    return environment;
}

} // namespace orvel::capture

#pragma once

#include <expected>
#include <optional>
#include <string>
#include <vector>

namespace orvel::testing {

// One active uniform or attribute as the driver enumerates it.
struct DriverVariable {
    std::string name;
    int location = -1; // uniforms: glGetUniformLocation; attributes: unused
    int size = 0;
    unsigned type = 0;
};

// What the virtual desktop's GL driver reports to a context of the test's
// own about the values the demo prints that a driver chooses: its texture
// limits, and the order, locations and types of the demo program's active
// uniforms and attributes. The program is linked there as the demo links it.
struct DriverReport {
    int max_combined_texture_image_units = 0;
    int max_texture_image_units = 0;
    std::vector<DriverVariable> uniforms; // enumeration order
    std::vector<DriverVariable> attribs;  // enumeration order
};

[[nodiscard]] std::expected<DriverReport, std::string> query_driver();

// The demo's whole standard output as it must read on that driver: the words
// and layout the demo chooses written out, the driver's values from `report`,
// and the program's GL name, which only the demo's own context knows.
[[nodiscard]] std::string expected_demo_stdout(const DriverReport& report, unsigned program_name);

// The program's GL name in what the demo printed, if it has the shape of
// one: a positive whole number where the name goes.
[[nodiscard]] std::optional<unsigned> printed_program_name(const std::string& out);

} // namespace orvel::testing

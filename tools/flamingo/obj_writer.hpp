#pragma once

// Writes parts as Wavefront OBJ text: a header, then per part its object
// line, positions, texture coordinates, normals, material and faces.
// Lines end in a line feed except the very last one.

#include "part.hpp"

#include <span>
#include <string>
#include <string_view>

namespace flamingo {

std::string write_obj(std::span<Part const> parts, std::string_view generator_name, std::string_view material_name);

} // namespace flamingo

/*
 * Renders a ShaderSourceError as text by visiting its kind with one overload per alternative; only
 * CompileError carries data, and its log is quoted through text_form.
 */
#include "shader/shader_error.hpp"

#include "core/text_form.hpp"

namespace orvel::shader {

namespace {

struct Describe {
    std::string operator()(ShaderSourceError::MalformedCode) const { return "MalformedCode"; }
    std::string operator()(const ShaderSourceError::CompileError& error) const {
        return "CompileError(" + text_form::quoted(error.message) + ")";
    }
    std::string operator()(ShaderSourceError::LinkError) const { return "LinkError"; }
};

} // namespace

std::string describe(const ShaderSourceError& error) { return std::visit(Describe{}, error.kind); }

} // namespace orvel::shader

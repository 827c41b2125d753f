#pragma once

#include <string>
#include <variant>

namespace orvel::shader {

// Why a program could not be built.
struct ShaderSourceError {
    // Kept for callers that match on every kind; nothing here returns it.
    struct MalformedCode {
        friend bool operator==(MalformedCode, MalformedCode) = default;
    };
    // The compiler's log of the stage that failed.
    struct CompileError {
        std::string message;
        friend bool operator==(const CompileError&, const CompileError&) = default;
    };
    // The program's info log is not read.
    struct LinkError {
        friend bool operator==(LinkError, LinkError) = default;
    };

    std::variant<MalformedCode, CompileError, LinkError> kind;

    friend bool operator==(const ShaderSourceError&, const ShaderSourceError&) = default;
};

// "MalformedCode", "LinkError", or CompileError("<escaped log>").
[[nodiscard]] std::string describe(const ShaderSourceError& error);

} // namespace orvel::shader

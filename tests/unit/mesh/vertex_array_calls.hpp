/*
 * Builds the list of calls a fake GL records while the mesh buffer's vertex array is set up, with
 * enums written in decimal, so a test can compare it element by element.
 */
#pragma once

#include <GL/glcorearb.h>

#include <string>
#include <vector>

namespace orvel::testing {

// The calls that build the mesh buffer's vertex array, given the names the
// fake handed out: the interleaved vertex through classic pointers, the model
// matrix per instance from binding 15.
inline std::vector<std::string> mesh_vertex_array_calls(unsigned vertex_buffer, unsigned index_buffer,
                                                        unsigned vertex_array) {
    const std::string vao = std::to_string(vertex_array);
    const std::string float_type = std::to_string(GL_FLOAT);
    // Attributes 0 to 3 read the 48-byte vertex at offsets 0, 12, 24 and 32, holding 3, 3, 2 and 4
    // floats back to back. Attributes 4 to 7 are the four 16-byte columns of the model matrix,
    // described through separate format and binding calls at binding 15, whose divisor of 1
    // advances them once per instance. The element buffer is bound while the vertex array is
    // bound, so the array records it.
    return {
        "GenVertexArrays(1, ptr)",
        "BindVertexArray(" + vao + ")",
        "BindBuffer(" + std::to_string(GL_ELEMENT_ARRAY_BUFFER) + ", " + std::to_string(index_buffer) + ")",
        "BindBuffer(" + std::to_string(GL_ARRAY_BUFFER) + ", " + std::to_string(vertex_buffer) + ")",
        "VertexAttribPointer(0, 3, " + float_type + ", 0, 48, 0)",
        "EnableVertexAttribArray(0)",
        "VertexAttribPointer(1, 3, " + float_type + ", 0, 48, 12)",
        "EnableVertexAttribArray(1)",
        "VertexAttribPointer(2, 2, " + float_type + ", 0, 48, 24)",
        "EnableVertexAttribArray(2)",
        "VertexAttribPointer(3, 4, " + float_type + ", 0, 48, 32)",
        "EnableVertexAttribArray(3)",
        "VertexAttribFormat(4, 4, " + float_type + ", 0, 0)",
        "VertexAttribBinding(4, 15)",
        "EnableVertexAttribArray(4)",
        "VertexAttribFormat(5, 4, " + float_type + ", 0, 16)",
        "VertexAttribBinding(5, 15)",
        "EnableVertexAttribArray(5)",
        "VertexAttribFormat(6, 4, " + float_type + ", 0, 32)",
        "VertexAttribBinding(6, 15)",
        "EnableVertexAttribArray(6)",
        "VertexAttribFormat(7, 4, " + float_type + ", 0, 48)",
        "VertexAttribBinding(7, 15)",
        "EnableVertexAttribArray(7)",
        "VertexBindingDivisor(15, 1)",
        "BindVertexArray(0)",
    };
}

} // namespace orvel::testing

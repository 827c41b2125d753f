/*
 * Builds a demo against a recording fake GL. The constructor scripts compiling and linking to
 * succeed, reports the test's uniforms, and sizes the mapped vertex and index stores from the
 * embedded model so that create() can run main::Demo::create to its end. Printed text collects in
 * `printed`, and each print adds a "print" marker to the recorded calls. first() finds where a
 * kind of call first appears.
 */
#pragma once

#include "core/fatal.hpp"
#include "main/assets.hpp"
#include "main/demo.hpp"
#include "main/random.hpp"
#include "mesh/obj.hpp"
#include "opengl/gl.hpp"
#include "support/fake_gl.hpp"

#include <GL/glcorearb.h>

#include <algorithm>
#include <cstddef>
#include <cstdint>
#include <string>
#include <string_view>
#include <vector>

namespace orvel::testing {

// A fake driver that compiles and links whatever it is given and reports the
// uniforms a test asks for; the model's stores are sized for the embedded
// model as the demo's reader reads it.
struct FakeDriver {
    explicit FakeDriver(std::vector<FakeGl::ActiveVariable> uniforms, FakeGl::Keep keep = FakeGl::Keep::everything)
        : fake(keep) {
        fake.integers[opengl::gl_enum::MAX_COMBINED_TEXTURE_IMAGE_UNITS] = 16;
        fake.active_uniforms = std::move(uniforms);
        // The fake hands out names from 1, and names 1 to 15 are scripted as compiled and linked.
        // A shader or program given any later name gets no scripted status.
        for (unsigned name = 1; name < 16; ++name) {
            fake.shader_params[{name, opengl::gl_enum::COMPILE_STATUS}] = 1;
            fake.program_params[{name, opengl::gl_enum::LINK_STATUS}] = 1;
        }
        const auto model = mesh::Mesh::from_obj(main::assets::model());
        if (!model.has_value()) fatal("the embedded model does not read");
        fake.mapped_stores[GL_ARRAY_BUFFER].assign(model->vertices.size() * sizeof(mesh::Vertex), std::byte{0});
        fake.mapped_stores[GL_ELEMENT_ARRAY_BUFFER].assign(model->indices.size() * sizeof(std::uint16_t), std::byte{0});
    }

    main::Demo create(std::uint32_t width = 1920, std::uint32_t height = 1080) {
        return main::Demo::create(
            main::embedded_assets(), width, height,
            [this](std::string_view text) {
                printed += text;
                if (fake.records()) fake.calls.push_back("print");
            },
            random);
    }

    std::size_t first(std::string_view prefix) const {
        const auto at = std::ranges::find_if(fake.calls, [&](const std::string& c) { return c.starts_with(prefix); });
        // Returns calls.size() when no call starts with prefix, so a missing call compares as
        // coming after every recorded one.
        return static_cast<std::size_t>(at - fake.calls.begin());
    }

    FakeGl fake;
    std::string printed;
    main::SeededBits random{1};
};

} // namespace orvel::testing

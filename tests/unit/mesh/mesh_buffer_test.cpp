#include "mesh/mesh_buffer.hpp"
#include "support/expect_fatal.hpp"
#include "support/fake_gl.hpp"
#include "support/span_log.hpp"
#include "vertex_array_calls.hpp"

#include <GL/glcorearb.h>
#include <fmt/format.h>

#include <gmock/gmock.h>
#include <gtest/gtest.h>

#include <algorithm>
#include <array>
#include <cstddef>
#include <cstdint>
#include <cstring>
#include <initializer_list>
#include <iterator>
#include <optional>
#include <string>
#include <utility>
#include <vector>

namespace {

using orvel::mesh::InstanceBuffer;
using orvel::mesh::Mesh;
using orvel::mesh::MeshBuffer;
using orvel::mesh::MeshEntry;
using orvel::mesh::Vertex;
using orvel::testing::FakeGl;
using ::testing::ElementsAre;
using ::testing::ElementsAreArray;
using ::testing::IsEmpty;

constexpr unsigned array_buffer = GL_ARRAY_BUFFER;
constexpr unsigned element_buffer = GL_ELEMENT_ARRAY_BUFFER;

Mesh make_mesh(std::size_t vertex_count, std::vector<std::uint16_t> indices, float seed) {
    Mesh mesh;
    for (std::size_t i = 0; i < vertex_count; ++i) {
        const float v = seed + static_cast<float>(i);
        mesh.vertices.push_back({{v, v + 0.5F, v + 0.25F}, {0, 1, 0}, {v, -v}, {1, v, 0, 1}});
    }
    mesh.indices = std::move(indices);
    return mesh;
}

// Gives the fake one mapped store per target of exactly the buffer sizes the
// append will produce, as GL would.
void script_stores(FakeGl& fake, std::uint64_t vertex_bytes, std::uint64_t index_bytes) {
    fake.mapped_stores[array_buffer].assign(vertex_bytes, std::byte{0xEE});
    fake.mapped_stores[element_buffer].assign(index_bytes, std::byte{0xEE});
}

template <typename T>
std::vector<T> read_store(const std::vector<std::byte>& store, std::size_t first, std::size_t count) {
    std::vector<T> values(count);
    if (count > 0) std::memcpy(values.data(), store.data() + first * sizeof(T), count * sizeof(T));
    return values;
}

// The store's mapping for writing only, and its end.
std::string map_call(unsigned target) { return fmt::format("MapBuffer({}, {})", target, GL_WRITE_ONLY); }
std::string unmap_call(unsigned target) { return fmt::format("UnmapBuffer({})", target); }

// Re-specifications of the two stores with the GPU copies that keep their old
// bytes (out to a temporary and back), and the mapping around the CPU copy.
std::vector<std::string> store_calls(const std::vector<std::string>& calls) {
    const std::string vertex_data = fmt::format("BufferData({},", array_buffer);
    const std::string index_data = fmt::format("BufferData({},", element_buffer);
    std::vector<std::string> kept;
    for (const auto& call : calls)
        if (call.starts_with(vertex_data) || call.starts_with(index_data) || call.starts_with("CopyBufferSubData") ||
            call.starts_with("MapBuffer") || call.starts_with("UnmapBuffer"))
            kept.push_back(call);
    return kept;
}

// The calls of one growth of a store bound at `target` from `old_bytes` to
// `new_bytes`, static draw.
std::vector<std::string> growth(unsigned target, std::uint64_t old_bytes, std::uint64_t new_bytes) {
    return {fmt::format("CopyBufferSubData({}, {}, 0, 0, {})", GL_COPY_READ_BUFFER, GL_COPY_WRITE_BUFFER, old_bytes),
            fmt::format("BufferData({}, {}, null, {})", target, new_bytes, GL_STATIC_DRAW),
            fmt::format("CopyBufferSubData({}, {}, 0, 0, {})", GL_COPY_WRITE_BUFFER, GL_COPY_READ_BUFFER, old_bytes)};
}

// One indexed draw of triangles with 16-bit indices; the indices are the byte
// offset.
std::string draw_call(std::uint64_t count, std::uint64_t index_offset, std::uint32_t instances,
                      std::uint64_t base_vertex, std::uint32_t base_instance) {
    return fmt::format("DrawElementsInstancedBaseVertexBaseInstance({}, {}, {}, {}, {}, {}, {})", GL_TRIANGLES, count,
                       GL_UNSIGNED_SHORT, index_offset, instances, base_vertex, base_instance);
}

std::vector<std::string> joined(std::initializer_list<std::vector<std::string>> parts) {
    std::vector<std::string> all;
    for (const auto& part : parts) all.insert(all.end(), part.begin(), part.end());
    return all;
}

TEST(MeshBuffer, CreationMakesBothBuffersThenTheVertexArray) {
    FakeGl fake;
    const MeshBuffer buffer = MeshBuffer::create();
    EXPECT_EQ(buffer.vertex_buffer().id(), 1U);
    EXPECT_EQ(buffer.index_buffer().id(), 2U);
    ASSERT_NE(buffer.vertex_array(), nullptr);
    EXPECT_EQ(buffer.vertex_array()->id(), 3U);
    EXPECT_EQ(buffer.vertex_buffer().size(), 0U);
    EXPECT_EQ(buffer.index_buffer().size(), 0U);
    std::vector<std::string> expected = {"GenBuffers(1, ptr)", "GenBuffers(1, ptr)"};
    const auto vertex_array = orvel::testing::mesh_vertex_array_calls(1, 2, 3);
    expected.insert(expected.end(), vertex_array.begin(), vertex_array.end());
    EXPECT_THAT(fake.calls, ElementsAreArray(expected));
}

TEST(MeshBuffer, AppendsPackRecordsBackToBackWithoutRebasingIndices) {
    FakeGl fake;
    MeshBuffer buffer = MeshBuffer::create();
    // Each append grows both stores to the exact new total, keeping the old
    // bytes, maps them for writing only, writes only the new tail and
    // unmaps in reverse order.
    const struct {
        Mesh mesh;
        std::uint64_t vertices_before;
        std::uint64_t indices_before;
        std::array<std::uint64_t, 3> entry; // base vertex, index offset, index count
    } appends[] = {
        {make_mesh(3, {0, 1, 2}, 10), 0, 0, {0, 0, 3}},
        {make_mesh(4, {0, 1, 2, 2, 3, 0}, 20), 3, 3, {3, 6, 6}},
    };
    std::vector<MeshEntry> entries;
    for (const auto& append : appends) {
        const std::uint64_t vertex_bytes = 48 * (append.vertices_before + append.mesh.vertices.size());
        const std::uint64_t index_bytes = 2 * (append.indices_before + append.mesh.indices.size());
        fake.calls.clear();
        script_stores(fake, vertex_bytes, index_bytes);

        entries.push_back(buffer.buffer_mesh(append.mesh));

        EXPECT_THAT(store_calls(fake.calls),
                    ElementsAreArray(joined({growth(array_buffer, 48 * append.vertices_before, vertex_bytes),
                                             growth(element_buffer, 2 * append.indices_before, index_bytes),
                                             {map_call(array_buffer), map_call(element_buffer),
                                              unmap_call(element_buffer), unmap_call(array_buffer)}})));
        // A mapping reaches whatever is bound at its target: each store is
        // bound right before it is mapped.
        for (const auto& [target, name] : {std::pair{array_buffer, 1U}, std::pair{element_buffer, 2U}}) {
            const auto mapped = std::find(fake.calls.begin(), fake.calls.end(), map_call(target));
            ASSERT_NE(mapped, fake.calls.end());
            EXPECT_EQ(*std::prev(mapped), fmt::format("BindBuffer({}, {})", target, name));
        }
        EXPECT_EQ(
            read_store<Vertex>(fake.mapped_stores[array_buffer], append.vertices_before, append.mesh.vertices.size()),
            append.mesh.vertices);
        EXPECT_EQ(read_store<std::uint16_t>(fake.mapped_stores[element_buffer], append.indices_before,
                                            append.mesh.indices.size()),
                  append.mesh.indices);
        if (append.vertices_before > 0) {
            EXPECT_EQ(fake.mapped_stores[array_buffer][0], std::byte{0xEE}) << "the head is left alone";
        }
        const MeshEntry& entry = entries.back();
        EXPECT_EQ((std::array{entry.base_vertex, entry.index_offset, entry.index_count}), append.entry);
        EXPECT_EQ(entry.vertex_array, buffer.vertex_array());
        EXPECT_EQ(buffer.vertex_buffer().size(), vertex_bytes);
        EXPECT_EQ(buffer.index_buffer().size(), index_bytes);
    }
}

// An empty store cannot be mapped (GL answers null), and there is nothing to
// write into it; a store that already holds meshes is mapped as usual.
TEST(MeshBuffer, EmptyMeshesAppendWithoutMappingEmptyStores) {
    FakeGl fake;
    MeshBuffer buffer = MeshBuffer::create();
    fake.calls.clear();
    const MeshEntry nothing = buffer.buffer_mesh(Mesh{});
    EXPECT_THAT(store_calls(fake.calls),
                ElementsAreArray(joined({growth(array_buffer, 0, 0), growth(element_buffer, 0, 0)})));
    EXPECT_EQ((std::array{nothing.base_vertex, nothing.index_offset, nothing.index_count}),
              (std::array<std::uint64_t, 3>{0, 0, 0}));

    script_stores(fake, 2 * 48, 0);
    const MeshEntry points = buffer.buffer_mesh(make_mesh(2, {}, 1));
    EXPECT_EQ(read_store<Vertex>(fake.mapped_stores[array_buffer], 0, 2), make_mesh(2, {}, 1).vertices);

    script_stores(fake, 2 * 48, 0);
    fake.calls.clear();
    const MeshEntry empty_again = buffer.buffer_mesh(Mesh{});
    EXPECT_THAT(store_calls(fake.calls),
                ElementsAreArray(joined({growth(array_buffer, 96, 96),
                                         growth(element_buffer, 0, 0),
                                         {map_call(array_buffer), unmap_call(array_buffer)}})));
    EXPECT_EQ((std::array{points.base_vertex, empty_again.base_vertex, empty_again.index_count}),
              (std::array<std::uint64_t, 3>{0, 2, 0}));
}

std::vector<orvel::mesh::InstanceMatrix> matrices(std::size_t count) {
    return std::vector<orvel::mesh::InstanceMatrix>(count, orvel::mesh::InstanceMatrix(1.0F));
}

// The vertex array bound at each binding of an index buffer from call `from`
// on, as (vertex array, index buffer): that binding is state of the bound
// vertex array. The calls before `from` tell which array is bound then.
std::vector<std::pair<unsigned, unsigned>> index_bindings(const std::vector<std::string>& calls, std::size_t from = 0) {
    const std::string bind_array = "BindVertexArray(";
    const std::string bind_index = fmt::format("BindBuffer({}, ", element_buffer);
    unsigned bound = 0;
    std::vector<std::pair<unsigned, unsigned>> seen;
    for (std::size_t i = 0; i < calls.size(); ++i) {
        const std::string& call = calls[i];
        if (call.starts_with(bind_array)) {
            bound = static_cast<unsigned>(std::stoul(call.substr(bind_array.size())));
        } else if (call.starts_with(bind_index) && i >= from) {
            seen.emplace_back(bound, static_cast<unsigned>(std::stoul(call.substr(bind_index.size()))));
        }
    }
    return seen;
}

// A draw leaves its vertex array bound. Appending to another mesh buffer
// after it must not record that buffer's indices in the drawn one's array,
// whose own index binding would be lost: each append binds its own array
// around its work and leaves none bound.
TEST(MeshBuffer, AnAppendBindsItsIndexBufferOnlyIntoItsOwnVertexArray) {
    FakeGl fake;
    MeshBuffer first = MeshBuffer::create();             // buffers 1, 2, vertex array 3
    MeshBuffer second = MeshBuffer::create();            // buffers 4, 5, vertex array 6
    InstanceBuffer instances = InstanceBuffer::create(); // buffer 7
    const std::size_t second_appends = fake.calls.size();
    script_stores(fake, 3 * 48, 3 * 2);
    const MeshEntry drawn = second.buffer_mesh(make_mesh(3, {0, 1, 2}, 0));
    instances.write(0, matrices(1));
    drawn.draw_instanced(instances, 0, 1);
    ASSERT_EQ(fake.calls.back(), draw_call(3, 0, 1, 0, 0));
    EXPECT_THAT(index_bindings(fake.calls, second_appends), ::testing::Each(::testing::Pair(6U, 5U)))
        << "the second's own append";

    const std::size_t first_appends = fake.calls.size();
    script_stores(fake, 3 * 48, 3 * 2);
    (void)first.buffer_mesh(make_mesh(3, {0, 1, 2}, 5));

    EXPECT_THAT(index_bindings(fake.calls, first_appends), ::testing::Not(IsEmpty()));
    EXPECT_THAT(index_bindings(fake.calls, first_appends), ::testing::Each(::testing::Pair(3U, 2U)));
    EXPECT_EQ(fake.calls[first_appends], "BindVertexArray(3)");
    EXPECT_EQ(fake.calls.back(), "BindVertexArray(0)");
}

TEST(MeshEntry, DrawAttachesTheInstanceBufferAndIssuesOneDraw) {
    FakeGl fake;
    MeshBuffer buffer = MeshBuffer::create();            // vertex array 3
    InstanceBuffer instances = InstanceBuffer::create(); // buffer 4
    // Stores that hold what the draws read: indices up to byte 4320 and 133
    // instance records.
    script_stores(fake, 48, 4320);
    (void)buffer.buffer_mesh(make_mesh(1, std::vector<std::uint16_t>(2160, 0), 0));
    instances.write(0, matrices(133));
    const MeshEntry entry{buffer.vertex_array(), 720, 2160, 1080};
    fake.calls.clear();

    entry.draw_instanced(instances, 5, 128);
    entry.draw_instanced(instances, 0, 0);

    EXPECT_THAT(fake.calls, ElementsAre("VertexArrayVertexBuffer(3, 15, 4, 0, 64)", "BindVertexArray(3)",
                                        draw_call(1080, 2160, 128, 720, 5), "VertexArrayVertexBuffer(3, 15, 4, 0, 64)",
                                        "BindVertexArray(3)", draw_call(1080, 2160, 0, 720, 0)));
}

// A draw reads the entry's indices from the vertex array's index buffer and
// its records from the instance buffer; GL would read past either store
// without a word, so a draw that reaches beyond one stops. The stores here
// hold 6 indices (12 bytes) and 4 records.
TEST(MeshEntryDeathTest, DrawsBeyondTheStoresStop) {
    constexpr const char* indices_beyond = "mesh entry indices lie beyond its index buffer";
    constexpr const char* instances_beyond = "instances drawn lie beyond the instance buffer";
    const struct {
        const char* name;
        std::uint64_t index_offset;
        std::uint64_t index_count;
        std::uint32_t first_instance;
        std::uint32_t instance_count;
        bool moved_instances;
        const char* message; // null: the draw is made
    } cases[] = {
        {"all indices and records", 0, 6, 0, 4, false, nullptr},
        {"none, at the end of both", 12, 0, 4, 0, false, nullptr},
        {"one index past the end", 0, 7, 0, 1, false, indices_beyond},
        {"starting at the end", 12, 1, 0, 1, false, indices_beyond},
        {"starting past the end, reading none", 14, 0, 0, 1, false, indices_beyond},
        {"an offset that wraps when added to", std::uint64_t{0} - 2, 1, 0, 1, false, indices_beyond},
        {"one record past the capacity", 0, 6, 4, 1, false, instances_beyond},
        {"more records than the capacity", 0, 6, 0, 5, false, instances_beyond},
        {"a first record that wraps 32 bits when added to", 0, 6, 4294967295U, 1, false, instances_beyond},
        {"from a moved-from instance buffer", 0, 6, 0, 1, true, instances_beyond},
    };
    for (const auto& c : cases) {
        SCOPED_TRACE(c.name);
        const auto draw = [&c] {
            FakeGl fake;
            MeshBuffer buffer = MeshBuffer::create();
            InstanceBuffer instances = InstanceBuffer::create();
            script_stores(fake, 48, 12);
            (void)buffer.buffer_mesh(make_mesh(1, {0, 0, 0, 0, 0, 0}, 0));
            instances.write(0, matrices(4));
            const InstanceBuffer taken = c.moved_instances ? std::move(instances) : InstanceBuffer::create();
            const MeshEntry entry{buffer.vertex_array(), 0, c.index_offset, c.index_count};
            fake.calls.clear();
            entry.draw_instanced(instances, c.first_instance, c.instance_count); // NOLINT(bugprone-use-after-move)
            return fake.calls.back() == draw_call(c.index_count, c.index_offset, c.instance_count, 0, c.first_instance);
        };
        if (c.message == nullptr) {
            EXPECT_TRUE(draw());
        } else {
            ORVEL_EXPECT_FATAL((void)draw(), c.message);
        }
    }
}

TEST(MeshBuffer, AppendsDrawsAndInstanceWritesRunInsideTheirSpans) {
    FakeGl fake;
    MeshBuffer buffer = MeshBuffer::create();
    InstanceBuffer instances = InstanceBuffer::create(); // buffer 4
    script_stores(fake, 48, 6);
    const Mesh mesh = make_mesh(1, {0, 0, 0}, 0);
    const std::array<orvel::mesh::InstanceMatrix, 1> matrix{orvel::mesh::InstanceMatrix(1.0F)};
    fake.calls.clear();
    {
        const orvel::testing::SpanLog log(fake.calls);
        const MeshEntry entry = buffer.buffer_mesh(mesh);
        instances.write(0, matrix);
        entry.draw_instanced(instances, 0, 1);
    }
    // The spans and the GL calls that mark each phase, in one sequence.
    std::vector<std::string> marks;
    for (const auto& call : fake.calls)
        if (call.starts_with("enter") || call.starts_with("exit") || call == map_call(array_buffer) ||
            call == unmap_call(array_buffer) || call.starts_with("BufferSubData") || call.starts_with("DrawElements"))
            marks.push_back(call);
    EXPECT_THAT(marks, ElementsAre("enter orvel::mesh::mesh_buffer buffer_mesh", map_call(array_buffer),
                                   unmap_call(array_buffer), "exit orvel::mesh::mesh_buffer buffer_mesh",
                                   "enter orvel::mesh::instance write",
                                   fmt::format("BufferSubData({}, 0, 64, ptr)", array_buffer),
                                   "exit orvel::mesh::instance write", "enter orvel::mesh::mesh_buffer draw_instanced",
                                   draw_call(3, 0, 1, 0, 0), "exit orvel::mesh::mesh_buffer draw_instanced"));
}

TEST(MeshBuffer, BuffersGoWithTheBufferAndTheVertexArrayWithItsLastHolder) {
    FakeGl fake;
    std::optional<MeshBuffer> buffer = MeshBuffer::create();
    script_stores(fake, 3 * 48, 3 * 2);
    std::optional<MeshEntry> entry = buffer->buffer_mesh(make_mesh(3, {0, 1, 2}, 0));
    const MeshEntry copy = *entry;
    fake.deleted_buffers.clear();

    buffer.reset();
    EXPECT_THAT(fake.deleted_buffers, ElementsAre(1U, 2U));
    EXPECT_THAT(fake.deleted_vertex_arrays, IsEmpty());
    entry.reset();
    EXPECT_THAT(fake.deleted_vertex_arrays, IsEmpty());
    EXPECT_EQ(copy.vertex_array.use_count(), 1);
}

TEST(MeshBuffer, TheLastEntryReleasesTheVertexArray) {
    FakeGl fake;
    std::optional<MeshEntry> entry;
    {
        MeshBuffer buffer = MeshBuffer::create();
        entry = buffer.buffer_mesh(Mesh{});
    }
    EXPECT_THAT(fake.deleted_vertex_arrays, IsEmpty());
    entry.reset();
    EXPECT_THAT(fake.deleted_vertex_arrays, ElementsAre(3U));
}

TEST(MeshBufferDeathTest, UnmappableStoresAndEntriesWithoutAVertexArrayStop) {
    ORVEL_EXPECT_FATAL(
        {
            FakeGl fake;
            MeshBuffer buffer = MeshBuffer::create();
            (void)buffer.buffer_mesh(make_mesh(1, {0}, 0));
        },
        "glMapBuffer gave no pointer for the vertex buffer");
    // The vertex store mapped before the failure is unmapped while the stop
    // unwinds, and both buffers go; the stop is passed on only when they did.
    ORVEL_EXPECT_FATAL(
        {
            FakeGl fake;
            fake.mapped_stores[array_buffer].resize(48);
            try {
                MeshBuffer buffer = MeshBuffer::create();
                (void)buffer.buffer_mesh(make_mesh(1, {0}, 0));
            } catch (const orvel::FatalStop&) {
                const auto unmapped = std::find(fake.calls.begin(), fake.calls.end(), unmap_call(array_buffer));
                const bool released =
                    unmapped != fake.calls.end() &&
                    std::find(unmapped, fake.calls.end(), "DeleteBuffers(1, ptr)") != fake.calls.end() &&
                    std::count(fake.deleted_buffers.begin(), fake.deleted_buffers.end(), 1U) == 1 &&
                    std::count(fake.deleted_buffers.begin(), fake.deleted_buffers.end(), 2U) == 1;
                if (released) throw;
            }
        },
        "glMapBuffer gave no pointer for the index buffer");
    // A store lost while mapped holds undefined bytes: the geometry is gone.
    ORVEL_EXPECT_FATAL(
        {
            FakeGl fake;
            script_stores(fake, 48, 2);
            fake.lost_stores.insert(array_buffer);
            MeshBuffer buffer = MeshBuffer::create();
            (void)buffer.buffer_mesh(make_mesh(1, {0}, 0));
        },
        "the vertex buffer cannot be trusted: glUnmapBuffer reported the store lost while it was mapped");
    ORVEL_EXPECT_FATAL(
        {
            FakeGl fake;
            const InstanceBuffer instances = InstanceBuffer::create();
            MeshEntry{}.draw_instanced(instances, 0, 1);
        },
        "mesh entry drawn without a vertex array");
    ORVEL_EXPECT_FATAL(
        {
            FakeGl fake;
            const MeshBuffer buffer = MeshBuffer::create();
            const InstanceBuffer instances = InstanceBuffer::create();
            MeshEntry entry;
            entry.vertex_array = buffer.vertex_array();
            entry.index_count = std::uint64_t{1} << 31;
            entry.draw_instanced(instances, 0, 1);
        },
        "mesh entry range does not fit a GL draw call");
}

} // namespace

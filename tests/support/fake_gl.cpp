/*
 * Implements FakeGl by building a GL function table in which every entry records its call, and the
 * entries that matter to tests answer from the active fake's fields. make_table first points every
 * entry at a generic Recorder that logs and returns a value-initialised result, then overrides the
 * entries that hand out names, answer queries or keep data. Construction installs the table and
 * makes the fake current, keeping the previous table and fake, and destruction restores both, so
 * fakes must end in the reverse order they were made. Every entry reaches its state through
 * active(), which aborts when no fake is installed.
 */
#include "support/fake_gl.hpp"

#include <fmt/format.h>

#include <algorithm>
#include <concepts>
#include <cstdint>
#include <cstdlib>
#include <cstring>
#include <type_traits>
#include <utility>

namespace orvel::testing {

namespace {

namespace gl_enum = opengl::gl_enum;

// The fake that table entries write to. The constructor swaps itself in and the destructor puts
// back the one it replaced, so nested fakes form a stack.
FakeGl* current = nullptr;

template <typename T>
std::string format_arg(T value) {
    // Only input strings are shown; a char* is an output buffer GL fills in,
    // whose contents are not a string yet.
    if constexpr (std::is_same_v<T, const char*>) {
        return value == nullptr ? "null" : fmt::format("\"{}\"", value);
    } else if constexpr (std::is_pointer_v<T>) {
        return value == nullptr ? "null" : "ptr";
    } else if constexpr (std::is_floating_point_v<T>) {
        return fmt::format("{}", value);
    } else {
        // Unary plus promotes char-sized integers, so a GLboolean prints as a number, not as a
        // character.
        return fmt::format("{}", +value);
    }
}

template <typename... A>
void record(const char* name, A... args) {
    FakeGl& fake = FakeGl::active();
    // The call is counted even when only counts are kept, and the return comes before any string
    // is built, so counts_only never allocates here.
    ++fake.counts.calls;
    if (!fake.records()) return;
    std::string call = name;
    call += '(';
    // The comma fold appends each argument in order, putting a separator before all but the first.
    // With no arguments the record reads "Name()".
    bool first = true;
    ((call += (first ? "" : ", ") + format_arg(args), first = false), ...);
    call += ')';
    fake.calls.push_back(std::move(call));
}

template <const char* Name, typename Sig>
struct Recorder;

// Gives each table entry its own static function. Name is a distinct array per GL function, so
// each instantiation logs its own name, and the table member's pointer type is matched to recover
// the return and parameter types.
template <const char* Name, typename R, typename... A>
struct Recorder<Name, R (*)(A...)> {
    static R call(A... args) {
        record(Name, args...);
        // Non-void functions answer a value-initialised result: zero for integers and null for
        // pointers.
        if constexpr (!std::is_void_v<R>) return R{};
    }
};

// Defines one name_X array for each function in gl_functions.inc. Static storage duration lets its
// address be a template argument to Recorder.
#define ORVEL_GL_FUNCTION(ret, name, params) constexpr char name_##name[] = #name;
#include "opengl/gl_functions.inc"
#undef ORVEL_GL_FUNCTION

// Every name handed out or deleted, in order, as "+kind name" / "-kind name".
void note_names(char sign, const char* kind, opengl::GLsizei n, const opengl::GLuint* names) {
    // Skipped under counts_only, so handing out or deleting names allocates nothing there, while
    // fill_names still advances next_name.
    if (!FakeGl::active().records()) return;
    auto& ledger = FakeGl::active().name_ledger;
    for (opengl::GLsizei i = 0; i < n; ++i) ledger.push_back(fmt::format("{}{} {}", sign, kind, names[i]));
}

void fill_names(opengl::GLsizei n, opengl::GLuint* names, const char* kind) {
    // Names come from one counter on the active fake and are never reused after a delete. On a
    // fresh fake, GenBuffers(2) yields 1 and 2, and the next Create call gets 3.
    for (opengl::GLsizei i = 0; i < n; ++i) names[i] = FakeGl::active().next_name++;
    note_names('+', kind, n, names);
}

opengl::GLuint one_name(const char* kind) {
    opengl::GLuint name = 0;
    fill_names(1, &name, kind);
    return name;
}

using opengl::GLchar;
using opengl::GLenum;
using opengl::GLint;
using opengl::GLsizei;
using opengl::GLuint;

// Writes the scripted value and returns true. Otherwise it leaves *out as the caller set it and
// returns false.
template <typename Key>
bool answer(const std::map<Key, GLint>& script, const Key& key, GLint* out) {
    const auto found = script.find(key);
    if (found == script.end()) return false;
    *out = found->second;
    return true;
}

// The reported length counts the terminator, so names "a" and "pos" give 4. An empty list gives 0.
GLint max_name_length(const std::vector<FakeGl::ActiveVariable>& variables) {
    std::size_t longest = 0;
    for (const auto& variable : variables) longest = std::max(longest, variable.name.size() + 1);
    return static_cast<GLint>(variables.empty() ? 0 : longest);
}

// Copies at most buf_size - 1 characters and a terminator, as GL does.
GLsizei copy_text(const std::string& text, GLsizei buf_size, GLchar* out) {
    if (buf_size <= 0 || out == nullptr) return 0;
    // buf_size is at least 1 here. With a buffer of 4, "model" becomes "mod" plus a terminator,
    // and 3 is returned.
    const std::size_t copied = std::min(text.size(), static_cast<std::size_t>(buf_size - 1));
    std::memcpy(out, text.data(), copied);
    out[copied] = '\0';
    return static_cast<GLsizei>(copied);
}

void answer_active(const std::vector<FakeGl::ActiveVariable>& variables, GLuint index, GLsizei buf_size,
                   GLsizei* length, GLint* size, GLenum* type, GLchar* name) {
    // An index past the list writes nothing, leaving every output as the caller set it.
    if (index >= variables.size()) return;
    const auto& variable = variables[index];
    const GLsizei copied = copy_text(variable.name, buf_size, name);
    if (length != nullptr) *length = copied;
    *size = variable.size;
    *type = variable.type;
}

// Appends names[0, n) to one of the fake's lists of deleted names.
void note_deleted(std::vector<GLuint>& deleted, GLsizei n, const GLuint* names) {
    if (FakeGl::active().records()) deleted.insert(deleted.end(), names, names + n);
}

// A pointer argument that GL reads as a byte offset into a bound buffer.
std::uintptr_t offset_of(const void* pointer) { return reinterpret_cast<std::uintptr_t>(pointer); }

// The generic recorders are assigned first and the hand-written entries after them, so the later
// assignments override the earlier ones. A function with no override only logs and returns zero.
opengl::GlFunctions make_table() {
    opengl::GlFunctions table;
#define ORVEL_GL_FUNCTION(ret, name, params) table.name = &Recorder<name_##name, decltype(table.name)>::call;
#include "opengl/gl_functions.inc"
#undef ORVEL_GL_FUNCTION

    // These lambdas capture nothing, so each converts to the plain function pointer the table
    // member holds.
    table.CheckNamedFramebufferStatus = [](GLuint framebuffer, GLenum target) -> GLenum {
        record("CheckNamedFramebufferStatus", framebuffer, target);
        return FakeGl::active().framebuffer_status;
    };
    table.GetIntegerv = [](opengl::GLenum pname, opengl::GLint* data) {
        record("GetIntegerv", pname, data);
        const auto& integers = FakeGl::active().integers;
        // Unlike the scripted queries, an unknown pname here writes 0 rather than leaving *data
        // untouched.
        const auto found = integers.find(pname);
        *data = found == integers.end() ? 0 : found->second;
    };
    table.GenBuffers = [](opengl::GLsizei n, opengl::GLuint* names) {
        record("GenBuffers", n, names);
        fill_names(n, names, "buffer");
    };
    table.GenVertexArrays = [](opengl::GLsizei n, opengl::GLuint* names) {
        record("GenVertexArrays", n, names);
        fill_names(n, names, "vertex array");
    };
    table.CreateFramebuffers = [](opengl::GLsizei n, opengl::GLuint* names) {
        record("CreateFramebuffers", n, names);
        fill_names(n, names, "framebuffer");
    };
    table.CreateRenderbuffers = [](opengl::GLsizei n, opengl::GLuint* names) {
        record("CreateRenderbuffers", n, names);
        fill_names(n, names, "renderbuffer");
    };
    table.CreateTextures = [](opengl::GLenum target, opengl::GLsizei n, opengl::GLuint* names) {
        record("CreateTextures", target, n, names);
        fill_names(n, names, "texture");
    };
    table.CreateProgram = []() -> opengl::GLuint {
        record("CreateProgram");
        return one_name("program");
    };
    table.CreateShader = [](opengl::GLenum type) -> opengl::GLuint {
        record("CreateShader", type);
        return one_name("shader");
    };
    table.GetShaderiv = [](GLuint shader, GLenum pname, GLint* params) {
        record("GetShaderiv", shader, pname, params);
        answer(FakeGl::active().shader_params, {shader, pname}, params);
    };
    table.GetProgramiv = [](GLuint program, GLenum pname, GLint* params) {
        record("GetProgramiv", program, pname, params);
        const FakeGl& fake = FakeGl::active();
        // A scripted answer wins. Otherwise the four active-variable queries are derived from the
        // lists, and any other pname, such as an unscripted LINK_STATUS, leaves *params untouched.
        if (answer(fake.program_params, {program, pname}, params)) return;
        switch (pname) {
        case gl_enum::ACTIVE_ATTRIBUTES: *params = static_cast<GLint>(fake.active_attribs.size()); break;
        case gl_enum::ACTIVE_ATTRIBUTE_MAX_LENGTH: *params = max_name_length(fake.active_attribs); break;
        case gl_enum::ACTIVE_UNIFORMS: *params = static_cast<GLint>(fake.active_uniforms.size()); break;
        case gl_enum::ACTIVE_UNIFORM_MAX_LENGTH: *params = max_name_length(fake.active_uniforms); break;
        default: break;
        }
    };
    table.GetShaderInfoLog = [](GLuint shader, GLsizei buf_size, GLsizei* length, GLchar* log) {
        record("GetShaderInfoLog", shader, buf_size, length, log);
        const auto& logs = FakeGl::active().shader_logs;
        const auto found = logs.find(shader);
        // An unscripted shader leaves both length and log untouched.
        if (found == logs.end()) return;
        const GLsizei copied = copy_text(found->second, buf_size, log);
        if (length != nullptr) *length = copied;
    };
    table.GetActiveAttrib = [](GLuint program, GLuint index, GLsizei buf_size, GLsizei* length, GLint* size,
                               GLenum* type, GLchar* name) {
        record("GetActiveAttrib", program, index, buf_size, length, size, type, name);
        answer_active(FakeGl::active().active_attribs, index, buf_size, length, size, type, name);
    };
    table.GetActiveUniform = [](GLuint program, GLuint index, GLsizei buf_size, GLsizei* length, GLint* size,
                                GLenum* type, GLchar* name) {
        record("GetActiveUniform", program, index, buf_size, length, size, type, name);
        answer_active(FakeGl::active().active_uniforms, index, buf_size, length, size, type, name);
    };
    table.GetUniformLocation = [](GLuint program, const GLchar* name) -> GLint {
        record("GetUniformLocation", program, name);
        const auto& locations = FakeGl::active().uniform_locations;
        const auto found = locations.find(name);
        return found == locations.end() ? 0 : found->second;
    };
    table.GetUniformBlockIndex = [](GLuint program, const GLchar* name) -> GLuint {
        record("GetUniformBlockIndex", program, name);
        const auto& indices = FakeGl::active().uniform_block_indices;
        const auto found = indices.find(name);
        return found == indices.end() ? 0 : found->second;
    };
    table.GetError = []() -> GLenum {
        record("GetError");
        auto& errors = FakeGl::active().errors;
        // An empty queue answers 0, which is GL_NO_ERROR, so a test scripts only the errors it
        // wants seen.
        if (errors.empty()) return 0;
        const GLenum error = errors.front();
        errors.pop_front();
        return error;
    };
    table.ShaderSource = [](GLuint shader, GLsizei count, const GLchar* const* strings, const GLint* lengths) {
        record("ShaderSource", shader, count, strings, lengths);
        if (!FakeGl::active().records()) return;
        // The parts are joined as null-terminated strings, and the result replaces any earlier
        // source kept for that shader.
        std::string text;
        for (GLsizei i = 0; i < count; ++i) text += strings[i];
        FakeGl::active().shader_sources[shader] = std::move(text);
    };
    table.ProgramUniform1iv = [](GLuint program, GLint location, GLsizei count, const GLint* value) {
        record("ProgramUniform1iv", program, location, count, value);
        if (!FakeGl::active().records()) return;
        // Copies the count values into a new vector, so the record outlives the caller's array.
        FakeGl::active().uniform_int_values.emplace_back(value, value + count);
    };
    table.BufferData = [](GLenum target, opengl::GLsizeiptr size, const void* data, GLenum usage) {
        record("BufferData", target, size, data, usage);
        // BufferData with null data only sizes the store, so only a call that uploads bytes adds
        // to buffer_bytes.
        if (data != nullptr) FakeGl::active().counts.buffer_bytes += static_cast<std::uint64_t>(size);
    };
    table.BufferSubData = [](GLenum target, opengl::GLintptr offset, opengl::GLsizeiptr size, const void* data) {
        record("BufferSubData", target, offset, size, data);
        FakeGl& fake = FakeGl::active();
        // Counted before the records check, so counts_only still sees the bytes. Only the copy is
        // skipped.
        fake.counts.buffer_bytes += static_cast<std::uint64_t>(size);
        const auto* bytes = static_cast<const std::byte*>(data);
        if (bytes == nullptr || !fake.records()) return;
        fake.buffer_sub_data.emplace_back(bytes, bytes + size);
    };
    table.DeleteBuffers = [](GLsizei n, const GLuint* names) {
        record("DeleteBuffers", n, names);
        note_names('-', "buffer", n, names);
        note_deleted(FakeGl::active().deleted_buffers, n, names);
    };
    table.DeleteVertexArrays = [](GLsizei n, const GLuint* names) {
        record("DeleteVertexArrays", n, names);
        note_names('-', "vertex array", n, names);
        note_deleted(FakeGl::active().deleted_vertex_arrays, n, names);
    };
    table.DebugMessageCallback = [](opengl::GLDEBUGPROC callback, const void* user_param) {
        record("DebugMessageCallback", callback, user_param);
        FakeGl::active().debug_callback = callback;
        FakeGl::active().debug_user_param = user_param;
    };
    table.MapBuffer = [](GLenum target, GLenum access) -> void* {
        record("MapBuffer", target, access);
        auto& stores = FakeGl::active().mapped_stores;
        const auto found = stores.find(target);
        // Hands out the scripted vector's own bytes, so whatever the code under test writes
        // through the mapping stays in mapped_stores for the test to read.
        return found == stores.end() ? nullptr : found->second.data();
    };
    table.UnmapBuffer = [](GLenum target) -> opengl::GLboolean {
        record("UnmapBuffer", target);
        return FakeGl::active().lost_stores.contains(target) ? 0 : 1;
    };
    table.FenceSync = [](GLenum condition, opengl::GLbitfield flags) -> opengl::GLsync {
        record("FenceSync", condition, flags);
        // Pre-increment makes the first sync 1, so no sync is null. The counter is only cast to a
        // pointer and is not dereferenced here.
        return reinterpret_cast<opengl::GLsync>(++FakeGl::active().syncs_made);
    };
    table.ClientWaitSync = [](opengl::GLsync sync, opengl::GLbitfield flags, opengl::GLuint64 timeout) -> GLenum {
        record("ClientWaitSync", sync, flags, timeout);
        return FakeGl::active().sync_wait_answer;
    };
    table.VertexAttribPointer = [](GLuint index, GLint size, GLenum type, opengl::GLboolean normalized, GLsizei stride,
                                   const void* pointer) {
        record("VertexAttribPointer", index, size, type, normalized, stride, offset_of(pointer));
    };
    table.DrawElementsInstancedBaseVertexBaseInstance = [](GLenum mode, GLsizei count, GLenum type, const void* indices,
                                                           GLsizei instance_count, GLint base_vertex,
                                                           GLuint base_instance) {
        record("DrawElementsInstancedBaseVertexBaseInstance", mode, count, type, offset_of(indices), instance_count,
               base_vertex, base_instance);
    };
    table.DeleteTextures = [](GLsizei n, const GLuint* names) {
        record("DeleteTextures", n, names);
        note_names('-', "texture", n, names);
        note_deleted(FakeGl::active().deleted_textures, n, names);
    };
    // Programs and shaders appear only in calls and the ledger, not in any deleted list.
    table.DeleteProgram = [](GLuint program) {
        record("DeleteProgram", program);
        note_names('-', "program", 1, &program);
    };
    table.DeleteShader = [](GLuint shader) {
        record("DeleteShader", shader);
        note_names('-', "shader", 1, &shader);
    };
    table.DeleteFramebuffers = [](GLsizei n, const GLuint* names) {
        record("DeleteFramebuffers", n, names);
        note_names('-', "framebuffer", n, names);
    };
    table.DeleteRenderbuffers = [](GLsizei n, const GLuint* names) {
        record("DeleteRenderbuffers", n, names);
        note_names('-', "renderbuffer", n, names);
    };
    return table;
}

} // namespace

// Members start in declaration order: keep_, then the table this fake replaces, then the current
// fake exchanged for this one.
FakeGl::FakeGl(Keep keep)
    : keep_(keep), previous_(opengl::install_functions(make_table())), previous_fake_(std::exchange(current, this)) {}

// Restores exactly what this fake replaced. Ending fakes out of construction order would reinstall
// a table or current fake that is not the newest.
FakeGl::~FakeGl() {
    opengl::install_functions(previous_);
    current = previous_fake_;
}

FakeGl* FakeGl::installed() noexcept { return current; }

void* FakeGl::entry_point(std::string_view gl_name) noexcept {
    // Built once and kept. Its entries reach state only through active(), so they serve whichever
    // fake is current at call time and abort when there is none.
    static const opengl::GlFunctions table = make_table();
    if (!gl_name.starts_with("gl")) return nullptr;
    // After stripping "gl", "glClear" is matched against Clear in the function list. A name
    // without the prefix has already returned null.
    gl_name.remove_prefix(2);
#define ORVEL_GL_FUNCTION(ret, name, params)                                                                           \
    if (gl_name == #name) return reinterpret_cast<void*>(table.name);
#include "opengl/gl_functions.inc"
#undef ORVEL_GL_FUNCTION
    return nullptr;
}

FakeGl& FakeGl::active() {
    if (current == nullptr) {
        fmt::print(stderr, "a GL call arrived with no FakeGl installed\n");
        // Aborting rather than throwing means the code under test cannot catch a stray call and
        // carry on.
        std::abort();
    }
    return *current;
}

} // namespace orvel::testing

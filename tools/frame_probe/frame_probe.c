// Preloaded into the demo (LD_PRELOAD) to measure it from inside without
// changing it: the time from process start to the first presented frame, and
// the frame rate over the run. Prints its lines to standard error at exit:
// the frame rate, then the start-up broken into its steps, as milliseconds
// since the probe loaded:
//   window asked, window made    glfwCreateWindow entered and returned
//   shaders from, linked         first glCompileShader entered, last
//                                glLinkProgram returned (the GL table comes
//                                through glfwGetProcAddress, so the probe
//                                hands back timing wrappers)
//   first pass                   the first glfwPollEvents after the window,
//                                which opens the frame loop's first pass
//   first swap from, to          the first glfwSwapBuffers entered and returned
//
// With ORVEL_FRAME_LOG=FILE it also writes one line per presented frame:
// the wall time of the swap (seconds since the probe loaded) and the music
// time, frame delta and beat the frame was drawn for, read from the 240-byte
// per-frame uniform block as the program uploads it (u_Time at byte 224).
//
// With ORVEL_PROBE_JSON=FILE it writes the same figures to FILE as one JSON
// object: "frames", "frames_per_second", and "startup_ms" with the instants
// above by name (null for one never seen).
//
// With ORVEL_PROBE_FRAMES=N it asks the window to close once N frames are
// presented, as a click on its close button would, so a measurement of the
// start-up need not wait for the whole run.
#define _GNU_SOURCE
#include <GL/glcorearb.h>
#include <dlfcn.h>
#include <stddef.h>
#include <stdio.h>
#include <stdlib.h>
#include <string.h>
#include <time.h>

struct GLFWwindow;
struct GLFWmonitor;
typedef void (*GlProc)(void);
typedef void (*BufferSubDataFn)(unsigned target, ptrdiff_t offset, ptrdiff_t size, const void* data);
typedef void (*ObjectFn)(unsigned object);

static double loaded_at;
static double first_swap_at = -1.0;
static double last_swap_at;
static long swaps;
static FILE* frame_log;
static BufferSubDataFn real_buffer_sub_data;
static float frame_time[3];

// Start-up instants, seconds since the epoch of CLOCK_MONOTONIC; negative
// until seen.
static double window_asked_at = -1.0;
static double window_made_at = -1.0;
static double compile_from = -1.0;
static double linked_at = -1.0;
static double first_pass_at = -1.0;
static double first_swap_from = -1.0;
static ObjectFn real_compile_shader;
static ObjectFn real_link_program;
static long close_after_frames;

static double now_seconds(void) {
    struct timespec ts;
    clock_gettime(CLOCK_MONOTONIC, &ts);
    return (double)ts.tv_sec + (double)ts.tv_nsec / 1e9;
}

__attribute__((constructor)) static void probe_start(void) {
    loaded_at = now_seconds();
    const char* path = getenv("ORVEL_FRAME_LOG");
    if (path != NULL && path[0] != '\0') frame_log = fopen(path, "w");
    const char* frames = getenv("ORVEL_PROBE_FRAMES");
    if (frames != NULL) close_after_frames = strtol(frames, NULL, 10);
}

static void probe_buffer_sub_data(unsigned target, ptrdiff_t offset, ptrdiff_t size, const void* data) {
    enum { frame_block_bytes = 240, time_offset = 224 };
    if (target == GL_UNIFORM_BUFFER && offset == 0 && size == frame_block_bytes && data != NULL) {
        memcpy(frame_time, (const char*)data + time_offset, sizeof frame_time);
    }
    real_buffer_sub_data(target, offset, size, data);
}

static void probe_compile_shader(unsigned shader) {
    if (compile_from < 0.0) compile_from = now_seconds();
    real_compile_shader(shader);
}

static void probe_link_program(unsigned program) {
    real_link_program(program);
    linked_at = now_seconds();
}

GlProc glfwGetProcAddress(const char* name) {
    static GlProc (*real)(const char*);
    if (real == NULL) *(void**)(&real) = dlsym(RTLD_NEXT, "glfwGetProcAddress");
    GlProc proc = real(name);
    if (proc == NULL) return proc;
    if (frame_log != NULL && strcmp(name, "glBufferSubData") == 0) {
        real_buffer_sub_data = (BufferSubDataFn)proc;
        return (GlProc)probe_buffer_sub_data;
    }
    if (strcmp(name, "glCompileShader") == 0) {
        real_compile_shader = (ObjectFn)proc;
        return (GlProc)probe_compile_shader;
    }
    if (strcmp(name, "glLinkProgram") == 0) {
        real_link_program = (ObjectFn)proc;
        return (GlProc)probe_link_program;
    }
    return proc;
}

struct GLFWwindow* glfwCreateWindow(int width, int height, const char* title, struct GLFWmonitor* monitor,
                                    struct GLFWwindow* share) {
    static struct GLFWwindow* (*real)(int, int, const char*, struct GLFWmonitor*, struct GLFWwindow*);
    if (real == NULL) *(void**)(&real) = dlsym(RTLD_NEXT, "glfwCreateWindow");
    if (window_asked_at < 0.0) window_asked_at = now_seconds();
    struct GLFWwindow* window = real(width, height, title, monitor, share);
    if (window_made_at < 0.0 && window != NULL) window_made_at = now_seconds();
    return window;
}

void glfwPollEvents(void) {
    static void (*real)(void);
    if (real == NULL) *(void**)(&real) = dlsym(RTLD_NEXT, "glfwPollEvents");
    if (first_pass_at < 0.0 && window_made_at >= 0.0) first_pass_at = now_seconds();
    real();
}

void glfwSwapBuffers(struct GLFWwindow* window) {
    static void (*real)(struct GLFWwindow*);
    if (real == NULL) *(void**)(&real) = dlsym(RTLD_NEXT, "glfwSwapBuffers");
    if (first_swap_from < 0.0) first_swap_from = now_seconds();
    real(window);
    const double at = now_seconds();
    if (first_swap_at < 0.0) first_swap_at = at;
    last_swap_at = at;
    ++swaps;
    if (frame_log != NULL) {
        fprintf(frame_log, "%.6f %.6f %.6f %.6f\n", at - loaded_at, (double)frame_time[0], (double)frame_time[1],
                (double)frame_time[2]);
    }
    if (close_after_frames > 0 && swaps == close_after_frames) {
        void (*set_should_close)(struct GLFWwindow*, int);
        *(void**)(&set_should_close) = dlsym(RTLD_DEFAULT, "glfwSetWindowShouldClose");
        if (set_should_close != NULL) set_should_close(window, 1);
    }
}

// Milliseconds since the probe loaded, or -1 for an instant never seen.
static double since_start_ms(double at) { return at < 0.0 ? -1.0 : (at - loaded_at) * 1e3; }

static void write_ms(FILE* out, const char* name, double at, const char* after) {
    if (at < 0.0) {
        fprintf(out, "\"%s\":null%s", name, after);
    } else {
        fprintf(out, "\"%s\":%.3f%s", name, since_start_ms(at), after);
    }
}

static void write_json(const char* path, double frames_per_second) {
    FILE* out = fopen(path, "w");
    if (out == NULL) {
        fprintf(stderr, "frame_probe: cannot write %s\n", path);
        return;
    }
    fprintf(out, "{\"frames\":%ld,\"frames_per_second\":%.3f,\"startup_ms\":{", swaps, frames_per_second);
    write_ms(out, "window_asked", window_asked_at, ",");
    write_ms(out, "window_made", window_made_at, ",");
    write_ms(out, "shaders_from", compile_from, ",");
    write_ms(out, "linked", linked_at, ",");
    write_ms(out, "first_pass", first_pass_at, ",");
    write_ms(out, "first_swap_from", first_swap_from, ",");
    write_ms(out, "first_swap_to", first_swap_at, "}}\n");
    if (fclose(out) != 0) fprintf(stderr, "frame_probe: cannot write %s\n", path);
}

__attribute__((destructor)) static void probe_report(void) {
    if (frame_log != NULL) fclose(frame_log);
    const char* json_path = getenv("ORVEL_PROBE_JSON");
    const double span = last_swap_at - first_swap_at;
    const double frames_per_second = swaps > 1 && span > 0.0 ? (double)(swaps - 1) / span : 0.0;
    if (json_path != NULL && json_path[0] != '\0') write_json(json_path, frames_per_second);
    if (swaps == 0) {
        fprintf(stderr, "frame_probe: no frame presented\n");
        return;
    }
    fprintf(stderr, "frame_probe: first frame presented %.1f ms after start; %ld frames, %.1f frames/s\n",
            (first_swap_at - loaded_at) * 1e3, swaps, frames_per_second);
    fprintf(stderr,
            "frame_probe: start-up ms: window asked %.2f, window made %.2f, shaders from %.2f, linked %.2f, "
            "first pass %.2f, first swap from %.2f to %.2f\n",
            since_start_ms(window_asked_at), since_start_ms(window_made_at), since_start_ms(compile_from),
            since_start_ms(linked_at), since_start_ms(first_pass_at), since_start_ms(first_swap_from),
            since_start_ms(first_swap_at));
}

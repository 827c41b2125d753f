// Preloaded into the demo (LD_PRELOAD) to measure it from inside without
// changing it: the time from process start to the first presented frame, and
// the frame rate over the run. Prints one line to standard error at exit.
//
// With ORVEL_FRAME_LOG=FILE it also writes one line per presented frame:
// the wall time of the swap (seconds since the probe loaded) and the music
// time, frame delta and beat the frame was drawn for, read from the 240-byte
// per-frame uniform block as the program uploads it (u_Time at byte 224).
#define _GNU_SOURCE
#include <dlfcn.h>
#include <stddef.h>
#include <stdio.h>
#include <stdlib.h>
#include <string.h>
#include <time.h>

struct GLFWwindow;
typedef void (*GlProc)(void);
typedef void (*BufferSubDataFn)(unsigned target, ptrdiff_t offset, ptrdiff_t size, const void* data);

static double loaded_at;
static double first_swap_at = -1.0;
static double last_swap_at;
static long swaps;
static FILE* frame_log;
static BufferSubDataFn real_buffer_sub_data;
static float frame_time[3];

static double now_seconds(void) {
    struct timespec ts;
    clock_gettime(CLOCK_MONOTONIC, &ts);
    return (double)ts.tv_sec + (double)ts.tv_nsec / 1e9;
}

__attribute__((constructor)) static void probe_start(void) {
    loaded_at = now_seconds();
    const char* path = getenv("ORVEL_FRAME_LOG");
    if (path != NULL && path[0] != '\0') frame_log = fopen(path, "w");
}

static void probe_buffer_sub_data(unsigned target, ptrdiff_t offset, ptrdiff_t size, const void* data) {
    enum { uniform_buffer = 0x8A11, frame_block_bytes = 240, time_offset = 224 };
    if (target == uniform_buffer && offset == 0 && size == frame_block_bytes && data != NULL) {
        memcpy(frame_time, (const char*)data + time_offset, sizeof frame_time);
    }
    real_buffer_sub_data(target, offset, size, data);
}

GlProc glfwGetProcAddress(const char* name) {
    static GlProc (*real)(const char*);
    if (real == NULL) *(void**)(&real) = dlsym(RTLD_NEXT, "glfwGetProcAddress");
    GlProc proc = real(name);
    if (frame_log != NULL && proc != NULL && strcmp(name, "glBufferSubData") == 0) {
        real_buffer_sub_data = (BufferSubDataFn)proc;
        return (GlProc)probe_buffer_sub_data;
    }
    return proc;
}

void glfwSwapBuffers(struct GLFWwindow* window) {
    static void (*real)(struct GLFWwindow*);
    if (real == NULL) *(void**)(&real) = dlsym(RTLD_NEXT, "glfwSwapBuffers");
    real(window);
    const double at = now_seconds();
    if (first_swap_at < 0.0) first_swap_at = at;
    last_swap_at = at;
    ++swaps;
    if (frame_log != NULL) {
        fprintf(frame_log, "%.6f %.6f %.6f %.6f\n", at - loaded_at, (double)frame_time[0], (double)frame_time[1],
                (double)frame_time[2]);
    }
}

__attribute__((destructor)) static void probe_report(void) {
    if (frame_log != NULL) fclose(frame_log);
    if (swaps == 0) {
        fprintf(stderr, "frame_probe: no frame presented\n");
        return;
    }
    const double span = last_swap_at - first_swap_at;
    fprintf(stderr, "frame_probe: first frame presented %.1f ms after start; %ld frames, %.1f frames/s\n",
            (first_swap_at - loaded_at) * 1e3, swaps, span > 0.0 ? (double)(swaps - 1) / span : 0.0);
}

// Preloaded into the demo (LD_PRELOAD) to measure it from inside without
// changing it: the time from process start to the first presented frame, and
// the frame rate over the run. Prints one line to standard error at exit.
#define _GNU_SOURCE
#include <dlfcn.h>
#include <stdio.h>
#include <time.h>

struct GLFWwindow;

static double loaded_at;
static double first_swap_at = -1.0;
static double last_swap_at;
static long swaps;

static double now_seconds(void) {
    struct timespec ts;
    clock_gettime(CLOCK_MONOTONIC, &ts);
    return (double)ts.tv_sec + (double)ts.tv_nsec / 1e9;
}

__attribute__((constructor)) static void probe_start(void) { loaded_at = now_seconds(); }

void glfwSwapBuffers(struct GLFWwindow* window) {
    static void (*real)(struct GLFWwindow*);
    if (real == NULL) *(void**)(&real) = dlsym(RTLD_NEXT, "glfwSwapBuffers");
    real(window);
    const double at = now_seconds();
    if (first_swap_at < 0.0) first_swap_at = at;
    last_swap_at = at;
    ++swaps;
}

__attribute__((destructor)) static void probe_report(void) {
    if (swaps == 0) {
        fprintf(stderr, "frame_probe: no frame presented\n");
        return;
    }
    const double span = last_swap_at - first_swap_at;
    fprintf(stderr, "frame_probe: first frame presented %.1f ms after start; %ld frames, %.1f frames/s\n",
            (first_swap_at - loaded_at) * 1e3, swaps, span > 0.0 ? (double)(swaps - 1) / span : 0.0);
}

// Preloaded into the sanitized demo for its whole run. Mesa unloads its DRI
// driver (dri/swrast_dri.so here) when the display closes, and the driver's
// own globals (its configuration strings, about 5 kB in 257 blocks) are then
// only reachable through memory that is gone: the leak checker at exit would
// report them from an unknown module. Keeping that one driver mapped keeps
// its globals reachable and named; every other library unloads as usual, so
// a real leak anywhere else is still reported.
#define _GNU_SOURCE
#include <dlfcn.h>
#include <link.h>
#include <string.h>

int dlclose(void* handle) {
    static int (*real_dlclose)(void*) = NULL;
    if (real_dlclose == NULL) real_dlclose = (int (*)(void*))dlsym(RTLD_NEXT, "dlclose");
    struct link_map* map = NULL;
    if (dlinfo(handle, RTLD_DI_LINKMAP, &map) == 0 && map != NULL && strstr(map->l_name, "/dri/") != NULL) return 0;
    return real_dlclose(handle);
}

// glibc 2.32 and newer tell the C++ runtime through __libc_single_threaded
// whether the process has only ever had one thread; while it has, reference
// counts (shared_ptr, locales) may skip their atomic instructions. The static
// C++ runtime linked into the release's programs was built against such a C
// library and reads the flag; glibc 2.31, which the programs are linked
// against, has none. This one says "threads may exist" for the whole run, so
// the runtime always takes its atomic path: correct in every process, only
// forgoing a shortcut before the first thread starts (the demo starts its
// audio thread at once). Nothing else reads it: the C library keeps its own,
// and the programs export no symbols.
extern "C" {
char __libc_single_threaded = 0;
}

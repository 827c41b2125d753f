# The release tarball's toolchain: the build machine's GCC 12 (C++23, its own
# C++ headers and static C++ runtime) against Debian 11's C library and
# libraries, so that the binaries ask for glibc 2.31 at most. The tree is made
# by scripts/debian-root sysroot-bullseye; ORVEL_SYSROOT names another.
set(ORVEL_SYSROOT "/var/cache/orvel/sysroot-bullseye" CACHE PATH "Debian 11 tree the release is built against")
if(NOT EXISTS "${ORVEL_SYSROOT}/.orvel-recipe")
  message(FATAL_ERROR "no Debian 11 tree at ${ORVEL_SYSROOT}: make it with scripts/debian-root sysroot-bullseye")
endif()

# GLFW 3.4 built in that tree (scripts/glfw bullseye).
set(ORVEL_GLFW "/var/cache/orvel/glfw-bullseye" CACHE PATH "GLFW 3.4 built against the Debian 11 tree")

# CMake's test builds read this file again: they must see the same tree
# when it is not the default one.
list(APPEND CMAKE_TRY_COMPILE_PLATFORM_VARIABLES ORVEL_SYSROOT ORVEL_GLFW)

set(CMAKE_SYSROOT "${ORVEL_SYSROOT}")
set(CMAKE_FIND_ROOT_PATH "${ORVEL_SYSROOT}")
set(CMAKE_FIND_ROOT_PATH_MODE_PROGRAM NEVER)
set(CMAKE_FIND_ROOT_PATH_MODE_LIBRARY ONLY)
set(CMAKE_FIND_ROOT_PATH_MODE_INCLUDE ONLY)
set(CMAKE_FIND_ROOT_PATH_MODE_PACKAGE ONLY)
set(ENV{PKG_CONFIG_SYSROOT_DIR} "${ORVEL_SYSROOT}")
set(ENV{PKG_CONFIG_LIBDIR} "${ORVEL_SYSROOT}/usr/lib/x86_64-linux-gnu/pkgconfig:${ORVEL_SYSROOT}/usr/share/pkgconfig")

# GCC searches its own library folders (which lead to the build machine's
# C library) before the sysroot's: the sysroot's come first, for libraries
# (-L) and for the start files crt1.o, crti.o and crtn.o (-B).
foreach(dir "${ORVEL_SYSROOT}/usr/lib/x86_64-linux-gnu" "${ORVEL_SYSROOT}/lib/x86_64-linux-gnu")
  foreach(kind EXE SHARED MODULE)
    string(APPEND CMAKE_${kind}_LINKER_FLAGS_INIT " -B${dir} -L${dir}")
  endforeach()
endforeach()
# The linker must take every library from the tree, also those that the
# ones it reads need in turn.
foreach(kind EXE SHARED MODULE)
  string(APPEND CMAKE_${kind}_LINKER_FLAGS_INIT " -Wl,-rpath-link,${ORVEL_SYSROOT}/usr/lib/x86_64-linux-gnu")
endforeach()

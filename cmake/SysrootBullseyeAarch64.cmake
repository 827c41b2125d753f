# The aarch64 release tarball's toolchain: Debian 12's aarch64 cross GCC 12
# (C++23, its own C++ headers and static C++ runtime) against Debian 11
# arm64's C library and libraries, so that the binaries ask for glibc 2.31 at
# most, as the x86-64 ones do (cmake/SysrootBullseye.cmake). The tree is made
# by scripts/debian-root sysroot-bullseye-arm64; ORVEL_SYSROOT names another.
set(CMAKE_SYSTEM_NAME Linux)
set(CMAKE_SYSTEM_PROCESSOR aarch64)
set(CMAKE_C_COMPILER aarch64-linux-gnu-gcc)
set(CMAKE_CXX_COMPILER aarch64-linux-gnu-g++)

set(ORVEL_SYSROOT "/var/cache/orvel/sysroot-bullseye-arm64" CACHE PATH "Debian 11 arm64 tree the release is built against")
if(NOT EXISTS "${ORVEL_SYSROOT}/.orvel-recipe")
  message(FATAL_ERROR "no Debian 11 arm64 tree at ${ORVEL_SYSROOT}: make it with scripts/debian-root sysroot-bullseye-arm64")
endif()

# GLFW 3.4 built in that tree (scripts/glfw bullseye-arm64).
set(ORVEL_GLFW "/var/cache/orvel/glfw-bullseye-arm64" CACHE PATH "GLFW 3.4 built against the Debian 11 arm64 tree")

set(CMAKE_SYSROOT "${ORVEL_SYSROOT}")
set(CMAKE_FIND_ROOT_PATH "${ORVEL_SYSROOT}")
set(CMAKE_FIND_ROOT_PATH_MODE_PROGRAM NEVER)
set(CMAKE_FIND_ROOT_PATH_MODE_LIBRARY ONLY)
set(CMAKE_FIND_ROOT_PATH_MODE_INCLUDE ONLY)
set(CMAKE_FIND_ROOT_PATH_MODE_PACKAGE ONLY)
set(ENV{PKG_CONFIG_SYSROOT_DIR} "${ORVEL_SYSROOT}")
set(ENV{PKG_CONFIG_LIBDIR} "${ORVEL_SYSROOT}/usr/lib/aarch64-linux-gnu/pkgconfig:${ORVEL_SYSROOT}/usr/share/pkgconfig")

# The cross GCC looks in its own folders (/usr/aarch64-linux-gnu, Debian 12's
# C library) before the sysroot's: the sysroot's come first, for libraries
# (-L) and for the start files (-B).
foreach(dir "${ORVEL_SYSROOT}/usr/lib/aarch64-linux-gnu" "${ORVEL_SYSROOT}/lib/aarch64-linux-gnu")
  foreach(kind EXE SHARED MODULE)
    string(APPEND CMAKE_${kind}_LINKER_FLAGS_INIT " -B${dir} -L${dir}")
  endforeach()
endforeach()
# Segments aligned for 64 KiB pages, the largest arm64 kernels use: a binary
# aligned for 4 KiB pages does not load on a 16 KiB-page kernel (Apple
# Silicon) or a 64 KiB one. The common page size stays 4 KiB, so the files do
# not grow by the padding.
foreach(kind EXE SHARED MODULE)
  string(APPEND CMAKE_${kind}_LINKER_FLAGS_INIT
    " -Wl,-rpath-link,${ORVEL_SYSROOT}/usr/lib/aarch64-linux-gnu -Wl,-z,max-page-size=65536 -Wl,-z,common-page-size=4096")
endforeach()

# The release tarball's way of linking (ORVEL_RELEASE_BUNDLE): the same code,
# built so that the unpacked folder runs on a desktop that has only the C
# library, the GL driver, X11 and ALSA. scripts/release copies the shared
# libraries that remain beside the binaries, where RPATH $ORIGIN finds them.
if(NOT ORVEL_RELEASE_BUNDLE)
  return()
endif()

# libstdc++ linked in: the GL driver may load the system's own libstdc++ into
# the process, and a bundled older copy could not serve it. The unwinder
# (libgcc_s) is the system's: every glibc system has it (the C library loads
# it itself to cancel threads), any version serves newer code, and GCC 12's
# static one asks for _dl_find_object (glibc 2.35).
add_link_options(-static-libstdc++)

# The static C++ runtime was built against a newer C library than the one the
# release is linked against (cmake/SysrootBullseye.cmake); what it needs from
# that is defined in the programs (packaging/newer_libc.cpp).
cmake_language(DEFER DIRECTORY "${PROJECT_SOURCE_DIR}" CALL target_sources orvel PRIVATE
  "${PROJECT_SOURCE_DIR}/packaging/newer_libc.cpp")
cmake_language(DEFER DIRECTORY "${PROJECT_SOURCE_DIR}" CALL target_sources orvel-capture PRIVATE
  "${PROJECT_SOURCE_DIR}/packaging/newer_libc.cpp")

# fmt's compiled part linked in: its shared library needs the shared
# libstdc++. Every unit that calls fmt sits on the core unit, so its library
# comes after theirs and before libfmt.so on every link line, and
# --as-needed leaves the then unused libfmt.so out.
cmake_language(DEFER CALL target_sources orvel_core PRIVATE "${PROJECT_SOURCE_DIR}/packaging/fmt_library.cpp")
add_link_options(LINKER:--as-needed)

# Debian ships static archives of the Ogg Vorbis libraries: linked in.
get_target_property(vorbis_libraries PkgConfig::VORBISFILE INTERFACE_LINK_LIBRARIES)
list(TRANSFORM vorbis_libraries REPLACE "\\.so$" ".a")
foreach(archive IN LISTS vorbis_libraries)
  if(NOT EXISTS "${archive}")
    message(FATAL_ERROR "the release bundle links ${archive}, which is missing (scripts/install-deps)")
  endif()
endforeach()
set_target_properties(PkgConfig::VORBISFILE PROPERTIES INTERFACE_LINK_LIBRARIES "${vorbis_libraries}")

# GLFW and libspng come only as shared libraries; they and libspng's zlib go
# beside the binaries, as does the library of embedded assets (Embed.cmake).
# zlib, libspng's own need, is the system's (packaging/policy.txt).
# Programs and libraries are built into one folder that runs as it is, with
# RPATH $ORIGIN and no path of the build tree. DT_RPATH rather than
# DT_RUNPATH: it also serves the bundled libraries' own needs, which RUNPATH
# would leave to the system. A text relocation (data of a shared library
# reached from non-PIC code) is an error rather than a slow, writable text
# segment.
set(CMAKE_RUNTIME_OUTPUT_DIRECTORY "${CMAKE_BINARY_DIR}/bundle")
set(CMAKE_LIBRARY_OUTPUT_DIRECTORY "${CMAKE_BINARY_DIR}/bundle")
set(CMAKE_BUILD_WITH_INSTALL_RPATH ON)
set(CMAKE_INSTALL_RPATH "$ORIGIN")
add_link_options(LINKER:--disable-new-dtags LINKER:-z,text)
# Built with debug information, which scripts/release moves into the debug
# archive and strips from the folder. Paths in it (and in __FILE__) are
# relative to the checkout and the tree, so that where they lie changes no
# byte, the build-id included.
add_compile_options($<$<COMPILE_LANGUAGE:C,CXX>:-g> "-ffile-prefix-map=${PROJECT_SOURCE_DIR}/=./"
  "-ffile-prefix-map=${ORVEL_SYSROOT}/=/" "-ffile-prefix-map=${ORVEL_GLFW}/=/")
# Position-independent code in an executable cannot be interposed: let the
# compiler inline and optimise across functions as it does for PIE.
add_compile_options(-fno-semantic-interposition)

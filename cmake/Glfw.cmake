# GLFW 3.4, with both its X11 and Wayland platforms, built from Debian 13's
# source by scripts/glfw: Debian 12 ships 3.3, which has no Wayland support
# in its X11 build and no way to choose the platform at run time.
set(ORVEL_GLFW "/var/cache/orvel/glfw-host" CACHE PATH "GLFW 3.4 as scripts/glfw installs it")
if(NOT EXISTS "${ORVEL_GLFW}/.orvel-recipe")
  message(FATAL_ERROR "no GLFW 3.4 at ${ORVEL_GLFW}: make it with scripts/glfw host (or bullseye for the release)")
endif()
add_library(orvel_glfw SHARED IMPORTED)
set_target_properties(orvel_glfw PROPERTIES
  IMPORTED_LOCATION "${ORVEL_GLFW}/lib/libglfw.so.3"
  IMPORTED_SONAME "libglfw.so.3"
  INTERFACE_INCLUDE_DIRECTORIES "${ORVEL_GLFW}/include")

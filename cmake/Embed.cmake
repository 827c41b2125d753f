# Compiles files into the program image through one generated assembler file:
# each asset becomes a read-only byte range `orvel_asset_<name>_begin/_end`
# with its exact length and no terminating zero. `.incbin` costs no parsing, so
# megabytes embed in milliseconds. The labels are typed as data but unsized:
# no copy relocation can take one bound of a range away from the other.
#
# orvel_embed(<target> NAMES <name>... FILES <file>...)
function(orvel_embed target)
  cmake_parse_arguments(ARG "" "" "NAMES;FILES" ${ARGN})
  set(asm "${CMAKE_CURRENT_BINARY_DIR}/${target}_embedded.S")
  set(text "")
  foreach(name file IN ZIP_LISTS ARG_NAMES ARG_FILES)
    get_filename_component(path "${file}" ABSOLUTE)
    string(APPEND text
      "    .section .rodata.orvel_asset_${name},\"a\"\n"
      "    .balign 16\n"
      "    .globl orvel_asset_${name}_begin\n"
      "    .globl orvel_asset_${name}_end\n"
      "    .type orvel_asset_${name}_begin, @object\n"
      "    .type orvel_asset_${name}_end, @object\n"
      "orvel_asset_${name}_begin:\n"
      "    .incbin \"${path}\"\n"
      "orvel_asset_${name}_end:\n")
    list(APPEND deps "${path}")
  endforeach()
  string(APPEND text "    .section .note.GNU-stack,\"\",@progbits\n")
  file(GENERATE OUTPUT "${asm}" CONTENT "${text}")
  set_source_files_properties("${asm}" PROPERTIES OBJECT_DEPENDS "${deps}")
  if(ORVEL_RELEASE_BUNDLE)
    # The release folder carries the assets once, in a library that orvel and
    # orvel-capture share. Code beside a shared library's data must reach it
    # through the GOT: position-independent code, not PIE's copy relocations.
    add_library(${target}_assets SHARED "${asm}")
    set_target_properties(${target}_assets PROPERTIES LINKER_LANGUAGE C)
    set_target_properties(${target} PROPERTIES POSITION_INDEPENDENT_CODE ON)
    target_link_libraries(${target} PUBLIC ${target}_assets)
  else()
    target_sources(${target} PRIVATE "${asm}")
  endif()
endfunction()

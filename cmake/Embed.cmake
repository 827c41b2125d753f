# Compiles files into the program image through one generated assembler file:
# each asset becomes a read-only byte range `orvel_asset_<name>_begin/_end`
# with its exact length and no terminating zero. `.incbin` costs no parsing, so
# megabytes embed in milliseconds.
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
      "orvel_asset_${name}_begin:\n"
      "    .incbin \"${path}\"\n"
      "orvel_asset_${name}_end:\n")
    list(APPEND deps "${path}")
  endforeach()
  string(APPEND text "    .section .note.GNU-stack,\"\",@progbits\n")
  file(GENERATE OUTPUT "${asm}" CONTENT "${text}")
  target_sources(${target} PRIVATE "${asm}")
  set_source_files_properties("${asm}" PROPERTIES OBJECT_DEPENDS "${deps}")
endfunction()

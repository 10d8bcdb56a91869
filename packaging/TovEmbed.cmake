# tov_embed_program(TARGET PROGRAM): compresses the BASIC program PROGRAM at build time into
# a generated source of TARGET, which then carries it as its embedded program. The
# generated file lives in the build tree only.
function(tov_embed_program target program)
  get_filename_component(program_path "${program}" ABSOLUTE)
  set(generated "${CMAKE_CURRENT_BINARY_DIR}/${target}_embedded_program.cpp")
  add_custom_command(
    OUTPUT "${generated}"
    COMMAND tov_embed "${program_path}" "${generated}"
    DEPENDS tov_embed "${program_path}"
    COMMENT "Compressing ${program} into ${target}"
    VERBATIM)
  target_sources(${target} PRIVATE "${generated}")
endfunction()

# embed_files(<target> <namespace> <header-name> <name>=<file>...)
# Generates <header-name>.h / .cpp in the target's build folder, holding each
# file as `extern const std::string_view name;`, and adds them to <target>.
# Only the target's own sources see the header: one that offers an embedded
# file to others declares it in a public header of its own.
# Re-generated whenever one of the files changes.
function(embed_files target namespace header_name)
  set(out_dir ${CMAKE_CURRENT_BINARY_DIR}/embedded)
  set(out_cpp ${out_dir}/${header_name}.cpp)
  set(out_h ${out_dir}/${header_name}.h)
  set(files)
  foreach(pair IN LISTS ARGN)
    string(FIND "${pair}" "=" eq)
    math(EXPR after "${eq} + 1")
    string(SUBSTRING "${pair}" ${after} -1 file)
    list(APPEND files ${file})
  endforeach()
  add_custom_command(
    OUTPUT ${out_cpp} ${out_h}
    COMMAND ${CMAKE_COMMAND} -E make_directory ${out_dir}
    COMMAND embed ${out_cpp} ${out_h} ${namespace} ${ARGN}
    DEPENDS embed ${files}
    COMMENT "Embedding ${header_name}"
    VERBATIM)
  target_sources(${target} PRIVATE ${out_cpp} ${out_h})
  target_include_directories(${target} PRIVATE ${out_dir})
endfunction()

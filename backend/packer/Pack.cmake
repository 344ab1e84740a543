# pack_app_data(<target> <backend-dir>)
# Runs the packer over <backend-dir> (app.json, the page folder it names,
# access/, icons/) and adds the generated source to <target>. Re-run whenever
# one of those files changes, or a file is added or removed (seen through the
# globs' check at build time).
function(pack_app_data target backend_dir)
  set_property(DIRECTORY APPEND PROPERTY CMAKE_CONFIGURE_DEPENDS ${backend_dir}/app.json)
  file(READ ${backend_dir}/app.json app_json)
  string(JSON page_dir GET "${app_json}" page_dir)
  file(GLOB_RECURSE page_files CONFIGURE_DEPENDS ${backend_dir}/${page_dir}/*)
  file(GLOB access_files CONFIGURE_DEPENDS ${backend_dir}/access/*.json)
  file(GLOB icon_files CONFIGURE_DEPENDS ${backend_dir}/icons/*.ico)

  set(out_dir ${CMAKE_CURRENT_BINARY_DIR}/packed)
  set(out_cpp ${out_dir}/packed_data.cpp)
  # Rewritten only when the lists change, so that a removed file, which no
  # longer is a dependency, still re-runs the packer.
  set(input_list ${out_dir}/inputs.txt)
  file(CONFIGURE OUTPUT ${input_list} CONTENT "${page_files};${access_files};${icon_files}")
  add_custom_command(
    OUTPUT ${out_cpp}
    COMMAND ${CMAKE_COMMAND} -E make_directory ${out_dir}
    COMMAND packer ${backend_dir} ${out_cpp}
    DEPENDS packer ${input_list} ${backend_dir}/app.json ${page_files} ${access_files} ${icon_files}
    COMMENT "Packing the page files and the application data"
    VERBATIM)
  target_sources(${target} PRIVATE ${out_cpp})
endfunction()

# ov_sources_of(OUT TARGET...): the absolute paths of the sources of these
# targets, for a file manager's plugin that compiles its own copy of them
# (a sanitized build gives a plugin a core compiled without AddressSanitizer,
# whose runtime must be the first library of a process that the file manager
# does not start that way).
function(ov_sources_of out)
  set(sources)
  foreach(library IN LISTS ARGN)
    get_target_property(listed ${library} SOURCES)
    get_target_property(folder ${library} SOURCE_DIR)
    foreach(source IN LISTS listed)
      if(NOT IS_ABSOLUTE ${source})
        set(source ${folder}/${source})
      endif()
      list(APPEND sources ${source})
    endforeach()
  endforeach()
  set(${out} ${sources} PARENT_SCOPE)
endfunction()

# ov_sources_of(OUT TARGET...): the absolute paths of the sources of these
# targets, for the copy of a library compiled without AddressSanitizer that
# the file managers' modules of a sanitized build link (own_core.cmake).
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

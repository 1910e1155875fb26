# ov_own_core(TARGET): gives a file manager's plugin a copy of the core and
# the host layer of its own, compiled without AddressSanitizer, for a
# sanitized build.  The sanitizer's runtime must be the first library of a
# process, and the file managers are not started that way (preloaded, they
# hang in their own start-up).  The undefined-behaviour checks stay.
function(ov_own_core target)
  foreach(library IN ITEMS ov_host ov_core ov_platform ov_platform_linux)
    get_target_property(sources ${library} SOURCES)
    get_target_property(folder ${library} SOURCE_DIR)
    foreach(source IN LISTS sources)
      if(NOT IS_ABSOLUTE ${source})
        set(source ${folder}/${source})
      endif()
      target_sources(${target} PRIVATE ${source})
    endforeach()
  endforeach()
  target_include_directories(${target} PRIVATE
    ${PROJECT_SOURCE_DIR}/src ${PROJECT_BINARY_DIR}/src/generated)
  target_link_libraries(${target} PRIVATE PkgConfig::ICU simdjson::simdjson)
  target_compile_options(${target} PRIVATE -fno-sanitize=address)
  target_link_options(${target} PRIVATE -fno-sanitize=address)
endfunction()

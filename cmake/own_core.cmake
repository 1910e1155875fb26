# ov_own_core(TARGET [LIBRARY...]): gives a file manager's plugin a copy of
# these libraries of ours, the core and the platform layer, compiled without
# AddressSanitizer, for a sanitized build.  The sanitizer's runtime must be
# the first library of a process, and the file managers are not started that
# way (preloaded, they hang in their own start-up).  The undefined-behaviour
# checks stay.
include(${CMAKE_CURRENT_LIST_DIR}/sources_of.cmake)

function(ov_own_core target)
  ov_sources_of(sources ${ARGN} ov_core ov_platform ov_platform_linux)
  list(REMOVE_DUPLICATES sources)
  target_sources(${target} PRIVATE ${sources})
  target_include_directories(${target} PRIVATE
    ${PROJECT_SOURCE_DIR}/src ${PROJECT_BINARY_DIR}/src/generated)
  target_link_libraries(${target} PRIVATE PkgConfig::ICU PkgConfig::GIO simdjson::simdjson)
  target_compile_options(${target} PRIVATE -fno-sanitize=address)
  target_link_options(${target} PRIVATE -fno-sanitize=address)
endfunction()

# orvalune_file_manager_module(TARGET EXPORTS LIBRARIES... SOURCES...):
# a file manager's extension module, loaded into the file manager's own
# process with every other extension of it.  It shows only the entry points
# that EXPORTS (a version script) lists, none of the libraries linked into
# it, and it stays mapped once loaded: a file manager may unload a module the
# user disabled, while the core it made subscribed to the session bus (Nemo
# did, and crashed at the next change notification).  Built into
# lib/TARGET/ of the build tree, a folder of its own that a file manager can
# be pointed at.
include(${CMAKE_CURRENT_LIST_DIR}/own_core.cmake)

function(orvalune_file_manager_module target exports)
  cmake_parse_arguments(PARSE_ARGV 2 arg "" "" "LIBRARIES;SOURCES")
  add_library(${target} MODULE ${arg_SOURCES})
  target_include_directories(${target} PRIVATE ${PROJECT_SOURCE_DIR}/apps)
  if(CMAKE_CXX_FLAGS MATCHES "-fsanitize=[^ ]*address")
    # AddressSanitizer's runtime must be the first library of the process,
    # and no file manager is started that way: the module links the core
    # and the host layer compiled without it (cmake/own_core.cmake).
    ov_own_core(${target} ${arg_LIBRARIES})
  else()
    target_link_libraries(${target} PRIVATE ${arg_LIBRARIES})
  endif()
  target_compile_definitions(${target} PRIVATE
    G_LOG_DOMAIN="orvalune"
    ORVALUNE_RESOURCES_FOLDER="${ORVALUNE_INSTALLED_RESOURCES_DIR}")
  # The standard library's templates declare themselves visible, hence the
  # version script beside the hidden default.
  set_target_properties(${target} PROPERTIES
    CXX_VISIBILITY_PRESET hidden
    VISIBILITY_INLINES_HIDDEN ON
    LIBRARY_OUTPUT_DIRECTORY ${CMAKE_BINARY_DIR}/lib/${target}
    LINK_DEPENDS ${exports})
  target_link_options(${target} PRIVATE
    -Wl,--exclude-libs,ALL -Wl,--no-undefined -Wl,-z,nodelete
    -Wl,--version-script=${exports})
endfunction()

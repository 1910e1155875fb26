# The file managers' modules in a sanitized build.  AddressSanitizer's
# runtime must be the first library of a process, and the file managers are
# not started that way (preloaded, they hang in their own start-up), so a
# module links our libraries compiled without it; the undefined-behaviour
# checks stay.  Each of those libraries has one such twin for the whole
# build, named <library>_unsanitized and shared by every module, so that a
# source of the core is compiled once for the tests and once for the
# modules, however many modules there are.
include(${CMAKE_CURRENT_LIST_DIR}/sources_of.cmake)

# ov_unsanitized(OUT LIBRARY): the twin of one of our static libraries (the
# name in OUT), made on first use with the library's sources, include
# folders and definitions, and linking the twins of the libraries of ours
# that it links.
function(ov_unsanitized out library)
  set(twin ${library}_unsanitized)
  set(${out} ${twin} PARENT_SCOPE)
  if(TARGET ${twin})
    return()
  endif()
  ov_sources_of(sources ${library})
  add_library(${twin} STATIC EXCLUDE_FROM_ALL ${sources})
  foreach(property IN ITEMS INCLUDE_DIRECTORIES COMPILE_DEFINITIONS COMPILE_OPTIONS
                            INTERFACE_INCLUDE_DIRECTORIES INTERFACE_COMPILE_DEFINITIONS)
    get_target_property(value ${library} ${property})
    if(value)
      set_property(TARGET ${twin} PROPERTY ${property} ${value})
    endif()
  endforeach()
  # Made wherever the first module asks for it, it takes nothing from that
  # folder's settings (Dolphin's folder runs Qt's moc).
  set_target_properties(${twin} PROPERTIES
    AUTOMOC OFF AUTOUIC OFF AUTORCC OFF
    CXX_VISIBILITY_PRESET hidden
    VISIBILITY_INLINES_HIDDEN ON)
  target_compile_options(${twin} PRIVATE -fno-sanitize=address)
  # The libraries it links, ours as twins (the platform's two halves link
  # each other: the twin made first ends the round).
  get_target_property(linked ${library} LINK_LIBRARIES)
  if(linked)
    foreach(dependency IN LISTS linked)
      if(dependency MATCHES "^::@")
        continue()
      elseif(dependency MATCHES "^ov_")
        ov_unsanitized(dependency ${dependency})
      endif()
      target_link_libraries(${twin} PUBLIC ${dependency})
    endforeach()
  endif()
endfunction()

# ov_own_core(TARGET [LIBRARY...]): TARGET, a module of a sanitized build,
# is compiled without AddressSanitizer and links the twins of these
# libraries and of the core and the platform layer.
function(ov_own_core target)
  foreach(library IN LISTS ARGN ITEMS ov_core ov_platform ov_platform_linux)
    ov_unsanitized(twin ${library})
    target_link_libraries(${target} PRIVATE ${twin})
  endforeach()
  target_compile_options(${target} PRIVATE -fno-sanitize=address)
  target_link_options(${target} PRIVATE -fno-sanitize=address)
endfunction()

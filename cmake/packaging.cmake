# CPack's settings for the packages that cmake/packages.cmake registered:
# `cpack --preset package`, or `cpack -G DEB` in a build folder, makes them
# all, each named <package>_<version>_<architecture>.deb.
set(CPACK_PACKAGE_NAME ${ORVALUNE_COMMON_PACKAGE})
set(CPACK_PACKAGE_VENDOR orvalune)
set(CPACK_PACKAGE_CONTACT ${ORVALUNE_PACKAGE_CONTACT})
# The packages install where the build was configured to install: the
# modules read their resources from that prefix.
set(CPACK_PACKAGING_INSTALL_PREFIX ${CMAKE_INSTALL_PREFIX})
set(CPACK_DEB_COMPONENT_INSTALL ON)
set(CPACK_DEBIAN_FILE_NAME DEB-DEFAULT)
set(CPACK_DEBIAN_PACKAGE_SECTION utils)
# The libraries' packages, read off each package's binaries.
set(CPACK_DEBIAN_PACKAGE_SHLIBDEPS ON)
# Stripped; the debug information is not shipped.
set(CPACK_STRIP_FILES ON)

get_property(components GLOBAL PROPERTY ORVALUNE_COMPONENTS)
set(CPACK_COMPONENTS_ALL ${components})
foreach(component IN LISTS components)
  string(TOUPPER ${component} upper)
  get_property(package GLOBAL PROPERTY ORVALUNE_PACKAGE_${component})
  get_property(summary GLOBAL PROPERTY ORVALUNE_SUMMARY_${component})
  get_property(description GLOBAL PROPERTY ORVALUNE_DESCRIPTION_${component})
  get_property(depends GLOBAL PROPERTY ORVALUNE_DEPENDS_${component})
  set(CPACK_DEBIAN_${upper}_PACKAGE_NAME ${package})
  set(CPACK_DEBIAN_${upper}_DESCRIPTION "${summary}\n${description}")
  if(NOT component STREQUAL common)
    # A module is nothing without the programs' resources, of this very
    # version.
    list(PREPEND depends "${ORVALUNE_COMMON_PACKAGE} (= ${PROJECT_VERSION})")
    list(JOIN depends ", " depends)
  endif()
  set(CPACK_DEBIAN_${upper}_PACKAGE_DEPENDS "${depends}")
endforeach()
include(CPack)

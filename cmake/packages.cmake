# The Debian packages the build makes: a common package (the programs, the
# resources, the emblem in the icon theme, the manual pages) and one package
# per file manager, which holds only its module and depends on its file
# manager and the common package, as other sync clients ship theirs.  Each
# part of the installation names its package's component; packaging.cmake,
# included last, turns them into CPack's settings.

set(ORVALUNE_PACKAGE_CONTACT "orvalune developers <dev@orvalune.example>")
set(ORVALUNE_COMMON_PACKAGE orvalune-finder)

# Every package carries its copyright and changelog where Debian expects
# them; the changelog and the manual pages go compressed, made at build time.
set(ORVALUNE_PACKAGING_OUT ${CMAKE_BINARY_DIR}/packaging)
file(MAKE_DIRECTORY ${ORVALUNE_PACKAGING_OUT})
function(orvalune_gzip source output)
  add_custom_command(OUTPUT ${output}
    COMMAND gzip -9 -n -c ${source} > ${output}
    DEPENDS ${source} VERBATIM)
endfunction()
orvalune_gzip(${PROJECT_SOURCE_DIR}/packaging/changelog ${ORVALUNE_PACKAGING_OUT}/changelog.gz)
add_custom_target(orvalune_package_docs ALL DEPENDS ${ORVALUNE_PACKAGING_OUT}/changelog.gz)

# orvalune_package(COMPONENT PACKAGE SUMMARY DESCRIPTION [DEPENDS TEXT]):
# a package of the component's files, with its documents.  DESCRIPTION is
# the long text, in lines of at most 80 characters separated by "\n".
function(orvalune_package component package summary description)
  cmake_parse_arguments(PARSE_ARGV 4 arg "" "DEPENDS" "")
  set_property(GLOBAL APPEND PROPERTY ORVALUNE_COMPONENTS ${component})
  set_property(GLOBAL PROPERTY ORVALUNE_PACKAGE_${component} ${package})
  set_property(GLOBAL PROPERTY ORVALUNE_SUMMARY_${component} ${summary})
  set_property(GLOBAL PROPERTY ORVALUNE_DESCRIPTION_${component} ${description})
  set_property(GLOBAL PROPERTY ORVALUNE_DEPENDS_${component} "${arg_DEPENDS}")
  install(FILES ${PROJECT_SOURCE_DIR}/packaging/copyright ${ORVALUNE_PACKAGING_OUT}/changelog.gz
          DESTINATION ${CMAKE_INSTALL_DATAROOTDIR}/doc/${package} COMPONENT ${component})
endfunction()

orvalune_package(common ${ORVALUNE_COMMON_PACKAGE}
  "orvalune: badges and an upload menu for the file manager"
  "The programs and resources that the file-manager modules of orvalune share:\nthe emblem of uploaded songs, the menu's images and texts, the host stand-in\norvalune-finder and the companion stand-in orvalune-companion.  The module\nfor a file manager comes in its own package: nautilus-orvalune,\nnemo-orvalune or caja-orvalune.")

# A Debian package of the whole installation: the programs, the resources,
# the icons and the Nautilus module.  `cpack -G DEB` in a build folder.
set(CPACK_PACKAGE_NAME orvalune-finder)
set(CPACK_PACKAGE_VENDOR orvalune)
set(CPACK_PACKAGE_CONTACT "orvalune developers <dev@orvalune.example>")
set(CPACK_PACKAGE_DESCRIPTION_SUMMARY
    "orvalune in GNOME Files: badges for uploaded songs and an upload menu")
set(CPACK_PACKAGE_DESCRIPTION
    "Badges the local audio files that are on the orvalune service and adds a context menu to \
upload them, in GNOME Files (Nautilus 43). Every action goes to the orvalune companion app.")
# The package installs where the build was configured to install: the
# module reads its resources from that prefix.
set(CPACK_PACKAGING_INSTALL_PREFIX ${CMAKE_INSTALL_PREFIX})
set(CPACK_DEBIAN_FILE_NAME DEB-DEFAULT)
set(CPACK_DEBIAN_PACKAGE_SECTION utils)
# The libraries' packages, read off the binaries.
set(CPACK_DEBIAN_PACKAGE_SHLIBDEPS ON)
set(CPACK_DEBIAN_PACKAGE_RECOMMENDS "nautilus (>= 43)")
include(CPack)

# make package: CPack writes BUILD/foodweb_VERSION_ARCH.deb holding the
# installed tree under /usr.
set(CPACK_GENERATOR DEB)
set(CPACK_PACKAGE_NAME foodweb)
set(CPACK_PACKAGE_VENDOR "foodweb developers")
set(CPACK_PACKAGE_DESCRIPTION_SUMMARY "interactive food-web simulator of grass, rabbits and foxes")
set(CPACK_PACKAGING_INSTALL_PREFIX /usr)
set(CPACK_STRIP_FILES ON)
set(CPACK_DEBIAN_FILE_NAME DEB-DEFAULT)
set(CPACK_DEBIAN_PACKAGE_MAINTAINER "foodweb developers <foodweb-developers@users.noreply.github.com>")
set(CPACK_DEBIAN_PACKAGE_SECTION science)
set(CPACK_DEBIAN_PACKAGE_PRIORITY optional)
set(CPACK_DEBIAN_PACKAGE_SHLIBDEPS ON)
set(CPACK_DEBIAN_PACKAGE_DESCRIPTION
"Sunlight feeds Grass, Rabbits eat Grass and Foxes eat Rabbits. The
ecosystem advances one generation per key press; the populations are shown
as a status panel and as a line graph on an emulated 320x200 screen of 256
colours, after two title screens over a GIF87a picture the program decodes
itself. Birth and death rates of every species and the sunlight can be
changed as it runs. It runs in a window, or headless with key scripts that
write screenshots and text dumps.")
# Debian's own documentation files, added to the staged tree only: the
# licence as the copyright file, the changelog and the manual page
# compressed; and the binaries stripped as Debian strips them.
set(CPACK_FOODWEB_SOURCE_DIR "${PROJECT_SOURCE_DIR}")
set(CPACK_FOODWEB_DOCDIR "${CMAKE_INSTALL_DOCDIR}")
set(CPACK_FOODWEB_MANDIR "${CMAKE_INSTALL_MANDIR}")
set(CPACK_FOODWEB_STRIP "${CMAKE_STRIP}")
set(CPACK_PRE_BUILD_SCRIPTS "${PROJECT_SOURCE_DIR}/packaging/DebianFiles.cmake")
include(CPack)

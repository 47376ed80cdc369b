# The Debian package, built by CPack (scripts/package.sh). Its dependencies are
# found by dpkg-shlibdeps from the shared libraries the programs link.
set(ZARNU_MAINTAINER "Zarnu maintainers <maintainers@zarnu.invalid>"
  CACHE STRING "Maintainer named in the Debian package")

set(CPACK_GENERATOR DEB)
set(CPACK_PACKAGE_NAME zarnu)
set(CPACK_PACKAGE_VENDOR "Zarnu")
set(CPACK_PACKAGE_CONTACT "${ZARNU_MAINTAINER}")
set(CPACK_PACKAGE_DESCRIPTION_SUMMARY "jukebox for parties, playing titles by the listeners' votes")
set(CPACK_PACKAGE_DESCRIPTION
  "Zarnu gathers the audio files below a list of folders into one title library\n"
  "and plays it without end. Each next title is drawn at random, weighted by the\n"
  "listeners' votes. Votes and play counts survive restarts. The user interface\n"
  "is German.")
string(REPLACE ";" "" CPACK_PACKAGE_DESCRIPTION "${CPACK_PACKAGE_DESCRIPTION}")
set(CPACK_PACKAGE_INSTALL_DIRECTORY zarnu)
set(CPACK_PACKAGING_INSTALL_PREFIX /usr)
set(CPACK_STRIP_FILES ON)
set(CPACK_DEBIAN_FILE_NAME DEB-DEFAULT)
set(CPACK_DEBIAN_PACKAGE_SECTION sound)
set(CPACK_DEBIAN_PACKAGE_PRIORITY optional)
set(CPACK_DEBIAN_PACKAGE_SHLIBDEPS ON)
set(CPACK_DEBIAN_PACKAGE_GENERATE_SHLIBS OFF)
# The window's Tahoma is read from fonts-wine's folder at run time, which no
# linked library shows; without it the window falls back to its other fonts.
set(CPACK_DEBIAN_PACKAGE_RECOMMENDS fonts-wine)
# The output "Snapcast (mehrere Räume)" sends to a snapserver, which plays on
# the rooms' snapclients; nothing else needs them.
set(CPACK_DEBIAN_PACKAGE_SUGGESTS "snapserver, snapclient")
include(CPack)

# The Debian package: `apt install ./zorvane-theatre-tools_<version>_<arch>.deb`.
# Its dependencies come from dpkg-shlibdeps, which is told where the two
# private libraries are so that it does not look for them in other packages.
set(CPACK_DEBIAN_FILE_NAME DEB-DEFAULT)
# The project's own contact, in the form Debian wants: a name and an address.
set(CPACK_DEBIAN_PACKAGE_MAINTAINER "Zorvane theatre tools <zorvane-tools@users.noreply.example>")
# Tools for the games rather than games: Debian's "games" section is for
# packages with programs in /usr/games.
set(CPACK_DEBIAN_PACKAGE_SECTION utils)
set(CPACK_DEBIAN_PACKAGE_PRIORITY optional)
set(CPACK_DEBIAN_PACKAGE_SHLIBDEPS ON)
set(CPACK_DEBIAN_PACKAGE_SHLIBDEPS_PRIVATE_DIRS
  ${CMAKE_BINARY_DIR}/bin)
# The programs work on a prefix's files without starting Wine.
set(CPACK_DEBIAN_PACKAGE_SUGGESTS "wine, bash-completion")
set(CPACK_PACKAGE_DESCRIPTION_SUMMARY
  "Adds JF15's Iraq theatre to JF18 and swaps JF18's active theatre")
# Lines of at most 80 characters, as dpkg and apt show them.
set(CPACK_PACKAGE_DESCRIPTION
  "zrv-iraq converts the Iraq theatre of Jane's F-15 (JF15) for Jane's F/A-18
(JF18) in a Wine prefix, and quintrel makes either theatre JF18's active one.
Both work on the prefix's files directly, without starting Wine. The tools
theatre-sample, theatre-preview and ccat write a synthetic installation, draw
a converted theatre and handle the games' catalogue files.")
# CPack calls ldconfig from postinst and postrm for any library below
# /usr/lib; ours are private (cmake/deb-without-ldconfig.cmake).
set(CPACK_POST_BUILD_SCRIPTS ${CMAKE_SOURCE_DIR}/cmake/deb-without-ldconfig.cmake)

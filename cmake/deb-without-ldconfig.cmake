# Run by CPack after it made the packages (CPACK_POST_BUILD_SCRIPTS): takes
# out of the Debian package the postinst and postrm that CPack writes for
# any shared library below /usr/lib, which do nothing but call ldconfig.
# The two libraries are private, in a folder the dynamic loader does not
# search (the programs find them through their RUNPATH): neither a call nor
# the ldconfig trigger has anything to do for them, and Debian's checks
# (lintian) warn of both. A script that does more is left as it is.
find_program(ZRV_DPKG_DEB dpkg-deb REQUIRED)
foreach(package IN LISTS CPACK_PACKAGE_FILES)
  if(NOT package MATCHES "\\.deb$")
    continue()
  endif()
  set(tree ${package}.tree)
  file(REMOVE_RECURSE ${tree})
  execute_process(COMMAND ${ZRV_DPKG_DEB} --raw-extract ${package} ${tree}
    RESULT_VARIABLE status)
  if(NOT status EQUAL 0)
    message(FATAL_ERROR "dpkg-deb cannot unpack ${package}")
  endif()
  set(changed FALSE)
  foreach(script postinst postrm)
    set(path ${tree}/DEBIAN/${script})
    if(EXISTS ${path})
      file(READ ${path} text)
      string(REGEX REPLACE "[ \t\n]+" " " text "${text}")
      if(text MATCHES "^ ?#!/bin/sh set -e if \\[ \"\\$1\" = \"(configure|remove)\" \\]; then ldconfig fi ?$")
        file(REMOVE ${path})
        set(changed TRUE)
      endif()
    endif()
  endforeach()
  if(changed)
    execute_process(COMMAND ${ZRV_DPKG_DEB} --root-owner-group --build ${tree} ${package}
      OUTPUT_QUIET RESULT_VARIABLE status)
    if(NOT status EQUAL 0)
      message(FATAL_ERROR "dpkg-deb cannot pack ${package} again")
    endif()
  endif()
  file(REMOVE_RECURSE ${tree})
endforeach()

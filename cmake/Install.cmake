# Installation into the standard places and a Debian package (cpack -G DEB): the stripped
# programs, their manual pages (made with help2man from their --help), the desktop entry, the
# AppStream metadata, the icon, the copyright file and the changelog; the debug symbols go to a
# separate lumboplayer-dbgsym package (.ddeb).
include(GNUInstallDirs)

set(LUMBO_APP_ID "org.lumboplayer.lumboplayer" CACHE STRING
    "AppStream component id (reverse-DNS, lower case) of the publisher's build")
set(LUMBO_PACKAGE_MAINTAINER "LumboPlayer developers <dev@lumbo.localhost>" CACHE STRING
    "Maintainer field of the Debian package and its changelog")

set(_dist ${CMAKE_SOURCE_DIR}/dist)
set(_gen ${CMAKE_BINARY_DIR}/dist)
set(_doc ${CMAKE_INSTALL_DATADIR}/doc/lumboplayer)

# The changelog names the package's version and the release date the metadata repeats.
file(STRINGS ${_dist}/changelog _changelog)
list(GET _changelog 0 _head)
if(NOT _head MATCHES "^lumboplayer \\(${PROJECT_VERSION}\\) ")
  message(FATAL_ERROR "dist/changelog does not start with version ${PROJECT_VERSION}: ${_head}")
endif()
foreach(_line IN LISTS _changelog)
  if(_line MATCHES "^ -- .*  [A-Z][a-z][a-z], ([0-9][0-9]) ([A-Z][a-z][a-z]) ([0-9][0-9][0-9][0-9]) ")
    set(_day ${CMAKE_MATCH_1})
    set(_year ${CMAKE_MATCH_3})
    set(_months Jan Feb Mar Apr May Jun Jul Aug Sep Oct Nov Dec)
    list(FIND _months ${CMAKE_MATCH_2} _month)
    math(EXPR _month "${_month} + 1" OUTPUT_FORMAT DECIMAL)
    if(_month LESS 10)
      set(_month 0${_month})
    endif()
    set(LUMBO_RELEASE_DATE ${_year}-${_month}-${_day})
    break()
  endif()
endforeach()
if(NOT LUMBO_RELEASE_DATE)
  message(FATAL_ERROR "dist/changelog: no dated trailer line in the first entry")
endif()
configure_file(${_dist}/lumboplayer.metainfo.xml.in ${_gen}/${LUMBO_APP_ID}.metainfo.xml @ONLY)

# Compressed the way Debian wants them: maximum compression, no name or time stamp inside.
find_program(LUMBO_GZIP gzip REQUIRED)
add_custom_command(OUTPUT ${_gen}/changelog.gz
  COMMAND ${CMAKE_COMMAND} -E copy ${_dist}/changelog ${_gen}/changelog
  COMMAND ${LUMBO_GZIP} -9nf ${_gen}/changelog
  DEPENDS ${_dist}/changelog VERBATIM)

# Manual pages from the programs' own --help and --version. A sanitizer build does not run its
# programs at build time (its runtime would report at exit).
find_program(LUMBO_HELP2MAN help2man)
set(_manpages)
if(LUMBO_HELP2MAN AND NOT LUMBO_SANITIZE)
  foreach(_prog lumboplayer lumbo-course)
    if(_prog STREQUAL "lumboplayer")
      set(_name "player for video courses")
    else()
      set(_name "publisher-side tools for LumboPlayer courses")
    endif()
    add_custom_command(OUTPUT ${_gen}/${_prog}.1.gz
      COMMAND ${CMAKE_COMMAND} -DPROGRAM=$<TARGET_FILE:${_prog}> -DNAME=${_prog} -DWHAT=${_name}
              -DHELP2MAN=${LUMBO_HELP2MAN} -DGZIP=${LUMBO_GZIP} -DOUT=${_gen}/${_prog}.1
              -P ${CMAKE_SOURCE_DIR}/cmake/ManPage.cmake
      DEPENDS ${_prog} ${CMAKE_SOURCE_DIR}/cmake/ManPage.cmake
      COMMENT "Manual page ${_prog}(1)" VERBATIM)
    list(APPEND _manpages ${_gen}/${_prog}.1.gz)
  endforeach()
  install(FILES ${_manpages} DESTINATION ${CMAKE_INSTALL_MANDIR}/man1)
elseif(NOT LUMBO_SANITIZE)
  message(WARNING "help2man not found: no manual pages (scripts/deps.sh installs it)")
endif()
add_custom_target(lumbo_dist ALL DEPENDS ${_gen}/changelog.gz ${_manpages})

install(TARGETS lumboplayer lumbo-course RUNTIME DESTINATION ${CMAKE_INSTALL_BINDIR})
install(FILES ${_dist}/lumboplayer.desktop DESTINATION ${CMAKE_INSTALL_DATADIR}/applications)
install(FILES ${_gen}/${LUMBO_APP_ID}.metainfo.xml DESTINATION ${CMAKE_INSTALL_DATADIR}/metainfo)
install(FILES ${CMAKE_SOURCE_DIR}/resources/skin/icon.png
        DESTINATION ${CMAKE_INSTALL_DATADIR}/icons/hicolor/512x512/apps RENAME lumboplayer.png)
install(FILES ${_dist}/copyright ${_gen}/changelog.gz DESTINATION ${_doc})

set(CPACK_PACKAGE_NAME lumboplayer)
set(CPACK_PACKAGE_VERSION ${PROJECT_VERSION})
set(CPACK_PACKAGE_CONTACT "${LUMBO_PACKAGE_MAINTAINER}")
set(CPACK_PACKAGE_DESCRIPTION_SUMMARY "player for video courses")
set(CPACK_PACKAGE_DESCRIPTION [=[
LumboPlayer plays the video courses of a publisher. It lists the library of
courses on the machine, opens a course's outline and plays its video and
audio lessons while they are still being downloaded from the publisher's
download servers, with chapters, speed control and a remembered position. It
shows the course's texts with their pictures, runs timed multiple-choice exams
that unlock later parts of a course, fetches queued lesson files in a nightly
window, and reports watched time and exam results to the publisher.

The interface is available in English, Farsi, Kurdi and Arabic, mirrored for
right-to-left languages.

The package also contains lumbo-course, the publisher's command-line tool: it
packs lessons into the course media container, checks such files, imports
course packages into the player's library and runs a local publisher for tests
and demonstrations.]=])
set(CPACK_DEBIAN_PACKAGE_SECTION video)
set(CPACK_DEBIAN_PACKAGE_PRIORITY optional)
set(CPACK_DEBIAN_FILE_NAME DEB-DEFAULT)
# Library dependencies are read from the binaries (dpkg-shlibdeps); the multimedia plugins and
# the SQLite driver are loaded at run time, so they are named here.
set(CPACK_DEBIAN_PACKAGE_SHLIBDEPS ON)
set(CPACK_DEBIAN_PACKAGE_DEPENDS "libqt5sql5-sqlite, libqt5multimedia5-plugins, libqt5svg5")
# Strips the programs in the package and keeps their debug symbols in lumboplayer-dbgsym.
set(CPACK_DEBIAN_DEBUGINFO_PACKAGE ON)
set(CPACK_LUMBO_OBJCOPY ${CMAKE_OBJCOPY})
set(CPACK_POST_BUILD_SCRIPTS ${CMAKE_SOURCE_DIR}/cmake/FixDbgsym.cmake)
set(CPACK_GENERATOR DEB)
include(CPack)

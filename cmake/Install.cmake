# Installation into the standard places and a Debian package (cpack -G DEB).
include(GNUInstallDirs)
install(TARGETS lumboplayer lumbo-course RUNTIME DESTINATION ${CMAKE_INSTALL_BINDIR})
install(FILES ${CMAKE_SOURCE_DIR}/dist/lumboplayer.desktop DESTINATION ${CMAKE_INSTALL_DATADIR}/applications)
install(FILES ${CMAKE_SOURCE_DIR}/dist/lumboplayer.metainfo.xml DESTINATION ${CMAKE_INSTALL_DATADIR}/metainfo)
install(FILES ${CMAKE_SOURCE_DIR}/resources/skin/icon.png
        DESTINATION ${CMAKE_INSTALL_DATADIR}/icons/hicolor/512x512/apps RENAME lumboplayer.png)

set(CPACK_PACKAGE_NAME lumboplayer)
set(CPACK_PACKAGE_VERSION ${PROJECT_VERSION})
set(CPACK_PACKAGE_CONTACT "LumboPlayer developers <dev@lumbo.localhost>")
set(CPACK_PACKAGE_DESCRIPTION_SUMMARY "Player for video courses")
set(CPACK_DEBIAN_PACKAGE_SECTION video)
set(CPACK_DEBIAN_FILE_NAME DEB-DEFAULT)
# Library dependencies are read from the binaries (dpkg-shlibdeps); the multimedia plugins and
# the SQLite driver are loaded at run time, so they are named here.
set(CPACK_DEBIAN_PACKAGE_SHLIBDEPS ON)
set(CPACK_DEBIAN_PACKAGE_DEPENDS "libqt5sql5-sqlite, libqt5multimedia5-plugins, libqt5svg5")
set(CPACK_GENERATOR DEB)
include(CPack)

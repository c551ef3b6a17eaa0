# Installing Kestrel on Linux: the program, its menu entry, icon, software
# centre entry and the VPK file type, and a Debian package made from them
# with `cpack -G DEB` in the build folder.
if(WIN32 OR APPLE)
  return()
endif()

include(GNUInstallDirs)

# One id names the desktop entry, the icon, the metainfo and the MIME file;
# desktops match them to each other and to the running window by it.
set(KESTREL_APP_ID io.github.kestrel.Kestrel)
# The date of the release that carries PROJECT_VERSION; set both together.
set(KESTREL_RELEASE_DATE 2026-12-12)

set(linux_dir ${PROJECT_SOURCE_DIR}/packaging/linux)
configure_file(${linux_dir}/${KESTREL_APP_ID}.metainfo.xml.in
               ${PROJECT_BINARY_DIR}/packaging/${KESTREL_APP_ID}.metainfo.xml @ONLY)

install(TARGETS kestrel RUNTIME DESTINATION ${CMAKE_INSTALL_BINDIR})
install(FILES ${linux_dir}/${KESTREL_APP_ID}.desktop DESTINATION ${CMAKE_INSTALL_DATADIR}/applications)
install(FILES ${linux_dir}/${KESTREL_APP_ID}.svg DESTINATION ${CMAKE_INSTALL_DATADIR}/icons/hicolor/scalable/apps)
install(FILES ${PROJECT_BINARY_DIR}/packaging/${KESTREL_APP_ID}.metainfo.xml
        DESTINATION ${CMAKE_INSTALL_DATADIR}/metainfo)
install(FILES ${linux_dir}/${KESTREL_APP_ID}.xml DESTINATION ${CMAKE_INSTALL_DATADIR}/mime/packages)
install(FILES ${linux_dir}/copyright DESTINATION ${CMAKE_INSTALL_DATADIR}/doc/kestrel)

set(CPACK_PACKAGE_NAME kestrel)
set(CPACK_PACKAGE_VENDOR "Kestrel developers")
set(CPACK_PACKAGE_CONTACT "Kestrel developers <kestrel@users.noreply.github.com>")
set(CPACK_PACKAGE_DESCRIPTION_SUMMARY "Mod manager for Team Fortress 2")
set(CPACK_PACKAGE_DESCRIPTION
    "Kestrel lists every mod in Team Fortress 2's custom folder, enables and\n"
    "disables them, installs VPK files, maps and archives, converts folders to\n"
    "VPK packages and back, edits each mod's data and thumbnail and exports\n"
    "mods as ZIP packages.")
string(JOIN "" CPACK_PACKAGE_DESCRIPTION ${CPACK_PACKAGE_DESCRIPTION})
set(CPACK_PACKAGE_VERSION ${PROJECT_VERSION})
set(CPACK_PACKAGING_INSTALL_PREFIX /usr)
# The RelWithDebInfo binary carries its debug sections; the package does not.
set(CPACK_STRIP_FILES ON)

set(CPACK_DEBIAN_PACKAGE_NAME kestrel)
set(CPACK_DEBIAN_FILE_NAME DEB-DEFAULT)
set(CPACK_DEBIAN_PACKAGE_SECTION games)
set(CPACK_DEBIAN_PACKAGE_PRIORITY optional)
# dpkg-shlibdeps finds the libraries the program links (Qt 6, libarchive,
# zlib). Qt loads plugins at run time, unseen by it: the platform plugins,
# without which Kestrel opens no window, and the SVG image and icon plugins
# (libqt6svg6) that draw the themes' buttons and pictures. When 7-Zip is
# installed Kestrel unpacks archives with it (with libarchive otherwise); the
# Wayland plugin lets Qt run natively on a Wayland desktop. Previews read TGA
# pictures through Qt's image-format plugins and play sounds through Qt
# Multimedia's GStreamer backend, which decodes with GStreamer's plugins.
set(CPACK_DEBIAN_PACKAGE_SHLIBDEPS ON)
set(CPACK_DEBIAN_PACKAGE_DEPENDS "qt6-qpa-plugins, libqt6svg6, qt6-image-formats-plugins")
set(CPACK_DEBIAN_PACKAGE_RECOMMENDS "7zip, qt6-wayland, gstreamer1.0-plugins-base, gstreamer1.0-plugins-good")

include(CPack)

# The manual page, the AppStream metainfo and the Debian package: "cpack -G DEB" in the build
# folder makes tessaline_<version>_<arch>.deb, installing under /usr.

find_program(GZIP_PROGRAM gzip REQUIRED)
set(TESSALINE_MAN_PAGE ${PROJECT_BINARY_DIR}/docs/tessaline.1.gz)
# Debian compresses manual pages without a time stamp, so the package is the same on every build.
add_custom_command(OUTPUT ${TESSALINE_MAN_PAGE}
  COMMAND ${CMAKE_COMMAND} -E make_directory ${PROJECT_BINARY_DIR}/docs
  COMMAND ${GZIP_PROGRAM} -9nc ${PROJECT_SOURCE_DIR}/docs/tessaline.1 > ${TESSALINE_MAN_PAGE}
  DEPENDS ${PROJECT_SOURCE_DIR}/docs/tessaline.1
  VERBATIM)
add_custom_target(tessaline_man_page ALL DEPENDS ${TESSALINE_MAN_PAGE})
install(FILES ${TESSALINE_MAN_PAGE} DESTINATION ${CMAKE_INSTALL_MANDIR}/man1)
install(FILES ${PROJECT_SOURCE_DIR}/assets/org.example.Tessaline.metainfo.xml
  DESTINATION ${CMAKE_INSTALL_DATAROOTDIR}/metainfo)

set(CPACK_PACKAGE_NAME tessaline)
set(CPACK_PACKAGE_VENDOR Tessaline)
set(CPACK_PACKAGE_CONTACT "Tessaline developers <tessaline@example.org>")
set(CPACK_PACKAGE_DESCRIPTION_SUMMARY "Join several JPEG pictures into one")
set(CPACK_PACKAGE_DESCRIPTION "Tessaline joins a list of JPEG pictures into one picture: side by side or \
stacked, at full size or reduced, at a fixed JPEG quality or at the quality it detects in the pictures. \
It opens pictures from the file manager, and tessaline --join joins them from scripts without a window.")
set(CPACK_PACKAGING_INSTALL_PREFIX /usr)
set(CPACK_STRIP_FILES ON)
set(CPACK_DEBIAN_FILE_NAME DEB-DEFAULT)
set(CPACK_DEBIAN_PACKAGE_SECTION graphics)
# The libraries the program links come from dpkg-shlibdeps; the image tool it runs is named here,
# Qt's image plugins, which it loads to measure WebP and TIFF pictures, and the font files captions
# are drawn and measured with (the second for Chinese, Japanese and Korean).
set(CPACK_DEBIAN_PACKAGE_SHLIBDEPS ON)
set(CPACK_DEBIAN_PACKAGE_DEPENDS "imagemagick, qt6-image-formats-plugins, fonts-liberation, fonts-wqy-microhei")
# Open and Show in Folder hand the picture to the desktop's programs through xdg-open.
set(CPACK_DEBIAN_PACKAGE_RECOMMENDS xdg-utils)
include(CPack)

# `make package` (or `cpack` in the build folder): a Debian package of the installed files, its
# library dependencies computed by dpkg-shlibdeps.
set(CPACK_GENERATOR DEB)
set(CPACK_PACKAGE_NAME kestrovane)
set(CPACK_PACKAGE_VENDOR "The Kestrovane developers")
set(CPACK_PACKAGE_CONTACT "The Kestrovane developers <developers@kestrovane.org>")
set(CPACK_PACKAGE_DESCRIPTION_SUMMARY "turn a photograph into a photo-club competition entry")
string(CONCAT CPACK_PACKAGE_DESCRIPTION
       "Kestrovane makes a competition entry for a photographic club from a photograph: a JPEG "
       "file within the club's width, height and file-size limits, named by the club's file-name "
       "format, in five steps (load, rotate, crop and fit, sharpen, save). kestrovane-cli makes "
       "the same entries without the window. A club's rules file goes in "
       "/etc/xdg/kestrovane/rules.txt or ~/.config/kestrovane/rules.txt.")
set(CPACK_PACKAGING_INSTALL_PREFIX /usr)
set(CPACK_STRIP_FILES ON)
set(CPACK_DEBIAN_FILE_NAME DEB-DEFAULT)
set(CPACK_DEBIAN_PACKAGE_SECTION graphics)
set(CPACK_DEBIAN_PACKAGE_SHLIBDEPS ON)
set(CPACK_DEBIAN_PACKAGE_HOMEPAGE https://kestrovane.org/)
# Qt finds its platform plugin in a package of its own; without it the window cannot open.
set(CPACK_DEBIAN_PACKAGE_DEPENDS "qt6-qpa-plugins")
include(CPack)

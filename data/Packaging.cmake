# SPDX-License-Identifier: GPL-3.0-or-later
# `make package` (or `cpack` in the build folder): a Debian package of the installed files, its
# library dependencies computed by dpkg-shlibdeps. scripts/lint-package.sh checks it with lintian.
# No Homepage field: the project has no web address yet.
set(CPACK_GENERATOR DEB)
set(CPACK_PACKAGE_NAME kestrovane)
set(CPACK_PACKAGE_VENDOR "The Kestrovane developers")
set(CPACK_PACKAGE_CONTACT "The Kestrovane developers <developers@kestrovane.org>")
set(CPACK_PACKAGE_DESCRIPTION_SUMMARY "turn a photograph into a photo-club competition entry")
# The extended description as Debian's tools show it: lines under 80 columns, an empty line
# between paragraphs (CPack writes each line with the leading space and an empty one as " ."). No
# line may hold a semicolon, which would split it in two.
set(kv_description_lines
    "Kestrovane makes a competition entry for a photographic club from a"
    "photograph: a JPEG file within the club's width, height and file-size"
    "limits, named by the club's file-name format. Its window walks through"
    "five steps, one prompt and three buttons at a time: load, rotate, crop"
    "and fit, sharpen, save. A picture that already meets every limit is"
    "copied unchanged."
    ""
    "kestrovane-cli makes the same entries, byte for byte, without the"
    "window."
    ""
    "A club's rules file goes in /etc/xdg/kestrovane/rules.txt for everyone"
    "on the computer, or in ~/.config/kestrovane/rules.txt for one user. A"
    "sample is in /usr/share/doc/kestrovane.")
list(JOIN kv_description_lines "\n" CPACK_PACKAGE_DESCRIPTION)
set(CPACK_PACKAGING_INSTALL_PREFIX /usr)
set(CPACK_STRIP_FILES ON)
set(CPACK_DEBIAN_FILE_NAME DEB-DEFAULT)
set(CPACK_DEBIAN_PACKAGE_SECTION graphics)
set(CPACK_DEBIAN_PACKAGE_SHLIBDEPS ON)
# Qt finds its platform plugin in a package of its own; without it the window cannot open.
set(CPACK_DEBIAN_PACKAGE_DEPENDS "qt6-qpa-plugins")
include(CPack)

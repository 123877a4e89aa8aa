# The Debian package: `make package`, or `cpack` in a build folder.
#
#   cmake -S . -B build -DCMAKE_BUILD_TYPE=RelWithDebInfo
#   cmake --build build --target quorvane && (cd build && cpack)
#   -> build/quorvane_1.0.0_amd64.deb
#
# It holds what `cmake --install` installs, under /usr, with the program and
# its web view's module stripped. Depends is worked out by dpkg-shlibdeps
# from the libraries the program links, plus what it needs by name rather
# than by linking.
set(CPACK_GENERATOR DEB)
set(CPACK_PACKAGE_NAME quorvane)
set(CPACK_PACKAGE_VENDOR "Quorvane developers")
set(CPACK_PACKAGE_CONTACT "Quorvane developers <dev@quorvane.example>")
set(CPACK_PACKAGE_DESCRIPTION_SUMMARY "desktop share-search tool with a Chinese interface")
set(CPACK_PACKAGE_DESCRIPTION [[
Quorvane fetches a result page of a share-search web site for a keyword,
picks out the cloud-drive shares the page lists and shows them in a list
with their name, size, sharer and link. Pages can be turned forward and
back and refreshed, and a share's link opened in the browser or copied.
Every search runs in the background, so the window stays responsive.
The interface is in Chinese.]])
set(CPACK_PACKAGING_INSTALL_PREFIX /usr)
set(CPACK_STRIP_FILES ON)

set(CPACK_DEBIAN_FILE_NAME DEB-DEFAULT)
set(CPACK_DEBIAN_PACKAGE_SECTION net)
set(CPACK_DEBIAN_PACKAGE_PRIORITY optional)
set(CPACK_DEBIAN_PACKAGE_HOMEPAGE "${PROJECT_HOMEPAGE_URL}")
set(CPACK_DEBIAN_PACKAGE_SHLIBDEPS ON)
# xdg-open hands links to the browser; the interface draws its Chinese with
# one of the CJK faces the program asks fontconfig for; the icon theme loads
# the scalable icon through librsvg's pixbuf loader; the web engine runs the
# browser box's page in its sandbox with bubblewrap and xdg-dbus-proxy.
set(CPACK_DEBIAN_PACKAGE_DEPENDS
    "xdg-utils, fonts-wqy-microhei | fonts-noto-cjk, librsvg2-common, bubblewrap, xdg-dbus-proxy")
set(CPACK_DEBIAN_COMPRESSION_TYPE xz)
set(CPACK_DEBIAN_PACKAGE_CONTROL_STRICT_PERMISSION ON)

# Stripped as Debian strips: beside the symbols and debug information that
# the install's strip takes away, the compiler's version notes in .comment
# and .note, which the program does not need.
install(CODE "set(quorvane_objcopy \"${CMAKE_OBJCOPY}\")
set(quorvane_stripped \"${CMAKE_INSTALL_BINDIR}/quorvane;${CMAKE_INSTALL_LIBDIR}/quorvane/quorvane-webview.so\")")
install(CODE [[
  if(CMAKE_INSTALL_DO_STRIP)
    foreach(file IN LISTS quorvane_stripped)
      execute_process(COMMAND ${quorvane_objcopy} --remove-section=.comment --remove-section=.note
                              $ENV{DESTDIR}${CMAKE_INSTALL_PREFIX}/${file}
                      COMMAND_ERROR_IS_FATAL ANY)
    endforeach()
  endif()
]])

# The same commit packs the same bytes, wherever and whenever it is built:
# every time stamp in the package is the time of the last commit (or of
# the release, outside a git checkout), unless SOURCE_DATE_EPOCH says
# otherwise; cpack reads it when it writes the archives.
set(CPACK_QUORVANE_SOURCE_DIR "${PROJECT_SOURCE_DIR}")
set(CPACK_QUORVANE_RELEASE_DATE "${QUORVANE_RELEASE_DATE}")
set(CPACK_PROJECT_CONFIG_FILE "${CMAKE_CURRENT_LIST_DIR}/PackageTime.cmake")

# The package takes the program as it is built: building it is the job of
# `make package` (or of whoever calls cpack), so that packaging a build tree
# does not rebuild its tests first.
set(CMAKE_SKIP_INSTALL_ALL_DEPENDENCY ON)

include(CPack)

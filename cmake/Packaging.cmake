# What `cmake --install` puts under a prefix, and the Debian package CPack makes of it
# (scripts/package).

install(TARGETS ruttrack RUNTIME DESTINATION ${CMAKE_INSTALL_BINDIR})
install(DIRECTORY ${RUT_ASSETS_DIR}/ DESTINATION ${RUT_INSTALL_ASSETS_DIR})

set(_rut_icon_dir ${CMAKE_SOURCE_DIR}/dist/icons)  # made by tools/make_icon.py
foreach(size 16 32 48 64 128 256)
  install(FILES ${_rut_icon_dir}/ruttrack-${size}.png
          DESTINATION ${CMAKE_INSTALL_DATADIR}/icons/hicolor/${size}x${size}/apps RENAME ruttrack.png)
endforeach()
install(FILES ${_rut_icon_dir}/ruttrack.svg DESTINATION ${CMAKE_INSTALL_DATADIR}/icons/hicolor/scalable/apps)

# The desktop entry is written at install time: `cmake --install --prefix` may choose another prefix
# than the configured one, and the entry must point at the binary actually installed. Under /usr and
# /usr/local the desktop finds the binary on PATH and the icon in its theme; elsewhere both are
# named by their full paths.
install(CODE "
  set(_rut_template \"${CMAKE_SOURCE_DIR}/dist/ruttrack.desktop.in\")
  set(_rut_entries \"${CMAKE_BINARY_DIR}/dist\")
  set(_rut_bindir \"${CMAKE_INSTALL_BINDIR}\")
  set(_rut_datadir \"${CMAKE_INSTALL_DATADIR}\")
")
install(CODE [[
  foreach(_d bindir datadir)
    if(NOT IS_ABSOLUTE "${_rut_${_d}}")
      set(_rut_${_d} "${CMAKE_INSTALL_PREFIX}/${_rut_${_d}}")
    endif()
  endforeach()
  if(CMAKE_INSTALL_PREFIX STREQUAL "/usr" OR CMAKE_INSTALL_PREFIX STREQUAL "/usr/local")
    set(RUT_DESKTOP_EXEC ruttrack)
    set(RUT_DESKTOP_ICON ruttrack)
  else()
    set(RUT_DESKTOP_EXEC "${_rut_bindir}/ruttrack")
    set(RUT_DESKTOP_ICON "${_rut_datadir}/icons/hicolor/256x256/apps/ruttrack.png")
  endif()
  # One entry per destination: installs into two places may run at once.
  string(MD5 _rut_dest "$ENV{DESTDIR}${CMAKE_INSTALL_PREFIX}")
  set(_rut_entry "${_rut_entries}/${_rut_dest}/ruttrack.desktop")
  configure_file("${_rut_template}" "${_rut_entry}" @ONLY)
  file(INSTALL DESTINATION "${_rut_datadir}/applications" TYPE FILE FILES "${_rut_entry}")
]])

# What the game opens at run time, which dpkg-shlibdeps cannot see: OpenGL, loaded through SDL once
# a window opens, the video libraries, and the fonts, unless assets/fonts carries its own copy of
# both faces.
set(_rut_depends "libgl1")
# The video libraries, opened when a clip first plays (src/platform/video names their packages).
foreach(_pkg ${RUT_VIDEO_PACKAGES})
  string(APPEND _rut_depends ", ${_pkg}")
endforeach()
if(NOT (EXISTS ${RUT_ASSETS_DIR}/fonts/DejaVuSans.ttf AND EXISTS ${RUT_ASSETS_DIR}/fonts/DejaVuSans-Bold.ttf))
  string(APPEND _rut_depends ", fonts-dejavu-core")
endif()

set(CPACK_GENERATOR DEB)
set(CPACK_PACKAGE_NAME ruttrack)
set(CPACK_PACKAGE_VERSION ${PROJECT_VERSION})
set(CPACK_PACKAGE_VENDOR "Ruttrack")
set(CPACK_PACKAGE_DESCRIPTION_SUMMARY "off-road monster-truck game")
string(CONCAT CPACK_PACKAGE_DESCRIPTION
       "One finger on an on-screen steering wheel steers and holds the gas. Fuel burns while the\n"
       "wheel is held, and the courses have mud, water, slippery ground, shaking platforms,\n"
       "breakable trees, coins and a recorded rival. Coins buy upgrades, cars and wheels in the\n"
       "garage.")
set(CPACK_PACKAGING_INSTALL_PREFIX /usr)
set(CPACK_STRIP_FILES ON)
set(CPACK_DEBIAN_FILE_NAME DEB-DEFAULT)
set(CPACK_DEBIAN_PACKAGE_MAINTAINER "Ruttrack maintainers <maintainers@ruttrack.invalid>")
set(CPACK_DEBIAN_PACKAGE_SECTION games)
set(CPACK_DEBIAN_PACKAGE_SHLIBDEPS ON)
set(CPACK_DEBIAN_PACKAGE_DEPENDS "${_rut_depends}")
# Screenshots without a display start a virtual X server.
set(CPACK_DEBIAN_PACKAGE_SUGGESTS xvfb)
include(CPack)

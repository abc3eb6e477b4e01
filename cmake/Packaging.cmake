# Install rules and the Debian package.
#
#   cmake --install build --prefix /usr/local     # or DESTDIR=... cmake --install build
#   cmake --build build --target package           # build/brisora_<version>_<arch>.deb
#
# Everything Brisora installs is in the component "brisora"; the package holds that component
# only, so install rules of tools or tests never reach it.

include(GNUInstallDirs)

set(BRISORA_APP_ID "io.github.brisora.Brisora")
set(BRISORA_DESKTOP_DIR "${PROJECT_SOURCE_DIR}/assets/desktop")
set(BRISORA_ICON_SIZES 16 24 32 48 64 128 256)

# The program itself, under its own name, and a lower-case link to it.
# The libraries it needs are the system's: no run path in the installed program.
set_target_properties(Brisora PROPERTIES INSTALL_RPATH "")
install(TARGETS Brisora
  RUNTIME DESTINATION ${CMAKE_INSTALL_BINDIR}
  COMPONENT brisora)
set(BRISORA_LINK_DIR "${CMAKE_BINARY_DIR}/packaging")
file(MAKE_DIRECTORY "${BRISORA_LINK_DIR}")
file(CREATE_LINK Brisora "${BRISORA_LINK_DIR}/brisora" SYMBOLIC)
install(FILES "${BRISORA_LINK_DIR}/brisora"
  DESTINATION ${CMAKE_INSTALL_BINDIR}
  COMPONENT brisora)

# Menu entry and AppStream metadata.
install(FILES "${BRISORA_DESKTOP_DIR}/${BRISORA_APP_ID}.desktop"
  DESTINATION ${CMAKE_INSTALL_DATADIR}/applications
  COMPONENT brisora)
install(FILES "${BRISORA_DESKTOP_DIR}/${BRISORA_APP_ID}.metainfo.xml"
  DESTINATION ${CMAKE_INSTALL_DATADIR}/metainfo
  COMPONENT brisora)

# Icons in the hicolor theme: the rendered sizes and the drawing itself.
foreach(size IN LISTS BRISORA_ICON_SIZES)
  install(FILES "${BRISORA_DESKTOP_DIR}/icons/${size}/${BRISORA_APP_ID}.png"
    DESTINATION ${CMAKE_INSTALL_DATADIR}/icons/hicolor/${size}x${size}/apps
    COMPONENT brisora)
endforeach()
install(FILES "${PROJECT_SOURCE_DIR}/assets/pictures/brisora.svg"
  DESTINATION ${CMAKE_INSTALL_DATADIR}/icons/hicolor/scalable/apps
  RENAME ${BRISORA_APP_ID}.svg
  COMPONENT brisora)

# The window's screenshot (the metainfo names it by its web address, as AppStream requires),
# the README and the licence, when the tree has them. The building guide (docs/INSTALL.md) stays
# out: it is of no use to someone who has the program installed.
set(BRISORA_DOC_DIR ${CMAKE_INSTALL_DATADIR}/doc/brisora)
if(EXISTS "${PROJECT_SOURCE_DIR}/docs/window.png")
  install(FILES "${PROJECT_SOURCE_DIR}/docs/window.png"
    DESTINATION ${CMAKE_INSTALL_DATADIR}/brisora
    COMPONENT brisora)
endif()
# The README names the settings (ServiceKey and the others) and where they go.
install(FILES "${PROJECT_SOURCE_DIR}/README.md"
  DESTINATION ${BRISORA_DOC_DIR}
  COMPONENT brisora)
if(EXISTS "${PROJECT_SOURCE_DIR}/LICENSE")
  install(FILES "${PROJECT_SOURCE_DIR}/LICENSE"
    DESTINATION ${BRISORA_DOC_DIR}
    RENAME copyright
    COMPONENT brisora)
endif()

# The manual page, compressed as Debian keeps manual pages (gzip -9n: no name or time in the
# file, so a rebuild gives the same bytes), under both names of the program; how an installed
# Brisora starts; the package's changelog.
find_program(BRISORA_GZIP gzip REQUIRED)
set(BRISORA_PACKAGE_DOCS "${CMAKE_BINARY_DIR}/packaging")
foreach(page IN ITEMS "docs/brisora.1" "assets/debian/changelog")
  get_filename_component(leaf "${page}" NAME)
  add_custom_command(OUTPUT "${BRISORA_PACKAGE_DOCS}/${leaf}.gz"
    COMMAND "${BRISORA_GZIP}" -9nc "${PROJECT_SOURCE_DIR}/${page}" > "${BRISORA_PACKAGE_DOCS}/${leaf}.gz"
    DEPENDS "${PROJECT_SOURCE_DIR}/${page}"
    VERBATIM)
  list(APPEND BRISORA_COMPRESSED_DOCS "${BRISORA_PACKAGE_DOCS}/${leaf}.gz")
endforeach()
add_custom_target(brisora_compressed_docs ALL DEPENDS ${BRISORA_COMPRESSED_DOCS})
file(CREATE_LINK brisora.1.gz "${BRISORA_LINK_DIR}/Brisora.1.gz" SYMBOLIC)
install(FILES "${BRISORA_PACKAGE_DOCS}/brisora.1.gz" "${BRISORA_LINK_DIR}/Brisora.1.gz"
  DESTINATION ${CMAKE_INSTALL_MANDIR}/man1
  COMPONENT brisora)
install(FILES "${PROJECT_SOURCE_DIR}/assets/debian/README.Debian" "${BRISORA_PACKAGE_DOCS}/changelog.gz"
  DESTINATION ${BRISORA_DOC_DIR}
  COMPONENT brisora)

# The Debian package.
set(CPACK_GENERATOR "DEB")
set(CPACK_PACKAGE_NAME "brisora")
set(CPACK_PACKAGE_VENDOR "Brisora developers")
set(CPACK_PACKAGE_CONTACT "Brisora developers")
set(CPACK_PACKAGE_VERSION "${PROJECT_VERSION}")
set(CPACK_PACKAGE_DESCRIPTION_SUMMARY "weather viewer for OpenWeatherMap (current weather, hourly forecast)")
# Debian's extended description: lines of at most 80 characters.
string(JOIN "\n" CPACK_PACKAGE_DESCRIPTION
  "Brisora is a small desktop weather viewer with one window and Spanish texts."
  "It asks the OpenWeatherMap service (API 2.5) for the cities like a typed"
  "name, the current conditions of a city or of a coordinate pair, and the"
  "forecast for the next hours in 3-hour steps, shown as hour panels and a"
  "temperature chart. A service key of your own is needed for the live service.")
set(CPACK_PACKAGING_INSTALL_PREFIX "/usr")
set(CPACK_STRIP_FILES ON)
set(CPACK_INSTALL_CMAKE_PROJECTS "${CMAKE_BINARY_DIR};${PROJECT_NAME};brisora;/")

set(CPACK_DEBIAN_FILE_NAME DEB-DEFAULT)  # brisora_<version>_<arch>.deb
# Debian wants a name and an address; a packager sets their own with -DBRISORA_MAINTAINER=...
set(BRISORA_MAINTAINER "Brisora developers <brisora@users.noreply.github.com>"
  CACHE STRING "Maintainer of the Debian package: a name and an e-mail address")
set(CPACK_DEBIAN_PACKAGE_MAINTAINER "${BRISORA_MAINTAINER}")
set(CPACK_DEBIAN_PACKAGE_SECTION "utils")
set(CPACK_DEBIAN_PACKAGE_PRIORITY "optional")
set(CPACK_DEBIAN_PACKAGE_SHLIBDEPS ON)  # Qt and the C++ runtime, found by dpkg-shlibdeps
# libcurl is loaded at the first request, not linked, so dpkg-shlibdeps cannot see it. 7.87.0 is
# the first release with every option the HTTP client sets (CURLOPT_CA_CACHE_TIMEOUT); CPack
# appends the libraries dpkg-shlibdeps finds to this list.
list(APPEND CPACK_DEBIAN_PACKAGE_DEPENDS "libcurl4 (>= 7.87.0)")
# qt6-wayland: the window on a Wayland desktop without going through XWayland.
set(CPACK_DEBIAN_PACKAGE_RECOMMENDS "fonts-dejavu-core | fonts-liberation2, ca-certificates, qt6-wayland")
find_program(BRISORA_DPKG dpkg)
if(BRISORA_DPKG)
  execute_process(COMMAND "${BRISORA_DPKG}" --print-architecture
    OUTPUT_VARIABLE CPACK_DEBIAN_PACKAGE_ARCHITECTURE
    OUTPUT_STRIP_TRAILING_WHITESPACE)
endif()

include(CPack)

# The install check (tools/test-install.sh): installs this tree into a temporary prefix, checks
# the files and starts the installed program against the sample service on a virtual display.
if(BUILD_TESTING AND TARGET sample-service)
  add_test(NAME packaging_install
    COMMAND bash "${PROJECT_SOURCE_DIR}/tools/test-install.sh" "${CMAKE_BINARY_DIR}")
  set_tests_properties(packaging_install PROPERTIES
    TIMEOUT 120
    LABELS "packaging")
endif()

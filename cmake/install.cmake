# What `cmake --install` puts in place: the game and runnel_verify, the generated data,
# and what a desktop needs to list the game: its entry, its icons, its AppStream
# metadata and the manual pages. Paths are relative to the prefix; the program finds
# its data as ../share/runnel beside its own folder, so the binary folder must be one
# level below the prefix (bin, or games as Debian's games use).
include(GNUInstallDirs)

# The desktop id names the desktop entry, the metainfo and the icons alike.
set(RUNNEL_APP_ID "io.github.runnel_game.Runnel" CACHE STRING "Desktop id (reverse DNS) of the game")
set(RUNNEL_SCREENSHOT_URL "https://runnel-game.github.io/screenshots"
    CACHE STRING "Where the metainfo's screenshots are published")
if(CMAKE_INSTALL_BINDIR MATCHES "/")
  message(FATAL_ERROR "CMAKE_INSTALL_BINDIR must be one folder below the prefix (bin, games): "
                      "the game looks for its data in ../share/runnel beside its program")
endif()

install(TARGETS runnel runnel_verify RUNTIME DESTINATION ${CMAKE_INSTALL_BINDIR})
install(DIRECTORY ${CMAKE_BINARY_DIR}/data/ DESTINATION share/runnel PATTERN ".stamp" EXCLUDE)

# Desktop entry and metainfo, named after the desktop id.
configure_file(${CMAKE_SOURCE_DIR}/dist/runnel.desktop.in
               ${CMAKE_BINARY_DIR}/dist/${RUNNEL_APP_ID}.desktop @ONLY)
configure_file(${CMAKE_SOURCE_DIR}/dist/runnel.metainfo.xml.in
               ${CMAKE_BINARY_DIR}/dist/${RUNNEL_APP_ID}.metainfo.xml @ONLY)
install(FILES ${CMAKE_BINARY_DIR}/dist/${RUNNEL_APP_ID}.desktop
        DESTINATION ${CMAKE_INSTALL_DATADIR}/applications)
install(FILES ${CMAKE_BINARY_DIR}/dist/${RUNNEL_APP_ID}.metainfo.xml
        DESTINATION ${CMAKE_INSTALL_DATADIR}/metainfo)

# Manual pages, with the version filled in.
foreach(page runnel.6 runnel_verify.6)
  configure_file(${CMAKE_SOURCE_DIR}/dist/${page}.in ${CMAKE_BINARY_DIR}/dist/${page} @ONLY)
  install(FILES ${CMAKE_BINARY_DIR}/dist/${page} DESTINATION ${CMAKE_INSTALL_MANDIR}/man6)
endforeach()

# Icons in the hicolor theme, drawn by the data generator from the window icon.
if(TARGET runnel_datagen)
  set(RUNNEL_ICON_SIZES 16 32 48 64 128 256)
  set(RUNNEL_ICON_FILES)
  foreach(size ${RUNNEL_ICON_SIZES})
    list(APPEND RUNNEL_ICON_FILES ${CMAKE_BINARY_DIR}/icons/${size}x${size}.png)
  endforeach()
  add_custom_command(
    OUTPUT ${RUNNEL_ICON_FILES}
    COMMAND runnel_datagen --icons ${CMAKE_BINARY_DIR}/icons
    DEPENDS runnel_datagen
    COMMENT "Drawing the desktop icons")
  add_custom_target(desktop_icons ALL DEPENDS ${RUNNEL_ICON_FILES})
  foreach(size ${RUNNEL_ICON_SIZES})
    install(FILES ${CMAKE_BINARY_DIR}/icons/${size}x${size}.png
            DESTINATION ${CMAKE_INSTALL_DATADIR}/icons/hicolor/${size}x${size}/apps
            RENAME ${RUNNEL_APP_ID}.png)
  endforeach()
endif()

# The installed game, checked in the tests: installed into a temporary DESTDIR and run
# from there; the desktop entry, metainfo and manual pages validated; every option of
# --help found in the manual page and the README.
if(RUNNEL_TESTS)
  add_test(NAME Install.InstalledGameRunsAndItsFilesValidate
           COMMAND bash ${CMAKE_SOURCE_DIR}/tests/install_check.sh
                   ${CMAKE_BINARY_DIR} ${CMAKE_SOURCE_DIR} ${RUNNEL_APP_ID} ${PROJECT_VERSION})
  set_tests_properties(Install.InstalledGameRunsAndItsFilesValidate PROPERTIES TIMEOUT 300)
endif()

# `cmake --install build --prefix <dir>` puts the program where a Linux desktop finds it.
include(GNUInstallDirs)
set(KS_APP_ID io.github.kreidon.kreidonsynth)
install(TARGETS kreidon-synth RUNTIME DESTINATION ${CMAKE_INSTALL_BINDIR})

# The launcher names the installed program by its absolute path, so it starts also where the
# prefix's bin folder is not on PATH. The path is that of the install itself (`--prefix`
# included): written by cmake/WriteDesktopEntry.cmake while installing.
install(CODE "set(KS_DESKTOP_IN [[${CMAKE_SOURCE_DIR}/desktop/${KS_APP_ID}.desktop.in]])
set(KS_BINDIR [[${CMAKE_INSTALL_BINDIR}]])
set(KS_APPLICATIONS_DIR [[${CMAKE_INSTALL_DATADIR}/applications]])")
install(SCRIPT ${CMAKE_SOURCE_DIR}/cmake/WriteDesktopEntry.cmake)
install(FILES ${CMAKE_SOURCE_DIR}/desktop/${KS_APP_ID}.metainfo.xml DESTINATION ${CMAKE_INSTALL_DATADIR}/metainfo)

# The icon: scalable, and drawn at each size (cmake/Icons.cmake).
install(FILES ${KS_ICON_SVG} DESTINATION ${CMAKE_INSTALL_DATADIR}/icons/hicolor/scalable/apps)
foreach(size IN LISTS KS_ICON_SIZES)
  install(FILES ${KS_ICON_DIR}/${size}x${size}/kreidon-synth.png
          DESTINATION ${CMAKE_INSTALL_DATADIR}/icons/hicolor/${size}x${size}/apps)
endforeach()

# The document's file type, so file managers open .ksynth files with the program.
install(FILES ${CMAKE_SOURCE_DIR}/desktop/kreidon-synth-mime.xml
        DESTINATION ${CMAKE_INSTALL_DATADIR}/mime/packages RENAME kreidon-synth.xml)

# The example documents and their list, which File > Examples reads (cmake/Examples.cmake).
install(FILES ${KS_EXAMPLE_FILES} DESTINATION ${KS_EXAMPLES_INSTALL_DIR})

# `cmake --install build --prefix <dir>` puts the program where a Linux desktop finds it.
include(GNUInstallDirs)
install(TARGETS kreidon-synth RUNTIME DESTINATION ${CMAKE_INSTALL_BINDIR})
install(FILES ${CMAKE_SOURCE_DIR}/desktop/kreidon-synth.desktop
        DESTINATION ${CMAKE_INSTALL_DATADIR}/applications)
install(FILES ${CMAKE_SOURCE_DIR}/desktop/io.github.kreidon.KreidonSynth.metainfo.xml
        DESTINATION ${CMAKE_INSTALL_DATADIR}/metainfo)
install(FILES ${CMAKE_SOURCE_DIR}/assets/icon.png
        DESTINATION ${CMAKE_INSTALL_DATADIR}/icons/hicolor/32x32/apps RENAME kreidon-synth.png OPTIONAL)
# The document's file type, so file managers open .ksynth files with the program.
install(FILES ${CMAKE_SOURCE_DIR}/desktop/kreidon-synth-mime.xml
        DESTINATION ${CMAKE_INSTALL_DATADIR}/mime/packages RENAME kreidon-synth.xml)

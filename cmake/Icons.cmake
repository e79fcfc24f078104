# The program's icon at every size a desktop asks for, drawn from one SVG by rsvg-convert at
# build time: installed into the hicolor theme, and the windows' icon from the same pictures.
find_program(KS_RSVG_CONVERT rsvg-convert REQUIRED)
set(KS_ICON_SVG ${CMAKE_SOURCE_DIR}/assets/kreidon-synth.svg)
set(KS_ICON_SIZES 16 24 32 48 64 128 256 512)
set(KS_ICON_DIR ${CMAKE_BINARY_DIR}/icons)
set(KS_ICON_PNGS "")
foreach(size IN LISTS KS_ICON_SIZES)
  set(png ${KS_ICON_DIR}/${size}x${size}/kreidon-synth.png)
  add_custom_command(OUTPUT ${png}
    COMMAND ${CMAKE_COMMAND} -E make_directory ${KS_ICON_DIR}/${size}x${size}
    COMMAND ${KS_RSVG_CONVERT} --width=${size} --height=${size} --output=${png} ${KS_ICON_SVG}
    DEPENDS ${KS_ICON_SVG}
    COMMENT "Drawing the ${size}x${size} icon" VERBATIM)
  list(APPEND KS_ICON_PNGS ${png})
endforeach()
add_custom_target(kreidon_icons ALL DEPENDS ${KS_ICON_PNGS})
qt_add_resources(kreidon_qt kreidon_icons_qrc PREFIX /icons BASE ${KS_ICON_DIR} FILES ${KS_ICON_PNGS})

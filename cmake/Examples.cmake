# The example documents: drawn by ks-make-examples (tools/) into assets/examples, where they are
# committed with their list, examples.json. The build copies them into the build tree, where the
# program finds them beside itself; cmake/Install.cmake installs them beside the program.
include(GNUInstallDirs)
set(KS_EXAMPLES_SOURCE_DIR ${CMAKE_SOURCE_DIR}/assets/examples)
set(KS_EXAMPLES_INSTALL_DIR ${CMAKE_INSTALL_DATADIR}/kreidon-synth/examples)
# The same place under the build tree as under a prefix, from the program's own folder.
set(KS_EXAMPLES_BUILD_DIR ${CMAKE_BINARY_DIR}/share/kreidon-synth/examples)

# ks_read_examples(PREFIX): the list as CMake reads it. Sets PREFIX_COUNT, and for i from 0 to
# PREFIX_COUNT - 1 the entry's PREFIX_FILE_<i>, PREFIX_NAME_<i> and PREFIX_DESCRIPTION_<i>
# (what a step that turns the examples into presets needs), and PREFIX_FILES, every document.
function(ks_read_examples prefix)
  set(list_file ${KS_EXAMPLES_SOURCE_DIR}/examples.json)
  set_property(DIRECTORY ${CMAKE_SOURCE_DIR} APPEND PROPERTY CMAKE_CONFIGURE_DEPENDS ${list_file})
  file(READ ${list_file} json)
  string(JSON format GET "${json}" format)
  if(NOT format STREQUAL "kreidon-synth-examples")
    message(FATAL_ERROR "${list_file} is not a list of examples")
  endif()
  string(JSON count LENGTH "${json}" examples)
  set(files "")
  if(count GREATER 0)
    math(EXPR last "${count} - 1")
    foreach(i RANGE ${last})
      string(JSON file GET "${json}" examples ${i} file)
      string(JSON name GET "${json}" examples ${i} name)
      string(JSON description GET "${json}" examples ${i} description)
      set(${prefix}_FILE_${i} "${file}" PARENT_SCOPE)
      set(${prefix}_NAME_${i} "${name}" PARENT_SCOPE)
      set(${prefix}_DESCRIPTION_${i} "${description}" PARENT_SCOPE)
      list(APPEND files ${KS_EXAMPLES_SOURCE_DIR}/${file})
    endforeach()
  endif()
  set(${prefix}_COUNT ${count} PARENT_SCOPE)
  set(${prefix}_FILES ${files} PARENT_SCOPE)
endfunction()

ks_read_examples(KS_EXAMPLES)
set(KS_EXAMPLE_FILES ${KS_EXAMPLES_FILES} ${KS_EXAMPLES_SOURCE_DIR}/examples.json)
set(copied "")
foreach(source IN LISTS KS_EXAMPLE_FILES)
  get_filename_component(name ${source} NAME)
  add_custom_command(OUTPUT ${KS_EXAMPLES_BUILD_DIR}/${name}
                     COMMAND ${CMAKE_COMMAND} -E copy_if_different ${source} ${KS_EXAMPLES_BUILD_DIR}/${name}
                     DEPENDS ${source} COMMENT "" VERBATIM)
  list(APPEND copied ${KS_EXAMPLES_BUILD_DIR}/${name})
endforeach()
add_custom_target(ks-examples ALL DEPENDS ${copied})

# Where an installed program finds them, from its own folder.
file(RELATIVE_PATH KS_EXAMPLES_FROM_BINDIR ${CMAKE_INSTALL_FULL_BINDIR}
     ${CMAKE_INSTALL_FULL_DATADIR}/kreidon-synth/examples)
target_compile_definitions(kreidon_document PRIVATE KS_EXAMPLES_FROM_BINDIR="${KS_EXAMPLES_FROM_BINDIR}")

# Run by `cmake --install` (see Install.cmake): writes the launcher from KS_DESKTOP_IN to
# KS_DESKTOP_OUT with the absolute path of the program being installed.
if(IS_ABSOLUTE "${KS_BINDIR}")
  set(KS_TRY_EXEC "${KS_BINDIR}/kreidon-synth")
else()
  set(KS_TRY_EXEC "${CMAKE_INSTALL_PREFIX}/${KS_BINDIR}/kreidon-synth")
endif()
# Exec's program goes in double quotes when it holds a reserved character, with " ` $ and \
# escaped by a backslash; the key's value then doubles every backslash, as TryExec's does.
set(KS_EXEC "${KS_TRY_EXEC}")
string(REGEX MATCH "[] \t\"'`$<>~|&;*?#()[\\]" reserved "${KS_EXEC}")
if(reserved)
  foreach(c "\\" "\"" "`" "$")
    string(REPLACE "${c}" "\\${c}" KS_EXEC "${KS_EXEC}")
  endforeach()
  set(KS_EXEC "\"${KS_EXEC}\"")
endif()
string(REPLACE "\\" "\\\\" KS_EXEC "${KS_EXEC}")
string(REPLACE "\\" "\\\\" KS_TRY_EXEC "${KS_TRY_EXEC}")
string(REPLACE "%" "%%" KS_EXEC "${KS_EXEC}")
configure_file("${KS_DESKTOP_IN}" "${KS_DESKTOP_OUT}" @ONLY)

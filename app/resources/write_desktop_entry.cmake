# Part of `cmake --install`: writes the desktop entry with the program's full path under the prefix
# installed to, which is known for certain only now (cpack installs under a prefix of its own).
# Set before it: ZORVANE_DESKTOP_ENTRY_IN (the template), ZORVANE_DESKTOP_ENTRY (the file to write),
# ZORVANE_INSTALL_BINDIR (the program's folder, relative to the prefix or absolute), ZORVANE_MENU_PROGRAM
# (zorvane-launch, or zorvane for a build pointed at another site than the demo).

set(zorvane_launch_exec "${ZORVANE_INSTALL_BINDIR}/${ZORVANE_MENU_PROGRAM}")
if(NOT IS_ABSOLUTE "${zorvane_launch_exec}")
  set(zorvane_launch_exec "${CMAKE_INSTALL_PREFIX}/${zorvane_launch_exec}")
endif()
# An Exec key quotes a path with spaces; the characters that would need escapes inside the quotes
# as well are refused rather than escaped.
if(zorvane_launch_exec MATCHES "[\"`$%\\\\]")
  message(FATAL_ERROR "The desktop entry cannot name the program at ${zorvane_launch_exec}")
elseif(zorvane_launch_exec MATCHES "[ \t]")
  set(zorvane_launch_exec "\"${zorvane_launch_exec}\"")
endif()
configure_file("${ZORVANE_DESKTOP_ENTRY_IN}" "${ZORVANE_DESKTOP_ENTRY}" @ONLY)

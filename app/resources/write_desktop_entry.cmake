# Part of `cmake --install`: writes the desktop entry with the program's full path under the prefix
# installed to, which is known for certain only now (cpack installs under a prefix of its own), and
# installs it. It is written in a folder of its own outside the build tree: an install run through
# sudo would leave a root-owned file there that the next install as a user could not overwrite.
# Set before it: ZORVANE_DESKTOP_ENTRY_IN (the template), ZORVANE_DESKTOP_ENTRY_DIR (where it goes,
# relative to the prefix),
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
if(DEFINED ENV{TMPDIR})
  set(scratch "$ENV{TMPDIR}")
else()
  set(scratch /tmp)
endif()
string(RANDOM LENGTH 12 scratch_name)
set(scratch "${scratch}/zorvane-desktop-entry-${scratch_name}")
configure_file("${ZORVANE_DESKTOP_ENTRY_IN}" "${scratch}/org.zorvane.Zorvane.desktop" @ONLY)
file(CHMOD "${scratch}/org.zorvane.Zorvane.desktop" PERMISSIONS OWNER_READ OWNER_WRITE GROUP_READ WORLD_READ)
file(INSTALL DESTINATION "${CMAKE_INSTALL_PREFIX}/${ZORVANE_DESKTOP_ENTRY_DIR}" TYPE FILE
     FILES "${scratch}/org.zorvane.Zorvane.desktop")
file(REMOVE_RECURSE "${scratch}")

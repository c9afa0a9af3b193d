# What a distribution wants with the programs: the licence (debian/copyright, machine-readable), the
# changelog, a manual page for each program, and binaries stripped of what they need not carry.
# Installed by `cmake --install` as by cpack; included from the top CMakeLists.txt after the programs'
# own install rules, so that the binaries are there to strip.
set(packaging_dir ${CMAKE_CURRENT_LIST_DIR})
set(packaging_out ${CMAKE_BINARY_DIR}/generated/packaging)
set(doc_dir ${CMAKE_INSTALL_DATADIR}/doc/${CPACK_PACKAGE_NAME})

# The changelog's newest entry names the version being packed; a forgotten entry stops the build.
file(STRINGS ${packaging_dir}/changelog.in changelog_head LIMIT_COUNT 1)
if(NOT changelog_head MATCHES "^zorvane \\(${CPACK_PACKAGE_VERSION}\\) ")
  message(FATAL_ERROR "packaging/changelog.in begins '${changelog_head}', not with version ${CPACK_PACKAGE_VERSION}")
endif()
configure_file(${packaging_dir}/copyright.in ${packaging_out}/copyright @ONLY)
configure_file(${packaging_dir}/changelog.in ${packaging_out}/changelog @ONLY)
install(FILES ${packaging_out}/copyright DESTINATION ${doc_dir})

# Compressed as Debian keeps them: gzip -9, without the name and time stamp, so a rebuild is the same.
find_program(GZIP gzip REQUIRED)
function(zorvane_gzip source target)
  add_custom_command(OUTPUT ${target}
    COMMAND ${GZIP} -9nc ${source} > ${target}.part
    COMMAND ${CMAKE_COMMAND} -E rename ${target}.part ${target}
    DEPENDS ${source} VERBATIM)
endfunction()
# A package whose version has no Debian revision is native: its changelog is changelog.gz.
zorvane_gzip(${packaging_out}/changelog ${packaging_out}/changelog.gz)
set(compressed ${packaging_out}/changelog.gz)
install(FILES ${packaging_out}/changelog.gz DESTINATION ${doc_dir})

# Manual pages: zorvane and the launcher take no options, so theirs are written by hand; the
# catalogue service's and the inspector's come from their own --help, so they list what the programs
# accept.
find_program(HELP2MAN help2man REQUIRED)
set(man_pages)
foreach(page zorvane zorvane-launch)
  zorvane_gzip(${packaging_dir}/man/${page}.1 ${packaging_out}/${page}.1.gz)
  list(APPEND man_pages ${packaging_out}/${page}.1.gz)
endforeach()
foreach(tool "zorvane-catalogue|the local demo catalogue service of Zorvane"
             "zorvane-inspect|run Zorvane's catalogue client against a catalogue site")
  string(REPLACE "|" ";" tool "${tool}")
  list(GET tool 0 program)
  list(GET tool 1 name)
  set(page ${packaging_out}/${program}.1)
  add_custom_command(OUTPUT ${page}
    COMMAND ${HELP2MAN} --no-info --no-discard-stderr --section=1 --name=${name}
            --version-string=${CPACK_PACKAGE_VERSION} --output=${page}.part $<TARGET_FILE:${program}>
    COMMAND ${CMAKE_COMMAND} -E rename ${page}.part ${page}
    DEPENDS ${program} VERBATIM)
  zorvane_gzip(${page} ${page}.gz)
  list(APPEND man_pages ${page}.gz)
endforeach()
add_custom_target(zorvane_package_docs ALL DEPENDS ${compressed} ${man_pages})
install(FILES ${man_pages} DESTINATION ${CMAKE_INSTALL_MANDIR}/man1)

# Installed binaries carry no symbols, comments or notes (as dh_strip leaves them): the build tree's
# keep theirs for debugging.
option(ZORVANE_STRIP_ON_INSTALL "Strip the installed programs" ON)
if(ZORVANE_STRIP_ON_INSTALL AND CMAKE_STRIP)
  foreach(program zorvane zorvane-catalogue zorvane-inspect)
    install(CODE "execute_process(COMMAND \"${CMAKE_STRIP}\" --remove-section=.comment --remove-section=.note
                                          --strip-unneeded
                                          \"\$ENV{DESTDIR}\${CMAKE_INSTALL_PREFIX}/${CMAKE_INSTALL_BINDIR}/${program}\"
                                  COMMAND_ERROR_IS_FATAL ANY)")
  endforeach()
endif()

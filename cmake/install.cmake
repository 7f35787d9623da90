# What `cmake --install` (and the Debian package) puts where: the programs,
# their manual pages, the bash completion, and the README with the demo and
# the scheduler recipes as documentation. Benchmark and test programs stay in
# the build tree.
include(GNUInstallDirs)

set(kelvador_programs kelvador kelvador-settings kelvador-check)
set(kelvador_program_descriptions
  "Runs one configured SQL query into a fixed-width download file"
  "Writes and shows the enciphered system settings file"
  "Checks an extraction's settings, definition and statement without running it")

foreach(program description IN ZIP_LISTS kelvador_programs kelvador_program_descriptions)
  kelvador_version_resource(${program} "${description}")
  install(TARGETS ${program} RUNTIME DESTINATION ${CMAKE_INSTALL_BINDIR})
endforeach()

if(WIN32)
  return()  # the Windows programs travel in a zip (scripts/windows-build.sh)
endif()

# Manual pages, written in scdoc. AUTO builds them when scdoc is there; ON
# (the Debian package) insists on them.
set(KELVADOR_MANPAGES AUTO CACHE STRING "Build and install the manual pages with scdoc: AUTO, ON or OFF")
set_property(CACHE KELVADOR_MANPAGES PROPERTY STRINGS AUTO ON OFF)
if(KELVADOR_MANPAGES)
  find_program(KELVADOR_SCDOC scdoc)
endif()
if(KELVADOR_MANPAGES STREQUAL "AUTO" AND NOT KELVADOR_SCDOC)
  message(STATUS "scdoc not found: the manual pages are not built (scripts/install-deps.sh build)")
elseif(KELVADOR_MANPAGES)
  if(NOT KELVADOR_SCDOC)
    message(FATAL_ERROR "scdoc builds the manual pages: install it (scripts/install-deps.sh build) "
                        "or configure with -DKELVADOR_MANPAGES=OFF")
  endif()
  set(pages kelvador.1 kelvador-settings.1 kelvador-check.1 kelvador-definition.5
            kelvador-settings.5)
  set(built_pages)
  foreach(page IN LISTS pages)
    set(source ${PROJECT_SOURCE_DIR}/man/${page}.scd)
    set(built ${CMAKE_BINARY_DIR}/man/${page})
    add_custom_command(OUTPUT ${built}
      COMMAND ${KELVADOR_SCDOC} < ${source} > ${built}
      DEPENDS ${source}
      COMMENT "Building the manual page ${page}"
      VERBATIM)
    list(APPEND built_pages ${built})
    string(REGEX MATCH "[0-9]+$" section ${page})
    install(FILES ${built} DESTINATION ${CMAKE_INSTALL_MANDIR}/man${section})
  endforeach()
  file(MAKE_DIRECTORY ${CMAKE_BINARY_DIR}/man)
  add_custom_target(manpages ALL DEPENDS ${built_pages})
endif()

# Bash completion: one script serves the three commands; bash-completion
# loads it by the name of the command being completed.
foreach(program IN LISTS kelvador_programs)
  install(FILES ${PROJECT_SOURCE_DIR}/completion/kelvador.bash
          DESTINATION ${CMAKE_INSTALL_DATADIR}/bash-completion/completions RENAME ${program})
endforeach()

# Documentation: the README, the demo installation and the recipes, which are
# examples to copy and adapt, not active configuration.
install(FILES ${PROJECT_SOURCE_DIR}/README.md DESTINATION ${CMAKE_INSTALL_DOCDIR})
install(DIRECTORY ${PROJECT_SOURCE_DIR}/examples/demo ${PROJECT_SOURCE_DIR}/examples/recipes
        DESTINATION ${CMAKE_INSTALL_DOCDIR}/examples
        PATTERN "*.db" EXCLUDE
        PATTERN "*.txt" EXCLUDE)

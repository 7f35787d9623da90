# The one version of the programs: the project's VERSION. Generates
# kelvador/version.h in the build tree (on kelvador_types' include path) and,
# for the Windows build, a version resource per program.

configure_file(${CMAKE_CURRENT_LIST_DIR}/version.h.in
               ${CMAKE_BINARY_DIR}/generated/kelvador/version.h @ONLY)

if(WIN32)
  enable_language(RC)
endif()

# Gives a Windows program a version resource (file and product version,
# description, file name) so Explorer and support staff can tell which build
# runs. Does nothing elsewhere.
function(kelvador_version_resource target description)
  if(NOT WIN32 OR NOT TARGET ${target})
    return()
  endif()
  get_target_property(output_name ${target} OUTPUT_NAME)
  if(NOT output_name)
    set(output_name ${target})
  endif()
  get_target_property(suffix ${target} SUFFIX)
  if(NOT suffix)
    set(suffix ${CMAKE_EXECUTABLE_SUFFIX})
  endif()
  set(KELVADOR_RC_DESCRIPTION "${description}")
  set(KELVADOR_RC_FILE_NAME "${output_name}${suffix}")
  set(KELVADOR_RC_INTERNAL_NAME "${target}")
  set(rc ${CMAKE_BINARY_DIR}/generated/${target}.rc)
  configure_file(${PROJECT_SOURCE_DIR}/cmake/version.rc.in ${rc} @ONLY)
  target_sources(${target} PRIVATE ${rc})
endfunction()

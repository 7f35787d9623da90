# Helpers for the per-folder libraries and their tests.
#
# Every folder under src/ is one static library. A library exports only its own
# headers: its include path is a folder in the build tree holding a single link
# named after the source folder (exports/records/records -> src/records), so
# "records/record_list.h" is found only by targets that link the records
# library. include/ holds the types every folder shares (kelvador_types).

# Creates the static library `name` for the source folder src/`folder`.
function(kelvador_add_library name folder)
  add_library(${name} STATIC)
  set(export_root ${CMAKE_BINARY_DIR}/exports/${folder})
  file(MAKE_DIRECTORY ${export_root})
  file(CREATE_LINK ${CMAKE_SOURCE_DIR}/src/${folder} ${export_root}/${folder} SYMBOLIC)
  target_include_directories(${name} PUBLIC ${export_root})
  target_link_libraries(${name} PUBLIC kelvador_types)
endfunction()

# kelvador_add_test(name [PORTABLE] LINK library... SOURCES source...
#                   [LINUX_SOURCES source...])
# Registers a GoogleTest program. PORTABLE programs are built in the Windows
# build too, from SOURCES only: LINUX_SOURCES hold the cases that need POSIX
# calls (fork, descriptors, resource limits) or a reference library the cross
# build lacks (Nettle). There each program is one CTest
# entry run under the cross-compiling emulator (Wine), so a program starts
# Wine once rather than once per case; elsewhere every case is its own entry.
function(kelvador_add_test name)
  if(NOT KELVADOR_TESTS)
    return()
  endif()
  cmake_parse_arguments(PARSE_ARGV 1 test "PORTABLE" "" "LINK;SOURCES;LINUX_SOURCES")
  if(WIN32 AND NOT test_PORTABLE)
    return()
  endif()
  if(NOT WIN32)
    list(APPEND test_SOURCES ${test_LINUX_SOURCES})
  endif()
  add_executable(${name} ${test_SOURCES})
  target_link_libraries(${name} PRIVATE ${test_LINK} kelvador_test_headers GTest::gtest
    GTest::gtest_main)
  if(CMAKE_CROSSCOMPILING)
    add_test(NAME ${name} COMMAND ${name})
  else()
    # Each case carries its program's name as label, so that a preset can
    # choose programs (the ThreadSanitizer run takes those with threads).
    gtest_discover_tests(${name} DISCOVERY_TIMEOUT 60
      PROPERTIES ENVIRONMENT "KELVADOR_BIN_DIR=${CMAKE_BINARY_DIR}/bin" LABELS ${name})
  endif()
endfunction()

# Registers a GoogleTest program that runs the built programs (Linux only).
function(kelvador_add_e2e_test name)
  if(NOT KELVADOR_TESTS OR WIN32)
    return()
  endif()
  kelvador_add_test(${name} LINK kelvador_test_support SOURCES ${ARGN})
  add_dependencies(${name} kelvador kelvador-settings kelvador-check)
endfunction()

# Test helpers shared by every folder.
#
# camtools_add_googletest(): builds GoogleTest from Debian's sources so that the native tree and the
#   mingw tree use the same framework.
# camtools_add_test(target [LABELS l...] [TIMEOUT s]): registers a GoogleTest executable. Natively each
#   case becomes its own ctest test; under Wine the whole executable is one test (every Wine start costs
#   time), with a crash pattern because a crashed program under Wine can still exit 0.

include(GoogleTest)

set(CAMTOOLS_WINE_FAIL_REGEX "Unhandled exception|wine: Unhandled|\\[  FAILED  \\]")

function(camtools_add_googletest)
  if(TARGET gtest)
    return()
  endif()
  set(src /usr/src/googletest)
  if(NOT EXISTS ${src}/CMakeLists.txt)
    message(FATAL_ERROR "GoogleTest sources not found in ${src}: run scripts/setup")
  endif()
  set(INSTALL_GTEST OFF CACHE BOOL "" FORCE)
  set(BUILD_GMOCK ON CACHE BOOL "" FORCE)
  set(gtest_force_shared_crt ON CACHE BOOL "" FORCE)
  add_subdirectory(${src} ${CMAKE_BINARY_DIR}/googletest EXCLUDE_FROM_ALL)
endfunction()

function(camtools_add_test target)
  cmake_parse_arguments(ARG "" "TIMEOUT" "LABELS" ${ARGN})
  if(NOT ARG_TIMEOUT)
    set(ARG_TIMEOUT 120)
  endif()
  if(WIN32)
    add_test(NAME ${target} COMMAND ${target})
    set_tests_properties(${target} PROPERTIES
      TIMEOUT ${ARG_TIMEOUT}
      FAIL_REGULAR_EXPRESSION "${CAMTOOLS_WINE_FAIL_REGEX}"
      LABELS "wine;${ARG_LABELS}")
  else()
    # Discovered tests take one label through PROPERTIES (a list would be split into
    # separate properties); further labels go on the folder, which every test in it inherits.
    gtest_discover_tests(${target}
      DISCOVERY_TIMEOUT 60
      PROPERTIES TIMEOUT ${ARG_TIMEOUT} LABELS native)
    if(ARG_LABELS)
      set_property(DIRECTORY APPEND PROPERTY LABELS ${ARG_LABELS})
    endif()
  endif()
endfunction()

# A test that is a shell script (integration runs across processes or namespaces).
function(camtools_add_script_test name)
  cmake_parse_arguments(ARG "" "TIMEOUT" "COMMAND;LABELS" ${ARGN})
  if(NOT ARG_TIMEOUT)
    set(ARG_TIMEOUT 180)
  endif()
  add_test(NAME ${name} COMMAND ${ARG_COMMAND})
  set_tests_properties(${name} PROPERTIES
    TIMEOUT ${ARG_TIMEOUT}
    FAIL_REGULAR_EXPRESSION "${CAMTOOLS_WINE_FAIL_REGEX}"
    LABELS "integration;${ARG_LABELS}"
    # The longest tests: with no timings from an earlier run, ctest starts them first, so that none
    # of them is left running alone at the end.
    COST 100)
endfunction()

# Adds every sub-folder of the current folder that has a CMakeLists.txt, in name order: each
# sub-folder is one concern that owns its build.
function(camtools_add_subfolders)
  file(GLOB subdirs LIST_DIRECTORIES true RELATIVE ${CMAKE_CURRENT_SOURCE_DIR} ${CMAKE_CURRENT_SOURCE_DIR}/*)
  list(SORT subdirs)
  foreach(dir ${subdirs})
    if(EXISTS ${CMAKE_CURRENT_SOURCE_DIR}/${dir}/CMakeLists.txt)
      add_subdirectory(${dir})
    endif()
  endforeach()
endfunction()

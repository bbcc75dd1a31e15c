# Shared settings and helpers for the program's libraries, tests and benchmarks.

# Folders of Tessary/ in the order of building: a folder may use only the folders before it (and platform/).
# A group (storyboard/, generation/) has one folder per subsystem; records that the model core stores or shows
# build below model/.
set(TESSARY_FOLDERS
  platform mcp config auth
  storyboard/data generation/data
  model
  storyboard/projects storyboard/editing storyboard/rendering storyboard/actions
  ui media
  generation/routing generation/runs billing storychat directors
  storyboard/ui chat library create tools editlab editstudio music narration films browser settings)

set(TESSARY_PCH_HEADER "${CMAKE_SOURCE_DIR}/cmake/TessaryPch.h")

add_library(tessary_build_settings INTERFACE)
target_compile_options(tessary_build_settings INTERFACE -Wall -Wextra -Wno-missing-field-initializers)
target_compile_definitions(tessary_build_settings INTERFACE
  QT_NO_NARROWING_CONVERSIONS_IN_CONNECT
  QT_USE_QSTRINGBUILDER)
if(TESSARY_TEST_HOOKS)
  target_compile_definitions(tessary_build_settings INTERFACE TESSARY_TEST_HOOKS=1)
endif()
if(TESSARY_SANITIZE)
  target_compile_options(tessary_build_settings INTERFACE -fsanitize=address,undefined -fno-omit-frame-pointer
    -fno-sanitize-recover=undefined)
  target_link_options(tessary_build_settings INTERFACE -fsanitize=address,undefined)
endif()

# tessary_library(<name> [DEPS <targets>...] [EXCLUDE <subfolder>...])
# One static library per folder of Tessary/: every .cpp/.h below the current folder, except the
# subfolders named in EXCLUDE (which are libraries of their own).
function(tessary_library name)
  cmake_parse_arguments(ARG "" "" "DEPS;EXCLUDE" ${ARGN})
  file(GLOB_RECURSE sources CONFIGURE_DEPENDS
    "${CMAKE_CURRENT_SOURCE_DIR}/*.cpp" "${CMAKE_CURRENT_SOURCE_DIR}/*.h")
  foreach(sub IN LISTS ARG_EXCLUDE)
    list(FILTER sources EXCLUDE REGEX "^${CMAKE_CURRENT_SOURCE_DIR}/${sub}/")
  endforeach()
  list(FILTER sources EXCLUDE REGEX "/main\\.cpp$")
  add_library(tessary_${name} STATIC ${sources})
  target_include_directories(tessary_${name} PUBLIC "${CMAKE_SOURCE_DIR}")
  target_link_libraries(tessary_${name} PUBLIC tessary_build_settings ${ARG_DEPS})
  # One precompiled header for all libraries and one for all tests: a header per target cost more build time
  # than anything else on two cores. The tests' own Qt Test definitions (which differ per folder) stay out of
  # the shared one, so GCC accepts it everywhere.
  if(name STREQUAL "platform")
    target_precompile_headers(tessary_${name} PRIVATE "${TESSARY_PCH_HEADER}")
  else()
    target_precompile_headers(tessary_${name} REUSE_FROM tessary_platform)
  endif()
endfunction()

# tessary_test(<name> SOURCES <files>... LIBS <targets>... [LABELS <labels>...] [FIXTURES <fixtures>...])
# A GoogleTest executable whose tests CTest lists one by one.
function(tessary_test name)
  cmake_parse_arguments(ARG "" "TIMEOUT" "SOURCES;LIBS;LABELS;FIXTURES;ENVIRONMENT" ${ARGN})
  if(NOT ARG_LABELS)
    set(ARG_LABELS unit)
  endif()
  if(NOT ARG_TIMEOUT)
    set(ARG_TIMEOUT 120)
  endif()
  add_executable(${name} ${ARG_SOURCES})
  target_link_libraries(${name} PRIVATE tessary_test_support Qt6::Test ${ARG_LIBS})
  target_precompile_headers(${name} REUSE_FROM tessary_test_support)
  set(environment "TESSARY_TEST_RUN=1;QT_QPA_PLATFORM=offscreen;ASAN_OPTIONS=detect_leaks=0:abort_on_error=0;UBSAN_OPTIONS=print_stacktrace=1;TESSARY_SOURCE_DIR=${CMAKE_SOURCE_DIR};TESSARY_QASERVICE_STATE=${CMAKE_BINARY_DIR}/qaservice")
  list(APPEND environment ${ARG_ENVIRONMENT})
  gtest_discover_tests(${name} DISCOVERY_MODE PRE_TEST DISCOVERY_TIMEOUT 60 PROPERTIES TIMEOUT ${ARG_TIMEOUT})
  # List-valued properties go through a file CTest reads after the discovered tests: gtest_discover_tests
  # (CMake 3.25) splits a list value into separate arguments, which would keep only the first ENVIRONMENT entry
  # and misread everything after it. A fixture is a shared service whose state tests change (a reset, scenario
  # knobs), so tests that need one also take its lock and run one at a time.
  set(list_props ENVIRONMENT "[==[${environment}]==]" LABELS "[==[${ARG_LABELS}]==]")
  if(ARG_FIXTURES)
    list(APPEND list_props FIXTURES_REQUIRED "[==[${ARG_FIXTURES}]==]" RESOURCE_LOCK "[==[${ARG_FIXTURES}]==]")
  endif()
  list(JOIN list_props " " list_props)
  set(props_file "${CMAKE_CURRENT_BINARY_DIR}/${name}_properties.cmake")
  file(WRITE "${props_file}" "foreach(test IN LISTS ${name}_TESTS)\n"
    "  set_tests_properties(\"\${test}\" PROPERTIES ${list_props})\nendforeach()\n")
  set_property(DIRECTORY APPEND PROPERTY TEST_INCLUDE_FILES "${props_file}")
endfunction()

# tessary_netns_test(<name> TARGET <test executable target> FILTER <gtest filter> [TIMEOUT <s>])
# Runs the chosen GoogleTest cases of a test executable inside qaservice/scripts/in-netns.sh: a private network
# namespace where the service's site names resolve to a stand-in on 127.0.0.1:443 with the test CA. The cases
# should skip themselves outside it (QAService::networkNamespaceStateDir() is empty there). Reported as skipped
# where the machine refuses the namespaces. Use from any test folder:
#   include("${CMAKE_SOURCE_DIR}/tests/qaservice/NetnsTest.cmake")
include_guard(GLOBAL)

function(tessary_netns_test name)
  cmake_parse_arguments(ARG "" "TARGET;FILTER;TIMEOUT" "" ${ARGN})
  if(NOT ARG_TIMEOUT)
    set(ARG_TIMEOUT 120)
  endif()
  add_test(NAME ${name}
    COMMAND bash "${CMAKE_SOURCE_DIR}/qaservice/scripts/in-netns.sh" "$<TARGET_FILE:${ARG_TARGET}>"
      "--gtest_filter=${ARG_FILTER}")
  # The fixture installs the stand-in's packages when they are missing; the stand-in is in-netns.sh's own, with the
  # media fixtures all the build's stand-ins share.
  set_tests_properties(${name} PROPERTIES FIXTURES_REQUIRED qaservice LABELS service TIMEOUT ${ARG_TIMEOUT}
    SKIP_RETURN_CODE 77
    ENVIRONMENT "${TESSARY_TEST_ENVIRONMENT};TESSARY_QASERVICE_ROOT=${CMAKE_BINARY_DIR}/qaservice")
endfunction()

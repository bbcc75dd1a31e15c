# cmake -DPROGRAM=<executable> -DMODULE=<web module> -DNM=<nm> -P CheckProgramSymbols.cmake
# Fails when the web module needs a symbol of the program's own code that the executable does not export (code
# that only the module calls is not linked into the executable from the static libraries): the module would
# not load, and the browser would make no tab.
execute_process(COMMAND "${NM}" -D --undefined-only "${MODULE}" OUTPUT_VARIABLE needed RESULT_VARIABLE status)
if(NOT status EQUAL 0)
  message(FATAL_ERROR "nm could not read ${MODULE}")
endif()
execute_process(COMMAND "${NM}" -D --defined-only "${PROGRAM}" OUTPUT_VARIABLE exported RESULT_VARIABLE status)
if(NOT status EQUAL 0)
  message(FATAL_ERROR "nm could not read ${PROGRAM}")
endif()
string(REGEX MATCHALL "[^ \n]*7tessary[^ \n]*" needed "${needed}")
string(REGEX MATCHALL "[^ \n]*7tessary[^ \n]*" exported "${exported}")
list(REMOVE_ITEM needed ${exported})
if(needed)
  list(JOIN needed "\n  " missing)
  message(FATAL_ERROR "${PROGRAM} does not export what ${MODULE} needs:\n  ${missing}\n"
    "Call the missing code from the program's own libraries, or move it into the module.")
endif()

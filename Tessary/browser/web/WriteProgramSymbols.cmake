# cmake -DMODULE=<web module> -DNM=<nm> -DLIST=<dynamic list> -P WriteProgramSymbols.cmake
# Writes the linker's dynamic list of what whatever links the browser exports: the program's own symbols that the
# web module names, those it takes from the program and those it defines too (inline code, vtables and type
# information), so that one copy of each serves the program and the module. The list is left untouched when it
# would not change, so the program is linked again only when the module's needs change.
execute_process(COMMAND "${NM}" -D "${MODULE}" OUTPUT_VARIABLE symbols RESULT_VARIABLE status)
if(NOT status EQUAL 0)
  message(FATAL_ERROR "nm could not read ${MODULE}")
endif()
string(REGEX MATCHALL "[^ \n]*7tessary[^ \n]*" symbols "${symbols}")
list(REMOVE_DUPLICATES symbols)
list(SORT symbols)
list(JOIN symbols ";\n  " entries)
set(text "{\n  ${entries};\n};\n")
if(EXISTS "${LIST}")
  file(READ "${LIST}" old)
  if(old STREQUAL text)
    return()
  endif()
endif()
file(WRITE "${LIST}" "${text}")

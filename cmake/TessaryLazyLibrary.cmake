# tessary_lazy_library(<target> {PKG_MODULES <pkg-config modules>... | LIBRARIES <library files>...}
#                      [INCLUDE_DIRECTORIES <folders>...] FUNCTIONS <function names>...
#                      [OBJECTS <object name>:<bytes>...])
# A static library that stands in for shared libraries which no window needs at start: it defines the named functions,
# and the first call to any of them loads the libraries (by their sonames) and binds every function; until then
# the process does not load or relocate them. Code links <target> and includes the libraries' headers as before.
# Every function the code calls must be listed (a missing one fails the link of the program; C++ functions by their
# mangled names), and the code may use no variable of the libraries except the OBJECTS: read-only objects (the
# virtual tables and type descriptions of a class whose constructor is inline) of which the target keeps a copy of the
# given size, filled when the libraries load. Code that uses such an object calls one of the functions first. On
# processors other than x86-64 the target links the libraries directly.
function(tessary_lazy_library target)
  cmake_parse_arguments(ARG "" "" "PKG_MODULES;LIBRARIES;INCLUDE_DIRECTORIES;FUNCTIONS;OBJECTS" ${ARGN})
  if(ARG_LIBRARIES)
    add_library(${target}_files INTERFACE)
    target_link_libraries(${target}_files INTERFACE ${ARG_LIBRARIES})
    target_include_directories(${target}_files SYSTEM INTERFACE ${ARG_INCLUDE_DIRECTORIES})
    set(direct ${target}_files)
    set(files ${ARG_LIBRARIES})
    set(includes ${ARG_INCLUDE_DIRECTORIES})
  else()
    tessary_lazy_pkg_modules(${target} ${ARG_PKG_MODULES})
    set(direct PkgConfig::${target}_PKG)
    set(files ${${target}_PKG_LINK_LIBRARIES})
    set(includes ${${target}_PKG_EXISTING_INCLUDE_DIRS})
  endif()
  if(NOT CMAKE_SYSTEM_PROCESSOR MATCHES "^(x86_64|AMD64|amd64)$")
    add_library(${target} INTERFACE)
    target_link_libraries(${target} INTERFACE ${direct})
    return()
  endif()
  # The sonames, read from the library files.
  set(sonames "")
  foreach(file IN LISTS files)
    execute_process(COMMAND "${CMAKE_OBJDUMP}" -p "${file}" OUTPUT_VARIABLE headers RESULT_VARIABLE status)
    if(NOT status EQUAL 0 OR NOT headers MATCHES "SONAME +([^\n]+)")
      message(FATAL_ERROR "tessary_lazy_library(${target}): no soname in ${file}")
    endif()
    list(APPEND sonames "${CMAKE_MATCH_1}")
  endforeach()
  set(TESSARY_LAZY_NAME "tessary_lazy_${target}")
  list(JOIN sonames "\", \"" TESSARY_LAZY_SONAMES)
  set(TESSARY_LAZY_SONAMES "\"${TESSARY_LAZY_SONAMES}\"")
  list(JOIN sonames " " TESSARY_LAZY_SONAME_LIST)
  set(TESSARY_LAZY_FUNCTIONS "")
  foreach(function IN LISTS ARG_FUNCTIONS)
    string(APPEND TESSARY_LAZY_FUNCTIONS "    lazy_function ${function}\n")
  endforeach()
  foreach(object IN LISTS ARG_OBJECTS)
    if(NOT object MATCHES "^([A-Za-z0-9_]+):([0-9]+)$")
      message(FATAL_ERROR "tessary_lazy_library(${target}): an object is <name>:<bytes>, not ${object}")
    endif()
    string(APPEND TESSARY_LAZY_FUNCTIONS "    lazy_object ${CMAKE_MATCH_1}, ${CMAKE_MATCH_2}\n")
  endforeach()
  set(source "${CMAKE_CURRENT_BINARY_DIR}/${target}_lazy.cpp")
  configure_file("${CMAKE_SOURCE_DIR}/cmake/lazy/LazyLibrary.cpp.in" "${source}" @ONLY)
  add_library(${target} STATIC "${source}")
  set_target_properties(${target} PROPERTIES POSITION_INDEPENDENT_CODE ON)
  target_link_libraries(${target} PRIVATE Qt6::Core PUBLIC ${CMAKE_DL_LIBS})
  target_include_directories(${target} SYSTEM INTERFACE ${includes})
  # A shared library that calls a function missing from the list fails its link, as the program does, instead of
  # failing at run time. Clang leaves the sanitizers' run-time to the executable, so a sanitized shared library has
  # undefined symbols of its own there: the executables' links still catch a missing function.
  if(NOT (TESSARY_SANITIZE AND CMAKE_CXX_COMPILER_ID STREQUAL "Clang"))
    target_link_options(${target} INTERFACE "LINKER:--no-undefined")
  endif()
  if(NOT ARG_LIBRARIES)
    target_compile_options(${target} INTERFACE ${${target}_PKG_CFLAGS_OTHER})
  endif()
endfunction()

# The pkg-config modules as PkgConfig::<target>_PKG. Some .pc files name include folders that their packages do not
# install (Debian's pocketsphinx.pc): only existing ones are kept (<target>_PKG_EXISTING_INCLUDE_DIRS), since CMake
# refuses an imported target with a missing folder.
macro(tessary_lazy_pkg_modules target)
  find_package(PkgConfig REQUIRED)
  pkg_check_modules(${target}_PKG REQUIRED IMPORTED_TARGET ${ARGN})
  set(${target}_PKG_EXISTING_INCLUDE_DIRS "")
  foreach(folder IN LISTS ${target}_PKG_INCLUDE_DIRS)
    if(EXISTS "${folder}")
      list(APPEND ${target}_PKG_EXISTING_INCLUDE_DIRS "${folder}")
    endif()
  endforeach()
  set_target_properties(PkgConfig::${target}_PKG PROPERTIES INTERFACE_INCLUDE_DIRECTORIES
    "${${target}_PKG_EXISTING_INCLUDE_DIRS}")
endmacro()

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
    # Linked directly, the libraries are always there: the header's function says so.
    set(header_dir "${CMAKE_CURRENT_BINARY_DIR}/${target}_lazy")
    file(WRITE "${header_dir}/lazy/${target}.h"
      "#pragma once\ninline const char *tessary_lazy_${target}_missing() { return nullptr; }\n")
    add_library(${target} INTERFACE)
    target_link_libraries(${target} INTERFACE ${direct})
    target_include_directories(${target} INTERFACE "${header_dir}")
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
  # The Debian package of each (dpkg's owner of the library file), for what the program says when one is missing
  # and for the package's Depends.
  set(packages "")
  foreach(file soname IN ZIP_LISTS files sonames)
    tessary_lazy_debian_package(package "${file}" "${soname}")
    list(APPEND packages "${package}")
    if(NOT package STREQUAL soname)
      set_property(GLOBAL APPEND PROPERTY TESSARY_LAZY_PACKAGES "${package}")
    endif()
    set_property(GLOBAL APPEND PROPERTY TESSARY_LAZY_SONAMES "${soname}")
  endforeach()
  set(TESSARY_LAZY_NAME "tessary_lazy_${target}")
  list(JOIN sonames "\", \"" TESSARY_LAZY_SONAMES)
  set(TESSARY_LAZY_SONAMES "\"${TESSARY_LAZY_SONAMES}\"")
  list(JOIN packages "\", \"" TESSARY_LAZY_PACKAGES)
  set(TESSARY_LAZY_PACKAGES "\"${TESSARY_LAZY_PACKAGES}\"")
  list(JOIN sonames " " TESSARY_LAZY_SONAME_LIST)
  set(header_dir "${CMAKE_CURRENT_BINARY_DIR}/${target}_lazy")
  set(TESSARY_LAZY_HEADER "${header_dir}/lazy/${target}.h")
  configure_file("${CMAKE_SOURCE_DIR}/cmake/lazy/LazyLibrary.h.in" "${TESSARY_LAZY_HEADER}" @ONLY)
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
  # Its header: #include "lazy/<target>.h".
  target_include_directories(${target} PUBLIC "${header_dir}")
  if(TESSARY_TEST_HOOKS)
    target_compile_definitions(${target} PRIVATE TESSARY_TEST_HOOKS=1)
  endif()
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

# The Debian package that has the library `file` (a development link is followed to the library itself), without
# its architecture; `soname` itself where dpkg knows no owner (a library built by hand).
function(tessary_lazy_debian_package out file soname)
  set(${out} "${soname}" PARENT_SCOPE)
  find_program(TESSARY_DPKG_QUERY dpkg-query)
  if(NOT TESSARY_DPKG_QUERY)
    return()
  endif()
  get_filename_component(folder "${file}" DIRECTORY)
  file(REAL_PATH "${file}" real)
  foreach(candidate IN ITEMS "${folder}/${soname}" "${real}" "${file}")
    execute_process(COMMAND "${TESSARY_DPKG_QUERY}" -S "${candidate}" OUTPUT_VARIABLE owner
      RESULT_VARIABLE status ERROR_QUIET)
    if(status EQUAL 0 AND owner MATCHES "^([a-z0-9][a-z0-9+.-]+)(:[a-z0-9]+)?: ")
      set(${out} "${CMAKE_MATCH_1}" PARENT_SCOPE)
      return()
    endif()
  endforeach()
  message(WARNING "tessary_lazy_library: no Debian package has ${soname}; the package does not depend on it")
endfunction()

# Shared settings and helpers for the program's libraries, tests and benchmarks.

# Folders of Tessary/ in the order of building: a folder may use only the folders before it (and platform/).
# A group (storyboard/, generation/) has one folder per subsystem; records that the model core stores or shows
# build below model/.
set(TESSARY_FOLDERS
  platform platform/pictures mcp config auth
  storyboard/data generation/data
  model
  storyboard/projects storyboard/editing storyboard/rendering storyboard/actions
  ui media
  generation/routing generation/runs billing storychat storychat/ideas directors
  storyboard/ui chat music/tracks music/creation library tools/runs tools/catalogue tools/connections create/screen create/welcome create/home create/studio editlab editstudio narration films storychat/workspace storychat/chatwindow browser settings)

set(TESSARY_PCH_HEADER "${CMAKE_SOURCE_DIR}/cmake/TessaryPch.h")
# The model core's one, shared by every library that links the model core: the same headers and the model's.
set(TESSARY_MODEL_PCH_HEADER "${CMAKE_SOURCE_DIR}/cmake/TessaryModelPch.h")
# The test executables' one: the same headers, GoogleTest and the Qt headers most test files include.
set(TESSARY_TEST_PCH_HEADER "${CMAKE_SOURCE_DIR}/cmake/TessaryTestPch.h")
# The widget kit's one, shared by every library that builds on the kit: the model core's header, the Qt widgets and
# the kit's most included headers.
set(TESSARY_WIDGETS_PCH_HEADER "${CMAKE_SOURCE_DIR}/cmake/TessaryWidgetsPch.h")

# The test build links many executables against the same libraries: shared ones are linked once.
if(TESSARY_SHARED_LIBRARIES)
  set(TESSARY_LIBRARY_TYPE SHARED)
else()
  set(TESSARY_LIBRARY_TYPE STATIC)
endif()

add_library(tessary_build_settings INTERFACE)
target_compile_options(tessary_build_settings INTERFACE -Wall -Wextra -Wno-missing-field-initializers)
target_compile_definitions(tessary_build_settings INTERFACE
  QT_NO_NARROWING_CONVERSIONS_IN_CONNECT
  QT_USE_QSTRINGBUILDER)
if(TESSARY_TEST_HOOKS)
  target_compile_definitions(tessary_build_settings INTERFACE TESSARY_TEST_HOOKS=1)
endif()
if(TESSARY_SANITIZE)
  # The null and alignment checks are left out: they instrument nearly every pointer use (a quarter to a third of
  # the compile time of a file) and AddressSanitizer already stops on the faults behind them. Casts of floating
  # values out of the target's range (a duration or a size from outside data) are checked on top of the group.
  set(sanitizers -fsanitize=address,undefined,float-cast-overflow -fno-sanitize=null,alignment)
  target_compile_options(tessary_build_settings INTERFACE ${sanitizers} -fno-omit-frame-pointer
    -fno-sanitize-recover=undefined,float-cast-overflow)
  target_link_options(tessary_build_settings INTERFACE ${sanitizers})
endif()

# The program as it is shipped (static libraries, no sanitizers): each function in a section of its own, and the
# functions that run from the process's start until its first window is at rest laid out together
# (cmake/StartupOrder.txt, written by scripts/startup-order.sh). Left where the compiler put them, the start's code
# is spread over most of the executable's text, and every page it touches maps its neighbours in with it: 11-13.5 MiB
# of text resident at rest against 4.4-4.6 MiB with the order (the start-up benchmark's comment). Only lld reads an order; without it the program is
# linked as before. Names the order holds that the program no longer has are passed over.
if(NOT TESSARY_SHARED_LIBRARIES AND NOT TESSARY_SANITIZE)
  find_program(TESSARY_PROGRAM_LINKER NAMES ld.lld-16 ld.lld)
  if(TESSARY_PROGRAM_LINKER)
    target_compile_options(tessary_build_settings INTERFACE -ffunction-sections)
    target_link_options(tessary_build_settings INTERFACE -fuse-ld=lld "--ld-path=${TESSARY_PROGRAM_LINKER}"
      "LINKER:--symbol-ordering-file=${CMAKE_SOURCE_DIR}/cmake/StartupOrder.txt" "LINKER:--no-warn-symbol-ordering")
    # The relative relocations packed into a bitmap (lld 15 on, read by glibc 2.36 on): 22,000 of them took 0.5 MiB
    # of the executable, all of it read, and resident, at every start.
    execute_process(COMMAND "${TESSARY_PROGRAM_LINKER}" --version OUTPUT_VARIABLE lld_version ERROR_QUIET)
    if(lld_version MATCHES "LLD ([0-9]+)" AND CMAKE_MATCH_1 GREATER_EQUAL 15)
      target_link_options(tessary_build_settings INTERFACE "LINKER:-z,pack-relative-relocs")
    else()
      message(STATUS "${TESSARY_PROGRAM_LINKER} is older than lld 15: relative relocations are not packed")
    endif()
    # A new order relinks what reads it.
    set_property(TARGET tessary_build_settings APPEND PROPERTY INTERFACE_LINK_DEPENDS
      "${CMAKE_SOURCE_DIR}/cmake/StartupOrder.txt")
  else()
    message(STATUS "ld.lld not found: the program's start-up code is not laid out together")
  endif()
endif()

# The libraries the start looks up most symbols in come first among those an executable needs: the dynamic loader
# looks each symbol up through the needed libraries in their order, and left in the link's order Qt Core came
# after sixteen others (the loader's share of a signed-in first paint 44.7 M instructions before, 36.5 M after).
# Only what an executable uses is needed (as before); the order is all that changes.
if(NOT TESSARY_SHARED_LIBRARIES AND NOT TESSARY_SANITIZE)
  target_link_options(tessary_build_settings INTERFACE "LINKER:--push-state,--as-needed"
    "$<TARGET_LINKER_FILE:Qt6::Core>" "$<TARGET_LINKER_FILE:Qt6::Gui>" -lc -lstdc++ -lcrypto
    "$<TARGET_LINKER_FILE:Qt6::Widgets>" -licuuc "$<TARGET_LINKER_FILE:Qt6::Network>"
    "$<TARGET_LINKER_FILE:Qt6::DBus>" "LINKER:--pop-state")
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
  add_library(tessary_${name} ${TESSARY_LIBRARY_TYPE} ${sources})
  if(TESSARY_SANITIZE)
    foreach(source IN LISTS sources)
      file(RELATIVE_PATH relative "${CMAKE_SOURCE_DIR}" "${source}")
      if(relative IN_LIST TESSARY_SANITIZED_OPTIMIZED)
        set_source_files_properties("${source}" PROPERTIES COMPILE_OPTIONS "-O1" SKIP_PRECOMPILE_HEADERS ON)
      endif()
    endforeach()
  endif()
  # Every library of the program, in the order they were made (the order of building); the shell links them all.
  if(NOT name STREQUAL "app")
    set_property(GLOBAL APPEND PROPERTY TESSARY_LIBRARIES tessary_${name})
  endif()
  # No export macros here (every symbol is visible): without CMake's per-library define all libraries and tests
  # can share one precompiled header.
  set_target_properties(tessary_${name} PROPERTIES DEFINE_SYMBOL "")
  target_include_directories(tessary_${name} PUBLIC "${CMAKE_SOURCE_DIR}")
  target_link_libraries(tessary_${name} PUBLIC tessary_build_settings ${ARG_DEPS})
  # Three precompiled headers for all libraries and one for all tests: a header per target cost more build time
  # than anything else on two cores. The libraries below the model core share the platform's; the model core
  # and the libraries that link it share one with the model's headers on top, which most of their files include;
  # the widget kit and the libraries that build on it, directly or through another, share one with the Qt widgets
  # and the kit's headers on top of that (their views parsed those again in every unity file).
  # The tests' own Qt Test definitions (which differ per folder) stay out of the shared ones, so GCC accepts them
  # everywhere.
  get_property(widget_libraries GLOBAL PROPERTY TESSARY_WIDGET_LIBRARIES)
  set(on_widgets FALSE)
  foreach(dep IN LISTS ARG_DEPS)
    if(dep IN_LIST widget_libraries)
      set(on_widgets TRUE)
    endif()
  endforeach()
  if(name STREQUAL "ui" OR on_widgets)
    set_property(GLOBAL APPEND PROPERTY TESSARY_WIDGET_LIBRARIES tessary_${name})
  endif()
  if(name STREQUAL "platform")
    target_precompile_headers(tessary_${name} PRIVATE "${TESSARY_PCH_HEADER}")
  elseif(name STREQUAL "model")
    target_precompile_headers(tessary_${name} PRIVATE "${TESSARY_MODEL_PCH_HEADER}")
  elseif(name STREQUAL "ui")
    target_precompile_headers(tessary_${name} PRIVATE "${TESSARY_WIDGETS_PCH_HEADER}")
  elseif(on_widgets)
    target_precompile_headers(tessary_${name} REUSE_FROM tessary_ui)
  elseif(tessary_model IN_LIST ARG_DEPS)
    target_precompile_headers(tessary_${name} REUSE_FROM tessary_model)
  else()
    target_precompile_headers(tessary_${name} REUSE_FROM tessary_platform)
  endif()
  if(TESSARY_UNITY_LIBRARIES)
    # Batched at the end of the folder's CMakeLists.txt, so the source properties it sets after this call are seen.
    target_compile_options(tessary_${name} PRIVATE $<$<CXX_COMPILER_ID:GNU>:-Wno-subobject-linkage>)
    cmake_language(EVAL CODE "cmake_language(DEFER CALL tessary_unity_library [[tessary_${name}]])")
  endif()
endfunction()

# Library sources whose loops over pixels and samples the tests run most, compiled with -O1 in the sanitizer build
# (by path below the source folder): at -O0 every element access, clamp and transform of a frame is a call of its
# own, and the tests that render, grade and measure films spent most of their time there. The sanitizers check them
# all the same; the file is compiled on its own, without the precompiled header (made at -O0).
set(TESSARY_SANITIZED_OPTIMIZED
  Tessary/editlab/render/EditLabCompositor.cpp
  Tessary/editlab/looks/PixelPasses.cpp
  Tessary/editlab/looks/EffectPixels.cpp
  Tessary/editlab/looks/TransitionPixels.cpp
  Tessary/editlab/media/LoudnessMeasurement.cpp
)

# Library sources that are compiled on their own when TESSARY_UNITY_LIBRARIES is on, by path below the source
# folder: a clash with a neighbour that tessary_unity_library does not see, such as two headers' functions of one
# name that argument-dependent lookup finds together. A source with properties of its own (compile definitions or
# options, SKIP_UNITY_BUILD_INCLUSION) or that includes a moc file is left out unlisted.
set(TESSARY_UNITY_SOLO
  Tessary/chat/core/ChatSummaries.cpp
  # Uses the script card look's kPadding and kSpacing, which other files of its folder name for themselves.
  Tessary/storyboard/ui/script/StoryboardScriptSceneEditor.cpp
)

# tessary_return_if_known(<out-var> <key>)
# In a function that remembers its answers in the global property <key>: a remembered answer is set in <out-var> of
# the function's caller, and the function returns.
macro(tessary_return_if_known out key)
  get_property(tessary_known GLOBAL PROPERTY "${key}" SET)
  if(tessary_known)
    get_property(tessary_known_value GLOBAL PROPERTY "${key}")
    set(${out} ${tessary_known_value} PARENT_SCOPE)
    return()
  endif()
endmacro()

# tessary_unity_names(<out-var> <file>)
# The names a file declares at the start of a line outside a class (types, aliases, constants, functions not
# qualified by a class, namespaces other than the program's); the file-local helpers of the house style (a
# `namespace {` block or `static`, at the first column) are among them. A guess on the safe side: what it takes for a
# clash only keeps two files apart.
# Remembered per file, since many sources include the same headers.
function(tessary_unity_names out file)
  tessary_return_if_known(${out} "TESSARY_UNITY_NAMES:${file}")
  set(names "")
  if(EXISTS "${file}")
    file(STRINGS "${file}" lines REGEX "^[A-Za-z_[]")
    set(id "[A-Za-z_][A-Za-z0-9_]*")
    foreach(line IN LISTS lines)
      string(REGEX REPLACE "^(\\[\\[[^]]*\\]\\] *)+" "" line "${line}")
      if(line MATCHES "^namespace +([A-Za-z_][A-Za-z0-9_:]*) *{")
        # A namespace's own name (not the program's, which every file opens): a variable of that name elsewhere
        # would meet it.
        string(REGEX REPLACE ".*::" "" namespace "${CMAKE_MATCH_1}")
        if(NOT namespace STREQUAL "tessary")
          list(APPEND names "${namespace}")
        endif()
      elseif(line MATCHES "^(struct|class|enum class|enum|union) +(${id})")
        list(APPEND names "${CMAKE_MATCH_2}")
      elseif(line MATCHES "^using +(${id}) *= *([^;]+);")
        # The same alias again is no clash: an alias is named with what it stands for.
        set(alias "${CMAKE_MATCH_1}")
        string(REGEX REPLACE "[ \t]" "" aliased "${CMAKE_MATCH_2}")
        list(APPEND names "${alias}=${aliased}")
      elseif(line MATCHES "^using +(${id}) *=")
        list(APPEND names "${CMAKE_MATCH_1}")
      elseif(line MATCHES "^(static +)?(inline +)?(const|constexpr)[^=({]*[ *&](${id}) *[={[]")
        list(APPEND names "${CMAKE_MATCH_4}")
      elseif(line MATCHES "^${id}[A-Za-z0-9_:<>, *&]*[ *&](${id}) *\\(")
        list(APPEND names "${CMAKE_MATCH_1}")
      endif()
    endforeach()
    list(REMOVE_DUPLICATES names)
  endif()
  set_property(GLOBAL PROPERTY "TESSARY_UNITY_NAMES:${file}" "${names}")
  set(${out} ${names} PARENT_SCOPE)
endfunction()

# tessary_unity_includes(<out-var> <file> <roots>)
# The headers <file> includes by their path below the source folder (in one of the folders <roots> names, separated
# by |) or beside it, as whole paths; a header below tests/ brings the headers it includes the same way. Remembered
# per file.
function(tessary_unity_includes out file roots)
  tessary_return_if_known(${out} "TESSARY_UNITY_INCLUDES:${roots}:${file}")
  # Marked first, so that headers that include each other end.
  set_property(GLOBAL PROPERTY "TESSARY_UNITY_INCLUDES:${roots}:${file}" "")
  set(result "")
  if(EXISTS "${file}")
    file(STRINGS "${file}" includes REGEX "^#include \"[^\"]+\"")
    get_filename_component(folder "${file}" DIRECTORY)
    foreach(line IN LISTS includes)
      string(REGEX REPLACE "^#include \"([^\"]+)\".*" "\\1" included "${line}")
      if(included MATCHES "^(${roots})/")
        set(included "${CMAKE_SOURCE_DIR}/${included}")
      elseif(EXISTS "${folder}/${included}")
        get_filename_component(included "${folder}/${included}" ABSOLUTE)
      else()
        continue()
      endif()
      list(APPEND result "${included}")
      if(included MATCHES "^${CMAKE_SOURCE_DIR}/tests/" AND included MATCHES "\\.h$")
        tessary_unity_includes(nested "${included}" "${roots}")
        list(APPEND result ${nested})
      endif()
    endforeach()
    list(REMOVE_DUPLICATES result)
  endif()
  set_property(GLOBAL PROPERTY "TESSARY_UNITY_INCLUDES:${roots}:${file}" "${result}")
  set(${out} ${result} PARENT_SCOPE)
endfunction()

# tessary_unity_meets(<out-var> <names> <others> <keys of others>)
# TRUE when a file's names meet others' names: the same name declared twice, unless both are the same alias. An alias
# is named "<name>=<what it stands for>" (tessary_unity_names), its key is <name>; any other name is its own key.
function(tessary_unity_meets out names others keys)
  set(result FALSE)
  foreach(name IN LISTS names)
    string(REGEX REPLACE "=.*" "" key "${name}")
    if(key IN_LIST keys AND (key STREQUAL name OR NOT name IN_LIST others))
      set(result TRUE)
      break()
    endif()
  endforeach()
  set(${out} ${result} PARENT_SCOPE)
endfunction()

# tessary_unity_library(<target> [TESTS])
# The library's .cpp files compiled a few at a time, apart from those named in TESSARY_UNITY_SOLO. A file's own names
# are those it declares and the headers it includes do not (its file-local helpers); in the order of their paths, each
# file goes to the first unity file with room where its own names meet neither the own names nor the header names of
# the files there, nor its header names their own names. Files with using-directives at the first column share a
# unity file only with files of the very same directives: the names one brings in would meet those of the others.
# TESTS: a test executable's files (below tests/ as well, with the test headers' names). Test files bring in the
# program's namespaces by a using-directive nearly all, and include moc files of their own; both stay batched, as the
# files of one test executable always were.
function(tessary_unity_library target)
  cmake_parse_arguments(ARG "TESTS" "" "" ${ARGN})
  if(ARG_TESTS)
    set(roots "Tessary|tests")
  else()
    set(roots "Tessary")
  endif()
  get_target_property(sources ${target} SOURCES)
  get_target_property(source_dir ${target} SOURCE_DIR)
  get_target_property(binary_dir ${target} BINARY_DIR)
  list(REMOVE_DUPLICATES sources)
  set(batches 0)
  foreach(source IN LISTS sources)
    get_filename_component(path "${source}" ABSOLUTE BASE_DIR "${source_dir}")
    if(NOT path MATCHES "\\.cpp$" OR NOT path MATCHES "^${CMAKE_SOURCE_DIR}/(${roots})/")
      continue()
    endif()
    file(RELATIVE_PATH relative "${CMAKE_SOURCE_DIR}" "${path}")
    get_source_file_property(skip "${path}" TARGET_DIRECTORY ${target} SKIP_UNITY_BUILD_INCLUSION)
    get_source_file_property(definitions "${path}" TARGET_DIRECTORY ${target} COMPILE_DEFINITIONS)
    get_source_file_property(options "${path}" TARGET_DIRECTORY ${target} COMPILE_OPTIONS)
    get_source_file_property(flags "${path}" TARGET_DIRECTORY ${target} COMPILE_FLAGS)
    if(skip OR definitions OR options OR flags OR relative IN_LIST TESSARY_UNITY_SOLO)
      continue()
    endif()
    if(NOT ARG_TESTS)
      file(STRINGS "${path}" moc_includes REGEX "^[ \t]*#[ \t]*include[ \t]*[\"<](moc_[^\">]*|[^\">]*\\.moc)[\">]")
      if(moc_includes)
        continue()
      endif()
    endif()
    tessary_unity_names(own "${path}")
    # The headers it includes by their path below the source folder, or beside it; a test header with the test
    # headers it includes in turn.
    tessary_unity_includes(included "${path}" "${roots}")
    set(header "")
    foreach(file IN LISTS included)
      tessary_unity_names(names "${file}")
      list(APPEND header ${names})
    endforeach()
    list(REMOVE_DUPLICATES header)
    if(own AND header)
      list(REMOVE_ITEM own ${header})
    endif()
    set(using_directives "")
    if(NOT ARG_TESTS)
      file(STRINGS "${path}" using_directives REGEX "^using namespace ")
      list(SORT using_directives)
      list(REMOVE_DUPLICATES using_directives)
      string(REPLACE ";" "," using_directives "${using_directives}")
    endif()
    list(TRANSFORM own REPLACE "=.*" "" OUTPUT_VARIABLE own_keys)
    list(TRANSFORM header REPLACE "=.*" "" OUTPUT_VARIABLE header_keys)
    set(chosen -1)
    set(index 0)
    while(chosen EQUAL -1 AND index LESS batches)
      if(count_${index} LESS TESSARY_UNITY_BATCH_SIZE AND using_${index} STREQUAL using_directives)
        set(chosen ${index})
        tessary_unity_meets(meets "${own}" "${own_${index}};${header_${index}}"
          "${own_keys_${index}};${header_keys_${index}}")
        if(NOT meets)
          tessary_unity_meets(meets "${own_${index}}" "${header}" "${header_keys}")
        endif()
        if(meets)
          set(chosen -1)
        endif()
      endif()
      math(EXPR index "${index} + 1")
    endwhile()
    if(chosen EQUAL -1)
      set(chosen ${batches})
      math(EXPR batches "${batches} + 1")
      set(count_${chosen} 0)
      set(own_${chosen} "")
      set(header_${chosen} "")
      set(own_keys_${chosen} "")
      set(header_keys_${chosen} "")
      set(text_${chosen} "")
      set(using_${chosen} "${using_directives}")
    endif()
    math(EXPR count_${chosen} "${count_${chosen}} + 1")
    list(APPEND own_${chosen} ${own})
    list(APPEND own_keys_${chosen} ${own_keys})
    list(APPEND header_${chosen} ${header})
    list(REMOVE_DUPLICATES header_${chosen})
    list(APPEND header_keys_${chosen} ${header_keys})
    list(REMOVE_DUPLICATES header_keys_${chosen})
    string(APPEND text_${chosen} "#include \"${relative}\"\n")
    set_source_files_properties("${path}" TARGET_DIRECTORY ${target} PROPERTIES HEADER_FILE_ONLY ON)
  endforeach()
  # The library's moc output (AUTOMOC's one file of them) is compiled inside its smallest unity file, where the
  # headers it reads are already parsed, instead of on its own: the moc files' nested includes name their own
  # folder, which is searched from the file that includes them wherever that is.
  get_target_property(automoc ${target} AUTOMOC)
  if(automoc AND batches GREATER 0 AND NOT ARG_TESTS)
    set(smallest 0)
    set(index 1)
    while(index LESS batches)
      if(count_${index} LESS count_${smallest})
        set(smallest ${index})
      endif()
      math(EXPR index "${index} + 1")
    endwhile()
    set(mocs "${binary_dir}/${target}_autogen/mocs_compilation.cpp")
    string(APPEND text_${smallest} "#include \"${mocs}\"\n")
    set_source_files_properties("${mocs}" TARGET_DIRECTORY ${target} PROPERTIES HEADER_FILE_ONLY ON)
  endif()
  set(index 0)
  while(index LESS batches)
    set(unity "${binary_dir}/${target}_unity/unity_${index}.cpp")
    file(CONFIGURE OUTPUT "${unity}" CONTENT "${text_${index}}")
    target_sources(${target} PRIVATE "${unity}")
    math(EXPR index "${index} + 1")
  endwhile()
endfunction()

# The unity files (tessary_unity_library) include their sources by their path below the source folder, which is on
# the include path: CMake's own unity files include them by absolute path, which ccache hashes, so another clone
# would miss the cache. Up to thirty-two files a unity file: every unity file compiles its headers and the templates
# they use once more (one unity file of sixteen library sources took a sixth less time than the same sources in two of
# eight); most unity files stay smaller, where the files' own names meet.
set(TESSARY_UNITY_BATCH_SIZE 32 CACHE STRING "Most source files compiled together in one unity file")

# tessary_automoc_if_needed(<target>)
# AUTOMOC off unless moc has work among the target's sources as AUTOMOC sees them (the files, and the header beside
# each .cpp): a Qt macro that moc reads, or an include of a moc file.
function(tessary_automoc_if_needed target)
  get_target_property(sources ${target} SOURCES)
  get_target_property(source_dir ${target} SOURCE_DIR)
  set(found OFF)
  foreach(source IN LISTS sources)
    get_filename_component(path "${source}" ABSOLUTE BASE_DIR "${source_dir}")
    set(candidates "${path}")
    if(path MATCHES "^(.*)\\.cpp$")
      list(APPEND candidates "${CMAKE_MATCH_1}.h")
    endif()
    foreach(candidate IN LISTS candidates)
      if(EXISTS "${candidate}")
        file(STRINGS "${candidate}" hits
          REGEX "Q_OBJECT|Q_GADGET|Q_NAMESPACE|Q_PLUGIN_METADATA|Q_ENUM|Q_INTERFACES|#[ \t]*include[ \t]*[\"<](moc_|[^\">]*\\.moc[\">])")
        if(hits)
          set(found ON)
          break()
        endif()
      endif()
    endforeach()
    if(found)
      break()
    endif()
  endforeach()
  if(NOT found)
    set_target_properties(${target} PROPERTIES AUTOMOC OFF)
  endif()
endfunction()

# tessary_test(<name> SOURCES <files>... LIBS <targets>... [PROGRAM <executable>] [LABELS <labels>...]
#              [FIXTURES <fixtures>...] [ENVIRONMENT <VAR=value>...] [TIMEOUT <s>])
# A GoogleTest executable that CTest runs once with all its cases (a process per case cost most of the run); a
# failing case is named in the output GoogleTest prints, which CTest shows for a failed test. Run one case with
# GTEST_FILTER=<Suite.Case> ctest --preset test -R <name>, or the executable itself with --gtest_filter.
# PROGRAM: the files go into <executable>, which the tests naming it share, of one folder or of several (the first
# of them makes it); the CTest entry <name> runs it on the tests of its own files only
# (TESSARY_TEST_SOURCES, see tests/support/TestMain.cpp), under its own application name (TESSARY_TEST_NAME). The
# entries keep their labels, environments and time limits and run side by side, while their files are compiled in
# fewer, larger unity files: each unity file compiles its headers and the templates they use once more.
# FIXTURES qaservice: the stand-in's packages are installed first, and the executable starts a stand-in of its
# own on free ports when a test first asks for one (tests/qaservice/QAService), so service executables run side
# by side.
function(tessary_test name)
  cmake_parse_arguments(ARG "" "TIMEOUT;PROGRAM" "SOURCES;LIBS;LABELS;FIXTURES;ENVIRONMENT" ${ARGN})
  if(NOT ARG_LABELS)
    set(ARG_LABELS unit)
  endif()
  # The limits only stop a test that hangs: a test on the stand-in runs the program and a Node service side by side
  # and has taken over ten minutes on a machine busy with other builds.
  if(NOT ARG_TIMEOUT)
    if("service" IN_LIST ARG_LABELS)
      set(ARG_TIMEOUT 1800)
    else()
      set(ARG_TIMEOUT 600)
    endif()
  endif()
  set(program ${name})
  if(ARG_PROGRAM)
    set(program ${ARG_PROGRAM})
  endif()
  set(sources "")
  set(own_files "")
  foreach(source IN LISTS ARG_SOURCES)
    get_filename_component(path "${source}" ABSOLUTE)
    list(APPEND sources "${path}")
    if(path MATCHES "\\.cpp$")
      tessary_test_file_name(named "${path}")
      list(APPEND own_files "${named}")
    endif()
  endforeach()
  if(TARGET ${program})
    get_target_property(shared ${program} TESSARY_TEST_PROGRAM)
    if(NOT shared)
      message(FATAL_ERROR "tessary_test(${name}): ${program} is not a test executable that tests share")
    endif()
    target_sources(${program} PRIVATE ${sources})
  else()
    add_executable(${program} ${sources})
    set_target_properties(${program} PROPERTIES TESSARY_TEST_PROGRAM "${ARG_PROGRAM}")
    # Most test executables declare no Qt object of their own: no moc step and no empty moc file to compile for them;
    # the files are compiled a few at a time. Both are decided once every source is known: at the end of the folder's
    # CMakeLists.txt, or of tests/CMakeLists.txt for an executable that tests of several folders may share.
    set(scope "${CMAKE_CURRENT_SOURCE_DIR}")
    if(ARG_PROGRAM)
      set(scope "${CMAKE_SOURCE_DIR}/tests")
      cmake_language(EVAL CODE
        "cmake_language(DEFER DIRECTORY [[${scope}]] CALL tessary_test_program_check [[${program}]])")
    endif()
    cmake_language(EVAL CODE
      "cmake_language(DEFER DIRECTORY [[${scope}]] CALL tessary_automoc_if_needed [[${program}]])")
    cmake_language(EVAL CODE
      "cmake_language(DEFER DIRECTORY [[${scope}]] CALL tessary_unity_library [[${program}]] TESTS)")
    target_link_libraries(${program} PRIVATE tessary_test_support Qt6::Test)
    if(TARGET tessary_test_pch_code)
      target_link_libraries(${program} PRIVATE tessary_test_pch_code)
    endif()
    target_precompile_headers(${program} REUSE_FROM tessary_test_support)
    # A unity file includes the test files, so GCC takes their file-local types, met inside the templates of our
    # headers, for types of a header and warns once per instance.
    target_compile_options(${program} PRIVATE $<$<CXX_COMPILER_ID:GNU>:-Wno-subobject-linkage>)
  endif()
  target_link_libraries(${program} PRIVATE ${ARG_LIBS})
  if(ARG_PROGRAM)
    set_property(TARGET ${program} APPEND PROPERTY TESSARY_TEST_FILES ${own_files})
  endif()
  set(environment ${TESSARY_TEST_ENVIRONMENT} "TESSARY_QASERVICE_ROOT=${CMAKE_BINARY_DIR}/qaservice")
  if(ARG_PROGRAM)
    list(JOIN own_files ":" own_files)
    list(APPEND environment "TESSARY_TEST_SOURCES=${own_files}" "TESSARY_TEST_NAME=${name}")
  endif()
  list(APPEND environment ${ARG_ENVIRONMENT})
  add_test(NAME ${name} COMMAND ${program})
  set_tests_properties(${name} PROPERTIES TIMEOUT ${ARG_TIMEOUT} LABELS "${ARG_LABELS}"
    ENVIRONMENT "${environment}")
  if(ARG_FIXTURES)
    set_tests_properties(${name} PROPERTIES FIXTURES_REQUIRED "${ARG_FIXTURES}")
  endif()
  if(name IN_LIST TESSARY_LONG_TESTS)
    set_tests_properties(${name} PROPERTIES COST ${TESSARY_LONG_TEST_COST})
  endif()
endfunction()

# tessary_test_file_name(<out-var> <absolute path>)
# How TESSARY_TEST_SOURCES names a test file: below the build folder for a file made there, else below the source
# folder (the compiler may be given either path relative to where it runs, as ccache does), else whole.
function(tessary_test_file_name out path)
  if(path MATCHES "^${CMAKE_BINARY_DIR}/")
    file(RELATIVE_PATH path "${CMAKE_BINARY_DIR}" "${path}")
  elseif(path MATCHES "^${CMAKE_SOURCE_DIR}/")
    file(RELATIVE_PATH path "${CMAKE_SOURCE_DIR}" "${path}")
  endif()
  set(${out} "${path}" PARENT_SCOPE)
endfunction()

# tessary_test_program_check(<executable>)
# Every file of a test executable that CTest entries share is one entry's: the tests of a file added to it otherwise
# (target_sources) would be in the executable and never run.
function(tessary_test_program_check program)
  get_target_property(sources ${program} SOURCES)
  get_target_property(source_dir ${program} SOURCE_DIR)
  get_target_property(named ${program} TESSARY_TEST_FILES)
  foreach(source IN LISTS sources)
    get_filename_component(path "${source}" ABSOLUTE BASE_DIR "${source_dir}")
    if(NOT path MATCHES "\\.cpp$")
      continue()
    endif()
    tessary_test_file_name(path "${path}")
    if(NOT path IN_LIST named)
      message(FATAL_ERROR "${path} is in ${program}, but none of the tests that share it names it in its SOURCES")
    endif()
  endforeach()
endfunction()
include("${CMAKE_CURRENT_LIST_DIR}/TessaryLazyLibrary.cmake")

# tessary_use_lean_moc(<folder>)
# Every AUTOMOC target below <folder> runs moc through a small wrapper that leaves out the compiler's own include
# folders (see TessaryMoc.sh.in): about half of each moc run's time, and the same output.
function(tessary_use_lean_moc folder)
  get_target_property(moc Qt6::moc IMPORTED_LOCATION)
  if(NOT moc)
    return()
  endif()
  set(patterns "")
  foreach(dir IN LISTS CMAKE_CXX_IMPLICIT_INCLUDE_DIRECTORIES)
    list(APPEND patterns "\"-I${dir}\"")
  endforeach()
  if(NOT patterns)
    return()
  endif()
  list(JOIN patterns "|" TESSARY_MOC_DROPPED_PATTERNS)
  set(TESSARY_MOC_EXECUTABLE "${moc}")
  set(wrapper "${CMAKE_BINARY_DIR}/tools/tessary-moc")
  configure_file("${CMAKE_SOURCE_DIR}/cmake/TessaryMoc.sh.in" "${wrapper}" @ONLY
    FILE_PERMISSIONS OWNER_READ OWNER_WRITE OWNER_EXECUTE GROUP_READ GROUP_EXECUTE WORLD_READ WORLD_EXECUTE)
  set(folders "${folder}")
  while(folders)
    list(POP_FRONT folders current)
    get_property(targets DIRECTORY "${current}" PROPERTY BUILDSYSTEM_TARGETS)
    foreach(target IN LISTS targets)
      get_target_property(automoc ${target} AUTOMOC)
      if(automoc)
        set_target_properties(${target} PROPERTIES AUTOMOC_EXECUTABLE "${wrapper}")
      endif()
    endforeach()
    get_property(subfolders DIRECTORY "${current}" PROPERTY SUBDIRECTORIES)
    list(APPEND folders ${subfolders})
  endwhile()
endfunction()

# tessary_pch_code(<target> <library>)
# <target>'s precompiled header is built with the code of its inline functions, and <library> (shared) is that code,
# compiled once from the header: the files that use the header then leave those functions to <library>, which
# whoever uses the header must link. Clang only.
function(tessary_pch_code target library)
  get_target_property(binary_dir ${target} BINARY_DIR)
  set(pch_dir "${binary_dir}/CMakeFiles/${target}.dir")
  set_source_files_properties("${pch_dir}/cmake_pch.hxx.cxx" TARGET_DIRECTORY ${target}
    PROPERTIES COMPILE_OPTIONS "-fpch-codegen;-fpch-debuginfo")
  # The header itself is the source: CMake names the language of a file it does not know the ending of (-x c++),
  # and -x none after it lets the compiler take the file for what it is.
  set(pch "${pch_dir}/cmake_pch.hxx.pch")
  set_source_files_properties("${pch}" PROPERTIES LANGUAGE CXX GENERATED ON SKIP_PRECOMPILE_HEADERS ON
    SKIP_UNITY_BUILD_INCLUSION ON COMPILE_OPTIONS "-x;none;-Wno-unused-command-line-argument"
    # Named again as a dependency, in the form the build tool knows the header's own step by.
    OBJECT_DEPENDS "${pch}")
  add_library(${library} SHARED "${pch}")
  set_target_properties(${library} PROPERTIES AUTOMOC OFF)
  target_link_libraries(${library} PRIVATE tessary_build_settings)
endfunction()

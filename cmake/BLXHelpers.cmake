# Small helpers shared by every folder of the build:
#   blx_identifiers(FILE f)       read the GUID table of a deliverable (name -> text form)
#   blx_library(name ...)         a deliverable shared library (or a static platform piece)
#   blx_object_library(name PART_OF library ...)  one folder of a library, compiled on its own
#   blx_plugin(name SERVES id)    a component module served by one class identifier
#   blx_batch_module(name ENTRIES e...)  a module of the batch framework, found by its entries' names
#   blx_depends_on_every_module(target)  build target after every component module
#   blx_test(name ...)            one GoogleTest executable, one CTest entry (ISOLATED suites: per case)
#   blx_resources(...)            message catalogues and other resource files for the runtime
#   blx_benchmark(name ...)       a Google Benchmark program
#   blx_check(name SCRIPT s)      a check of the source tree that CTest runs with the tests
#   blx_fuzz_instrument(target [SOURCES ...])  coverage for the fuzz targets (BLX_FUZZ)
#   blx_fuzz_target(name ...)     a libFuzzer executable and its bounded run as a test (BLX_FUZZ)
#
# Identifier tables are plain lines of the form
#   DRX_GUID(CLSID_Name, "D295E600-2689-4A17-8BE1-3B6ACC42D1AE")
# The same file is included by C++ (to define the constants) and read here (to
# write the module dictionary), so each value exists once.

set(BLX_RESOURCE_DIR ${CMAKE_BINARY_DIR}/resources CACHE INTERNAL "")
set(BLX_MODULE_DICTIONARY ${CMAKE_BINARY_DIR}/lib/drx_modules.dict CACHE INTERNAL "")
file(MAKE_DIRECTORY ${BLX_RESOURCE_DIR}/msg)

function(blx_identifiers)
  cmake_parse_arguments(ARG "" "FILE" "" ${ARGN})
  get_filename_component(path ${ARG_FILE} ABSOLUTE)
  set_property(DIRECTORY APPEND PROPERTY CMAKE_CONFIGURE_DEPENDS ${path})
  file(STRINGS ${path} lines REGEX "^[ \t]*DRX_GUID[ \t]*\\(")
  foreach(line IN LISTS lines)
    if(line MATCHES "DRX_GUID[ \t]*\\([ \t]*([A-Za-z_0-9]+)[ \t]*,[ \t]*\"([0-9A-Fa-f-]+)\"")
      set_property(GLOBAL PROPERTY BLX_GUID_${CMAKE_MATCH_1} ${CMAKE_MATCH_2})
    endif()
  endforeach()
endfunction()

function(_blx_common name)
  target_include_directories(${name} PUBLIC
    $<BUILD_INTERFACE:${CMAKE_CURRENT_SOURCE_DIR}>)
  if(BLX_UNITY_LIBRARIES)
    _blx_unity(${name} ${BLX_UNITY_LIBRARY_BATCH_SIZE})
  endif()
  # Hidden by default: a library exports only the declarations its headers mark
  # with its own macro (KorGeometry: KOR_GEOMETRY_API from KorGeometryExport.h),
  # a module only its DRX_MODULE_EXPORT entry points.
  set_target_properties(${name} PROPERTIES CXX_VISIBILITY_PRESET hidden VISIBILITY_INLINES_HIDDEN ON)
  _blx_lightly_optimised(${name})
endfunction()

# Under the sanitizers (the test preset's unoptimised build) the libraries of the
# engine and of the geometry kernel are compiled lightly optimised (-O1): the
# tests spend most of their time in them and take less than half the CPU time,
# while the rest (tests, plug-ins, commands), compiled two to three times faster
# unoptimised, stays at -O0. Neither level contracts or reorders floating-point
# operations: the results are the same. Such a target has the property
# BLX_LIGHTLY_OPTIMISED (its precompiled header is made with the same flag).
function(_blx_lightly_optimised name)
  if(NOT BLX_SANITIZE OR NOT CMAKE_BUILD_TYPE STREQUAL "Debug")
    return()
  endif()
  foreach(folder engine platform/kernel)
    string(FIND "${CMAKE_CURRENT_SOURCE_DIR}/" "${CMAKE_SOURCE_DIR}/${folder}/" at)
    if(at EQUAL 0)
      target_compile_options(${name} PRIVATE -O1)
      set_target_properties(${name} PROPERTIES BLX_LIGHTLY_OPTIMISED ON)
      return()
    endif()
  endforeach()
endfunction()

# blx_object_library(name PART_OF library SOURCES ... [PUBLIC ...] [PRIVATE ...])
# One folder of a library that is built from several folders: an object library
# whose objects go into `library` (which links it), compiled as that library's
# own sources are (position-independent, hidden visibility, its export mark).
# Its folder is its include folder; it sees another folder's headers only
# through the folders it links (PUBLIC), so the order of the folders is the
# order of these links, and the compiler refuses a header of a folder above.
function(blx_object_library name)
  cmake_parse_arguments(ARG "" "PART_OF" "SOURCES;PUBLIC;PRIVATE" ${ARGN})
  if(NOT ARG_PART_OF)
    message(FATAL_ERROR "blx_object_library(${name}): name the library it is part of (PART_OF)")
  endif()
  add_library(${name} OBJECT ${ARG_SOURCES})
  _blx_common(${name})
  set_target_properties(${name} PROPERTIES POSITION_INDEPENDENT_CODE ON)
  target_link_libraries(${name} PUBLIC ${ARG_PUBLIC} PRIVATE ${ARG_PRIVATE})
  _blx_library_pch(${name})
endfunction()

# blx_library(name [STATIC] SOURCES ... [PUBLIC ...] [PRIVATE ...])
function(blx_library name)
  cmake_parse_arguments(ARG "STATIC" "" "SOURCES;PUBLIC;PRIVATE" ${ARGN})
  if(ARG_STATIC)
    add_library(${name} STATIC ${ARG_SOURCES})
  else()
    add_library(${name} SHARED ${ARG_SOURCES})
  endif()
  _blx_common(${name})
  target_link_libraries(${name} PUBLIC ${ARG_PUBLIC} PRIVATE ${ARG_PRIVATE})
  _blx_library_pch(${name})
  set_property(GLOBAL APPEND PROPERTY BLX_LIBRARY_TARGETS ${name})
endfunction()

# A library linked with the link feature BLX_NEEDED stays a dependency of what
# links it (DT_NEEDED) even when no name of it is used: the toolchain links
# shared libraries "as needed" and drops the others.
set(CMAKE_LINK_LIBRARY_USING_BLX_NEEDED "LINKER:--push-state,--no-as-needed" "<LINK_ITEM>" "LINKER:--pop-state")
set(CMAKE_LINK_LIBRARY_USING_BLX_NEEDED_SUPPORTED TRUE)

# blx_plugin(name SERVES CLSID_Name SOURCES ... [PUBLIC ...] [PRIVATE ...] [NEEDED ...])
# A shared module that exports DRXDllGetClassObject for exactly one class
# identifier; the host finds it through the generated module dictionary, and
# the module contract test (platform/testing/modules) checks it from there.
# NEEDED are libraries that loading the module must load although the module
# calls none of their names (a command library whose load registers the
# command's creator): they are linked explicitly, so that no optimisation or
# as-needed linking drops them. Every module is listed in the global property
# BLX_MODULE_TARGETS. The test ModuleExports.<name> checks that it exports
# only its entry points.
function(blx_plugin name)
  cmake_parse_arguments(ARG "" "SERVES" "SOURCES;PUBLIC;PRIVATE;NEEDED" ${ARGN})
  if(NOT ARG_SERVES)
    message(FATAL_ERROR "Module ${name} serves no class identifier (blx_plugin needs SERVES CLSID_...)")
  endif()
  add_library(${name} SHARED ${ARG_SOURCES})
  _blx_common(${name})
  # A module that uses a name no library exports fails here, not when loaded.
  target_link_options(${name} PRIVATE LINKER:--no-undefined)
  target_link_libraries(${name} PUBLIC ${ARG_PUBLIC} PRIVATE ${ARG_PRIVATE})
  foreach(needed IN LISTS ARG_NEEDED)
    target_link_libraries(${name} PRIVATE "$<LINK_LIBRARY:BLX_NEEDED,${needed}>")
  endforeach()
  _blx_library_pch(${name})
  set_property(GLOBAL APPEND PROPERTY BLX_MODULES "${name}|${ARG_SERVES}")
  set_property(GLOBAL APPEND PROPERTY BLX_MODULE_TARGETS ${name})
  if(BLX_BUILD_TESTS)
    add_test(NAME ModuleExports.${name}
      COMMAND ${CMAKE_COMMAND} -DNM=${CMAKE_NM} -DMODULE=$<TARGET_FILE:${name}>
              -P ${CMAKE_CURRENT_FUNCTION_LIST_DIR}/BLXCheckModuleExports.cmake)
  endif()
endfunction()

# blx_batch_module(name ENTRIES e... SOURCES ... [PRIVATE ...] [NEEDED ...]): a
# shared module that the batch framework loads by file and whose entries
# (batchmain, GetBatchFrame) it resolves by name; NEEDED as for blx_plugin. The
# test ModuleExports.<name> checks that it exports exactly those entries.
function(blx_batch_module name)
  cmake_parse_arguments(ARG "" "" "ENTRIES;SOURCES;PRIVATE;NEEDED" ${ARGN})
  add_library(${name} MODULE ${ARG_SOURCES})
  _blx_common(${name})
  set_target_properties(${name} PROPERTIES LIBRARY_OUTPUT_DIRECTORY ${CMAKE_BINARY_DIR}/lib)
  target_link_options(${name} PRIVATE LINKER:--no-undefined)
  target_link_libraries(${name} PRIVATE ${ARG_PRIVATE})
  foreach(needed IN LISTS ARG_NEEDED)
    target_link_libraries(${name} PRIVATE "$<LINK_LIBRARY:BLX_NEEDED,${needed}>")
  endforeach()
  if(BLX_BUILD_TESTS)
    string(REPLACE ";" "," entries "${ARG_ENTRIES}")
    add_test(NAME ModuleExports.${name}
      COMMAND ${CMAKE_COMMAND} -DNM=${CMAKE_NM} -DMODULE=$<TARGET_FILE:${name}> -DENTRIES=${entries}
              -P ${CMAKE_CURRENT_FUNCTION_LIST_DIR}/BLXCheckModuleExports.cmake)
  endif()
endfunction()

# blx_depends_on_every_module(target): `target` is built after every component
# module of the build, including modules declared in folders added after it
# (the dependencies are added once every folder has been read).
function(blx_depends_on_every_module target)
  set_property(GLOBAL APPEND PROPERTY BLX_MODULE_CONSUMERS ${target})
endfunction()

# Adds the dependencies asked for with blx_depends_on_every_module; the root
# calls it after every folder has been added.
function(blx_add_module_dependencies)
  get_property(consumers GLOBAL PROPERTY BLX_MODULE_CONSUMERS)
  get_property(modules GLOBAL PROPERTY BLX_MODULE_TARGETS)
  foreach(consumer IN LISTS consumers)
    if(modules)
      add_dependencies(${consumer} ${modules})
    endif()
  endforeach()
endfunction()

# How the test executables are built and run (CONTRIBUTING.md, "Tests"):
#   - one CTest entry per test executable: it runs all its cases in one
#     process, and ctest -j runs the executables side by side;
#   - the cases named by ISOLATED (GoogleTest filter patterns, Suite.* or
#     Suite.Case) run each in its own process, as CTest entries of their own;
#     they are the cases that change process-wide state that cannot be put back
#     within the process (registrations that stay for the life of the process),
#     or that need a process in which no other case has changed it; the reason
#     is given at their blx_test call. BLX_TEST_PROCESS_PER_CASE gives every
#     case of every executable its own process, as the tree did before;
#   - with BLX_UNITY_TESTS and BLX_UNITY_LIBRARIES (the test preset) the
#     sources of a test executable, library or module are compiled in unity
#     batches (CONTRIBUTING.md, "Unity builds"); with BLX_PCH (the test preset) the
#     standard headers, and GoogleTest for the tests, are precompiled once and
#     reused by every library, module and test executable. All are off by
#     default, so that the release preset compiles every file on its own and a
#     missing #include shows there.
option(BLX_UNITY_TESTS "Compile the sources of each test executable in unity batches" OFF)
option(BLX_UNITY_LIBRARIES "Compile the sources of each library and module in unity batches" OFF)
option(BLX_PCH "Precompile the standard headers (and GoogleTest for the tests) once for all targets" OFF)
option(BLX_TEST_PROCESS_PER_CASE "Run every test case in its own process, not only the ISOLATED ones" OFF)
set(BLX_UNITY_TEST_BATCH_SIZE 64 CACHE STRING "Test sources per unity batch")
set(BLX_UNITY_LIBRARY_BATCH_SIZE 32 CACHE STRING "Library and module sources per unity batch")

# _blx_unity(target batch-size): compile the target's sources in unity batches
# (batch size 0: the whole target in one batch, which shows every clash of
# anonymous-namespace names at once). The compiler reports a clash as a
# redefinition in one source with a note naming the other.
function(_blx_unity name size)
  set_target_properties(${name} PROPERTIES
    UNITY_BUILD ON
    UNITY_BUILD_MODE BATCH
    UNITY_BUILD_BATCH_SIZE ${size})
  # In a unity batch every source is an included file, so GCC takes a type
  # that derives from a type of the file's anonymous namespace for a header's
  # class and warns (-Wsubobject-linkage); the warning says nothing about the code.
  target_compile_options(${name} PRIVATE $<$<CXX_COMPILER_ID:GNU>:-Wno-subobject-linkage>)
endfunction()

# ccache caches a compilation that uses a precompiled header only when it is
# told to ignore the header's time stamps and predefined macros.
if(BLX_PCH AND CMAKE_CXX_COMPILER_LAUNCHER MATCHES "ccache")
  set(CMAKE_CXX_COMPILER_LAUNCHER env CCACHE_SLOPPINESS=pch_defines,time_macros,include_file_mtime,include_file_ctime
      ${CMAKE_CXX_COMPILER_LAUNCHER})
endif()

# The standard headers that the precompiled headers hold: the ones most files use.
set(BLX_PCH_STD_HEADERS
  <algorithm> <array> <cmath> <cstddef> <cstdint> <cstdio> <cstdlib> <cstring> <functional> <limits> <map>
  <memory> <optional> <set> <sstream> <string> <string_view> <type_traits> <utility> <vector>)

# Libraries whose main header is precompiled as well, for every library, module
# and test executable that links one of them directly ("library|header"): the
# header and all it includes are parsed once instead of in every unit. The
# operator plug-in frame is included by every plug-in, its core library and its
# tests; parsed anew it takes two fifths of a small plug-in module's compile
# time and a fifth of its tests'.
set(BLX_PCH_LAYERS "BLXOperatorPlugin|BLXOperatorPlugin.h")

# _blx_pch_layer(target out-layer out-header): the first library of
# BLX_PCH_LAYERS that `target` links directly, and its header's path (empty:
# none). A layer library itself does not use its own header's precompiled form.
function(_blx_pch_layer name out_layer out_header)
  get_target_property(links ${name} LINK_LIBRARIES)
  set(${out_layer} "" PARENT_SCOPE)
  set(${out_header} "" PARENT_SCOPE)
  foreach(entry IN LISTS BLX_PCH_LAYERS)
    string(REPLACE "|" ";" parts "${entry}")
    list(GET parts 0 library)
    list(GET parts 1 header)
    if(links AND library IN_LIST links)
      get_target_property(dir ${library} SOURCE_DIR)
      set(${out_layer} ${library} PARENT_SCOPE)
      set(${out_header} ${dir}/${header} PARENT_SCOPE)
      return()
    endif()
  endforeach()
endfunction()

# A host target compiles the header only: it takes the include directories and
# definitions of the layer library (and of all it links) without linking it, so
# the header is compiled as early as the standard headers.
function(_blx_pch_host_layer host layer header)
  if(layer)
    target_include_directories(${host} PRIVATE $<TARGET_PROPERTY:${layer},INTERFACE_INCLUDE_DIRECTORIES>)
    target_compile_definitions(${host} PRIVATE $<TARGET_PROPERTY:${layer},INTERFACE_COMPILE_DEFINITIONS>)
    target_precompile_headers(${host} PRIVATE ${header})
  endif()
endfunction()

# A precompiled header is used only with the flags it was made with that change
# the compiled code (position-independent code, symbol visibility, optimisation); GCC falls
# back to reading the headers otherwise (and warns: -Winvalid-pch), Clang stops.
# So each library and module reuses the header of a host target with the same
# properties and the same layer (BLX_PCH_LAYERS), made the first time they
# occur. Called at the end of the configuration, when every property of the
# target is set.
function(_blx_use_library_pch name)
  get_target_property(pic ${name} POSITION_INDEPENDENT_CODE)
  get_target_property(visibility ${name} CXX_VISIBILITY_PRESET)
  get_target_property(inlines ${name} VISIBILITY_INLINES_HIDDEN)
  foreach(flag pic inlines)
    if(${flag})
      set(${flag} ON)
    else()
      set(${flag} OFF)
    endif()
  endforeach()
  if(NOT visibility)
    set(visibility default)
  endif()
  get_target_property(optimised ${name} BLX_LIGHTLY_OPTIMISED)
  set(level "")
  if(optimised)
    set(level "_O1")
  endif()
  _blx_pch_layer(${name} layer header)
  string(MAKE_C_IDENTIFIER "blx_library_pch_pic${pic}_${visibility}_inlines${inlines}${layer}${level}" host)
  if(NOT TARGET ${host})
    set(source ${CMAKE_BINARY_DIR}/blx_library_pch.cpp)
    file(CONFIGURE OUTPUT ${source} CONTENT "// Host of the precompiled headers of the libraries.\n")
    add_library(${host} STATIC EXCLUDE_FROM_ALL ${source})
    set_target_properties(${host} PROPERTIES
      POSITION_INDEPENDENT_CODE ${pic} CXX_VISIBILITY_PRESET ${visibility} VISIBILITY_INLINES_HIDDEN ${inlines})
    if(optimised)
      target_compile_options(${host} PRIVATE -O1)
    endif()
    target_precompile_headers(${host} PRIVATE ${BLX_PCH_STD_HEADERS})
    _blx_pch_host_layer(${host} "${layer}" "${header}")
  endif()
  target_precompile_headers(${name} REUSE_FROM ${host})
endfunction()

function(_blx_library_pch name)
  if(BLX_PCH)
    # Arguments of a deferred call are read when it runs: pass the name as a value.
    cmake_language(EVAL CODE "cmake_language(DEFER DIRECTORY [[${CMAKE_SOURCE_DIR}]] CALL _blx_use_library_pch [[${name}]])")
  endif()
endfunction()

# The executables that compile the precompiled headers of the tests once, one
# per layer (BLX_PCH_LAYERS); every test executable reuses one (they share its
# flags: executables, the same warnings and sanitizers, GoogleTest's
# definitions). Called at the end of the configuration, like the libraries'.
function(_blx_use_test_pch name)
  _blx_pch_layer(${name} layer header)
  string(MAKE_C_IDENTIFIER "blx_test_pch${layer}" host)
  if(NOT TARGET ${host})
    set(main ${CMAKE_BINARY_DIR}/blx_test_pch_main.cpp)
    file(CONFIGURE OUTPUT ${main} CONTENT "// Host of the precompiled header of the test executables.\nint main() { return 0; }\n")
    add_executable(${host} EXCLUDE_FROM_ALL ${main})
    target_link_libraries(${host} PRIVATE GTest::gtest)
    target_precompile_headers(${host} PRIVATE <gtest/gtest.h> ${BLX_PCH_STD_HEADERS})
    _blx_pch_host_layer(${host} "${layer}" "${header}")
  endif()
  target_precompile_headers(${name} REUSE_FROM ${host})
endfunction()

# blx_test(name SOURCES ... [LINK ...] [MODULES ...] [ENVIRONMENT ...] [ISOLATED pattern ...]
#          [ISOLATED_TIMEOUT seconds] [SHARDS n])
# MODULES are component modules that the tests create by class identifier: they
# are built before the test executable. ISOLATED names the cases (GoogleTest
# filter patterns: Suite.*, Suite.Case) that run each in a process of their
# own; the other cases run together as the one entry `name`. A comment at the
# call says why those cases need it. SHARDS splits the other cases into n
# entries `name/0` .. `name/<n-1>` (GoogleTest's sharding), so that a long
# executable runs on several cores at once. ISOLATED_TIMEOUT gives the
# isolated cases a time limit of their own in place of the run's.
function(blx_test name)
  if(NOT BLX_BUILD_TESTS)
    return()
  endif()
  cmake_parse_arguments(ARG "" "SHARDS;ISOLATED_TIMEOUT" "SOURCES;LINK;MODULES;ENVIRONMENT;ISOLATED" ${ARGN})
  if("ISOLATED" IN_LIST ARG_KEYWORDS_MISSING_VALUES)
    message(FATAL_ERROR "blx_test(${name} ISOLATED): name the cases (Suite.*, Suite.Case) that need a process each")
  endif()
  add_executable(${name} ${ARG_SOURCES})
  target_link_libraries(${name} PRIVATE ${ARG_LINK} GTest::gtest GTest::gtest_main)
  if(ARG_MODULES)
    add_dependencies(${name} ${ARG_MODULES})
  endif()
  if(BLX_UNITY_TESTS)
    _blx_unity(${name} ${BLX_UNITY_TEST_BATCH_SIZE})
  endif()
  if(BLX_PCH)
    # Arguments of a deferred call are read when it runs: pass the name as a value.
    cmake_language(EVAL CODE "cmake_language(DEFER DIRECTORY [[${CMAKE_SOURCE_DIR}]] CALL _blx_use_test_pch [[${name}]])")
  endif()

  # GoogleTest filters of the cases that run one per process, and of the rest.
  string(JOIN ":" isolated ${ARG_ISOLATED})
  if(BLX_TEST_PROCESS_PER_CASE)
    set(isolated "*")
  endif()
  if(isolated)
    # PROPERTIES is a flat list of key-value pairs: an empty value would shift
    # the pairs, and a list value would be split; so one variable at most.
    set(properties LABELS per-case)
    if(ARG_ISOLATED_TIMEOUT)
      list(APPEND properties TIMEOUT ${ARG_ISOLATED_TIMEOUT})
    endif()
    list(LENGTH ARG_ENVIRONMENT count)
    if(count GREATER 1)
      message(FATAL_ERROR "blx_test(${name} ISOLATED): one ENVIRONMENT variable at most")
    elseif(count EQUAL 1)
      list(APPEND properties ENVIRONMENT "${ARG_ENVIRONMENT}")
    endif()
    gtest_discover_tests(${name}
      TEST_FILTER "${isolated}"
      DISCOVERY_MODE PRE_TEST
      DISCOVERY_TIMEOUT 60
      PROPERTIES ${properties})
  endif()
  if(NOT isolated STREQUAL "*")
    set(rest "")
    if(isolated)
      set(rest "--gtest_filter=-${isolated}")
    endif()
    if(ARG_SHARDS AND ARG_SHARDS GREATER 1)
      math(EXPR last "${ARG_SHARDS} - 1")
      foreach(index RANGE ${last})
        set(shard_environment ${ARG_ENVIRONMENT} GTEST_TOTAL_SHARDS=${ARG_SHARDS} GTEST_SHARD_INDEX=${index})
        add_test(NAME ${name}/${index} COMMAND ${name} ${rest})
        set_tests_properties(${name}/${index} PROPERTIES ENVIRONMENT "${shard_environment}" LABELS gtest)
      endforeach()
    else()
      add_test(NAME ${name} COMMAND ${name} ${rest})
      set_tests_properties(${name} PROPERTIES ENVIRONMENT "${ARG_ENVIRONMENT}" LABELS gtest)
    endif()
  endif()
endfunction()

# blx_resources(FILES ...): copied into <build>/resources/msg at configure time.
function(blx_resources)
  cmake_parse_arguments(ARG "" "" "FILES" ${ARGN})
  foreach(f IN LISTS ARG_FILES)
    get_filename_component(path ${f} ABSOLUTE)
    get_filename_component(fname ${f} NAME)
    configure_file(${path} ${BLX_RESOURCE_DIR}/msg/${fname} COPYONLY)
  endforeach()
endfunction()

# blx_benchmark(name SOURCES ... [LINK ...])
function(blx_benchmark name)
  if(NOT BLX_BUILD_BENCHMARKS)
    return()
  endif()
  cmake_parse_arguments(ARG "" "" "SOURCES;LINK" ${ARGN})
  add_executable(${name} ${ARG_SOURCES})
  target_link_libraries(${name} PRIVATE ${ARG_LINK} benchmark::benchmark)
endfunction()

# blx_check(name SCRIPT path [ARGS ...]): a check of the source tree itself
# (formatting, layering), run by CTest with the tests as one entry; the script
# is given the source root as its first argument, prints what it finds and
# fails with a non-zero status.
function(blx_check name)
  if(NOT BLX_BUILD_TESTS)
    return()
  endif()
  cmake_parse_arguments(ARG "" "SCRIPT" "ARGS" ${ARGN})
  get_filename_component(script ${ARG_SCRIPT} ABSOLUTE BASE_DIR ${CMAKE_SOURCE_DIR})
  if(NOT EXISTS ${script})
    message(FATAL_ERROR "blx_check(${name}): no script ${script}")
  endif()
  add_test(NAME ${name} COMMAND bash ${script} ${CMAKE_SOURCE_DIR} ${ARG_ARGS})
  set_tests_properties(${name} PROPERTIES LABELS check)
endfunction()

# Writes "<GUID text> <module file>" per served class identifier.
function(blx_write_module_dictionary)
  get_property(modules GLOBAL PROPERTY BLX_MODULES)
  set(content "")
  foreach(entry IN LISTS modules)
    string(REPLACE "|" ";" parts "${entry}")
    list(GET parts 0 target)
    list(GET parts 1 id)
    get_property(text GLOBAL PROPERTY BLX_GUID_${id})
    if(NOT text)
      message(FATAL_ERROR "Module ${target} serves ${id}, which no identifier table defines")
    endif()
    string(TOUPPER "${text}" text)
    string(APPEND content "${text} $<TARGET_FILE:${target}>\n")
  endforeach()
  file(GENERATE OUTPUT ${BLX_MODULE_DICTIONARY} CONTENT "${content}")
endfunction()

# blx_fuzz_instrument(target [SOURCES file...]): with BLX_FUZZ, the coverage
# instrumentation that guides libFuzzer (-fsanitize=fuzzer-no-link) for the
# whole target, or only for the given sources (absolute paths) of it. A
# precompiled header must be built with the same flags, so the instrumented
# code compiles without the shared ones (and outside unity batches, for
# single sources).
function(blx_fuzz_instrument target)
  cmake_parse_arguments(ARG "" "" "SOURCES" ${ARGN})
  if(NOT BLX_FUZZ)
    return()
  endif()
  if(ARG_SOURCES)
    set_source_files_properties(${ARG_SOURCES} TARGET_DIRECTORY ${target} PROPERTIES
      COMPILE_OPTIONS -fsanitize=fuzzer-no-link SKIP_PRECOMPILE_HEADERS ON SKIP_UNITY_BUILD_INCLUSION ON)
  else()
    target_compile_options(${target} PRIVATE -fsanitize=fuzzer-no-link)
    set_target_properties(${target} PROPERTIES DISABLE_PRECOMPILE_HEADERS ON)
  endif()
endfunction()

# blx_fuzz_target(name SOURCES ... LINK ... CORPUS folder RUNS n SECONDS s [ENVIRONMENT var=value...]):
# a libFuzzer executable (the entry point instrumented, libFuzzer's own
# library linked after the sanitizer runtime, which comes first) and its
# test Fuzz.<name without its prefix "Fuzz">: n inputs at most, s seconds at
# most, from the seeds in `folder`, with a fixed seed; new inputs and any
# crash go to the build tree (build/test/fuzz/<name>/), which is emptied
# before each run. Any crash, sanitizer report, leak, broken promise of a
# reader or input slower than 10 s fails it. ENVIRONMENT is set for the run
# (a target's stricter checks).
function(blx_fuzz_target name)
  cmake_parse_arguments(ARG "" "CORPUS;RUNS;SECONDS" "SOURCES;LINK;ENVIRONMENT" ${ARGN})
  add_executable(${name} ${ARG_SOURCES})
  target_compile_options(${name} PRIVATE -fsanitize=fuzzer-no-link)
  set_target_properties(${name} PROPERTIES DISABLE_PRECOMPILE_HEADERS ON)
  target_link_libraries(${name} PRIVATE ${ARG_LINK} ${BLX_FUZZER_LIBRARY})
  if(BLX_BUILD_TESTS)
    string(REGEX REPLACE "^Fuzz" "" test_name ${name})
    add_test(NAME Fuzz.${test_name}
      COMMAND ${CMAKE_COMMAND} -DFUZZER=$<TARGET_FILE:${name}> -DSEEDS=${ARG_CORPUS}
              -DWORK=${CMAKE_CURRENT_BINARY_DIR}/${name} -DRUNS=${ARG_RUNS} -DSECONDS=${ARG_SECONDS}
              -P ${CMAKE_CURRENT_FUNCTION_LIST_DIR}/BLXRunFuzz.cmake)
    if(ARG_ENVIRONMENT)
      set_tests_properties(Fuzz.${test_name} PROPERTIES ENVIRONMENT "${ARG_ENVIRONMENT}")
    endif()
  endif()
endfunction()

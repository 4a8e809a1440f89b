# Small helpers shared by every folder of the build:
#   blx_identifiers(FILE f)       read the GUID table of a deliverable (name -> text form)
#   blx_library(name ...)         a deliverable shared library (or a static platform piece)
#   blx_plugin(name SERVES id)    a component module served by one class identifier
#   blx_batch_module(name ENTRIES e...)  a module of the batch framework, found by its entries' names
#   blx_depends_on_every_module(target)  build target after every component module
#   blx_test(name ...)            one GoogleTest executable, each test its own CTest entry
#   blx_resources(...)            message catalogues and other resource files for the runtime
#   blx_benchmark(name ...)       a Google Benchmark program
#   blx_check(name SCRIPT s)      a check of the source tree that CTest runs with the tests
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
  # Hidden by default: a library exports only the declarations its headers mark
  # with its own macro (KorGeometry: KOR_GEOMETRY_API from KorGeometryExport.h),
  # a module only its DRX_MODULE_EXPORT entry points.
  set_target_properties(${name} PROPERTIES CXX_VISIBILITY_PRESET hidden VISIBILITY_INLINES_HIDDEN ON)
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
endfunction()

# blx_plugin(name SERVES CLSID_Name SOURCES ... [PUBLIC ...] [PRIVATE ...])
# A shared module that exports DRXDllGetClassObject for exactly one class
# identifier; the host finds it through the generated module dictionary, and
# the module contract test (platform/testing/modules) checks it from there.
# Every module is listed in the global property BLX_MODULE_TARGETS. The test
# ModuleExports.<name> checks that it exports only its entry points.
function(blx_plugin name)
  cmake_parse_arguments(ARG "" "SERVES" "SOURCES;PUBLIC;PRIVATE" ${ARGN})
  if(NOT ARG_SERVES)
    message(FATAL_ERROR "Module ${name} serves no class identifier (blx_plugin needs SERVES CLSID_...)")
  endif()
  add_library(${name} SHARED ${ARG_SOURCES})
  _blx_common(${name})
  # A module that uses a name no library exports fails here, not when loaded.
  target_link_options(${name} PRIVATE LINKER:--no-undefined)
  target_link_libraries(${name} PUBLIC ${ARG_PUBLIC} PRIVATE ${ARG_PRIVATE})
  set_property(GLOBAL APPEND PROPERTY BLX_MODULES "${name}|${ARG_SERVES}")
  set_property(GLOBAL APPEND PROPERTY BLX_MODULE_TARGETS ${name})
  if(BLX_BUILD_TESTS)
    add_test(NAME ModuleExports.${name}
      COMMAND ${CMAKE_COMMAND} -DNM=${CMAKE_NM} -DMODULE=$<TARGET_FILE:${name}>
              -P ${CMAKE_CURRENT_FUNCTION_LIST_DIR}/BLXCheckModuleExports.cmake)
  endif()
endfunction()

# blx_batch_module(name ENTRIES e... SOURCES ... [PRIVATE ...]): a shared module
# that the batch framework loads by file and whose entries (batchmain,
# GetBatchFrame) it resolves by name. The test ModuleExports.<name> checks
# that it exports exactly those entries.
function(blx_batch_module name)
  cmake_parse_arguments(ARG "" "" "ENTRIES;SOURCES;PRIVATE" ${ARGN})
  add_library(${name} MODULE ${ARG_SOURCES})
  _blx_common(${name})
  set_target_properties(${name} PROPERTIES LIBRARY_OUTPUT_DIRECTORY ${CMAKE_BINARY_DIR}/lib)
  target_link_options(${name} PRIVATE LINKER:--no-undefined)
  target_link_libraries(${name} PRIVATE ${ARG_PRIVATE})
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

# blx_test(name SOURCES ... [LINK ...] [MODULES ...] [ENVIRONMENT ...])
# MODULES are component modules that the tests create by class identifier: they
# are built before the test executable.
function(blx_test name)
  if(NOT BLX_BUILD_TESTS)
    return()
  endif()
  cmake_parse_arguments(ARG "" "" "SOURCES;LINK;MODULES;ENVIRONMENT" ${ARGN})
  add_executable(${name} ${ARG_SOURCES})
  target_link_libraries(${name} PRIVATE ${ARG_LINK} GTest::gtest GTest::gtest_main)
  if(ARG_MODULES)
    add_dependencies(${name} ${ARG_MODULES})
  endif()
  gtest_discover_tests(${name}
    DISCOVERY_MODE PRE_TEST
    DISCOVERY_TIMEOUT 60
    PROPERTIES ENVIRONMENT "${ARG_ENVIRONMENT}")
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

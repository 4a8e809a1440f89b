# Checks that a component module exports its entry points and nothing of its
# own besides: DRXDllGetClassObject, the dictionary creators Create(BOA|TIE)...,
# and the weak copies of run-time type information and virtual tables of the
# libraries' exported classes (emitted wherever a class without a key function
# is used), and weak copies of standard-library template code (namespaces std
# and __gnu_cxx: Clang gives those default visibility, and every copy is the
# same code). Any other exported name is a module internal that a same-named
# symbol loaded earlier could take the place of.
#
#   cmake -DNM=<nm> -DMODULE=<module file> [-DENTRIES=a,b] -P BLXCheckModuleExports.cmake
# With ENTRIES (batch modules) the entry points are those names instead.
cmake_policy(SET CMP0057 NEW)
execute_process(COMMAND ${NM} -D --defined-only ${MODULE}
  OUTPUT_VARIABLE out ERROR_VARIABLE err RESULT_VARIABLE rc)
if(NOT rc EQUAL 0)
  message(FATAL_ERROR "${NM} cannot read ${MODULE}: ${err}")
endif()

string(REPLACE "\n" ";" lines "${out}")
set(has_entry FALSE)
set(extra "")
set(entries "")
set(found_entries "")
if(DEFINED ENTRIES AND NOT ENTRIES STREQUAL "")
  string(REPLACE "," ";" entries "${ENTRIES}")
endif()
foreach(line IN LISTS lines)
  if(NOT line MATCHES "^[0-9a-fA-F]+ ([A-Za-z]) (.+)$")
    continue()
  endif()
  set(type ${CMAKE_MATCH_1})
  set(name ${CMAKE_MATCH_2})
  if(type STREQUAL "W" AND name MATCHES "^_Z(St|NSt|NKSt|N9__gnu_cxx|NK9__gnu_cxx)")
    continue()
  endif()
  if(entries)
    if(type STREQUAL "T" AND name IN_LIST entries)
      list(APPEND found_entries ${name})
    elseif(type STREQUAL "V" AND name MATCHES "^_ZT[ISVT]")
    else()
      list(APPEND extra "${type} ${name}")
    endif()
  elseif(type STREQUAL "T" AND name STREQUAL "DRXDllGetClassObject")
    set(has_entry TRUE)
  elseif(type STREQUAL "T" AND name MATCHES "^Create(BOA|TIE)[A-Za-z0-9_]+$")
  elseif(type STREQUAL "V" AND name MATCHES "^_ZT[ISVT]")
  else()
    list(APPEND extra "${type} ${name}")
  endif()
endforeach()

if(entries)
  foreach(entry IN LISTS entries)
    if(NOT entry IN_LIST found_entries)
      message(FATAL_ERROR "${MODULE} does not export ${entry}")
    endif()
  endforeach()
elseif(NOT has_entry)
  message(FATAL_ERROR "${MODULE} does not export DRXDllGetClassObject")
endif()
if(extra)
  list(LENGTH extra count)
  list(JOIN extra "\n  " text)
  message(FATAL_ERROR "${MODULE} exports ${count} names besides its entry points (mark only the entry points "
                      "DRX_MODULE_EXPORT; build modules with blx_plugin):\n  ${text}")
endif()

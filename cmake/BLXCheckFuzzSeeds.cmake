# The committed seed corpus kept in step with the program that writes it (the
# test Fuzz.SeedsInStep):
#   cmake -DSEEDER=<blx_fuzz_seeds> -DCORPUS=<fuzz/corpus> -DWORK=<scratch folder> -P BLXCheckFuzzSeeds.cmake
# The seeds are written again into the emptied scratch folder and compared
# with the committed ones byte for byte, in both directions (a seed written
# but not committed, or committed but no longer written, fails as well).
file(REMOVE_RECURSE ${WORK})
file(MAKE_DIRECTORY ${WORK})
execute_process(COMMAND ${SEEDER} ${WORK} RESULT_VARIABLE rc)
if(NOT rc EQUAL 0)
  message(FATAL_ERROR "${SEEDER} failed (exit ${rc})")
endif()
file(GLOB_RECURSE written RELATIVE ${WORK} ${WORK}/*)
file(GLOB_RECURSE committed RELATIVE ${CORPUS} ${CORPUS}/*)
list(SORT written)
list(SORT committed)
set(stale "")
foreach(f IN LISTS written committed)
  if(NOT EXISTS ${WORK}/${f} OR NOT EXISTS ${CORPUS}/${f})
    list(APPEND stale ${f})
    continue()
  endif()
  file(SHA256 ${WORK}/${f} a)
  file(SHA256 ${CORPUS}/${f} b)
  if(NOT a STREQUAL b)
    list(APPEND stale ${f})
  endif()
endforeach()
list(REMOVE_DUPLICATES stale)
if(stale)
  message(FATAL_ERROR "The seed corpus differs from what ${SEEDER} writes: ${stale}. "
                      "Run it into ${CORPUS} and commit the result.")
endif()

# A bounded run of one fuzz target (the test Fuzz.<name>):
#   cmake -DFUZZER=<exe> -DSEEDS=<seed folder> -DWORK=<scratch folder> -DRUNS=n -DSECONDS=s -P BLXRunFuzz.cmake
# The scratch folder is emptied first, so that every run starts from the
# committed seeds alone; libFuzzer writes the inputs it finds there (never
# into the seeds) and a crashing input to <scratch>/crash-...
file(REMOVE_RECURSE ${WORK})
file(MAKE_DIRECTORY ${WORK}/corpus)
execute_process(
  COMMAND ${FUZZER} -seed=1 -runs=${RUNS} -max_total_time=${SECONDS} -timeout=10 -rss_limit_mb=2048
          -print_final_stats=1 -artifact_prefix=${WORK}/ ${WORK}/corpus ${SEEDS}
  RESULT_VARIABLE rc)
if(NOT rc EQUAL 0)
  file(GLOB found ${WORK}/crash-* ${WORK}/leak-* ${WORK}/timeout-* ${WORK}/oom-*)
  message(FATAL_ERROR "${FUZZER} found a failing input (exit ${rc}): ${found}")
endif()

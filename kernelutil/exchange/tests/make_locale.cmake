# Builds the de_DE.UTF-8 locale into DIR with LOCALEDEF; a failure only means
# that the locale test skips. Always leaves DIR/stamp.
file(MAKE_DIRECTORY ${DIR})
execute_process(COMMAND ${LOCALEDEF} -i de_DE -f UTF-8 ${DIR}/de_DE.UTF-8
                RESULT_VARIABLE result OUTPUT_QUIET ERROR_QUIET)
file(WRITE ${DIR}/stamp "${result}\n")

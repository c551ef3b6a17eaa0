# cmake -DPROGRAM=<benchmark> -P RunSmall.cmake
# Runs a benchmark at its small size (the test sets KESTREL_BENCH_SMALL=1)
# and passes when it ends well and has printed its ratios.
execute_process(COMMAND ${PROGRAM} OUTPUT_VARIABLE output ERROR_VARIABLE output RESULT_VARIABLE result)
message("${output}")
if(NOT result EQUAL 0)
  message(FATAL_ERROR "${PROGRAM} ended with ${result}")
endif()
if(NOT output MATCHES "ratio")
  message(FATAL_ERROR "${PROGRAM} printed no ratio")
endif()

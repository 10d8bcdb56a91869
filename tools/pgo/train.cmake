# Runs the benchmark workloads and a program that writes and reads a file line by line with
# the instrumented tov: the profile they leave is what the release build is optimized for.
#   cmake -DTOV=<instrumented tov> -DSOURCE=<source tree> -DDATA=<profile directory> -P train.cmake
file(REMOVE_RECURSE ${DATA})
file(GLOB workloads ${SOURCE}/bench/workloads/*.tov)
set(scratch ${DATA}-lines.txt)
foreach(run IN LISTS workloads ITEMS "${SOURCE}/tools/pgo/lines.tov|${scratch}")
  string(REPLACE "|" ";" run "${run}")
  execute_process(COMMAND ${TOV} ${run} RESULT_VARIABLE status OUTPUT_QUIET ERROR_VARIABLE errors)
  if(NOT status EQUAL 0)
    message(FATAL_ERROR "training run ${run} failed: ${errors}")
  endif()
endforeach()
file(REMOVE ${scratch})

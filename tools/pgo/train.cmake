# Runs the benchmark workloads and a program that writes and reads a file line by line with
# the instrumented tov: the profile they leave is what the release build is optimized for.
#   cmake -DTOV=<instrumented tov> -DSOURCE=<source tree> -DDATA=<profile directory> -P train.cmake
# The runs go side by side (one execute_process runs its commands at once, as a pipeline:
# each writes to /dev/null and none reads its input); the counters of each are merged into
# DATA.
file(REMOVE_RECURSE ${DATA})
file(GLOB workloads ${SOURCE}/bench/workloads/*.tov)
set(scratch ${DATA}-lines.txt)
set(commands)
set(quiet "exec \"$0\" \"$@\" >/dev/null")
foreach(workload IN LISTS workloads)
  list(APPEND commands COMMAND sh -c ${quiet} ${TOV} ${workload})
endforeach()
list(APPEND commands COMMAND sh -c ${quiet} ${TOV} ${SOURCE}/tools/pgo/lines.tov ${scratch})
execute_process(${commands} RESULTS_VARIABLE statuses OUTPUT_QUIET ERROR_VARIABLE errors)
file(REMOVE ${scratch})
foreach(status IN LISTS statuses)
  if(NOT status EQUAL 0)
    message(FATAL_ERROR "a training run failed (${statuses}): ${errors}")
  endif()
endforeach()

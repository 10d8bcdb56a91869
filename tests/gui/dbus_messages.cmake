# Runs the D-Bus program in a session bus of its own and compares its standard output (the
# bus daemon may talk on standard error).
execute_process(COMMAND ${RUN} -- ${TOV} ${PROGRAM} RESULT_VARIABLE status OUTPUT_VARIABLE out)
if(NOT status EQUAL 0 OR NOT out STREQUAL "0\n1\n_Scripting:hello|\n32767\n0\n")
  message(FATAL_ERROR "status ${status}, output [${out}]")
endif()

# tov copied to a directory without the GUI library: a console program runs, a GUI
# statement gives one message and status -1 (255).
set(lonely ${WORK}/lonely)
file(REMOVE_RECURSE ${lonely})
file(MAKE_DIRECTORY ${lonely})
file(COPY ${TOV} DESTINATION ${lonely})
get_filename_component(name ${TOV} NAME)
execute_process(COMMAND ${lonely}/${name} -execute "print 1: window open 0,0 to 99,99, \"W\", \"T\": print 2"
                RESULT_VARIABLE status OUTPUT_VARIABLE out ERROR_VARIABLE err)
if(EXISTS ${LIBDIR}/libtovgui.so)
  message(STATUS "an installed GUI library exists; only the console part is checked")
elseif(NOT status EQUAL 255 OR NOT out STREQUAL "1\n" OR
       NOT err MATCHES "^---Error in command line, line 1: the GUI library libtovgui.so was not found in ${lonely}, [^\n]* or ${LIBDIR}\n$")
  message(FATAL_ERROR "status ${status}, out [${out}], err [${err}]")
endif()
execute_process(COMMAND ${lonely}/${name} -execute "print 6*7" RESULT_VARIABLE status OUTPUT_VARIABLE out)
if(NOT status EQUAL 0 OR NOT out STREQUAL "42\n")
  message(FATAL_ERROR "console program: status ${status}, out [${out}]")
endif()

# A GUI statement without a display: one message naming the line, and status -1 (255).
set(ENV{DISPLAY} "")
unset(ENV{DISPLAY})
unset(ENV{WAYLAND_DISPLAY})
unset(ENV{QT_QPA_PLATFORM})
execute_process(COMMAND ${TOV} -execute "print 1: window open 0,0 to 99,99, \"W\", \"T\": print 2"
                RESULT_VARIABLE status OUTPUT_VARIABLE out ERROR_VARIABLE err)
if(NOT status EQUAL 255 OR NOT out STREQUAL "1\n" OR
   NOT err MATCHES "^---Error in command line, line 1: can not open a window: no display \\(DISPLAY is not set\\)\n$")
  message(FATAL_ERROR "status ${status}, out [${out}], err [${err}]")
endif()

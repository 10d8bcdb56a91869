# After the GUI starts in a locale with a decimal comma, PRINT, str$ and val still use the
# point. The locale is compiled into the test's own directory with localedef.
file(MAKE_DIRECTORY ${WORK}/locale)
execute_process(COMMAND localedef -i de_DE -f UTF-8 ${WORK}/locale/de_DE.UTF-8
                RESULT_VARIABLE made OUTPUT_QUIET ERROR_QUIET)
if(NOT EXISTS ${WORK}/locale/de_DE.UTF-8)
  message("localedef could not build de_DE.UTF-8: test skipped")
  return()
endif()
set(ENV{LOCPATH} ${WORK}/locale)
set(ENV{LC_ALL} de_DE.UTF-8)
set(ENV{QT_QPA_PLATFORM} offscreen)
execute_process(COMMAND ${TOV} -execute
                "window open 10,10 to 100,100, \"w\", \"W\": print 3.5, val(\"2.5\"), str$(1.25): window close \"w\""
                RESULT_VARIABLE status OUTPUT_VARIABLE out ERROR_VARIABLE err)
if(NOT status EQUAL 0 OR NOT out STREQUAL "3.5 2.51.25\n")
  message(FATAL_ERROR "status ${status}, out [${out}], err [${err}]")
endif()

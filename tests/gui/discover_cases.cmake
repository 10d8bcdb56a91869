# Lists the QtTest cases of a GUI test executable (its -functions output) and writes one
# CTest test per case into OUT, run under the offscreen platform. Cases whose name starts
# with "xvfb" need a real X server and are added by tests/gui/CMakeLists.txt itself.
#   cmake -DEXE=<gui_tests> -DOUT=<file> -P discover_cases.cmake
set(ENV{QT_QPA_PLATFORM} offscreen)
# QtTest may print the listing on either stream.
execute_process(COMMAND ${EXE} -functions OUTPUT_VARIABLE listing ERROR_VARIABLE listing
                RESULT_VARIABLE status TIMEOUT 30)
if(NOT status EQUAL 0)
  message(FATAL_ERROR "${EXE} -functions failed: ${status}")
endif()
string(REGEX MATCHALL "[A-Za-z0-9_]+[(][)]" cases "${listing}")
set(content "# Generated from ${EXE} -functions.\n")
foreach(case IN LISTS cases)
  string(REPLACE "()" "" case "${case}")
  if(case MATCHES "^xvfb")
    continue()
  endif()
  string(APPEND content "add_test(gui/${case} \"${EXE}\" ${case})\n"
         "set_tests_properties(gui/${case} PROPERTIES LABELS gui TIMEOUT 60 "
         "ENVIRONMENT \"QT_QPA_PLATFORM=offscreen;LC_ALL=C\")\n")
endforeach()
file(WRITE ${OUT} "${content}")

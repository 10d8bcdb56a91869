# Writes OUTPUT: the program MAIN with each of its "import NAME" lines replaced by the text
# of NAME.tov from MAIN's directory, so that an executable can carry the program and its
# libraries as one text. Run with cmake -DMAIN=... -DOUTPUT=... -P merge.cmake.
# The texts are handled as whole strings, never as CMake lists (BASIC lines hold ";").
get_filename_component(directory "${MAIN}" DIRECTORY)
file(READ "${MAIN}" merged)
string(REGEX MATCHALL "\nimport [A-Za-z_][A-Za-z0-9_]*\n" imports "\n${merged}")
foreach(import IN LISTS imports)
  string(STRIP "${import}" statement)
  string(SUBSTRING "${statement}" 7 -1 name)
  set(library "${directory}/${name}.tov")
  if(NOT EXISTS "${library}")
    message(FATAL_ERROR "${MAIN} imports ${name}, but ${library} does not exist")
  endif()
  file(READ "${library}" text)
  string(REPLACE "\nimport ${name}\n" "\n// ---- ${name}.tov ----\n${text}// ---- end of ${name}.tov ----\n"
         merged "\n${merged}")
  string(SUBSTRING "${merged}" 1 -1 merged)
endforeach()
file(WRITE "${OUTPUT}.tmp" "${merged}")
file(RENAME "${OUTPUT}.tmp" "${OUTPUT}")

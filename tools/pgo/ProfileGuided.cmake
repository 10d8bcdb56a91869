# Profile-guided optimization of the interpreter. An instrumented tov is built in a tree of
# its own (pgo/build) and run on the benchmark workloads; the core and tov are compiled from
# the profile this leaves in pgo/data. The instrumented tree is brought up to date on every
# build and the training runs again whenever its tov changed, before anything of the core
# compiles: what a build compiles always matches the profile (GCC refuses a function whose
# profile no longer fits it), and what it does not compile keeps the code it has.
#
# On for GCC release builds without sanitizers or fuzzing; -DTOV_PGO=OFF turns it off.

set(tov_pgo_default OFF)
if(CMAKE_CXX_COMPILER_ID STREQUAL "GNU" AND NOT SANITIZE AND NOT FUZZ AND
   CMAKE_BUILD_TYPE MATCHES "^(Release|RelWithDebInfo)$")
  set(tov_pgo_default ON)
endif()
option(TOV_PGO "Optimize the interpreter with a profile of the benchmark workloads" ${tov_pgo_default})

if(TOV_PGO)
  include(ExternalProject)
  set(tov_pgo_root ${CMAKE_BINARY_DIR}/pgo)
  set(tov_pgo_data ${tov_pgo_root}/data)
  # Object paths are the same in both trees once each tree's own prefix is taken off. The
  # counters are updated atomically: the interpreter runs on a thread of its own. The
  # instrumented code misleads GCC's buffer-size warnings, which the real build keeps.
  set(tov_pgo_generate
      "-fprofile-generate=${tov_pgo_data} -fprofile-update=atomic -fprofile-prefix-path=${tov_pgo_root}/build -Wno-stringop-overflow")
  ExternalProject_Add(tov_pgo_build
    SOURCE_DIR ${CMAKE_SOURCE_DIR}
    BINARY_DIR ${tov_pgo_root}/build
    STAMP_DIR ${tov_pgo_root}/stamp
    TMP_DIR ${tov_pgo_root}/tmp
    CMAKE_ARGS -DTOV_PGO=OFF -DWERROR=OFF -DCMAKE_BUILD_TYPE=${CMAKE_BUILD_TYPE}
               -DCMAKE_CXX_COMPILER=${CMAKE_CXX_COMPILER} -DCMAKE_C_COMPILER=${CMAKE_C_COMPILER}
               -DCMAKE_CXX_FLAGS=${tov_pgo_generate}
               -DCMAKE_EXE_LINKER_FLAGS=-fprofile-generate
    BUILD_COMMAND ${CMAKE_COMMAND} --build <BINARY_DIR> --target tov
    BUILD_ALWAYS ON
    BUILD_BYPRODUCTS ${tov_pgo_root}/build/tov
    INSTALL_COMMAND ""
    USES_TERMINAL_BUILD ON)
  add_custom_command(OUTPUT ${tov_pgo_root}/trained
    COMMAND ${CMAKE_COMMAND} -DTOV=${tov_pgo_root}/build/tov -DSOURCE=${CMAKE_SOURCE_DIR}
            -DDATA=${tov_pgo_data} -P ${CMAKE_SOURCE_DIR}/tools/pgo/train.cmake
    COMMAND ${CMAKE_COMMAND} -E touch ${tov_pgo_root}/trained
    DEPENDS ${tov_pgo_root}/build/tov ${CMAKE_SOURCE_DIR}/tools/pgo/train.cmake
            ${CMAKE_SOURCE_DIR}/tools/pgo/lines.tov
    COMMENT "Training the interpreter's profile"
    USES_TERMINAL)
  add_custom_target(tov_pgo_training DEPENDS ${tov_pgo_root}/trained)
  add_dependencies(tov_pgo_training tov_pgo_build)
  set(tov_pgo_use -fprofile-use=${tov_pgo_data} -fprofile-partial-training
      -fprofile-prefix-path=${CMAKE_BINARY_DIR} -Wno-missing-profile)
endif()

# Compiles `target` from the profile, once the training has left it.
function(tov_profile_guided target)
  if(TOV_PGO)
    target_compile_options(${target} PRIVATE ${tov_pgo_use})
    add_dependencies(${target} tov_pgo_training)
  endif()
endfunction()

# Configures the fuzz and benchmark builds (no compiling) into OUT, so that a
# source file that moved or was renamed fails the test command instead of the
# next person who runs scripts/fuzz.sh or scripts/bench.sh.
#   cmake -DSRC=<source> -DOUT=<folder> -DGENERATOR=<generator> -P ConfigureCheck.cmake
foreach(build fuzz bench)
  if(build STREQUAL "fuzz")
    set(options -DMILK_FUZZ=ON -DMILK_FUZZ_CONFIGURE_ONLY=ON)
  else()
    set(options -DMILK_BENCH=ON)
  endif()
  execute_process(
    COMMAND ${CMAKE_COMMAND} -S ${SRC} -B ${OUT}/${build} -G ${GENERATOR} ${options}
    RESULT_VARIABLE failed OUTPUT_VARIABLE out ERROR_VARIABLE err)
  if(failed)
    message(FATAL_ERROR "The ${build} build does not configure:\n${out}\n${err}")
  endif()
  message(STATUS "The ${build} build configures")
endforeach()

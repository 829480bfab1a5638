# Prints the command of each test of a build folder that carries a label, one line
# a test, its words separated by tabs. Needs nothing but CMake and CTest.
#   cmake -DBUILD_DIR=build/test -DLABEL=permissions -P scripts/tests-with-label.cmake
if(NOT BUILD_DIR OR NOT LABEL)
  message(FATAL_ERROR "usage: cmake -DBUILD_DIR=folder -DLABEL=label -P ${CMAKE_CURRENT_LIST_FILE}")
endif()
execute_process(
  COMMAND ${CMAKE_CTEST_COMMAND} --test-dir ${BUILD_DIR} -L "^${LABEL}$" --show-only=json-v1
  OUTPUT_VARIABLE json
  RESULT_VARIABLE status)
if(NOT status EQUAL 0)
  message(FATAL_ERROR "ctest could not list the tests of ${BUILD_DIR}")
endif()
string(JSON count LENGTH "${json}" tests)
if(count EQUAL 0)
  message(FATAL_ERROR "no test of ${BUILD_DIR} carries the label ${LABEL}")
endif()
math(EXPR last "${count} - 1")
foreach(i RANGE ${last})
  string(JSON words LENGTH "${json}" tests ${i} command)
  math(EXPR lastWord "${words} - 1")
  set(line "")
  foreach(j RANGE ${lastWord})
    string(JSON word GET "${json}" tests ${i} command ${j})
    if(j EQUAL 0)
      set(line "${word}")
    else()
      string(APPEND line "\t${word}")
    endif()
  endforeach()
  # message() writes to standard error; the list goes to standard output.
  execute_process(COMMAND ${CMAKE_COMMAND} -E echo "${line}")
endforeach()

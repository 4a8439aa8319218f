# Runs the layer check over a fixture and holds it to what it must say: exactly the expected
# problems, and a failing exit.
execute_process(COMMAND ${PYTHON} ${CHECK} ${MAP} ${SOURCES}
                OUTPUT_VARIABLE said RESULT_VARIABLE status WORKING_DIRECTORY ${CMAKE_CURRENT_LIST_DIR})
file(READ ${EXPECTED} expected)
if(NOT status EQUAL 1)
  message(FATAL_ERROR "the check exited with ${status}, not 1; it said:\n${said}")
endif()
if(NOT said STREQUAL expected)
  message(FATAL_ERROR "the check said:\n${said}\nnot:\n${expected}")
endif()

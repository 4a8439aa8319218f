# Plays a script from a data directory whose store holds 9990 coins, checks its output as
# the match scripts are checked, then asks the operator's payout tool what the game's own
# database holds.
file(REMOVE_RECURSE ${DATA_DIR})
file(MAKE_DIRECTORY ${DATA_DIR})
file(WRITE ${DATA_DIR}/preferences.json "{\"coin\": 9990}")
execute_process(COMMAND ${CMAKE_COMMAND} -DLUDO=${LUDO} -DSCRIPT=${SCRIPT} -DDATA_DIR=${DATA_DIR} -DKEEP_DATA=ON -DONCE=ON
                        -P ${MATCH_SCRIPTS}/run_script.cmake
                RESULT_VARIABLE rc OUTPUT_VARIABLE out ERROR_VARIABLE err)
if(NOT rc EQUAL 0)
  message(FATAL_ERROR "the script failed\n${out}${err}")
endif()
execute_process(COMMAND ${SERVER} payouts list --json --storage ${DATA_DIR}/online.db
                OUTPUT_VARIABLE listed ERROR_VARIABLE err RESULT_VARIABLE rc)
if(NOT rc EQUAL 0)
  message(FATAL_ERROR "payouts list exited with ${rc}\n${err}")
endif()
foreach(expect "\"coin\": *\"10000\"" "\"method\": *\"paypal\"" "\"number\": *\"rahim.pay@example.com\""
               "\"email\": *\"rahim@example.com\"")
  if(NOT listed MATCHES "${expect}")
    message(FATAL_ERROR "payouts list does not show ${expect}:\n${listed}")
  endif()
endforeach()

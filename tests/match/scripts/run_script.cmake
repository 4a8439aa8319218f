# Runs one script in the scripted mode and checks its output against the regular
# expressions of the .expect file beside it, one a line, each to be found after the one
# before. Output lines are flat JSON but for the position of `show`: match within a line
# with [^}]*. The script runs twice, passing over idle frames and running every frame:
# the two outputs must be the same to the byte.
foreach(mode IN ITEMS skipping every)
  file(REMOVE_RECURSE ${DATA_DIR})
  set(flags)
  if(mode STREQUAL every)
    set(flags --every-frame)
  endif()
  execute_process(COMMAND ${LUDO} --headless --script ${SCRIPT} --data-dir ${DATA_DIR} ${flags}
                  OUTPUT_VARIABLE out_${mode} ERROR_VARIABLE err RESULT_VARIABLE rc)
  if(NOT rc EQUAL 0)
    message(FATAL_ERROR "ludo ${flags} exited with ${rc}\n${err}\n${out_${mode}}")
  endif()
endforeach()
if(NOT out_skipping STREQUAL out_every)
  message(FATAL_ERROR "passing over idle frames changed the output\n--- skipping ---\n${out_skipping}\n--- every frame ---\n${out_every}")
endif()
set(out "${out_skipping}")
string(REGEX REPLACE "\\.script$" ".expect" expect_file ${SCRIPT})
file(STRINGS ${expect_file} expectations)
set(rest "${out}")
foreach(expect IN LISTS expectations)
  if(expect MATCHES "^#" OR expect STREQUAL "")
    continue()
  endif()
  string(REGEX MATCH "${expect}.*" found "${rest}")
  if(NOT found)
    message(FATAL_ERROR "expected, and not found in order: ${expect}\n--- output ---\n${out}")
  endif()
  string(REGEX REPLACE "^${expect}" "" rest "${found}")
endforeach()

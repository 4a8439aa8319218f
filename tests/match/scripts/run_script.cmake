# Runs one script in the scripted mode and checks its output against the regular
# expressions of the .expect file beside it, one a line: each must match within one output
# line, on a line after the one the expression before it matched. The script runs twice,
# passing over idle frames and running every frame: the two outputs must be the same to the
# byte. KEEP_DATA starts each run from what the data directory holds; ONCE runs it only once,
# for a script whose output differs from run to run (a new account's id).
if(KEEP_DATA)
  file(REMOVE_RECURSE ${DATA_DIR}.seed)
  file(COPY ${DATA_DIR}/ DESTINATION ${DATA_DIR}.seed)
endif()
set(modes skipping every)
if(ONCE)
  set(modes skipping)
endif()
foreach(mode IN LISTS modes)
  file(REMOVE_RECURSE ${DATA_DIR})
  if(KEEP_DATA)
    file(COPY ${DATA_DIR}.seed/ DESTINATION ${DATA_DIR})
  endif()
  set(flags)
  if(mode STREQUAL every)
    set(flags --every-frame)
  endif()
  execute_process(COMMAND ${LUDO} --headless --script ${SCRIPT} --data-dir ${DATA_DIR} ${flags}
                  OUTPUT_VARIABLE out_${mode} ERROR_VARIABLE err RESULT_VARIABLE rc)
  if(NOT rc EQUAL 0)
    message(FATAL_ERROR "ludo ${flags} exited with ${rc}
${err}
${out_${mode}}")
  endif()
endforeach()
if(NOT ONCE AND NOT out_skipping STREQUAL out_every)
  message(FATAL_ERROR "passing over idle frames changed the output
--- skipping ---
${out_skipping}
--- every frame ---
${out_every}")
endif()
set(out "${out_skipping}")
string(REGEX REPLACE "\\.script$" ".expect" expect_file ${SCRIPT})
file(STRINGS ${expect_file} expectations)
set(rest "${out}")
foreach(expect IN LISTS expectations)
  if(expect MATCHES "^#" OR expect STREQUAL "")
    continue()
  endif()
  set(found FALSE)
  while(NOT found AND NOT rest STREQUAL "")
    string(FIND "${rest}" "\n" end)
    if(end EQUAL -1)
      set(line "${rest}")
      set(rest "")
    else()
      string(SUBSTRING "${rest}" 0 ${end} line)
      math(EXPR next "${end} + 1")
      string(SUBSTRING "${rest}" ${next} -1 rest)
    endif()
    if(line MATCHES "${expect}")
      set(found TRUE)
    endif()
  endwhile()
  if(NOT found)
    message(FATAL_ERROR "expected, and not found in order: ${expect}\n--- output ---\n${out}")
  endif()
endforeach()

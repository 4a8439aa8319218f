# A library's headers are included by their path under src/ ("platform/engine/engine.h"), yet
# only by the targets that link that library: each library gets an include root of its own in
# the build tree, holding nothing but a link to its folder. No target sees src/ as a whole.
set(LUDO_SOURCE_ROOT ${CMAKE_CURRENT_LIST_DIR}/../src)
cmake_path(NORMAL_PATH LUDO_SOURCE_ROOT)

function(ludo_library_headers target)
  cmake_path(RELATIVE_PATH CMAKE_CURRENT_SOURCE_DIR BASE_DIRECTORY ${LUDO_SOURCE_ROOT} OUTPUT_VARIABLE folder)
  set(root ${CMAKE_BINARY_DIR}/include/${target})
  cmake_path(GET folder PARENT_PATH parent)
  file(MAKE_DIRECTORY ${root}/${parent})
  file(CREATE_LINK ${CMAKE_CURRENT_SOURCE_DIR} ${root}/${folder} SYMBOLIC)
  target_include_directories(${target} PUBLIC ${root})
endfunction()

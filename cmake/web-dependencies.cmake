# The WebAssembly build takes the game's C libraries from LUDO_WEB_PREFIX, where
# scripts/web/deps.sh built them from Debian's sources, under the target names that the
# desktop's find_package and pkg-config calls give. The archives are linked by path: a -l
# flag naming SDL2_ttf would make emscripten reach for its own port.
set(LUDO_WEB_PREFIX "" CACHE PATH "The libraries built for WebAssembly (scripts/web/deps.sh)")
if(NOT EXISTS ${LUDO_WEB_PREFIX}/lib/libSDL2.a)
  message(FATAL_ERROR "no WebAssembly libraries in '${LUDO_WEB_PREFIX}': build with scripts/build-web.sh")
endif()
set(web ${LUDO_WEB_PREFIX})

function(ludo_web_library target archive)
  add_library(${target} STATIC IMPORTED)
  set_target_properties(${target} PROPERTIES IMPORTED_LOCATION ${web}/lib/${archive}
    INTERFACE_INCLUDE_DIRECTORIES "${web}/include;${web}/include/SDL2")
  if(ARGN)
    set_target_properties(${target} PROPERTIES INTERFACE_LINK_LIBRARIES "${ARGN}")
  endif()
endfunction()

ludo_web_library(SDL2::SDL2 libSDL2.a)
ludo_web_library(ludo_web_zlib libz.a)
ludo_web_library(ludo_web_freetype libfreetype.a ludo_web_zlib)
ludo_web_library(ludo_web_harfbuzz libharfbuzz.a ludo_web_freetype)
ludo_web_library(SDL2_ttf::SDL2_ttf libSDL2_ttf.a SDL2::SDL2 ludo_web_harfbuzz ludo_web_freetype)
ludo_web_library(PNG::PNG libpng16.a ludo_web_zlib)
ludo_web_library(SQLite::SQLite3 libsqlite3.a)
ludo_web_library(PkgConfig::SODIUM libsodium.a)

# Header-only libraries from Debian's packages, copied beside the build so that no other
# host header is seen by the WebAssembly compiler.
set(headers ${CMAKE_BINARY_DIR}/web-headers)
file(COPY /usr/include/nlohmann /usr/include/CLI /usr/include/httplib.h DESTINATION ${headers})
foreach(target nlohmann_json::nlohmann_json CLI11::CLI11 PkgConfig::HTTPLIB)
  add_library(${target} INTERFACE IMPORTED)
  set_target_properties(${target} PROPERTIES INTERFACE_INCLUDE_DIRECTORIES ${headers})
endforeach()

# On the desktop these headers are in the compiler's own search path; here they are made so.
include_directories(SYSTEM ${web}/include ${web}/include/SDL2 ${headers})
# Every object of a threaded program is built for threads; the game throws and catches.
add_compile_options(-pthread -fexceptions)
# libc++ 13 has coroutines only in std::experimental (src/platform/engine/coroutine.h), which
# clang 14 takes with a deprecation warning.
add_compile_options($<$<COMPILE_LANGUAGE:CXX>:-Wno-deprecated-experimental-coroutine>)
add_link_options(-pthread -fexceptions)

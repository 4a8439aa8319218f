# The Android build makes, from their sources, the libraries that the desktop build takes from
# Debian, under the target names that the desktop's find_package and pkg-config calls give.
# android/fetch-deps.sh puts the sources in android/deps.
set(LUDO_ANDROID_DEPS ${CMAKE_CURRENT_LIST_DIR}/../../deps CACHE PATH "Sources of the game's libraries for Android")
get_filename_component(deps ${LUDO_ANDROID_DEPS} ABSOLUTE)
if(NOT EXISTS ${deps}/SDL/CMakeLists.txt)
  message(FATAL_ERROR "no library sources in ${deps}: run android/fetch-deps.sh first (docs/android.md)")
endif()

# The libraries build without the game's warnings-as-errors, and their headers are system headers
# (SYSTEM) to the game, so their warnings do not fail its build.
get_directory_property(ludo_compile_options COMPILE_OPTIONS)
set_directory_properties(PROPERTIES COMPILE_OPTIONS "")

# SDL2 and its companions as shared libraries, which LudoActivity loads by name.
set(SDL_TEST OFF CACHE BOOL "" FORCE)
add_subdirectory(${deps}/SDL ${CMAKE_BINARY_DIR}/deps/SDL SYSTEM)
# TrueType and HarfBuzz from the copies SDL_ttf carries.
set(SDL2TTF_VENDORED ON CACHE BOOL "" FORCE)
set(SDL2TTF_SAMPLES OFF CACHE BOOL "" FORCE)
add_subdirectory(${deps}/SDL_ttf ${CMAKE_BINARY_DIR}/deps/SDL_ttf SYSTEM)
# Screenshots are written as PNG; nothing else is read or written. The game writes them with
# libpng itself, so SDL_image takes libpng (which it builds from its own copy, as PNG::PNG)
# rather than stb_image.
set(SDL2IMAGE_VENDORED ON CACHE BOOL "" FORCE)
set(SDL2IMAGE_SAMPLES OFF CACHE BOOL "" FORCE)
set(SDL2IMAGE_BACKEND_STB OFF CACHE BOOL "" FORCE)
foreach(format AVIF JPG JXL TIF WEBP)
  set(SDL2IMAGE_${format} OFF CACHE BOOL "" FORCE)
endforeach()
add_subdirectory(${deps}/SDL_image ${CMAKE_BINARY_DIR}/deps/SDL_image SYSTEM)
# Its headers, pnglibconf.h among them, for the game's own use.
target_include_directories(png_static SYSTEM INTERFACE ${deps}/SDL_image/external/libpng
                           ${CMAKE_BINARY_DIR}/deps/SDL_image/external/libpng)

set(JSON_BuildTests OFF CACHE BOOL "" FORCE)
add_subdirectory(${deps}/json ${CMAKE_BINARY_DIR}/deps/json SYSTEM)

add_library(ludo_sqlite3 STATIC ${deps}/sqlite/sqlite3.c)
set_target_properties(ludo_sqlite3 PROPERTIES SYSTEM ON)
target_include_directories(ludo_sqlite3 PUBLIC ${deps}/sqlite)
target_compile_definitions(ludo_sqlite3 PRIVATE SQLITE_DQS=0 SQLITE_OMIT_LOAD_EXTENSION)
add_library(SQLite::SQLite3 ALIAS ludo_sqlite3)

# libsodium builds with its own Android script (fetch-deps.sh runs it) into one folder per ABI.
set(sodium_abi_arm64-v8a armv8-a+crypto)
set(sodium_abi_x86_64 westmere)
set(sodium ${deps}/libsodium/libsodium-android-${sodium_abi_${ANDROID_ABI}})
if(NOT EXISTS ${sodium}/lib/libsodium.a)
  message(FATAL_ERROR "no libsodium for ${ANDROID_ABI} in ${sodium}: run android/fetch-deps.sh")
endif()
add_library(PkgConfig::SODIUM STATIC IMPORTED)
set_target_properties(PkgConfig::SODIUM PROPERTIES
  IMPORTED_LOCATION ${sodium}/lib/libsodium.a
  INTERFACE_INCLUDE_DIRECTORIES ${sodium}/include)

# cpp-httplib as the single header (plain HTTP: no OpenSSL on the device build).
add_library(PkgConfig::HTTPLIB INTERFACE IMPORTED)
set_target_properties(PkgConfig::HTTPLIB PROPERTIES INTERFACE_INCLUDE_DIRECTORIES ${deps}/cpp-httplib)

# CLI11, header-only.
add_library(CLI11::CLI11 INTERFACE IMPORTED)
set_target_properties(CLI11::CLI11 PROPERTIES INTERFACE_INCLUDE_DIRECTORIES ${deps}/CLI11/include)

set_directory_properties(PROPERTIES COMPILE_OPTIONS "${ludo_compile_options}")

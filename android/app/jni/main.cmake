# SDLActivity loads libmain.so and calls its SDL_main: the desktop's main(), which SDL_main.h
# renames and gives C linkage when it is included first.
add_library(main SHARED ${CMAKE_SOURCE_DIR}/src/app/main.cpp)
target_compile_options(main PRIVATE -include SDL_main.h)
target_link_libraries(main PRIVATE ludo_app ludo_sdl SDL2::SDL2 android log)

#pragma once

#include <SDL.h>

#include <filesystem>
#include <string>

namespace sdl {

// Writes an RGBA surface as an 8-bit RGBA PNG with libpng's defaults, the bytes SDL_image would
// write, without loading SDL_image and the image codecs it brings at start-up.
bool WritePng(SDL_Surface* surface, const std::filesystem::path& png, std::string& error);

}  // namespace sdl

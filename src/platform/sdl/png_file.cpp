/*
 * Encodes an SDL surface as a PNG with libpng, writing through an SDL file stream. WritePng sees
 * to the pixel format, the file and the row pointers, then calls Encode, which runs libpng and is
 * where its errors land.
 */
#include "png_file.h"

#include <png.h>

#include <csetjmp>
#include <vector>

#include "offscreen.h"

namespace sdl {
namespace {

void WriteData(png_structp png, png_bytep data, png_size_t size) {
    SDL_RWwrite(static_cast<SDL_RWops*>(png_get_io_ptr(png)), data, size, 1);
}

// libpng's default flush takes its stream for a C FILE, which this one is not, so an empty
// function is handed over instead.
void Flush(png_structp) {}

// Kept free of objects with destructors: libpng leaves it by longjmp on an error.
bool Encode(SDL_Surface* rgba, SDL_RWops* out, png_bytep* rows) {
    png_structp png = png_create_write_struct(PNG_LIBPNG_VER_STRING, nullptr, nullptr, nullptr);
    if (!png) return false;
    png_infop info = png_create_info_struct(png);
    // An error in a later libpng call comes back here with a non-zero value. `png` and `info` are
    // not changed after this line, so both still hold what has to be freed.
    if (!info || setjmp(png_jmpbuf(png))) {
        png_destroy_write_struct(&png, info ? &info : nullptr);
        return false;
    }
    png_set_write_fn(png, out, WriteData, Flush);
    png_set_IHDR(png, info, static_cast<png_uint_32>(rgba->w), static_cast<png_uint_32>(rgba->h), 8,
                 PNG_COLOR_TYPE_RGB_ALPHA, PNG_INTERLACE_NONE, PNG_COMPRESSION_TYPE_DEFAULT, PNG_FILTER_TYPE_DEFAULT);
    png_set_rows(png, info, rows);
    png_write_png(png, info, PNG_TRANSFORM_IDENTITY, nullptr);
    png_destroy_write_struct(&png, &info);
    return true;
}

}  // namespace

bool WritePng(SDL_Surface* surface, const std::filesystem::path& png, std::string& error) {
    UniqueSurface converted;
    SDL_Surface* rgba = surface;
    if (surface->format->format != SDL_PIXELFORMAT_RGBA32) {
        converted.reset(SDL_ConvertSurfaceFormat(surface, SDL_PIXELFORMAT_RGBA32, 0));
        rgba = converted.get();
    }
    // A failed conversion leaves `rgba` null and takes the same way out as a file that cannot be
    // opened.
    SDL_RWops* out = rgba ? SDL_RWFromFile(png.string().c_str(), "wb") : nullptr;
    if (!out) {
        error = "cannot write " + png.string() + ": " + SDL_GetError();
        return false;
    }
    if (SDL_MUSTLOCK(rgba)) SDL_LockSurface(rgba);
    std::vector<png_bytep> rows(static_cast<std::size_t>(rgba->h));
    // Rows are found by the pitch, which may be more than 4 bytes times the width.
    for (int y = 0; y < rgba->h; ++y) rows[static_cast<std::size_t>(y)] = static_cast<png_bytep>(rgba->pixels) + y * rgba->pitch;
    const bool encoded = Encode(rgba, out, rows.data());
    if (SDL_MUSTLOCK(rgba)) SDL_UnlockSurface(rgba);
    // Closed whether or not the encoding worked; buffered bytes may fail to reach the disk as late
    // as this, so the result counts.
    const bool closed = SDL_RWclose(out) == 0;
    if (!encoded || !closed) {
        error = "cannot write " + png.string() + ": " + (encoded ? SDL_GetError() : "the PNG encoder failed");
        return false;
    }
    return true;
}

}  // namespace sdl

/*
 * Writes the same surfaces with the game's PNG writer and with SDL_image and expects identical
 * files, then checks what the writer reports when the file cannot be created. Everything is
 * written inside a temporary directory.
 */
#include <gtest/gtest.h>

#include <SDL_image.h>

#include <fstream>
#include <iterator>

#include "platform/sdl/png_file.h"
#include "sdl_fixture.h"
#include "support/temp_dir.h"

namespace {

// A file that cannot be opened gives an empty vector, and two of those would compare equal, so
// both writes are asserted before the bytes are compared.
std::vector<char> Bytes(const std::filesystem::path& file) {
    std::ifstream in(file, std::ios::binary);
    return {std::istreambuf_iterator<char>(in), std::istreambuf_iterator<char>()};
}

// Fills a surface with a pattern that changes in every channel, the alpha too.
sdl::UniqueSurface Pattern(int w, int h, Uint32 format) {
    sdl::UniqueSurface s(SDL_CreateRGBSurfaceWithFormat(0, w, h, 32, format));
    for (int y = 0; y < h; ++y)
        for (int x = 0; x < w; ++x) {
            // The casts wrap at 256: at x = 40 the red is 280 - 256 = 24. Alpha falls from 255 as
            // x + y grows and starts over at 256.
            const Uint32 v = SDL_MapRGBA(s->format, static_cast<Uint8>(x * 7), static_cast<Uint8>(y * 13),
                                         static_cast<Uint8>((x ^ y) * 3), static_cast<Uint8>(255 - (x + y) % 256));
            // Rows are found by the pitch, which may be wider than w * 4. The four bytes copied
            // call for a 32-bit format.
            std::memcpy(static_cast<Uint8*>(s->pixels) + y * s->pitch + x * 4, &v, 4);
        }
    return s;
}

// Screenshots stay byte for byte what SDL_image wrote before the game wrote them itself.
TEST(PngFileTest, AScreenshotHasTheBytesSdlImageWritesForTheSameSurface) {
    testing_support::TempDir dir;
    struct Case {
        const char* what;
        sdl::UniqueSurface surface;
    };
    Case cases[] = {
        {"a frame-sized RGBA surface", Pattern(720, 1280, SDL_PIXELFORMAT_RGBA32)},
        {"an odd size", Pattern(37, 5, SDL_PIXELFORMAT_RGBA32)},
        {"another pixel format, converted", Pattern(64, 48, SDL_PIXELFORMAT_ARGB8888)},
        {"one pixel", Pattern(1, 1, SDL_PIXELFORMAT_RGBA32)},
    };
    for (const auto& c : cases) {
        // Every case reuses these two names, so each write has to replace the file of the case
        // before.
        const auto ours = dir.path() / "ours.png", theirs = dir.path() / "theirs.png";
        std::string error;
        ASSERT_TRUE(sdl::WritePng(c.surface.get(), ours, error)) << c.what << ": " << error;
        ASSERT_EQ(IMG_SavePNG(c.surface.get(), theirs.string().c_str()), 0) << c.what;
        EXPECT_EQ(Bytes(ours), Bytes(theirs)) << c.what;
    }
}

TEST(PngFileTest, AFileThatCannotBeMadeIsAnErrorThatNamesIt) {
    testing_support::TempDir dir;
    // Nothing creates the "missing" directory, so the file cannot be opened.
    const auto png = dir.path() / "missing" / "shot.png";
    const auto surface = Pattern(4, 4, SDL_PIXELFORMAT_RGBA32);
    std::string error;
    EXPECT_FALSE(sdl::WritePng(surface.get(), png, error));
    // Searching from position 0 matches only at the start, which leaves the reason after the colon
    // free.
    EXPECT_EQ(error.rfind("cannot write " + png.string() + ": ", 0), 0u) << error;
    EXPECT_FALSE(std::filesystem::exists(png));
}

}  // namespace

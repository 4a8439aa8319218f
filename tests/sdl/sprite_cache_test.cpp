#include <gtest/gtest.h>

#include <vector>

#include "platform/sdl/sprite_cache.h"

namespace {

sdl::UniqueSurface Pixel(SDL_Color c) {
    sdl::UniqueSurface s(SDL_CreateRGBSurfaceWithFormat(0, 1, 1, 32, SDL_PIXELFORMAT_ARGB8888));
    *static_cast<Uint32*>(s->pixels) = SDL_MapRGBA(s->format, c.r, c.g, c.b, 255);
    return s;
}

// `colour` at `alpha` blended over an opaque `ground`, as a blend rounds it.
SDL_Color Over(SDL_Color colour, int alpha, int ground) {
    auto mix = [&](int v) { return static_cast<Uint8>((v * alpha + ground * (255 - alpha) + 127) / 255); };
    return {mix(colour.r), mix(colour.g), mix(colour.b), 255};
}

SDL_Color Over(SDL_Color colour, int alpha, SDL_Color ground) {
    auto mix = [&](int v, int g) { return static_cast<Uint8>((v * alpha + g * (255 - alpha) + 127) / 255); };
    return {mix(colour.r, ground.r), mix(colour.g, ground.g), mix(colour.b, ground.b), 255};
}

// A pixel of a shape, seen over black and over white, becomes one of straight colour and
// coverage that, blended over any other ground, gives what the shape gives there.
TEST(MatteTest, APixelSeenOverBlackAndWhiteBlendsOverAnyGroundAsTheShapeDoes) {
    const struct {
        SDL_Color colour;
        int alpha;
    } cases[] = {
        {{220, 50, 47, 255}, 255}, {{220, 50, 47, 255}, 128}, {{0, 0, 0, 255}, 70},
        {{255, 255, 255, 255}, 80}, {{40, 110, 220, 255}, 12}, {{40, 110, 220, 255}, 0},
    };
    const SDL_Color grounds[] = {{24, 32, 56, 255}, {250, 248, 240, 255}, {46, 160, 67, 255}};
    for (const auto& c : cases) {
        const auto matte = sdl::Matte(Pixel(Over(c.colour, c.alpha, 0)).get(), Pixel(Over(c.colour, c.alpha, 255)).get());
        ASSERT_TRUE(matte);
        SDL_Color m{};
        SDL_GetRGBA(*static_cast<Uint32*>(matte->pixels), matte->format, &m.r, &m.g, &m.b, &m.a);
        EXPECT_NEAR(m.a, c.alpha, 1) << "alpha " << c.alpha;
        if (c.alpha == 255) {
            EXPECT_TRUE(m.r == c.colour.r && m.g == c.colour.g && m.b == c.colour.b);
        }
        for (const auto& ground : grounds) {
            const SDL_Color want = Over(c.colour, c.alpha, ground), got = Over(m, m.a, ground);
            EXPECT_NEAR(got.r, want.r, 2) << "alpha " << c.alpha;
            EXPECT_NEAR(got.g, want.g, 2) << "alpha " << c.alpha;
            EXPECT_NEAR(got.b, want.b, 2) << "alpha " << c.alpha;
        }
    }
}

// A sprite keeps only the pixels its shape covers: the smallest rectangle of every pixel with
// any alpha, none for a surface with nothing on it.
TEST(MatteTest, ASpriteKeepsTheRectangleOfThePixelsItsShapeCovers) {
    const struct {
        std::vector<SDL_Point> touched;
        SDL_Rect covered;
    } cases[] = {
        {{}, {0, 0, 0, 0}},
        {{{3, 4}}, {3, 4, 1, 1}},
        {{{1, 6}, {7, 2}}, {1, 2, 7, 5}},
        {{{0, 0}, {9, 9}}, {0, 0, 10, 10}},
    };
    for (const auto& c : cases) {
        sdl::UniqueSurface s(SDL_CreateRGBSurfaceWithFormat(0, 10, 10, 32, SDL_PIXELFORMAT_ARGB8888));
        SDL_FillRect(s.get(), nullptr, SDL_MapRGBA(s->format, 255, 255, 255, 0));
        for (const auto& p : c.touched) {
            const SDL_Rect one{p.x, p.y, 1, 1};
            SDL_FillRect(s.get(), &one, SDL_MapRGBA(s->format, 0, 0, 0, 1));
        }
        const SDL_Rect got = sdl::Covered(s.get());
        EXPECT_TRUE(SDL_RectEquals(&got, &c.covered)) << got.x << "," << got.y << " " << got.w << "x" << got.h;
    }
}

}  // namespace

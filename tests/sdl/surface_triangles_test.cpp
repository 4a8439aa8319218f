/*
 * Compares, byte for byte, what the project's own triangle filling puts into a surface with what
 * SDL's software renderer puts there. Both sides get the same drawing on equal surfaces, and the
 * side under test is also handed its surface so that it can write the pixels directly. One test
 * feeds random meshes over noise, with the seed deciding picture, shapes and clip, so a failing
 * case can be repeated from its message. The other draws a game-like scene through two long-lived
 * renderers, so whatever they keep between frames is compared too.
 */
#include <gtest/gtest.h>

#include <cmath>
#include <random>

#include "platform/sdl/contours.h"
#include "platform/sdl/mesh.h"
#include "platform/sdl/renderer.h"
#include "platform/sdl/surface_triangles.h"
#include "sdl_fixture.h"

namespace {

using sdl_testing::kBlue;
using sdl_testing::kGreen;
using sdl_testing::kNight;
using sdl_testing::kRed;

// A software renderer on a surface of a given format, with a noisy picture to draw over, so
// that every blended pixel shows how it was blended.
struct Target {
    // The surface is declared before the renderer and so exists when the renderer is created on
    // it; swapping the two members would break that.
    Target(Uint32 format, unsigned seed)
        : surface(SDL_CreateRGBSurfaceWithFormat(0, 300, 200, 32, format)),
          renderer(SDL_CreateSoftwareRenderer(surface.get())) {
        std::mt19937 random(seed);
        auto* p = static_cast<Uint32*>(surface->pixels);
        // Where the format keeps alpha in the top byte, it is forced to 255 so the ground is
        // opaque. Without alpha the mask is 0 and the spare byte stays noisy. Indexing by width
        // alone works because a row of 300 four-byte pixels has no padding.
        for (int i = 0; i < surface->w * surface->h; ++i) p[i] = random() | (surface->format->Amask & 0xff000000u);
    }
    // The renderer goes first, while the surface it draws into still exists; the surface is freed
    // after this body.
    ~Target() { SDL_DestroyRenderer(renderer); }
    std::vector<Uint8> Pixels() {
        // SDL may hold drawing back in a queue, so the bytes are complete only after a flush.
        SDL_RenderFlush(renderer);
        auto* p = static_cast<Uint8*>(surface->pixels);
        return {p, p + surface->h * surface->pitch};
    }
    sdl::UniqueSurface surface;
    SDL_Renderer* renderer;
};

// Shapes of every kind the renderer makes: feathered fans, bands, sectors, upright
// rectangles of two triangles, opaque and see-through, whole or cut by the edge and the clip.
void AddShapes(sdl::Mesh& mesh, std::mt19937& random) {
    // Centres run from -20 to 320 across and, scaled by 0.7, from -14 to 224 down, so on a 300 by
    // 200 surface some shapes hang over an edge or miss it.
    std::uniform_real_distribution<float> place(-20, 320), size(2, 70), angle(0, 6.3f);
    std::uniform_int_distribution<int> channel(0, 255), kind(0, 3);
    for (int n = 0; n < 12; ++n) {
        // Shapes 0, 3, 6 and 9 are opaque; the rest take a random alpha, which may be 0 or 255 as
        // well.
        const SDL_Color colour{static_cast<Uint8>(channel(random)), static_cast<Uint8>(channel(random)),
                               static_cast<Uint8>(channel(random)),
                               static_cast<Uint8>(n % 3 == 0 ? 255 : channel(random))};
        const SDL_FPoint c{place(random), place(random) * 0.7f};
        const float r = size(random), turn = angle(random);
        std::vector<SDL_FPoint> outer, inner;
        // From 6 corners for the first shape to 39 for the twelfth, so both coarse and fine
        // outlines occur.
        const int segments = 6 + n * 3;
        for (int i = 0; i < segments; ++i) {
            const float a = turn + 6.2831853f * static_cast<float>(i) / static_cast<float>(segments);
            outer.push_back({c.x + r * std::cos(a), c.y + r * 0.8f * std::sin(a)});
            // The inner outline is the outer one at 0.6 of its size (0.48 is 0.6 times 0.8), point
            // for point, so the two lists pair up as a band.
            inner.push_back({c.x + r * 0.6f * std::cos(a), c.y + r * 0.48f * std::sin(a)});
        }
        switch (kind(random)) {
            case 0: mesh.Fill(c, outer, colour, static_cast<float>(n % 4)); break;
            case 1: mesh.Band(outer, inner, colour, static_cast<float>(n % 3)); break;
            // Takes the first half of the outline, rounded down: 4 points of 9.
            case 2: mesh.Sector(c, {outer.begin(), outer.begin() + segments / 2}, colour, 1.5f); break;
            default:
                // An upright square of side r with its corner at c, so the centre handed over is
                // half a side further on.
                mesh.Fill({c.x + r / 2, c.y + r / 2}, {{c.x, c.y}, {c.x + r, c.y}, {c.x + r, c.y + r}, {c.x, c.y + r}},
                          colour, 0);
                break;
        }
    }
}

TEST(SurfaceTrianglesTest, TrianglesFillTheVeryPixelsSdlsSoftwareRendererGivesThem) {
    SDL_version linked{};
    SDL_GetVersion(&linked);
    // The pixels are compared with those of SDL 2.26 only; with another version the test is
    // skipped.
    if (linked.major != 2 || linked.minor != 26) GTEST_SKIP() << "with this SDL, SDL fills the triangles itself";
    {
        Target target(SDL_PIXELFORMAT_RGB888, 1);
        // Alphas of 128, 255 and 0 at the corners make both colour and coverage change across the
        // triangle.
        const SDL_Vertex corners[] = {{{10, 10}, {255, 0, 0, 128}, {0, 0}},
                                      {{60, 12}, {0, 255, 0, 255}, {0, 0}},
                                      {{30, 70}, {0, 0, 255, 0}, {0, 0}}};
        const int order[] = {0, 1, 2};
        sdl::SurfaceTriangles triangles;
        SDL_SetRenderDrawBlendMode(target.renderer, SDL_BLENDMODE_BLEND);
        // Checked first because the comparison below would prove nothing if SDL filled the
        // triangles on both sides.
        ASSERT_TRUE(triangles.Draw(target.renderer, target.surface.get(), corners, 3, order, 3))
            << "the surface is filled here, not by SDL";
    }
    for (const Uint32 format : {SDL_PIXELFORMAT_RGBA32, SDL_PIXELFORMAT_RGB888, SDL_PIXELFORMAT_ARGB8888}) {
        for (unsigned seed = 1; seed <= 40; ++seed) {
            for (const bool rounded : {true, false}) {
                // The same seed gives both targets the same noise, so any difference comes from
                // the filling.
                Target bySdl(format, seed), ours(format, seed);
                sdl::SurfaceTriangles triangles;
                std::mt19937 random(seed);
                sdl::Mesh mesh;
                mesh.SetRoundToPixels(rounded);
                AddShapes(mesh, random);
                // The left edge moves with the seed, from 3 at seed 1 to 87 at seed 29 and back to
                // 0 at seed 30. Only odd seeds use the clip.
                const SDL_Rect clip{static_cast<int>(seed * 3) % 90, 10, 200, 150};
                sdl::DrawCalls calls;
                calls.SetBlend(SDL_BLENDMODE_BLEND);
                if (seed % 2) calls.SetClip(&clip);
                mesh.Flush(calls);
                // Copied before either run, so both renderers replay the same calls.
                sdl::DrawCalls again = calls;
                calls.Run(bySdl.renderer);
                // The surface and the filler are the only difference from the run above, which
                // leaves the triangles to SDL.
                again.Run(ours.renderer, ours.surface.get(), &triangles);
                ASSERT_EQ(ours.Pixels(), bySdl.Pixels())
                    << SDL_GetPixelFormatName(format) << " seed " << seed << (rounded ? " rounded" : "");
            }
        }
    }
}

// Adds nothing to the fixture; it gives the test below a suite name of its own.
class SurfaceRendererTest : public sdl_testing::SdlTest {};

// The game's drawing, frame after frame in a turn (the die tumbling, a token walking, the
// frame turning, a marker breathing), into a window-like surface and into a screenshot's.
TEST_F(SurfaceRendererTest, FramesDrawnIntoTheSurfaceHaveThePixelsSdlGivesThem) {
    Shape("background", 360, 640, 720, 1280, kNight);
    Shape("board", 360, 640, 600, 600, {250, 248, 240, 255}, engine::Shape::RoundedRect).appearance.cornerRadius = 20;
    auto& frame = Shape("frame", 150, 200, 150, 150, kRed, engine::Shape::Star, 1);
    frame.appearance.stroke = {120, 90, 20, 255};
    frame.appearance.strokeWidth = 2;
    auto& token = Shape("token", 300, 600, 40, 40, kBlue, engine::Shape::Token, 2);
    token.appearance.text = "1";
    token.AddComponent<engine::Button>();
    Shape("marker", 420, 700, 50, 50, {255, 255, 255, 255}, engine::Shape::Ring, 3).appearance.strokeWidth = 5;
    auto& label = Shape("label", 360, 1100, 500, 80, {0, 0, 0, 0}, engine::Shape::None, 2);
    label.AddComponent<engine::Label>("RED PLAYER 1");
    Shape("die", 500, 1000, 100, 100, {255, 255, 255, 255}, engine::Shape::DieFace, 3).appearance.variant = 0;
    Shape("panel", 200, 900, 220, 120, kGreen, engine::Shape::RoundedRect, 1).appearance.cornerRadius = 18;
    Shape("arrow", 560, 420, 90, 60, kRed, engine::Shape::Triangle, 1);

    // The first two sizes have the scene's 9 to 16 shape, at 0.5625 of its size and at full size;
    // 500 by 700 has other proportions.
    for (const auto& size : {SDL_Point{405, 720}, SDL_Point{720, 1280}, SDL_Point{500, 700}}) {
        for (const bool window : {true, false}) {
            const Uint32 format = window ? SDL_PIXELFORMAT_RGB888 : SDL_PIXELFORMAT_RGBA32;
            sdl::UniqueSurface a(SDL_CreateRGBSurfaceWithFormat(0, size.x, size.y, 32, format));
            sdl::UniqueSurface b(SDL_CreateRGBSurfaceWithFormat(0, size.x, size.y, 32, format));
            SDL_Renderer* bySdl = SDL_CreateSoftwareRenderer(a.get());
            SDL_Renderer* direct = SDL_CreateSoftwareRenderer(b.get());
            {
                // Both renderers live in this block so that they are gone before the SDL renderers
                // they draw with are destroyed.
                sdl::Renderer plain(bySdl, &engine_.log(), window ? format : 0);
                sdl::Renderer fast(direct, &engine_.log(), window ? format : 0);
                // The one thing that sets the fast renderer apart from the plain one.
                fast.SetSurface(b.get());
                for (int f = 0; f < 12; ++f) {
                    // Over twelve frames the star turns from 0 to 143 degrees and the token goes
                    // from (300, 600) to about (380, 566), mostly landing between whole pixels.
                    frame.rotation = 13.0f * static_cast<float>(f);
                    token.SetPosition({300 + 7.3f * static_cast<float>(f), 600 - 3.1f * static_cast<float>(f), 0});
                    // Built once a frame and drawn by both, so they cannot differ in what they are
                    // asked to draw.
                    const auto items = sdl::BuildDrawList(scene(), nullptr, 0.05 * f);
                    plain.Draw(items, size.x, size.y);
                    fast.Draw(items, size.x, size.y);
                    SDL_RenderFlush(bySdl);
                    SDL_RenderFlush(direct);
                    // Compares whole rows, including any byte the format leaves unused. One pitch
                    // serves for both, as the surfaces have the same size and format.
                    ASSERT_EQ(0, std::memcmp(a->pixels, b->pixels, static_cast<std::size_t>(a->pitch) * a->h))
                        << size.x << "x" << size.y << (window ? " window" : " screenshot") << " frame " << f;
                }
            }
            SDL_DestroyRenderer(bySdl);
            SDL_DestroyRenderer(direct);
        }
    }
}

}  // namespace

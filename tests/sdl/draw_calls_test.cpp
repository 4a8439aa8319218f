/*
 * Checks two pieces of the SDL drawing code: the key that sums up a recorded sequence of draw
 * calls, and the cache that keeps parts of a rendered picture under such keys. The key tests need
 * no renderer; they record one shared start, append to it and compare the resulting keys. The
 * cache test draws on a 64 by 64 software target, keeps parts, paints over them and reads the
 * surface's memory to see what comes back.
 */
#include <gtest/gtest.h>

#include <functional>

#include "platform/sdl/draw_calls.h"
#include "platform/sdl/offscreen.h"
#include "platform/sdl/region_cache.h"
#include "sdl_fixture.h"

namespace {

// A few calls of every kind, one argument of them changed by `change`.
std::uint64_t KeyOf(const std::function<void(sdl::DrawCalls&)>& change = nullptr) {
    sdl::DrawCalls calls;
    const SDL_Rect clip{1, 2, 30, 40};
    calls.SetClip(&clip);
    calls.SetBlend(SDL_BLENDMODE_BLEND);
    calls.SetColor({10, 20, 30, 255});
    calls.FillRect({3, 4, 5, 6});
    calls.Vertices({{{1, 1}, {255, 0, 0, 255}, {0, 0}}, {{9, 1}, {255, 0, 0, 255}, {0, 0}},
                    {{1, 9}, {255, 0, 0, 128}, {0, 0}}});
    const int triangle[] = {0, 1, 2};
    calls.Geometry(triangle, 3);
    calls.Copy(nullptr, 7, {0, 0, 4, 4}, {8, 8, 4, 4});
    // Runs after the shared calls, so a change appends to the sequence instead of altering it. Two
    // keys can then differ only through what was appended.
    if (change) change(calls);
    return calls.key();
}

TEST(DrawCallsTest, TheKeyChangesWithEveryCallAndArgumentAndOnlyWithThem) {
    EXPECT_EQ(KeyOf(), KeyOf());
    const struct {
        const char* what;
        std::function<void(sdl::DrawCalls&)> change;
    } changes[] = {
        {"one more fill", [](sdl::DrawCalls& c) { c.FillRect({3, 4, 5, 6}); }},
        {"a clip", [](sdl::DrawCalls& c) { const SDL_Rect r{1, 2, 30, 41}; c.SetClip(&r); }},
        {"no clip", [](sdl::DrawCalls& c) { c.SetClip(nullptr); }},
        {"a blend mode", [](sdl::DrawCalls& c) { c.SetBlend(SDL_BLENDMODE_NONE); }},
        {"a fractional rectangle", [](sdl::DrawCalls& c) { c.FillRectF({3, 4, 5, 6.5f}); }},
        {"a rotated copy", [](sdl::DrawCalls& c) { c.CopyRotated(nullptr, 7, {0, 0, 4, 4}, 0.5, {2, 2}); }},
        {"a note", [](sdl::DrawCalls& c) { c.Note(1); }},
    };
    // The extra fill repeats one already recorded, so a duplicate call must still move the key.
    // The clip differs from the first in its height alone, 41 against 40.
    for (const auto& c : changes) EXPECT_NE(KeyOf(c.change), KeyOf()) << c.what;
    // Calls that differ in one argument each, added after the same start, differ from each other.
    auto colour = [](Uint8 r) { return [r](sdl::DrawCalls& c) { c.SetColor({r, 20, 30, 255}); }; };
    EXPECT_NE(KeyOf(colour(10)), KeyOf(colour(11)));
    auto copy = [](std::uint64_t serial, int x) {
        return [serial, x](sdl::DrawCalls& c) { c.Copy(nullptr, serial, {0, 0, 4, 4}, {x, 8, 4, 4}); };
    };
    // Both copies pass a null texture, so the serial has to tell the textures apart.
    EXPECT_NE(KeyOf(copy(7, 8)), KeyOf(copy(8, 8))) << "another texture";
    EXPECT_NE(KeyOf(copy(7, 8)), KeyOf(copy(7, 9))) << "another place";
    auto vertex = [](float x, Uint8 alpha) {
        return [x, alpha](sdl::DrawCalls& c) {
            c.Vertices({{{x, 1}, {0, 0, 0, alpha}, {0, 0}}, {{9, 1}, {0, 0, 0, 255}, {0, 0}},
                        {{1, 9}, {0, 0, 0, 255}, {0, 0}}});
            const int triangle[] = {0, 1, 2};
            c.Geometry(triangle, 3);
        };
    };
    EXPECT_NE(KeyOf(vertex(1, 255)), KeyOf(vertex(2, 255))) << "a vertex moved";
    EXPECT_NE(KeyOf(vertex(1, 255)), KeyOf(vertex(1, 254))) << "a vertex's alpha";
}

struct Target : sdl_testing::SoftwareTarget {
    Target() : SoftwareTarget(64, 64) {}
    Uint32 Pixel(int x, int y) const {
        // The pitch counts bytes and a pixel takes four, so a row is pitch / 4 elements long: with
        // a pitch of 256, pixel (1, 1) is element 65.
        return static_cast<const Uint32*>(surface->pixels)[y * surface->pitch / 4 + x];
    }
    void Fill(const SDL_Rect& r, Uint8 red) {
        SDL_SetRenderDrawColor(renderer, red, 0, 0, 255);
        SDL_RenderFillRect(renderer, &r);
        // SDL may batch render commands; without the flush, Pixel could read the surface before
        // the fill lands in it.
        SDL_RenderFlush(renderer);
    }
};

TEST(RegionCacheTest, AKeptPartComesBackInPlaceAndTheLeastRecentlyUsedGoesFirst) {
    Target t;
    const SDL_Rect a{0, 0, 8, 8}, b{16, 16, 8, 8}, c{32, 32, 8, 8};
    // Room for two parts of 8 x 8.
    sdl::RegionCache cache(t.surface->format->format, 2 * 8 * 8 * 4);
    t.Fill(a, 100);
    cache.Keep(t.renderer, 1, a);
    t.Fill(b, 150);
    cache.Keep(t.renderer, 2, b);
    const Uint32 kept = t.Pixel(1, 1);
    // Painting over the part first makes sure the old colour can come only from the cache.
    t.Fill(a, 7);
    // This restore also counts as a use of key 1, which leaves key 2 as the oldest entry when a
    // third part needs room.
    ASSERT_TRUE(cache.Restore(t.renderer, 1, a));
    SDL_RenderFlush(t.renderer);
    EXPECT_EQ(t.Pixel(1, 1), kept);
    EXPECT_FALSE(cache.Restore(t.renderer, 1, b)) << "a key kept for another place";
    EXPECT_FALSE(cache.Restore(t.renderer, 3, a));
    t.Fill(c, 200);
    cache.Keep(t.renderer, 3, c);  // 2 was used longest ago
    EXPECT_EQ(cache.size(), 2u);
    EXPECT_FALSE(cache.Restore(t.renderer, 2, b));
    EXPECT_TRUE(cache.Restore(t.renderer, 1, a));
    EXPECT_TRUE(cache.Restore(t.renderer, 3, c));
}

}  // namespace

/*
 * Draws a list of items, letterboxed, through an SDL renderer, reusing pixels of earlier frames
 * where it can. Draw and Redraw lead to DrawFrame, which chooses how the unchanging leading items,
 * the backdrop, are reused and has DrawRegion paint each part. Items become sprite copies or
 * triangles: triangles gather in `mesh_`, other calls in the list `out_` points to, so the mesh is
 * flushed before a direct call to keep the painting order. Queued calls must have run before
 * pixels are read back.
 */
#include "renderer.h"

#include <algorithm>
#include <cmath>
#include <cstring>
#include <functional>
#include <numbers>
#include <utility>

#include "contours.h"

namespace sdl {
namespace {

using engine::Shape;
using Outline = std::function<std::vector<Point>(float inset)>;

constexpr SDL_Color kShadow{0, 0, 0, 70};
constexpr SDL_Color kVeil{kDisabledVeil.r, kDisabledVeil.g, kDisabledVeil.b, kDisabledVeil.a};
constexpr SDL_Color kPressShade{0, 0, 0, 56};
constexpr SDL_Color kDarkEdge{30, 28, 26, 255};
// In canvas units; it does not grow with the item's scale.
constexpr float kFieldPadding = 14;

SDL_Color ToSdl(engine::Color c) { return {c.r, c.g, c.b, c.a}; }

SDL_Color Shade(SDL_Color c, float factor) {
    // A factor of 0.68 turns 200 into 136. The clamp keeps a factor above 1 from wrapping round in
    // 8 bits.
    auto f = [factor](Uint8 v) { return static_cast<Uint8>(std::clamp(static_cast<float>(v) * factor, 0.f, 255.f)); };
    return {f(c.r), f(c.g), f(c.b), c.a};
}

SDL_Color Tint(SDL_Color c, Uint8 alpha) { return {c.r, c.g, c.b, alpha}; }

// Keys are made from the exact bits, so values that differ at all give different keys, which costs
// a redraw and not a wrong picture.
std::uint32_t Bits(float v) {
    std::uint32_t out;
    std::memcpy(&out, &v, sizeof out);
    return out;
}

SDL_Rect Intersect(const SDL_Rect& a, const SDL_Rect& b) {
    SDL_Rect out{0, 0, 0, 0};
    // Rectangles apart from each other may leave a width or height of zero or below, so callers
    // test for more than 0.
    SDL_IntersectRect(&a, &b, &out);
    return out;
}

float HalfWidth(const DrawItem& item) { return item.object->size.width * item.scale / 2; }
float HalfHeight(const DrawItem& item) { return item.object->size.height * item.scale / 2; }
float Radius(const DrawItem& item) { return std::min(HalfWidth(item), HalfHeight(item)); }

bool CastsShadow(const DrawItem& item) {
    // A rounded panel lies flat; the same shape with a Button on it is raised.
    const auto shape = item.object->appearance.shape;
    return shape == Shape::Token || shape == Shape::DieFace ||
           (item.object->GetComponent<engine::Button>() && shape == Shape::RoundedRect);
}

// How much larger than its size a marker breathes, by time: in 256ths, so that its sprites repeat.
float Pulse(double t) {
    // 1.2 breaths a second, between 238/256 and 274/256 (the peak, 1.07 * 256 = 273.92, rounds to
    // 274), so there are at most 37 sizes to paint.
    const double pulse = 1 + 0.07 * std::sin(t * 2 * std::numbers::pi * 1.2);
    return static_cast<float>(std::round(pulse * 256) / 256);
}

// A die's face looks alike a quarter turn on: a tumble shows it in a few poses of that quarter.
constexpr float kTumblePose = 15;

float TumblePose(float degrees) {
    // 100 degrees is 10 into its quarter and rounds to 15; -20 gives -15, hence 75; 88 rounds up
    // to 90, which is 0 again. That leaves six poses, 0 to 75.
    float pose = std::round(std::fmod(degrees, 90.f) / kTumblePose) * kTumblePose;
    if (pose < 0) pose += 90;
    return pose >= 90 ? pose - 90 : pose;
}

// Where a shadow falls, from the shape's centre.
Point ShadowLift(const DrawItem& item) {
    // Mostly downwards: a radius of 50 lifts by 6, which puts the shadow 2.4 to the right and 6
    // below.
    const float lift = std::max(3.f, Radius(item) * 0.12f);
    return {lift * 0.4f, lift};
}

// The face a tumbling die shows and how it is thrown about, by time.
struct Tumble {
    int value;
    float degrees;
    Point jitter;
};

Tumble TumbleAt(double t) {
    // 14 faces a second. Steps of 5 modulo 6 go through the six values before repeating: 4, 3, 2,
    // 1, 6, 5. Nothing is stored, so each call for the same time gives the same throw.
    const int step = static_cast<int>(t * 14);
    return {1 + (step * 5 + 3) % 6, static_cast<float>(std::fmod(t * 620, 360)),
            {static_cast<float>(std::sin(t * 37) * 4), static_cast<float>(std::cos(t * 29) * 4)}};
}

std::vector<Point> PipPositions(int value, float spread) {
    const float s = spread;
    // Values outside 1 to 6 are pulled to the nearer end, so the default case is the six.
    switch (std::clamp(value, 1, 6)) {
        case 1: return {{0, 0}};
        case 2: return {{-s, -s}, {s, s}};
        case 3: return {{-s, -s}, {0, 0}, {s, s}};
        case 4: return {{-s, -s}, {s, -s}, {-s, s}, {s, s}};
        case 5: return {{-s, -s}, {s, -s}, {0, 0}, {-s, s}, {s, s}};
        default: return {{-s, -s}, {s, -s}, {-s, 0}, {s, 0}, {-s, s}, {s, s}};
    }
}

}  // namespace

Renderer::Renderer(SDL_Renderer* renderer, engine::Log* log, Uint32 outputFormat)
    : renderer_(renderer), text_(renderer, log), regions_(outputFormat, 0) {
    SDL_RendererInfo info{};
    // A non-zero `outputFormat_` is what later code takes as leave to read the output back, so the
    // software renderer alone sets it. The two ways of keeping a backdrop exclude each other.
    const bool software = SDL_GetRendererInfo(renderer, &info) == 0 && info.name && SDL_strcmp(info.name, "software") == 0;
    mesh_.SetRoundToPixels(software);
    // Reading the output back is a copy only on the software renderer.
    if (software) outputFormat_ = outputFormat;
    // A GPU draws the backdrop into a texture of its own instead.
    else targetBackdrop_ = SDL_RenderTargetSupported(renderer) == SDL_TRUE;
}

Renderer::~Renderer() {
    if (backdrop_.texture) SDL_DestroyTexture(backdrop_.texture);
    if (last_.texture) SDL_DestroyTexture(last_.texture);
}

// Resetting the records along with the textures keeps a destroyed pointer from being drawn or
// destroyed again.
void Renderer::ForgetTextures() {
    text_.Clear();
    regions_.Clear();
    sprites_.Clear();
    if (backdrop_.texture) SDL_DestroyTexture(backdrop_.texture);
    backdrop_ = {};
    if (last_.texture) SDL_DestroyTexture(last_.texture);
    last_ = {};
}

// Counts the leading items that look as they did when the backdrop was kept: with A B C D kept and
// A B X D now, it is 2, and D is not counted though it is unchanged, because X lies under it.
std::size_t Renderer::BackdropMatch(const std::vector<DrawItem>& items, int width, int height,
                                    const std::vector<Footprint>* footprints) {
    looks_.clear();
    // Filled before any early return, since the backdrop kept later in this frame copies its looks
    // from here. The footprints hold one more entry than the items, for the bars, so the items set
    // the bound.
    for (std::size_t i = 0; i < items.size(); ++i) looks_.push_back(footprints ? (*footprints)[i].look : LookOf(items[i]));
    if (!backdrop_.valid || backdrop_.width != width || backdrop_.height != height) return 0;
    std::size_t n = 0;
    while (n < backdrop_.looks.size() && n < looks_.size() && backdrop_.looks[n] == looks_[n]) ++n;
    return n;
}

// Reads the whole output back, so exactly the first `count` items must have been drawn and their
// calls run.
void Renderer::KeepBackdrop(std::size_t count, int width, int height) {
    // Stays false until the pixels have arrived, so that no way out below leaves a half-read
    // backdrop in use.
    backdrop_.valid = false;
    if (!backdrop_.texture || backdrop_.width != width || backdrop_.height != height) {
        if (backdrop_.texture) SDL_DestroyTexture(backdrop_.texture);
        backdrop_.texture = SDL_CreateTexture(renderer_, outputFormat_, SDL_TEXTUREACCESS_STREAMING, width, height);
        backdrop_.width = width;
        backdrop_.height = height;
        if (!backdrop_.texture) return;
        SDL_SetTextureBlendMode(backdrop_.texture, SDL_BLENDMODE_NONE);
    }
    void* pixels = nullptr;
    int pitch = 0;
    if (SDL_LockTexture(backdrop_.texture, nullptr, &pixels, &pitch) != 0) return;
    const bool read = SDL_RenderReadPixels(renderer_, nullptr, outputFormat_, pixels, pitch) == 0;
    SDL_UnlockTexture(backdrop_.texture);
    if (!read) return;
    backdrop_.looks.assign(looks_.begin(), looks_.begin() + static_cast<std::ptrdiff_t>(count));
    // The texture may be the same one with new pixels; a new serial sets it apart in the region
    // keys.
    backdrop_.serial = NextTextureSerial();
    // With nothing kept, the next frame finds no valid backdrop and tries again with all its
    // items.
    backdrop_.valid = count > 0;
    // What was kept was drawn over the old backdrop.
    regions_.Clear();
}

// The counterpart of KeepBackdrop for renderers with render targets: the first `count` items are
// drawn straight into the texture. False means that the caller has to draw the frame without a
// backdrop.
bool Renderer::DrawBackdropTexture(const std::vector<DrawItem>& items, const Letterbox& box, std::size_t count,
                                   int width, int height, const std::vector<Footprint>* footprints) {
    backdrop_.valid = false;
    if (count == 0) return false;
    if (!backdrop_.texture || backdrop_.width != width || backdrop_.height != height) {
        if (backdrop_.texture) SDL_DestroyTexture(backdrop_.texture);
        backdrop_.texture =
            SDL_CreateTexture(renderer_, SDL_PIXELFORMAT_ARGB8888, SDL_TEXTUREACCESS_TARGET, width, height);
        backdrop_.width = width;
        backdrop_.height = height;
        if (!backdrop_.texture) return false;
        SDL_SetTextureBlendMode(backdrop_.texture, SDL_BLENDMODE_NONE);
    }
    // The caller may itself be drawing into a texture, so the target is remembered and put back,
    // not set to the window.
    SDL_Texture* const screen = SDL_GetRenderTarget(renderer_);
    if (SDL_SetRenderTarget(renderer_, backdrop_.texture) != 0) return false;
    // Starting from item 0 makes DrawRegion fill the ground with the bars' colour and not copy
    // from the very texture it is painting.
    DrawRegion(items, box, {0, 0, width, height}, false, 0, std::nullopt, footprints, count);
    SDL_SetRenderTarget(renderer_, screen);
    backdrop_.looks.assign(looks_.begin(), looks_.begin() + static_cast<std::ptrdiff_t>(count));
    backdrop_.serial = NextTextureSerial();
    backdrop_.valid = true;
    return true;
}

void Renderer::DrawBackdrop(const SDL_Rect& region) {
    // A part beyond the output would make SDL scale the rest of the copy to fit.
    const SDL_Rect inside = Intersect(region, {0, 0, backdrop_.width, backdrop_.height});
    calls_.SetClip(&region);
    if (inside.w > 0 && inside.h > 0) calls_.Copy(backdrop_.texture, backdrop_.serial, inside, inside);
}

SDL_Rect Renderer::CanvasRect(const Letterbox& box) {
    // An output of 1000 by 1280 has scale 1 and bars of 140, which gives {140, 0, 720, 1280}.
    return {static_cast<int>(std::lround(box.offsetX)), static_cast<int>(std::lround(box.offsetY)),
            static_cast<int>(std::lround(kCanvasWidth * box.scale)),
            static_cast<int>(std::lround(kCanvasHeight * box.scale))};
}

// Entry i belongs to item i, which the other methods rely on when they index into the list; the
// entry for the bars comes after them.
std::vector<Footprint> Renderer::Footprints(const std::vector<DrawItem>& items, int outputWidth, int outputHeight) {
    const Letterbox box = Letterbox::Fit(outputWidth, outputHeight);
    std::vector<Footprint> out;
    out.reserve(items.size() + 1);
    for (const auto& item : items) out.push_back({item.object->id(), LookOf(item), Bounds(item, box)});
    // The bars take the backdrop's colour: when it changes, all of the output is drawn again.
    ItemLook bars;
    bars.id = -1;
    bars.fill = BarsColour(items);
    out.push_back({-1, std::move(bars), {0, 0, outputWidth, outputHeight}});
    return out;
}

void Renderer::Draw(const std::vector<DrawItem>& items, int outputWidth, int outputHeight) {
    const SDL_Rect whole{0, 0, outputWidth, outputHeight};
    if (outputFormat_ == 0) {
        DrawFrame(items, outputWidth, outputHeight, {whole}, false, nullptr);
        return;
    }
    std::vector<Footprint> now = Footprints(items, outputWidth, outputHeight);
    // The last frame serves only at the same output size and if it was read back in full.
    const bool fromLast = last_.valid && last_.width == outputWidth && last_.height == outputHeight;
    std::vector<SDL_Rect> regions{whole};
    if (fromLast) {
        // The old frame is put back whole first, since just the changed parts are painted over it.
        regions = ChangedRegions(last_.shown, now);
        SDL_RenderSetClipRect(renderer_, nullptr);
        SDL_RenderCopy(renderer_, last_.texture, nullptr, nullptr);
    }
    // DrawFrame may paint more than it was asked to, as when it renews the backdrop, so the
    // regions it returns are the ones to read back.
    const auto drawn = DrawFrame(items, outputWidth, outputHeight, regions, fromLast, &now);
    // A renderer that draws one frame (a screenshot) keeps none.
    if (++framesDrawn_ > 1) KeepLastFrame(fromLast ? drawn : std::vector<SDL_Rect>{whole}, outputWidth, outputHeight);
    // Moved from last: both the comparison and DrawFrame read it above.
    last_.shown = std::move(now);
}

void Renderer::Redraw(const std::vector<DrawItem>& items, int outputWidth, int outputHeight,
                      const std::vector<SDL_Rect>& regions, const std::vector<Footprint>* footprints) {
    // What the target shows now is known only to the caller.
    last_.valid = false;
    DrawFrame(items, outputWidth, outputHeight, regions, true, footprints);
}

// Reads back just the parts drawn; the rest of the texture must already hold the frame before.
// Draw sees to that by passing the whole output when it did not start from the last frame, which
// includes a change of size.
void Renderer::KeepLastFrame(const std::vector<SDL_Rect>& drawn, int width, int height) {
    if (!last_.texture || last_.width != width || last_.height != height) {
        if (last_.texture) SDL_DestroyTexture(last_.texture);
        last_ = {};
        last_.texture = SDL_CreateTexture(renderer_, outputFormat_, SDL_TEXTUREACCESS_STREAMING, width, height);
        if (!last_.texture) return;
        SDL_SetTextureBlendMode(last_.texture, SDL_BLENDMODE_NONE);
        last_.width = width;
        last_.height = height;
    }
    last_.valid = false;
    for (const SDL_Rect& r : drawn) {
        void* pixels = nullptr;
        int pitch = 0;
        // Locking one rectangle gives a pointer to its own first pixel, so the read needs no
        // offset.
        if (SDL_LockTexture(last_.texture, &r, &pixels, &pitch) != 0) return;
        const bool read = SDL_RenderReadPixels(renderer_, &r, outputFormat_, pixels, pitch) == 0;
        SDL_UnlockTexture(last_.texture);
        if (!read) return;
    }
    last_.valid = true;
}

// Returns the regions really painted. The backdrop settles by itself: the first frame keeps all
// of, say, 50 items; when item 30 changes, the first 30 still match and are kept anew; from then
// on, changes from item 30 upwards are painted over that copy. A change below it shrinks the
// backdrop again.
std::vector<SDL_Rect> Renderer::DrawFrame(const std::vector<DrawItem>& items, int outputWidth, int outputHeight,
                                          const std::vector<SDL_Rect>& wanted, bool onlyWhatReaches,
                                          const std::vector<Footprint>* footprints) {
    const Letterbox box = Letterbox::Fit(outputWidth, outputHeight);
    const SDL_Rect whole{0, 0, outputWidth, outputHeight};
    // A region reaching past the output's edge drew what a whole frame does not: keep to it.
    std::vector<SDL_Rect> regions;
    for (const auto& r : wanted)
        if (const SDL_Rect inside = Intersect(r, whole); inside.w > 0 && inside.h > 0) regions.push_back(inside);
    fromBackdrop_ = 0;
    partsReused_ = 0;
    bars_ = ToSdl(BarsColour(items));
    // Two frames' worth of parts: the turn frame's every pose at any output size.
    regions_.SetBudget(2 * static_cast<std::size_t>(outputWidth) * static_cast<std::size_t>(outputHeight) * 4);
    // Three frames' worth: the turn frame's and a tumbling die's every pose, and the markers' breaths.
    sprites_.SetBudget(3 * static_cast<std::size_t>(outputWidth) * static_cast<std::size_t>(outputHeight) * 4);
    // With neither reading back nor render targets, nothing can be kept and each region is drawn
    // from the first item.
    if (outputFormat_ == 0 && !targetBackdrop_) {
        for (const auto& region : regions)
            DrawRegion(items, box, region, onlyWhatReaches, 0, std::nullopt, footprints);
    } else if (const std::size_t held = BackdropMatch(items, outputWidth, outputHeight, footprints);
               held > 0 && held == backdrop_.looks.size()) {
        // The whole backdrop still stands, so drawing begins with the first item above it.
        fromBackdrop_ = held;
        for (const auto& region : regions)
            DrawRegion(items, box, region, onlyWhatReaches, held, std::nullopt, footprints);
    } else if (targetBackdrop_) {
        // The leading items that stayed as they were (all of them the first time) go into the
        // backdrop's texture, and the frame is drawn over a copy of it.
        const std::size_t kept = backdrop_.valid ? held : items.size();
        // If no leading item matches, or the texture cannot be had, the frame is drawn from item
        // 0. The backdrop is then invalid, and the next frame offers all its items again.
        fromBackdrop_ = DrawBackdropTexture(items, box, kept, outputWidth, outputHeight, footprints) ? kept : 0;
        DrawRegion(items, box, whole, false, fromBackdrop_, std::nullopt, footprints);
        regions = {whole};
    } else {
        // The whole output once, keeping what stayed as it was: the first frame keeps all of
        // it, the next what still stands.
        DrawRegion(items, box, whole, false, 0, backdrop_.valid ? held : items.size(), footprints);
        regions = {whole};
    }
    text_.EndFrame();
    sprites_.EndFrame();
    return regions;
}

// Paints the items from `from` up to `to` within `region`; a `from` above 0 means that the
// backdrop already holds those before it. With `keepAt`, the output is read back as backdrop just
// before that item is drawn, so `region` must then be the whole output.
void Renderer::DrawRegion(const std::vector<DrawItem>& items, const Letterbox& box, const SDL_Rect& region,
                          bool onlyWhatReaches, std::size_t from, std::optional<std::size_t> keepAt,
                          const std::vector<Footprint>* footprints, std::size_t to) {
    to = std::min(to, items.size());
    // Items are cut at the canvas's edge, while the ground under them also covers the bars.
    const SDL_Rect clip = Intersect(CanvasRect(box), region);
    auto reaches = [&](std::size_t i) {
        if (!onlyWhatReaches) return true;
        const SDL_Rect bounds = footprints ? (*footprints)[i].bounds : Bounds(items[i], box);
        return SDL_HasIntersection(&bounds, &clip) == SDL_TRUE;
    };
    // Small parts over the backdrop repeat (a turning marker); a large one is a frame that
    // seldom does.
    const bool cached = outputFormat_ != 0 && from > 0 && !keepAt && clip.w > 0 && clip.h > 0 &&
                        static_cast<long long>(region.w) * region.h * 4 <=
                            static_cast<long long>(backdrop_.width) * backdrop_.height;
    std::uint64_t key = 0;
    // Parts of up to a quarter of the output qualify: at 720 by 1280 that is 230400 pixels, such
    // as 480 by 480. Restore draws at once, so it is tried before anything is queued for this
    // region.
    if (cached) {
        key = RegionKey(items, box, region, clip, from, reaches, footprints);
        if (regions_.Restore(renderer_, key, region)) {
            ++partsReused_;
            return;
        }
    }
    if (from > 0) {
        DrawBackdrop(region);
    } else {
        calls_.SetClip(&region);
        calls_.SetBlend(SDL_BLENDMODE_NONE);
        // Opaque and without blending, so that nothing of an earlier frame shows through.
        calls_.SetColor({bars_.r, bars_.g, bars_.b, 255});
        calls_.FillRect(region);
    }
    calls_.SetBlend(SDL_BLENDMODE_BLEND);
    // The region lies in the bars, where no item is drawn.
    if (clip.w <= 0 || clip.h <= 0) {
        calls_.SetClip(nullptr);
        calls_.Run(renderer_, surface_, surface_ ? &triangles_ : nullptr);
        // Nothing was kept, and asking for 0 items marks the backdrop as invalid.
        if (keepAt) KeepBackdrop(0, region.w, region.h);
        return;
    }
    calls_.SetClip(&clip);
    // Goes one step past the last item, so that a `keepAt` equal to `to` is still met, after
    // everything is drawn.
    for (std::size_t i = from; i <= to; ++i) {
        if (keepAt && *keepAt == i) {
            // The pixels are about to be read, so waiting triangles and queued calls have to be on
            // the output first. The clip then comes back for the items that follow.
            mesh_.Flush(calls_);
            calls_.SetClip(nullptr);
            calls_.Run(renderer_, surface_, surface_ ? &triangles_ : nullptr);
            KeepBackdrop(i, region.w, region.h);
            calls_.SetClip(&clip);
        }
        if (i == to) break;
        if (reaches(i)) DrawWhole(items[i], box, clip);
    }
    mesh_.Flush(calls_);
    calls_.SetClip(nullptr);
    calls_.Run(renderer_, surface_, surface_ ? &triangles_ : nullptr);
    // Comes after Run, since it reads the finished pixels.
    if (cached) regions_.Keep(renderer_, key, region);
}

// Records into `keyCalls_` without touching the output, and the key of that list is the result.
std::uint64_t Renderer::RegionKey(const std::vector<DrawItem>& items, const Letterbox& box, const SDL_Rect& region,
                                  const SDL_Rect& clip, std::size_t from,
                                  const std::function<bool(std::size_t)>& reaches,
                                  const std::vector<Footprint>* footprints) {
    // What decides a part's pixels: what lies under it, the place and scale of the canvas, and
    // each item that reaches it as it looks (the very look that decided to draw it). A turned or animated item without text (the
    // spinning turn frame, a breathing marker) is named by its triangles, on whole pixels:
    // its poses repeat, its angles and times do not.
    DrawCalls& key = keyCalls_;
    key.Clear();
    key.SetClip(&region);
    key.SetClip(&clip);
    key.Note(backdrop_.serial);
    // Two 32-bit patterns fit side by side in one 64-bit number: the scale below, the offset
    // above.
    key.Note(Bits(box.scale) | (std::uint64_t{Bits(box.offsetX)} << 32));
    key.Note(Bits(box.offsetY));
    for (std::size_t i = from; i < items.size(); ++i) {
        if (!reaches(i)) continue;
        const DrawItem& item = items[i];
        // The position in the list counts as well, so that a changed order of the same items gives
        // another key.
        key.Note(i);
        const bool moving = item.object->rotation != 0 || item.animationTime != 0;
        if (moving && item.text.empty() && !item.caretVisible) {
            // Whatever DrawWhole would send to the frame goes into the key's list instead. The
            // mesh is flushed into it before `out_` is put back, or its triangles would turn up in
            // the frame.
            out_ = &key;
            DrawWhole(item, box, clip);
            mesh_.Flush(key);
            out_ = &calls_;
            continue;
        }
        key.Note(Hash(footprints ? (*footprints)[i].look : LookOf(item)));
    }
    return key.key();
}

// Paints from the bottom up: shadow, shape, veils, text. An item both dimmed and pressed gets both
// veils.
void Renderer::DrawWhole(const DrawItem& item, const Letterbox& box, const SDL_Rect& clip) {
    if (!DrawSprites(item, box)) {
        if (CastsShadow(item)) DrawShadow(item, box, item.object->rotation);
        DrawShape(item, box, item.object->rotation);
    }
    if (item.dimmed) DrawVeil(item, box, kVeil);
    if (item.pressed) DrawVeil(item, box, kPressShade);
    if (!item.text.empty() || item.caretVisible) {
        // Text is copied directly and not through the mesh; without this flush its own shape would
        // be painted over it.
        mesh_.Flush(*out_);
        DrawText(item, box, clip);
    }
}

void Renderer::DrawShadow(const DrawItem& item, const Letterbox& box, float degrees) {
    const auto& o = *item.object;
    const Point lift = ShadowLift(item);
    // The offset is added on the canvas and not turned with the item, so shadows fall the same way
    // at any angle.
    const Placement at{{item.centre.x + lift.x, item.centre.y + lift.y}, degrees, box};
    const float hw = HalfWidth(item), hh = HalfHeight(item);
    const auto outline = o.appearance.shape == Shape::Token
                             ? CircleOutline(Radius(item), 0, SegmentsFor(Radius(item) * box.scale))
                             : RoundedRectOutline(hw, hh, std::max(o.appearance.cornerRadius, hw * 0.2f));
    // The wide feather, 5 canvas units, makes the shadow soft.
    mesh_.Fill(at.Centre(), at.Apply(outline), kShadow, 5 * box.scale);
}

// `degrees` is passed apart from the item's own rotation because sprites are painted at a rounded
// angle.
void Renderer::DrawShape(const DrawItem& item, const Letterbox& box, float degrees) {
    const auto& o = *item.object;
    const auto& a = o.appearance;
    const Placement at{item.centre, degrees, box};
    const float hw = HalfWidth(item), hh = HalfHeight(item), r = Radius(item);
    const float stroke = a.strokeWidth * item.scale;
    const bool stroked = stroke > 0 && a.stroke.a > 0;
    const int segments = SegmentsFor(r * box.scale);

    // A stroke smooths the edge itself; a feathered fill under it would fringe its outside.
    auto fillAndStroke = [&](const Outline& outline, float feather) {
        const auto edge = at.Apply(outline(0));
        mesh_.Fill(at.Centre(), edge, ToSdl(a.fill), stroked ? 0 : feather);
        // The stroke lies inside the outline. Each outline function must return as many points for
        // any inset, or Band would draw nothing.
        if (stroked) mesh_.Band(edge, at.Apply(outline(stroke)), ToSdl(a.stroke));
    };
    switch (a.shape) {
        case Shape::None: break;
        case Shape::Rect:
            if (degrees == 0) {
                DrawUprightRect(item, box);
                break;
            }
            fillAndStroke([&](float in) { return RoundedRectOutline(hw, hh, 0, in); }, 1);
            break;
        case Shape::RoundedRect: {
            const float radius = a.cornerRadius * item.scale;
            auto outline = [&](float in) { return RoundedRectOutline(hw, hh, radius, in); };
            // The quick way below overlaps its pieces, which would show as darker strips in a
            // see-through fill, and it cannot be turned. Both cases take the fan.
            if (degrees != 0 || a.fill.a < 255) {
                fillAndStroke(outline, 1);
                break;
            }
            // A corner cannot be rounder than half the shorter side: a box of 100 by 40 with
            // radius 30 gets 20.
            FillOpaqueRoundedRect(item, std::clamp(radius, 0.f, r), stroked ? 0 : 1, box);
            if (stroked) mesh_.Band(at.Apply(outline(0)), at.Apply(outline(stroke)), ToSdl(a.stroke));
            break;
        }
        case Shape::Circle: fillAndStroke([&](float in) { return CircleOutline(r, in, segments); }, 1); break;
        case Shape::Ring: DrawRing(item, box, degrees, Pulse(item.animationTime)); break;
        case Shape::Star: fillAndStroke([&](float in) { return StarOutline(r, in); }, 1); break;
        case Shape::Triangle:
            fillAndStroke([&](float in) { return TriangleOutline(hw, hh, a.variant, in); }, 1);
            break;
        case Shape::DieFace: {
            // Variant 0 is a die still tumbling, whose face, angle and place follow from the time.
            if (a.variant != 0) {
                DrawDie(item, box, item.centre, degrees, a.variant);
                break;
            }
            const Tumble t = TumbleAt(item.animationTime);
            DrawDie(item, box, {item.centre.x + t.jitter.x, item.centre.y + t.jitter.y}, degrees + t.degrees, t.value);
            break;
        }
        case Shape::Token: DrawToken(item, box, degrees); break;
    }
}

void Renderer::DrawVeil(const DrawItem& item, const Letterbox& box, SDL_Color veil) {
    const auto& o = *item.object;
    const Placement at{item.centre, o.rotation, box};
    const float hw = HalfWidth(item), hh = HalfHeight(item), r = Radius(item);
    const auto outline = o.appearance.shape == Shape::Circle
                             ? CircleOutline(r, 0, SegmentsFor(r * box.scale))
                             : RoundedRectOutline(hw, hh, std::clamp(o.appearance.cornerRadius * item.scale, 0.f, r));
    mesh_.Fill(at.Centre(), at.Apply(outline), veil, 1);
}

void Renderer::FillRects(std::initializer_list<SDL_FRect> rects, engine::Color c) {
    // These calls bypass the mesh, so what it holds is painted first.
    mesh_.Flush(*out_);
    out_->SetBlend(c.a == 255 ? SDL_BLENDMODE_NONE : SDL_BLENDMODE_BLEND);
    out_->SetColor({c.r, c.g, c.b, c.a});
    for (const auto& r : rects) {
        // A stroke thicker than half a rectangle leaves an inside of negative size.
        if (r.w <= 0 || r.h <= 0) continue;
        if (!mesh_.roundsToPixels()) {
            out_->FillRectF(r);
            continue;
        }
        // The software renderer truncates a rectangle's place and size apart, which can leave a
        // row or column open beside the triangles next to it, or add one beyond a rounded edge:
        // its edges are rounded as the triangles' corners are.
        const int left = static_cast<int>(Mesh::ToPixel(r.x)), top = static_cast<int>(Mesh::ToPixel(r.y));
        // From 10.4 with a width of 5.3, the edges 10.4 and 15.7 round to 10 and 16. Cutting place
        // and size apart would give 10 and 5 and leave column 15 open.
        const SDL_Rect snapped{left, top, static_cast<int>(Mesh::ToPixel(r.x + r.w)) - left,
                               static_cast<int>(Mesh::ToPixel(r.y + r.h)) - top};
        if (snapped.w > 0 && snapped.h > 0) out_->FillRect(snapped);
    }
    // The drawing code around this expects to find blending on.
    out_->SetBlend(SDL_BLENDMODE_BLEND);
}

// Upright rectangles (backgrounds, board squares, panels) cover most of every frame; they are
// filled directly, crisp and far cheaper than triangles on the software renderer.
void Renderer::DrawUprightRect(const DrawItem& item, const Letterbox& box) {
    const auto& a = item.object->appearance;
    const Point topLeft = box.ToPixels({item.centre.x - HalfWidth(item), item.centre.y - HalfHeight(item)});
    const float w = HalfWidth(item) * 2 * box.scale, h = HalfHeight(item) * 2 * box.scale;
    const float x = topLeft.x, y = topLeft.y;
    const float t = a.stroke.a > 0 ? a.strokeWidth * item.scale * box.scale : 0;
    // The fill stops where the stroke begins, so a see-through stroke does not mix with it.
    if (a.fill.a > 0) FillRects({{x + t, y + t, w - 2 * t, h - 2 * t}}, a.fill);
    // The side strips leave out the corners, which the top and bottom strips cover; a see-through
    // stroke would be darker where they met. At 100 by 60 with a stroke of 4, the sides are 4 by
    // 52.
    if (t > 0)
        FillRects({{x, y, w, t}, {x, y + h - t, w, t}, {x, y + t, t, h - 2 * t}, {x + w - t, y + t, t, h - 2 * t}},
                  a.stroke);
}

// The straight middle as rectangles, the four corners as feathered quarter discs: the
// feather falls on the same colour, so no seam shows.
void Renderer::FillOpaqueRoundedRect(const DrawItem& item, float radius, float feather, const Letterbox& box) {
    const auto& a = item.object->appearance;
    const float hw = HalfWidth(item), hh = HalfHeight(item);
    const Point topLeft = box.ToPixels({item.centre.x - hw, item.centre.y - hh});
    const float w = hw * 2 * box.scale, h = hh * 2 * box.scale, r = radius * box.scale;
    const float x = topLeft.x, y = topLeft.y;
    // A pixel of overlap: the software rasteriser may leave a row along a slice's straight edge.
    const float o = r > 1 ? 1 : 0;
    // A middle column of full height and two side columns between the corners. At 200 by 100 with
    // radius 20 they are 162 by 100 and twice 20 by 62, each reaching one pixel into its
    // neighbours.
    FillRects({{x + r - o, y, w - 2 * r + 2 * o, h},
               {x, y + r - o, r, h - 2 * r + 2 * o},
               {x + w - r, y + r - o, r, h - 2 * r + 2 * o}},
              a.fill);
    if (r <= 0) return;
    // In the order the angle passes them with y pointing down: bottom right, bottom left, top
    // left, top right. Quarter c covers the angles from c to c + 1 quarter turns.
    const SDL_FPoint corners[] = {{x + w - r, y + h - r}, {x + r, y + h - r}, {x + r, y + r}, {x + w - r, y + r}};
    const int segments = std::max(6, SegmentsFor(r) / 2);
    for (int c = 0; c < 4; ++c) {
        std::vector<SDL_FPoint> quarter;
        // Both ends are included, so 6 segments have 7 points and the arc meets the straight sides
        // exactly.
        for (int i = 0; i <= segments; ++i) {
            const float angle = (static_cast<float>(c) + static_cast<float>(i) / static_cast<float>(segments)) *
                                std::numbers::pi_v<float> / 2;
            quarter.push_back({corners[c].x + r * std::cos(angle), corners[c].y + r * std::sin(angle)});
        }
        mesh_.Sector(corners[c], quarter, ToSdl(a.fill), feather);
    }
}

// A marker that catches the eye: it breathes, glows, and has dark edges so that a light ring
// shows on a light square too.
void Renderer::DrawRing(const DrawItem& item, const Letterbox& box, float degrees, float pulse) {
    const auto& a = item.object->appearance;
    // The radius breathes; the stroke keeps its width.
    const float r = Radius(item) * pulse;
    const float stroke = a.strokeWidth * item.scale;
    const bool stroked = stroke > 0 && a.stroke.a > 0;
    // Without a visible stroke, the ring takes the fill's colour and 15 percent of its radius as
    // width.
    const float width = stroked ? stroke : r * 0.15f;
    const SDL_Color colour = ToSdl(stroked ? a.stroke : a.fill);
    const int segments = SegmentsFor(r * box.scale);
    const Placement at{item.centre, degrees, box};
    auto circle = [&](float radius) { return at.Apply(CircleOutline(radius, 0, segments)); };
    // Dark edges on both sides: a marker stands out from any token and square it lies on,
    // light or dark, whatever its own colour.
    const float edge = std::max(2.f, width * 0.34f);
    // Painted glow first, then the dark band, then the colour on top of it. With r 100 and width
    // 12, `edge` is 4.08: the dark band runs from 83.92 to 104.08 and the colour from 88 to 100,
    // leaving 4.08 dark on either side.
    mesh_.Band(circle(r + edge + 1), circle(r + edge), Tint(colour, 110), 6 * item.scale * box.scale);
    mesh_.Band(circle(r + edge), circle(r - width - edge), kDarkEdge);
    mesh_.Band(circle(r), circle(r - width), colour);
}

void Renderer::DrawToken(const DrawItem& item, const Letterbox& box, float degrees) {
    const auto& a = item.object->appearance;
    const float r = Radius(item);
    const int segments = SegmentsFor(r * box.scale);
    const Placement at{item.centre, degrees, box};
    const SDL_Color fill = ToSdl(a.fill);
    const SDL_Color edge = a.stroke.a > 0 ? ToSdl(a.stroke) : kDarkEdge;
    const float edgeWidth = std::max(a.strokeWidth * item.scale, r * 0.09f);

    // No feather here: the rim drawn last lies on the same outline and smooths it.
    mesh_.Fill(at.Centre(), at.Apply(CircleOutline(r, 0, segments)), Shade(fill, 0.68f), 0);
    mesh_.Fill(at.Centre(), at.Apply(CircleOutline(r * 0.78f, 0, segments)), fill);
    // The shine keeps to the rim, off the number.
    const Placement shine{{item.centre.x - r * 0.52f, item.centre.y - r * 0.52f}, 0, box};
    // Placed without the token's angle, so the light stays at the upper left while the token
    // turns. Its centre is 0.735 of the radius out and its edge 0.895, which is still on the disc.
    mesh_.Fill(shine.Centre(), shine.Apply(CircleOutline(r * 0.16f, 0, segments)), Tint({255, 255, 255, 255}, 80),
               1.5f * box.scale);
    mesh_.Band(at.Apply(CircleOutline(r, 0, segments)), at.Apply(CircleOutline(r, edgeWidth, segments)), edge);
}

void Renderer::DrawDie(const DrawItem& item, const Letterbox& box, Point centre, float degrees, int pips) {
    const auto& a = item.object->appearance;
    // Half the length of a side. The pips sit at 0.5 of it and are 0.17 in radius, so they end at
    // 0.67, clear of the edge.
    const float side = std::min(HalfWidth(item), HalfHeight(item));
    const Placement at{centre, degrees, box};
    const auto face = at.Apply(RoundedRectOutline(side, side, side * 0.28f));
    mesh_.Fill(at.Centre(), face, ToSdl(a.fill), 0);
    const float edgeWidth = std::max(a.strokeWidth * item.scale, side * 0.05f);
    mesh_.Band(face, at.Apply(RoundedRectOutline(side, side, side * 0.28f, edgeWidth)),
               a.stroke.a > 0 ? ToSdl(a.stroke) : kDarkEdge);
    const float pip = side * 0.17f;
    const int segments = SegmentsFor(pip * box.scale);
    for (const auto& p : PipPositions(pips, side * 0.5f)) {
        const Placement pipAt{{centre.x, centre.y}, degrees, box};
        const SDL_FPoint c = pipAt.Apply(p);
        std::vector<SDL_FPoint> ring;
        // The pip's place turns with the die, its outline need not: a circle looks the same. It is
        // already in pixels, so it is just moved into place.
        for (const auto& q : CircleOutline(pip * box.scale, 0, segments)) ring.push_back({c.x + q.x, c.y + q.y});
        mesh_.Fill(c, ring, ToSdl(a.textColor));
    }
}

// `reach` is how far the picture extends from its centre in canvas units, and `draw` paints it
// about the canvas point (0, 0). False means that no sprite could be had and the caller has to
// draw with triangles.
bool Renderer::CopySprite(const SpriteKey& key, float reach, Point centre, const Letterbox& box,
                          const std::function<void(const Letterbox&)>& draw) {
    // The extra 3 pixels leave room for feathers and rounding: a reach of 40 at scale 1.5 gives
    // 63.
    const int half = static_cast<int>(std::ceil(reach * box.scale)) + 3;
    // What waits to be drawn comes before the sprite, and the mesh paints it.
    mesh_.Flush(*out_);
    const Sprite* sprite = sprites_.Get(renderer_, key, half, [&](SDL_Renderer* painter, SDL_Surface* surface,
                                                                  SurfaceTriangles& triangles) {
        DrawCalls calls;
        // While a sprite is painted, the shared mesh and `out_` work for it. Both settings are put
        // back at the end, and the flush above has made sure that no triangles of the frame land
        // in the sprite.
        DrawCalls* const output = std::exchange(out_, &calls);
        const bool rounds = mesh_.roundsToPixels();
        // Sprites are painted on the processor whatever draws the frame: one look everywhere.
        mesh_.SetRoundToPixels(true);
        calls.SetBlend(SDL_BLENDMODE_BLEND);
        // The offsets move the canvas's origin to the middle of the square.
        draw(Letterbox{box.scale, static_cast<float>(half), static_cast<float>(half)});
        mesh_.Flush(calls);
        calls.Run(painter, surface, &triangles);
        mesh_.SetRoundToPixels(rounds);
        out_ = output;
    });
    if (!sprite) return false;
    const Point at = box.ToPixels(centre);
    const SDL_Rect& covered = sprite->covered;
    // The texture holds just the covered part, so its offset in the square is added back. A centre
    // at 200.4 with `half` 63 and `covered.x` 5 gives 200 - 63 + 5 = 142. Whole pixels keep the
    // copy sharp.
    const SDL_Rect dst{static_cast<int>(Mesh::ToPixel(at.x)) - half + covered.x,
                       static_cast<int>(Mesh::ToPixel(at.y)) - half + covered.y, covered.w, covered.h};
    out_->Copy(sprite->texture, sprite->serial, {0, 0, covered.w, covered.h}, dst);
    return true;
}

bool Renderer::DrawSprites(const DrawItem& item, const Letterbox& box) {
    const auto& o = *item.object;
    const auto& a = o.appearance;
    const Shape shape = a.shape;
    if (shape != Shape::Token && shape != Shape::DieFace && shape != Shape::Star && shape != Shape::Ring) return false;
    // The key has to name whatever changes the pixels; the item's place does not, so equal tokens
    // share a sprite wherever they stand. A value newly used in drawing these shapes must be added
    // here too.
    SpriteKey key;
    key.shape = shape;
    key.width = o.size.width;
    key.height = o.size.height;
    key.scale = item.scale;
    // Poses a 64th of a degree apart look alike: a spinning frame's repeat.
    key.degrees = std::round(static_cast<float>(std::fmod(o.rotation, 360.0)) * 64) / 64;
    key.outputScale = box.scale;
    key.cornerRadius = a.cornerRadius;
    // Round shapes keep within their radius at any angle; a die's corners reach further, and a
    // marker's glow beyond its breath.
    float reach = Radius(item);
    if (shape == Shape::DieFace) reach = std::hypot(HalfWidth(item), HalfHeight(item));
    if (shape == Shape::Ring) reach = Radius(item) * 1.1f + std::max(a.strokeWidth * item.scale, Radius(item) * 0.2f) + 10;
    DrawItem local;
    local.object = item.object;
    local.scale = item.scale;
    if (CastsShadow(item)) {
        // Copied before the colours are set, so that tokens of different colours share one shadow.
        SpriteKey shadow = key;
        shadow.shadow = true;
        shadow.shape = shape == Shape::Token ? Shape::Token : Shape::RoundedRect;
        const Point lift = ShadowLift(item);
        // DrawShadow adds the lift itself; starting from its opposite brings the shadow to the
        // middle of the sprite.
        local.centre = {-lift.x, -lift.y};
        if (!CopySprite(shadow, reach + 5, {item.centre.x + lift.x, item.centre.y + lift.y}, box,
                        [&](const Letterbox& at) { DrawShadow(local, at, shadow.degrees); }))
            return false;
    }
    key.fill = a.fill;
    key.stroke = a.stroke;
    key.strokeWidth = a.strokeWidth;
    local.centre = {0, 0};
    if (shape == Shape::Ring) {
        key.pulse = Pulse(item.animationTime);
        return CopySprite(key, reach, item.centre, box,
                          [&](const Letterbox& at) { DrawRing(local, at, key.degrees, key.pulse); });
    }
    if (shape != Shape::DieFace)
        return CopySprite(key, reach, item.centre, box, [&](const Letterbox& at) { DrawShape(local, at, key.degrees); });
    key.pips = a.variant;
    key.pipColour = a.textColor;
    Point centre = item.centre;
    if (key.pips == 0) {
        // The tumble's value and pose go into the key, with the angle reduced to one of a few. The
        // jitter moves the copy on the output and needs no sprite of its own.
        const Tumble t = TumbleAt(item.animationTime);
        key.pips = t.value;
        key.degrees = TumblePose(o.rotation + t.degrees);
        centre = {centre.x + t.jitter.x, centre.y + t.jitter.y};
    }
    return CopySprite(key, reach, centre, box,
                      [&](const Letterbox& at) { DrawDie(local, at, {0, 0}, key.degrees, key.pips); });
}

// Both DrawText and Bounds take their measures from here, so the area redrawn agrees with what is
// painted.
Renderer::TextLayout Renderer::LayOutText(const DrawItem& item, const Letterbox& box) {
    const auto& o = *item.object;
    const auto& a = o.appearance;
    TextLayout t;
    float size = a.textSize * item.scale;
    // Keeps a number within its round token: at radius 30 the size is at most 33.
    if (a.shape == Shape::Token) size = std::min(size, Radius(item) * 1.1f);
    const float boxWidth = o.size.width * item.scale * box.scale;
    const float boxHeight = o.size.height * item.scale * box.scale;
    const float padding = (item.editable ? kFieldPadding : 0) * box.scale;
    const bool centred = a.textAlign == engine::TextAlign::Center && !item.editable;
    TextStyle style;
    style.pixelSize = static_cast<int>(std::lround(size * box.scale));
    style.bold = a.bold;
    style.color = ToSdl(item.textColor);
    // The minimum of 1 keeps a box narrower than a pixel from being cut to 0, the value used for
    // fields.
    style.wrapWidth = item.editable || boxWidth <= 0 ? 0 : std::max(1, static_cast<int>(boxWidth - 2 * padding));
    style.centred = centred;
    t.image = text_.Get(item.text, style);

    const Point centre = box.ToPixels(item.centre);
    const auto w = static_cast<float>(t.image.width), h = static_cast<float>(t.image.height);
    const float left = centre.x - boxWidth / 2 + padding;
    // In a field 300 pixels wide with 14 of padding, text of 400 pixels exceeds the 272 available:
    // it starts 264 left of the centre and ends 136 right of it, 14 short of the edge.
    float x = centred ? centre.x - w / 2 : left;
    // A field longer than its box shows its end, where the caret is.
    if (item.editable && w > boxWidth - 2 * padding) x = centre.x + boxWidth / 2 - padding - w;
    t.dst = {x, centre.y - h / 2, w, h};
    // Measured from the image's own corner, so that the text turns about the item's centre even
    // when it is aligned left.
    t.pivot = {centre.x - x, centre.y - t.dst.y};
    if (item.caretVisible) {
        // Beside a placeholder the caret stands at the start, where typing will begin.
        const float caretX = item.showsPlaceholder ? left : x + w + 2 * box.scale;
        const float height = size * 1.15f * box.scale;
        t.caret = SDL_FRect{caretX, centre.y - height / 2, std::max(2.f, 2.5f * box.scale), height};
    }
    if (item.editable)
        t.fieldClip = SDL_Rect{static_cast<int>(centre.x - boxWidth / 2), static_cast<int>(centre.y - boxHeight / 2),
                               static_cast<int>(boxWidth), static_cast<int>(boxHeight)};
    return t;
}

void Renderer::DrawText(const DrawItem& item, const Letterbox& box, const SDL_Rect& clip) {
    const auto& o = *item.object;
    const TextLayout t = LayOutText(item, box);
    if (t.fieldClip) {
        // The field's clip is narrowed to the region's, or the text would paint over parts that
        // are not being redrawn.
        const SDL_Rect inside = Intersect(*t.fieldClip, clip);
        out_->SetClip(&inside);
    }
    if (t.image.texture) out_->CopyRotated(t.image.texture, t.image.serial, t.dst, o.rotation, t.pivot);
    if (t.caret) {
        const auto& c = o.appearance.textColor;
        out_->SetColor({c.r, c.g, c.b, 255});
        out_->FillRectF(*t.caret);
    }
    // The items after this one still rely on the region's clip.
    if (t.fieldClip) out_->SetClip(&clip);
}

// Must not come out smaller than what is painted: an item is skipped where its bounds miss a
// region. A square of 100 at scale 1 reaches 0.55 * 141.4 + 14 + 15, about 107 from its centre.
SDL_Rect Renderer::Bounds(const DrawItem& item, const Letterbox& box) {
    const auto& o = *item.object;
    const float w = o.size.width * item.scale, h = o.size.height * item.scale;
    const Point centre = box.ToPixels(item.centre);
    // Room for any turn, the pulse, the tumble, shadows, glows and feathers. A star (the
    // spinning turn frame) keeps within its radius at any angle, and its feather is a pixel.
    const float reach = o.appearance.shape == Shape::Star
                            ? Radius(item) * box.scale + 3
                            : (0.55f * std::hypot(w, h) + 14 + 0.15f * std::min(w, h)) * box.scale;
    SDL_FRect r{centre.x - reach, centre.y - reach, 2 * reach, 2 * reach};
    if (!item.text.empty() || item.caretVisible) {
        const TextLayout t = LayOutText(item, box);
        SDL_FRect text = t.dst;
        if (o.rotation != 0) {
            // Half the diagonal covers a centred text at any angle.
            const float half = std::hypot(t.dst.w, t.dst.h) / 2;
            text = {centre.x - half, centre.y - half, 2 * half, 2 * half};
        }
        SDL_UnionFRect(&r, &text, &r);
        if (t.caret) SDL_UnionFRect(&r, &*t.caret, &r);
    }
    // Rounded outwards with a pixel or more to spare: 10.7 to 15.9 becomes 9 to 18.
    return {static_cast<int>(std::floor(r.x)) - 1, static_cast<int>(std::floor(r.y)) - 1,
            static_cast<int>(std::ceil(r.w)) + 3, static_cast<int>(std::ceil(r.h)) + 3};
}

}  // namespace sdl

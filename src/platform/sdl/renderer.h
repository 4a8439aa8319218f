#pragma once

#include <SDL.h>

#include <cstdint>
#include <functional>
#include <initializer_list>
#include <optional>
#include <vector>

#include "draw_calls.h"
#include "draw_list.h"
#include "frame_diff.h"
#include "mesh.h"
#include "region_cache.h"
#include "sprite_cache.h"
#include "surface_triangles.h"
#include "text_cache.h"

namespace sdl {

// Draws a draw list onto any SDL renderer (a window's, or a software one on a surface),
// fitting the canvas into the output with letterboxing; nothing lands outside the canvas.
//
// On the software renderer, given the output's pixel format, it keeps a backdrop: the output
// as it stands after the bars and the longest run of leading items that have not changed
// (the board, the yards, the stars), in a texture of that format. A frame whose leading
// items are those starts from a copy of it, which gives the very pixels of drawing them. On a
// GPU the backdrop is drawn into a texture of its own, so a frame is one copy and the shapes
// that moved.
// There it also keeps the pixels of redrawn parts by the draw calls that made them, and the
// last whole frame: a frame after the first draws only where it differs from the one before.
//
// On every renderer, tokens, dice, markers and the turn frame's poses (with their shadows) are
// copied from sprites painted once for each look and output size: the sprite is the one
// definition of how such a shape looks, so whole frames and redrawn parts agree to the pixel.
class Renderer {
public:
    // `outputFormat`: the pixel format of what it draws into; 0 keeps no backdrop.
    Renderer(SDL_Renderer* renderer, engine::Log* log, Uint32 outputFormat = 0);
    ~Renderer();
    Renderer(const Renderer&) = delete;
    Renderer& operator=(const Renderer&) = delete;

    void Draw(const std::vector<DrawItem>& items, int outputWidth, int outputHeight);
    // Draws only these parts of the output again, over what the target already shows.
    // `footprints`, when given, are the items' own from Footprints, which spares working them out again.
    void Redraw(const std::vector<DrawItem>& items, int outputWidth, int outputHeight,
                const std::vector<SDL_Rect>& regions, const std::vector<Footprint>* footprints = nullptr);
    // The part of the output an item's drawing may touch.
    SDL_Rect Bounds(const DrawItem& item, const Letterbox& box);
    // What each item covers and how it looks, and the bars beside the canvas, whose colour
    // covers the whole output.
    std::vector<Footprint> Footprints(const std::vector<DrawItem>& items, int outputWidth, int outputHeight);
    // After the device lost its textures.
    void ForgetTextures();
    // The surface a software renderer draws into (its window's, or the one it was made on):
    // triangles are then filled into it directly, to the pixels SDL would give them, faster.
    // Null (the default) leaves them to SDL.
    void SetSurface(SDL_Surface* surface) { surface_ = surface; }
    // Keeps the backdrop as a GPU does, drawn into a texture of its own (a GPU's renderer does
    // from the start); any renderer that draws into textures can.
    void DrawBackdropIntoTexture() { targetBackdrop_ = SDL_RenderTargetSupported(renderer_) == SDL_TRUE; }
    // How many leading items the last frame took from the backdrop.
    std::size_t itemsFromBackdrop() const { return fromBackdrop_; }
    // How many parts of the last frame were copied from the kept parts instead of drawn.
    std::size_t partsReused() const { return partsReused_; }
    // How many sprites were painted, over all frames.
    std::size_t spritesMade() const { return sprites_.made(); }

private:
    struct TextLayout {
        TextImage image;
        SDL_FRect dst{0, 0, 0, 0};
        SDL_FPoint pivot{0, 0};
        std::optional<SDL_FRect> caret;
        std::optional<SDL_Rect> fieldClip;
    };
    struct Backdrop {
        SDL_Texture* texture = nullptr;
        int width = 0, height = 0;
        std::vector<ItemLook> looks;  // of the items it holds, in order
        std::uint64_t serial = 0;          // changes with its pixels
        bool valid = false;
    };
    struct LastFrame {
        SDL_Texture* texture = nullptr;
        int width = 0, height = 0;
        std::vector<Footprint> shown;
        bool valid = false;
    };
    static SDL_Rect CanvasRect(const Letterbox& box);
    // Draws items from `from` on, over the bars or over the backdrop; when `keepAt` is
    // given, the output is kept as the backdrop once the items before it are drawn.
    // Items up to `to` only, when given.
    void DrawRegion(const std::vector<DrawItem>& items, const Letterbox& box, const SDL_Rect& region,
                    bool onlyWhatReaches, std::size_t from, std::optional<std::size_t> keepAt,
                    const std::vector<Footprint>* footprints, std::size_t to = SIZE_MAX);
    // On a GPU: draws the first `count` items into the backdrop's own texture.
    bool DrawBackdropTexture(const std::vector<DrawItem>& items, const Letterbox& box, std::size_t count, int width,
                             int height, const std::vector<Footprint>* footprints);
    // The looks of the items, and how many leading ones the backdrop holds as they are now.
    std::size_t BackdropMatch(const std::vector<DrawItem>& items, int width, int height,
                              const std::vector<Footprint>* footprints);
    void KeepBackdrop(std::size_t count, int width, int height);
    // Returns the parts of the output it drew.
    std::vector<SDL_Rect> DrawFrame(const std::vector<DrawItem>& items, int outputWidth, int outputHeight,
                                    const std::vector<SDL_Rect>& regions, bool onlyWhatReaches,
                                    const std::vector<Footprint>* footprints);
    // Sums up what decides the pixels of a part drawn over the backdrop.
    std::uint64_t RegionKey(const std::vector<DrawItem>& items, const Letterbox& box, const SDL_Rect& region,
                            const SDL_Rect& clip, std::size_t from, const std::function<bool(std::size_t)>& reaches,
                            const std::vector<Footprint>* footprints);
    // An item's shadow, shape, veils and text.
    void DrawWhole(const DrawItem& item, const Letterbox& box, const SDL_Rect& clip);
    void KeepLastFrame(const std::vector<SDL_Rect>& drawn, int width, int height);
    void DrawBackdrop(const SDL_Rect& region);
    TextLayout LayOutText(const DrawItem& item, const Letterbox& box);
    void DrawShape(const DrawItem& item, const Letterbox& box, float degrees);
    void FillRects(std::initializer_list<SDL_FRect> rects, engine::Color color);
    void DrawUprightRect(const DrawItem& item, const Letterbox& box);
    void FillOpaqueRoundedRect(const DrawItem& item, float radius, float feather, const Letterbox& box);
    void DrawRing(const DrawItem& item, const Letterbox& box, float degrees, float pulse);
    void DrawToken(const DrawItem& item, const Letterbox& box, float degrees);
    void DrawDie(const DrawItem& item, const Letterbox& box, Point centre, float degrees, int pips);
    void DrawShadow(const DrawItem& item, const Letterbox& box, float degrees);
    // The shadow and shape of a token, a die, a star or a marker, copied from their sprites.
    bool DrawSprites(const DrawItem& item, const Letterbox& box);
    // Copies the sprite of `key` with its centre at `centre`; `draw` draws it as an item centred
    // on the canvas's origin would be, the first time. `reach`: how far from the centre it may draw.
    bool CopySprite(const SpriteKey& key, float reach, Point centre, const Letterbox& box,
                    const std::function<void(const Letterbox&)>& draw);
    // Greys out a button that takes no taps.
    void DrawVeil(const DrawItem& item, const Letterbox& box, SDL_Color veil);
    void DrawText(const DrawItem& item, const Letterbox& box, const SDL_Rect& clip);

    SDL_Renderer* renderer_;
    SDL_Surface* surface_ = nullptr;
    SurfaceTriangles triangles_;
    Mesh mesh_;
    DrawCalls calls_;
    DrawCalls keyCalls_;         // only for the key of a part
    DrawCalls* out_ = &calls_;   // where the drawing goes
    TextCache text_;
    Uint32 outputFormat_ = 0;  // 0: no backdrop read back from the output
    bool targetBackdrop_ = false;  // a backdrop drawn into a texture of its own
    Backdrop backdrop_;
    RegionCache regions_;
    SpriteCache sprites_;
    LastFrame last_;
    long framesDrawn_ = 0;
    std::vector<ItemLook> looks_;
    std::size_t fromBackdrop_ = 0;
    std::size_t partsReused_ = 0;
    SDL_Color bars_{0, 0, 0, 255};
};

}  // namespace sdl

#pragma once

#include <SDL.h>

#include <initializer_list>
#include <optional>
#include <vector>

#include "draw_list.h"
#include "mesh.h"
#include "text_cache.h"

namespace sdl {

// Draws a draw list onto any SDL renderer (a window's, or a software one on a surface),
// fitting the canvas into the output with letterboxing; nothing lands outside the canvas.
class Renderer {
public:
    Renderer(SDL_Renderer* renderer, engine::Log* log);

    void Draw(const std::vector<DrawItem>& items, int outputWidth, int outputHeight);
    // Draws only these parts of the output again, over what the target already shows.
    void Redraw(const std::vector<DrawItem>& items, int outputWidth, int outputHeight,
                const std::vector<SDL_Rect>& regions);
    // The part of the output an item's drawing may touch.
    SDL_Rect Bounds(const DrawItem& item, const Letterbox& box);
    // After the device lost its textures.
    void ForgetTextures() { text_.Clear(); }

private:
    struct TextLayout {
        TextImage image;
        SDL_FRect dst{0, 0, 0, 0};
        SDL_FPoint pivot{0, 0};
        std::optional<SDL_FRect> caret;
        std::optional<SDL_Rect> fieldClip;
    };
    static SDL_Rect CanvasRect(const Letterbox& box);
    void DrawRegion(const std::vector<DrawItem>& items, const Letterbox& box, const SDL_Rect& region,
                    bool onlyWhatReaches);
    TextLayout LayOutText(const DrawItem& item, const Letterbox& box);
    void DrawShape(const DrawItem& item, const Letterbox& box);
    void FillRects(std::initializer_list<SDL_FRect> rects, engine::Color color);
    void DrawUprightRect(const DrawItem& item, const Letterbox& box);
    void FillOpaqueRoundedRect(const DrawItem& item, float radius, float feather, const Letterbox& box);
    void DrawRing(const DrawItem& item, const Letterbox& box);
    void DrawToken(const DrawItem& item, const Letterbox& box);
    void DrawDie(const DrawItem& item, const Letterbox& box);
    void DrawShadow(const DrawItem& item, const Letterbox& box);
    // Greys out a button that takes no taps.
    void DrawVeil(const DrawItem& item, const Letterbox& box);
    void DrawText(const DrawItem& item, const Letterbox& box, const SDL_Rect& clip);

    SDL_Renderer* renderer_;
    Mesh mesh_;
    TextCache text_;
};

}  // namespace sdl

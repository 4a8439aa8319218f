#pragma once

#include <SDL.h>
#include <SDL_ttf.h>

#include <cstdint>
#include <map>
#include <string>
#include <tuple>
#include <vector>

namespace engine {
class Log;
}

namespace sdl {

// SDL_ttf's library count, held for as long as text is drawn.
class TtfLibrary {
public:
    TtfLibrary();
    ~TtfLibrary();
    TtfLibrary(const TtfLibrary&) = delete;
    TtfLibrary& operator=(const TtfLibrary&) = delete;
    bool ok() const { return ok_; }

private:
    bool ok_;
};

struct TextStyle {
    int pixelSize = 16;
    bool bold = false;
    SDL_Color color{0, 0, 0, 255};
    int wrapWidth = 0;  // pixels; 0 keeps one line
    bool centred = true;
    // Ordered through std::tie's operator<, which every standard library in use has (not all have its <=>).
    auto Fields() const { return std::tie(pixelSize, bold, color.r, color.g, color.b, color.a, wrapWidth, centred); }
    friend bool operator<(const TextStyle& a, const TextStyle& b) { return a.Fields() < b.Fields(); }
    friend bool operator==(const TextStyle& a, const TextStyle& b) { return a.Fields() == b.Fields(); }
};

struct TextImage {
    SDL_Texture* texture = nullptr;
    int width = 0;
    int height = 0;
    std::uint64_t serial = 0;  // from NextTextureSerial
};

// Rendered text as textures, kept while they are used: a steady screen renders no text at all.
class TextCache {
public:
    TextCache(SDL_Renderer* renderer, engine::Log* log);
    ~TextCache();
    TextCache(const TextCache&) = delete;
    TextCache& operator=(const TextCache&) = delete;

    // Null texture when the text is empty or no font could be opened.
    TextImage Get(const std::string& text, const TextStyle& style);
    // Width in pixels of the text set on one line.
    int Measure(const std::string& text, int pixelSize, bool bold);
    // Whether the text needs the Bengali face, and so is set run by run.
    static bool HasBengali(const std::string& text);
    // Frees what was not used since the previous call.
    void EndFrame();
    void Clear();

private:
    enum class Face { Latin, Bengali };
    // One stretch of a line set in one face.
    struct Run {
        Face face;
        std::string text;
    };
    TTF_Font* Font(int pixelSize, bool bold, Face face = Face::Latin);
    // Text that holds Bengali, which the Latin face lacks and the Bengali face holds no
    // Latin letters for: each run in its face, shaped as Bengali by HarfBuzz in the Bengali one.
    SDL_Surface* RenderMixed(const std::string& text, const TextStyle& style);
    std::vector<Run> Runs(const std::string& text, int pixelSize, bool bold);
    int MeasureRuns(const std::vector<Run>& runs, int pixelSize, bool bold);

    struct Entry {
        TextImage image;
        bool used = true;
    };
    TtfLibrary ttf_;
    SDL_Renderer* renderer_;
    engine::Log* log_;
    bool fontMissingReported_ = false;
    std::map<std::tuple<int, bool, Face>, TTF_Font*> fonts_;
    std::map<std::pair<std::string, TextStyle>, Entry> entries_;
};

}  // namespace sdl

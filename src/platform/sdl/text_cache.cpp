/*
 * Renders strings to SDL textures and keeps them by text and style, so a repeated request returns
 * the same texture. Get takes its font from Font, which opens each size and weight once, and marks
 * the entry used; EndFrame then destroys entries not asked for since its last call. Textures
 * belong to the cache, so a returned image must not be held past the EndFrame or Clear that drops
 * it.
 */
#include "text_cache.h"

#include "draw_calls.h"
#include "platform/engine/log.h"

namespace sdl {
namespace {

// The fonts travel with the program, as a phone's package holds them: in assets/fonts
// beside the executable.
std::string FontPath(bool bold) {
    const char* face = bold ? "DejaVuSans-Bold.ttf" : "DejaVuSans.ttf";
#ifdef __ANDROID__
    // SDL opens a relative path from the package's assets.
    return std::string("fonts/") + face;
#else
    static const std::string base = [] {
        char* found = SDL_GetBasePath();
        std::string dir = found ? found : "./";
        SDL_free(found);
        return dir;
    }();
    return base + "assets/fonts/" + face;
#endif
}

}  // namespace

TtfLibrary::TtfLibrary() : ok_(TTF_Init() == 0) {}
TtfLibrary::~TtfLibrary() {
    if (ok_) TTF_Quit();
}

TextCache::TextCache(SDL_Renderer* renderer, engine::Log* log) : renderer_(renderer), log_(log) {}

TextCache::~TextCache() {
    Clear();
    // Fonts close here, while ttf_ is still alive: members are destroyed after this body, so
    // TTF_Quit comes last.
    for (auto& [key, font] : fonts_) TTF_CloseFont(font);
}

TTF_Font* TextCache::Font(int pixelSize, bool bold) {
    const auto key = std::make_pair(pixelSize, bold);
    if (auto it = fonts_.find(key); it != fonts_.end()) return it->second;
    const std::string path = FontPath(bold);
    TTF_Font* font = ttf_.ok() ? TTF_OpenFont(path.c_str(), pixelSize) : nullptr;
    if (!font && !fontMissingReported_ && log_) {
        fontMissingReported_ = true;
        log_->Error("Cannot open the font " + path + ": " + TTF_GetError());
    }
    if (font) TTF_SetFontHinting(font, TTF_HINTING_LIGHT);
    // A failed open is stored as null too, so that size and weight is not tried again.
    fonts_[key] = font;
    return font;
}

TextImage TextCache::Get(const std::string& text, const TextStyle& style) {
    if (text.empty() || style.pixelSize < 1) return {};
    auto key = std::make_pair(text, style);
    if (auto it = entries_.find(key); it != entries_.end()) {
        it->second.used = true;
        return it->second.image;
    }
    TextImage image;
    if (TTF_Font* font = Font(style.pixelSize, style.bold)) {
        // Alignment is state of the font, which centred and left-aligned styles share, so it is
        // set before each render.
        TTF_SetFontWrappedAlign(font, style.centred ? TTF_WRAPPED_ALIGN_CENTER : TTF_WRAPPED_ALIGN_LEFT);
        SDL_Surface* surface =
            TTF_RenderUTF8_Blended_Wrapped(font, text.c_str(), style.color, static_cast<Uint32>(style.wrapWidth));
        if (surface) {
            image = {SDL_CreateTextureFromSurface(renderer_, surface), surface->w, surface->h, NextTextureSerial()};
            SDL_FreeSurface(surface);
        }
    }
    // A failed render is kept as well, with a null texture, and is not retried while it stays in
    // use.
    entries_.emplace(std::move(key), Entry{image, true});
    return image;
}

int TextCache::Measure(const std::string& text, int pixelSize, bool bold) {
    int w = 0, h = 0;
    if (TTF_Font* font = Font(pixelSize, bold); font && !text.empty()) TTF_SizeUTF8(font, text.c_str(), &w, &h);
    return w;
}

void TextCache::EndFrame() {
    for (auto it = entries_.begin(); it != entries_.end();) {
        // An entry made in frame 1 survives that frame's EndFrame with its mark cleared, and goes
        // at the next one unless Get marks it again.
        if (it->second.used) {
            it->second.used = false;
            ++it;
        } else {
            if (it->second.image.texture) SDL_DestroyTexture(it->second.image.texture);
            it = entries_.erase(it);
        }
    }
}

void TextCache::Clear() {
    for (auto& [key, entry] : entries_)
        if (entry.image.texture) SDL_DestroyTexture(entry.image.texture);
    entries_.clear();
}

}  // namespace sdl

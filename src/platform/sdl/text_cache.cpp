/*
 * Turns strings into SDL textures and keeps them in a map by text and style, so that asking again
 * costs a lookup. On a miss, Get sends text without Bengali to SDL_ttf's own wrapping, and other
 * text to RenderMixed, which breaks it into lines, splits each line into runs by face and merges
 * their glyphs into one surface. Measure follows the same split, so its widths agree with what
 * RenderMixed draws. Fonts open on first need and stay until destruction, while EndFrame drops
 * textures nobody asked for since its last call.
 */
#include "text_cache.h"

#include <algorithm>
#include <utility>

#include "draw_calls.h"
#include "platform/engine/log.h"
#include "utf8/utf8.h"

namespace sdl {
namespace {

// The fonts travel with the program, as a phone's package holds them: in assets/fonts
// beside the executable.
std::string FontPath(bool bold, bool bengali) {
    const char* face = bengali ? (bold ? "NotoSansBengali-Bold.ttf" : "NotoSansBengali-Regular.ttf")
                               : (bold ? "DejaVuSans-Bold.ttf" : "DejaVuSans.ttf");
#ifdef __ANDROID__
    // SDL opens a relative path from the package's assets.
    return std::string("fonts/") + face;
#else
    // Asked of SDL once and kept, since the answer is an allocated string; it is copied before the
    // free, and the working directory stands in when SDL has none.
    static const std::string base = [] {
        char* found = SDL_GetBasePath();
        std::string dir = found ? found : "./";
        SDL_free(found);
        return dir;
    }();
    return base + "assets/fonts/" + face;
#endif
}

// Bengali letters and signs, the dandas, and the joiners that steer conjuncts.
bool IsBengali(char32_t c) {
    return (c >= 0x0980 && c <= 0x09FF) || c == 0x0964 || c == 0x0965 || c == 0x200C || c == 0x200D;
}

// Lines of at most `width` pixels (0: no limit), broken at spaces and at line breaks.
template <typename MeasureLine>
std::vector<std::string> WrapLines(const std::string& text, int width, MeasureLine measure) {
    std::vector<std::string> lines;
    std::size_t start = 0;
    // The <= gives text that ends in a line break its last empty line: "a\n" yields "a" and "".
    // The std::min calls turn npos into the end of the text, so that end + 1 finishes the loop.
    while (start <= text.size()) {
        const std::size_t end = std::min(text.find('\n', start), text.size());
        const std::string paragraph = text.substr(start, end - start);
        std::string line;
        std::size_t at = 0;
        while (at <= paragraph.size()) {
            const std::size_t space = std::min(paragraph.find(' ', at), paragraph.size());
            const std::string word = paragraph.substr(at, space - at);
            const std::string longer = line.empty() ? word : line + " " + word;
            // A word wider than the limit stays whole on a line of its own; without the test for
            // an empty line, an empty one would be pushed ahead of it.
            if (!line.empty() && width > 0 && measure(longer) > width) {
                lines.push_back(line);
                line = word;
            } else {
                line = longer;
            }
            at = space + 1;
        }
        lines.push_back(line);
        start = end + 1;
    }
    return lines;
}

}  // namespace

TtfLibrary::TtfLibrary() : ok_(TTF_Init() == 0) {}
TtfLibrary::~TtfLibrary() {
    // SDL_ttf counts its starts, so only a successful one is paired with a quit.
    if (ok_) TTF_Quit();
}

TextCache::TextCache(SDL_Renderer* renderer, engine::Log* log) : renderer_(renderer), log_(log) {}

// Textures go first, so the renderer must still exist here. Fonts close in the body because ttf_,
// a member, shuts SDL_ttf down only after the body ends.
TextCache::~TextCache() {
    Clear();
    for (auto& [key, font] : fonts_) TTF_CloseFont(font);
}

TTF_Font* TextCache::Font(int pixelSize, bool bold, Face face) {
    const auto key = std::make_tuple(pixelSize, bold, face);
    if (auto it = fonts_.find(key); it != fonts_.end()) return it->second;
    const std::string path = FontPath(bold, face == Face::Bengali);
    TTF_Font* font = ttf_.ok() ? TTF_OpenFont(path.c_str(), pixelSize) : nullptr;
    // One report covers all sizes and faces, or a missing font would fill the log.
    if (!font && !fontMissingReported_ && log_) {
        fontMissingReported_ = true;
        log_->Error("Cannot open the font " + path + ": " + TTF_GetError());
    }
    if (font) TTF_SetFontHinting(font, TTF_HINTING_LIGHT);
    // HarfBuzz reorders pre-base vowel signs and forms conjuncts only when told the script.
    if (font && face == Face::Bengali &&
        (TTF_SetFontScriptName(font, "Beng") != 0 || TTF_SetFontDirection(font, TTF_DIRECTION_LTR) != 0) && log_)
        log_->Error(std::string("Bengali text cannot be shaped: ") + TTF_GetError());
    // A failed open is stored as null too, so later calls return null without trying the disk
    // again.
    fonts_[key] = font;
    return font;
}

TextImage TextCache::Get(const std::string& text, const TextStyle& style) {
    if (text.empty() || style.pixelSize < 1) return {};
    auto key = std::make_pair(text, style);
    if (auto it = entries_.find(key); it != entries_.end()) {
        // The mark carries the entry through the next EndFrame.
        it->second.used = true;
        return it->second.image;
    }
    TextImage image;
    if (HasBengali(text)) {
        if (SDL_Surface* surface = RenderMixed(text, style)) {
            image = {SDL_CreateTextureFromSurface(renderer_, surface), surface->w, surface->h, NextTextureSerial()};
            SDL_FreeSurface(surface);
        }
    } else if (TTF_Font* font = Font(style.pixelSize, style.bold)) {
        // Alignment is state of the font, which centred and left-aligned styles of one size share,
        // so it is set before each render.
        TTF_SetFontWrappedAlign(font, style.centred ? TTF_WRAPPED_ALIGN_CENTER : TTF_WRAPPED_ALIGN_LEFT);
        SDL_Surface* surface =
            TTF_RenderUTF8_Blended_Wrapped(font, text.c_str(), style.color, static_cast<Uint32>(style.wrapWidth));
        if (surface) {
            image = {SDL_CreateTextureFromSurface(renderer_, surface), surface->w, surface->h, NextTextureSerial()};
            SDL_FreeSurface(surface);
        }
    }
    // A failed render is kept as well, with a null texture, and is not repeated while the text is
    // still asked for.
    entries_.emplace(std::move(key), Entry{image, true});
    return image;
}

bool TextCache::HasBengali(const std::string& text) {
    for (std::size_t at = 0; at < text.size();)
        if (IsBengali(utf8::NextCharacter(text, at))) return true;
    return false;
}

// Letters choose the face, and characters that the Bengali face also holds join the run before
// them, which keeps spaces and signs from splitting a run. If that face has the brackets and the
// space, "(ক) a" becomes "(ক) " in Bengali and "a" in Latin: the first bracket waits in `pending`
// until ক opens a run.
std::vector<TextCache::Run> TextCache::Runs(const std::string& text, int pixelSize, bool bold) {
    TTF_Font* bengali = Font(pixelSize, bold, Face::Bengali);
    std::vector<Run> runs;
    std::string pending;  // spaces and signs that either face holds, before the first letter
    for (std::size_t at = 0; at < text.size();) {
        const std::size_t from = at;
        const char32_t c = utf8::NextCharacter(text, at);
        const std::string_view bytes(text.data() + from, at - from);
        const bool either = !IsBengali(c) && bengali && TTF_GlyphIsProvided32(bengali, c);
        if (either && runs.empty()) {
            pending += bytes;
            continue;
        }
        // runs.back() exists here, because a shared character with no run before it was set aside
        // above.
        const Face face = either ? runs.back().face : IsBengali(c) ? Face::Bengali : Face::Latin;
        if (runs.empty() || runs.back().face != face) runs.push_back({face, std::exchange(pending, {})});
        runs.back().text += bytes;
    }
    if (!pending.empty()) runs.push_back({Face::Latin, pending});
    return runs;
}

int TextCache::MeasureRuns(const std::vector<Run>& runs, int pixelSize, bool bold) {
    int width = 0;
    for (const auto& run : runs) {
        int w = 0, h = 0;
        if (TTF_Font* font = Font(pixelSize, bold, run.face); font && !run.text.empty())
            TTF_SizeUTF8(font, run.text.c_str(), &w, &h);
        width += w;
    }
    return width;
}

SDL_Surface* TextCache::RenderMixed(const std::string& text, const TextStyle& style) {
    TTF_Font* latin = Font(style.pixelSize, style.bold, Face::Latin);
    TTF_Font* bengali = Font(style.pixelSize, style.bold, Face::Bengali);
    if (!latin || !bengali) return nullptr;
    // Each candidate line is split and measured just as it is later drawn, so a break depends on
    // the real widths of both faces.
    const auto lines = WrapLines(text, style.wrapWidth, [&](const std::string& line) {
        return MeasureRuns(Runs(line, style.pixelSize, style.bold), style.pixelSize, style.bold);
    });
    // Both faces sit on one baseline, and descents are normally negative, hence the min. With
    // ascents 15 and 17, descents -4 and -6 and line skips 19 and 22, a line is 17 + 6 = 23 pixels
    // high, and the face with ascent 15 starts 2 pixels lower.
    const int ascent = std::max(TTF_FontAscent(latin), TTF_FontAscent(bengali));
    const int descent = std::min(TTF_FontDescent(latin), TTF_FontDescent(bengali));
    const int lineHeight = std::max({TTF_FontLineSkip(latin), TTF_FontLineSkip(bengali), ascent - descent});
    std::vector<std::vector<Run>> laidOut;
    std::vector<int> widths;
    // Starts at 1 so that the surface has a column even if every line measures zero.
    int width = 1;
    for (const auto& line : lines) {
        laidOut.push_back(Runs(line, style.pixelSize, style.bold));
        widths.push_back(MeasureRuns(laidOut.back(), style.pixelSize, style.bold));
        width = std::max(width, widths.back());
    }
    const int height = lineHeight * static_cast<int>(lines.size());
    SDL_Surface* out = SDL_CreateRGBSurfaceWithFormat(0, width, height, 32, SDL_PIXELFORMAT_ARGB8888);
    if (!out) return nullptr;
    // Transparent pixels already hold the text's colour, so merging glyphs changes alpha alone.
    const Uint32 clear = SDL_MapRGBA(out->format, style.color.r, style.color.g, style.color.b, 0);
    SDL_FillRect(out, nullptr, clear);
    for (std::size_t i = 0; i < laidOut.size(); ++i) {
        // Centred against the widest line, not wrapWidth: a line of 60 in a width of 100 starts at
        // 20.
        int x = style.centred ? (width - widths[i]) / 2 : 0;
        const int top = lineHeight * static_cast<int>(i);
        for (const auto& run : laidOut[i]) {
            TTF_Font* font = run.face == Face::Bengali ? bengali : latin;
            if (run.text.empty()) continue;
            int advance = 0, unused = 0;
            // The pen moves by the measured width, as MeasureRuns adds it up, even when the run
            // fails to render.
            TTF_SizeUTF8(font, run.text.c_str(), &advance, &unused);
            SDL_Surface* drawn = TTF_RenderUTF8_Blended(font, run.text.c_str(), style.color);
            SDL_Surface* argb = drawn ? SDL_ConvertSurfaceFormat(drawn, SDL_PIXELFORMAT_ARGB8888, 0) : nullptr;
            if (drawn) SDL_FreeSurface(drawn);
            if (argb) {
                // Runs of one colour meet by their coverage: the stronger wins where glyphs touch.
                const int y0 = top + ascent - TTF_FontAscent(font);
                for (int y = 0; y < argb->h; ++y) {
                    if (y0 + y < 0 || y0 + y >= height) continue;
                    // Pitch counts bytes and may exceed the row's pixels, so rows are stepped as
                    // bytes before the cast.
                    const auto* from =
                        reinterpret_cast<const Uint32*>(static_cast<const Uint8*>(argb->pixels) + y * argb->pitch);
                    auto* to = reinterpret_cast<Uint32*>(static_cast<Uint8*>(out->pixels) + (y0 + y) * out->pitch);
                    for (int px = 0; px < argb->w; ++px) {
                        // A glyph image may be wider than its measured advance; what falls outside
                        // the surface is cut.
                        if (x + px < 0 || x + px >= width) continue;
                        const Uint32 alpha = std::max(from[px] >> 24, to[x + px] >> 24);
                        to[x + px] = (clear & 0x00FFFFFFu) | (alpha << 24);
                    }
                }
                SDL_FreeSurface(argb);
            }
            x += advance;
        }
    }
    return out;
}

int TextCache::Measure(const std::string& text, int pixelSize, bool bold) {
    if (HasBengali(text)) return MeasureRuns(Runs(text, pixelSize, bold), pixelSize, bold);
    int w = 0, h = 0;
    if (TTF_Font* font = Font(pixelSize, bold); font && !text.empty()) TTF_SizeUTF8(font, text.c_str(), &w, &h);
    return w;
}

void TextCache::EndFrame() {
    for (auto it = entries_.begin(); it != entries_.end();) {
        if (it->second.used) {
            it->second.used = false;
            ++it;
        } else {
            // An entry fetched in one frame survives that frame's EndFrame, which clears its mark,
            // and is freed by the next one unless Get marks it again.
            if (it->second.image.texture) SDL_DestroyTexture(it->second.image.texture);
            it = entries_.erase(it);
        }
    }
}

// Images handed out earlier hold dangling textures after this; the fonts stay open.
void TextCache::Clear() {
    for (auto& [key, entry] : entries_)
        if (entry.image.texture) SDL_DestroyTexture(entry.image.texture);
    entries_.clear();
}

}  // namespace sdl

#include "surface_triangles.h"

#include <algorithm>
#include <cmath>
#include <cstring>

namespace sdl {
namespace {

// SDL's software renderer keeps triangle corners in fixed point with one fractional bit.
constexpr int kFixedBits = 1;

int Cross(const SDL_Point& a, const SDL_Point& b, int cx, int cy) {
    return (b.x - a.x) * (cy - a.y) - (b.y - a.y) * (cx - a.x);
}

bool TopLeft(const SDL_Point& a, const SDL_Point& b, bool clockwise) {
    if (clockwise) return (a.y == b.y && a.x < b.x) || b.y < a.y;
    return (a.y == b.y && b.x < a.x) || a.y < b.y;
}

// floor(a / b) for b > 0: a floating division, far quicker than a 64-bit integer one, put
// right to the exact quotient.
std::int64_t FloorDiv(std::int64_t a, std::int64_t b) {
    auto q = static_cast<std::int64_t>(std::floor(static_cast<double>(a) / static_cast<double>(b)));
    while (q * b > a) --q;
    while ((q + 1) * b <= a) ++q;
    return q;
}

bool SameColour(SDL_Color a, SDL_Color b) { return a.r == b.r && a.g == b.g && a.b == b.b && a.a == b.a; }

// floor(a / b) for b > 0 as a grows by `step` each row, without a division per row.
class FloorWalk {
public:
    FloorWalk(std::int64_t a, std::int64_t b, std::int64_t step)
        : b_(b), q_(FloorDiv(a, b)), r_(a - q_ * b), stepQ_(FloorDiv(step, b)), stepR_(step - stepQ_ * b) {}
    std::int64_t value() const { return q_; }
    void Next() {
        q_ += stepQ_;
        r_ += stepR_;
        if (r_ >= b_) {
            r_ -= b_;
            ++q_;
        }
    }

private:
    std::int64_t b_, q_, r_, stepQ_, stepR_;
};

// The pixels of a row inside one edge, x from 0: an edge function (`row` at x = 0, `step` per
// pixel, `down` per row) plus its bias at or above zero bounds x from below (step > 0), from
// above (step < 0), or holds for all x or none (step = 0).
class EdgeSpan {
public:
    EdgeSpan(int row, int step, int down, int bias)
        : step_(step), a_(static_cast<std::int64_t>(row) + bias), down_(down),
          walk_(step > 0 ? a_ : a_, step > 0 ? step : step < 0 ? -static_cast<std::int64_t>(step) : 1, down) {}
    void Narrow(std::int64_t& lo, std::int64_t& hi) const {
        if (step_ > 0) lo = std::max(lo, -walk_.value());
        else if (step_ < 0) hi = std::min(hi, walk_.value());
        else if (a_ < 0) hi = lo - 1;
    }
    void Next() {
        a_ += down_;
        walk_.Next();
    }

private:
    int step_;
    std::int64_t a_, down_;
    FloorWalk walk_;
};

}  // namespace

SurfaceTriangles::~SurfaceTriangles() {
    if (layer_) SDL_FreeSurface(layer_);
}

bool SurfaceTriangles::PrepareLayer() {
    // SDL blends a triangle through a surface of the output's format, or ARGB8888 when the
    // output has no alpha.
    const Uint32 format = surface_->format->Amask ? surface_->format->format : Uint32{SDL_PIXELFORMAT_ARGB8888};
    if (layer_ && layer_->w == surface_->w && layer_->h == surface_->h && layer_->format->format == format) return true;
    if (layer_) SDL_FreeSurface(layer_);
    layer_ = SDL_CreateRGBSurfaceWithFormat(0, surface_->w, surface_->h, 0, format);
    if (!layer_) return false;
    SDL_SetSurfaceBlendMode(layer_, SDL_BLENDMODE_BLEND);
    dirty_ = {0, 0, 0, 0};
    return true;
}

bool SurfaceTriangles::Draw(SDL_Renderer* renderer, SDL_Surface* surface, const SDL_Vertex* vertices, int vertexCount,
                            const int* indices, int indexCount) {
    // The rules below are SDL 2.26's (later releases changed them): with another SDL, SDL draws.
    static const bool sameRules = [] {
        SDL_version linked{};
        SDL_GetVersion(&linked);
        return linked.major == 2 && linked.minor == 26;
    }();
    if (!sameRules) return false;
    // 32-bit pixels of 8-bit channels, as the fill below writes them.
    if (!surface || surface->format->BytesPerPixel != 4 || surface->format->palette || surface->format->Rloss ||
        surface->format->Gloss || surface->format->Bloss || indexCount % 3 != 0)
        return false;
    SDL_BlendMode blend = SDL_BLENDMODE_NONE;
    SDL_GetRenderDrawBlendMode(renderer, &blend);
    float scaleX = 1, scaleY = 1;
    SDL_RenderGetScale(renderer, &scaleX, &scaleY);
    if ((blend != SDL_BLENDMODE_NONE && blend != SDL_BLENDMODE_BLEND) || scaleX != 1 || scaleY != 1) return false;
    for (int i = 0; i < indexCount; ++i)
        if (indices[i] < 0 || indices[i] >= vertexCount) return false;
    if (vertexCount < 3) return true;
    renderer_ = renderer;
    surface_ = surface;
    if (!PrepareLayer()) return false;

    SDL_Rect viewport{0, 0, 0, 0};
    SDL_RenderGetViewport(renderer, &viewport);
    clip_ = viewport;
    if (SDL_RenderIsClipEnabled(renderer)) {
        SDL_Rect c{0, 0, 0, 0};
        SDL_RenderGetClipRect(renderer, &c);
        c.x += viewport.x;
        c.y += viewport.y;
        SDL_IntersectRect(&viewport, &c, &clip_);
    }
    const SDL_Rect bounds{0, 0, surface->w, surface->h};
    SDL_Rect inside{0, 0, 0, 0};
    if (!SDL_IntersectRect(&clip_, &bounds, &inside)) inside = {0, 0, 0, 0};
    clip_ = inside;

    const SDL_BlendMode saved = blend;
    // What SDL queued before comes first.
    SDL_RenderFlush(renderer);
    sdlPending_ = false;
    Uint8 r = 0, g = 0, b = 0, a = 0;
    SDL_GetRenderDrawColor(renderer, &r, &g, &b, &a);

    auto corner = [&](int k) {
        Fixed p{static_cast<int>(vertices[k].position.x * scaleX), static_cast<int>(vertices[k].position.y * scaleY)};
        p.x = (p.x << kFixedBits) + (viewport.x << kFixedBits);
        p.y = (p.y << kFixedBits) + (viewport.y << kFixedBits);
        return p;
    };
    auto triangle = [&](const int k[3]) {
        Triangle(corner(k[0]), corner(k[1]), corner(k[2]), vertices[k[0]].color, vertices[k[1]].color,
                 vertices[k[2]].color, blend);
    };
    auto pos = [&](int k) { return vertices[k].position; };
    auto colourBits = [&](int k) {
        int bits = 0;
        std::memcpy(&bits, &vertices[k].color, sizeof bits);
        return bits;
    };

    // As SDL's software renderer reads them: two triangles that make an upright rectangle of
    // one colour are filled as that rectangle, the rest one by one.
    int prev[3] = {-1, -1, -1};
    for (int i = 0; i < indexCount; i += 3) {
        const int k0 = indices[i], k1 = indices[i + 1], k2 = indices[i + 2];
        if (prev[0] == -1) {
            prev[0] = k0, prev[1] = k1, prev[2] = k2;
            continue;
        }
        int common = 0;
        for (int j = 0; j < 3; ++j) common += prev[j] == k0 || prev[j] == k1 || prev[j] == k2;
        bool quad = common == 2;
        int A = -1, B = -1, C = -1, C2 = -1;
        if (quad) {
            const SDL_FPoint p0 = pos(k0), p1 = pos(k1), p2 = pos(k2);
            if (p0.x <= p1.x && p0.y <= p1.y) A = p0.x <= p2.x && p0.y <= p2.y ? k0 : k2;
            else A = p1.x <= p2.x && p1.y <= p2.y ? k1 : k2;
            if (p0.x >= p1.x && p0.y >= p1.y) B = p0.x >= p2.x && p0.y >= p2.y ? k0 : k2;
            else B = p1.x >= p2.x && p1.y >= p2.y ? k1 : k2;
            C = k0 != A && k0 != B ? k0 : k1 != A && k1 != B ? k1 : k2;
            C2 = prev[0] != A && prev[0] != B ? prev[0] : prev[1] != A && prev[1] != B ? prev[1] : prev[2];
            const SDL_FPoint a0 = pos(A), b1 = pos(B), c2 = pos(C), d2 = pos(C2);
            auto rectangle = [&](SDL_FPoint c) { return (a0.x == c.x && b1.y == c.y) || (a0.y == c.y && b1.x == c.x); };
            quad = rectangle(c2) && rectangle(d2);
        }
        if (quad) {
            const int c0 = colourBits(A);
            quad = c0 == colourBits(B) && c0 == colourBits(C) && c0 == colourBits(C2);
        }
        if (quad) {
            const SDL_Color col = vertices[k0].color;
            const SDL_FPoint a0 = pos(A), b1 = pos(B);
            const SDL_FRect d{a0.x, a0.y, b1.x - a0.x, b1.y - a0.y};
            if (d.w != 0.0f && d.h != 0.0f) {
                FlushLayer();
                SDL_SetRenderDrawBlendMode(renderer, SDL_BLENDMODE_BLEND);
                SDL_SetRenderDrawColor(renderer, col.r, col.g, col.b, col.a);
                SDL_RenderFillRectF(renderer, &d);
                sdlPending_ = true;
                // SDL leaves the blend mode it filled with until the end of the call.
                blend = SDL_BLENDMODE_BLEND;
            }
            prev[0] = -1;
        } else {
            triangle(prev);
            prev[0] = k0, prev[1] = k1, prev[2] = k2;
        }
    }
    if (prev[0] != -1) triangle(prev);
    FlushLayer();
    SDL_SetRenderDrawBlendMode(renderer, saved);
    SDL_SetRenderDrawColor(renderer, r, g, b, a);
    return true;
}

void SurfaceTriangles::Triangle(const Fixed& f0, const Fixed& f1, const Fixed& f2, SDL_Color c0, SDL_Color c1,
                                SDL_Color c2, SDL_BlendMode blend) {
    const SDL_Point d0{f0.x, f0.y}, d1{f1.x, f1.y}, d2{f2.x, f2.y};
    int area = Cross(d0, d1, d2.x, d2.y);
    if (area == 0) return;
    const bool uniform = SameColour(c0, c1) && SameColour(c1, c2);
    const int minX = std::min({d0.x, d1.x, d2.x}), maxX = std::max({d0.x, d1.x, d2.x});
    const int minY = std::min({d0.y, d1.y, d2.y}), maxY = std::max({d0.y, d1.y, d2.y});
    const SDL_Rect box{minX >> kFixedBits, minY >> kFixedBits, (maxX - minX) >> kFixedBits, (maxY - minY) >> kFixedBits};
    SDL_Rect rect{0, 0, 0, 0};
    if (!SDL_IntersectRect(&box, &clip_, &rect)) return;

    const bool clockwise = area > 0;
    area = std::abs(area);
    int s0 = (d1.y - d2.y) << kFixedBits, s1 = (d2.y - d0.y) << kFixedBits, s2 = (d0.y - d1.y) << kFixedBits;
    int t0 = (d2.x - d1.x) << kFixedBits, t1 = (d0.x - d2.x) << kFixedBits, t2 = (d1.x - d0.x) << kFixedBits;
    const int px = (rect.x << kFixedBits) + (1 << kFixedBits) / 2, py = (rect.y << kFixedBits) + (1 << kFixedBits) / 2;
    int r0 = Cross(d1, d2, px, py), r1 = Cross(d2, d0, px, py), r2 = Cross(d0, d1, px, py);
    if (!clockwise) {
        s0 = -s0, s1 = -s1, s2 = -s2, t0 = -t0, t1 = -t1, t2 = -t2;
        r0 = -r0, r1 = -r1, r2 = -r2;
    }
    const int b0 = TopLeft(d1, d2, clockwise) ? 0 : -1;
    const int b1 = TopLeft(d2, d0, clockwise) ? 0 : -1;
    const int b2 = TopLeft(d0, d1, clockwise) ? 0 : -1;

    const bool blended = blend != SDL_BLENDMODE_NONE;
    SDL_Surface* target = blended ? layer_ : surface_;
    const SDL_PixelFormat* format = target->format;
    const Uint32 flat = SDL_MapRGBA(format, c0.r, c0.g, c0.b, c0.a);

    // Each row's pixels inside the triangle, as the test at every pixel of the box finds them.
    spans_.resize(static_cast<std::size_t>(rect.h));
    {
        EdgeSpan e0(r0, s0, t0, b0), e1(r1, s1, t1, b1), e2(r2, s2, t2, b2);
        for (int y = 0; y < rect.h; ++y) {
            std::int64_t lo = 0, hi = rect.w - 1;
            e0.Narrow(lo, hi);
            e1.Narrow(lo, hi);
            e2.Narrow(lo, hi);
            spans_[static_cast<std::size_t>(y)] = {static_cast<int>(std::max<std::int64_t>(lo, 0)),
                                                   static_cast<int>(std::min<std::int64_t>(hi, rect.w - 1))};
            e0.Next();
            e1.Next();
            e2.Next();
        }
    }
    if (blended) {
        // A pixel the layer holds with some alpha: SDL blends this triangle over that one's
        // result. One of no alpha leaves the output as it is when blitted, so this triangle
        // may take its place.
        const Uint32 amask = layer_->format->Amask;
        Uint32 taken = 0;
        for (int y = 0; y < rect.h && !taken; ++y) {
            const auto [lo, hi] = spans_[static_cast<std::size_t>(y)];
            const auto* row = reinterpret_cast<const Uint32*>(static_cast<const Uint8*>(layer_->pixels) +
                                                              static_cast<std::size_t>(rect.y + y) * layer_->pitch) + rect.x;
            for (int x = lo; x <= hi; ++x) taken |= row[x] & amask;
        }
        // Pieces far apart (a panel's corners) would make the blit cover all between them.
        int left = surface_->w, right = 0, top = surface_->h, bottom = 0;
        for (int y = 0; y < rect.h; ++y) {
            const auto [lo, hi] = spans_[static_cast<std::size_t>(y)];
            if (lo > hi) continue;
            left = std::min(left, rect.x + lo);
            right = std::max(right, rect.x + hi + 1);
            top = std::min(top, rect.y + y);
            bottom = rect.y + y + 1;
        }
        if (right <= left) return;
        const SDL_Rect piece{left, top, right - left, bottom - top};
        SDL_Rect joined = piece;
        if (dirty_.w > 0) SDL_UnionRect(&dirty_, &piece, &joined);
        const long long pieces = dirtyPieces_ + static_cast<long long>(piece.w) * piece.h;
        if (taken || static_cast<long long>(joined.w) * joined.h > 4 * pieces + 4096) FlushLayer();
        if (dirty_.w == 0) dirty_ = piece;
        else SDL_UnionRect(&dirty_, &piece, &dirty_);
        dirtyPieces_ += static_cast<long long>(piece.w) * piece.h;
    } else {
        FlushLayer();
    }
    if (sdlPending_) {
        SDL_RenderFlush(renderer_);
        sdlPending_ = false;
    }
    if (!blended && SDL_MUSTLOCK(surface_)) SDL_LockSurface(surface_);
    // A colour channel across a row: (a0 u + a1 v + a2 w) / area, never below zero inside the
    // triangle, its numerator growing by the same amount each pixel: one division a row, by a
    // reciprocal put right, and none a pixel.
    const double perArea = 1.0 / area;
    struct Channel {
        std::int64_t stepQ = 0, stepR = 0, q = 0, r = 0;
    };
    auto channelStep = [&](Channel& c, Uint8 u, Uint8 v, Uint8 w) {
        const std::int64_t step = static_cast<std::int64_t>(s0) * u + static_cast<std::int64_t>(s1) * v +
                                  static_cast<std::int64_t>(s2) * w;
        c.stepQ = FloorDiv(step, area);
        c.stepR = step - c.stepQ * area;
    };
    auto channelStart = [&](Channel& c, std::int64_t numerator) {
        std::int64_t q = static_cast<std::int64_t>(static_cast<double>(numerator) * perArea);
        while (q * area > numerator) --q;
        while ((q + 1) * area <= numerator) ++q;
        c.q = q;
        c.r = numerator - q * area;
    };
    auto channelNext = [&](Channel& c) {
        c.q += c.stepQ;
        c.r += c.stepR;
        if (c.r >= area) {
            c.r -= area;
            ++c.q;
        }
    };
    Channel red, green, blue, alpha;
    if (!uniform) {
        channelStep(red, c0.r, c1.r, c2.r);
        channelStep(green, c0.g, c1.g, c2.g);
        channelStep(blue, c0.b, c1.b, c2.b);
        channelStep(alpha, c0.a, c1.a, c2.a);
    }
    const Uint32 ashift = format->Ashift, amask = format->Amask;
    for (int y = 0, w0 = r0, w1 = r1, w2 = r2; y < rect.h; ++y, w0 += t0, w1 += t1, w2 += t2) {
        const auto [lo, hi] = spans_[static_cast<std::size_t>(y)];
        if (lo > hi) continue;
        auto* row = reinterpret_cast<Uint32*>(static_cast<Uint8*>(target->pixels) +
                                              static_cast<std::size_t>(rect.y + y) * target->pitch) + rect.x;
        if (uniform) {
            std::fill(row + lo, row + hi + 1, flat);
        } else {
            const std::int64_t a0 = w0 + static_cast<std::int64_t>(lo) * s0, a1 = w1 + static_cast<std::int64_t>(lo) * s1,
                               a2 = w2 + static_cast<std::int64_t>(lo) * s2;
            channelStart(red, a0 * c0.r + a1 * c1.r + a2 * c2.r);
            channelStart(green, a0 * c0.g + a1 * c1.g + a2 * c2.g);
            channelStart(blue, a0 * c0.b + a1 * c1.b + a2 * c2.b);
            channelStart(alpha, a0 * c0.a + a1 * c1.a + a2 * c2.a);
            for (int x = lo; x <= hi; ++x) {
                // SDL_MapRGBA for 32-bit pixels, whose channels lose no bits.
                const auto r = static_cast<Uint32>(static_cast<Uint8>(red.q));
                const auto g = static_cast<Uint32>(static_cast<Uint8>(green.q));
                const auto b = static_cast<Uint32>(static_cast<Uint8>(blue.q));
                Uint32 colour = (r << format->Rshift) | (g << format->Gshift) | (b << format->Bshift);
                if (amask) colour |= (static_cast<Uint32>(static_cast<Uint8>(alpha.q)) << ashift) & amask;
                row[x] = colour;
                channelNext(red);
                channelNext(green);
                channelNext(blue);
                channelNext(alpha);
            }
        }
    }
    if (!blended && SDL_MUSTLOCK(surface_)) SDL_UnlockSurface(surface_);
}

void SurfaceTriangles::FlushLayer() {
    if (dirty_.w <= 0 || dirty_.h <= 0) return;
    if (sdlPending_) {
        SDL_RenderFlush(renderer_);
        sdlPending_ = false;
    }
    SDL_Rect kept{0, 0, 0, 0};
    SDL_GetClipRect(surface_, &kept);
    SDL_SetClipRect(surface_, nullptr);
    SDL_Rect to = dirty_;
    SDL_BlitSurface(layer_, &dirty_, surface_, &to);
    SDL_SetClipRect(surface_, &kept);
    for (int y = dirty_.y; y < dirty_.y + dirty_.h; ++y)
        std::memset(static_cast<Uint8*>(layer_->pixels) + static_cast<std::size_t>(y) * layer_->pitch + dirty_.x * 4, 0,
                    static_cast<std::size_t>(dirty_.w) * 4);
    dirty_ = {0, 0, 0, 0};
    dirtyPieces_ = 0;
}

}  // namespace sdl

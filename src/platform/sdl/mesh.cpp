/*
 * Turns shapes given as outlines in pixels into coloured triangles and hands them on as draw
 * calls. Fill, Sector and Band append to one shared vertex list and one index list, and soften
 * edges with extra vertices whose alpha is 0. Nothing is drawn until Flush, which rounds the
 * positions if asked, splits the indices into runs of opaque and see-through triangles, and
 * empties both lists. Triangles keep the order they were added in, so anything drawn by other
 * means in between needs a flush first.
 */
#include "mesh.h"

#include <algorithm>
#include <cmath>

namespace sdl {
namespace {

// Outlines repeat a point where a straight side of no length joins two corners; such an edge
// has no direction of its own.
SDL_FPoint Normalised(float x, float y) {
    // Below a thousandth of a pixel the result is exactly {0, 0}, which Normals tests for by plain
    // comparison.
    const float len = std::sqrt(x * x + y * y);
    return len > 1e-3f ? SDL_FPoint{x / len, y / len} : SDL_FPoint{0, 0};
}

// The outward normal at each vertex, lengthened at corners so the feather keeps its width.
std::vector<SDL_FPoint> Normals(const std::vector<SDL_FPoint>& contour, SDL_FPoint inside) {
    const std::size_t n = contour.size();
    std::vector<SDL_FPoint> normals(n);
    // The perpendicular of an edge may point either way, depending on which way round the contour
    // runs, so it is flipped where it faces `inside`. About (0, 0), the edge (1, -1) to (1, 1)
    // gives (1, 0); walked backwards it gives (-1, 0) and is turned round to the same.
    auto edgeNormal = [&](std::size_t i, std::size_t j) {
        const SDL_FPoint a = contour[i], b = contour[j];
        SDL_FPoint nrm = Normalised(b.y - a.y, a.x - b.x);
        const SDL_FPoint mid{(a.x + b.x) / 2 - inside.x, (a.y + b.y) / 2 - inside.y};
        if (nrm.x * mid.x + nrm.y * mid.y < 0) nrm = {-nrm.x, -nrm.y};
        return nrm;
    };
    for (std::size_t i = 0; i < n; ++i) {
        const std::size_t prev = (i + n - 1) % n, next = (i + 1) % n;
        const SDL_FPoint a = edgeNormal(prev, i), b = edgeNormal(i, next);
        const SDL_FPoint sum = Normalised(a.x + b.x, a.y + b.y);
        // Two edges without length, or two normals that cancel out, leave no direction to share:
        // the line from `inside` to the vertex stands in.
        if (sum.x == 0 && sum.y == 0) {
            normals[i] = Normalised(contour[i].x - inside.x, contour[i].y - inside.y);
            continue;
        }
        // Where the edge before has no length, the sum is the other edge's normal, and measuring
        // against that one gives a cosine of 1 and no lengthening.
        const SDL_FPoint edge = a.x == 0 && a.y == 0 ? b : a;
        // At a square corner the normals (1, 0) and (0, 1) give a sum of (0.71, 0.71) and a cosine
        // of 0.71, so the vertex moves by (1, 1) and both sides by 1. The floor of 0.5 stops a
        // sharp point from reaching further than twice the feather.
        const float cosHalf = std::max(0.5f, sum.x * edge.x + sum.y * edge.y);
        normals[i] = {sum.x / cosHalf, sum.y / cosHalf};
    }
    return normals;
}

SDL_FPoint Centroid(const std::vector<SDL_FPoint>& contour) {
    SDL_FPoint c{0, 0};
    for (const auto& p : contour) {
        c.x += p.x;
        c.y += p.y;
    }
    // Counting at least one point keeps an empty contour from dividing by zero.
    const float n = static_cast<float>(std::max<std::size_t>(contour.size(), 1));
    return {c.x / n, c.y / n};
}

}  // namespace

int Mesh::Add(SDL_FPoint p, SDL_Color c) {
    vertices_.push_back({p, c, {0, 0}});
    return static_cast<int>(vertices_.size()) - 1;
}

// The corners must follow one another around the quad, since it is split along the line from a to
// c.
void Mesh::Quad(int a, int b, int c, int d) {
    indices_.insert(indices_.end(), {a, b, c, a, c, d});
}

// `edge[i]` must be the index of the vertex already added for `contour[i]`: the feather shares
// those and adds just the faded ones. With `outward` false they move towards `inside`, as the hole
// of a band needs.
void Mesh::Feather(const std::vector<SDL_FPoint>& contour, const std::vector<int>& edge, SDL_FPoint inside,
                   SDL_Color color, float feather, bool outward) {
    const auto normals = Normals(contour, inside);
    const float sign = outward ? feather : -feather;
    SDL_Color clear = color;
    clear.a = 0;
    const std::size_t n = contour.size();
    std::vector<int> faded(n);
    for (std::size_t i = 0; i < n; ++i)
        faded[i] = Add({contour[i].x + normals[i].x * sign, contour[i].y + normals[i].y * sign}, clear);
    for (std::size_t i = 0; i < n; ++i) {
        const std::size_t j = (i + 1) % n;
        Quad(edge[i], edge[j], faded[j], faded[i]);
    }
}

// A contour of 4 points makes 5 vertices and 4 triangles, the last one wrapping round to the first
// point; its feather adds 4 vertices and 8 triangles.
void Mesh::Fill(SDL_FPoint centre, const std::vector<SDL_FPoint>& contour, SDL_Color color, float feather) {
    if (contour.size() < 3 || color.a == 0) return;
    const int middle = Add(centre, color);
    std::vector<int> edge;
    edge.reserve(contour.size());
    for (const auto& p : contour) edge.push_back(Add(p, color));
    const std::size_t n = edge.size();
    for (std::size_t i = 0; i < n; ++i) indices_.insert(indices_.end(), {middle, edge[i], edge[(i + 1) % n]});
    if (feather > 0) Feather(contour, edge, centre, color, feather, true);
}

void Mesh::Sector(SDL_FPoint hub, const std::vector<SDL_FPoint>& arc, SDL_Color color, float feather) {
    if (arc.size() < 2 || color.a == 0) return;
    const int middle = Add(hub, color);
    SDL_Color clear = color;
    clear.a = 0;
    // An arc is open, so there is no wrap: -1 marks the first point, which has nothing before it
    // to join.
    int previous = -1, previousFaded = -1;
    for (const auto& p : arc) {
        const SDL_FPoint out = Normalised(p.x - hub.x, p.y - hub.y);
        const int edge = Add(p, color);
        const int faded = Add({p.x + out.x * feather, p.y + out.y * feather}, clear);
        if (previous >= 0) {
            indices_.insert(indices_.end(), {middle, previous, edge});
            Quad(previous, edge, faded, previousFaded);
        }
        previous = edge;
        previousFaded = faded;
    }
}

void Mesh::Band(const std::vector<SDL_FPoint>& outer, const std::vector<SDL_FPoint>& inner, SDL_Color color,
                float feather) {
    // Both contours are paired point by point, so those of unequal length draw nothing.
    if (outer.size() < 3 || outer.size() != inner.size() || color.a == 0) return;
    // One centre serves both outlines, so that the normals of the inner one point the same way and
    // `outward` alone decides the side its feather falls on.
    const SDL_FPoint centre = Centroid(outer);
    std::vector<int> outerEdge, innerEdge;
    for (const auto& p : outer) outerEdge.push_back(Add(p, color));
    for (const auto& p : inner) innerEdge.push_back(Add(p, color));
    const std::size_t n = outer.size();
    for (std::size_t i = 0; i < n; ++i) {
        const std::size_t j = (i + 1) % n;
        Quad(outerEdge[i], outerEdge[j], innerEdge[j], innerEdge[i]);
    }
    if (feather > 0) {
        Feather(outer, outerEdge, centre, color, feather, true);
        Feather(inner, innerEdge, centre, color, feather, false);
    }
}

void Mesh::Flush(SDL_Renderer* renderer) {
    DrawCalls calls;
    Flush(calls);
    calls.Run(renderer);
}

void Mesh::Flush(DrawCalls& calls) {
    // Nothing to draw leaves the renderer as it was: blending, as everything here leaves it.
    if (indices_.empty()) {
        vertices_.clear();
        return;
    }
    if (roundToPixels_)
        for (auto& v : vertices_) {
            v.position.x = ToPixel(v.position.x);
            v.position.y = ToPixel(v.position.y);
        }
    calls.Vertices(vertices_);
    auto draw = [&](std::size_t from, std::size_t to, SDL_BlendMode mode) {
        calls.SetBlend(mode);
        calls.Geometry(indices_.data() + from, static_cast<int>(to - from));
    };
    if (!opaqueWithoutBlending_) {
        draw(0, indices_.size(), SDL_BLENDMODE_BLEND);
    } else {
        // Takes the position of a triangle's first index, so it must be a multiple of 3.
        auto opaque = [&](std::size_t t) {
            return vertices_[static_cast<std::size_t>(indices_[t])].color.a == 255 &&
                   vertices_[static_cast<std::size_t>(indices_[t + 1])].color.a == 255 &&
                   vertices_[static_cast<std::size_t>(indices_[t + 2])].color.a == 255;
        };
        std::size_t start = 0;
        // Runs to the size itself so that the last run is drawn too, and the bound is tested
        // before `opaque(t)` reads there. A feathered opaque fill of 4 points has 36 indices: 0 to
        // 12 go out without blending, 12 to 36 with it.
        for (std::size_t t = 3; t <= indices_.size(); t += 3) {
            if (t < indices_.size() && opaque(t) == opaque(start)) continue;
            draw(start, t, opaque(start) ? SDL_BLENDMODE_NONE : SDL_BLENDMODE_BLEND);
            start = t;
        }
    }
    calls.SetBlend(SDL_BLENDMODE_BLEND);
    vertices_.clear();
    indices_.clear();
}

}  // namespace sdl

/*
 * Records render calls in a list and folds their arguments into a running 64-bit key. Vertices and
 * indices go into two shared arrays, and a geometry call stores offsets into them, since pointers
 * would dangle when the arrays grow. Vertices has to come before the Geometry calls that index its
 * batch. Run issues the list in order and then clears everything, so the key must be read before
 * it.
 */
#include "draw_calls.h"

#include <cstring>

namespace sdl {

std::uint64_t NextTextureSerial() {
    static std::uint64_t serial = 0;
    return ++serial;
}

void DrawCalls::Mix(const void* data, std::size_t size) {
    // Eight bytes at a time: vertex lists run to thousands of bytes a frame.
    const auto* bytes = static_cast<const unsigned char*>(data);
    auto step = [this](std::uint64_t word) {
        // The key's own shifted bits enter each step, so the order of the words counts as well as
        // their values.
        key_ ^= word + 0x9e3779b97f4a7c15ull + (key_ << 6) + (key_ >> 2);
        key_ *= 0xff51afd7ed558ccdull;
    };
    std::size_t i = 0;
    for (; i + 8 <= size; i += 8) {
        std::uint64_t word;
        // memcpy, because the bytes need not be aligned for a 64-bit read.
        std::memcpy(&word, bytes + i, 8);
        step(word);
    }
    if (i < size) {
        std::uint64_t word = 0;
        std::memcpy(&word, bytes + i, size - i);
        // A tail has 1 to 7 bytes, so on a little-endian machine the top byte is free for its
        // length: 3 bytes left over xor in 3 << 56, which tells them from a longer tail that ends
        // in zeros.
        step(word ^ (static_cast<std::uint64_t>(size - i) << 56));
    }
}

void DrawCalls::SetClip(const SDL_Rect* clip) {
    Call c{clip ? Kind::Clip : Kind::NoClip};
    if (clip) c.rect = *clip;
    // Without a clip the zero rectangle is mixed in; the kind, which Keep mixes first, tells this
    // from a clip to an empty rectangle.
    Keep(c, c.rect);
}

void DrawCalls::SetBlend(SDL_BlendMode mode) {
    Call c{Kind::Blend};
    c.blend = mode;
    Keep(c, mode);
}

void DrawCalls::SetColor(SDL_Color color) {
    Call c{Kind::Color};
    c.color = color;
    Keep(c, color);
}

void DrawCalls::FillRect(const SDL_Rect& rect) {
    Call c{Kind::FillRect};
    c.rect = rect;
    Keep(c, rect);
}

void DrawCalls::FillRectF(const SDL_FRect& rect) {
    Call c{Kind::FillRectF};
    c.frect = rect;
    Keep(c, rect);
}

void DrawCalls::Vertices(const std::vector<SDL_Vertex>& vertices) {
    // Where this batch starts in the shared array: after a first batch of 4 vertices the next one
    // starts at 4, while its indices still count from 0.
    firstVertex_ = static_cast<int>(vertices_.size());
    vertexCount_ = static_cast<int>(vertices.size());
    vertices_.insert(vertices_.end(), vertices.begin(), vertices.end());
    Mix(Kind::Geometry);
    Mix(vertexCount_);
    Mix(vertices.data(), vertices.size() * sizeof(SDL_Vertex));
}

void DrawCalls::Geometry(const int* indices, int count) {
    // An empty call is neither kept nor mixed into the key.
    if (count <= 0) return;
    Call c{Kind::Geometry};
    c.firstVertex = firstVertex_;
    c.vertexCount = vertexCount_;
    c.firstIndex = static_cast<int>(indices_.size());
    c.indexCount = count;
    indices_.insert(indices_.end(), indices, indices + count);
    // The vertices went into the key when Vertices took them, so several calls can share a batch
    // without hashing it again.
    Mix(c.kind);
    Mix(count);
    Mix(indices, static_cast<std::size_t>(count) * sizeof(int));
    calls_.push_back(c);
}

// The list holds the bare pointer, so the texture must live until Run has copied it.
void DrawCalls::Copy(SDL_Texture* texture, std::uint64_t serial, const SDL_Rect& src, const SDL_Rect& dst) {
    Call c{Kind::Copy};
    c.texture = texture;
    c.src = src;
    c.rect = dst;
    Keep(c, serial, src, dst);
}

void DrawCalls::CopyRotated(SDL_Texture* texture, std::uint64_t serial, const SDL_FRect& dst, double degrees,
                            SDL_FPoint pivot) {
    Call c{Kind::CopyRotated};
    c.texture = texture;
    c.frect = dst;
    c.degrees = degrees;
    c.pivot = pivot;
    Keep(c, serial, dst, degrees, pivot);
}

void DrawCalls::Run(SDL_Renderer* renderer, SDL_Surface* surface, SurfaceTriangles* triangles) {
    for (const Call& c : calls_) {
        switch (c.kind) {
            case Kind::Clip: SDL_RenderSetClipRect(renderer, &c.rect); break;
            case Kind::NoClip: SDL_RenderSetClipRect(renderer, nullptr); break;
            case Kind::Blend: SDL_SetRenderDrawBlendMode(renderer, c.blend); break;
            case Kind::Color: SDL_SetRenderDrawColor(renderer, c.color.r, c.color.g, c.color.b, c.color.a); break;
            case Kind::FillRect: SDL_RenderFillRect(renderer, &c.rect); break;
            case Kind::FillRectF: SDL_RenderFillRectF(renderer, &c.frect); break;
            case Kind::Geometry:
                // SDL draws the batch itself when there is no triangle filler or when its Draw
                // returns false.
                if (!triangles || !triangles->Draw(renderer, surface, vertices_.data() + c.firstVertex, c.vertexCount,
                                                   indices_.data() + c.firstIndex, c.indexCount))
                    SDL_RenderGeometry(renderer, nullptr, vertices_.data() + c.firstVertex, c.vertexCount,
                                       indices_.data() + c.firstIndex, c.indexCount);
                break;
            case Kind::Copy: SDL_RenderCopy(renderer, c.texture, &c.src, &c.rect); break;
            case Kind::CopyRotated:
                // The null source means the whole texture; the pivot is measured from the top left
                // corner of the destination.
                SDL_RenderCopyExF(renderer, c.texture, nullptr, &c.frect, c.degrees, &c.pivot, SDL_FLIP_NONE);
                break;
        }
    }
    Clear();
}

// The key restarts from 0, so the same calls recorded after a clear give the same key again.
void DrawCalls::Clear() {
    calls_.clear();
    vertices_.clear();
    indices_.clear();
    firstVertex_ = vertexCount_ = 0;
    key_ = 0;
}

}  // namespace sdl

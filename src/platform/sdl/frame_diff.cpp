/*
 * Compares two frames' footprints by id and collects the rectangles where they differ. Pairs in
 * the same position are compared first, the rest through a map, and each difference goes through
 * AddRegion, which keeps the collected regions free of overlap.
 */
#include "frame_diff.h"

#include <unordered_map>

namespace sdl {
namespace {

// Rectangles that only share an edge do not overlap: one ending at x 10 and one starting there
// stay separate.
bool Overlap(const SDL_Rect& a, const SDL_Rect& b) {
    return a.x < b.x + b.w && b.x < a.x + a.w && a.y < b.y + b.h && b.y < a.y + a.h;
}

void AddRegion(std::vector<SDL_Rect>& regions, SDL_Rect r) {
    if (r.w <= 0 || r.h <= 0) return;
    // Merging may make a region reach others; merge until none overlap.
    for (bool merged = true; merged;) {
        merged = false;
        for (auto it = regions.begin(); it != regions.end(); ++it) {
            if (!Overlap(*it, r)) continue;
            SDL_UnionRect(&*it, &r, &r);
            // Erasing invalidates the iterator, so the search starts over with the grown
            // rectangle.
            regions.erase(it);
            merged = true;
            break;
        }
    }
    regions.push_back(r);
}

}  // namespace

std::vector<SDL_Rect> ChangedRegions(const std::vector<Footprint>& before, const std::vector<Footprint>& after) {
    std::vector<SDL_Rect> regions;
    // Frames mostly list the same objects in the same order: compare those in step, and look
    // the rest up by id.
    std::size_t same = 0;
    // Stops at the first differing id: with 1, 2, 3 before and 1, 3 after, only 1 is compared
    // here.
    for (; same < before.size() && same < after.size() && before[same].id == after[same].id; ++same) {
        const Footprint &was = before[same], &f = after[same];
        if (was.look == f.look && SDL_RectEquals(&was.bounds, &f.bounds)) continue;
        AddRegion(regions, was.bounds);
        AddRegion(regions, f.bounds);
    }
    std::unordered_map<int, const Footprint*> old;
    for (std::size_t i = same; i < before.size(); ++i) old[before[i].id] = &before[i];
    for (std::size_t i = same; i < after.size(); ++i) {
        const Footprint& f = after[i];
        const auto it = old.find(f.id);
        if (it != old.end()) {
            const Footprint* was = it->second;
            // Matched entries leave the map, so what remains at the end are the removed objects,
            // whose old places need drawing again.
            old.erase(it);
            if (was->look == f.look && SDL_RectEquals(&was->bounds, &f.bounds)) continue;
            AddRegion(regions, was->bounds);
        }
        AddRegion(regions, f.bounds);
    }
    for (const auto& [id, gone] : old) AddRegion(regions, gone->bounds);
    return regions;
}

}  // namespace sdl

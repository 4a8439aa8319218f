#pragma once

#include <cstddef>

namespace engine::detail {

// Where the routines' coroutine frames live: a match starts routines all the time, of a few
// frame sizes, so each thread keeps the frames that ended for the next routines of their
// size. Under AddressSanitizer every frame is the allocator's own, so that a frame used
// after its routine ended is still caught.
void* TakeRoutineFrame(std::size_t size);
void GiveRoutineFrame(void* frame, std::size_t size) noexcept;

}  // namespace engine::detail

#pragma once

#include <chrono>
#include <cstddef>
#include <functional>
#include <optional>
#include <vector>

#include "error.h"
#include "tree_path.h"
#include "tree_rows.h"

namespace ludo::service {

// What a small read of a subtree answers: its rows, or nothing when it holds more than asked.
using SmallSubtree = std::optional<std::vector<NodeRow>>;
using SmallSubtreeDone = std::function<void(Result<SmallSubtree>)>;

// Small reads of the tree over a storage connection of one event loop's own, sent without
// waiting for the answers before them and answered when the socket has them: the loop's thread
// reads without handing the request to another thread and back. The loop waits on Socket(),
// for writing while Send() says so and for reading while Waiting(). One thread uses it.
class LoopReader {
public:
    // Answers every read not yet answered with nothing.
    virtual ~LoopReader() = default;

    virtual int Socket() const = 0;
    // Sends a read of at most `maxRows` rows; `done` runs from a later Receive. False, with
    // `done` never run, once the connection is lost.
    virtual bool Start(const TreePath& path, std::size_t maxRows, SmallSubtreeDone done) = 0;
    // Hands what waits to the socket; true while some is left.
    virtual bool Send() = 0;
    // Reads what has arrived and answers the reads it completes.
    virtual void Receive() = 0;
    // Reads sent and not yet answered.
    virtual bool Waiting() const = 0;
    // Once lost, every read not yet answered has been answered with nothing (to be read another
    // way), and Start refuses.
    virtual bool Lost() const = 0;
    // True when a read has waited for its answer past the connection's bound: a frozen node
    // keeps its socket quiet, so only the loop's clock can tell.
    virtual bool Overdue(std::chrono::steady_clock::time_point) const { return false; }
};

}  // namespace ludo::service

#pragma once

#include <optional>
#include <string>
#include <string_view>

#include <nlohmann/json.hpp>

#include "clock.h"
#include "coin_ledger.h"
#include "error.h"
#include "principal.h"
#include "storage.h"
#include "tree_path.h"

namespace ludo::service {

// A signed-in user reads and writes "Users/<own id>" and below; the operator reads everything.
Status CheckAccess(const Principal& who, const TreePath& path, bool writing);
// What a user owns, "Users/<id>": its bytes count against the user's quota.
TreePath UserArea(const std::string& userId);

class TreeService {
public:
    TreeService(Storage& storage, const Clock& clock, std::size_t maxValueBytes, std::size_t quotaBytes)
        : storage_(storage), clock_(clock), maxValueBytes_(maxValueBytes), quotaBytes_(quotaBytes) {}

    // The value at `path` with everything below it; null when nothing is stored there.
    Result<nlohmann::json> Get(const Principal& who, const TreePath& path);
    // The same as the JSON text an answer carries (AssembleText), made without parsing the stored leaves.
    Result<std::string> GetText(const Principal& who, const TreePath& path);
    // That text when the subtree holds at most `maxRows` rows, else nothing (and no other effect).
    Result<std::optional<std::string>> GetSmallText(const Principal& who, const TreePath& path,
                                                    std::size_t maxRows);
    // GetSmallText in two halves, for a read made another way (a LoopReader's): whether `who` may
    // make it, and the text from what it read.
    static Status CheckRead(const Principal& who, const TreePath& path);
    static Result<std::optional<std::string>> SmallText(const TreePath& path, const Result<SmallSubtree>& rows);
    // Replaces the value at `path` and everything below it by the JSON text; null deletes.
    // `submitId` names one submit of a withdrawal request, so a retried one stores nothing new.
    Status Set(const Principal& who, const TreePath& path, std::string_view jsonText,
               std::string_view submitId = {});
    // From then on, writes that may touch a withdrawal request are checked against the ledger.
    void GovernRequestsBy(CoinLedger* ledger) { ledger_ = ledger; }

private:
    Storage& storage_;
    const Clock& clock_;
    std::size_t maxValueBytes_;
    std::size_t quotaBytes_;
    CoinLedger* ledger_ = nullptr;
};

}  // namespace ludo::service

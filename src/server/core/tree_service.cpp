/*
 * Guards and serves the value tree: reads and writes have their path validated and their access
 * checked before storage is touched. Reads fetch the rows of a subtree and turn them into a JSON
 * value or straight into JSON text. A write goes the other way, from text to rows, which are
 * checked, stamped with the time and handed to storage, or to the ledger when it governs the path.
 * The first step that refuses ends the call with its error.
 */
#include "tree_service.h"

#include <algorithm>

#include "display_name.h"
#include "json_value_rules.h"
#include "tree_rows.h"
#include "tree_text.h"

namespace ludo::service {

TreePath UserArea(const std::string& userId) { return {"Users", userId}; }

Status CheckAccess(const Principal& who, const TreePath& path, bool writing) {
    if (who.isOperator()) {
        if (writing) return MakeError(ErrorCode::PermissionDenied, "operator access is read-only");
        return Ok{};
    }
    const auto area = UserArea(who.userId);
    // The length test must come first, because std::equal reads as many path segments as the area
    // has. User 7 may use Users/7 and Users/7/name, while the one-segment path Users is refused.
    if (path.size() >= area.size() && std::equal(area.begin(), area.end(), path.begin())) return Ok{};
    return MakeError(ErrorCode::PermissionDenied, "a user may only use Users/<own user id> and below");
}

namespace {
// The player's record keeps its name at "Users/<id>/name": the payout list shows it to people.
Status CheckRecordName(const TreePath& path, const std::string& key, const std::vector<NodeRow>& rows) {
    const auto rowAt = [&](const std::string& at) {
        return std::find_if(rows.begin(), rows.end(), [&](const NodeRow& r) { return r.key == at; });
    };
    const auto root = rowAt(key);
    // The name is looked for in an object written at Users/<id>, where it has a row of its own, or
    // in a value written directly at Users/<id>/name, where the root row is the name.
    const bool record = path.size() == 2 && root != rows.end() && root->kind == NodeKind::Object;
    if (!record && !(path.size() == 3 && path[2] == "name")) return Ok{};
    const auto row = record ? rowAt(key + "/name") : root;
    // No row means the write deletes the name or leaves it out, and a leaf without an opening
    // quote is not a string; neither is judged here.
    if (row == rows.end() || row->kind != NodeKind::Leaf || !row->leafJson.starts_with('"')) return Ok{};
    const auto name = nlohmann::json::parse(row->leafJson).get<std::string>();
    if (auto problem = NameProblem(name); !problem.empty())
        return MakeError(ErrorCode::InvalidArgument, "the record's name cannot be used: " + problem);
    return Ok{};
}
}  // namespace

Status TreeService::CheckRead(const Principal& who, const TreePath& path) {
    if (auto valid = ValidatePath(path); !valid) return valid;
    return CheckAccess(who, path, false);
}

Result<nlohmann::json> TreeService::Get(const Principal& who, const TreePath& path) {
    if (auto allowed = CheckRead(who, path); !allowed) return allowed.error();
    auto rows = storage_.ReadSubtree(path);
    if (!rows) return rows.error();
    return AssembleValue(PathKey(path), rows.value());
}

Result<std::string> TreeService::GetText(const Principal& who, const TreePath& path) {
    if (auto allowed = CheckRead(who, path); !allowed) return allowed.error();
    auto rows = storage_.ReadSubtree(path);
    if (!rows) return rows.error();
    return AssembleText(PathKey(path), rows.value());
}

Result<std::optional<std::string>> TreeService::GetSmallText(const Principal& who, const TreePath& path,
                                                             std::size_t maxRows) {
    if (auto allowed = CheckRead(who, path); !allowed) return allowed.error();
    return SmallText(path, storage_.ReadSmallSubtree(path, maxRows));
}

Result<std::optional<std::string>> TreeService::SmallText(const TreePath& path, const Result<SmallSubtree>& rows) {
    if (!rows) return rows.error();
    // Too many rows is a success without text, so a caller can tell it from a failed read.
    if (!rows.value()) return std::optional<std::string>();
    return std::optional(AssembleText(PathKey(path), *rows.value()));
}

Status TreeService::Set(const Principal& who, const TreePath& path, std::string_view jsonText,
                        std::string_view submitId) {
    if (auto valid = ValidatePath(path); !valid) return valid.error();
    if (auto allowed = CheckAccess(who, path, true); !allowed) return allowed.error();
    // Tested before parsing, so an oversized text costs no parse; exactly maxValueBytes_ bytes
    // still pass.
    if (jsonText.size() > maxValueBytes_) {
        return MakeError(ErrorCode::TooLarge,
                         "the value is larger than " + std::to_string(maxValueBytes_) + " bytes");
    }
    const auto key = PathKey(path);
    auto parsed = ParseTreeRows(jsonText, key, path.size());
    if (!parsed) return parsed.error();
    auto& rows = parsed.value();
    if (auto named = CheckRecordName(path, key, rows); !named) return named.error();
    // Stamped here, where the server's writes and the game's embedded ones both pass.
    const auto now = clock_.NowSeconds();
    // One clock reading serves all rows, so they agree on the time of the write.
    for (auto& row : rows) row.writtenAt = now;
    // checkAccess let only a user through, into the user's area; the account must still exist.
    const TreeOwner owner{who.userId, PathKey(UserArea(who.userId)), static_cast<std::int64_t>(quotaBytes_)};
    if (ledger_ && ledger_->Governs(path)) {
        // The ledger reads a request's fields: only its writes build the value (the text is well-formed).
        const auto value = nlohmann::json::parse(jsonText.begin(), jsonText.end());
        // submitId matters only on this branch; the plain replacement below does not receive it.
        return ledger_->WriteGoverned(who, path, value, rows, owner, submitId);
    }
    return storage_.ReplaceSubtree(path, rows, owner);
}

}  // namespace ludo::service

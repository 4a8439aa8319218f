#include "tree_service.h"

#include <algorithm>

#include "display_name.h"
#include "json_value_rules.h"
#include "tree_rows.h"

namespace ludo::service {

TreePath UserArea(const std::string& userId) { return {"Users", userId}; }

Status CheckAccess(const Principal& who, const TreePath& path, bool writing) {
    if (who.isOperator()) {
        if (writing) return MakeError(ErrorCode::PermissionDenied, "operator access is read-only");
        return Ok{};
    }
    const auto area = UserArea(who.userId);
    if (path.size() >= area.size() && std::equal(area.begin(), area.end(), path.begin())) return Ok{};
    return MakeError(ErrorCode::PermissionDenied, "a user may only use Users/<own user id> and below");
}

namespace {
// The player's record keeps its name at "Users/<id>/name": the payout list shows it to people.
Status CheckRecordName(const TreePath& path, const nlohmann::json& value) {
    const nlohmann::json* name = nullptr;
    if (path.size() == 2 && value.is_object() && value.contains("name")) name = &value["name"];
    if (path.size() == 3 && path[2] == "name") name = &value;
    if (!name || !name->is_string()) return Ok{};
    if (auto problem = NameProblem(name->get_ref<const std::string&>()); !problem.empty())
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

Result<std::optional<nlohmann::json>> TreeService::GetSmall(const Principal& who, const TreePath& path,
                                                            std::size_t maxRows) {
    if (auto allowed = CheckRead(who, path); !allowed) return allowed.error();
    return SmallValue(path, storage_.ReadSmallSubtree(path, maxRows));
}

Result<std::optional<nlohmann::json>> TreeService::SmallValue(const TreePath& path,
                                                              const Result<SmallSubtree>& rows) {
    if (!rows) return rows.error();
    if (!rows.value()) return std::optional<nlohmann::json>();
    return std::optional(AssembleValue(PathKey(path), *rows.value()));
}

Status TreeService::Set(const Principal& who, const TreePath& path, std::string_view jsonText,
                        std::string_view submitId) {
    if (auto valid = ValidatePath(path); !valid) return valid.error();
    if (auto allowed = CheckAccess(who, path, true); !allowed) return allowed.error();
    if (jsonText.size() > maxValueBytes_) {
        return MakeError(ErrorCode::TooLarge,
                         "the value is larger than " + std::to_string(maxValueBytes_) + " bytes");
    }
    auto value = ParseTreeValue(jsonText, path.size());
    if (!value) return value.error();
    if (auto named = CheckRecordName(path, value.value()); !named) return named.error();
    auto rows = FlattenValue(PathKey(path), value.value());
    // Stamped here, where the server's writes and the game's embedded ones both pass.
    const auto now = clock_.NowSeconds();
    for (auto& row : rows) row.writtenAt = now;
    // checkAccess let only a user through, into the user's area; the account must still exist.
    const TreeOwner owner{who.userId, PathKey(UserArea(who.userId)), static_cast<std::int64_t>(quotaBytes_)};
    if (ledger_ && ledger_->Governs(path)) return ledger_->WriteGoverned(who, path, value.value(), rows, owner, submitId);
    return storage_.ReplaceSubtree(path, rows, owner);
}

}  // namespace ludo::service

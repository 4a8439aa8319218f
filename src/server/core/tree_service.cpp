#include "tree_service.h"

#include "json_value_rules.h"
#include "tree_rows.h"

namespace ludo::service {

Status checkAccess(const Principal& who, const TreePath& path, bool writing) {
    if (who.isOperator()) {
        if (writing) return makeError(ErrorCode::PermissionDenied, "operator access is read-only");
        return Ok{};
    }
    if (path.size() >= 2 && path[0] == "Users" && path[1] == who.userId) return Ok{};
    return makeError(ErrorCode::PermissionDenied, "a user may only use Users/<own user id> and below");
}

Result<nlohmann::json> TreeService::get(const Principal& who, const TreePath& path) {
    if (auto valid = validatePath(path); !valid) return valid.error();
    if (auto allowed = checkAccess(who, path, false); !allowed) return allowed.error();
    auto rows = storage_.readSubtree(path);
    if (!rows) return rows.error();
    return assembleValue(pathKey(path), rows.value());
}

Status TreeService::set(const Principal& who, const TreePath& path, std::string_view jsonText) {
    if (auto valid = validatePath(path); !valid) return valid.error();
    if (auto allowed = checkAccess(who, path, true); !allowed) return allowed.error();
    if (jsonText.size() > maxValueBytes_) {
        return makeError(ErrorCode::TooLarge,
                         "the value is larger than " + std::to_string(maxValueBytes_) + " bytes");
    }
    auto value = parseTreeValue(jsonText, path.size());
    if (!value) return value.error();
    auto rows = flattenValue(pathKey(path), value.value());
    // Stamped here, where the server's writes and the game's embedded ones both pass.
    const auto now = clock_.nowSeconds();
    for (auto& row : rows) row.writtenAt = now;
    // checkAccess let only a user through, into "Users/<own id>"; the account must still exist.
    const TreeOwner owner{who.userId, pathKey({path[0], path[1]}), static_cast<std::int64_t>(quotaBytes_)};
    return storage_.replaceSubtree(path, rows, owner);
}

}  // namespace ludo::service

/*
 * Copies a libpq result into NodeRow values, reading path, kind, leaf and written_at by column
 * position.
 */
#include "postgres_rows.h"

#include <string>

namespace ludo::service {

std::vector<NodeRow> NodeRowsOf(const PGresult* r) {
    const auto text = [r](int row, int col) {
        return std::string(PQgetvalue(r, row, col), static_cast<std::size_t>(PQgetlength(r, row, col)));
    };
    std::vector<NodeRow> rows;
    rows.reserve(static_cast<std::size_t>(PQntuples(r)));
    for (int i = 0; i < PQntuples(r); ++i) {
        std::optional<std::int64_t> writtenAt;
        // PQgetvalue gives an empty string for NULL, which std::stoll would reject, so an unknown
        // time stays nullopt.
        if (!PQgetisnull(r, i, 3)) writtenAt = std::stoll(text(i, 3));
        rows.push_back({text(i, 0), static_cast<NodeKind>(std::stoll(text(i, 1))), text(i, 2), writtenAt});
    }
    return rows;
}

}  // namespace ludo::service

#include "postgres_loop_reader.h"

#include <libpq-fe.h>

#include <chrono>
#include <deque>
#include <stdexcept>
#include <string_view>
#include <utility>

#include "postgres_connect.h"
#include "postgres_rows.h"

namespace ludo::service {
namespace {

constexpr const char* kStatement = "loop_subtree_rows";

class PostgresLoopReader final : public LoopReader {
public:
    PostgresLoopReader(const std::string& url, const PostgresSettings& settings)
        : conn_(ConnectPostgres(url, settings)), bound_(settings.AnswerBound()) {
        if (PQstatus(conn_) != CONNECTION_OK) Fail("cannot connect to PostgreSQL: ");
        // The statement's one plan, a range of the primary key, suits every read. Left to choose,
        // PostgreSQL plans each read of a large table afresh (tens of microseconds, probing the
        // index), so every answer comes later and the loop sleeps and wakes, or polls, the more.
        // A server before 12 has no such setting and keeps planning as before.
        PQclear(PQexec(conn_, "SET plan_cache_mode = force_generic_plan"));
        PGresult* prepared = PQprepare(conn_, kStatement, kSubtreeRowsQuery, 4, nullptr);
        const bool ok = PQresultStatus(prepared) == PGRES_COMMAND_OK;
        PQclear(prepared);
        if (!ok) Fail("postgres: ");
        if (PQsetnonblocking(conn_, 1) != 0 || PQenterPipelineMode(conn_) != 1) Fail("postgres: ");
    }
    ~PostgresLoopReader() override {
        Lose();
        PQfinish(conn_);
    }
    PostgresLoopReader(const PostgresLoopReader&) = delete;
    PostgresLoopReader& operator=(const PostgresLoopReader&) = delete;

    int Socket() const override { return PQsocket(conn_); }

    bool Start(const TreePath& path, std::size_t maxRows, SmallSubtreeDone done) override {
        if (lost_) return false;
        const std::string key = PathKey(path);
        const std::string params[] = {key, key + "/", SubtreeEnd(key), std::to_string(maxRows + 1)};
        const char* values[4];
        int lengths[4];
        for (int i = 0; i < 4; ++i) {
            values[i] = params[i].c_str();
            lengths[i] = static_cast<int>(params[i].size());
        }
        if (PQsendQueryPrepared(conn_, kStatement, 4, values, lengths, nullptr, 0) != 1 ||
            PQpipelineSync(conn_) != 1) {
            Lose();
            return false;
        }
        reads_.push_back({maxRows, std::move(done), false, std::chrono::steady_clock::now()});
        return true;
    }

    bool Send() override {
        if (lost_) return false;
        // PQflush answers 1 when the socket took only part of the data; the caller then calls Send
        // again once the socket is writable.
        const int left = PQflush(conn_);
        if (left < 0) Lose();
        return left == 1;
    }

    void Receive() override {
        if (lost_) return;
        if (PQconsumeInput(conn_) != 1) {
            Lose();
            return;
        }
        // Callbacks are collected and run after the loop, because one may call Start and change
        // reads_ while front still refers into it.
        std::vector<std::pair<SmallSubtreeDone, Result<SmallSubtree>>> answers;
        // Each read answers one result, then nothing (the end of its results), then its sync.
        bool ended = false;
        while (!reads_.empty() && PQisBusy(conn_) == 0) {
            PGresult* result = PQgetResult(conn_);
            if (!result) {
                // A second null in a row means that the pipeline has nothing to give now. One read
                // yields rows, null, sync, and a result resets the flag.
                if (ended) break;  // nothing more has arrived
                ended = true;
                continue;
            }
            ended = false;
            auto& front = reads_.front();
            if (PQresultStatus(result) == PGRES_PIPELINE_SYNC) {
                if (!front.answered)
                    answers.emplace_back(std::move(front.done),
                                         MakeError(ErrorCode::StorageFailure, "postgres: a read had no answer"));
                reads_.pop_front();
            } else if (!front.answered) {
                front.answered = true;
                answers.emplace_back(std::move(front.done), RowsOf(result, front.maxRows));
            }
            PQclear(result);
        }
        // Reads answered in the loop are marked, so Lose skips them and no callback runs twice.
        if (ending_ || PQstatus(conn_) == CONNECTION_BAD) Lose();
        for (auto& [done, rows] : answers) done(std::move(rows));
    }

    bool Waiting() const override { return !reads_.empty(); }
    bool Lost() const override { return lost_; }
    bool Overdue(std::chrono::steady_clock::time_point now) const override {
        return !reads_.empty() && now - reads_.front().sentAt > bound_;
    }

private:
    struct Read {
        std::size_t maxRows;
        SmallSubtreeDone done;
        bool answered;  // its result came; its sync is still to come
        std::chrono::steady_clock::time_point sentAt;
    };

    [[noreturn]] void Fail(const std::string& what) {
        // The message is copied before PQfinish frees it. The destructor does not run when the
        // constructor throws, so the connection is closed here.
        std::string message = what + PQerrorMessage(conn_);
        PQfinish(conn_);
        conn_ = nullptr;
        throw std::runtime_error(message);
    }

    Result<SmallSubtree> RowsOf(const PGresult* result, std::size_t maxRows) {
        if (PQresultStatus(result) != PGRES_TUPLES_OK) {
            // The server ending the connection (a restart, an operator) says so as the answer
            // to what waits: those reads are made another way, not failed.
            const char* state = PQresultErrorField(result, PG_DIAG_SQLSTATE);
            const std::string_view sqlState = state ? state : "";
            if (sqlState.starts_with("57") || sqlState.starts_with("08")) {
                // Receive sees the flag after its loop and gives up the connection; 57P01, an
                // administrator's shutdown, is such a state.
                ending_ = true;
                return SmallSubtree();
            }
            return MakeError(ErrorCode::StorageFailure, std::string("postgres: ") + PQresultErrorMessage(result));
        }
        auto rows = NodeRowsOf(result);
        if (rows.size() > maxRows) return SmallSubtree();
        return SmallSubtree(std::move(rows));
    }

    void Lose() {
        lost_ = true;
        // reads_ is emptied and lost_ set before the callbacks run, so one that calls Start gets
        // false and a second Lose finds nothing to answer.
        for (auto& read : std::exchange(reads_, {}))
            if (!read.answered) read.done(SmallSubtree());
    }

    PGconn* conn_;
    const std::chrono::milliseconds bound_;
    std::deque<Read> reads_;  // sent, in order, until their sync is answered
    bool ending_ = false;     // the server said it ends the connection
    bool lost_ = false;
};

}  // namespace

std::unique_ptr<LoopReader> OpenPostgresLoopReader(const std::string& url, const PostgresSettings& settings) {
    return std::make_unique<PostgresLoopReader>(url, settings);
}

}  // namespace ludo::service

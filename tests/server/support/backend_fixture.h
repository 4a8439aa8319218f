/*
 * Gives each test of a suite its own database on the backend named by the test parameter. SetUp
 * first asks whether that backend is available and only then creates the TestStorage, which the
 * fixture owns until the test ends. A derived suite overriding SetUp has to call this one before
 * it opens a storage.
 */
#pragma once

#include "support/skip_unless_ci.h"
#include <gtest/gtest.h>

#include <memory>

#include "test_storage.h"

namespace ludo::testing {

// Runs a suite once per storage backend; PostgreSQL cases skip when no test server is configured.
class BackendTest : public ::testing::TestWithParam<Backend> {
protected:
    void SetUp() override {
        if (auto why = TestStorage::UnavailableReason(GetParam()); !why.empty()) LUDO_SKIP_UNLESS_CI(why);
        database_ = std::make_unique<TestStorage>(GetParam());
    }

    // Can be called repeatedly: each caller owns the handle it gets, and all handles reach this
    // test's one database.
    std::unique_ptr<service::Storage> OpenStorage() const { return database_->Open(); }
    const TestStorage& database() const { return *database_; }

private:
    std::unique_ptr<TestStorage> database_;
};

inline std::string BackendParamName(const ::testing::TestParamInfo<Backend>& info) {
    return BackendName(info.param);
}

#define LUDO_INSTANTIATE_FOR_BACKENDS(Suite)                                                     \
    INSTANTIATE_TEST_SUITE_P(                                                                    \
        Backends, Suite,                                                                         \
        ::testing::Values(::ludo::testing::Backend::Sqlite, ::ludo::testing::Backend::Postgres), \
        ::ludo::testing::BackendParamName)

}  // namespace ludo::testing

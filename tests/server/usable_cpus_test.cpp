/*
 * Checks how the number of CPUs the server may use is worked out. The first tests cover reading a
 * quota from the text of cgroup v2 and v1 files, the next how a quota and the affinity combine,
 * then the search through a made-up cgroup tree in a temporary directory, and the last asks about
 * the real process. A quota is a number of CPUs and may be a fraction; no value means no limit was
 * found.
 */
#include <gtest/gtest.h>

#include <sched.h>

#include <fstream>
#include <optional>

#include "test_storage.h"
#include "server/http/usable_cpus.h"

namespace ludo::server {
namespace {

TEST(UsableCpus, ReadsACgroupsCpuMax) {
    // The quota is the first number divided by the second: 50000 in every 100000 microseconds is
    // half a CPU. Text that is incomplete, has something extra, is zero or negative, or does not
    // fit the number type counts as no limit and not as an error.
    const std::vector<std::pair<std::string, std::optional<double>>> cases = {
        {"max 100000\n", std::nullopt},
        {"max", std::nullopt},
        {"200000 100000\n", 2.0},
        {"50000 100000\n", 0.5},
        {"150000 100000", 1.5},
        {"  300000   100000  \n", 3.0},
        {"", std::nullopt},
        {"junk", std::nullopt},
        {"200000", std::nullopt},
        {"200000 0", std::nullopt},
        {"-1 100000", std::nullopt},
        {"0 100000", std::nullopt},
        {"200000x 100000", std::nullopt},
        {"200000 100000 7", std::nullopt},
        {"99999999999999999999999 100000", std::nullopt},
    };
    for (const auto& [text, cpus] : cases) EXPECT_EQ(CpuMaxQuota(text), cpus) << "'" << text << "'";
}

TEST(UsableCpus, ReadsCgroupV1sQuotaAndPeriod) {
    // Version 1 keeps the two numbers in separate files and writes -1 where version 2 writes max.
    EXPECT_EQ(CfsQuota("-1\n", "100000\n"), std::nullopt);
    EXPECT_EQ(CfsQuota("200000\n", "100000\n"), 2.0);
    EXPECT_EQ(CfsQuota("25000", "100000"), 0.25);
    EXPECT_EQ(CfsQuota("junk", "100000"), std::nullopt);
    EXPECT_EQ(CfsQuota("200000", ""), std::nullopt);
}

TEST(UsableCpus, TheAffinityOrTheQuotaRoundedUpWhicheverIsFewer) {
    struct Case {
        std::size_t affinity;
        std::optional<double> quota;
        std::size_t cpus;
    };
    // A quota of 1.5 needs two CPUs to be used up, so it rounds up to 2, and 8.0 cannot lift an
    // affinity of 2. The result never falls below 1, even for an affinity of 0 or a quota of
    // 0.001.
    for (const auto& c : std::vector<Case>{{15, std::nullopt, 15},
                                           {2, std::nullopt, 2},
                                           {15, 2.0, 2},
                                           {15, 0.5, 1},
                                           {15, 1.5, 2},
                                           {2, 8.0, 2},
                                           {0, std::nullopt, 1},
                                           {4, 0.001, 1}}) {
        EXPECT_EQ(UsableCpus(c.affinity, c.quota), c.cpus)
            << c.affinity << " CPUs, quota " << (c.quota ? *c.quota : -1);
    }
}

// The stream is a temporary that closes at the end of its statement, so the file is complete
// before the code under test reads it.
void Write(const std::filesystem::path& file, const std::string& text) {
    std::filesystem::create_directories(file.parent_path());
    std::ofstream(file) << text;
}

TEST(UsableCpus, TheSmallestQuotaFromTheProcesssGroupUpToTheRoot) {
    testing::TempDir dir;
    const auto root = dir.path();
    Write(root / "cpu.max", "max 100000\n");  // v2's root has none in practice; a file says the same
    Write(root / "machine/cpu.max", "300000 100000\n");
    Write(root / "machine/job/cpu.max", "max 100000\n");
    Write(root / "machine/job/task/cpu.max", "800000 100000\n");
    // From the task upwards the groups allow 8, no limit, 3 and no limit, so 3 is the smallest.
    EXPECT_EQ(CgroupCpuQuota("0::/machine/job/task\n", root), 3.0) << "a parent's quota binds";
    EXPECT_EQ(CgroupCpuQuota("0::/machine/job\n", root), 3.0);
    EXPECT_EQ(CgroupCpuQuota("0::/elsewhere\n", root), std::nullopt) << "a folder that is not there";
    EXPECT_EQ(CgroupCpuQuota("0::/\n", root), std::nullopt);
    EXPECT_EQ(CgroupCpuQuota("0::/machine/../../../etc\n", root), std::nullopt) << "never leaves the root";
    EXPECT_EQ(CgroupCpuQuota("garbage\n\n::\n", root), std::nullopt);

    // v1: the folder of the hierarchy holding the cpu controller, joined with others or not.
    Write(root / "cpu,cpuacct/job/cpu.cfs_quota_us", "150000\n");
    Write(root / "cpu,cpuacct/job/cpu.cfs_period_us", "100000\n");
    Write(root / "cpu,cpuacct/cpu.cfs_quota_us", "-1\n");
    Write(root / "cpu,cpuacct/cpu.cfs_period_us", "100000\n");
    // Only the line that lists cpu counts. Its controller list names the folder and its path the
    // group inside, which gives 150000 / 100000 = 1.5; the -1 in the parent sets no limit.
    EXPECT_EQ(CgroupCpuQuota("4:memory:/job\n3:cpu,cpuacct:/job\n1:name=systemd:/\n", root), 1.5);
    // Controller names are compared whole: cpuacct alone does not pass for cpu.
    EXPECT_EQ(CgroupCpuQuota("3:cpuacct:/job\n", root), std::nullopt) << "no cpu controller there";

    // A container sees its own group as its root, whatever path the host gives it.
    Write(root / "inside/cpu.max", "100000 100000\n");
    // No such path exists below this root, so the root's own file decides.
    EXPECT_EQ(CgroupCpuQuota("0::/host/pod/container\n", root / "inside"), 1.0);
}

TEST(UsableCpus, ThisProcessGetsNoMoreThanItsAffinityAllows) {
    cpu_set_t set;
    CPU_ZERO(&set);
    ASSERT_EQ(sched_getaffinity(0, sizeof set, &set), 0);
    // Only bounds can be checked here, since the machine running the test may set a quota of its
    // own.
    EXPECT_GE(UsableCpus(), 1u);
    EXPECT_LE(UsableCpus(), static_cast<std::size_t>(CPU_COUNT(&set)));
}

}  // namespace
}  // namespace ludo::server

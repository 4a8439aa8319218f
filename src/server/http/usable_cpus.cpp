/*
 * Works out how many CPUs this process may really use, from its affinity mask and the CPU quotas
 * of its cgroups. UsableCpus() reads /proc/self/cgroup, CgroupCpuQuota walks each named group's
 * folders for the smallest quota, and the two-argument UsableCpus joins that with the mask.
 * Throughout, nullopt means "no limit known", so an unreadable file or unexpected text leaves the
 * count to the other sources instead of failing.
 */
#include "usable_cpus.h"

#include <sched.h>

#include <algorithm>
#include <charconv>
#include <cmath>
#include <fstream>
#include <sstream>
#include <string>
#include <thread>
#include <vector>

namespace ludo::server {
namespace {

std::string_view Trimmed(std::string_view text) {
    const auto first = text.find_first_not_of(" \t\n");
    if (first == std::string_view::npos) return {};
    const auto last = text.find_last_not_of(" \t\n");
    return text.substr(first, last - first + 1);
}

// The number must fill the whole text: "max", "", "+5" and "100x" all give nullopt, so callers
// trim blanks first.
std::optional<long long> Whole(std::string_view text) {
    long long value = 0;
    const auto [end, ec] = std::from_chars(text.data(), text.data() + text.size(), value);
    if (ec != std::errc{} || end != text.data() + text.size()) return std::nullopt;
    return value;
}

// 150000 over 100000 gives 1.5 CPUs. A quota of -1 means no limit and gives nullopt, as does a
// period of 0, which could not be divided by.
std::optional<double> Ratio(std::optional<long long> quota, std::optional<long long> period) {
    if (!quota || !period || *quota <= 0 || *period <= 0) return std::nullopt;
    return static_cast<double>(*quota) / static_cast<double>(*period);
}

std::optional<std::string> ReadText(const std::filesystem::path& file) {
    std::ifstream in(file);
    if (!in) return std::nullopt;
    std::stringstream text;
    text << in.rdbuf();
    return text.str();
}

std::optional<double> Smaller(std::optional<double> a, std::optional<double> b) {
    if (!a) return b;
    if (!b) return a;
    return std::min(*a, *b);
}

// The cgroup folder of each line of /proc/self/cgroup that holds the CPU controller: v2's "0::PATH"
// (under the root itself) and v1's "N:cpu,cpuacct:PATH" (under the root's folder of that name).
struct CpuGroup {
    // Empty for v2; for v1 the full controller list, such as "cpu,cpuacct".
    std::filesystem::path hierarchy;
    std::string path;
    bool v2;
};
std::vector<CpuGroup> CpuGroups(std::string_view procSelfCgroup) {
    std::vector<CpuGroup> groups;
    std::istringstream lines{std::string(procSelfCgroup)};
    for (std::string line; std::getline(lines, line);) {
        // Only the first two colons separate fields, so a path may hold more. "4:cpu,cpuacct:/a"
        // has them at 1 and 13, which leaves "cpu,cpuacct" and "/a".
        const auto first = line.find(':');
        const auto second = first == std::string::npos ? first : line.find(':', first + 1);
        if (second == std::string::npos) continue;
        const std::string controllers = line.substr(first + 1, second - first - 1);
        const std::string path = line.substr(second + 1);
        if (line.substr(0, first) == "0" && controllers.empty()) {
            groups.push_back({"", path, true});
            continue;
        }
        std::istringstream names(controllers);
        for (std::string name; std::getline(names, name, ',');) {
            // Compared as a whole name, so "cpuset" and "cpuacct" do not count as the CPU
            // controller.
            if (name == "cpu") groups.push_back({controllers, path, false});
        }
    }
    return groups;
}

std::optional<double> QuotaOf(const std::filesystem::path& folder, bool v2) {
    if (v2) {
        const auto text = ReadText(folder / "cpu.max");
        return text ? CpuMaxQuota(*text) : std::nullopt;
    }
    const auto quota = ReadText(folder / "cpu.cfs_quota_us");
    const auto period = ReadText(folder / "cpu.cfs_period_us");
    return quota && period ? CfsQuota(*quota, *period) : std::nullopt;
}

std::size_t AffinityCpus() {
    cpu_set_t set;
    CPU_ZERO(&set);
    // Fails where the kernel's mask is larger than cpu_set_t; the thread library's count then
    // stands in, and 1 when that is unknown.
    if (sched_getaffinity(0, sizeof set, &set) == 0) {
        if (const int n = CPU_COUNT(&set); n > 0) return static_cast<std::size_t>(n);
    }
    const auto n = std::thread::hardware_concurrency();
    return n == 0 ? 1 : n;
}

}  // namespace

std::optional<double> CpuMaxQuota(std::string_view cpuMax) {
    const auto text = Trimmed(cpuMax);
    const auto space = text.find(' ');
    if (space == std::string_view::npos) return std::nullopt;
    // "200000 100000" gives 2.0; in "max 100000" the first part is no number, so there is no
    // quota.
    return Ratio(Whole(text.substr(0, space)), Whole(Trimmed(text.substr(space + 1))));
}

std::optional<double> CfsQuota(std::string_view quotaMicros, std::string_view periodMicros) {
    return Ratio(Whole(Trimmed(quotaMicros)), Whole(Trimmed(periodMicros)));
}

std::optional<double> CgroupCpuQuota(std::string_view procSelfCgroup, const std::filesystem::path& cgroupRoot) {
    std::optional<double> smallest;
    for (const auto& group : CpuGroups(procSelfCgroup)) {
        // Inside a container the path may name the host's folders, which are not mounted here:
        // the mount's own top is read as well.
        auto folder = group.hierarchy.empty() ? cgroupRoot : cgroupRoot / group.hierarchy;
        smallest = Smaller(smallest, QuotaOf(folder, group.v2));
        // relative_path drops the leading '/', which would otherwise replace the whole folder when
        // appended. For "/a/b" the root, root/a and root/a/b are read in turn.
        for (const auto& part : std::filesystem::path(group.path).relative_path().lexically_normal()) {
            if (part.empty() || part == ".") continue;
            // Normalizing leaves ".." only at the front, where following it would climb out of
            // cgroupRoot.
            if (part == "..") break;
            folder /= part;
            smallest = Smaller(smallest, QuotaOf(folder, group.v2));
        }
    }
    return smallest;
}

std::size_t UsableCpus(std::size_t affinity, std::optional<double> quota) {
    std::size_t cpus = std::max<std::size_t>(1, affinity);
    // 1.5 becomes 2 and 0.2 becomes 1. The small subtraction keeps a rounding error just above 2.0
    // from becoming 3.
    if (quota && *quota > 0) cpus = std::min(cpus, static_cast<std::size_t>(std::ceil(*quota - 1e-9)));
    return std::max<std::size_t>(1, cpus);
}

std::size_t UsableCpus() {
    // Threads that call this first at the same time wait for one computation; a quota changed
    // later is not noticed.
    static const std::size_t cpus = [] {
        const auto groups = ReadText("/proc/self/cgroup");
        return UsableCpus(AffinityCpus(), groups ? CgroupCpuQuota(*groups, "/sys/fs/cgroup") : std::nullopt);
    }();
    return cpus;
}

}  // namespace ludo::server

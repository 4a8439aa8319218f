#pragma once

#include <cstddef>
#include <filesystem>
#include <optional>
#include <string_view>

namespace ludo::server {

// The CPUs a cgroup's quota allows, from the text of a cgroup v2 cpu.max file ("QUOTA PERIOD",
// "max PERIOD"): nullopt when there is no quota or the text is not one.
std::optional<double> CpuMaxQuota(std::string_view cpuMax);
// The same from cgroup v1's cpu.cfs_quota_us and cpu.cfs_period_us (a quota of -1: none).
std::optional<double> CfsQuota(std::string_view quotaMicros, std::string_view periodMicros);

// The smallest quota on the way from the process's cgroup (as /proc/self/cgroup names it) up to
// the root of the hierarchy mounted at `cgroupRoot`, v2 or v1: a parent's quota binds its children.
std::optional<double> CgroupCpuQuota(std::string_view procSelfCgroup, const std::filesystem::path& cgroupRoot);

// The CPUs `affinity` (those the process may be scheduled on) and a quota leave: a fraction of a
// CPU still needs a thread, so a quota is rounded up. Never 0.
std::size_t UsableCpus(std::size_t affinity, std::optional<double> quota);

// For this process: its affinity mask and its cgroup's quota, read once. Every thread and process
// count of the server is derived from it, never from the machine's CPUs (which a taskset or a
// container's quota does not change).
std::size_t UsableCpus();

}  // namespace ludo::server

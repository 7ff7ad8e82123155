#pragma once
// How much memory this process may use: the physical memory, or less when
// its control group or its address-space limit (RLIMIT_AS) allows less.
// Any thread.
#include <cstdint>
#include <optional>
#include <string>
#include <string_view>

// The smallest of the physical memory, the cgroup limit and RLIMIT_AS, in
// bytes; UINT64_MAX when none is known.
std::uint64_t UsableMemory();

// The memory limit of the process's control group, from the texts of
// /proc/self/cgroup and /proc/self/mountinfo: the smallest memory.max (v2)
// or memory.limit_in_bytes (v1) of its group and every group above it, up
// to the mounted root. nullopt when no group sets one. Files are read below
// `root` (empty for the real system; tests pass a folder laid out like it).
std::optional<std::uint64_t> CgroupMemoryLimit(std::string_view cgroups, std::string_view mountInfo,
                                               const std::string& root = "");

#include "platform/MemoryLimits.h"

#include <sys/resource.h>
#include <unistd.h>

#include <algorithm>
#include <charconv>
#include <fstream>
#include <sstream>
#include <vector>

namespace {

// v1 reports "no limit" as the largest page-aligned signed 64-bit number;
// anything that large is no limit.
constexpr std::uint64_t kNoLimitAbove = std::uint64_t{1} << 62;

std::vector<std::string_view> Split(std::string_view text, char separator) {
    std::vector<std::string_view> parts;
    size_t start = 0;
    for (size_t end; (end = text.find(separator, start)) != std::string_view::npos; start = end + 1)
        parts.push_back(text.substr(start, end - start));
    parts.push_back(text.substr(start));
    return parts;
}

std::vector<std::string_view> Lines(std::string_view text) {
    std::vector<std::string_view> lines = Split(text, '\n');
    if (!lines.empty() && lines.back().empty())
        lines.pop_back();
    return lines;
}

std::optional<std::string> ReadText(const std::string& path) {
    std::ifstream in(path);
    if (!in)
        return std::nullopt;
    std::ostringstream text;
    text << in.rdbuf();
    return text.str();
}

// A limit file's number; nullopt for "max", a missing file or no limit.
std::optional<std::uint64_t> ReadLimit(const std::string& path) {
    const std::optional<std::string> text = ReadText(path);
    if (!text)
        return std::nullopt;
    std::uint64_t value = 0;
    const auto [end, error] = std::from_chars(text->data(), text->data() + text->size(), value);
    if (error != std::errc() || end == text->data() || value >= kNoLimitAbove)
        return std::nullopt;
    return value;
}

// Where a hierarchy is mounted: the mount point and the group it shows.
struct Mount {
    std::string point;
    std::string root;
};

// The mount of the cgroup2 hierarchy (`v1Controller` empty) or of the v1
// hierarchy that holds the controller.
std::optional<Mount> FindMount(std::string_view mountInfo, std::string_view v1Controller) {
    for (std::string_view line : Lines(mountInfo)) {
        // ID PARENT MAJOR:MINOR ROOT POINT OPTIONS... - TYPE SOURCE SUPEROPTIONS
        const size_t dash = line.find(" - ");
        if (dash == std::string_view::npos)
            continue;
        const std::vector<std::string_view> fields = Split(line.substr(0, dash), ' ');
        const std::vector<std::string_view> tail = Split(line.substr(dash + 3), ' ');
        if (fields.size() < 5 || tail.size() < 3)
            continue;
        const bool wanted =
            v1Controller.empty()
                ? tail[0] == "cgroup2"
                : tail[0] == "cgroup" && std::ranges::count(Split(tail[2], ','), v1Controller) > 0;
        if (wanted)
            return Mount{std::string(fields[4]), std::string(fields[3])};
    }
    return std::nullopt;
}

// The smallest limit in `file` of the group `path` and every group above it
// below the mount.
std::optional<std::uint64_t> LimitAlong(const Mount& mount, std::string_view path, const char* file,
                                        const std::string& root) {
    // The group as seen below the mount point.
    if (mount.root != "/" && path.substr(0, mount.root.size()) == mount.root)
        path.remove_prefix(mount.root.size());
    std::string group(path);
    std::optional<std::uint64_t> smallest;
    for (;;) {
        while (!group.empty() && group.back() == '/')
            group.pop_back();
        if (const auto limit = ReadLimit(root + mount.point + group + "/" + file))
            smallest = std::min(smallest.value_or(*limit), *limit);
        if (group.empty())
            return smallest;
        group.erase(group.rfind('/'));
    }
}

std::optional<std::uint64_t> Smaller(std::optional<std::uint64_t> a,
                                     std::optional<std::uint64_t> b) {
    if (!a || !b)
        return a ? a : b;
    return std::min(*a, *b);
}

} // namespace

std::optional<std::uint64_t> CgroupMemoryLimit(std::string_view cgroups, std::string_view mountInfo,
                                               const std::string& root) {
    std::optional<std::uint64_t> limit;
    for (std::string_view line : Lines(cgroups)) {
        // ID:CONTROLLERS:PATH; v2 has the ID 0 and no controllers.
        const size_t first = line.find(':');
        const size_t second = line.find(':', first + 1);
        if (first == std::string_view::npos || second == std::string_view::npos)
            continue;
        const std::string_view controllers = line.substr(first + 1, second - first - 1);
        const std::string_view path = line.substr(second + 1);
        if (controllers.empty()) {
            if (const auto mount = FindMount(mountInfo, ""))
                limit = Smaller(limit, LimitAlong(*mount, path, "memory.max", root));
        } else if (std::ranges::count(Split(controllers, ','), "memory") > 0) {
            if (const auto mount = FindMount(mountInfo, "memory"))
                limit = Smaller(limit, LimitAlong(*mount, path, "memory.limit_in_bytes", root));
        }
    }
    return limit;
}

std::uint64_t UsableMemory() {
    std::optional<std::uint64_t> usable;
    const long pages = sysconf(_SC_PHYS_PAGES);
    const long pageSize = sysconf(_SC_PAGE_SIZE);
    if (pages > 0 && pageSize > 0)
        usable = static_cast<std::uint64_t>(pages) * static_cast<std::uint64_t>(pageSize);
    const std::optional<std::string> cgroups = ReadText("/proc/self/cgroup");
    const std::optional<std::string> mountInfo = ReadText("/proc/self/mountinfo");
    if (cgroups && mountInfo)
        usable = Smaller(usable, CgroupMemoryLimit(*cgroups, *mountInfo));
    rlimit space = {};
    if (getrlimit(RLIMIT_AS, &space) == 0 && space.rlim_cur != RLIM_INFINITY)
        usable = Smaller(usable, space.rlim_cur);
    return usable.value_or(UINT64_MAX);
}

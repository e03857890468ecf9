// Where files named by a publication may be written: the drives' directories and the caller's own.
#include "platform/files/FileInternals.h"

#include <climits>
#include <cstdlib>
#include <memory>

namespace {

// The path with the links of its deepest existing directory resolved and the rest kept as written ("" when
// no part of it can be resolved). Mapped paths hold no "." or ".." components.
std::string ResolvedParts(const std::string& hostPath) {
    std::string existing = hostPath, rest;
    while (true) {
        std::unique_ptr<char, decltype(&std::free)> real(::realpath(existing.c_str(), nullptr), &std::free);
        if (real) {
            const std::string base = real.get();
            return rest.empty() ? base : (base == "/" ? "" : base) + rest;
        }
        const std::string parent = qrv::files::ParentOf(existing);
        if (parent == existing || parent.empty()) {
            return std::string();
        }
        rest = "/" + qrv::files::BaseNameOf(existing) + rest;
        existing = parent;
    }
}

bool IsInside(const std::string& path, const std::string& directory) {
    if (directory.empty() || path.empty()) {
        return false;
    }
    if (directory == "/") {
        return true;
    }
    return path.compare(0, directory.size(), directory) == 0 &&
           (path.size() == directory.size() || path[directory.size()] == '/');
}

} // namespace

bool IsHostPathOnDrivesOrInside(const std::string& hostPath, const std::vector<std::string>& others) {
    // The last component is looked at as it is (an opener never follows a link there); its directory is
    // resolved.
    const std::string parent = qrv::files::ParentOf(hostPath);
    const std::string resolvedParent = ResolvedParts(parent);
    if (resolvedParent.empty()) {
        return false;
    }
    const std::string resolved =
        (resolvedParent == "/" ? std::string() : resolvedParent) + "/" + qrv::files::BaseNameOf(hostPath);
    std::vector<std::string> places = qrv::files::DriveDirectories();
    places.insert(places.end(), others.begin(), others.end());
    for (const std::string& place : places) {
        if (IsInside(resolved, ResolvedParts(place))) {
            return true;
        }
    }
    return false;
}

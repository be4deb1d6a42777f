// The words of a path: see files/disk/pathparts.h.
#include "files/disk/pathparts.h"

namespace {

// Visits each part of path that counts (not empty, not "."), as its offset
// and length: the one place where a path is split.
template <typename Visit>
void EachPart(const std::string& path, Visit&& visit) {
    std::size_t at = 0;
    while (at <= path.size()) {
        std::size_t end = path.find('/', at);
        if (end == std::string::npos) end = path.size();
        if (end > at && !(end == at + 1 && path[at] == '.')) visit(at, end - at);
        at = end + 1;
    }
}

}  // namespace

std::vector<std::string> PathParts(const std::string& path) {
    std::vector<std::string> parts;
    EachPart(path, [&](std::size_t at, std::size_t size) { parts.emplace_back(path, at, size); });
    return parts;
}

std::string JoinedPathParts(const std::string& path) {
    // Built in place: the change layer names every path it keeps this way.
    std::string joined;
    joined.reserve(path.size());
    EachPart(path, [&](std::size_t at, std::size_t size) {
        if (!joined.empty()) joined += '/';
        joined.append(path, at, size);
    });
    return joined;
}

bool PathPartsInside(const std::string& path, std::string* parts) {
    parts->clear();
    if (path.empty() || path[0] == '/') return false;
    bool inside = true;
    EachPart(path, [&](std::size_t at, std::size_t size) {
        if (!inside) return;
        if (size != 2 || path.compare(at, 2, "..") != 0) {
            if (!parts->empty()) *parts += '/';
            parts->append(path, at, size);
            return;
        }
        if (parts->empty()) {
            inside = false;
            return;
        }
        const std::size_t slash = parts->find_last_of('/');
        parts->resize(slash == std::string::npos ? 0 : slash);
    });
    return inside;
}

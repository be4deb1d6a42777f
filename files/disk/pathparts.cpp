// The words of a path: see files/disk/pathparts.h.
#include "files/disk/pathparts.h"

std::vector<std::string> PathParts(const std::string& path) {
    std::vector<std::string> parts;
    std::size_t at = 0;
    while (at <= path.size()) {
        std::size_t end = path.find('/', at);
        if (end == std::string::npos) end = path.size();
        if (end > at && !(end == at + 1 && path[at] == '.')) parts.emplace_back(path, at, end - at);
        at = end + 1;
    }
    return parts;
}

std::string JoinedPathParts(const std::vector<std::string>& parts) {
    std::string joined;
    for (const std::string& part : parts) {
        if (!joined.empty()) joined += '/';
        joined += part;
    }
    return joined;
}

bool PathPartsInside(const std::string& path, std::vector<std::string>* parts) {
    if (path.empty() || path[0] == '/') return false;
    for (std::string& part : PathParts(path)) {
        if (part != "..") {
            parts->push_back(std::move(part));
            continue;
        }
        if (parts->empty()) return false;
        parts->pop_back();
    }
    return true;
}

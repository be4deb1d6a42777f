// How the change layer names the paths of the working folder: the key a path
// is known by, its folder, and the layer's own files. Pure functions of the
// names, with no state (the journal's reader stands on them too).
#pragma once

#include <cstddef>
#include <string>
#include <string_view>

#include "astro/stringutil.h"
#include "files/change/storechange.h"
#include "files/disk/folderlock.h"

namespace change_internal {

inline std::string KeyOf(const std::string& relative) { return LowerCase(relative); }

inline std::string FolderOf(const std::string& relative) {
    const std::size_t slash = relative.find_last_of('/');
    return slash == std::string::npos ? "." : relative.substr(0, slash);
}

inline bool Below(const std::string& key, const std::string& folderKey) {
    return key.size() > folderKey.size() && key.compare(0, folderKey.size(), folderKey) == 0 &&
           key[folderKey.size()] == '/';
}

inline bool IsOwnFile(const std::string& key) {
    static const std::string journal = KeyOf(kStoreJournalPath);
    static const std::string journalTemp = KeyOf(kStoreJournalTempPath);
    static const std::string programLog = KeyOf(kStoreProgramLogPath);
    static const std::string folderLock = KeyOf(kStoreFolderLockPath);
    static const std::string folderId = KeyOf(kStoreFolderIdPath);
    static const std::string folderIdTemp = KeyOf(kStoreFolderIdTempPath);
    if (key == journal || key == journalTemp || key == programLog || key == folderLock || key == folderId ||
        key == folderIdTemp)
        return true;
    // The folders of files moved aside: "ferrimo.recovered", or one of the
    // names recovery takes instead ("ferrimo.recovered-2", ...), and what
    // lies in them.
    static const std::string recovered = KeyOf(kStoreRecoveredFolder);
    if (key.empty() || key[0] != recovered[0] || key.compare(0, recovered.size(), recovered) != 0) return false;
    const std::string_view top = std::string_view(key).substr(0, key.find('/', recovered.size()));
    if (top.size() == recovered.size()) return true;
    if (top[recovered.size()] != '-' || top.size() == recovered.size() + 1) return false;
    for (std::size_t i = recovered.size() + 1; i < top.size(); ++i)
        if (top[i] < '0' || top[i] > '9') return false;
    return true;
}

}  // namespace change_internal

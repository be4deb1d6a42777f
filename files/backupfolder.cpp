#include "files/backupfolder.h"

#include <cstring>

#include "files/fileutil.h"
#include "files/storefile.h"

namespace {

constexpr int kMaxKeptSafetyCopies = 100000;

}  // namespace

int IsAcceptedBackupName(const char* name) {
    return name && name[0] != '\0' && std::strchr(name, '/') == nullptr && std::strchr(name, '\\') == nullptr;
}

std::string BackupFolderPath(const char* root, const char* name) {
    return std::string(root ? root : "") + "/noctivue backup " + (name ? name : "");
}

int MakeBackupPart(const char* root, const char* name, const char* part,
                   const std::function<bool(const std::string& folder)>& fill) {
    if (!root || !part || !IsAcceptedBackupName(name)) return 0;
    const std::string folder = BackupFolderPath(root, name);
    if (!StoreMakeFolder(root) || !StoreMakeFolder(folder.c_str())) return 0;
    const std::string complete = folder + "/" + part;
    if (FileExists(complete.c_str())) return 2;

    // One left by an earlier failure is removed first.
    const std::string partial = complete + ".partial";
    if (FileExists(partial.c_str()) && !DeleteDirectoryTree(partial.c_str())) return 0;
    if (!StoreMakeFolder(partial.c_str())) return 0;
    if (fill && fill(partial) && StoreRename(partial.c_str(), complete.c_str()) == 1) return 1;
    DeleteDirectoryTree(partial.c_str());
    return 0;
}

int PutFileInPlace(const std::string& source, const std::string& live) {
    const int copied = CopyFileContents(source.c_str(), live.c_str());
    if (copied == 1) return 1;
    if (copied == 0) return 0;
    return FileExists(live.c_str()) ? StoreRemove(live.c_str()) : 1;
}

int WriteEmptyFile(const std::string& path) {
    StoreReplacement replacement;
    if (!StoreBeginReplace(&replacement, path.c_str())) return 0;
    return StoreCommitReplace(&replacement);
}

int PutFileBack(const TouchedFile& file) {
    if (FileExists(file.saved.c_str())) {
        const int copied = file.copy ? file.copy(file.saved, file.live)
                                     : CopyFileContents(file.saved.c_str(), file.live.c_str());
        if (copied != 2) return copied;
    }
    if (file.liveExisted) return WriteEmptyFile(file.live);  // it was there, but empty
    return FileExists(file.live.c_str()) ? StoreRemove(file.live.c_str()) : 1;
}

int KeepOlderSafetyCopy(const char* folder) {
    if (!folder || !FileExists(folder)) return 1;
    for (int n = 1; n <= kMaxKeptSafetyCopies; ++n) {
        const std::string aside = std::string(folder) + "." + std::to_string(n);
        if (FileExists(aside.c_str())) continue;
        return StoreRename(folder, aside.c_str());
    }
    return 0;
}

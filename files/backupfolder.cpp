/*
 * Builds each backup part under a temporary name and runs a restore as one change that can be
 * rolled back. A part under its final name therefore counts as complete, and a repeated backup
 * skips it. PutFileInPlace handles a single file and undoes no earlier ones; that is left to the
 * change around it.
 */
#include "files/backupfolder.h"

#include <cstring>

#include "files/change/storechange.h"
#include "files/change/storefile.h"
#include "files/fileutil.h"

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
    // StoreMakeFolder makes only the last component, so the root has to come first.
    if (!StoreMakeFolder(root) || !StoreMakeFolder(folder.c_str())) return 0;
    const std::string complete = folder + "/" + part;
    if (FileExists(complete.c_str())) return 2;

    // One left by an earlier failure is removed first.
    const std::string partial = complete + ".partial";
    if (FileExists(partial.c_str()) && !DeleteDirectoryTree(partial.c_str())) return 0;
    if (!StoreMakeFolder(partial.c_str())) return 0;
    // The rename comes last; an empty or failed fill, or a failed rename, falls through to the
    // removal below.
    if (fill && fill(partial) && StoreRename(partial.c_str(), complete.c_str()) == 1) return 1;
    DeleteDirectoryTree(partial.c_str());
    return 0;
}

int PutFileInPlace(const std::string& source, const std::string& live) {
    const int copied = CopyFileContents(source.c_str(), live.c_str());
    if (copied == 1) return 1;
    if (copied == 0) return 0;
    // With no live file either, there is nothing to remove and the result is already right.
    return FileExists(live.c_str()) ? StoreRemove(live.c_str()) : 1;
}

// The value of done must differ from the failure codes of steps, since that comparison alone
// chooses between commit and rollback.
int RunRestoreChange(const std::function<int()>& steps, int done, int unsaved, int notBack) {
    const bool batched = StoreBeginBatch() == 1;
    int result = unsaved;
    bool back = true;
    {
        // The inner scope ends the change before the batch around it is closed.
        StoreChange change;
        if (change.Begun()) {
            result = steps();
            if (result == done) {
                if (!change.Commit()) result = unsaved;
            } else {
                back = change.Rollback() == 1;
            }
        }
    }
    if (batched && !StoreEndBatch()) {
        // The batch went back whole, unless that failed too: then its
        // journal is still there, for the next start.
        if (result == done) result = unsaved;
        back = StoreFileExistsAsSpelled(kStoreJournalPath) == 0;
    }
    return back ? result : notBack;
}

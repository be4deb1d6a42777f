#include "catalogs/supplemental_backup.h"

#include <string>
#include <vector>

#include "files/backupfolder.h"
#include "files/fileutil.h"
#include "files/storefile.h"

namespace {

constexpr const char kTmpFolder[] = "tmp";
constexpr const char kSafetyFolder[] = "tmp/supp";

// The stores in the order of the backup and of saving the live files, and in
// the order in which a restore puts them in place.
constexpr const char* kBackupOrder[] = {"stellar.bin", "mp.bin", "comet.bin", "uds.bin"};
constexpr const char* kRestoreOrder[] = {"stellar.bin", "uds.bin", "comet.bin", "mp.bin"};
// The derived index files of the four stores, rebuilt on their next use.
constexpr const char* kIndexFiles[] = {
    "user/us_alpha.bin", "user/us_pid.bin", "user/uds_alpha.bin", "user/uds_pid.bin",
    "user/mpid.bin",     "user/mp_alpha.bin", "user/mpn.bin",
};

std::string Join(const std::string& folder, const char* name) { return folder + "/" + name; }
std::string Live(const char* name) { return Join("user", name); }

}  // namespace

int BackupSupplementalStores(const char* base, const char* date) {
    return MakeBackupPart(base, date, "supp", [](const std::string& partial) {
        for (const char* name : kBackupOrder) {
            if (!CopyFileContents(Live(name).c_str(), Join(partial, name).c_str())) return false;
        }
        return true;
    });
}

int RestoreSupplementalStores(const char* base, const char* date) {
    if (!base || !IsAcceptedBackupName(date)) return 0;
    const std::string supp = BackupFolderPath(base, date) + "/supp";
    if (!FileExists(supp.c_str())) return 0;

    // The safety folder. An older one may be the only copy left by a failed
    // rollback: it is moved aside, never deleted.
    StoreMakeFolder(kTmpFolder);
    if (!KeepOlderSafetyCopy(kSafetyFolder) || !StoreMakeFolder(kSafetyFolder)) return 0;

    // Keep the live files; until this is done nothing in "user" is touched.
    for (const char* name : kBackupOrder) {
        if (!CopyFileContents(Live(name).c_str(), Join(kSafetyFolder, name).c_str())) {
            ClearSupplementalTemp();
            return 0;
        }
    }
    for (const char* index : kIndexFiles) {
        if (FileExists(index) && !StoreRemove(index)) {
            ClearSupplementalTemp();
            return 0;
        }
    }

    // Each store through a replacement: never a moment without it.
    std::vector<TouchedFile> touched;
    bool complete = true;
    for (const char* name : kRestoreOrder) {
        const std::string live = Live(name);
        touched.push_back({live, Join(kSafetyFolder, name), FileExists(live.c_str()) != 0});
        if (!PutFileInPlace(Join(supp, name), live)) {
            complete = false;
            break;
        }
    }
    if (complete) {
        ClearSupplementalTemp();
        return 1;
    }

    // Rollback in the order of the saved files: each touched store gets its
    // saved copy back, one that had none (it came from the backup) is
    // removed. A failure keeps "tmp/supp" for the user.
    for (const char* name : kBackupOrder) {
        for (const TouchedFile& file : touched) {
            if (file.live == Live(name) && !PutFileBack(file)) return 0;
        }
    }
    ClearSupplementalTemp();
    return 0;
}

void ClearSupplementalTemp() { DeleteDirectoryTree(kSafetyFolder); }

#include "catalogs/supplemental_backup.h"

#include <string>

#include "files/backupfolder.h"
#include "files/change/storefile.h"
#include "files/fileutil.h"

namespace {

constexpr const char kSafetyFolder[] = "tmp/supp";

// The stores in the order of the backup and of saving the live files, and in
// the order in which a restore puts them in place.
constexpr const char* kBackupOrder[] = {"stellar.bin", "mp.bin", "comet.bin", "uds.bin"};
constexpr const char* kRestoreOrder[] = {"stellar.bin", "uds.bin", "comet.bin", "mp.bin"};
// The derived index files of the four stores, rebuilt on their next use.
constexpr const char* kIndexFiles[] = {
    "user/us_alpha.bin", "user/us_pid.bin",   "user/uds_alpha.bin", "user/uds_pid.bin",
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

    // One change: the live stores and their indexes are kept in its journal,
    // and a failed step or a crash puts every one of them back. The backup is
    // only read.
    return RunRestoreChange(
        [&supp]() {
            // The derived indexes go first; the stores' next use rebuilds them.
            for (const char* index : kIndexFiles) {
                if (FileExists(index) && !StoreRemove(index)) return 0;
            }
            // Each store through a replacement: never a moment without it.
            for (const char* name : kRestoreOrder) {
                if (!PutFileInPlace(Join(supp, name), Live(name))) return 0;
            }
            return 1;
        },
        1, 0, 0);
}

void ClearSupplementalTemp() { DeleteDirectoryTree(kSafetyFolder); }

// The fault disk tells the power-loss model both notes of every rename and
// removal, in an open folder as by path, so that a crash state keeps or
// loses each of them as a real disk may. Recovery makes its own renames and
// removals in open folders: a crash during it may keep or lose its unsynced
// move aside, its removal of a file and of a folder, and the next start
// still ends with every file where a whole recovery puts it.
#include "files/disk/faultdisk.h"

#include <gtest/gtest.h>

#include <filesystem>
#include <string>
#include <vector>

#include "files/change/storechange.h"
#include "files/change/storefile.h"
#include "files/disk/disk.h"
#include "tests/fixtures/fault_table.h"
#include "tools/writers/testdir.h"

using ferrimo::test::ReadFileBytes;
using ferrimo::test::StoreTest;
using ferrimo::test::WriteFileBytes;
namespace fs = std::filesystem;

namespace {

constexpr char kMovedBytes[] = "made by the batch, its step lost";

// The calls in an open folder that went through, counted in front of the
// fault disk (a call it failed is not counted).
struct AtCalls {
    int renames = 0;
    int removals = 0;
    int folderRemovals = 0;
};
const DiskCalls* g_under = nullptr;
AtCalls g_at;

class WatchAtCalls {
public:
    WatchAtCalls() {
        g_under = &Disk();
        g_at = {};
        calls_ = *g_under;
        calls_.renameAt = [](int fromFolder, const char* fromName, int toFolder, const char* toName, const char* path) {
            const int done = g_under->renameAt(fromFolder, fromName, toFolder, toName, path);
            g_at.renames += done;
            return done;
        };
        calls_.removeAt = [](int folder, const char* name, const char* path) {
            const int done = g_under->removeAt(folder, name, path);
            g_at.removals += done;
            return done;
        };
        calls_.removeFolderAt = [](int folder, const char* name, const char* path) {
            const int done = g_under->removeFolderAt(folder, name, path);
            g_at.folderRemovals += done;
            return done;
        };
        DiskPutInFront(&calls_);
    }
    ~WatchAtCalls() { DiskPutInFront(g_under); }
    WatchAtCalls(const WatchAtCalls&) = delete;
    WatchAtCalls& operator=(const WatchAtCalls&) = delete;

private:
    DiskCalls calls_{};
};

// A folder as a batch left it at a crash whose journal's end was lost: the
// journal names the folder's names when the batch began, a file and a folder
// the batch made. Recovery removes the file and the folder its steps name
// (in their open folders) and moves aside the file named as the batch names
// its files there that no step names.
void LeaveACrashedBatch() {
    for (const auto& item : fs::directory_iterator(".")) fs::remove_all(item.path());
    fs::create_directories("user/f/made");
    WriteFileBytes("user/f/old.bin", "old");
    WriteFileBytes("user/f/rec01.bin", "made by the batch");
    WriteFileBytes("user/f/rec02.bin", kMovedBytes);
    const StoreJournalStep names{kJournalFolderNames, "user/f", {}, 0, std::string("old.bin\0", 8)};
    const StoreJournalStep folder{kJournalFolderAbsent, "user/f/made", {}, 0, {}};
    const StoreJournalStep made{kJournalFileAbsent, "user/f/rec01.bin", {}, 0, {}};
    WriteFileBytes(kStoreJournalPath, StoreJournalBytes(StoreJournalHeadHere(), {names, folder, made}));
    StoreChangeForgetFolder();
}

// The copies of the moved file in the folders of moved files.
int MovedCopies() {
    int copies = 0;
    if (!fs::is_directory(kStoreRecoveredFolder)) return 0;
    for (const auto& item : fs::directory_iterator(kStoreRecoveredFolder)) {
        const fs::path copy = item.path() / "user/f/rec02.bin";
        if (fs::is_regular_file(copy) && ReadFileBytes(copy) == kMovedBytes) ++copies;
    }
    return copies;
}

bool MovedFileHere() {
    return fs::is_regular_file("user/f/rec02.bin") && ReadFileBytes("user/f/rec02.bin") == kMovedBytes;
}

// How often a crash after one of recovery's calls left it on the disk and
// how often it was lost.
struct Outcomes {
    int kept = 0;
    int lost = 0;
};

}  // namespace

TEST_F(StoreTest, ACrashStateKeepsOrLosesRecoverysUnsyncedMovesAsideAndRemovals) {
    LeaveACrashedBatch();
    StoreFaultReset();
    {
        WatchAtCalls watch;
        ASSERT_EQ(StoreRecover(), kStoreRecoveryRolledBack) << StoreRecoveryProblem();
        ASSERT_EQ(g_at.renames, 1);
        ASSERT_EQ(g_at.removals, 1);
        ASSERT_EQ(g_at.folderRemovals, 1);
    }
    const long calls = StoreFaultCalls();
    constexpr uint64_t kSeeds = 8;
    Outcomes moves, removals, folderRemovals;
    for (long k = 1; k <= calls; ++k) {
        for (uint64_t seed = 1; seed <= kSeeds; ++seed) {
            SCOPED_TRACE("k=" + std::to_string(k) + " of " + std::to_string(calls) + " seed " + std::to_string(seed));
            LeaveACrashedBatch();
            AtCalls made;
            {
                WatchAtCalls watch;
                StoreFaultReset();
                StoreFaultSetCrashSeed(seed);
                StoreFaultArm(k, kStoreFaultCrashState, 0);
                StoreRecover();
                ASSERT_EQ(StoreFaultFired(), 1);
                made = g_at;
            }
            StoreFaultReset();
            // The moved file is where it was or moved, never lost nor both.
            const bool here = MovedFileHere();
            const int copies = MovedCopies();
            EXPECT_EQ(copies, here ? 0 : 1);
            if (made.renames > 0) ++(here ? moves.lost : moves.kept);
            if (made.removals > 0) ++(fs::exists("user/f/rec01.bin") ? removals.lost : removals.kept);
            if (made.folderRemovals > 0) ++(fs::exists("user/f/made") ? folderRemovals.lost : folderRemovals.kept);

            // The next start ends the recovery.
            StoreChangeForgetFolder();
            const int recovered = StoreRecover();
            EXPECT_TRUE(recovered == kStoreRecoveryRolledBack || recovered == kStoreRecoveryNone)
                << recovered << ": " << StoreRecoveryProblem();
            EXPECT_FALSE(fs::exists(kStoreJournalPath));
            EXPECT_EQ(ReadFileBytes("user/f/old.bin"), "old");
            EXPECT_FALSE(fs::exists("user/f/rec01.bin"));
            EXPECT_FALSE(fs::exists("user/f/made"));
            EXPECT_FALSE(fs::exists("user/f/rec02.bin"));
            EXPECT_EQ(MovedCopies(), 1);
            EXPECT_EQ(ferrimo::test::LeftoversInWorkFolder(), "");
        }
    }
    // Each of recovery's calls in an open folder, made before the crash and
    // not yet synced, was both kept and lost by some crash state.
    EXPECT_GT(moves.kept, 0);
    EXPECT_GT(moves.lost, 0);
    EXPECT_GT(removals.kept, 0);
    EXPECT_GT(removals.lost, 0);
    EXPECT_GT(folderRemovals.kept, 0);
    EXPECT_GT(folderRemovals.lost, 0);
}

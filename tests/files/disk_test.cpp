#include "files/disk/disk.h"

#include <gtest/gtest.h>

#include <filesystem>
#include <string>
#include <vector>

#include "files/change/folderid.h"
#include "files/change/storechange.h"
#include "files/change/storefile.h"
#include "files/disk/faultdisk.h"
#include "files/disk/pathparts.h"
#include "tests/fixtures/fault_table.h"

using ferrimo::test::StoreTest;
namespace fs = std::filesystem;

TEST(PathParts, SplitsAndResolvesTheWordsOfAPath) {
    struct Case {
        const char* path;
        std::vector<std::string> parts;
        bool inside;
        std::vector<std::string> resolved;
    };
    const Case cases[] = {
        {"user/loc.bin", {"user", "loc.bin"}, true, {"user", "loc.bin"}},
        {"./user//lists/./", {"user", "lists"}, true, {"user", "lists"}},
        {"", {}, false, {}},
        {".", {}, true, {}},
        {"user/../lists", {"user", "..", "lists"}, true, {"lists"}},
        {"user/../..", {"user", "..", ".."}, false, {}},
        {"../v1", {"..", "v1"}, false, {}},
        {"/abs/user", {"abs", "user"}, false, {}},
        {"a/.../b", {"a", "...", "b"}, true, {"a", "...", "b"}},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.path);
        EXPECT_EQ(PathParts(c.path), c.parts);
        std::string joined;
        for (const std::string& part : c.parts) joined += (joined.empty() ? "" : "/") + part;
        EXPECT_EQ(JoinedPathParts(c.path), joined);
        std::string resolved, expected;
        for (const std::string& part : c.resolved) expected += (expected.empty() ? "" : "/") + part;
        EXPECT_EQ(PathPartsInside(c.path, &resolved), c.inside);
        if (c.inside) {
            EXPECT_EQ(resolved, expected);
        }
    }
}

namespace {

// A change that replaces one store file, committed: in a fresh folder its
// journal's head first makes the folder's identifier.
void ReplaceInAChange() {
    StoreChange change;
    ASSERT_TRUE(change.Begun());
    ASSERT_EQ(StoreReplaceWith("store.bin", "new", 3), 1);
    change.Commit();
}

}  // namespace

// The folder's identifier is written by one call of the disk that the fault
// disk neither counts nor fails: a change makes as many write-side calls
// whether the identifier is there or made first, and a power loss at its
// last call keeps the identifier, so that the journal it binds still
// belongs to the folder.
TEST_F(StoreTest, TheFolderIdentifierIsNoCountedCallAndOutlastsAPowerLoss) {
    ReplaceInAChange();
    ASSERT_TRUE(fs::exists(kStoreFolderIdPath));
    StoreFaultReset();
    ReplaceInAChange();
    const long withId = StoreFaultCalls();

    fs::remove(kStoreFolderIdPath);
    StoreFaultReset();
    ReplaceInAChange();
    EXPECT_EQ(StoreFaultCalls(), withId);
    ASSERT_TRUE(fs::exists(kStoreFolderIdPath));

    fs::remove(kStoreFolderIdPath);
    StoreFaultReset();
    StoreFaultArm(withId, kStoreFaultPowerLoss, 0);
    {
        StoreChange change;
        StoreReplaceWith("store.bin", "newer", 5);
        change.Commit();
    }
    EXPECT_EQ(StoreFaultFired(), 1);
    StoreFaultReset();
    EXPECT_EQ(fs::file_size(kStoreFolderIdPath), 40u + change_internal::FolderPlaceHere().size());
    const int recovered = StoreRecover();
    EXPECT_TRUE(recovered == kStoreRecoveryNone || recovered == kStoreRecoveryRolledBack) << recovered;
}

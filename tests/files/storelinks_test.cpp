// What stands at the names the write layer opens, makes and replaces, and
// where a path with ".." parts leads: a link planted at a name the layer
// makes, a store file that is a link, and paths that climb out of the
// working folder or back into it, each alone, inside a change and inside a
// batch.
#include <gtest/gtest.h>

#include <sys/stat.h>
#include <unistd.h>

#include <cstdint>
#include <cstring>
#include <filesystem>
#include <functional>
#include <map>
#include <string>
#include <vector>

#include "files/change/journalformat.h"
#include "files/change/storechange.h"
#include "files/change/storefile.h"
#include "files/disk/faultdisk.h"
#include "files/disk/folderlock.h"
#include "tests/fixtures/fault_table.h"
#include "tools/writers/testdir.h"

using ferrimo::test::CopyFolderAsArchive;
using ferrimo::test::ReadFileBytes;
using ferrimo::test::StoreTest;
using ferrimo::test::WriteFileBytes;
namespace fs = std::filesystem;

namespace {

class StoreLinksTest : public StoreTest {
protected:
    void SetUp() override {
        StoreTest::SetUp();
        StoreChangeForgetFolder();
        outside_ = fs::current_path().parent_path() / (fs::current_path().filename().string() + "-outside");
        fs::remove_all(outside_);
        fs::create_directories(outside_);
    }
    void TearDown() override {
        fs::remove_all(outside_);
        StoreTest::TearDown();
    }
    fs::path outside_;  // a folder beside the working folder
};

// Every file and folder below root, with the bytes of each file and the
// target of each link, as one text.
std::string TreeOf(const fs::path& root) {
    std::map<std::string, std::string> items;
    for (const auto& item : fs::recursive_directory_iterator(root)) {
        const std::string path = item.path().lexically_relative(root).generic_string();
        if (path == kStoreProgramLogPath || path == kStoreFolderLockPath) continue;
        items[path] = item.is_symlink()     ? "-> " + fs::read_symlink(item.path()).string()
                      : item.is_directory() ? "<folder>"
                                            : ReadFileBytes(item.path());
    }
    std::string text;
    for (const auto& [path, bytes] : items) text += path + "\n" + bytes + "\n";
    return text;
}

// How an operation runs: alone, inside a change that it commits, or inside
// a batch that it ends.
enum class Around { kAlone, kChange, kBatch };
const Around kEveryWay[] = {Around::kAlone, Around::kChange, Around::kBatch};
const char* NameOf(Around around) {
    return around == Around::kAlone ? "alone" : around == Around::kChange ? "change" : "batch";
}

// Runs op as around says: its result, and whether the change or batch
// around it ended well (alone: true).
std::pair<int, bool> RunAround(Around around, const std::function<int()>& op) {
    if (around == Around::kAlone) return {op(), true};
    if (around == Around::kBatch) {
        if (StoreBeginBatch() != 1) return {-1, false};
        const int result = op();
        return {result, StoreEndBatch() == 1};
    }
    StoreChange change;
    if (!change.Begun()) return {-1, false};
    const int result = op();
    return {result, change.Commit() == 1};
}

// A link planted at each name the layer makes for itself (a replacement's
// temporary file, the ini file's, the journal's, a new record's), leading
// out of the working folder to a file there or to a name not there yet:
// nothing outside is written or made, the link stays as it was (the layer
// never removes a name it did not make), the store keeps its old bytes, and
// the refusal names the link. Where the link is at the journal's temporary
// name, an operation alone makes no journal and goes ahead; inside a change
// or a batch no journal can be made, so nothing changes.
TEST_F(StoreLinksTest, NothingIsWrittenThroughALinkAtANameTheLayerMakes) {
    struct Row {
        const char* name;
        const char* link;     // the name the link is planted at
        bool targetThere;     // the file the link leads to exists
        const char* changed;  // the store file the operation changes
        std::function<int()> op;
        // The operation alone needs no name at the link (the journal's).
        // The link is planted after the first look at the folder, whose
        // sweep of a journal's leftovers takes away a name left at the
        // journal's temporary (never what it leads to).
        bool aloneWorks;
    };
    const std::vector<Row> rows = {
        {"a replacement's temporary", "user/eyep.bin.tmp", true, "user/eyep.bin",
         [] { return StoreReplaceWith("user/eyep.bin", "echo PWN\n", 9); }, false},
        {"a replacement's temporary, to a name not there", "user/eyep.bin.tmp", false, "user/eyep.bin",
         [] { return StoreReplaceWith("user/eyep.bin", "echo PWN\n", 9); }, false},
        {"the ini file's temporary", "ferrimo.ini.tmp", false, "ferrimo.ini",
         [] { return StoreReplaceWith("ferrimo.ini", "C:\\v1", 5); }, false},
        {"the journal's temporary", kStoreJournalTempPath, true, "user/eyep.bin",
         [] { return StoreReplaceWith("user/eyep.bin", "echo PWN\n", 9); }, true},
        {"a new record's name", "user/log/r.bin", false, "user/log/r.bin",
         [] {
             StoreStream file = StoreOpenAsSpelled("user/log/r.bin", "w+b");
             return file && StoreWriteHere(file.get(), "record", 6) ? 1 : 0;
         },
         false},
    };
    for (const Row& row : rows) {
        for (Around around : kEveryWay) {
            SCOPED_TRACE(std::string(row.name) + ", " + NameOf(around));
            fs::remove_all("user");
            fs::remove_all(outside_);
            fs::create_directories(outside_);
            fs::remove("ferrimo.ini");
            fs::create_directories("user/log");
            ASSERT_TRUE(WriteFileBytes("user/eyep.bin", "old eyepieces"));
            ASSERT_TRUE(WriteFileBytes("ferrimo.ini", "C:\\old"));
            const fs::path target = outside_ / "target";
            if (row.targetThere) {
                ASSERT_TRUE(WriteFileBytes(target, "outside file"));
            }
            StoreChangeCheckFolder();
            fs::create_symlink(target, row.link);
            const std::string outsideBefore = TreeOf(outside_);
            const std::string storeBefore = fs::exists(row.changed) ? ReadFileBytes(row.changed) : "";
            const long mark = StoreFailedCalls();

            const auto [result, ended] = RunAround(around, row.op);
            const bool works = around == Around::kAlone && row.aloneWorks;
            EXPECT_EQ(result, works ? 1 : 0);
            EXPECT_EQ(TreeOf(outside_), outsideBefore);
            ASSERT_TRUE(fs::is_symlink(row.link));
            EXPECT_EQ(fs::read_symlink(row.link), target);
            if (!works) {
                EXPECT_EQ(fs::is_symlink(row.changed) ? "" : ReadFileBytes(row.changed), storeBefore);
                EXPECT_NE(StoreFailureSince(mark).find(std::string(row.link) + ": " + kStoreRefusedLink),
                          std::string::npos)
                    << StoreFailureSince(mark);
            }
            (void)ended;
            EXPECT_FALSE(fs::exists(kStoreJournalPath));
            StoreChangeForgetFolder();
            EXPECT_EQ(StoreRecover(), kStoreRecoveryNone);
            EXPECT_EQ(TreeOf(outside_), outsideBefore);
            std::error_code ignored;
            fs::remove(row.link, ignored);
        }
    }
}

// A file left by an earlier run at a replacement's temporary name is the
// layer's own: removed and made anew, so that a hard link to it elsewhere
// keeps its bytes. A pipe or a folder there is no file of the layer's:
// refused and left.
TEST_F(StoreLinksTest, ALeftTemporaryIsMadeAnewAndAnythingElseThereIsRefused) {
    for (Around around : kEveryWay) {
        SCOPED_TRACE(NameOf(around));
        fs::remove_all("user");
        fs::create_directories("user");
        ASSERT_TRUE(WriteFileBytes("user/eyep.bin", "old eyepieces"));
        ASSERT_TRUE(WriteFileBytes(outside_ / "shared", "shared bytes"));
        fs::create_hard_link(outside_ / "shared", "user/eyep.bin.tmp");
        EXPECT_EQ(RunAround(around, [] { return StoreReplaceWith("user/eyep.bin", "new", 3); }),
                  std::make_pair(1, true));
        EXPECT_EQ(ReadFileBytes("user/eyep.bin"), "new");
        EXPECT_EQ(ReadFileBytes(outside_ / "shared"), "shared bytes");
        EXPECT_FALSE(fs::exists("user/eyep.bin.tmp"));

        ASSERT_EQ(mkfifo("user/eyep.bin.tmp", 0600), 0);
        long mark = StoreFailedCalls();
        EXPECT_EQ(RunAround(around, [] { return StoreReplaceWith("user/eyep.bin", "newer", 5); }).first, 0);
        EXPECT_NE(StoreFailureSince(mark).find(std::string(" user/eyep.bin.tmp: ") + kStoreRefusedNotPlain),
                  std::string::npos)
            << StoreFailureSince(mark);
        EXPECT_TRUE(fs::is_fifo("user/eyep.bin.tmp"));
        fs::remove("user/eyep.bin.tmp");
        fs::create_directory("user/eyep.bin.tmp");
        mark = StoreFailedCalls();
        EXPECT_EQ(RunAround(around, [] { return StoreReplaceWith("user/eyep.bin", "newer", 5); }).first, 0);
        EXPECT_EQ(StoreFailureSince(mark).rfind("opening user/eyep.bin.tmp: ", 0), 0u) << StoreFailureSince(mark);
        EXPECT_TRUE(fs::is_directory("user/eyep.bin.tmp"));
        EXPECT_EQ(ReadFileBytes("user/eyep.bin"), "new");
        EXPECT_FALSE(fs::exists(kStoreJournalPath));
    }
}

// A store file that is a link to a file outside the working folder is
// refused before anything is kept or changed, with its path named, however
// the operation comes: nothing outside changes, and a crash of the change
// around it leaves a journal that recovery applies whole (recovery never
// meets the link in it).
TEST_F(StoreLinksTest, AStoreFileThatIsALinkIsRefusedBeforeTheChange) {
    struct Row {
        const char* name;
        const char* what;  // the call the refusal names
        std::function<int()> op;
    };
    const std::vector<Row> rows = {
        {"updated in place", "opening",
         [] {
             StoreStream file = StoreOpen("user/instr.bin", "r+b");
             return file && StoreWriteAt(file.get(), 0, "NEW", 3) ? 1 : 0;
         }},
        {"emptied and written", "opening",
         [] {
             StoreStream file = StoreOpen("user/instr.bin", "wb");
             return file && StoreWriteHere(file.get(), "NEW", 3) ? 1 : 0;
         }},
        {"replaced", "replacing", [] { return StoreReplaceWith("user/instr.bin", "NEW", 3); }},
    };
    const fs::path target = outside_ / "instr.bin";
    for (const Row& row : rows) {
        for (Around around : kEveryWay) {
            SCOPED_TRACE(std::string(row.name) + ", " + NameOf(around));
            fs::remove_all("user");
            fs::create_directories("user");
            ASSERT_TRUE(WriteFileBytes(target, "three instruments"));
            ASSERT_TRUE(WriteFileBytes("user/loc.bin", "old sites"));
            fs::create_symlink(target, "user/instr.bin");
            const long mark = StoreFailedCalls();
            // The sites change beside it, in the same change or batch.
            const auto [result, ended] = RunAround(around, [&] {
                const int refused = row.op();
                return StoreReplaceWith("user/loc.bin", "new sites", 9) == 1 ? refused : -1;
            });
            EXPECT_EQ(result, 0);
            EXPECT_TRUE(ended);
            EXPECT_EQ(StoreFailureSince(mark), std::string(row.what) + " user/instr.bin: " + kStoreRefusedLink);
            EXPECT_EQ(ReadFileBytes(target), "three instruments");
            EXPECT_TRUE(fs::is_symlink("user/instr.bin"));
            EXPECT_EQ(ReadFileBytes("user/loc.bin"), "new sites");
            if (around == Around::kAlone) continue;

            // The same with the commit cut short: recovery puts the sites back.
            ASSERT_TRUE(WriteFileBytes("user/loc.bin", "old sites"));
            StoreChangeForgetFolder();
            if (around == Around::kBatch) {
                ASSERT_EQ(StoreBeginBatch(), 1);
                EXPECT_EQ(row.op(), 0);
                ASSERT_EQ(StoreReplaceWith("user/loc.bin", "new sites", 9), 1);
                StoreFaultArm(1, kStoreFaultCrash, 0);
                EXPECT_EQ(StoreEndBatch(), 0);
            } else {
                StoreChange change;
                ASSERT_TRUE(change.Begun());
                EXPECT_EQ(row.op(), 0);
                ASSERT_EQ(StoreReplaceWith("user/loc.bin", "new sites", 9), 1);
                StoreFaultArm(1, kStoreFaultCrash, 0);
                EXPECT_EQ(change.Commit(), 0);
            }
            StoreFaultReset();
            StoreChangeForgetFolder();
            const int recovered = StoreRecover();
            EXPECT_TRUE(recovered == kStoreRecoveryRolledBack || recovered == kStoreRecoveryNone)
                << recovered << " " << StoreRecoveryProblem();
            EXPECT_EQ(ReadFileBytes("user/loc.bin"), "old sites");
            EXPECT_EQ(ReadFileBytes(target), "three instruments");
            EXPECT_TRUE(fs::is_symlink("user/instr.bin"));
            EXPECT_FALSE(fs::exists(kStoreJournalPath));
        }
    }
}

// The steps of the journal left in the working folder, or none.
std::vector<StoreJournalStep> JournalSteps() {
    std::vector<StoreJournalStep> steps;
    std::string problem;
    if (!fs::exists(kStoreJournalPath)) return steps;
    ParseStoreJournal(ReadFileBytes(kStoreJournalPath), &steps, &problem);
    return steps;
}

bool JournalNames(const std::vector<StoreJournalStep>& steps, const std::string& path) {
    for (const StoreJournalStep& s : steps)
        if (s.path == path || s.to == path) return true;
    return false;
}

// A path with ".." parts is the path its words give from the working
// folder: one that climbs out of it (the 1.x folder beside it) is no part of
// the change, and a replacement there is made durable on its own (its
// temporary file synced, renamed, the folder synced) and stays when the
// batch is rolled back; one that climbs back in is the file inside,
// journalled and rolled back. A ".." after a link leads where the link's
// target's parent is: refused while a change keeps what is written, with
// the reason, and nothing is made anywhere.
TEST_F(StoreLinksTest, PathsWithParentPartsAreWhereTheirWordsLead) {
    const std::string here = fs::current_path().filename().string();
    const std::string beside = "../" + outside_.filename().string();
    struct Row {
        const char* name;
        std::string path;      // as the program names it
        std::string inside;    // the journal's name for it ("" when outside)
        bool refused = false;  // inside a batch
    };
    const std::vector<Row> rows = {
        {"beside the working folder", beside + "/us_pid.bin", ""},
        {"back into the working folder", "user/../user/a.bin", "user/a.bin"},
        {"out and in again", "../" + here + "/user/./a.bin", "user/a.bin"},
        {"after a link", "user/lnk/../a.bin", "", true},
    };
    for (const Row& row : rows) {
        SCOPED_TRACE(row.name);
        fs::remove_all("user");
        fs::remove_all(outside_);
        fs::create_directories(outside_ / "in");
        fs::create_directories("user");
        fs::create_directory_symlink(outside_ / "in", "user/lnk");
        ASSERT_TRUE(WriteFileBytes("user/a.bin", "old"));
        const std::string outsideBefore = TreeOf(outside_);
        StoreChangeForgetFolder();
        ASSERT_EQ(StoreBeginBatch(), 1);
        const long syncs = StoreFaultSyncs();
        const long mark = StoreFailedCalls();
        EXPECT_EQ(StoreReplaceWith(row.path.c_str(), "new", 3), row.refused ? 0 : 1) << StoreFailureSince(mark);
        if (row.refused) {
            EXPECT_NE(StoreFailureSince(mark).find("\"..\" after "), std::string::npos) << StoreFailureSince(mark);
            EXPECT_NE(StoreFailureSince(mark).find("a link"), std::string::npos) << StoreFailureSince(mark);
        } else if (row.inside.empty()) {
            // The file, its folder, and the journal before either.
            EXPECT_GE(StoreFaultSyncs() - syncs, 2);
            EXPECT_EQ(ReadFileBytes(outside_ / "us_pid.bin"), "new");
        }
        const std::vector<StoreJournalStep> steps = JournalSteps();
        if (!row.inside.empty()) {
            EXPECT_TRUE(JournalNames(steps, row.inside));
        }
        for (const StoreJournalStep& s : steps) EXPECT_EQ(s.path.find(".."), std::string::npos) << s.path;
        StoreFaultArm(1, kStoreFaultCrash, 0);
        StoreEndBatch();
        StoreFaultReset();
        StoreChangeForgetFolder();
        StoreRecover();
        EXPECT_EQ(ReadFileBytes("user/a.bin"), "old");
        EXPECT_FALSE(fs::exists("a.bin"));
        EXPECT_FALSE(fs::exists(outside_ / "a.bin"));
        if (!row.refused && row.inside.empty()) {
            EXPECT_EQ(ReadFileBytes(outside_ / "us_pid.bin"), "new");
            EXPECT_FALSE(fs::exists(outside_ / "us_pid.bin.tmp"));
        } else {
            EXPECT_EQ(TreeOf(outside_), outsideBefore);
        }
    }
}

// A link planted at a folder below the working folder's own ("user/lists",
// "user/notes", "user/notes/stars"; also inside a "user" folder that is
// itself a link to another disk) leads out of the working folder: nothing
// is made, written or replaced through it, however the operation comes,
// with the link named; the rest of the change goes ahead, and a crash of it
// is rolled back without touching anything outside.
TEST_F(StoreLinksTest, NothingIsWrittenThroughAFolderLinkBelowTheWorkingFoldersOwn) {
    struct Row {
        const char* name;
        const char* link;  // where the link is planted (its folders are plain)
        bool userOnDisk;   // "user" is a link to a folder on another disk
        std::string path;  // the file the operation writes
        int (*op)(const char* path);
    };
    auto make = [](const char* path) {
        StoreStream file = StoreOpenAsSpelled(path, "w+b");
        return file && StoreWriteHere(file.get(), "made", 4) ? 1 : 0;
    };
    auto update = [](const char* path) {
        StoreStream file = StoreOpen(path, "r+b");
        return file && StoreWriteAt(file.get(), 0, "NEW", 3) ? 1 : 0;
    };
    auto replace = [](const char* path) { return StoreReplaceWith(path, "echo PWN\n", 9); };
    const std::vector<Row> rows = {
        {"a new list", "user/lists", false, "user/lists/00000001.bin", make},
        {"a list replaced", "user/lists", false, "user/lists/index.bin", replace},
        {"a note updated", "user/notes", false, "user/notes/index.bin", update},
        {"a note of a class folder", "user/notes/stars", false, "user/notes/stars/00000001.bin", make},
        {"a class folder replaced", "user/notes/stars", false, "user/notes/stars/index.bin", replace},
        {"a new list, user on another disk", "user/lists", true, "user/lists/00000001.bin", make},
    };
    const fs::path planted = outside_ / "planted";
    const fs::path disk = outside_ / "disk";
    for (const Row& row : rows) {
        for (Around around : kEveryWay) {
            SCOPED_TRACE(std::string(row.name) + ", " + NameOf(around));
            fs::remove_all("user");
            fs::remove_all(outside_);
            fs::create_directories(planted);
            ASSERT_TRUE(WriteFileBytes(planted / "index.bin", "outside index"));
            if (row.userOnDisk) {
                fs::create_directories(disk);
                fs::create_directory_symlink(disk, "user");
            } else {
                fs::create_directories("user");
            }
            fs::create_directories(fs::path(row.link).parent_path());
            fs::create_directory_symlink(planted, row.link);
            ASSERT_TRUE(WriteFileBytes("user/loc.bin", "old sites"));
            const std::string plantedBefore = TreeOf(planted);
            const long mark = StoreFailedCalls();
            const std::string path = row.path;
            const auto [result, ended] = RunAround(around, [&] {
                const int refused = row.op(path.c_str());
                return StoreReplaceWith("user/loc.bin", "new sites", 9) == 1 ? refused : -1;
            });
            EXPECT_EQ(result, 0);
            EXPECT_TRUE(ended);
            EXPECT_NE(StoreFailureSince(mark).find(std::string(row.link) + " " + kStoreRefusedFolderLink),
                      std::string::npos)
                << StoreFailureSince(mark);
            EXPECT_EQ(TreeOf(planted), plantedBefore);
            EXPECT_EQ(ReadFileBytes("user/loc.bin"), "new sites");
            EXPECT_TRUE(fs::is_symlink(row.link));
            if (around != Around::kBatch) continue;

            // A crash at the batch's end: rolled back, nothing outside touched.
            ASSERT_TRUE(WriteFileBytes("user/loc.bin", "old sites"));
            StoreChangeForgetFolder();
            ASSERT_EQ(StoreBeginBatch(), 1);
            EXPECT_EQ(row.op(path.c_str()), 0);
            ASSERT_EQ(StoreReplaceWith("user/loc.bin", "new sites", 9), 1);
            StoreFaultArm(1, kStoreFaultCrash, 0);
            EXPECT_EQ(StoreEndBatch(), 0);
            StoreFaultReset();
            StoreChangeForgetFolder();
            EXPECT_EQ(StoreRecover(), kStoreRecoveryRolledBack) << StoreRecoveryProblem();
            EXPECT_EQ(ReadFileBytes("user/loc.bin"), "old sites");
            EXPECT_EQ(TreeOf(planted), plantedBefore);
            EXPECT_FALSE(fs::exists(kStoreJournalPath));
        }
    }
    fs::remove("user");
}

// The database on another disk: "user" is a link the journal records by its
// text and by the identifier kept in the folder it leads to, never by device
// or inode numbers. A crash inside a change of its files is rolled back at
// the next start in place, in a copy of the working folder made as `cp -a`
// makes it (new inodes), and with the disks under other device numbers; a
// link whose text changed since, or that leads to another folder now, is
// refused with the link named, and nothing behind it changes.
TEST_F(StoreLinksTest, AUserFolderLinkIsFollowedInRecoveryWhileItIsTheOneRecorded) {
    enum class Then { kInPlace, kCopied, kOtherDevice, kTextChanged, kLeadsElsewhere };
    struct Row {
        const char* name;
        Then then;
        bool rolledBack;
        const char* refusal;  // what the refusal says of the link
    };
    const Row rows[] = {
        {"in place", Then::kInPlace, true, nullptr},
        {"the folder copied", Then::kCopied, true, nullptr},
        {"another device number", Then::kOtherDevice, true, nullptr},
        {"the link's text changed", Then::kTextChanged, false, "user: a link whose text changed"},
        {"another folder behind the link", Then::kLeadsElsewhere, false, "user: a link that leads elsewhere"},
    };
    const fs::path home = fs::current_path();
    const fs::path copy = home.parent_path() / (home.filename().string() + "-copy");
    const fs::path disk = outside_ / "disk";
    for (const Row& row : rows) {
        SCOPED_TRACE(row.name);
        fs::current_path(home);
        fs::remove("user");
        fs::remove_all(outside_);
        fs::remove_all(copy);
        fs::remove(kStoreJournalPath);
        fs::create_directories(disk / "log");
        fs::create_directory_symlink(disk, "user");
        ASSERT_TRUE(WriteFileBytes("user/loc.bin", "old sites"));
        ASSERT_TRUE(WriteFileBytes("user/log/1.bin", "entry"));
        StoreChangeForgetFolder();
        {
            StoreChange change;
            ASSERT_TRUE(change.Begun());
            ASSERT_EQ(StoreReplaceWith("user/loc.bin", "new sites", 9), 1);
            StoreStream entry = StoreOpen("user/log/1.bin", "r+b");
            ASSERT_TRUE(entry);
            ASSERT_EQ(StoreWriteAt(entry.get(), 0, "ENTRY", 5), 1);
            entry.reset();
            StoreStream made = StoreOpenAsSpelled("user/log/2.bin", "w+b");
            ASSERT_TRUE(made);
            made.reset();
            StoreFaultArm(1, kStoreFaultCrash, 0);
            EXPECT_EQ(change.Commit(), 0);
            StoreFaultReset();
        }
        ASSERT_TRUE(fs::exists(kStoreJournalPath));
        // The link's step: its text and the folder's identifier.
        std::vector<StoreJournalStep> links;
        for (const StoreJournalStep& s : JournalSteps())
            if (s.kind == kJournalLink) links.push_back(s);
        ASSERT_EQ(links.size(), 1u);
        EXPECT_EQ(links[0].path, "user");
        EXPECT_EQ(links[0].bytes, disk.string());
        EXPECT_EQ(fs::file_size(disk / kStoreFolderIdPath), 40u);
        const std::string id = ReadFileBytes(disk / kStoreFolderIdPath);
        uint64_t high = 0, low = 0;
        std::memcpy(&high, id.data() + 16, 8);
        std::memcpy(&low, id.data() + 24, 8);
        EXPECT_EQ(links[0].folderHigh, high);
        EXPECT_EQ(links[0].folderLow, low);

        switch (row.then) {
            case Then::kInPlace: break;
            case Then::kCopied:
                CopyFolderAsArchive(home, copy);
                fs::current_path(copy);
                break;
            case Then::kOtherDevice: StoreChangeShiftDevicesForTest(1000); break;
            case Then::kTextChanged:
                fs::remove("user");
                fs::create_directory_symlink(outside_ / "." / "disk", "user");
                break;
            case Then::kLeadsElsewhere:
                fs::rename(disk, outside_ / "disk.old");
                fs::create_directories(disk / "log");
                ASSERT_TRUE(WriteFileBytes(disk / "loc.bin", "new sites"));
                ASSERT_TRUE(WriteFileBytes(disk / "log/1.bin", "ENTRY"));
                ASSERT_TRUE(WriteFileBytes(disk / "log/2.bin", ""));
                break;
        }
        const std::string behind = TreeOf(disk);
        StoreChangeForgetFolder();
        const int recovered = StoreRecover();
        StoreChangeShiftDevicesForTest(0);
        if (row.rolledBack) {
            EXPECT_EQ(recovered, kStoreRecoveryRolledBack) << StoreRecoveryProblem();
            EXPECT_EQ(ReadFileBytes(disk / "loc.bin"), "old sites");
            EXPECT_EQ(ReadFileBytes(disk / "log/1.bin"), "entry");
            EXPECT_FALSE(fs::exists(disk / "log/2.bin"));
            EXPECT_FALSE(fs::exists(kStoreJournalPath));
        } else {
            EXPECT_EQ(recovered, kStoreRecoveryRefused);
            EXPECT_NE(StoreRecoveryProblem().find(row.refusal), std::string::npos) << StoreRecoveryProblem();
            EXPECT_EQ(TreeOf(disk), behind);
            EXPECT_EQ(StoreRecoveryKeptAs(), "ferrimo.jnl.bad");
            fs::remove("ferrimo.jnl.bad");
        }
        StoreChangeForgetFolder();
    }
    fs::current_path(home);
    fs::remove_all(copy);
    fs::remove("user");
}

// A "user" link changed while a change writes behind it: the change
// recorded the link as it was (recovery follows only that one), so nothing
// more is written through the link as it is now. (A batch goes on writing
// into the folder it opened through the link as recorded.)
TEST_F(StoreLinksTest, AUserFolderLinkChangedDuringAChangeIsNotFollowed) {
    const fs::path disk = outside_ / "disk";
    const fs::path other = outside_ / "other";
    fs::create_directories(disk);
    fs::create_directories(other);
    fs::create_directory_symlink(disk, "user");
    ASSERT_TRUE(WriteFileBytes("user/loc.bin", "old sites"));
    for (Around around : {Around::kChange, Around::kBatch}) {
        SCOPED_TRACE(NameOf(around));
        const long mark = StoreFailedCalls();
        const auto [result, ended] = RunAround(around, [&] {
            if (StoreReplaceWith("user/loc.bin", "new sites", 9) != 1) return -1;
            fs::remove("user");
            fs::create_directory_symlink(other, "user");
            StoreStream made = StoreOpenAsSpelled("user/new.bin", "w+b");
            fs::remove("user");
            fs::create_directory_symlink(disk, "user");
            return made ? 1 : 0;
        });
        EXPECT_TRUE(ended);
        EXPECT_TRUE(fs::is_empty(other));
        EXPECT_EQ(ReadFileBytes(disk / "loc.bin"), "new sites");
        if (around == Around::kBatch) {
            EXPECT_EQ(result, 1);
            EXPECT_TRUE(fs::exists(disk / "new.bin"));
        } else {
            EXPECT_EQ(result, 0);
            EXPECT_NE(StoreFailureSince(mark).find(std::string("user ") + kStoreRefusedChangedLink), std::string::npos)
                << StoreFailureSince(mark);
            EXPECT_FALSE(fs::exists(disk / "new.bin"));
        }
        fs::remove(disk / "new.bin");
        ASSERT_TRUE(WriteFileBytes("user/loc.bin", "old sites"));
    }
    fs::remove("user");
}

}  // namespace

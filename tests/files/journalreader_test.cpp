// The journal's reader, and recovery of torn, damaged and sparse journals.

#include "files/change/storechange.h"

#include <gtest/gtest.h>

#include <fcntl.h>
#include <sys/stat.h>
#include <sys/wait.h>
#include <unistd.h>

#include <cstring>
#include <ctime>
#include <filesystem>
#include <functional>
#include <iterator>
#include <map>
#include <set>
#include <string>
#include <tuple>
#include <vector>

#include "events/userevents.h"
#include "files/change/folderid.h"
#include "files/change/storefile.h"
#include "files/disk/faultdisk.h"
#include "files/disk/folderlock.h"
#include "files/disk/powerloss.h"
#include "files/fileutil.h"
#include "logbook/logexchange.h"
#include "logbook/logmisc.h"
#include "platform/kernel/fileio.h"
#include "shell/pathdlg.h"
#include "stores/charts.h"
#include "stores/eyepieces.h"
#include "stores/imageplot.h"
#include "stores/instruments.h"
#include "stores/locations.h"
#include "stores/observers.h"
#include "stores/preferences.h"
#include "stores/schemes.h"
#include "stores/settings.h"
#include "tests/files/storechange_fixture.h"
#include "tests/fixtures/fault_table.h"
#include "tools/writers/testdir.h"

using ferrimo::test::ReadFileBytes;
using ferrimo::test::WriteFileBytes;
namespace fs = std::filesystem;
using namespace ferrimo::test::change;

namespace {

// The journal of a change that replaced "a.bin" ("a0" by "a1") in the
// working folder, as the layer wrote it; the change is rolled back after.
std::string SampleJournal() {
    WriteFileBytes("a.bin", "a0");
    std::string bytes;
    StoreChangeForgetFolder();
    {
        StoreChange change;
        StoreReplaceWith("a.bin", "a1", 2);
        bytes = ReadFileBytes(kStoreJournalPath);
    }
    StoreChangeForgetFolder();
    return bytes;
}

// The journal of a change of two files, "a.bin" and "b.bin" (each "<x>0"
// made "<x>1"), written in two blocks (the second for b.bin, as the change
// reaches it), as a crash during the commit left it; then the files as the
// change left them. *second: where the second block begins.
std::string TwoBlockJournal(std::size_t* second) {
    WriteFileBytes("a.bin", "a0");
    WriteFileBytes("b.bin", "b0");
    StoreChangeForgetFolder();
    std::size_t first = 0;
    {
        StoreChange change;
        StoreStream a = StoreOpen("a.bin", "r+b");
        StoreWriteAt(a.get(), 0, "a1", 2);
        first = fs::file_size(kStoreJournalPath);
        StoreStream b = StoreOpen("b.bin", "r+b");
        StoreWriteAt(b.get(), 0, "b1", 2);
        a.reset();
        b.reset();
        StoreFaultArm(1, kStoreFaultCrash, 0);
        change.Commit();
        StoreFaultReset();
    }
    StoreChangeForgetFolder();
    *second = first;
    return ReadFileBytes(kStoreJournalPath);
}

}  // namespace

TEST_F(StoreChangeTest, TheJournalReader) {
    const std::string journal = SampleJournal();
    std::vector<StoreJournalStep> steps;
    std::string problem;
    StoreJournalHead head;
    ASSERT_EQ(ParseStoreJournal(journal, &steps, &problem, &head), 1) << problem;
    // The head names this folder by the identifier it keeps (with the place
    // it was drawn in); a.bin: its length (with its modification time; kept
    // whole, it needs no content check)
    // and its bytes; its temporary file was absent.
    EXPECT_FALSE(head.folder.Empty());
    EXPECT_TRUE(head.folder == StoreJournalHeadHere().folder);
    EXPECT_EQ(fs::file_size(kStoreFolderIdPath), 40u + change_internal::FolderPlaceHere().size());
    EXPECT_NE(head.nonce, 0u);
    ASSERT_EQ(steps.size(), 3u);
    EXPECT_EQ(steps[0].kind, kJournalFileLength);
    EXPECT_EQ(steps[0].path, "a.bin");
    EXPECT_EQ(steps[0].value, 2);
    EXPECT_EQ(steps[0].check, 0u);
    EXPECT_EQ(steps[0].folderLow, 0u);
    EXPECT_NE(steps[0].changed, 0);
    EXPECT_EQ(steps[1].kind, kJournalFileBytes);
    EXPECT_EQ(steps[1].bytes, "a0");
    EXPECT_EQ(steps[2].kind, kJournalFileAbsent);
    EXPECT_EQ(steps[2].path, "a.bin.tmp");
    // Written again from what was read: the same bytes.
    EXPECT_EQ(StoreJournalBytes(head, steps, steps[0].written), journal);
    // Two journals of the same change differ: each has its own nonce.
    EXPECT_NE(SampleJournal(), journal);

    EXPECT_EQ(IsJournalPath("user/log/x.idx"), 1);
    // Any byte a name may hold is journalled, up to 4,095 bytes in all.
    for (std::string path : {std::string("user/log/loc/Mountain\x01"
                                         "Camp.idx"),
                             std::string("user/a:b"), std::string("user/\x7f\n"), std::string(4095, 'p')})
        EXPECT_EQ(IsJournalPath(path), 1) << path;
    for (std::string path : {std::string(), std::string("/etc/passwd"), std::string("../x"),
                             std::string("user/../../x"), std::string("a//b"), std::string("./a"), std::string("C:/x"),
                             std::string("a\\b"), std::string("a/\0b", 4), std::string(4096, 'p')})
        EXPECT_EQ(IsJournalPath(path), 0) << path;
}

TEST_F(StoreChangeTest, ATornLastBlockEndsTheJournalAndTheBlocksBeforeItRollBack) {
    // What a power loss may leave of a journal that grew: the last block cut
    // short, zeros where it was (the file grew but its bytes did not reach
    // the disk), or the block of an earlier journal at that place. Nothing
    // it protected reached the disk (b.bin is as before); the first block's
    // a.bin is rolled back.
    std::size_t second = 0;
    const std::string journal = TwoBlockJournal(&second);
    ASSERT_GT(journal.size(), second);
    std::vector<StoreJournalStep> all;
    std::string problem;
    ASSERT_EQ(ParseStoreJournal(journal, &all, &problem), 1) << problem;
    std::size_t other = 0;
    const std::string earlier = TwoBlockJournal(&other);
    ASSERT_EQ(other, second);
    std::string zeros = journal;
    std::fill(zeros.begin() + static_cast<std::ptrdiff_t>(second), zeros.end(), '\0');
    std::string stale = journal;
    stale.replace(second, std::string::npos, earlier.substr(second));
    std::string flipped = journal;
    flipped.back() ^= 1;
    const std::vector<std::pair<const char*, std::string>> torn = {
        {"cut short", journal.substr(0, journal.size() - 3)},
        {"cut in its head", journal.substr(0, second + 10)},
        {"zeros", zeros},
        {"an earlier journal's block", stale},
        {"a changed byte", flipped},
    };
    for (const auto& [name, bytes] : torn) {
        std::vector<StoreJournalStep> steps;
        ASSERT_EQ(ParseStoreJournal(bytes, &steps, &problem), 1) << name << ": " << problem;
        EXPECT_LT(steps.size(), all.size()) << name;
        for (const StoreJournalStep& s : steps) EXPECT_NE(s.path, "b.bin") << name;
        WriteFileBytes("a.bin", "a1");
        WriteFileBytes("b.bin", "b0");
        WriteFileBytes(kStoreJournalPath, bytes);
        StoreChangeForgetFolder();
        EXPECT_EQ(StoreRecover(), kStoreRecoveryRolledBack) << name;
        EXPECT_EQ(ReadFileBytes("a.bin"), "a0") << name;
        EXPECT_EQ(ReadFileBytes("b.bin"), "b0") << name;
        EXPECT_FALSE(fs::exists("ferrimo.jnl.bad")) << name;
    }
    // A bad first block is damage: it was renamed into place whole.
    std::string firstZeroed = journal;
    std::fill(firstZeroed.begin() + 40, firstZeroed.end(), '\0');
    EXPECT_EQ(ParseStoreJournal(firstZeroed, nullptr, &problem), 0);
    EXPECT_EQ(problem, "a block without its tag");
}

TEST_F(StoreChangeTest, ADamagedJournalTouchesNothingAndIsKeptAside) {
    const std::string good = SampleJournal();
    ASSERT_FALSE(good.empty());
    std::vector<StoreJournalStep> steps;
    std::string problem;
    StoreJournalHead head;
    ASSERT_EQ(ParseStoreJournal(good, &steps, &problem, &head), 1);
    // The same journal with one path in place of the temporary file's,
    // written whole as the layer writes it.
    auto withPath = [&](const std::string& to) {
        std::vector<StoreJournalStep> edited = steps;
        edited[2].path = to;
        return StoreJournalBytes(head, edited, steps[0].written);
    };
    auto edited = [&](std::size_t at, char value) {
        std::string bytes = withPath("a.bin.tmp");
        bytes[at] = value;
        return bytes;
    };
    std::string wrongSize = good;
    wrongSize[44] = '\x7f';  // the payload's size
    std::string wrongHead = good;
    wrongHead[20] ^= 1;  // the nonce: no block's checksum matches
    // The journal of the version before, whose head named the folder's
    // device and inode: refused as one of another version, never read.
    std::string version2 = good;
    version2[8] = '\x02';
    // And the version whose link steps named the device and inode of the
    // folder they led to.
    std::string version3 = good;
    version3[8] = '\x03';
    struct Case {
        const char* name;
        std::string bytes;
    };
    const std::vector<Case> cases = {
        {"cut in its head", good.substr(0, 10)},
        {"cut inside its first block", good.substr(0, good.size() - 3)},
        {"a wrong size field", wrongSize},
        {"a changed head", wrongHead},
        {"a checksum that does not match", edited(72, '\x09')},
        {"another program's file", "PK\x03\x04 not a journal at all, and longer than a head is"},
        {"an older version", std::string("FERRIMOJ\x01\0\0\0\0\0\0\0", 16) + std::string(40, 'x')},
        {"the version bound to the folder's device", version2},
        {"the version that bound links to device numbers", version3},
        {"a path out of the working folder", withPath("../ab.tmp")},
        {"an absolute path", withPath("/etc/pass")},
    };
    for (const Case& c : cases) {
        fs::remove("ferrimo.jnl.bad");
        fs::remove(kStoreProgramLogPath);
        WriteFileBytes("a.bin", "a1");
        WriteFileBytes(kStoreJournalPath, c.bytes);
        EXPECT_EQ(StoreRecover(), kStoreRecoveryRefused) << c.name;
        EXPECT_EQ(ReadFileBytes("a.bin"), "a1") << c.name;
        EXPECT_FALSE(fs::exists(kStoreJournalPath)) << c.name;
        EXPECT_EQ(ReadFileBytes("ferrimo.jnl.bad"), c.bytes) << c.name;
        EXPECT_EQ(ReadFileBytes(kStoreProgramLogPath).rfind("Journal: ferrimo.jnl is damaged (", 0), 0u) << c.name;
    }
    // A second one is kept beside the first.
    WriteFileBytes(kStoreJournalPath, "junk");
    EXPECT_EQ(StoreRecover(), kStoreRecoveryRefused);
    EXPECT_EQ(StoreRecoveryKeptAs(), "ferrimo.jnl.bad2");

    // A path through a link that leads out of the working folder.
    fs::create_directory_symlink(fs::temp_directory_path(), "user");
    WriteFileBytes(kStoreJournalPath, withPath("user/xtmp"));
    EXPECT_EQ(StoreRecover(), kStoreRecoveryRefused);
    fs::remove("user");
    // The same journal with a plain folder there is applied.
    fs::create_directory("user");
    WriteFileBytes("user/xtmp", "left");
    WriteFileBytes(kStoreJournalPath, withPath("user/xtmp"));
    EXPECT_EQ(StoreRecover(), kStoreRecoveryRolledBack) << StoreRecoveryProblem();
    EXPECT_FALSE(fs::exists("user/xtmp"));
    EXPECT_EQ(ReadFileBytes("a.bin"), "a0");
}

TEST_F(StoreChangeTest, AHugeSparseJournalIsReadNoFurtherThanItsBlocks) {
    // 200 GB that are almost all a hole: refused as damaged, never read whole.
    const std::string good = SampleJournal();
    WriteFileBytes(kStoreJournalPath, good.substr(0, 40));
    ASSERT_EQ(truncate(kStoreJournalPath, int64_t{200} << 30), 0);
    EXPECT_EQ(StoreRecover(), kStoreRecoveryRefused);
    EXPECT_EQ(StoreRecoveryKeptAs(), "ferrimo.jnl.bad");
    // A good first block and then the hole: the blocks before the hole.
    WriteFileBytes("a.bin", "a1");
    WriteFileBytes(kStoreJournalPath, good);
    ASSERT_EQ(truncate(kStoreJournalPath, int64_t{200} << 30), 0);
    EXPECT_EQ(StoreRecover(), kStoreRecoveryRolledBack);
    EXPECT_EQ(ReadFileBytes("a.bin"), "a0");
}

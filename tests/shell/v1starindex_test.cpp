// The files the program makes beside the stores: the user stars' PID index
// "us_pid.bin" built in a 1.x folder beside the working folder ("../v1", the
// usual place), alone and while the import's batch or change is open, and
// links planted at the temporary names of the index and of the ini file.
#include <gtest/gtest.h>

#include <filesystem>
#include <functional>
#include <memory>
#include <string>
#include <vector>

#include "files/change/storechange.h"
#include "files/change/storefile.h"
#include "files/disk/faultdisk.h"
#include "platform/kernel/fileio.h"
#include "shell/pathdlg.h"
#include "shell/state/appstate.h"
#include "shell/v1/v1readers.h"
#include "shell/winmain.h"
#include "tests/fixtures/fault_table.h"
#include "tools/writers/testdir.h"
#include "tools/writers/v1_writer.h"

namespace {

using namespace ferrimo::test;
namespace fs = std::filesystem;

class V1StarIndex : public StoreTest {
protected:
    void SetUp() override {
        StoreTest::SetUp();
        StoreChangeForgetFolder();
        const fs::path here = fs::current_path();
        v1_ = here.parent_path() / (here.filename().string() + "-v1");
        spelled_ = "../" + v1_.filename().string();
        fs::remove_all(v1_);
        fs::create_directories(v1_);
        SetV1Folder(spelled_.c_str());
        std::vector<V1StarFixture> stars;
        for (uint32_t pid : {3u, 3u, 5u}) {
            V1StarFixture star;
            star.pid = pid;
            star.name = "Star " + std::to_string(stars.size());
            stars.push_back(star);
        }
        ASSERT_TRUE(WriteV1Stars(v1_.string(), stars));
        TakeV1StarIndexTrouble();
    }
    void TearDown() override {
        ResetShellState();
        fs::remove_all(v1_);
        StoreTest::TearDown();
    }
    fs::path v1_;          // the 1.x folder, beside the working folder
    std::string spelled_;  // as the path dialog took it: "../<name>"
};

// Looks up the star of PID 5 (the third record) as the importer does: 1
// when it is found through the index or by the scan.
int LookUpPid5(uint32_t* highest) {
    uint32_t count = 0;
    UniqueFile stars(OpenV1Stars(&count));
    if (!stars) return 0;
    *highest = 0;
    if (UniqueFile index{OpenV1StarPidIndex(stars.get(), highest)}; !index) *highest = 0;
    SupplementalStarRecord record;
    uint32_t position = 0;
    return ReadV1StarByPid(stars.get(), 5, &record, &position) == 1 && position == 3 ? 1 : 0;
}

// The index is built beside "stellar.bin" whether or not a change of the
// working folder is open (it is no part of one: a rollback or a crash of
// the import leaves it), with nothing left but the index itself.
TEST_F(V1StarIndex, IsBuiltInAFolderBesideTheWorkingFolder) {
    for (const std::string around : {"alone", "batch", "change"}) {
        SCOPED_TRACE(around);
        fs::remove(v1_ / "us_pid.bin");
        StoreChangeForgetFolder();
        if (around == "batch") {
            ASSERT_EQ(StoreBeginBatch(), 1);
        }
        std::unique_ptr<StoreChange> change;
        if (around == "change") change = std::make_unique<StoreChange>();
        uint32_t highest = 0;
        EXPECT_EQ(LookUpPid5(&highest), 1);
        EXPECT_EQ(highest, 5u);
        EXPECT_EQ(TakeV1StarIndexTrouble(), "");
        // A store of the working folder changes beside it, and goes back.
        EXPECT_EQ(StoreReplaceWith("sites.bin", "new", 3), 1);
        if (around == "batch") {
            StoreFaultArm(1, kStoreFaultCrash, 0);
            EXPECT_EQ(StoreEndBatch(), 0);
            StoreFaultReset();
        }
        if (change) {
            EXPECT_EQ(change->Rollback(), 1);
        }
        change.reset();
        StoreChangeForgetFolder();
        StoreRecover();
        EXPECT_EQ(fs::exists("sites.bin"), around == "alone");
        fs::remove("sites.bin");
        EXPECT_EQ(fs::file_size(v1_ / "us_pid.bin"), 24u);
        EXPECT_FALSE(fs::exists(v1_ / "us_pid.bin.tmp"));
        EXPECT_FALSE(fs::exists(kStoreJournalPath));
    }
}

// A link planted at the index's temporary name, leading to a file outside
// both folders: nothing is written through it, the link stays, the star is
// found by the scan, and the reason names the link. The same for the ini
// file the path dialog writes.
TEST_F(V1StarIndex, NothingIsWrittenThroughALinkAtATemporaryName) {
    const fs::path target = v1_.parent_path() / (v1_.filename().string() + "-target");
    ASSERT_TRUE(WriteFileBytes(target, "outside file"));
    fs::create_symlink(target, v1_ / "us_pid.bin.tmp");
    ASSERT_EQ(StoreBeginBatch(), 1);
    uint32_t highest = 0;
    EXPECT_EQ(LookUpPid5(&highest), 1);
    EXPECT_EQ(highest, 0u);
    EXPECT_EQ(StoreEndBatch(), 1);
    EXPECT_EQ(TakeV1StarIndexTrouble(),
              "cannot make " + spelled_ + "/us_pid.bin (" + spelled_ + "/us_pid.bin.tmp: " + kStoreRefusedLink + ")");
    EXPECT_EQ(ReadFileBytes(target), "outside file");
    EXPECT_TRUE(fs::is_symlink(v1_ / "us_pid.bin.tmp"));
    EXPECT_FALSE(fs::exists(v1_ / "us_pid.bin"));

    const fs::path iniTarget = v1_.parent_path() / (v1_.filename().string() + "-ini-target");
    fs::create_symlink(iniTarget, "ferrimo.ini.tmp");
    ASSERT_TRUE(WriteFileBytes(kPathIniFile, "C:\\older"));
    EXPECT_EQ(RememberV1Folder(), 0);
    EXPECT_FALSE(fs::exists(iniTarget));
    EXPECT_TRUE(fs::is_symlink("ferrimo.ini.tmp"));
    EXPECT_EQ(ReadFileBytes(kPathIniFile), "C:\\older");
    fs::remove(target);
}

// An index that is there but cannot be used (a folder at its name, a link
// to itself, a file cut inside its first word): the star is found by the
// scan and nothing of the star file counts as unread; the trouble names the
// index and the system's reason once; only a plain file that is cut goes
// (the next look-up, here the lookup's own second open, builds it anew),
// anything else stays as it is.
TEST_F(V1StarIndex, AnIndexThatCannotBeReadIsSaidAndTheStarsAreReadThrough) {
    struct Case {
        const char* what;
        std::function<void(const fs::path&)> plant;
        std::string trouble;  // after "cannot read <index> ("
        bool stays;
    };
    const Case cases[] = {
        {"a folder", [](const fs::path& p) { fs::create_directory(p); }, "Is a directory; it is left as it is)", true},
        {"a link to itself", [](const fs::path& p) { fs::create_symlink(p.filename(), p); },
         "Too many levels of symbolic links)", true},
        {"a file cut inside its first word", [](const fs::path& p) { ASSERT_TRUE(WriteFileBytes(p, "ab")); },
         "it is shorter than its first word)", false},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.what);
        const fs::path index = v1_ / "us_pid.bin";
        fs::remove_all(index);
        c.plant(index);
        TakeV1ReadTrouble();
        uint32_t highest = 0;
        EXPECT_EQ(LookUpPid5(&highest), 1);
        EXPECT_EQ(TakeV1ReadTrouble().reason, "");
        EXPECT_EQ(TakeV1StarIndexTrouble(), "cannot read " + spelled_ + "/us_pid.bin (" + c.trouble);
        if (c.stays)
            EXPECT_FALSE(fs::is_regular_file(fs::symlink_status(index)));
        else
            EXPECT_EQ(fs::file_size(index), 24u);
        fs::remove_all(index);
    }
}

}  // namespace

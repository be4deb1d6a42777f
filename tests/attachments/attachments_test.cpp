// The deletion of what is filed under a user object that its store deletes:
// the note, links and images through the deletion the attachment stores
// register (attachments/attachments.cpp).
#include <gtest/gtest.h>

#include <filesystem>
#include <functional>
#include <string>
#include <vector>

#include "attachments/images.h"
#include "attachments/links.h"
#include "attachments/notes.h"
#include "files/change/storechange.h"
#include "objects/objectrecord.h"
#include "tests/attachments/attachment_state.h"
#include "tests/fixtures/class_index_writer.h"
#include "tests/fixtures/fault_table.h"
#include "tests/fixtures/note_files.h"
#include "tests/fixtures/object_file_writer.h"
#include "tests/logbook/log_state.h"
#include "tools/writers/testdir.h"

namespace {

using namespace ferrimo::test;
namespace fs = std::filesystem;

// The links and images of objects that user stores delete.
class ObjectAttachments : public UserStoreTest {
protected:
    void SetUp() override {
        UserStoreTest::SetUp();
        // A fatal failure here keeps the test body from running on stores that were not set up.
        ASSERT_TRUE(WriteEmptyClassIndexes(kLinkStore.root));
        ASSERT_TRUE(WriteEmptyClassIndexes(kImageStore.root));
        // The list of recorded deletions outlives a single test; clearing it makes the counts
        // below cover this test's calls only.
        ResetAttachmentDeletions();
    }
};

TEST_F(ObjectAttachments, ADeletedUserObjectLeavesNoLinksOrImages) {
    // Both stars have the number 7 and differ only in type. The user star's files are named 7s.dat
    // and the catalog star's 7.dat, so a deletion that ignored the type would hit the wrong one.
    const ObjectRecord userStar = AttachmentObject(12, 7, kClassStar);
    const ObjectRecord catalogStar = AttachmentObject(5, 7, kClassStar);
    ASSERT_EQ(AddLink(&userStar, "http://a", "one"), 1);
    ASSERT_EQ(AddLink(&userStar, "http://b", "two"), 1);
    ASSERT_EQ(AddLink(&catalogStar, "http://c", "catalog"), 1);
    ASSERT_TRUE(WriteFileBytes("user/images/star7.jpg", "JPEG"));
    ASSERT_EQ(AddImage(&userStar, "user/images/star7.jpg", "photo"), 1);

    // The order is type, class, identifier, while AttachmentObject takes type, identifier, class.
    DeleteObjectAttachments(12, kClassStar, 7);
    EXPECT_FALSE(fs::exists("user/links/stars/7s.dat"));
    EXPECT_FALSE(fs::exists("user/images/stars/7s.dat"));
    EXPECT_EQ(ReadFileBytes("user/images/star7.jpg"), "JPEG");  // the image file itself stays
    EXPECT_TRUE(fs::exists("user/links/stars/7.dat"));          // the catalog star's
    LinkIndexSet links;
    ImageIndexSet images;
    // The indexes are loaded from disk after the deletion, so they show what was written and not
    // an older copy in memory.
    ASSERT_EQ(LoadLinkIndexes(&links), 1);
    ASSERT_EQ(LoadImageIndexes(&images), 1);
    EXPECT_EQ(IsObjectInLinkIndexes(&links, &userStar), 0);
    EXPECT_EQ(IsObjectInLinkIndexes(&links, &catalogStar), 1);
    EXPECT_EQ(IsObjectInImageIndexes(&images, &userStar), 0);
    // One call is one recorded deletion, although it touched two links and an image.
    ASSERT_EQ(AttachmentDeletionCount(), 1);
}

TEST_F(ObjectAttachments, TheBuiltInTwinOfAUserMinorPlanetKeepsItsOwn) {
    const ObjectRecord user = AttachmentObject(14, 1, kClassMinorPlanet);
    const ObjectRecord builtIn = AttachmentObject(4, 1, kClassMinorPlanet);
    ASSERT_EQ(AddLink(&user, "http://user", "u"), 1);
    ASSERT_EQ(AddImage(&user, "user/images/u.jpg", "u"), 1);
    ASSERT_EQ(AddLink(&builtIn, "http://built-in", "b"), 1);
    ASSERT_EQ(AddImage(&builtIn, "user/images/b.jpg", "b"), 1);
    // Read before the deletion, so the twin's files can be compared byte for byte afterwards.
    const std::string builtInLinks = ReadFileBytes("user/links/minor planets/1.dat");
    const std::string builtInImages = ReadFileBytes("user/images/minor planets/1.dat");

    DeleteObjectAttachments(14, kClassMinorPlanet, 1);
    EXPECT_FALSE(fs::exists("user/links/minor planets/1s.dat"));
    EXPECT_FALSE(fs::exists("user/images/minor planets/1s.dat"));
    EXPECT_EQ(ReadFileBytes("user/links/minor planets/1.dat"), builtInLinks);
    EXPECT_EQ(ReadFileBytes("user/images/minor planets/1.dat"), builtInImages);
    // The index held the keys 1 and 0x50000001 with a count of 2. Removing the last key lowers the
    // count to 1 and leaves its bytes behind the counted part, which is why the expected bytes
    // still list both.
    EXPECT_EQ(ReadFileBytes("user/links/minor planets/index.bin"), ClassIndexBytes({{1, 0x50000001u}, 1}));
    EXPECT_EQ(ReadFileBytes("user/images/minor planets/index.bin"), ClassIndexBytes({{1, 0x50000001u}, 1}));
}

TEST_F(ObjectAttachments, AnObjectWithoutAttachmentsChangesNoFile) {
    const ObjectRecord other = AttachmentObject(12, 3, kClassStar);
    // Another star has a link, so the star index is not empty and the search for number 4 has
    // something to miss.
    ASSERT_EQ(AddLink(&other, "http://a", "one"), 1);
    const std::string before = StateBelow({"user"});
    DeleteObjectAttachments(12, kClassStar, 4);
    DeleteObjectAttachments(18, kClassGalaxy, 4);
    DeleteObjectAttachments(13, kClassComet, 9);
    EXPECT_EQ(StateBelow({"user"}), before);
    // Calls that find nothing are recorded too, in the order they were made: entry 1 is the galaxy
    // of type 18, entry 2 the comet with number 9.
    ASSERT_EQ(AttachmentDeletionCount(), 3);
    EXPECT_EQ(AttachmentDeletionAt(1).type, 18);
    EXPECT_EQ(AttachmentDeletionAt(1).classMask, kClassGalaxy);
    EXPECT_EQ(AttachmentDeletionAt(2).id, 9u);
}

// The note, the links and the images of a deleted user star are one change:
// after the next start's recovery every file of the three stores is old, or
// every one is new. The call has no result: it counts as done when the
// three are gone and no journal is left to roll back.
std::vector<StoreOpCase> AttachmentFaultCases() {
    StoreOpCase c;
    c.name = "delete a user star's note, links and images";
    c.setup = CachedLogSetup([] {
        const ObjectRecord userStar = AttachmentObject(12, 7, kClassStar);
        // The catalog star with the same number gives the link index an entry that must survive
        // the deletion.
        const ObjectRecord catalogStar = AttachmentObject(5, 7, kClassStar);
        WriteEmptyClassIndexes(kLinkStore.root);
        WriteEmptyClassIndexes(kImageStore.root);
        WriteNoteTree("user/notes", {{4, 0, 7u | kNoteUserKeyBit, {12, 7, kClassStar, "Beta", "", "a note"}}});
        AddLink(&userStar, "http://a", "one");
        AddLink(&catalogStar, "http://c", "catalog");
        AddImage(&userStar, "user/images/star7.jpg", "photo");
    });
    c.run = [] {
        DeleteObjectAttachments(12, kClassStar, 7);
        // The result is worked out from the disk: any of the three files or a journal still
        // standing gives 0, and 1 needs all four to be absent.
        for (const char* path : {kStoreJournalPath, "user/notes/stars/00000000.bin", "user/links/stars/7s.dat",
                                 "user/images/stars/7s.dat"})
            if (fs::exists(path)) return 0;
        return 1;
    };
    // The state is the whole "user" tree, so the indexes and the catalog star's links are compared
    // along with the deleted files.
    c.state = [] { return LogTree("user"); };
    c.journaled = true;
    return {c};
}

class ObjectAttachmentFaults : public ObjectAttachments, public ::testing::WithParamInterface<FaultTableRow> {};
// The cases are built here again, apart from the call that makes the rows below, so both calls
// have to return the same cases in the same order.
TEST_P(ObjectAttachmentFaults, EveryFileOldOrNew) { RunFaultTableRow(AttachmentFaultCases(), GetParam()); }
// The rows are made when the tests are registered, before any SetUp has run. The file work
// therefore sits in the setup and run functions, not in the building of the case.
INSTANTIATE_TEST_SUITE_P(Each, ObjectAttachmentFaults, ::testing::ValuesIn(FaultTableRows(AttachmentFaultCases())),
                         FaultTableRowName);

}  // namespace

// The notes store: numbering, the append rule, replace and delete, the
// indexes byte for byte against the fixture writer, user objects carried in
// their notes, bounds of damaged files, and every write failing in turn.
#include "attachments/notes.h"

#include <gtest/gtest.h>

#include <cstring>
#include <filesystem>
#include <functional>
#include <string>
#include <vector>

#include "astro/ephemdata.h"
#include "attachments/images.h"
#include "attachments/links.h"
#include "attachments/userobjectdata.h"
#include "catalogs/smallbodies.h"
#include "catalogs/supplemental.h"
#include "files/change/storefile.h"
#include "objects/identity.h"
#include "objects/objectrecord.h"
#include "platform/kernel/fileio.h"
#include "tests/astro/context_fixtures.h"
#include "tests/attachments/attachment_state.h"
#include "tests/attachments/note_checks.h"
#include "tests/fixtures/class_index_writer.h"
#include "tests/fixtures/fault_table.h"
#include "tests/fixtures/note_files.h"
#include "tests/fixtures/object_data.h"
#include "tests/fixtures/object_file_writer.h"
#include "tests/fixtures/small_body_files.h"
#include "tests/fixtures/smallbody_tables.h"
#include "tests/logbook/log_state.h"
#include "tools/writers/store_writer.h"
#include "tools/writers/testdir.h"

using namespace ferrimo::test;
namespace fs = std::filesystem;

namespace {

constexpr uint32_t kUser = kNoteUserKeyBit;
const ObjectRecord kStar = AttachmentObject(5, 2071, kClassStar);
const ObjectRecord kOtherStar = AttachmentObject(5, 9, kClassStar);
const ObjectRecord kGalaxy = AttachmentObject(6, 31, kClassGalaxy);
const ObjectRecord kUserStar = AttachmentObject(12, 2, kClassStar);

const std::string kStarsIndex = "user/notes/stars/index.bin";

class NotesTest : public UserStoreTest {};

// Appends with copies of the caller's texts (the store trims them in place).
int32_t Append(ObjectRecord rec, std::string title, std::string text, ObjectRecord* out = nullptr) {
    const int32_t n = AppendObjectNote(&rec, title.data(), text.data());
    if (out) *out = rec;
    return n;
}
int32_t Set(ObjectRecord rec, std::string title, std::string text) {
    return SetObjectNote(&rec, title.data(), text.data());
}
int Delete(ObjectRecord rec, int exactOnly = 1) { return DeleteObjectNote(&rec, exactOnly); }

std::string NoteOf(const ObjectRecord& rec) { return StoredNote(rec); }

// The bytes of an index: next number, entries {number, key}, the count
// written (-1: the entries') and a stale tail.
std::string Index(uint32_t next, std::vector<std::pair<uint32_t, uint32_t>> entries, int64_t count = -1,
                  std::string tail = "", uint16_t magic = 55555) {
    NoteIndexFixture index;
    index.next = next;
    index.entries = std::move(entries);
    index.count = count;
    index.staleTail = std::move(tail);
    index.magic = magic;
    return NoteIndexBytes(index);
}

NoteFileFixture NoteFor(const ObjectRecord& rec, const std::string& title, const std::string& text) {
    return {rec.objectType, rec.objectId, rec.classFlags, title, "", text};
}

TEST_F(NotesTest, TheFirstNoteOfAClassAndAppendingToIt) {
    EXPECT_EQ(Append(kStar, "Double  ", "wide pair  "), 0);
    EXPECT_EQ(ReadFileBytes(kStarsIndex), Index(1, {{0, 2071}}));
    EXPECT_EQ(ReadFileBytes("user/notes/stars/00000000.bin"), NoteFileBytes(NoteFor(kStar, "Double", "wide pair")));
    // The other classes have empty indexes.
    EXPECT_EQ(ReadFileBytes("user/notes/galaxies/index.bin"), Index(0, {}));

    EXPECT_EQ(Append(kStar, "Another title", "yellow and blue"), 0);
    EXPECT_EQ(NoteOf(kStar), "Double|wide pair\r\nyellow and blue");

    // Nothing to add: the first 64 characters are there already, blanks
    // only, an empty text with a title, and both empty.
    const std::string longText = std::string(64, 'x');
    EXPECT_EQ(Append(kOtherStar, "", longText + "a"), 1);
    const struct {
        ObjectRecord rec;
        const char* title;
        std::string text;
    } nothing[] = {{kStar, "", "yellow"},
                   {kStar, "", "   "},
                   {kStar, "a title", ""},
                   {kGalaxy, "", ""},
                   {kOtherStar, "", longText + "b and more"}};
    for (const auto& c : nothing) {
        const std::string before = ReadFileBytes("user/notes/stars/00000000.bin");
        EXPECT_EQ(Append(c.rec, c.title, c.text), -2) << c.text;
        EXPECT_EQ(ReadFileBytes("user/notes/stars/00000000.bin"), before);
    }
    EXPECT_EQ(NoteOf(kGalaxy), "<none>");

    // A note whose stored text is empty gets CR LF and the new text.
    EXPECT_EQ(Set(kGalaxy, "Spiral", ""), 0);
    EXPECT_EQ(Append(kGalaxy, "", "arms"), 0);
    EXPECT_EQ(NoteOf(kGalaxy), "Spiral|\r\narms");
}

TEST_F(NotesTest, SetReplacesDeletesAndAdds) {
    ASSERT_EQ(Append(kStar, "first", "one"), 0);
    ASSERT_EQ(Append(kOtherStar, "second", "two"), 1);
    EXPECT_EQ(Set(kStar, "new title", "new text"), 0);
    EXPECT_EQ(NoteOf(kStar), "new title|new text");

    // Empty title and text delete the note and give its former number.
    EXPECT_EQ(Set(kOtherStar, " ", ""), 1);
    EXPECT_EQ(NoteOf(kOtherStar), "<none>");
    EXPECT_FALSE(fs::exists("user/notes/stars/00000001.bin"));
    // The count dropped, the next number stays, the stale entry stays behind.
    std::string stale = Index(2, {{1, 9}, {0, 2071}});
    EXPECT_EQ(ReadFileBytes(kStarsIndex), Index(2, {{0, 2071}}, -1, stale.substr(21)));
    // A new note gets the next number; on an object without a note even an
    // empty one is added.
    EXPECT_EQ(Set(kOtherStar, "", ""), 2);
    EXPECT_EQ(NoteOf(kOtherStar), "|");
    EXPECT_EQ(Delete(kOtherStar), 1);
    EXPECT_EQ(Delete(kOtherStar), 0);
    EXPECT_EQ(Append(kOtherStar, "back", "again"), 3);
}

TEST_F(NotesTest, KeysAreOrderedAsSignedNumbersAndListed) {
    WriteUserDatabase(SampleUserDatabase());
    ASSERT_EQ(Append(kUserStar, "user", "star"), 0);
    ASSERT_EQ(Append(kStar, "catalog", "star"), 1);
    ASSERT_EQ(Append(kOtherStar, "catalog", "nine"), 2);
    ASSERT_EQ(Append(kGalaxy, "galaxy", "far"), 0);
    EXPECT_EQ(ReadFileBytes(kStarsIndex), Index(3, {{2, 9}, {1, 2071}, {0, 2 | kUser}}));

    std::vector<NoteListEntry> notes;
    ASSERT_EQ(ListAllNotes(&notes), 1);
    ASSERT_EQ(notes.size(), 4u);
    EXPECT_EQ(notes[0].classFlag, uint32_t{kClassStar});
    EXPECT_EQ(notes[2].key, 2 | kUser);
    EXPECT_EQ(notes[3].classFlag, uint32_t{kClassGalaxy});

    uint8_t marks[4] = {};
    EXPECT_EQ(MarkUserObjectsWithNotes(kObjectUserStar, marks, 4), 1);
    EXPECT_EQ(std::vector<int>(marks, marks + 4), (std::vector<int>{0, 0, 2, 0}));
    EXPECT_EQ(MarkUserObjectsWithNotes(kObjectStar, marks, 4), 0);
}

TEST_F(NotesTest, TheStoreKeepsTheStaleTailOfAnIndexAndWritesWhatTheWriterMakes) {
    ASSERT_TRUE(WriteNoteTree("user/notes", {{4, 7, 2071, NoteFor(kStar, "t", "x")}}));
    ASSERT_TRUE(WriteFileBytes(kStarsIndex, Index(8, {{7, 2071}}, -1, "STALE-STALE-")));
    EXPECT_EQ(Append(kOtherStar, "nine", "text"), 8);
    EXPECT_EQ(ReadFileBytes(kStarsIndex), Index(9, {{8, 9}, {7, 2071}}, -1, "ALE-"));
    EXPECT_EQ(ReadFileBytes("user/notes/stars/00000008.bin"), NoteFileBytes(NoteFor(kOtherStar, "nine", "text")));
    EXPECT_EQ(NoteOf(kStar), "t|x");
}

TEST_F(NotesTest, ObjectsWithoutAClassFolderHaveNoNotes) {
    ObjectRecord fixed = AttachmentObject(15, 1, 0x8000);  // class 13
    ObjectRecord none = AttachmentObject(0, 1, 0x4000);    // class -1
    for (ObjectRecord rec : {fixed, none}) {
        EXPECT_EQ(Append(rec, "t", "x"), -1);
        EXPECT_EQ(Set(rec, "t", "x"), -1);
        EXPECT_EQ(Delete(rec), 0);
        EXPECT_EQ(AddNoteEntry(&rec, 1, "t", "x"), -1);
        EXPECT_EQ(GetNoteIndexPath(rec.classFlags), "");
        EXPECT_EQ(GetNoteFilePath(rec.classFlags, 0), "");
    }
    EXPECT_EQ(CreateNoteClassIndex(13), 0);
    EXPECT_EQ(CreateNoteClassIndex(-1), 0);
    EXPECT_FALSE(fs::exists("user/notes/index.bin"));
    EXPECT_EQ(GetNoteFilePath(kClassStar, 12), "user/notes/stars/00000012.bin");
}

TEST_F(NotesTest, DamagedIndexesAndNoteFiles) {
    ASSERT_EQ(Append(kStar, "t", "text"), 0);
    const std::string note = ReadFileBytes("user/notes/stars/00000000.bin");
    // Indexes: a count beyond the file and a wrong head fail the load, and
    // nothing is rebuilt over them.
    for (const std::string& bytes : {Index(1, {{0, 2071}}, 2), Index(1, {{0, 2071}}, -1, "", 55554)}) {
        ASSERT_TRUE(WriteFileBytes(kStarsIndex, bytes));
        NoteIndexLists lists;
        EXPECT_EQ(LoadNoteIndexes(&lists), 0);
        EXPECT_EQ(Append(kOtherStar, "t", "x"), -1);
        EXPECT_EQ(Delete(kStar), -1);
        EXPECT_EQ(ReadFileBytes(kStarsIndex), bytes);
    }
    ASSERT_TRUE(WriteFileBytes(kStarsIndex, Index(1, {{0, 2071}})));

    // Note files: a text length beyond the file, a cut head, a wrong head.
    NoteFileFixture longText = NoteFor(kStar, "t", "text");
    longText.textLength = 0x7FFFFFF0;
    NoteFileFixture badHead = NoteFor(kStar, "t", "text");
    badHead.magic = 1;
    for (const std::string& bytes : {NoteFileBytes(longText), note.substr(0, 40), NoteFileBytes(badHead)}) {
        ASSERT_TRUE(WriteFileBytes("user/notes/stars/00000000.bin", bytes));
        EXPECT_EQ(NoteOf(kStar), "<unreadable>");
        EXPECT_EQ(Append(kStar, "", "more"), 0);
        EXPECT_EQ(ReadFileBytes("user/notes/stars/00000000.bin"), bytes);
    }
    // A text length of 0 is an empty text.
    NoteFileFixture noText = NoteFor(kStar, "t", "");
    noText.textLength = 0;
    ASSERT_TRUE(WriteFileBytes("user/notes/stars/00000000.bin", NoteFileBytes(noText).substr(0, 83)));
    EXPECT_EQ(NoteOf(kStar), "t|");
    // A title without its NUL is read within the head.
    NoteFileFixture fullTitle = NoteFor(kStar, std::string(65, 'T'), "text");
    ASSERT_TRUE(WriteFileBytes("user/notes/stars/00000000.bin", NoteFileBytes(fullTitle)));
    EXPECT_EQ(NoteOf(kStar), std::string(64, 'T') + "|text");
    // A title longer than the head holds is cut to 64 characters.
    EXPECT_EQ(Set(kStar, std::string(80, 'u'), "y"), 0);
    EXPECT_EQ(NoteOf(kStar), std::string(64, 'u') + "|y");
    // An entry whose note file is gone can still be deleted.
    fs::remove("user/notes/stars/00000000.bin");
    EXPECT_EQ(Delete(kStar), 1);
    EXPECT_EQ(ReadFileBytes(kStarsIndex).substr(0, 13), Index(1, {}));
}

TEST_F(NotesTest, AUserStarTravelsInItsNoteWithoutBeingMergedBack) {
    WriteUserDatabase(SampleUserDatabase());
    ASSERT_EQ(Append(kUserStar, "Beta", "first look"), 0);
    NoteFileFixture expected = NoteFor(kUserStar, "Beta", "first look");
    expected.userData = V1StarRecordBytes(SampleUserDatabase().stars[1]);
    EXPECT_EQ(ReadFileBytes("user/notes/stars/00000000.bin"), NoteFileBytes(expected));

    // The user edits the star; appending to its note leaves the star store as
    // it is and carries the star's current data.
    UserDatabaseFixture edited = SampleUserDatabase();
    edited.stars[1].magnitude = 321;
    WriteUserDatabase(edited);
    const std::string stars = ReadFileBytes("user/stellar.bin");
    ASSERT_EQ(Append(kUserStar, "", "second look"), 0);
    EXPECT_EQ(ReadFileBytes("user/stellar.bin"), stars);
    FILE* note = PlatformFopen("user/notes/stars/00000000.bin", "rb");
    ASSERT_NE(note, nullptr);
    std::fseek(note, sizeof(NoteFileHead), SEEK_SET);
    std::vector<uint8_t> data;
    EXPECT_EQ(SkipUserObjectRecord(note, 12, &data), 1);
    std::fclose(note);
    std::vector<uint8_t> current;
    ASSERT_EQ(UserObjectDataBytes(12, 2, &current), 1);
    EXPECT_EQ(data, current);
    EXPECT_EQ(NoteOf(kUserStar), "Beta|first look\r\nsecond look");

    // A user star that is not stored: nothing is written, the note stays.
    const std::string before = ReadFileBytes("user/notes/stars/00000000.bin");
    fs::remove("user/stellar.bin");
    WriteUserDatabase(UserDatabaseFixture{});
    EXPECT_EQ(Append(kUserStar, "", "third look"), 0);
    EXPECT_EQ(ReadFileBytes("user/notes/stars/00000000.bin"), before);
    ObjectRecord missing = AttachmentObject(12, 3, kClassStar);
    EXPECT_EQ(Append(missing, "Gamma", "gone"), -1);
    EXPECT_FALSE(fs::exists("user/notes/stars/00000001.bin"));
}

TEST_F(NotesTest, DeletingAUserStarRemovesItsNoteLinksAndImages) {
    WriteUserDatabase(SampleUserDatabase());
    ASSERT_EQ(Append(kUserStar, "Beta", "to go"), 0);
    ASSERT_EQ(AddLink(&kUserStar, "http://example.org/beta", "chart"), 1);
    ASSERT_EQ(AddImage(&kUserStar, "user/images/beta.jpg", "sketch"), 1);
    ASSERT_EQ(AddLink(&kStar, "http://example.org/other", "stays"), 1);
    ResetAttachmentDeletions();
    uint32_t count = 0;
    {
        StoreStream store = OpenSupplementalStarStore(&count);
        ASSERT_TRUE(store.get());
        ASSERT_EQ(DeleteSupplementalStarById(store.get(), 2), 1);
    }
    EXPECT_EQ(AttachmentDeletionCount(), 1);
    EXPECT_EQ(NoteOf(kUserStar), "<none>");
    EXPECT_FALSE(fs::exists("user/notes/stars/00000000.bin"));
    EXPECT_FALSE(fs::exists(ObjectFilePath(kLinkStore, 12, kClassStar, 2)));
    EXPECT_FALSE(fs::exists(ObjectFilePath(kImageStore, 12, kClassStar, 2)));
    EXPECT_TRUE(fs::exists(ObjectFilePath(kLinkStore, 5, kClassStar, 2071)));
}

// Built-in comet 2P and its user twin "2P" (Encke), with the planet series
// loaded to place the user comet.
class NotesAliasTest : public NotesTest {
protected:
    void SetUp() override {
        NotesTest::SetUp();
        fs::create_directories("mp");
        SetMinorPlanetFolders("mp", "el");
        FreeEphemerisData();
        LoadEphemerisData(CommittedEphemerisFolder().c_str());
        ASSERT_TRUE(WriteFixtureUserSmallBodies());
        ASSERT_TRUE(WriteFileBytes("mp/comets.bin", BuildComets({CometSet(2, 'P', "Encke", "1786 B1", 0, 0.1)})));
    }
    void TearDown() override {
        FreeEphemerisData();
        ResetMinorPlanetFolders();
        NotesTest::TearDown();
    }
};

TEST_F(NotesAliasTest, ABuiltInCometWritesIntoItsUserTwinsNote) {
    const ObjectRecord builtIn = AttachmentObject(3, 0, kClassComet);
    const ObjectRecord twin = AttachmentObject(13, kUserEnckeId, kClassComet);
    ASSERT_EQ(Append(twin, "Encke", "short tail"), 0);
    ObjectRecord found;
    EXPECT_EQ(Append(builtIn, "", "green coma", &found), 0);
    EXPECT_EQ(+found.objectType, 13);
    EXPECT_EQ(+found.objectId, uint32_t{kUserEnckeId});
    EXPECT_EQ(NoteOf(twin), "Encke|short tail\r\ngreen coma");
    EXPECT_EQ(NoteOf(builtIn), "<none>");  // nothing filed under the built-in comet itself

    // Only the twin's own delete, or one that accepts the alias, removes it.
    EXPECT_EQ(Delete(builtIn, 1), 0);
    EXPECT_EQ(NoteOf(twin), "Encke|short tail\r\ngreen coma");
    EXPECT_EQ(Delete(builtIn, 0), 1);
    EXPECT_EQ(NoteOf(twin), "<none>");
    // Without a twin's note, the built-in comet gets a note of its own,
    // numbered after the deleted one.
    EXPECT_EQ(Append(builtIn, "2P", "own"), 1);
    EXPECT_EQ(NoteOf(builtIn), "2P|own");
}

// Each write of the store is one change: after the next start's recovery
// every file and folder below "user" (the note files, the class indexes
// whole) is old, or every one is new, in every fault mode.
std::vector<StoreOpCase> NoteFaultCases() {
    const auto setup = [] {
        fs::create_directories("user");
        WriteNoteTree("user/notes", {{4, 2, 2071, NoteFor(kStar, "t", "old")}, {5, 3, 31, NoteFor(kGalaxy, "g", "x")}});
    };
    const auto empty = [] { fs::create_directories("user"); };
    const auto c = UserTreeChangeCase;
    return {
        c("add", setup, [] { return Append(kOtherStar, "n", "new") == 3 ? 1 : 0; }),
        c("add the first note", empty, [] { return Append(kOtherStar, "n", "new") == 0 ? 1 : 0; }),
        c("append", setup, [] { return Append(kStar, "", "more") == 2 ? 1 : 0; }),
        c("set", setup, [] { return Set(kStar, "T", "replaced") == 2 ? 1 : 0; }),
        c("delete", setup, [] { return Delete(kStar); }),
        c("delete by set", setup, [] { return Set(kGalaxy, "", "") == 3 ? 1 : 0; }),
    };
}

class NotesFaults : public NotesTest, public ::testing::WithParamInterface<FaultTableRow> {};
TEST_P(NotesFaults, EveryFileOldOrNew) { RunFaultTableRow(NoteFaultCases(), GetParam()); }
INSTANTIATE_TEST_SUITE_P(Each, NotesFaults, ::testing::ValuesIn(FaultTableRows(NoteFaultCases())), FaultTableRowName);

}  // namespace

// Notes that travel: the exact registry, note records out and in (user objects
// recreated in the other database), damaged exchange files, and the whole
// store backed up and restored, also when a step fails on the way.
#include "attachments/notesexchange.h"

#include <gtest/gtest.h>

#include <cstdlib>
#include <cstring>
#include <filesystem>
#include <string>
#include <vector>

#include "attachments/notes.h"
#include "attachments/userobjectdata.h"
#include "files/change/storechange.h"
#include "files/change/storefile.h"
#include "files/disk/faultdisk.h"
#include "platform/kernel/fileio.h"
#include "platform/kernel/winbase.h"
#include "tests/attachments/attachment_state.h"
#include "tests/attachments/note_checks.h"
#include "tests/fixtures/fault_table.h"
#include "tests/fixtures/note_files.h"
#include "tests/fixtures/object_data.h"
#include "tests/fixtures/object_file_writer.h"
#include "tests/fixtures/registry_writer.h"
#include "tools/writers/store_writer.h"
#include "tools/writers/testdir.h"

using namespace ferrimo::test;
namespace fs = std::filesystem;

namespace {

// kStar and kOtherStar share a class, so their notes are numbered in one folder; kGalaxy starts at
// 0 in a folder of its own. Tests with both stars therefore expect numbers 0 and 1, with the
// galaxy at 0 again.
const ObjectRecord kStar = AttachmentObject(5, 2071, kClassStar);
const ObjectRecord kOtherStar = AttachmentObject(5, 9, kClassStar);
const ObjectRecord kGalaxy = AttachmentObject(6, 31, kClassGalaxy);
// These two live in the user database, so a test has to write that database before it adds a note
// to them. Their ids mean something only within that database.
const ObjectRecord kUserComet = AttachmentObject(13, 1, kClassComet);
const ObjectRecord kUserGalaxy = AttachmentObject(18, 2, kClassGalaxy);

// A length of -1 leaves the record's length field in agreement with its text; another value is
// written as given, so 0x7FFFFFF0 claims far more text than the file holds. With cut set, the
// record stops short.
NoteRecordFixture Rec(uint8_t type, uint32_t id, std::string title, std::string text, std::string userData = "",
                      int64_t length = -1, bool cut = false) {
    NoteRecordFixture r;
    r.type = type;
    r.id = id;
    r.title = std::move(title);
    r.text = std::move(text);
    r.userData = std::move(userData);
    r.length = length;
    r.cut = cut;
    return r;
}
// Without end, the file stops after its last record and carries no end record. The default title
// "x" is the one the damaged-file test looks up in the registry, so change both together.
NotesExchangeFixture Exchange(uint8_t kind, std::vector<NoteRecordFixture> records, bool end = true,
                              std::string title = "x") {
    NotesExchangeFixture f;
    f.kind = kind;
    f.title = std::move(title);
    f.records = std::move(records);
    f.end = end;
    return f;
}
NoteFileFixture File(uint8_t type, uint32_t id, uint32_t classFlags, std::string title, std::string text) {
    NoteFileFixture f;
    f.type = type;
    f.id = id;
    f.classFlags = classFlags;
    f.title = std::move(title);
    f.text = std::move(text);
    return f;
}

// Runs each test on a fixed clock, so a time stamp taken on the way does not depend on when the
// tests run.
class NotesExchangeTest : public UserStoreTest {
protected:
    void SetUp() override {
        UserStoreTest::SetUp();
        // SYSTEMTIME puts the day of the week between month and day, so these fields read 21 March
        // 2024, 20:30.
        const SYSTEMTIME now = {2024, 3, 0, 21, 20, 30, 0, 0};
        SetSystemTimeForTest(&now);
    }
    void TearDown() override {
        // The fixed time is global state; it has to be taken back here or it would reach the tests
        // that follow.
        SetSystemTimeForTest(nullptr);
        UserStoreTest::TearDown();
    }
};

// Takes its arguments by value because the call gets writable pointers to the record and both
// texts, and the shared constants above must stay as they are.
int32_t Append(ObjectRecord rec, std::string title, std::string text) {
    return AppendObjectNote(&rec, title.data(), text.data());
}

// Puts the note's number in front, as in "0:Double|wide pair", so that a test also sees the order
// in which notes were filed.
std::string NoteOf(const ObjectRecord& rec) { return StoredNote(rec, true); }

// Exports the notes of the objects into path: the records written.
int Export(const std::string& path, std::vector<ObjectRecord> objects, const char* title = "Spring notes") {
    // Works in three steps that must keep this order: create the file with its head, write the
    // records, then finish it with their count. An object without a note yields 0 and adds nothing
    // to the count, so three objects of which two have notes give 2.
    StoreStream file = CreateNotesExchangeFile(path.c_str(), title, "from the field");
    if (!file) return -1;
    int written = 0;
    for (ObjectRecord& rec : objects) {
        const int r = WriteObjectNoteRecord(file.get(), &rec);
        if (r < 0) return -1;
        written += r;
    }
    return FinishNotesExchangeFile(file, static_cast<uint32_t>(written)) == 0 ? written : -1;
}

// The importer hands over the description as a malloc'ed block that the caller frees. The pointer
// starts as null, so freeing it is harmless when the import fails before setting it.
int32_t Import(const std::string& path) {
    StoreFileHeader header;
    char* description = nullptr;
    const int32_t n = ImportNotesExchangeFile(path.c_str(), &header, &description, nullptr);
    std::free(description);
    return n;
}

// A new, empty user database in place of the current one.
void SwitchDatabase(const UserDatabaseFixture& database) {
    // Removing the whole folder also drops the notes, their indexes and the registry. Exchange
    // files lie outside "user" and survive, which lets a test export from one database and import
    // into the next.
    fs::remove_all("user");
    fs::create_directory("user");
    WriteUserDatabase(database);
}

TEST_F(NotesExchangeTest, ExportedNotesComeBackOnceAndRegisterTheTitleOnce) {
    ASSERT_EQ(Append(kStar, "Double", "wide pair"), 0);
    ASSERT_EQ(Append(kGalaxy, "Spiral", "faint arms"), 0);
    // kOtherStar has no note, so it is passed over without failing the export and two records are
    // written.
    ASSERT_EQ(Export("out.nts", {kStar, kGalaxy, kOtherStar}), 2);
    FILETIME stamp{};
    // Finishing the export is what registered the title; no import has run yet.
    EXPECT_EQ(FindNoteRegistryEntry("Spring notes", &stamp), 0);
    EXPECT_NE(stamp.dwHighDateTime, 0u);

    // Into the same database: every text is there already.
    const std::string stars = ReadFileBytes("user/notes/stars/00000000.bin");
    // The import goes by the append rule: a text that is already in the object's note is not added
    // again, and such a record does not count.
    EXPECT_EQ(Import("out.nts"), 0);
    EXPECT_EQ(ReadFileBytes("user/notes/stars/00000000.bin"), stars);
    // The registry is a 4-byte count followed by entries of 46 bytes. Had the import registered
    // the same title a second time, the size would be 96 instead of 50.
    EXPECT_EQ(fs::file_size("user/notes/registry.bin"), 4u + 46u);

    // Into an empty one: a note per record, numbered from 0 per class.
    SwitchDatabase({});
    EXPECT_EQ(Import("out.nts"), 2);
    EXPECT_EQ(NoteOf(kStar), "0:Double|wide pair");
    EXPECT_EQ(NoteOf(kGalaxy), "0:Spiral|faint arms");
    // The old registry went with the old database, so this entry can only come from the import.
    EXPECT_EQ(FindNoteRegistryEntry("Spring notes", nullptr), 0);
}

TEST_F(NotesExchangeTest, RecordsOfAFileAreFiledInFileOrderWithTitlesCutTo60) {
    // 70 characters are cut to 60 on the way in, while the third record's title of exactly 60 must
    // arrive whole.
    const std::string title(70, 'T');
    const NotesExchangeFixture file = Exchange(
        2, {Rec(5, 2071, title, "first"), Rec(6, 31, "Galaxy", "arms"), Rec(5, 9, std::string(60, 'N'), "second")},
        true, "Autumn");
    ASSERT_TRUE(WriteFileBytes("in.nts", NotesExchangeBytes(file)));
    std::vector<int32_t> ticks;
    // The progress callback is a lambda without captures, which cannot reach a local variable. The
    // static pointer gives it a way to the vector and is set anew before the import.
    static std::vector<int32_t>* seen = nullptr;
    seen = &ticks;
    StoreFileHeader header;
    EXPECT_EQ(ImportNotesExchangeFile("in.nts", &header, nullptr, [](int32_t v) { seen->push_back(v); }), 3);
    // Three records and the end record, a step of one: four calls of 10.
    EXPECT_EQ(ticks, (std::vector<int32_t>{10, 10, 10, 10}));
    EXPECT_EQ(NoteOf(kStar), "0:" + std::string(60, 'T') + "|first");
    EXPECT_EQ(NoteOf(kOtherStar), "1:" + std::string(60, 'N') + "|second");
    EXPECT_EQ(NoteOf(kGalaxy), "0:Galaxy|arms");
    EXPECT_EQ(FindNoteRegistryEntry("Autumn", nullptr), 0);
}

TEST_F(NotesExchangeTest, AUserCometsNoteBringsTheCometAlong) {
    WriteUserDatabase(SampleUserDatabase());
    ASSERT_EQ(Append(kUserComet, "Wirtanen", "bright coma"), 0);
    ASSERT_EQ(Export("out.nts", {kUserComet}), 1);

    // This database already uses the comet's old id for another comet, so the import has to add
    // the comet under a new id and file the note under that one.
    SwitchDatabase(OtherUserDatabase());
    EXPECT_EQ(Import("out.nts"), 1);
    std::vector<NoteListEntry> notes;
    ASSERT_EQ(ListAllNotes(&notes), 1);
    ASSERT_EQ(notes.size(), 1u);
    EXPECT_EQ(notes[0].classFlag, uint32_t{kClassComet});
    // The key of a user object is its id with kNoteUserKeyBit set; clearing the bit gives the id
    // to look up in the user database.
    const uint32_t id = notes[0].key & ~kNoteUserKeyBit;
    EXPECT_NE(id, 1u);  // Encke holds 1 in this database
    // The comet arrived with its three element sets.
    std::vector<uint8_t> data;
    ASSERT_EQ(UserObjectDataBytes(13, id, &data), 1);
    ASSERT_GE(data.size(), 2u);
    // The data begins with a 16-bit count, low byte first: bytes 3 and 0 give 3 | 0 << 8 = 3. The
    // size check before it keeps both reads inside the vector.
    EXPECT_EQ(data[0] | data[1] << 8, 3);
    EXPECT_EQ(NoteOf(AttachmentObject(13, id, kClassComet)), "0:Wirtanen|bright coma");
}

// Type 18 is a user type with the galaxy class flag. The receiving database is empty, so the
// galaxy itself must be added before its note can be filed, and the class decides the folder.
TEST_F(NotesExchangeTest, AUserGalaxyLandsInTheGalaxyFolder) {
    WriteUserDatabase(SampleUserDatabase());
    ASSERT_EQ(Append(kUserGalaxy, "Cloud", "patchy"), 0);
    ASSERT_EQ(Export("out.nts", {kUserGalaxy}), 1);
    SwitchDatabase({});
    EXPECT_EQ(Import("out.nts"), 1);
    std::vector<NoteListEntry> notes;
    ASSERT_EQ(ListAllNotes(&notes), 1);
    ASSERT_EQ(notes.size(), 1u);
    EXPECT_EQ(notes[0].classFlag, uint32_t{kClassGalaxy});
    EXPECT_TRUE(fs::exists("user/notes/galaxies/00000000.bin"));
}

TEST_F(NotesExchangeTest, WritingTheRecordOfAnObjectWithoutANote) {
    ASSERT_EQ(Append(kStar, "t", "x"), 0);
    StoreStream file = StoreOpen("out.bin", "w+b");
    ASSERT_NE(file.get(), nullptr);
    ObjectRecord rec = kGalaxy;
    // 0 means there was no note and nothing was written, not even an empty record; -1 is kept for
    // failures such as the null file below.
    EXPECT_EQ(WriteObjectNoteRecord(file.get(), &rec), 0);
    EXPECT_EQ(StoreFileLength(file.get()), 0);
    EXPECT_EQ(WriteObjectNoteRecord(nullptr, &rec), -1);
    rec = kStar;
    EXPECT_EQ(WriteObjectNoteRecord(file.get(), &rec), 1);
    EXPECT_EQ(WriteNoteRecordsEnd(file.get()), 1);
    // The file must be closed before its bytes are compared, as buffered output may not have
    // reached the disk yet. The expected bytes are a bare record and the end record, because no
    // exchange head was written to this file.
    StoreClose(file);
    EXPECT_EQ(ReadFileBytes("out.bin"), NoteRecordBytes(Rec(5, 2071, "t", "x")) + NoteRecordsEnd());
}

TEST_F(NotesExchangeTest, DamagedFilesFailWithoutFilingTheBadRecord) {
    // Stands first in each damaged file, so the import meets the damage after a sound record.
    // Whether this one was filed is left unchecked; the test is about the bad record and the
    // registry.
    const NoteRecordFixture good = Rec(5, 2071, "t", "kept");
    struct Case {
        const char* name;
        NotesExchangeFixture file;
    };
    const NotesExchangeFixture huge = Exchange(2, {good, Rec(5, 9, "t", "y", "", 0x7FFFFFF0)});
    const NotesExchangeFixture cut = Exchange(2, {good, Rec(5, 9, "t", "long enough text", "", -1, true)}, false);
    const NotesExchangeFixture wrongKind = Exchange(3, {good});
    const NotesExchangeFixture noEnd = Exchange(2, {good}, false);
    // A user star whose record is cut short cannot be added.
    const NotesExchangeFixture badStar = Exchange(2, {good, Rec(12, 4, "t", "star", "short")}, false);
    for (const Case& c : std::vector<Case>{
             {"huge", huge}, {"cut", cut}, {"kind", wrongKind}, {"no end", noEnd}, {"user star", badStar}}) {
        // A fresh database for each case keeps a note or registry entry of one case from being
        // taken for the result of the next.
        SwitchDatabase({});
        ASSERT_TRUE(WriteFileBytes("in.nts", NotesExchangeBytes(c.file)));
        EXPECT_EQ(Import("in.nts"), -1) << c.name;
        EXPECT_EQ(NoteOf(kOtherStar), "<none>") << c.name;
        // Looked up under id 1 and not the record's 4, because an imported user object gets its id
        // from the receiving database.
        EXPECT_EQ(NoteOf(AttachmentObject(12, 1, kClassStar)), "<none>") << c.name;
        EXPECT_EQ(FindNoteRegistryEntry("x", nullptr), -1) << c.name;
    }
    // A zero length is an empty text.
    SwitchDatabase({});
    const NotesExchangeFixture empty = Exchange(2, {Rec(5, 9, "title", "", "", 0)});
    ASSERT_TRUE(WriteFileBytes("in.nts", NotesExchangeBytes(empty)));
    EXPECT_EQ(Import("in.nts"), 1);
    EXPECT_EQ(NoteOf(kOtherStar), "0:title|");
    EXPECT_EQ(Import("missing.nts"), -1);
}

TEST_F(NotesExchangeTest, TheRegistryComparesTitlesExactly) {
    ASSERT_TRUE(WriteRegistryFile("user/notes/registry.bin", {{"Spring", 1, 2}}));
    EXPECT_EQ(FindNoteRegistryEntry("spring", nullptr), -1);
    const FILETIME stamp{5, 6};
    // 1 means the entry was added, behind the existing one; the second call with the same spelling
    // returns 0 and adds nothing.
    EXPECT_EQ(AddNoteRegistryEntry("spring", &stamp), 1);
    EXPECT_EQ(ReadFileBytes("user/notes/registry.bin"), RegistryBytes({{"Spring", 1, 2}, {"spring", 5, 6}}));
    EXPECT_EQ(AddNoteRegistryEntry("spring", nullptr), 0);
}

TEST_F(NotesExchangeTest, AFileThatCannotBeFinishedIsNotRegistered) {
    ASSERT_EQ(Append(kStar, "t", "x"), 0);
    StoreStream file = CreateNotesExchangeFile("out.nts", "Broken", "");
    ASSERT_NE(file.get(), nullptr);
    ObjectRecord rec = kStar;
    ASSERT_EQ(WriteObjectNoteRecord(file.get(), &rec), 1);
    // Armed after the note record is written, so call 1 from here on falls into the finishing
    // step. Arming it earlier would make the record fail instead.
    StoreFaultArm(1, kStoreFaultSingle, 0);  // the end record
    EXPECT_NE(FinishNotesExchangeFile(file, 1), 0);
    // The fault must be off before the registry is read, so that -1 means the title is absent and
    // not that the lookup failed.
    StoreFaultReset();
    EXPECT_EQ(FindNoteRegistryEntry("Broken", nullptr), -1);
}

// ---- Backup and restore ----

const std::string kBackup = "bk/noctivue backup 2024-03-21/notes";

// The files of the live store, with the save area when asked.
std::string StateOf(bool withSaveArea) {
    // Builds one string from the path and contents of each file, so two states can be compared
    // with a single equality and a mismatch shows which file differs.
    std::string state;
    for (const std::string& root : {std::string("user/notes"), std::string(withSaveArea ? "tmp" : "")}) {
        if (root.empty()) continue;
        if (!fs::exists(root)) continue;
        std::vector<std::string> paths;
        for (const auto& entry : fs::recursive_directory_iterator(root))
            if (!entry.is_directory()) paths.push_back(entry.path().generic_string());
        // Directory iteration has no fixed order; without sorting, two equal trees could give
        // different strings.
        std::sort(paths.begin(), paths.end());
        for (const std::string& path : paths) {
            if (path.ends_with(".tmp")) continue;
            // An index has a 13-byte head with the count at offset 9 and entries of 8 bytes, so
            // two entries make 13 + 2 * 8 = 29 bytes. The registry's head is its count alone, at
            // offset 0, before entries of 46 bytes.
            state += path + '\n';
            // Indexes and the registry as their counted part: their stale tails are never read.
            state += path.ends_with("index.bin")      ? CountedState32(path, 13, 9, 8)
                     : path.ends_with("registry.bin") ? CountedState32(path, 4, 0, 46)
                                                      : ReadFileBytes(path);
            state += '\n';
        }
    }
    return state;
}
// Includes "tmp", so files a restore leaves in its save area show up as a difference.
std::string LiveState() { return StateOf(true); }

TEST_F(NotesExchangeTest, BackupCopiesTheNoteFilesAndRefusesBadNames) {
    ASSERT_EQ(Append(kStar, "t", "x"), 0);
    ASSERT_EQ(Append(kGalaxy, "g", "y"), 0);
    const FILETIME stamp{1, 2};
    ASSERT_EQ(AddNoteRegistryEntry("Spring", &stamp), 1);
    // An empty name or one with a path separator is refused with 0 before a folder is made, which
    // the check on "bk" confirms.
    for (const char* bad : {"", "a/b", "a\\b"}) EXPECT_EQ(BackupNotesStore("bk", bad), 0) << bad;
    EXPECT_FALSE(fs::exists("bk"));

    EXPECT_EQ(BackupNotesStore("bk", "2024-03-21"), 1);
    EXPECT_EQ(ReadFileBytes(kBackup + "/stars/00000000.bin"), ReadFileBytes("user/notes/stars/00000000.bin"));
    EXPECT_TRUE(fs::exists(kBackup + "/galaxies/00000000.bin"));
    // Indexes are left out of a backup; a restore builds new ones from the note files.
    EXPECT_FALSE(fs::exists(kBackup + "/stars/index.bin"));
    EXPECT_EQ(ReadFileBytes(kBackup + "/registry.bin"), ReadFileBytes("user/notes/registry.bin"));
    EXPECT_FALSE(fs::exists(kBackup + ".partial"));
    // A backup under the same name exists by now, which is reported as 2 and not as the 1 of a new
    // backup.
    EXPECT_EQ(BackupNotesStore("bk", "2024-03-21"), 2);
}

TEST_F(NotesExchangeTest, RestoreRenumbersFromZeroInKeyOrder) {
    // The backup: two stars' notes numbered 7 and 3 (folder order 3, 7).
    ASSERT_TRUE(WriteNoteTree(
        kBackup, {{4, 7, 9, File(5, 9, kClassStar, "nine", "n")}, {4, 3, 2071, File(5, 2071, kClassStar, "big", "b")}},
        false));
    ASSERT_TRUE(WriteRegistryFile(kBackup + "/registry.bin", {{"Old", 1, 1}}));
    // The live store holds another note, which the restore replaces.
    ASSERT_EQ(Append(kGalaxy, "g", "y"), 0);
    EXPECT_EQ(RestoreNotesStore("bk", "missing"), 0);
    // Files are taken by their old number, so 3 (id 2071) becomes 0 and 7 (id 9) becomes 1. The
    // index is sorted by key instead, which puts {1, 9} before {0, 2071}, and the next number is
    // 2.
    EXPECT_EQ(RestoreNotesStore("bk", "2024-03-21"), 1);
    EXPECT_EQ(NoteOf(kStar), "0:big|b");
    EXPECT_EQ(NoteOf(kOtherStar), "1:nine|n");
    EXPECT_EQ(NoteOf(kGalaxy), "<none>");
    // 29 bytes are the head and two entries; whatever follows the counted part is not compared.
    EXPECT_EQ(ReadFileBytes("user/notes/stars/index.bin").substr(0, 29), NoteIndexBytes([] {
                  NoteIndexFixture index;
                  index.next = 2;
                  index.entries = {{1, 9}, {0, 2071}};
                  return index;
              }()));
    EXPECT_EQ(FindNoteRegistryEntry("Old", nullptr), 0);
    EXPECT_FALSE(fs::exists("tmp/notes"));
    EXPECT_EQ(LeftoversInWorkFolder(), "");
}

TEST_F(NotesExchangeTest, AFailedRestorePutsBackExactlyWhatWasThere) {
    // The damaged note comes second, after a sound one, so the restore has already begun its work
    // when it fails.
    NoteFileFixture damaged = File(5, 9, kClassStar, "bad", "x");
    damaged.magic = 1;
    ASSERT_TRUE(
        WriteNoteTree(kBackup, {{4, 0, 2071, File(5, 2071, kClassStar, "big", "b")}, {4, 1, 9, damaged}}, false));
    ASSERT_EQ(Append(kGalaxy, "g", "y"), 0);
    ASSERT_EQ(Append(kOtherStar, "o", "z"), 0);
    const std::string before = LiveState();
    // Starts the call counter afresh, so the number read after the restore covers that restore
    // alone and bounds the loop below.
    StoreFaultReset();
    EXPECT_EQ(RestoreNotesStore("bk", "2024-03-21"), 0);
    EXPECT_EQ(LiveState(), before);  // no note file of the backup stays behind
    const long calls = StoreFaultCalls();

    // A put-back that fails at once (every write fails from some point on)
    // says so; its journal stays, and the next start puts the store back.
    int result = 0;
    // Goes from the last call back to the first and stops at the first -1. Failing late lets the
    // restore get as far as putting the old store back, so it is that step which breaks.
    for (long k = calls; k >= 1 && result != -1; --k) {
        // Each round needs the same starting point: no notes and no journal from the round before,
        // then the same two notes in the same order. Otherwise the final comparison with the
        // earlier state would not hold.
        fs::remove_all("user/notes");
        fs::remove(kStoreJournalPath);
        ASSERT_EQ(Append(kGalaxy, "g", "y"), 0);
        ASSERT_EQ(Append(kOtherStar, "o", "z"), 0);
        StoreFaultReset();
        StoreFaultArm(k, kStoreFaultWritesFail, 0);
        result = RestoreNotesStore("bk", "2024-03-21");
        StoreFaultReset();
    }
    ASSERT_EQ(result, -1);
    EXPECT_TRUE(fs::exists(kStoreJournalPath));
    // Recovery is called directly in place of a program start. It must report a rollback, since
    // the restore did not complete.
    EXPECT_EQ(StoreRecover(), kStoreRecoveryRolledBack);
    EXPECT_EQ(LiveState(), before);
    EXPECT_EQ(LeftoversInWorkFolder(), "");
    EXPECT_FALSE(fs::exists("tmp"));
}

// The fault table of the registry, the backup and the restore.
std::vector<StoreOpCase> RegistryBackupRestoreCases() {
    const auto setup = [] {
        fs::create_directories("user");
        WriteNoteTree("user/notes", {{4, 2, 2071, File(5, 2071, kClassStar, "t", "old")}});
        WriteRegistryFile("user/notes/registry.bin", {{"Spring", 1, 2}});
        // Dated 2024-03-21, while the backup case below writes 2024-03-22. With the same date the
        // backup would find its name taken and return 2.
        WriteNoteTree(kBackup, {{4, 5, 9, File(5, 9, kClassStar, "nine", "n")}}, false);
    };
    // Adds the new backup to the live state. Folders are listed too, so one that was created but
    // left empty counts as a difference.
    const auto backupState = [] {
        std::string state = LiveState();
        for (const char* root : {"bk/noctivue backup 2024-03-22"}) {
            if (!fs::exists(root)) continue;
            for (const auto& entry : fs::recursive_directory_iterator(root)) {
                const std::string path = entry.path().generic_string();
                // The registry's copy is not checked: a backup without it is complete.
                if (path.find(".partial") != std::string::npos || path.ends_with("registry.bin")) continue;
                state += path + '\n' + (entry.is_directory() ? "<folder>" : ReadFileBytes(path)) + '\n';
            }
        }
        return state;
    };
    // The restore is one change: after the next start the store is the old
    // one or the backup's, whole, and the backup is never touched.
    StoreOpCase restore{"restore", setup, [] { return RestoreNotesStore("bk", "2024-03-21") == 1 ? 1 : 0; },
                        [] {
                            return StateBelow({"user", "tmp", "bk"});
                        },
                        true};
    // Tells the fault table that this operation runs under the journal, unlike the registry and
    // backup cases.
    restore.journaled = true;
    return {
        {"registry", setup,
         [] {
             // "Autumn" is not in the registry that setup writes, so a successful call returns 1;
             // a title already there would return 0 and look like a failure.
             const FILETIME stamp{3, 4};
             return AddNoteRegistryEntry("Autumn", &stamp);
         },
         LiveState, true},
        {"backup", setup, [] { return BackupNotesStore("bk", "2024-03-22") == 1 ? 1 : 0; }, backupState, true},
        restore,
    };
}

// One test per operation and fault mode.
class NotesExchangeFaultTable : public NotesExchangeTest, public ::testing::WithParamInterface<FaultTableRow> {};

// The cases are built again for each row, so a test shares no closures with another; the row picks
// the operation and the fault mode.
TEST_P(NotesExchangeFaultTable, EveryFailedWriteOfTheRegistryBackupAndRestore) {
    RunFaultTableRow(RegistryBackupRestoreCases(), GetParam());
}

// The rows are worked out while tests are being registered, before a fixture has prepared its
// folder. Building the cases must therefore touch no files; disk work belongs in their lambdas.
INSTANTIATE_TEST_SUITE_P(Each, NotesExchangeFaultTable,
                         ::testing::ValuesIn(FaultTableRows(RegistryBackupRestoreCases())), FaultTableRowName);

}  // namespace

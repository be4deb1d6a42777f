// Every write-side call of the user comet and minor-planet stores' operations
// made to fail. An operation that changes one file (a comet's add, write or
// insert; a build of one index) reports success with the new file in place
// or failure with the counted records as they were. One that changes several
// (the minor planets' records with their three indexes; every delete with
// the notes of the objects that go) is one change, run alone, as a crash
// (with torn writes), as a power loss and as a full disk: after the recovery
// of the next start every file of the working folder is as before a
// reported failure or as a clean run leaves it after a success.
#include <gtest/gtest.h>

#include <cstring>
#include <filesystem>
#include <functional>
#include <string>
#include <vector>

#include "attachments/notes.h"
#include "catalogs/comet_user.h"
#include "catalogs/mp_user.h"
#include "files/change/storefile.h"
#include "objects/identity.h"
#include "objects/objectrecord.h"
#include "tests/fixtures/fault_table.h"
#include "tests/fixtures/folder_state.h"
#include "tests/fixtures/smallbody_stores.h"
#include "tools/writers/store_writer.h"
#include "tools/writers/testdir.h"
#include "tools/writers/v1_writer.h"

namespace {

using namespace ferrimo::test;
namespace fs = std::filesystem;

class SmallBodyStoreFaults : public UserStoreTest {};

// The attachment deletions made so far, as text.
std::string Attachments() {
    std::string out;
    for (int i = 0; i < AttachmentDeletionCount(); ++i) {
        const AttachmentDeletion d = AttachmentDeletionAt(i);
        out += "|attachments " + std::to_string(d.type) + "," + std::to_string(d.classMask) + "," +
               std::to_string(d.id);
    }
    return out;
}

// ---- Comets ----

CometFixture Comet(uint16_t number, const std::string& designation, uint16_t id, double epoch) {
    return CometSet(number, number ? 'P' : 'C', number ? "Periodic" : "Comet", designation, id, epoch);
}

CometRecord CometOf(const CometFixture& f) { return CometRecordOf(f); }

void FourComets() {
    fs::create_directory("user");
    WriteCometStore(4, {Comet(2, "", 1, 0.2), Comet(2, "", 1, 0.1), Comet(9, "", 2, 0.1), Comet(0, "1995 O1", 3, 0.1),
                        Comet(0, "2023 A3", 4, 0.1)});
    ResetAttachmentDeletions();
}

std::string CometState() { return CountedState("user/comet.bin", 4, 0, false, 130) + Attachments(); }

// Opens the store, runs op and drops the stream, which closes it without a
// write-side call of its own (it writes nothing more): a committed change becomes durable at
// the layer's next sync, so a power loss at a close right after the commit
// would take it back whole, which is no state the run leaves.
int WithStoreOf(StoreStream (*open)(uint32_t*), const std::function<int(FILE*, uint32_t)>& op) {
    uint32_t count = 0;
    StoreStream store = open(&count);
    if (!store) return 0;
    return op(store.get(), count);
}

int WithComets(const std::function<int(FILE*, uint32_t)>& op) { return WithStoreOf(OpenSupplementalCometStore, op); }

int AddComet(const CometFixture& f, int expected) {
    return WithComets([&](FILE* s, uint32_t) {
        CometRecord r = CometOf(f);
        return AddSupplementalComet(s, &r) == expected ? 1 : 0;
    });
}

// The four comets with notes filed under comets 1 and 2.
void FourCometsWithNotes() {
    FourComets();
    ASSERT_EQ(FileNoteUnder(13, 1, 4), 1);
    ASSERT_EQ(FileNoteUnder(13, 2, 4), 1);
    ResetAttachmentDeletions();
}

std::vector<StoreOpCase> CometJournaledCases() {
    std::vector<StoreOpCase> cases = {
        {"create", [] { fs::create_directory("user"); }, [] { return WithComets([](FILE*, uint32_t) { return 1; }); },
         WorkFolderState},
        {"remove one", FourCometsWithNotes,
         [] { return WithComets([](FILE* s, uint32_t) { return RemoveSupplementalCometRecord(s, 2); }); },
         WorkFolderState},
        {"remove a run", FourCometsWithNotes,
         [] { return WithComets([](FILE* s, uint32_t) { return RemoveSupplementalCometRecords(s, 1); }); },
         WorkFolderState},
        {"compaction", FourCometsWithNotes,
         [] {
             const uint8_t flags[] = {0, 1, 1, 0, 1};
             return DeleteSupplementalComets(flags, 5);
         },
         WorkFolderState},
    };
    for (StoreOpCase& c : cases) c.journaled = true;
    return cases;
}

class CometJournaledFaults : public StoreTest, public ::testing::WithParamInterface<FaultTableRow> {};

TEST_P(CometJournaledFaults, LeaveEveryFileOldOrNew) { RunFaultTableRow(CometJournaledCases(), GetParam()); }
INSTANTIATE_TEST_SUITE_P(Each, CometJournaledFaults, ::testing::ValuesIn(FaultTableRows(CometJournaledCases())),
                         FaultTableRowName);

TEST_F(SmallBodyStoreFaults, CometOperationsFailCleanly) {
    RunFaultTable({
        {"add a new comet at the front", FourComets, [] { return AddComet(Comet(1, "", 0, 0.1), 1); }, CometState,
         false},
        {"add a new comet at the end", FourComets, [] { return AddComet(Comet(0, "2024 B1", 0, 0.1), 1); }, CometState,
         false},
        {"add a new set", FourComets, [] { return AddComet(Comet(2, "", 0, 0.15), 1); }, CometState, false},
        {"update a set", FourComets,
         [] {
             CometFixture c = Comet(9, "", 0, 0.1);
             c.e = 0.7f;
             return AddComet(c, 2);
         },
         CometState, false},
        {"write", FourComets,
         [] {
             return WithComets([](FILE* s, uint32_t) {
                 CometRecord r = CometOf(Comet(9, "", 2, 0.3));
                 return WriteSupplementalCometRecord(s, &r, 2);
             });
         },
         CometState, false},
        {"insert", FourComets,
         [] {
             return WithComets([](FILE* s, uint32_t count) {
                 CometRecord r = CometOf(Comet(5, "", 9, 0.3));
                 return InsertSupplementalCometRecord(s, &r, 2, count);
             });
         },
         CometState, false},
    });
}

// The deletes take the notes of the comets that go, and only theirs.
TEST_F(SmallBodyStoreFaults, CometDeletesTakeTheNotesOfTheCometsThatGo) {
    FourCometsWithNotes();
    ASSERT_EQ(WithComets([](FILE* s, uint32_t) { return RemoveSupplementalCometRecord(s, 0); }), 1);
    EXPECT_EQ(AttachmentDeletionCount(), 0);  // comet 1 keeps a set
    ASSERT_EQ(WithComets([](FILE* s, uint32_t) { return RemoveSupplementalCometRecord(s, 1); }), 1);
    ASSERT_EQ(AttachmentDeletionCount(), 1);
    EXPECT_EQ(AttachmentDeletionAt(0).id, 2u);
    ObjectRecord rec;
    std::memset(&rec, 0, sizeof rec);
    ClearObjectRecord(&rec);
    rec.objectType = 13;
    rec.classFlags = 4;
    NoteIndexLists lists;
    ASSERT_EQ(LoadNoteIndexes(&lists), 1);
    rec.objectId = 1;
    EXPECT_GE(FindNoteNumber(&lists, &rec), 0);
    rec.objectId = 2;
    EXPECT_LT(FindNoteNumber(&lists, &rec), 0);
    FreeNoteIndexes(&lists);
}

// ---- Minor planets ----

V1MinorPlanetFixture Set(uint32_t number, const std::string& name, uint32_t id, double epoch, double e = 0.2) {
    return MinorPlanetSet(number, name, id, epoch, e);
}

SupplementalMinorPlanetRecord SetOf(const V1MinorPlanetFixture& f) { return MinorPlanetRecordOf(f); }

void FourSets() {
    fs::create_directory("user");
    WriteMinorPlanetStore(
        3, {Set(1, "Ceres", 1, 0.2), Set(1, "Ceres", 1, 0.1), Set(7, "Iris", 2, 0.1), Set(0, "Idaho", 3, 0.1)});
    ResetAttachmentDeletions();
}

int WithSets(const std::function<int(FILE*, uint32_t)>& op) {
    return WithStoreOf(OpenSupplementalMinorPlanetStore, op);
}

// The head and counted records, and what every lookup answers through the
// index files the operation left.
std::string SetState() {
    if (!fs::exists("user/mp.bin")) return "<missing>";
    const std::string bytes = ReadFileBytes("user/mp.bin");
    if (bytes.size() < 8) return "<short>" + bytes;
    const std::size_t end = 8 + std::size_t{GetU32(bytes, 0)} * 116;
    if (bytes.size() < end) return "<truncated>" + bytes;
    std::string state = bytes.substr(0, end);
    WithSets([&](FILE* s, uint32_t count) {
        SupplementalMinorPlanetRecord r;
        for (uint32_t n : {1u, 7u, 8u})
            state += "|n" + std::to_string(n) + "=" +
                     std::to_string(FindSupplementalMinorPlanetByNumber(s, count, n, 0.0, &r));
        for (const char* name : {"Ceres", "Iris", "Idaho", "Ida", "New"})
            state += "|" + std::string(name) + "=" +
                     std::to_string(FindSupplementalMinorPlanetByName(s, count, name, 0.0, &r));
        for (uint32_t id = 1; id <= 5; ++id) {
            uint32_t position = 0;
            state += "|id" + std::to_string(id) + "=" +
                     std::to_string(ReadSupplementalMinorPlanetById(s, id, &r, &position)) + "@" +
                     std::to_string(position);
        }
        return 0;
    });
    return state + Attachments();
}

// Builds the three indexes, as a lookup before the operation would.
void FourSetsIndexed() {
    FourSets();
    WithSets([](FILE* s, uint32_t) {
        uint32_t a = 0, b = 0;
        StoreStream numbers = OpenSupplementalMinorPlanetNumberIndex(s, &a, &b);
        StoreStream names = OpenSupplementalMinorPlanetNameIndex(s, &a);
        StoreStream ids = OpenSupplementalMinorPlanetIdIndex(s, &a);
        return 0;
    });
}

int AddSet(const V1MinorPlanetFixture& f, int expected) {
    return WithSets([&](FILE* s, uint32_t count) {
        SupplementalMinorPlanetRecord r = SetOf(f);
        return AddSupplementalMinorPlanet(s, &r, &count) == expected ? 1 : 0;
    });
}

// Opens one index (built when missing).
int BuildIndex(int which) {
    return WithSets([&](FILE* s, uint32_t) {
        uint32_t a = 0, b = 0;
        StoreStream index = which == 0   ? OpenSupplementalMinorPlanetNumberIndex(s, &a, &b)
                            : which == 1 ? OpenSupplementalMinorPlanetNameIndex(s, &a)
                                         : OpenSupplementalMinorPlanetIdIndex(s, &a);
        return index ? 1 : 0;
    });
}

// The indexed sets with a note filed under object 1 (Ceres).
void FourSetsIndexedWithNote() {
    FourSetsIndexed();
    ASSERT_EQ(FileNoteUnder(14, 1, 8), 1);
    ResetAttachmentDeletions();
}

std::vector<StoreOpCase> MinorPlanetJournaledCases() {
    std::vector<StoreOpCase> cases = {
        {"create",
         [] {
             fs::create_directory("user");
             WriteFileBytes("user/mpid.bin", IdIndexBytes({1}, 1));
         },
         [] { return WithSets([](FILE*, uint32_t) { return 1; }); }, WorkFolderState},
        {"append", FourSetsIndexed,
         [] {
             return WithSets([](FILE* s, uint32_t count) {
                 SupplementalMinorPlanetRecord r = SetOf(Set(0, "New", 0, 0.1));
                 return AppendSupplementalMinorPlanet(s, &r, &count);
             });
         },
         WorkFolderState},
        {"add a new object", FourSetsIndexed, [] { return AddSet(Set(0, "New", 0, 0.1), 1); }, WorkFolderState},
        {"add another epoch", FourSetsIndexed, [] { return AddSet(Set(7, "Iris", 0, 0.3), 1); }, WorkFolderState},
        {"update a set", FourSetsIndexed, [] { return AddSet(Set(7, "Iris", 0, 0.1, 0.4), 2); }, WorkFolderState},
        {"write", FourSetsIndexed,
         [] {
             return WithSets([](FILE* s, uint32_t) {
                 SupplementalMinorPlanetRecord r = SetOf(Set(8, "Ida", 2, 0.1));
                 return WriteSupplementalMinorPlanetRecord(s, &r, 2);
             });
         },
         WorkFolderState},
        {"remove one", FourSetsIndexedWithNote,
         [] { return WithSets([](FILE* s, uint32_t) { return RemoveSupplementalMinorPlanetRecord(s, 0); }); },
         WorkFolderState},
        {"remove a run", FourSetsIndexedWithNote,
         [] { return WithSets([](FILE* s, uint32_t) { return RemoveSupplementalMinorPlanetRecords(s, 1); }); },
         WorkFolderState},
        {"sort",
         [] {
             FourSets();
             WithSets([](FILE* s, uint32_t count) {
                 SupplementalMinorPlanetRecord r = SetOf(Set(0, "Alpha", 0, 0.1));
                 return AppendSupplementalMinorPlanet(s, &r, &count);
             });
             for (int which = 0; which < 3; ++which) BuildIndex(which);
         },
         [] {
             return WithSets([](FILE* s, uint32_t count) {
                 uint32_t lastId = 0;
                 return SortSupplementalMinorPlanetStore(s, count, &lastId);
             });
         },
         WorkFolderState},
        {"compaction", FourSetsIndexedWithNote,
         [] {
             const uint8_t flags[] = {1, 1, 0, 0};
             return DeleteSupplementalMinorPlanets(flags, 4);
         },
         WorkFolderState},
        {"index deletion", FourSetsIndexed, [] { return DeleteSupplementalMinorPlanetIndexes(); }, WorkFolderState},
    };
    for (StoreOpCase& c : cases) c.journaled = true;
    return cases;
}

class MinorPlanetJournaledFaults : public StoreTest, public ::testing::WithParamInterface<FaultTableRow> {};

TEST_P(MinorPlanetJournaledFaults, LeaveEveryFileOldOrNew) {
    RunFaultTableRow(MinorPlanetJournaledCases(), GetParam());
}
INSTANTIATE_TEST_SUITE_P(Each, MinorPlanetJournaledFaults,
                         ::testing::ValuesIn(FaultTableRows(MinorPlanetJournaledCases())), FaultTableRowName);

// Building one index writes that index only.
TEST_F(SmallBodyStoreFaults, MinorPlanetIndexBuildsFailCleanly) {
    RunFaultTable({
        {"number index build", FourSets, [] { return BuildIndex(0); }, [] { return WholeFileState("user/mpn.bin"); },
         true},
        {"name index build", FourSets, [] { return BuildIndex(1); }, [] { return WholeFileState("user/mp_alpha.bin"); },
         true},
        {"identifier index build", FourSets, [] { return BuildIndex(2); },
         [] { return WholeFileState("user/mpid.bin"); }, true},
    });
}

// The deletes take the note of the object whose last set goes, and the
// operations leave the lookups answering from the data file.
TEST_F(SmallBodyStoreFaults, MinorPlanetDeletesTakeTheNoteOfTheObjectThatGoes) {
    FourSetsIndexedWithNote();
    const std::string before = SetState();
    ASSERT_EQ(WithSets([](FILE* s, uint32_t) { return RemoveSupplementalMinorPlanetRecord(s, 0); }), 1);
    EXPECT_EQ(AttachmentDeletionCount(), 0);  // Ceres keeps a set
    ASSERT_EQ(WithSets([](FILE* s, uint32_t) { return RemoveSupplementalMinorPlanetRecords(s, 1); }), 1);
    ASSERT_EQ(AttachmentDeletionCount(), 1);
    EXPECT_EQ(AttachmentDeletionAt(0).id, 1u);
    EXPECT_EQ(WorkFolderState().find("Seen"), std::string::npos);
    const std::string after = SetState();
    EXPECT_NE(after.find("|Ceres=0"), std::string::npos) << after;
    EXPECT_NE(after.find("|Iris=1"), std::string::npos) << after;
}

}  // namespace

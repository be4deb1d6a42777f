// Every write-side call of the supplemental stores' operations made to fail,
// alone, as a crash (with torn writes), as a power loss and as a full disk:
// after the recovery of the next start, an operation that changes the data
// file with its indexes and the objects' notes leaves every file as it was
// after a reported failure and as a clean run leaves it after a success; a
// build of one index leaves that index built or as it was.
#include "catalogs/supplemental.h"

#include <gtest/gtest.h>

#include <cstring>
#include <filesystem>
#include <string>
#include <vector>

#include "files/change/storefile.h"
#include "files/disk/faultdisk.h"
#include "objects/identity.h"
#include "objects/objectrecord.h"
#include "platform/kernel/fileio.h"
#include "tests/fixtures/fault_table.h"
#include "tests/fixtures/folder_state.h"
#include "tools/writers/store_writer.h"
#include "tools/writers/testdir.h"
#include "tools/writers/v1_writer.h"

namespace {

using namespace ferrimo::test;
namespace fs = std::filesystem;

// What the table needs of each store.
struct StarKind {
    using Record = SupplementalStarRecord;
    static const FixedStoreLayout& Layout() { return kSupplementalStarLayout; }
    static void WriteThree() {
        std::vector<V1StarFixture> stars;
        for (uint32_t id = 1; id <= 3; ++id) {
            V1StarFixture s;
            s.pid = id;
            s.name = "Star " + std::to_string(id);
            s.rightAscension = static_cast<int32_t>(1000 * id);
            stars.push_back(s);
        }
        WriteSupplementalStarStore(3, stars);
    }
    static Record Make(const char* name) {
        Record r;
        std::memset(&r, 0, sizeof r);
        PackSupplementalStar(&r, name, 1.5, 0.25, 4.5);
        return r;
    }
    static const char* SecondName() { return "Star 2"; }
    static uint32_t ClassOfFirst() { return 16; }
    static int Create() { return CreateSupplementalStarStore(); }
    static StoreStream Open(uint32_t* count) { return OpenSupplementalStarStore(count); }
    static int Append(FILE* f, Record* r) { return AppendSupplementalStar(f, r); }
    static int AddOrReplace(FILE* f, Record* r) { return AddOrReplaceSupplementalStar(f, r); }
    static int Write(FILE* f, const Record* r, int32_t i) { return WriteSupplementalStarRecord(f, r, i); }
    static int Delete(FILE* f, int32_t i) { return DeleteSupplementalStar(f, i); }
    static int DeleteById(FILE* f, uint32_t id) { return DeleteSupplementalStarById(f, id); }
    static int Compact(const uint8_t* flags, uint32_t n) { return CompactSupplementalStarStore(flags, n); }
    static int Find(FILE* f, const char* name, Record* r) { return FindSupplementalStarByName(f, name, r); }
    static uint32_t GetById(FILE* f, uint32_t id, Record* r, uint32_t* p) {
        return GetSupplementalStarById(f, id, r, p);
    }
    static StoreStream OpenNameIndex(FILE* f, uint32_t* n) { return OpenSupplementalStarNameIndex(f, n); }
    static StoreStream OpenIdIndex(FILE* f, uint32_t* n) { return OpenSupplementalStarIdIndex(f, n); }
    static int UpdateIdIndex(FILE* f, uint32_t id, uint32_t i) { return UpdateSupplementalStarIdIndex(f, id, i); }
};

struct DeepSkyKind {
    using Record = SupplementalDeepSkyRecord;
    static const FixedStoreLayout& Layout() { return kSupplementalDeepSkyLayout; }
    static void WriteThree() {
        std::vector<DeepSkyFixture> objects;
        const uint8_t types[] = {8, 6, 17};
        for (uint32_t id = 1; id <= 3; ++id) {
            DeepSkyFixture o;
            o.id = id;
            o.name = "Object " + std::to_string(id);
            o.type = types[id - 1];
            o.majorAxis = static_cast<int16_t>(100 * id);
            objects.push_back(o);
        }
        WriteSupplementalDeepSkyStore(3, objects);
    }
    static Record Make(const char* name) {
        Record r;
        std::memset(&r, 0, sizeof r);
        PackSupplementalDeepSky(&r, 11, name, 1.5, 0.25, 4.5, 10, 5, 30);
        return r;
    }
    static const char* SecondName() { return "Object 2"; }
    static uint32_t ClassOfFirst() { return MapDeepSkyTypeToClassFlag(8); }
    static int Create() { return CreateSupplementalDeepSkyStore(); }
    static StoreStream Open(uint32_t* count) { return OpenSupplementalDeepSkyStore(count); }
    static int Append(FILE* f, Record* r) { return AppendSupplementalDeepSky(f, r); }
    static int AddOrReplace(FILE* f, Record* r) { return AddOrReplaceSupplementalDeepSky(f, r); }
    static int Write(FILE* f, const Record* r, int32_t i) { return WriteSupplementalDeepSkyRecord(f, r, i); }
    static int Delete(FILE* f, int32_t i) { return DeleteSupplementalDeepSky(f, i); }
    static int DeleteById(FILE* f, uint32_t id) { return DeleteSupplementalDeepSkyById(f, id); }
    static int Compact(const uint8_t* flags, uint32_t n) { return CompactSupplementalDeepSkyStore(flags, n); }
    static int Find(FILE* f, const char* name, Record* r) { return FindSupplementalDeepSkyByName(f, name, r); }
    static uint32_t GetById(FILE* f, uint32_t id, Record* r, uint32_t* p) {
        return GetSupplementalDeepSkyById(f, id, r, p);
    }
    static StoreStream OpenNameIndex(FILE* f, uint32_t* n) { return OpenSupplementalDeepSkyNameIndex(f, n); }
    static StoreStream OpenIdIndex(FILE* f, uint32_t* n) { return OpenSupplementalDeepSkyIdIndex(f, n); }
    static int UpdateIdIndex(FILE* f, uint32_t id, uint32_t i) { return UpdateSupplementalDeepSkyIdIndex(f, id, i); }
};

template <class Kind>
class SupplementalFaults : public UserStoreTest {};

using Kinds = ::testing::Types<StarKind, DeepSkyKind>;
TYPED_TEST_SUITE(SupplementalFaults, Kinds);

template <class Kind>
int WithStore(int (*op)(FILE*)) {
    uint32_t count = 0;
    StoreStream store = Kind::Open(&count);
    if (!store) return 0;
    const int result = op(store.get());
    store.reset();
    return result;
}

template <class Kind>
void Three() {
    std::filesystem::create_directory("user");
    Kind::WriteThree();
    ResetAttachmentDeletions();
}

// The three records with both indexes built, as after a lookup, and a note
// filed under object 1, which a delete of the object's record deletes too.
template <class Kind>
void ThreeIndexed() {
    Three<Kind>();
    WithStore<Kind>([](FILE* f) {
        uint32_t n = 0;
        StoreStream names = Kind::OpenNameIndex(f, &n);
        StoreStream ids = Kind::OpenIdIndex(f, &n);
        return 1;
    });
    ASSERT_EQ(FileNoteUnder(Kind::Layout().objectType, 1, Kind::ClassOfFirst()), 1);
    ResetAttachmentDeletions();
}

// No data file, but index files of an earlier one, which the creation of
// the store deletes.
template <class Kind>
void StaleIndexesOnly() {
    std::filesystem::create_directory("user");
    WriteFileBytes(Kind::Layout().nameIndexPath, std::string(4, '\0'));
    WriteFileBytes(Kind::Layout().idIndexPath, IdIndexBytes({1}, 1));
}

// The operations that change the data file with its indexes (and, for the
// deletes, the attachments of the objects that go) are each one change:
// after any fault and the recovery of the next start, every file of the
// working folder is as before a reported failure or as after a success.
template <class Kind>
std::vector<StoreOpCase> JournaledCases() {
    auto state = [] { return WorkFolderState(); };
    std::vector<StoreOpCase> cases = {
        {"create", StaleIndexesOnly<Kind>, [] { return WithStore<Kind>([](FILE*) { return 1; }); }, state},
        {"create over a store", ThreeIndexed<Kind>, [] { return Kind::Create(); }, state},
        {"append", ThreeIndexed<Kind>,
         [] {
             return WithStore<Kind>([](FILE* f) {
                 auto r = Kind::Make("New");
                 return Kind::Append(f, &r);
             });
         },
         state},
        {"add", ThreeIndexed<Kind>,
         [] {
             return WithStore<Kind>([](FILE* f) {
                 auto r = Kind::Make("New");
                 return Kind::AddOrReplace(f, &r) == 1 ? 1 : 0;
             });
         },
         state},
        {"add building the identifier index", Three<Kind>,
         [] {
             return WithStore<Kind>([](FILE* f) {
                 auto r = Kind::Make("New");
                 return Kind::AddOrReplace(f, &r) == 1 ? 1 : 0;
             });
         },
         state},
        {"replace", ThreeIndexed<Kind>,
         [] {
             return WithStore<Kind>([](FILE* f) {
                 auto r = Kind::Make(Kind::SecondName());
                 return Kind::AddOrReplace(f, &r) == 2 ? 1 : 0;
             });
         },
         state},
        {"write", ThreeIndexed<Kind>,
         [] {
             return WithStore<Kind>([](FILE* f) {
                 auto r = Kind::Make("Renamed");
                 r.id = 3;
                 return Kind::Write(f, &r, 0);
             });
         },
         state},
        {"delete", ThreeIndexed<Kind>, [] { return WithStore<Kind>([](FILE* f) { return Kind::Delete(f, 0); }); },
         state},
        {"delete by identifier", ThreeIndexed<Kind>,
         [] { return WithStore<Kind>([](FILE* f) { return Kind::DeleteById(f, 1); }); }, state},
        {"compaction", ThreeIndexed<Kind>,
         [] {
             const uint8_t flags[] = {1, 0, 1};
             return Kind::Compact(flags, 3);
         },
         state},
        {"index deletion", ThreeIndexed<Kind>, [] { return FixedStoreDeleteIndexes(Kind::Layout()); }, state},
    };
    for (StoreOpCase& c : cases) c.journaled = true;
    return cases;
}

// Building one index writes that index only.
template <class Kind>
std::vector<StoreOpCase> IndexBuildCases() {
    const std::string nameIndex = Kind::Layout().nameIndexPath;
    const std::string idIndex = Kind::Layout().idIndexPath;
    return {
        {"name index build", Three<Kind>,
         [] {
             return WithStore<Kind>([](FILE* f) {
                 uint32_t n = 0;
                 StoreStream index = Kind::OpenNameIndex(f, &n);
                 return index ? 1 : 0;
             });
         },
         [nameIndex] { return WholeFileState(nameIndex); }, true},
        {"identifier index build", Three<Kind>,
         [] {
             return WithStore<Kind>([](FILE* f) {
                 uint32_t n = 0;
                 StoreStream index = Kind::OpenIdIndex(f, &n);
                 return index ? 1 : 0;
             });
         },
         [idIndex] { return WholeFileState(idIndex); }, true},
    };
}

template <class Kind>
class SupplementalJournaledFaults : public StoreTest, public ::testing::WithParamInterface<FaultTableRow> {};

using StarFaults = SupplementalJournaledFaults<StarKind>;
using DeepSkyFaults = SupplementalJournaledFaults<DeepSkyKind>;

TEST_P(StarFaults, LeaveEveryFileOldOrNew) { RunFaultTableRow(JournaledCases<StarKind>(), GetParam()); }
INSTANTIATE_TEST_SUITE_P(Each, StarFaults, ::testing::ValuesIn(FaultTableRows(JournaledCases<StarKind>())),
                         FaultTableRowName);
TEST_P(DeepSkyFaults, LeaveEveryFileOldOrNew) { RunFaultTableRow(JournaledCases<DeepSkyKind>(), GetParam()); }
INSTANTIATE_TEST_SUITE_P(Each, DeepSkyFaults, ::testing::ValuesIn(FaultTableRows(JournaledCases<DeepSkyKind>())),
                         FaultTableRowName);

TYPED_TEST(SupplementalFaults, IndexBuildsFailCleanly) { RunFaultTable(IndexBuildCases<TypeParam>()); }

// The deletes reach the attachments: the note filed under object 1 goes with
// its record (and with the compaction that drops it), so the tables above
// see the notes store change too.
TYPED_TEST(SupplementalFaults, DeletesTakeTheObjectsNoteWithThem) {
    using Kind = TypeParam;
    for (int which = 0; which < 3; ++which) {
        SCOPED_TRACE(which);
        for (const auto& entry : fs::directory_iterator(fs::current_path())) fs::remove_all(entry.path());
        ThreeIndexed<Kind>();
        const std::string before = WorkFolderState();
        const std::string noteFile = "Seen";
        ASSERT_NE(before.find(noteFile), std::string::npos);
        int result = 0;
        if (which == 0) result = WithStore<Kind>([](FILE* f) { return Kind::Delete(f, 0); });
        if (which == 1) result = WithStore<Kind>([](FILE* f) { return Kind::DeleteById(f, 1); });
        if (which == 2) {
            const uint8_t flags[] = {1, 0, 0};
            result = Kind::Compact(flags, 3);
        }
        ASSERT_EQ(result, 1);
        EXPECT_EQ(WorkFolderState().find(noteFile), std::string::npos);
        ASSERT_EQ(AttachmentDeletionCount(), 1);
        EXPECT_EQ(AttachmentDeletionAt(0).id, 1u);
        EXPECT_EQ(LeftoversInWorkFolder(), "");
    }
}

// A failing update of the identifier index deletes it or leaves what it had:
// never a slot that points elsewhere. Every lookup still finds its record.
TYPED_TEST(SupplementalFaults, AFailedIndexUpdateLeavesNoWrongSlot) {
    using Kind = TypeParam;
    const FixedStoreLayout& layout = Kind::Layout();
    auto setup = [&] {
        for (const auto& entry : fs::directory_iterator(fs::current_path())) fs::remove_all(entry.path());
        Three<Kind>();
        // The index knows the first two records only, as after an append.
        WriteFileBytes(layout.idIndexPath, IdIndexBytes({1, 2}, 2));
    };
    auto update = [] { return WithStore<Kind>([](FILE* f) { return Kind::UpdateIdIndex(f, 3, 2); }); };
    setup();
    StoreFaultReset();
    ASSERT_EQ(update(), 1);
    const long calls = StoreFaultCalls();
    const std::string complete = ReadFileBytes(layout.idIndexPath);
    ASSERT_EQ(complete, IdIndexBytes({1, 2, 3}, 3));
    for (int mode : {kStoreFaultSingle, kStoreFaultCrash}) {
        for (std::size_t partial : {std::size_t{0}, std::size_t{1}, std::size_t{3000}}) {
            for (long k = 1; k <= calls; ++k) {
                SCOPED_TRACE(testing::Message() << "k=" << k << " mode=" << mode << " partial=" << partial);
                setup();
                StoreFaultReset();
                StoreFaultArm(k, mode, partial);
                const int result = update();
                StoreFaultReset();
                if (result == 1) {
                    EXPECT_EQ(ReadFileBytes(layout.idIndexPath), complete);
                } else if (mode == kStoreFaultSingle && fs::exists(layout.idIndexPath)) {
                    EXPECT_EQ(ReadFileBytes(layout.idIndexPath), IdIndexBytes({1, 2}, 2));
                }
                uint32_t count = 0;
                StoreStream store = Kind::Open(&count);
                for (uint32_t id = 1; id <= 3; ++id) {
                    typename Kind::Record r;
                    uint32_t position = 0;
                    EXPECT_EQ(Kind::GetById(store.get(), id, &r, &position), id);
                    EXPECT_EQ(position, id);
                }
            }
        }
    }
}

}  // namespace

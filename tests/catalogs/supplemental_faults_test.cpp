// Every write-side call of the supplemental stores' operations made to fail,
// alone or as a crash: the operation reports success with the new store in
// place, or failure with the data file as it was, and no lookup by name or
// identifier answers from a stale index either way.
#include "catalogs/supplemental.h"

#include <gtest/gtest.h>

#include <cstring>
#include <filesystem>
#include <string>
#include <vector>

#include "files/storefile.h"
#include "finder/identity.h"
#include "tests/fixtures/fault_table.h"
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
    static FILE* Open(uint32_t* count) { return OpenSupplementalStarStore(count); }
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
    static FILE* OpenNameIndex(FILE* f, uint32_t* n) { return OpenSupplementalStarNameIndex(f, n); }
    static FILE* OpenIdIndex(FILE* f, uint32_t* n) { return OpenSupplementalStarIdIndex(f, n); }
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
    static FILE* Open(uint32_t* count) { return OpenSupplementalDeepSkyStore(count); }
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
    static FILE* OpenNameIndex(FILE* f, uint32_t* n) { return OpenSupplementalDeepSkyNameIndex(f, n); }
    static FILE* OpenIdIndex(FILE* f, uint32_t* n) { return OpenSupplementalDeepSkyIdIndex(f, n); }
    static int UpdateIdIndex(FILE* f, uint32_t id, uint32_t i) { return UpdateSupplementalDeepSkyIdIndex(f, id, i); }
};

template <class Kind>
class SupplementalFaults : public UserStoreTest {};

using Kinds = ::testing::Types<StarKind, DeepSkyKind>;
TYPED_TEST_SUITE(SupplementalFaults, Kinds);

// The counted part of the data file: head and counted records.
template <class Kind>
std::string CountedData() {
    const FixedStoreLayout& layout = Kind::Layout();
    if (!fs::exists(layout.dataPath)) return "<missing>";
    const std::string bytes = ReadFileBytes(layout.dataPath);
    if (bytes.size() < static_cast<std::size_t>(layout.recordsBase)) return "<short>" + bytes;
    const uint32_t count = layout.countSize == 2 ? GetU16(bytes, 0) : GetU32(bytes, 0);
    const std::size_t end = static_cast<std::size_t>(layout.recordsBase) + std::size_t{count} * layout.recordSize;
    if (bytes.size() < end) return "<truncated>" + bytes;
    return bytes.substr(0, end);
}

// What the store answers: every counted record found by its name and by its
// identifier (and the identifiers around them found or not), and the
// attachment deletions made. The lookups run through whatever index files
// the operation left.
template <class Kind>
std::string StoreState() {
    std::string state = CountedData<Kind>();
    const FixedStoreLayout& layout = Kind::Layout();
    uint32_t count = 0;
    UniqueStoreFile store(Kind::Open(&count));
    if (!store) return state + "|no store";
    uint32_t lastId = 0;
    FixedStoreReadHead(layout, store.get(), nullptr, &lastId);
    for (uint32_t i = 0; i < count; ++i) {
        typename Kind::Record r;
        if (!FixedStoreReadRecord(layout, store.get(), &r, i)) return state + "|unreadable";
        const std::string name(r.name, strnlen(r.name, sizeof r.name));
        typename Kind::Record found;
        state += "|" + name + " by name " + std::to_string(Kind::Find(store.get(), name.c_str(), &found));
    }
    for (uint32_t id = 1; id <= lastId + 1; ++id) {
        typename Kind::Record found;
        uint32_t position = 0;
        const uint32_t got = Kind::GetById(store.get(), id, &found, &position);
        state += "|" + std::to_string(id) + " at " + (got ? std::to_string(position) : "-");
    }
    for (int i = 0; i < AttachmentDeletionCount(); ++i) {
        const AttachmentDeletion d = AttachmentDeletionAt(i);
        state += "|attachments " + std::to_string(d.type) + "," + std::to_string(d.classMask) + "," +
                 std::to_string(d.id);
    }
    return state;
}

template <class Kind>
int WithStore(int (*op)(FILE*)) {
    uint32_t count = 0;
    FILE* store = Kind::Open(&count);
    if (!store) return 0;
    const int result = op(store);
    std::fclose(store);
    return result;
}

template <class Kind>
void Three() {
    std::filesystem::create_directory("user");
    Kind::WriteThree();
    ResetAttachmentDeletions();
}

TYPED_TEST(SupplementalFaults, EveryWriteFailsCleanly) {
    using Kind = TypeParam;
    const FixedStoreLayout& layout = Kind::Layout();
    const std::string nameIndex = layout.nameIndexPath;
    const std::string idIndex = layout.idIndexPath;
    auto state = [] { return StoreState<Kind>(); };
    RunFaultTable({
        {"create", [] { std::filesystem::create_directory("user"); },
         [] { return WithStore<Kind>([](FILE*) { return 1; }); },
         [] { return WholeFileState(Kind::Layout().dataPath); }, true},
        {"append", Three<Kind>, [] {
             return WithStore<Kind>([](FILE* f) {
                 auto r = Kind::Make("New");
                 return Kind::Append(f, &r);
             });
         },
         state, true},
        {"add", Three<Kind>, [] {
             return WithStore<Kind>([](FILE* f) {
                 auto r = Kind::Make("New");
                 return Kind::AddOrReplace(f, &r) == 1 ? 1 : 0;
             });
         },
         state, true},
        {"replace", Three<Kind>, [] {
             return WithStore<Kind>([](FILE* f) {
                 auto r = Kind::Make(Kind::Layout().countSize == 2 ? "Star 2" : "Object 2");
                 return Kind::AddOrReplace(f, &r) == 2 ? 1 : 0;
             });
         },
         state, true},
        {"write", Three<Kind>, [] {
             return WithStore<Kind>([](FILE* f) {
                 auto r = Kind::Make("Renamed");
                 r.id = 3;
                 return Kind::Write(f, &r, 0);
             });
         },
         state, false},
        {"delete", Three<Kind>, [] { return WithStore<Kind>([](FILE* f) { return Kind::Delete(f, 0); }); }, state,
         false},
        {"delete by identifier", Three<Kind>,
         [] { return WithStore<Kind>([](FILE* f) { return Kind::DeleteById(f, 2); }); }, state, false},
        {"compaction", Three<Kind>, [] {
             const uint8_t flags[] = {0, 1, 1};
             return Kind::Compact(flags, 3);
         },
         state, true},
        {"name index build", Three<Kind>, [] {
             return WithStore<Kind>([](FILE* f) {
                 uint32_t n = 0;
                 FILE* index = Kind::OpenNameIndex(f, &n);
                 if (index) std::fclose(index);
                 return index ? 1 : 0;
             });
         },
         [nameIndex] { return WholeFileState(nameIndex); }, true},
        {"identifier index build", Three<Kind>, [] {
             return WithStore<Kind>([](FILE* f) {
                 uint32_t n = 0;
                 FILE* index = Kind::OpenIdIndex(f, &n);
                 if (index) std::fclose(index);
                 return index ? 1 : 0;
             });
         },
         [idIndex] { return WholeFileState(idIndex); }, true},
    });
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
    auto update = [] {
        return WithStore<Kind>([](FILE* f) { return Kind::UpdateIdIndex(f, 3, 2); });
    };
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
                UniqueStoreFile store(Kind::Open(&count));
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

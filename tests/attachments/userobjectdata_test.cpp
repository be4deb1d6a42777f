// The data of a user object carried behind its record: written from the
// stores of one user database, read back into those of another, and every
// failure leaving the stream and the stores as they were.
#include <gtest/gtest.h>

#include <cmath>
#include <cstdio>
#include <filesystem>
#include <functional>
#include <limits>
#include <string>
#include <vector>

#include "attachments/userobjectdata.h"
#include "catalogs/comet_user.h"
#include "catalogs/mp_user.h"
#include "catalogs/supplemental.h"
#include "files/change/storefile.h"
#include "objects/objectrecord.h"
#include "platform/kernel/fileio.h"
#include "tests/fixtures/fault_table.h"
#include "tests/fixtures/object_data.h"
#include "tests/fixtures/smallbody_stores.h"
#include "tests/fixtures/smallbody_tables.h"
#include "tools/writers/store_writer.h"
#include "tools/writers/testdir.h"
#include "tools/writers/v1_writer.h"

namespace {

using namespace ferrimo::test;
namespace fs = std::filesystem;

// The database the objects come from, and the one they go to.
const UserDatabaseFixture kA = SampleUserDatabase();
const std::vector<V1StarFixture>& kStarsA = kA.stars;
const std::vector<DeepSkyFixture>& kDeepSkyA = kA.deepSky;
const std::vector<CometFixture>& kCometsA = kA.comets;
const std::vector<V1MinorPlanetFixture>& kPlanetsA = kA.minorPlanets;

void WriteDatabaseA() { WriteUserDatabase(kA); }
void WriteDatabaseB() { WriteUserDatabase(OtherUserDatabase()); }

const char* const kStorePaths[] = {"user/stellar.bin", "user/uds.bin", "user/comet.bin", "user/mp.bin"};

// Every store file of the working folder, whole.
std::string AllStores() {
    std::string state;
    for (const char* path : kStorePaths) state += std::string(path) + "=" + WholeFileState(path) + "|";
    return state;
}

std::string U16(uint16_t v) {
    std::string b;
    PutU16(b, 0, v);
    return b;
}

std::string U32(uint32_t v) {
    std::string b;
    PutU32(b, 0, v);
    return b;
}

std::string Comets(const std::vector<CometFixture>& sets) { return BuildComets(sets); }

std::string Planets(const std::vector<V1MinorPlanetFixture>& sets) {
    std::string b;
    for (const V1MinorPlanetFixture& s : sets) b += V1MinorPlanetRecordBytes(s);
    return b;
}

std::string Text(const std::vector<uint8_t>& bytes) { return std::string(bytes.begin(), bytes.end()); }

// Writes the data of the object behind "HEAD" in a new file: the result and
// the file's bytes.
std::pair<int, std::string> WriteBehindHead(uint32_t type, uint32_t id) {
    int result = -1;
    {
        StoreStream out = StoreOpen("out.bin", "wb");
        if (!out || !StoreWriteHere(out.get(), "HEAD", 4)) return {-1, ""};
        result = WriteUserObjectRecord(out.get(), type, id);
    }
    return {result, ReadFileBytes("out.bin")};
}

// Reads the data of the file with the id out-parameter at `id`: the result,
// the id and the stream's position afterwards.
struct ReadResult {
    int result;
    uint32_t id;
    long position;
};
ReadResult ReadFrom(const fs::path& file, uint32_t type, uint32_t id) {
    UniqueFile in(std::fopen(file.string().c_str(), "rb"));
    if (!in) return {-1, id, -1};
    const int result = ReadUserObjectRecord(in.get(), type, &id);
    return {result, id, std::ftell(in.get())};
}

class UserObjectData : public UserStoreTest {};

TEST_F(UserObjectData, WrittenFromTheStoresOfThisDatabase) {
    WriteDatabaseA();
    struct Case {
        const char* name;
        uint32_t type, id;
        std::string data;
    };
    const Case cases[] = {
        {"user star", 12, 2, V1StarRecordBytes(kStarsA[1])},
        {"user deep-sky object", 18, 2, DeepSkyRecordBytes(kDeepSkyA[1])},
        {"comet with three element sets", 13, 1, U16(3) + Comets({kCometsA[1], kCometsA[2], kCometsA[3]})},
        {"comet stored first", 13, 2, U16(1) + Comets({kCometsA[0]})},
        {"comet with none in the store", 13, 7, U16(0)},
        // Identifier 0 names no comet: not every comet of the store.
        {"comet of identifier 0", 13, 0, U16(0)},
        {"minor planet with two sets", 14, 1, U32(2) + Planets({kPlanetsA[0], kPlanetsA[1]})},
        {"minor planet stored last", 14, 2, U32(1) + Planets({kPlanetsA[2]})},
        {"minor planet with none", 14, 5, U32(0)},
        {"minor planet of identifier 0", 14, 0, U32(0)},
        {"catalog star", 5, 2, ""},
        {"fixed position", 15, 0, ""},
    };
    const std::string stores = AllStores();
    for (const Case& c : cases) {
        SCOPED_TRACE(c.name);
        std::vector<uint8_t> bytes = {9};
        EXPECT_EQ(UserObjectDataBytes(c.type, c.id, &bytes), 1);
        EXPECT_EQ(Text(bytes), c.data);
        EXPECT_EQ(WriteBehindHead(c.type, c.id), std::make_pair(1, "HEAD" + c.data));
        // The reader of plain reads steps over exactly what was written.
        UniqueFile in(std::fopen("out.bin", "rb"));
        ASSERT_TRUE(in);
        std::fseek(in.get(), 4, SEEK_SET);
        EXPECT_EQ(SkipUserObjectRecord(in.get(), c.type, nullptr), 1);
        EXPECT_EQ(std::ftell(in.get()), static_cast<long>(4 + c.data.size()));
    }
    EXPECT_EQ(AllStores(), stores);
}

// Nothing reaches the stream when the object or its store fails: a star or
// deep-sky object that is not stored, a store that does not open, and a store
// cut inside the object's element sets.
TEST_F(UserObjectData, AFailedWriteWritesNothing) {
    struct Case {
        const char* name;
        std::function<void()> damage;
        uint32_t type, id;
    };
    const Case cases[] = {
        {"star not stored", [] {}, 12, 9},
        {"star of identifier 0", [] {}, 12, 0},
        {"deep-sky object not stored", [] {}, 18, 3},
        {"star store without its head", [] { WriteFileBytes("user/stellar.bin", "\x01"); }, 12, 1},
        {"comet store without its head", [] { WriteFileBytes("user/comet.bin", "\x04"); }, 13, 1},
        {"minor-planet store without its head", [] { WriteFileBytes("user/mp.bin", "\x01\x00"); }, 14, 1},
        // Four sets counted, two held: comet 1's second set cannot be read.
        {"comet store cut inside the sets",
         [] {
             WriteFileBytes("user/comet.bin", CometStoreBytes(2, {kCometsA[0], kCometsA[1]}, 4));
         },
         13, 1},
        {"minor-planet store cut inside the sets",
         [] { WriteFileBytes("user/mp.bin", MinorPlanetStoreBytes(2, {kPlanetsA[0]}, 3)); }, 14, 1},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.name);
        WriteDatabaseA();
        c.damage();
        std::vector<uint8_t> bytes = {9};
        EXPECT_EQ(UserObjectDataBytes(c.type, c.id, &bytes), 0);
        EXPECT_TRUE(bytes.empty());
        EXPECT_EQ(WriteBehindHead(c.type, c.id), std::make_pair(0, std::string("HEAD")));
    }
    // Where the cut lies behind the object's sets, the sets are written.
    WriteFileBytes("user/comet.bin", CometStoreBytes(2, {kCometsA[0], kCometsA[1]}, 4));
    EXPECT_EQ(WriteBehindHead(13, 2), std::make_pair(1, "HEAD" + U16(1) + Comets({kCometsA[0]})));

    EXPECT_EQ(WriteUserObjectRecord(nullptr, 5, 1), 0);
    EXPECT_EQ(UserObjectDataBytes(12, 1, nullptr), 0);
}

// An object written from one database and read into another is added there
// under that store's next identifier, which the id out-parameter receives;
// read a second time it is found again, nothing is added, and the id is the
// same.
TEST_F(UserObjectData, CarriedIntoAnotherDatabase) {
    const fs::path root = fs::current_path();
    fs::create_directories(root / "a");
    fs::create_directories(root / "b");
    struct Case {
        const char* name;
        uint32_t type, idInA, idInB;
        std::string dataInB;  // what the object's data is in b
    };
    auto withId = [](std::string record, std::size_t at, uint32_t id, std::size_t size) {
        for (std::size_t i = 0; i < size; ++i) record[at + i] = static_cast<char>(id >> (8 * i));
        return record;
    };
    // The store computes a new set's brightest magnitude itself.
    V1MinorPlanetFixture iris = kPlanetsA[2];
    iris.brightest = ComputeSupplementalMinorPlanetBrightest(MinorPlanetRecordOf(iris));
    iris.id = 2;
    std::string wirtanen;
    for (std::size_t i = 1; i <= 3; ++i) wirtanen += withId(Comets({kCometsA[i]}), 49, 2, 2);
    // Ceres's two sets (other epochs) stay one object under the first set's
    // new identifier.
    std::vector<V1MinorPlanetFixture> ceres = {kPlanetsA[0], kPlanetsA[1]};
    for (V1MinorPlanetFixture& set : ceres) {
        set.brightest = ComputeSupplementalMinorPlanetBrightest(MinorPlanetRecordOf(set));
        set.id = 2;
    }
    const Case cases[] = {
        {"user star", 12, 2, 6, withId(V1StarRecordBytes(kStarsA[1]), 0, 6, 4)},
        {"user deep-sky object", 18, 1, 4, withId(DeepSkyRecordBytes(kDeepSkyA[0]), 0, 4, 4)},
        {"comet with three sets", 13, 1, 2, U16(3) + wirtanen},
        {"minor planet", 14, 2, 2, U32(1) + Planets({iris})},
        {"minor planet with two sets", 14, 1, 2, U32(2) + Planets(ceres)},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.name);
        fs::current_path(root / "a");
        WriteDatabaseA();
        std::vector<uint8_t> data;
        ASSERT_EQ(UserObjectDataBytes(c.type, c.idInA, &data), 1);
        ASSERT_TRUE(WriteFileBytes(root / "carried.bin", Text(data) + "TAIL"));

        fs::current_path(root / "b");
        fs::remove_all("user");
        WriteDatabaseB();
        const ReadResult first = ReadFrom(root / "carried.bin", c.type, 0);
        EXPECT_EQ(first.result, 1);
        EXPECT_EQ(first.id, c.idInB);
        EXPECT_EQ(first.position, static_cast<long>(data.size()));
        std::vector<uint8_t> inB;
        EXPECT_EQ(UserObjectDataBytes(c.type, c.idInB, &inB), 1);
        EXPECT_EQ(Text(inB), c.dataInB);

        const std::string stores = AllStores();
        const ReadResult again = ReadFrom(root / "carried.bin", c.type, 0);
        EXPECT_EQ(again.result, 1);
        EXPECT_EQ(again.id, c.idInB);
        EXPECT_EQ(again.position, static_cast<long>(data.size()));
        EXPECT_EQ(AllStores(), stores);
    }
    fs::current_path(root);
}

// Damaged data, a store that does not open, or an add the store refuses:
// 0, with the id out-parameter and every store as they were, and no data
// counted beyond the stream read. A comet or minor planet with a count of 0
// and a type without data read as 1 without touching a store.
TEST_F(UserObjectData, ReadFailuresAddNothing) {
    const std::string star = V1StarRecordBytes(UserStar(9, "Delta"));
    CometFixture notFinite = CometSet(0, 'C', "Broken", "2020 X1", 1, 0.1);
    notFinite.epoch = std::numeric_limits<double>::quiet_NaN();
    DeepSkyFixture noClass = UserDeepSky(7, "Nothing", 6);
    noClass.type = 0;
    struct Case {
        const char* name;
        uint32_t type;
        std::string data;
        std::function<void()> damage;
    };
    const std::vector<Case> cases = {
        {"star cut short", 12, star.substr(0, 46), [] {}},
        {"deep-sky object cut short", 18, DeepSkyRecordBytes(UserDeepSky(7, "Ring", 8)).substr(0, 53), [] {}},
        {"comet count without its sets", 13, U16(3) + Comets({kCometsA[1], kCometsA[2]}), [] {}},
        {"comet count cut", 13, "\x01", [] {}},
        {"comet count 65535", 13, U16(65535) + Comets({kCometsA[1]}), [] {}},
        {"minor-planet count 0xFFFFFFFF", 14, U32(0xFFFFFFFFu) + Planets({kPlanetsA[2]}), [] {}},
        {"minor planet cut inside its set", 14, (U32(1) + Planets({kPlanetsA[2]})).substr(0, 100), [] {}},
        {"comet the store refuses", 13, U16(1) + Comets({notFinite}), [] {}},
        {"deep-sky object the store refuses", 18, DeepSkyRecordBytes(noClass), [] {}},
        {"star store without its head", 12, star, [] { WriteFileBytes("user/stellar.bin", "\x05"); }},
        {"comet store without its head", 13, U16(1) + Comets({kCometsA[1]}),
         [] { WriteFileBytes("user/comet.bin", "\x01"); }},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.name);
        fs::remove_all("user");
        WriteDatabaseB();
        c.damage();
        ASSERT_TRUE(WriteFileBytes("data.bin", c.data));
        const std::string stores = AllStores();
        const ReadResult read = ReadFrom("data.bin", c.type, 777);
        EXPECT_EQ(read.result, 0);
        EXPECT_EQ(read.id, 777u);
        EXPECT_EQ(AllStores(), stores);
    }

    // Nothing to add: no store is opened (nor made), the id stays.
    fs::remove_all("user");
    fs::create_directories("user");
    struct Empty {
        uint32_t type;
        std::string data;
    };
    for (const Empty& e : {Empty{13, U16(0)}, Empty{14, U32(0)}, Empty{5, "DATA"}, Empty{20, "DATA"}}) {
        SCOPED_TRACE(e.type);
        ASSERT_TRUE(WriteFileBytes("data.bin", e.data));
        const ReadResult read = ReadFrom("data.bin", e.type, 777);
        EXPECT_EQ(read.result, 1);
        EXPECT_EQ(read.id, 777u);
        EXPECT_EQ(read.position, IsUserObjectType(e.type) ? static_cast<long>(e.data.size()) : 0L);
        EXPECT_EQ(AllStores(),
                  "user/stellar.bin=<missing>|user/uds.bin=<missing>|user/comet.bin=<missing>|"
                  "user/mp.bin=<missing>|");
    }

    ASSERT_TRUE(WriteFileBytes("data.bin", star));
    UniqueFile in(std::fopen("data.bin", "rb"));
    EXPECT_EQ(ReadUserObjectRecord(in.get(), 12, nullptr), 0);
    uint32_t id = 3;
    EXPECT_EQ(ReadUserObjectRecord(nullptr, 12, &id), 0);
    EXPECT_EQ(id, 3u);
}

// Every write-side call made to fail, alone or as a crash. A write goes into
// a replacement of its file, as the packages and exchange files write: the
// file appears whole or not at all, and the stores stay as they were. A read
// adds to the store or leaves it as it was; a minor planet whose add went
// through but whose sort failed is reported as a failure with the set stored
// (it lands where the sort puts it).
TEST_F(UserObjectData, EveryWriteSideCallFailsCleanly) {
    auto writeInto = [](uint32_t type, uint32_t id) {
        return [type, id] {
            StoreReplacement replacement;
            FILE* out = StoreBeginReplace(&replacement, "out.bin");
            if (!out || !WriteUserObjectRecord(out, type, id)) return 0;
            return StoreCommitReplace(&replacement);
        };
    };
    auto writeState = [] { return WholeFileState("out.bin") + "|" + AllStores(); };
    auto withData = [](std::string data) {
        return [data] {
            WriteDatabaseA();
            WriteFileBytes("data.bin", data);
        };
    };
    auto readFrom = [](uint32_t type) { return [type] { return ReadFrom("data.bin", type, 0).result; }; };
    auto addedAndSorted = [](int, const std::string&, const std::string& after, const std::string& now) {
        return now == after;
    };
    RunFaultTable({
        {"write a user star", WriteDatabaseA, writeInto(12, 2), writeState, true},
        {"write a user deep-sky object", WriteDatabaseA, writeInto(18, 1), writeState, true},
        {"write a comet's three sets", WriteDatabaseA, writeInto(13, 1), writeState, true},
        {"write a minor planet's two sets", WriteDatabaseA, writeInto(14, 1), writeState, true},
        {"read a new user star", withData(V1StarRecordBytes(UserStar(9, "Delta"))), readFrom(12),
         [] { return CountedState("user/stellar.bin", 6, 0, false, 47); }, true},
        {"read a stored user star", withData(V1StarRecordBytes(UserStar(9, "Beta"))), readFrom(12),
         [] { return CountedState("user/stellar.bin", 6, 0, false, 47); }, true},
        {"read a new user deep-sky object", withData(DeepSkyRecordBytes(UserDeepSky(9, "Ring", 8))), readFrom(18),
         [] { return CountedState32("user/uds.bin", 8, 0, 54); }, true},
        {"read a new comet", withData(U16(1) + Comets({CometSet(4, 'P', "Holmes", "", 5, 0.1)})), readFrom(13),
         [] { return CountedState("user/comet.bin", 4, 0, false, 130); }, false},
        {"read a new minor planet", withData(U32(1) + Planets({MinorPlanetSet(0, "Zeta", 4, 0.1)})), readFrom(14),
         [] { return CountedState32("user/mp.bin", 8, 0, 116); }, true, addedAndSorted},
    });
}

// Reading past the user-object data: the whole block is taken and handed out,
// and a short block or a count whose records are not there fails without
// reading on.
TEST(ObjectRecord, SkipUserObjectData) {
    using namespace ferrimo::test;
    TempWorkDir dir;
    const std::string tail = "TAIL";
    struct Case {
        const char* name;
        uint8_t type;
        std::string block;  // the data in the file, followed by tail
        int result;
        std::size_t taken;  // bytes the data spans on success
    };
    const std::string star = UserDataBlock(12, 5, 0, 0);
    const std::string deepSky = UserDataBlock(18, 6, 0, 0);
    const std::string comet3 = UserDataBlock(13, 2, 3, 3);
    const std::string planet2 = UserDataBlock(14, 9, 2, 2);
    const std::vector<Case> cases = {
        {"user star", 12, star, 1, 47},
        {"user deep-sky object", 18, deepSky, 1, 54},
        {"comet with three sets", 13, comet3, 1, 2 + 3 * 130},
        {"comet with none", 13, UserDataBlock(13, 2, 0, 0), 1, 2},
        {"minor planet with two sets", 14, planet2, 1, 4 + 2 * 116},
        {"minor planet with none", 14, UserDataBlock(14, 9, 0, 0), 1, 4},
        {"a type without data", 5, "", 1, 0},
        {"fixed position", 15, "", 1, 0},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.name);
        ASSERT_TRUE(WriteFileBytes("data.bin", c.block + tail));
        for (bool withCopy : {true, false}) {
            StoreStream f = StoreOpen("data.bin", "rb");
            ASSERT_NE(f.get(), nullptr);
            std::vector<uint8_t> copy = {1, 2, 3};
            EXPECT_EQ(SkipUserObjectRecord(f.get(), c.type, withCopy ? &copy : nullptr), c.result);
            EXPECT_EQ(std::ftell(f.get()), static_cast<long>(c.taken));
            if (withCopy) {
                EXPECT_EQ(std::string(copy.begin(), copy.end()), c.block.substr(0, c.taken));
            }
            f.reset();
        }
    }

    // Damaged data: cut short, or a count beyond what the file holds.
    std::string hugeComet = UserDataBlock(13, 2, 0xFFFF, 1);
    std::string hugePlanet = UserDataBlock(14, 9, 0xFFFFFFFFu, 1);
    const std::vector<Case> damaged = {
        {"star cut short", 12, star.substr(0, 46), 0, 0},
        {"deep-sky object cut short", 18, deepSky.substr(0, 20), 0, 0},
        {"comet count without its sets", 13, UserDataBlock(13, 2, 3, 2), 0, 0},
        {"comet cut inside a set", 13, comet3.substr(0, 2 + 130 + 60), 0, 0},
        {"comet count cut", 13, comet3.substr(0, 1), 0, 0},
        {"comet count 65535", 13, hugeComet, 0, 0},
        {"minor planet count 0xFFFFFFFF", 14, hugePlanet, 0, 0},
        {"minor planet count cut", 14, planet2.substr(0, 3), 0, 0},
        {"minor planet cut inside a set", 14, planet2.substr(0, 4 + 116 + 1), 0, 0},
    };
    for (const Case& c : damaged) {
        SCOPED_TRACE(c.name);
        // The tail is left off: the block is all the file holds.
        ASSERT_TRUE(WriteFileBytes("data.bin", c.block));
        for (bool withCopy : {true, false}) {
            StoreStream f = StoreOpen("data.bin", "rb");
            ASSERT_NE(f.get(), nullptr);
            std::vector<uint8_t> copy = {1, 2, 3};
            EXPECT_EQ(SkipUserObjectRecord(f.get(), c.type, withCopy ? &copy : nullptr), 0);
            if (withCopy) {
                EXPECT_TRUE(copy.empty());
            }
            f.reset();
        }
    }
    EXPECT_EQ(SkipUserObjectRecord(nullptr, 5, nullptr), 0);
}

}  // namespace

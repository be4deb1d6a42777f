// The user-object data behind the records of packages, exchange files and log
// entries: a stream of data blocks of one type (the first input byte picks 12,
// 13, 14, 18 or 5), stepped over as the plain reads do and read into the user
// stores of a small database as the imports do, block after block. Where both
// take a block, they must end at the same place; an object read in must then
// write out as data that steps over whole.
// Input: the type byte, then the stream ("data.bin").
#include <cstdio>
#include <cstdlib>
#include <vector>

#include "attachments/userobjectdata.h"
#include "files/change/storefile.h"
#include "files/disk/faultdisk.h"
#include "objects/objectrecord.h"
#include "platform/kernel/fileio.h"
#include "tests/fixtures/object_data.h"
#include "tests/fixtures/smallbody_stores.h"
#include "tests/fuzz/support/fuzz_support.h"

using namespace ferrimo::fuzz;

namespace {

constexpr uint8_t kTypes[] = {12, 13, 14, 18, 5};
constexpr int kMaxBlocks = 8;

// Writes the object's data into a file of its own and steps over it there.
void CheckWrittenData(uint32_t type, uint32_t id) {
    {
        StoreStream out = StoreOpen("written.bin", "wb");
        if (!out || !WriteUserObjectRecord(out.get(), type, id)) return;
    }
    UniqueFile in(std::fopen("written.bin", "rb"));
    if (!in) return;
    std::vector<uint8_t> copy;
    if (!SkipUserObjectRecord(in.get(), type, &copy) || std::fgetc(in.get()) != EOF) std::abort();
}

}  // namespace

extern "C" int LLVMFuzzerTestOneInput(const uint8_t* data, size_t size) {
    if (size == 0) return 0;
    const uint32_t type = kTypes[data[0] % sizeof kTypes];
    FreshWorkFolder();
    StoreFaultReset();
    ferrimo::test::WriteUserDatabase(ferrimo::test::SampleUserDatabase());
    PutFile("data.bin", std::string_view(reinterpret_cast<const char*>(data + 1), size - 1));

    UniqueFile stream(std::fopen("data.bin", "rb"));
    if (!stream) return 0;
    for (int block = 0; block < kMaxBlocks; ++block) {
        const long start = std::ftell(stream.get());
        std::vector<uint8_t> copy;
        const int skipped = SkipUserObjectRecord(stream.get(), type, &copy);
        const long skippedTo = std::ftell(stream.get());
        if (std::fseek(stream.get(), start, SEEK_SET) != 0) break;
        uint32_t id = 0;
        const int read = ReadUserObjectRecord(stream.get(), type, &id);
        // A block the import takes is one the plain reads step over, to the same end.
        if (read && (!skipped || std::ftell(stream.get()) != skippedTo)) std::abort();
        if (!read) break;
        if (IsUserObjectType(type)) CheckWrittenData(type, id);
        if (!IsUserObjectType(type)) break;
    }
    return 0;
}

std::vector<FuzzSeed> ferrimo::fuzz::FuzzSeeds() {
    using namespace ferrimo::test;
    auto seed = [](const char* name, uint8_t typeIndex, const std::string& stream) {
        return FuzzSeed{name, std::string(1, static_cast<char>(typeIndex)) + stream};
    };
    std::string sets;
    for (const CometFixture& c : {CometSet(4, 'P', "Holmes", "", 5, 0.2), CometSet(4, 'P', "Holmes", "", 5, 0.1)})
        sets += BuildComets({c});
    const V1MinorPlanetFixture zeta = MinorPlanetSet(0, "Zeta", 4, 0.1);
    std::string block14;
    PutU32(block14, 0, 1);
    block14 += V1MinorPlanetRecordBytes(zeta);
    std::string block13;
    PutU16(block13, 0, 2);
    block13 += sets;
    return {
        seed("stars", 0, V1StarRecordBytes(UserStar(9, "Delta")) + UserDataBlock(12, 5, 0, 0)),
        seed("comets", 1, block13 + UserDataBlock(13, 2, 3, 3) + UserDataBlock(13, 2, 0, 0)),
        seed("minor-planets", 2, block14 + UserDataBlock(14, 9, 2, 2) + UserDataBlock(14, 9, 0, 0)),
        seed("deep-sky", 3, DeepSkyRecordBytes(UserDeepSky(9, "Ring", 8)) + UserDataBlock(18, 6, 0, 0)),
        seed("no-data", 4, "DATA"),
        seed("huge-comet-count", 1, UserDataBlock(13, 2, 0xFFFF, 1)),
    };
}

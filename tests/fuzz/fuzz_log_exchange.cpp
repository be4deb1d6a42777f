// The log exchange files (kind 6) and the bare log entry blocks that list
// packages carry: imported into a small user database (its star and comet
// stores are parts of the input too), then written out again by the export,
// the object writer and the filtered writer, so that what a damaged file
// left in the log meets the write paths. The first input byte picks the
// whole file or a bare block.
#include <cstdio>
#include <cstdlib>

#include "files/change/storefile.h"
#include "files/disk/faultdisk.h"
#include "logbook/logexchange.h"
#include "logbook/logindex.h"
#include "logbook/logstore.h"
#include "platform/kernel/fileio.h"
#include "tests/fixtures/log_exchange_writer.h"
#include "tests/fixtures/log_files.h"
#include "tests/fixtures/object_data.h"
#include "tests/fuzz/support/fuzz_support.h"
#include "tools/writers/testdir.h"
#include "tools/writers/v1_writer.h"

using namespace ferrimo::fuzz;

namespace {

enum Kind : uint8_t { kExchangeFile, kBlock, kKindCount };

const std::vector<std::string> kFiles = {"in.nvx", "user/stellar.bin", "user/comet.bin"};

void Progress(int32_t) {}

// Writes what the import left, the ways the log writes entries out.
void WriteBack() {
    ExportLogEntries("out.nvx", "Fuzz log", "again");
    StoreStream out = StoreOpen("objects.bin", "w+b");
    if (!out) return;
    LocationRecord site{};
    TimeContext time;
    MakeLogTimeContext(&site, 2451990.5, &time);
    for (uint8_t type : {uint8_t{6}, uint8_t{12}, uint8_t{13}}) {
        ObjectRecord obj;
        ClearObjectRecord(&obj);
        obj.objectType = type;
        obj.objectId = type == 6 ? 224 : 1;
        obj.classFlags = type == 6 ? kClassGalaxy : type == 12 ? kClassStar : kClassComet;
        WriteObjectLogEntries(out.get(), &site, &time, &obj, -1, nullptr);
        WriteObjectLogEntries(out.get(), &site, &time, &obj, 0, &time);
    }
    WriteFilteredLogEntries(out.get(), kClassGalaxy, 224, 2001, 3, 15, "ann", "", "Home", 255);
    WriteLogEntriesEnd(out.get());
}

}  // namespace

std::vector<FuzzSeed> ferrimo::fuzz::FuzzSeeds() {
    using namespace ferrimo::test;
    std::vector<FuzzSeed> seeds;
    auto entries = [] {
        LogEntryFixture galaxy;
        galaxy.hasDescription = true;
        galaxy.description = "Faint";
        LogEntryFixture star;
        star.type = 12;
        star.mask = 16;
        star.id = 9;
        LogEntryFixture comet;
        comet.type = 13;
        comet.mask = 4;
        comet.id = 2;
        return std::vector<LogBlockEntryFixture>{
            {LogRecordBytes(galaxy), "Faint", "", {}},
            {LogRecordBytes(star), "", V1StarRecordBytes(UserStar(9, "Delta")), {}},
            {LogRecordBytes(comet), "", UserDataBlock(13, 2, 2, 2), {}},
        };
    };
    auto database = [] { WriteUserDatabase(SampleUserDatabase()); };
    seeds.push_back({"exchange-file", std::string(1, kExchangeFile) + PackWritten(kFiles, [&] {
                                          database();
                                          LogExchangeFixture file;
                                          file.header.counter2 = 3;
                                          file.entries = entries();
                                          WriteLogExchangeFile("in.nvx", file);
                                      })});
    seeds.push_back({"block", std::string(1, kBlock) + PackWritten(kFiles, [&] {
                                  database();
                                  WriteFileBytes("in.nvx", LogBlockBytes(entries()));
                              })});
    return seeds;
}

extern "C" int LLVMFuzzerTestOneInput(const uint8_t* data, size_t size) {
    if (size == 0) return 0;
    const Kind kind = static_cast<Kind>(data[0] % kKindCount);
    PutInputParts(kFiles, data + 1, size - 1, {"user/.keep"});
    StoreFaultReset();
    if (kind == kExchangeFile) {
        StoreFileHeader header;
        char* description = nullptr;
        ImportLogExchangeFile("in.nvx", &header, &description, Progress);
        std::free(description);
    } else {
        UniqueFile in(std::fopen("in.nvx", "rb"));
        ImportLogEntries(in.get(), 3, Progress);
    }
    WriteBack();
    return 0;
}

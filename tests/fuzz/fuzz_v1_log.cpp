// The 1.x observing log: entry files of one class read along their chain of
// next-entry ids (headers and descriptions).
// Input: "v1/log/cA/00000001.bin" to "00000003.bin" (parts).
#include <string>

#include "shell/v1/v1readers.h"
#include "shell/winmain.h"
#include "tests/fuzz/support/fuzz_support.h"
#include "tools/writers/v1_demo.h"
#include "tools/writers/v1_writer.h"

using namespace ferrimo::fuzz;

namespace {
// The position in this list is the part number of an input, and the target and the seeds share it:
// reordering the names would change what saved inputs mean.
const std::vector<std::string> kEntryFiles = {"v1/log/cA/00000001.bin", "v1/log/cA/00000002.bin",
                                              "v1/log/cA/00000003.bin"};
}

extern "C" int LLVMFuzzerTestOneInput(const uint8_t* data, size_t size) {
    PutInputParts(kEntryFiles, data, size, {}, kEveryPart);
    SetV1Folder("v1");
    int32_t id = 1;
    // Two bounds end the walk: the id must name one of the three files, and eight steps stop a
    // chain that loops, such as 1, 2, 1.
    for (int step = 0; step < 8 && id >= 1 && id <= 3; ++step) {
        // Fresh for each entry, so nothing read from one carries over into the next.
        V1LogEntryFields header;
        std::string text;
        uint32_t next = ReadV1LogEntry(0, id, &header, &text);
        if (next == 0) break;
        // A next id of 0xFFFFFFFF turns into -1 here and fails the loop's id >= 1.
        id = static_cast<int32_t>(next);
    }
    // Entry 2 is read whether or not the chain led to it, this time with no place for header or
    // text.
    ReadV1LogEntry(0, 2, nullptr, nullptr);
    SetV1Folder(nullptr);
    return 0;
}

std::vector<FuzzSeed> ferrimo::fuzz::FuzzSeeds() {
    using namespace ferrimo::test;
    std::vector<FuzzSeed> seeds;
    // Writes entries 1 and 2 only; the walk gets to the second through the first's nextId.
    auto chain = [](V1LogEntryFixture first, V1LogEntryFixture second) {
        return PackWritten(kEntryFiles, [&] {
            WriteV1LogEntry("v1", 0, 1, first);
            WriteV1LogEntry("v1", 0, 2, second);
        });
    };
    V1LogEntryFixture first;
    first.nextId = 2;
    first.site = SiteFixture("Backyard", 97.74, 30.27, 150.0, 5.0, -6.0);
    first.observer = "Observer";
    first.instrument = "Refractor";
    first.conditions = "Clear, steady";
    first.description = "Double star split at 120x.";
    V1LogEntryFixture second;
    second.description = std::string(300, 'd');
    seeds.push_back({"chain", chain(first, second)});
    V1LogEntryFixture cut = second;
    // The text stays at 300 characters, so the length claims 1700 more than there are.
    cut.descriptionLength = 2000;
    seeds.push_back({"long-length", chain(first, cut)});
    V1LogEntryFixture negative = second;
    negative.descriptionLength = -5;
    seeds.push_back({"negative-length", chain(first, negative)});
    // A damaged second entry: its instrument's name holds an escape.
    V1LogEntryFixture escape = second;
    // The ']' ends the \x1b escape; a hex digit in its place would be taken into the number.
    escape.instrument = "Dob\x1b]0;x\a";
    seeds.push_back({"damaged", chain(first, escape)});
    // A chain of three whose second file ends inside its header: the third
    // is never reached.
    seeds.push_back({"cut chain", PackWritten(kEntryFiles, [&] {
                         V1LogEntryFixture middle = first;
                         // The link to 3 is set and entry 3 is written whole, so the cut alone
                         // ends this chain.
                         middle.nextId = 3;
                         V1FileOptions cutHeader;
                         cutHeader.cutAt = 100;
                         WriteV1LogEntry("v1", 0, 1, first);
                         WriteV1LogEntry("v1", 0, 2, middle, cutHeader);
                         WriteV1LogEntry("v1", 0, 3, second);
                     })});
    return seeds;
}

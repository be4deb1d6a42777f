// The store and exchange-file headers: ReadStoreHeader with and without its
// description, the version head as text lines, the counter update, and a
// whole kind-9 scheme exchange file taken in (its schemes put into the
// scheme stores and its title registered).
// Input: the exchange file.
#include <cstdlib>

#include "files/storeheader.h"
#include "stores/schemes.h"
#include "tests/fixtures/prefs_writer.h"
#include "tests/fuzz/support/fuzz_support.h"

using namespace ferrimo::fuzz;

extern "C" int LLVMFuzzerTestOneInput(const uint8_t* data, size_t size) {
    PutInputParts({"in.bin"}, data, size, {"user/.keep"}, kEveryPart);
    StoreFileHeader header;
    if (FILE* file = std::fopen("in.bin", "rb")) {
        ReadStoreHeader(file, &header, nullptr);
        std::rewind(file);
        char* description = nullptr;
        if (ReadStoreHeader(file, &header, &description)) {
            IsStoreHeaderAccepted(&header, kExchangeSettingsSchemes);
            std::free(description);
        }
        std::fclose(file);
    }
    if (FILE* file = std::fopen("in.bin", "r")) {
        int first = 0, second = 0, third = 0;
        ReadVersionHeadLines(file, &first, &second, &third);
        std::fclose(file);
    }
    if (FILE* file = std::fopen("in.bin", "r+b")) {
        UpdateStoreHeaderCounts(file, &header, 1, 2, 3, 4, 5);
        std::fclose(file);
    }
    char* description = nullptr;
    if (ImportSchemeExchangeFile("in.bin", &header, &description) >= 0) std::free(description);
    return 0;
}

std::vector<FuzzSeed> ferrimo::fuzz::FuzzSeeds() {
    using namespace ferrimo::test;
    std::vector<FuzzSeed> seeds;
    auto exchange = [](const SchemeExchangeFixture& fixture) {
        return PackWritten({"x.bin"}, [&] { WriteSchemeExchangeFile("x.bin", fixture); });
    };
    SchemeExchangeFixture two;
    two.entries = {{1, 0, {"Evening", 1}}, {1, 1, {"Printing", 2}}};
    seeds.push_back({"exchange", exchange(two)});
    SchemeExchangeFixture empty;
    empty.description = "";
    seeds.push_back({"exchange-empty", exchange(empty)});
    seeds.push_back({"head-lines", PackWritten({"h.txt"}, [] {
                         FILE* file = std::fopen("h.txt", "w");
                         WriteVersionHeadLines(file, 3, 14, 15);
                         std::fclose(file);
                     })});
    return seeds;
}

#include "tests/stores/fault_table.h"

#include <gtest/gtest.h>

#include <filesystem>

#include "files/storefile.h"
#include "tools/writers/store_writer.h"
#include "tools/writers/testdir.h"

namespace ferrimo::test {

namespace fs = std::filesystem;

namespace {

// Empties the working folder (a test's own temporary folder).
void ClearWorkFolder() {
    std::error_code ec;
    for (const auto& entry : fs::directory_iterator(fs::current_path(), ec)) fs::remove_all(entry.path(), ec);
}

}  // namespace

std::string CountedState(const std::string& path, std::size_t headerSize, std::size_t countOffset,
                         bool signedCount, std::size_t recordSize) {
    if (!fs::exists(path)) return "<missing>";
    std::string bytes = ReadFileBytes(path);
    if (bytes.size() < headerSize) return "<short>" + bytes;
    long count = signedCount ? GetI16(bytes, countOffset) : GetU16(bytes, countOffset);
    if (count < 0) return "<negative>" + bytes.substr(0, headerSize);
    std::size_t end = headerSize + static_cast<std::size_t>(count) * recordSize;
    if (bytes.size() < end) return "<truncated>" + bytes;
    return bytes.substr(0, end);
}

std::string WholeFileState(const std::string& path) {
    if (!fs::exists(path)) return "<missing>";
    if (fs::is_directory(path)) return "<folder>";
    return ReadFileBytes(path);
}

void RunFaultTable(const std::vector<StoreOpCase>& cases) {
    // A failing write leaves none, one or thousands of its bytes. A crash is
    // taken to tear no write inside one disk sector, so a 2- or 4-byte header
    // at offset 0 is written whole or not at all there.
    const std::vector<std::size_t> singlePartials = {0, 1, 3000};
    const std::vector<std::size_t> crashPartials = {0, 3000};
    for (const StoreOpCase& c : cases) {
        SCOPED_TRACE(c.name);
        ClearWorkFolder();
        c.setup();
        const std::string before = c.state();
        StoreFaultReset();
        ASSERT_EQ(c.run(), 1) << "the operation fails without a fault";
        const long calls = StoreFaultCalls();
        const std::string after = c.state();
        ASSERT_GT(calls, 0);
        ASSERT_NE(before, after) << "the operation changes nothing";

        for (int mode : {kStoreFaultSingle, kStoreFaultCrash}) {
            if (mode == kStoreFaultCrash && !c.crashSafe) continue;
            for (std::size_t partial : mode == kStoreFaultCrash ? crashPartials : singlePartials) {
                for (long k = 1; k <= calls; ++k) {
                    ClearWorkFolder();
                    c.setup();
                    StoreFaultReset();
                    StoreFaultArm(k, mode, partial);
                    int result = c.run();
                    StoreFaultReset();
                    std::string now = c.state();
                    // After a crash nobody sees the result: the file must hold
                    // either the old or the new state.
                    bool ok = (result == 1 && now == after) || (result == 0 && now == before) ||
                              (mode == kStoreFaultCrash && result == 0 && now == after);
                    EXPECT_TRUE(ok) << "k=" << k << " of " << calls
                                    << (mode == kStoreFaultCrash ? " crash" : " single") << " partial=" << partial
                                    << " result=" << result << (now == before ? " (old state)" : "")
                                    << (now == after ? " (new state)" : "");
                }
            }
        }
    }
    StoreFaultReset();
}

}  // namespace ferrimo::test

// Runs store operations under the storefile fault hook: for every write-side
// call k of an operation, in single and crash mode, the operation must either
// report success with the new state in place or report failure with the old
// state byte for byte. After a crash the result is never seen, so there the
// new state after a reported failure is accepted as well.
#pragma once

#include <gtest/gtest.h>

#include <cstddef>
#include <cstdint>
#include <cstdio>
#include <filesystem>
#include <functional>
#include <string>
#include <vector>

#include "files/storefile.h"
#include "tools/writers/testdir.h"

namespace ferrimo::test {

// Each test of a store runs in a fresh working folder with the fault hook
// cleared before and after it.
class StoreTest : public ::testing::Test {
protected:
    void SetUp() override { StoreFaultReset(); }
    void TearDown() override { StoreFaultReset(); }
    TempWorkDir dir_;
};

// A StoreTest whose working folder also holds the "user" folder of the stores.
class UserStoreTest : public StoreTest {
protected:
    void SetUp() override {
        StoreTest::SetUp();
        std::filesystem::create_directory("user");
    }
};

struct StoreOpCase {
    std::string name;
    std::function<void()> setup;         // writes the fixture files into the empty working folder
    std::function<int()> run;            // opens, operates, closes; 1 success, 0 failure
    std::function<std::string()> state;  // what must stay byte-identical on failure
    bool crashSafe = false;              // the same must hold in crash mode
};

// Opens a store with its opener (which reads the count), runs op on the stream
// and closes it: op's result, or 0 when the open fails.
inline int WithOpenStore(FILE* (*open)(uint16_t* count), const std::function<int(FILE*)>& op) {
    uint16_t count = 0;
    FILE* file = open(&count);
    if (!file) return 0;
    const int result = op(file);
    std::fclose(file);
    return result;
}

void RunFaultTable(const std::vector<StoreOpCase>& cases);

// The header (headerSize bytes) and the counted records of a store file, with
// the count read as u16 or i16 at countOffset; "<missing>" for no file.
std::string CountedState(const std::string& path, std::size_t headerSize, std::size_t countOffset,
                         bool signedCount, std::size_t recordSize);
// The whole file, "<folder>" or "<missing>".
std::string WholeFileState(const std::string& path);

}  // namespace ferrimo::test

// What the tests of the log's exchange files share: a working folder with
// the platform's clock fixed (so that exported stamps are known), a counter
// of progress calls, and the check that an import refuses damaged files.
#pragma once

#include <gtest/gtest.h>

#include <cstdint>
#include <filesystem>
#include <string>
#include <utility>
#include <vector>

#include "files/storeheader.h"
#include "logbook/logexchange.h"
#include "platform/kernel/winbase.h"
#include "tests/fixtures/fault_table.h"
#include "tools/writers/testdir.h"

namespace ferrimo::test {

class LogClockTest : public UserStoreTest {
protected:
    void SetUp() override {
        UserStoreTest::SetUp();
        ResetKernelForTest();
        SYSTEMTIME now{2026, 12, 5, 18, 21, 30, 15, 0};
        SetSystemTimeForTest(&now);
    }
};

// Progress callback of the tests: counts its calls, each of which must pass 10.
inline int g_progressCalls = 0;
inline void CountProgress(int32_t value) {
    EXPECT_EQ(value, 10);
    ++g_progressCalls;
}

// Each named file, imported into a log without "user/log", must give -1 with
// the description cleared and register nothing; so must a missing file and
// a folder. import(path, header, description) is the importer.
template <class Import>
void ExpectImportsRefused(const std::vector<std::pair<std::string, std::string>>& files, Import import) {
    for (const auto& [name, bytes] : files) {
        SCOPED_TRACE(name);
        std::filesystem::remove_all("user/log");
        ASSERT_TRUE(WriteFileBytes("in.nvx", bytes));
        StoreFileHeader header;
        char* description = reinterpret_cast<char*>(1);
        EXPECT_EQ(import("in.nvx", &header, &description), -1);
        EXPECT_EQ(description, nullptr);
        EXPECT_FALSE(std::filesystem::exists(kLogRegistryPath));
    }
    StoreFileHeader header;
    EXPECT_EQ(import("missing.nvx", &header, nullptr), -1);
    std::filesystem::create_directory("folder.nvx");
    EXPECT_EQ(import("folder.nvx", &header, nullptr), -1);
}

}  // namespace ferrimo::test

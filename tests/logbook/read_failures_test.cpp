// The log's record files and the list packages are read through the write
// layer: a file that is there but cannot be read is noted with its reason
// (StoreReadFailureSince), and told from one that is missing or damaged.
#include <gtest/gtest.h>

#include <cerrno>
#include <cstring>
#include <filesystem>
#include <functional>
#include <string>
#include <vector>

#include "files/change/storefile.h"
#include "logbook/listpackages.h"
#include "logbook/logstore.h"
#include "objects/identity.h"
#include "tests/fixtures/fault_table.h"
#include "tools/writers/testdir.h"

using namespace ferrimo::test;
namespace fs = std::filesystem;

namespace {

class ReadFailuresTest : public UserStoreTest {};

// What can stand at a file's path.
enum class Standing { kMissing, kShort, kFolder, kLinkLoop };

void Put(const std::string& path, Standing standing) {
    fs::remove_all(path);
    if (fs::path(path).has_parent_path()) fs::create_directories(fs::path(path).parent_path());
    switch (standing) {
        case Standing::kMissing: break;
        case Standing::kShort: ASSERT_TRUE(WriteFileBytes(path, "short")); break;
        case Standing::kFolder: fs::create_directory(path); break;
        case Standing::kLinkLoop: fs::create_symlink(fs::path(path).filename(), path); break;
    }
}

struct StandingCase {
    const char* name;
    Standing standing;
    const char* reason;  // the reason noted; null: nothing noted
};

const std::vector<StandingCase>& Standings() {
    static const std::vector<StandingCase> cases = {
        {"missing", Standing::kMissing, nullptr},
        {"short", Standing::kShort, nullptr},
        {"a folder", Standing::kFolder, std::strerror(EISDIR)},
        {"a link to itself", Standing::kLinkLoop, std::strerror(ELOOP)},
    };
    return cases;
}

TEST_F(ReadFailuresTest, ARecordThatCannotBeReadIsNotAMissingOne) {
    const std::string path = GetLogRecordFilePath(kClassGalaxy, 0);
    for (const StandingCase& c : Standings()) {
        Put(path, c.standing);
        const long mark = StoreReadFailedCalls();
        LogEntryRecord rec;
        std::string description;
        bool failed = c.reason == nullptr;
        EXPECT_EQ(ReadLogRecordBySerial(kClassGalaxy, 0, &rec, &description, &failed), 0) << c.name;
        EXPECT_EQ(failed, c.reason != nullptr) << c.name;
        const std::string noted = StoreReadFailureSince(mark);
        if (c.reason)
            EXPECT_NE(noted.find(c.reason), std::string::npos) << c.name << ": " << noted;
        else
            EXPECT_EQ(noted, "") << c.name;
    }
}

TEST_F(ReadFailuresTest, AListPackageThatCannotBeOpenedIsSaid) {
    // A package is taken only from a plain file: a folder of its name is
    // refused as no package, not as a failed read.
    const std::vector<StandingCase> cases = {
        {"missing", Standing::kMissing, nullptr},
        {"a folder", Standing::kFolder, nullptr},
        {"a link to itself", Standing::kLinkLoop, std::strerror(ELOOP)},
    };
    for (const StandingCase& c : cases) {
        Put("in.pkg", c.standing);
        const long mark = StoreReadFailedCalls();
        ListPackageImport state;
        StoreFileHeader header;
        EXPECT_EQ(BeginListPackageImport(&state, "in.pkg", 0, &header, nullptr), 0) << c.name;
        const std::string noted = StoreReadFailureSince(mark);
        if (c.reason)
            EXPECT_NE(noted.find(c.reason), std::string::npos) << c.name << ": " << noted;
        else
            EXPECT_EQ(noted, "") << c.name;
    }
}

}  // namespace

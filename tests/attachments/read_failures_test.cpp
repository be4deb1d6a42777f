// The exchange files and packages of the attachments are read through the
// write layer: one that is there but cannot be opened is noted with its
// reason (StoreReadFailureSince), so that its import is said to have failed
// for it, and told from one that is missing.
#include <gtest/gtest.h>

#include <cerrno>
#include <cstring>
#include <filesystem>
#include <functional>
#include <string>
#include <vector>

#include "attachments/images.h"
#include "attachments/links.h"
#include "attachments/notesexchange.h"
#include "files/change/storefile.h"
#include "tests/fixtures/fault_table.h"

using namespace ferrimo::test;
namespace fs = std::filesystem;

namespace {

class AttachmentReadFailuresTest : public UserStoreTest {};

TEST_F(AttachmentReadFailuresTest, AnImportFileThatCannotBeOpenedIsSaid) {
    struct Reader {
        const char* name;
        std::function<int()> import;  // 1 when the import gave its failure
    };
    const std::vector<Reader> readers = {
        {"notes exchange file",
         [] {
             StoreFileHeader header;
             return ImportNotesExchangeFile("in.nts", &header, nullptr, nullptr) == -1 ? 1 : 0;
         }},
        {"link package",
         [] {
             StoreFileHeader header;
             return ImportLinkPackage("in.nts", &header, nullptr, nullptr) == -1 ? 1 : 0;
         }},
        {"image package",
         [] {
             StoreFileHeader header;
             return ImportImagePackage("user", "in.nts", &header, nullptr, nullptr) == -1 ? 1 : 0;
         }},
    };
    for (const Reader& r : readers) {
        for (const bool loop : {false, true}) {
            fs::remove("in.nts");
            if (loop) fs::create_symlink("in.nts", "in.nts");  // a link to itself
            const long mark = StoreReadFailedCalls();
            EXPECT_EQ(r.import(), 1) << r.name;
            const std::string noted = StoreReadFailureSince(mark);
            if (loop)
                EXPECT_NE(noted.find(std::string("in.nts: ") + std::strerror(ELOOP)), std::string::npos)
                    << r.name << ": " << noted;
            else
                EXPECT_EQ(noted, "") << r.name << " (missing)";
        }
    }
}

}  // namespace

// Shared ground of the observing-site dialog tests: a fresh working folder
// under the scripted user with the site dialogs' controls registered, sites
// made as the dialogs make them, the store bytes that the store writer lays
// out for them, and PNG snapshots kept beside the test run.
#pragma once

#include <gtest/gtest.h>

#include <cstring>
#include <filesystem>
#include <string>
#include <utility>
#include <vector>

#include "astro/location.h"
#include "catalogs/access.h"
#include "controls/cshade.h"
#include "controls/hypertext.h"
#include "dialogs/location_context.h"
#include "files/change/storefile.h"
#include "files/disk/faultdisk.h"
#include "platform/comctl/commonctl.h"
#include "platform/script/dlgscript.h"
#include "platform/script/script.h"
#include "platform/user/winuser_inspect.h"
#include "resources/program.h"
#include "stores/locations.h"
#include "tests/controls/testdialog.h"
#include "tests/fixtures/scripted.h"
#include "tools/writers/store_writer.h"
#include "tools/writers/testdir.h"
#include "tools/writers/v1_writer.h"

namespace site_test {

using ferrimo::test::ScriptCall;

// A site as the dialogs make one: degrees through the dialogs' conversion.
inline LocationRecord MakeSite(const std::string& name, double westDegrees, double northDegrees, double elevation = 0.0,
                               double limit = 6.5, double zone = 0.0) {
    LocationRecord site;
    std::memset(&site, 0, sizeof site);
    std::string own = name;
    InitLocation(&site, SiteRadians(westDegrees), SiteRadians(northDegrees), elevation, limit, zone, own.data());
    return site;
}

// The store writer's fixture of a record and its extra, field by field.
inline ferrimo::test::LocationFixture FixtureOf(const LocationRecord& r, LocationExtra extra = {}) {
    const uint8_t bytes[3] = {extra.zoneNameCode, extra.elevationFeet, extra.unused};
    return ferrimo::test::FixtureOfSite(r, bytes);
}

using Entry = std::pair<LocationRecord, LocationExtra>;

// The bytes of "user/loc.bin" with this count and these slots (slots beyond
// the count are the stale tail a deletion leaves).
inline std::string StoreBytes(int16_t count, const std::vector<Entry>& slots) {
    std::string bytes = ferrimo::test::CountHeader(static_cast<uint16_t>(count));
    for (const Entry& e : slots) bytes += ferrimo::test::LocationEntryBytes(FixtureOf(e.first, e.second));
    return bytes;
}
inline std::string StoreBytes(const std::vector<Entry>& entries) {
    return StoreBytes(static_cast<int16_t>(entries.size()), entries);
}

inline bool WriteStore(const std::vector<Entry>& entries, const std::string& path = kLocationStorePath) {
    return ferrimo::test::WriteFileBytes(path, StoreBytes(entries));
}

inline std::string StoredBytes(const std::string& path = kLocationStorePath) {
    return ferrimo::test::ReadFileBytes(path);
}

// A record compared field by field (names within their field).
inline void ExpectSameSite(const LocationRecord& actual, const LocationRecord& expected) {
    EXPECT_EQ(ferrimo::test::LocationEntryBytes(FixtureOf(actual)),
              ferrimo::test::LocationEntryBytes(FixtureOf(expected)))
        << "site " << std::string(actual.name, strnlen(actual.name, 33)) << " vs "
        << std::string(expected.name, strnlen(expected.name, 33));
}

// The folder the test run started in (taken before main); snapshots go to
// its "snapshots/dialogs".
inline const std::filesystem::path kStartFolder = std::filesystem::current_path();

inline std::string SnapshotPath(const std::string& name) {
    std::filesystem::path folder = kStartFolder / "snapshots" / "dialogs";
    std::error_code error;
    std::filesystem::create_directories(folder, error);
    return (folder / (name + ".png")).string();
}

// The help call of the last WM_HELP and the context its table gives the control.
inline DWORD ResolvedHelpContext(const HelpRecord& call, DWORD controlId) {
    for (std::size_t i = 0; i + 1 < call.table.size(); i += 2)
        if (call.table[i] == controlId) return call.table[i + 1];
    return 0;
}

// The site dialogs' controls registered, no context, no fault armed, no
// catalog folders.
inline void PrepareSiteDialogs() {
    ResetLocationContextForTest();
    ResetHyperTextForTest();
    RegisterHyperTextClass(ProgramInstance());
    RegisterCShadeClass(ProgramInstance());
    InitCommonControls();
    StoreFaultReset();
    ResetCatalogFolders();
}

// A fresh working folder with a "user" folder, and the site dialogs prepared.
class SiteDialogTest : public ::testing::Test {
protected:
    void SetUp() override {
        PrepareSiteDialogs();
        std::filesystem::create_directory("user");
    }
    void TearDown() override {
        StoreFaultReset();
        ResetCatalogFolders();
        ResetLocationContextForTest();
        ResetHyperTextForTest();
    }
    ferrimo::test::ScriptedUi ui_;
    ferrimo::test::TempWorkDir dir_;
};

}  // namespace site_test

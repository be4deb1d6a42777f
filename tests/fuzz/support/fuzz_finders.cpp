/*
 * Runs one object finder through its designation kinds and sets up the data and moment for such a
 * search. PrepareDemoDisc fills a site and a time record, which RunFinderOverKinds can then pass
 * unchanged to each call of the finder. The catalog folders, the ephemeris and the user objects
 * are process-wide or on disk, not in those records.
 */
#include "tests/fuzz/support/fuzz_finders.h"

#include <cstring>
#include <filesystem>
#include <string>

#include "astro/calendar.h"
#include "astro/ephemdata.h"
#include "catalogs/access.h"
#include "catalogs/smallbodies.h"
#include "finder/common.h"
#include "objects/objectrecord.h"
#include "tests/fixtures/small_body_files.h"
#include "tests/fixtures/user_store_objects.h"
#include "tests/fuzz/support/fuzz_support.h"

namespace ferrimo::fuzz {

void RunFinderOverKinds(const TypedFinder& finder, const char* text, uint32_t number, LocationRecord* location,
                        TimeContext* time) {
    const ObjectFinder find = finder.find;
    // Runs one kind past the highest, so that a kind the finder does not know is tried too: with
    // kinds 3 the values are 0 to 4.
    for (int kind = 0; kind <= finder.kinds + 1; ++kind) {
        ObjectRecord records[kMaxFoundRecords];
        for (ObjectRecord& r : records) ClearObjectRecord(&r);
        records[0].objectType = finder.type;
        records[0].designationKind = static_cast<uint8_t>(kind);
        find(0, text, location, time, records, 0);
        // The records are not cleared again here: this call starts from what the first one left in
        // them.
        find(number, text, location, time, records, 0);
    }
    ObjectRecord record;
    ClearObjectRecord(&record);
    record.objectType = finder.type;
    find(number, nullptr, location, time, &record, 1);
}

bool PrepareDemoDisc(LocationRecord* site, TimeContext* time) {
    FreshWorkFolder();
    const std::filesystem::path catalogs = SourceFolder() / "data" / "catalogs";
    std::error_code ec;
    // The link names are relative, so they land in the working folder that FreshWorkFolder has
    // just made current.
    for (const char* name : {"cat0", "cat1", "cat2", "mp", "mpel"})
        std::filesystem::create_directory_symlink(catalogs / name, name, ec);
    std::filesystem::create_directory("user", ec);
    ResetCatalogFolders();
    const bool set = SetCatalogFolders("cat0", "cat1", "cat2") == 1;
    SetMinorPlanetFolders("mp", "mpel");
    ferrimo::test::AddUserStar("Kemble's Star", 1.0, 1.1, 5.0);
    ferrimo::test::AddUserDeepSky(10, "Kemble's Cascade", 1.0, 1.1, 4.0, 150.0, 10.0, 45.0);
    ferrimo::test::WriteFixtureUserSmallBodies();
    LoadEphemerisData(((SourceFolder() / "data" / "ephemeris").string() + "/").c_str());
    char name[] = "site";
    InitLocation(site, 0.3, 0.8, 200.0, 6.0, 1.0, name);
    // Must come before SetDateRecord, whose date it would otherwise wipe.
    std::memset(time, 0, sizeof *time);
    SetDateRecord(&time->date, site, 6, 1, 2022, 22.0, kTimeLocal);
    ComputeTimeContext(time, 0.0);
    ComputeSiderealTime(site, time);
    return set;
}

}  // namespace ferrimo::fuzz

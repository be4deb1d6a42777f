// A finder test's working folder: fresh, with "user/", the catalog folders
// "small", "main" and "gsc", the minor-planet folders "mp" and "el", and the
// committed ephemeris files loaded; every folder setting is reset after it.
#pragma once

#include <gtest/gtest.h>

#include <filesystem>
#include <memory>
#include <vector>

#include "catalogs/access.h"
#include "catalogs/mp_builtin.h"
#include "catalogs/smallbodies.h"
#include "objects/identity.h"
#include "objects/objectrecord.h"
#include "tests/astro/context_fixtures.h"
#include "tools/writers/testdir.h"

namespace ferrimo::test {

// A cleared record of the type and kind, as the dispatcher hands it over.
inline ObjectRecord ClearedRecord(uint8_t type, uint8_t kind = 1) {
    ObjectRecord record;
    ClearObjectRecord(&record);
    record.objectType = type;
    record.designationKind = kind;
    record.classFlags = ClassFlagsFromType(type, 0, 0, 0);
    return record;
}

class FinderFolders : public CommittedEphemeris {
protected:
    void SetUp() override {
        CommittedEphemeris::SetUp();
        dir_ = std::make_unique<TempWorkDir>();
        std::filesystem::create_directory("user");
        ResetCatalogFolders();
        ASSERT_EQ(SetCatalogFolders("small", "main", "gsc"), 1);
        SetMinorPlanetFolders("mp", "el");
    }
    void TearDown() override {
        ResetMinorPlanetFolders();
        ClearElementEpochLimits();
        ResetCatalogFolders();
        dir_.reset();
        CommittedEphemeris::TearDown();
    }
    static ObjectRecord Cleared(uint8_t type, uint8_t kind = 1) { return ClearedRecord(type, kind); }

    std::unique_ptr<TempWorkDir> dir_;
    LocationRecord site_ = MakeSite(-10.0, 45.0, 300.0);
};

// One call of a per-type finder and what it must give: its result and, when
// found, the ObjectId.
struct FinderCase {
    const char* name;
    uint32_t numberOrId;
    const char* text;
    uint8_t kind;
    int32_t byId;
    int32_t result;
    uint32_t id;
};

// Runs each case on a record cleared for the type and the case's kind.
inline void ExpectFinderCases(ObjectFinder finder, uint8_t type, LocationRecord* location, TimeContext* time,
                              const std::vector<FinderCase>& cases) {
    for (const FinderCase& c : cases) {
        SCOPED_TRACE(c.name);
        ObjectRecord record;
        ClearObjectRecord(&record);
        record.objectType = type;
        record.designationKind = c.kind;
        EXPECT_EQ(finder(c.numberOrId, c.text, location, time, &record, c.byId), c.result);
        if (c.result) {
            EXPECT_EQ(+record.objectId, c.id);
        }
    }
}

}  // namespace ferrimo::test

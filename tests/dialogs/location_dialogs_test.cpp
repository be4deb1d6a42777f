// The observing-site dialogs driven from their templates: the favourites
// dialog on "user/loc.bin" (opening, fields, selection, add, edit, delete
// with event files, Cancel), the site editor, the launchers and the help.
#include "dialogs/location.h"

#include <gtest/gtest.h>

#include <filesystem>
#include <functional>
#include <limits>
#include <string>
#include <vector>

#include "astro/anglefmt.h"
#include "events/eventfile.h"
#include "files/disk/faultdisk.h"
#include "platform/script/commonctl_script.h"
#include "resources/location_dialogs.h"
#include "tests/dialogs/site_dialog_support.h"
#include "tests/fixtures/catalog_tables.h"
#include "tools/writers/event_files.h"

namespace fs = std::filesystem;
using namespace site_test;

namespace {

// Caption of the plain notice boxes. Scripts answer a box by this title and BoxCount compares it
// exactly, so the questions titled "Delete Location" are counted apart from these.
constexpr char kNoctivueMessage[] = "Noctivue Message";

// Builds expected angle texts with the program's own formatter, so the tests check which angle a
// field shows and not how the format is laid out. The result is a string of its own and outlives
// the local buffer.
std::string DegMinSec(double degrees) {
    char text[32];
    return FormatDegMinSec(text, degrees);
}

// Runs the site dialogs from queued steps: a test writes a store, queues clicks and checks, starts
// a launcher that returns once its dialog has closed, then compares the caller's record and the
// raw bytes of "user/loc.bin". An Entry pairs a record with three extra bytes: the zone code (0
// for a typed offset, 2 for CST, 3 for MST, 4 for PST), the feet flag, and a third byte that is 0
// throughout.
class SiteDialogs : public SiteDialogTest {
protected:
    // The arguments after the name are longitude and latitude in degrees, elevation in metres,
    // limiting magnitude and zone offset in hours. Each test gets fresh records, so it may compare
    // against them after the dialog has changed its own copy.
    void SetUp() override {
        SiteDialogTest::SetUp();
        home_ = MakeSite("Home", 100.0, 40.0, 300.0, 6.0, -6.0);
        // 1524 m is chosen because it does not survive a trip through whole feet: 1524 x 3.281 =
        // 5000.244 is shown as 5000, and 5000 / 3.281 gives about 1523.93 m. Bytes with dark_
        // therefore mean an entry never saved from its fields, bytes with darkSaved_ one that was.
        dark_ = MakeSite("Dark Site", 105.0, 32.0, 1524.0, 7.0, -7.0);
        camp_ = MakeSite("Camp", 110.5, 35.25, 10.0, 5.0, 1.0);
        // "Dark Site" saved from its fields: the 5000 feet shown, back in metres.
        darkSaved_ = MakeSite("Dark Site", 105.0, 32.0, 5000 * 0.30478512648582745, 7.0, -7.0);
    }
    // The two stored favourites: "Home" (CST, metres) and "Dark Site" (MST, feet).
    std::vector<Entry> TwoSites() const { return {{home_, {2, 0, 0}}, {dark_, {3, 1, 0}}}; }

    // Runs the favourites dialog on *site; script() adds the steps.
    static INT_PTR RunSites(LocationRecord* site, const std::function<void()>& script) {
        // The steps have to be queued before the launcher is called, because it does not return
        // until the dialog has closed. Checks inside ScriptCall run while the dialog is up, so
        // they may refer to locals of the test body.
        script();
        return RunLocDlg(nullptr, ProgramInstance(), site);
    }
    // Same order as RunSites, for the editor. Both the record and its extra bytes belong to the
    // caller and are changed in place on OK.
    static INT_PTR RunEditor(LocationRecord* site, LocationExtra* extra, const std::function<void()>& script) {
        script();
        return RunLocEditDlg(nullptr, ProgramInstance(), site, extra);
    }
    // Valid while "LocDlg" is open, so it is called from inside ScriptCall steps.
    static std::string Text(int id) { return ControlText("LocDlg", id); }

    // An event file of the site (the standing set).
    static std::string WriteEvents(const LocationRecord& site) {
        // The path is derived from the site itself, and the head carries the same site. The file
        // counts as an event file of the stored favourite just as long as the record passed here
        // equals the stored one.
        ferrimo::test::EventHeadFixture head;
        head.site = FixtureOf(site);
        const std::string path = EventFilePath(&site, kEventSetAlmanac);
        EXPECT_TRUE(ferrimo::test::WriteEventFile(path, head, {}));
        return path;
    }
    // Counts the boxes recorded so far in the test whose title matches exactly; each comparison
    // adds 0 or 1.
    static std::size_t BoxCount(const std::string& title) {
        std::size_t n = 0;
        for (const MessageBoxRecord& box : RecordedMessageBoxes()) n += box.title == title;
        return n;
    }

    // Reference records. Tests hand copies to the launchers, since a launcher writes its result
    // into the record it is given.
    LocationRecord home_, dark_, camp_, darkSaved_;
};

// ---- Opening ----

TEST_F(SiteDialogs, ASiteNotStoredIsAppendedAsTheLastFavouriteAndSelected) {
    ASSERT_TRUE(WriteStore(TwoSites()));
    LocationRecord site = camp_;
    // The appended entry gets three zero bytes: no named zone, so its own offset +1 stays editable
    // in the "GMT+" row, and metres as the unit.
    const std::string appended = StoreBytes({{home_, {2, 0, 0}}, {dark_, {3, 1, 0}}, {camp_, {0, 0, 0}}});
    INT_PTR result = RunSites(&site, [&] {
        ScriptSnapshot("LocDlg", SnapshotPath("locdlg-opening"));
        ScriptCall([&] {
            EXPECT_EQ(DialogCaption("LocDlg"), "Observing Sites");
            EXPECT_EQ(ListRows("LocDlg", kLocFavoritesId), (std::vector<std::string>{"Home", "Dark Site", "Camp"}));
            EXPECT_EQ(ListSelection("LocDlg", kLocFavoritesId), 2);
            EXPECT_TRUE(ControlHasFocus("LocDlg", kLocFavoritesId));
            // 2 bytes of header plus three entries of 135 bytes each: 2 + 3 x 135 = 407.
            EXPECT_EQ(StoredBytes().size(), 407u);
            EXPECT_EQ(StoredBytes(), appended);
            EXPECT_EQ(StoredBytes(kLocationBackupPath), appended);  // taken after the append
            EXPECT_EQ(Text(kLocLongitudeId), DegMinSec(110.5));
            EXPECT_EQ(Text(kLocLatitudeId), DegMinSec(35.25));
            EXPECT_EQ(Text(kLocElevationId), "10");
            EXPECT_EQ(Text(kLocUnitLinkId), "meters");
            EXPECT_EQ(Text(kLocMagnitudeLinkId), " 5.0");
            EXPECT_EQ(ListSelection("LocDlg", kLocZoneComboId), 0);
            EXPECT_EQ(ListRows("LocDlg", kLocZoneComboId),
                      (std::vector<std::string>{"GMT+", "EST", "CST", "MST", "PST"}));
            EXPECT_EQ(Text(kLocZoneOffsetId), "+1");
            EXPECT_TRUE(ControlEnabled("LocDlg", kLocZoneOffsetId));
            EXPECT_EQ(ControlChecked("LocDlg", kLocStandardTimeId), BST_CHECKED);
        });
        ScriptClick("LocDlg", IDOK);
    });
    EXPECT_EQ(result, 1);
    ExpectSameSite(site, camp_);
    // OK saves the selected favourite from its fields again. Camp's 10 m is shown as "10" and
    // reads back as the same value, so the bytes do not change.
    EXPECT_EQ(StoredBytes(), appended);
    EXPECT_EQ(LocationContext, nullptr);
}

TEST_F(SiteDialogs, AStoredNameWithOtherCoordinatesShowsTheFavouriteAndAddsNothing) {
    ASSERT_TRUE(WriteStore(TwoSites()));
    const std::string before = StoredBytes();
    LocationRecord site = home_;
    // The name still matches "Home" while the position does not. The name alone decides: the
    // stored favourite is shown, nothing is appended, and OK hands the caller the stored position
    // in place of the shifted one.
    site.longitude += SiteRadians(20.0 / 3600.0);  // 20 seconds of arc: beyond the tolerance
    INT_PTR result = RunSites(&site, [] {
        ScriptCall([] {
            EXPECT_EQ(ListRows("LocDlg", kLocFavoritesId).size(), 2u);
            EXPECT_EQ(ListSelection("LocDlg", kLocFavoritesId), 0);
            EXPECT_EQ(Text(kLocLongitudeId), DegMinSec(100.0));
            // The row comes from the stored zone code 2, and a named zone fixes the offset, which
            // is why the offset field is disabled.
            EXPECT_EQ(ListSelection("LocDlg", kLocZoneComboId), 2);  // CST
            EXPECT_EQ(Text(kLocZoneOffsetId), "-6");
            EXPECT_FALSE(ControlEnabled("LocDlg", kLocZoneOffsetId));
        });
        ScriptClick("LocDlg", IDOK);
    });
    EXPECT_EQ(result, 1);
    ExpectSameSite(site, home_);
    EXPECT_EQ(StoredBytes(), before);
}

TEST_F(SiteDialogs, WithoutTheUserFolderTheCallersSiteIsEditedAlone) {
    // With no folder for the store there is nothing to list or append to, so the dialog works
    // directly on the caller's record. The checks at the end make sure that OK does not create the
    // folder or a backup on the way.
    fs::remove_all("user");
    LocationRecord site = camp_;
    INT_PTR result = RunSites(&site, [] {
        ScriptCall([] { EXPECT_TRUE(ListRows("LocDlg", kLocFavoritesId).empty()); });
        ScriptType("LocDlg", kLocElevationId, "250");
        ScriptClick("LocDlg", kLocAddId);  // the places files are not set: Manual Entry only
        ScriptClick("PlacesDlg", IDCANCEL);
        ScriptClick("LocDlg", kLocDeleteId);  // nothing selected: nothing
        ScriptClick("LocDlg", IDOK);
    });
    EXPECT_EQ(result, 1);
    LocationRecord expected = camp_;
    expected.elevation = 250.0;  // taken without the stored recomputation
    ExpectSameSite(site, expected);
    EXPECT_FALSE(fs::exists("user"));
    EXPECT_FALSE(fs::exists(kLocationBackupPath));
}

TEST_F(SiteDialogs, DamagedStoredSitesShowBoundedTexts) {
    // A name without NUL, a position that is not a number, a huge elevation
    // and limit, a mode without a radio button.
    ferrimo::test::LocationFixture bad;
    // 33 characters leave no terminating NUL in the name field; the list has to stop at 32.
    bad.name = std::string(33, 'N');
    bad.longitude = std::numeric_limits<double>::quiet_NaN();
    bad.latitude = 1e300;
    bad.elevation = 1e300;
    bad.limitingMagnitude = -1e300;
    bad.mode = 5;
    // 200 is a zone code without a row, so the combo falls back to row 0. 0x80 is a nonzero unit
    // byte and counts as feet, which makes the elevation text a converted one.
    bad.extra[0] = 200;
    bad.extra[1] = 0x80;
    ASSERT_TRUE(ferrimo::test::WriteLocationStoreFile(kLocationStorePath, 1, {bad}));
    LocationRecord site = camp_;
    LocationExtra extra{};
    RunSites(&site, [] {
        // Camp is not in the store, so the opening appends and selects it as row 1. The damaged
        // entry has to be selected by hand before its fields are shown.
        ScriptSelectRow("LocDlg", kLocFavoritesId, 0);
        ScriptCall([] {
            EXPECT_EQ(ListRows("LocDlg", kLocFavoritesId)[0], std::string(32, 'N'));
            EXPECT_EQ(Text(kLocLongitudeId), "--");
            EXPECT_EQ(Text(kLocLatitudeId), "--");
            // 1e300 written out has 301 digits, and the factor 3.281 adds none. The magnitude has
            // a minus sign, 301 digits and ".0", which makes 304. Both texts must come out whole
            // without overrunning a buffer.
            EXPECT_EQ(Text(kLocElevationId).size(), 301u);      // feet: 3.281e300 whole
            EXPECT_EQ(Text(kLocMagnitudeLinkId).size(), 304u);  // "-1000...0.0"
            for (int id : {kLocStandardTimeId, kLocDaylightId, kLocDstRulesId})
                EXPECT_EQ(ControlChecked("LocDlg", id), BST_UNCHECKED) << id;
            EXPECT_EQ(ListSelection("LocDlg", kLocZoneComboId), 0);
        });
        ScriptClick("LocDlg", IDCANCEL);
    });
    // The editor shows the name within its field too.
    std::memcpy(site.name, std::string(33, 'E').data(), 33);
    RunEditor(&site, &extra, [] {
        ScriptExpect("LocEditDlg", kLocEditNameId, "text", std::string(32, 'E'));
        ScriptClick("LocEditDlg", IDCANCEL);
    });
}

// ---- Fields ----

TEST_F(SiteDialogs, ElevationBelowSeaLevelIsRefusedAndTextThatDoesNotParseKeepsIt) {
    // One typed elevation for Home, whose stored value is 300 m: what must be stored after OK, and
    // whether the warning box appears.
    struct Case {
        const char* typed;
        double stored;
        bool warned;
    };
    const Case cases[] = {{"-20", 0.0, true}, {"abc", 300.0, false}, {"12.5", 12.5, false}};
    for (const Case& c : cases) {
        // Rewritten for each case, so that "abc" falls back to 300 m and not to the result of the
        // case before.
        ASSERT_TRUE(WriteStore(TwoSites()));
        // Recorded boxes add up over the loop, so each case counts from here.
        const std::size_t boxes = RecordedMessageBoxes().size();
        LocationRecord site = home_;
        RunSites(&site, [&] {
            ScriptType("LocDlg", kLocElevationId, c.typed);
            ScriptClick("LocDlg", IDOK);
            // Queued after the click because the box comes up while OK is being handled; the
            // dialog closes once it is answered.
            if (c.warned) ScriptAnswerBox(kNoctivueMessage, IDOK, "below sea level");
        });
        ASSERT_EQ(RecordedMessageBoxes().size() - boxes, c.warned ? 1u : 0u) << c.typed;
        if (c.warned) {
            EXPECT_EQ(RecordedMessageBoxes().back().text,
                      "Warning: elevations below sea level are not allowed.\r\nElevation changed to 0.");
            EXPECT_EQ(RecordedMessageBoxes().back().flags & MB_ICONMASK, static_cast<UINT>(MB_ICONEXCLAMATION));
        }
        // Built anew rather than patched, because MakeSite also fills the fields that are derived
        // from the elevation. The stored entry must have those recomputed too.
        const LocationRecord expected = MakeSite("Home", 100.0, 40.0, c.stored, 6.0, -6.0);
        EXPECT_EQ(StoredBytes(), StoreBytes({{expected, {2, 0, 0}}, {dark_, {3, 1, 0}}})) << c.typed;
        ExpectSameSite(site, expected);
    }
}

TEST_F(SiteDialogs, ElevationInFeetAndTheUnitLink) {
    ASSERT_TRUE(WriteStore(TwoSites()));
    LocationRecord site = dark_;
    RunSites(&site, [] {
        ScriptCall([] {
            EXPECT_EQ(ListSelection("LocDlg", kLocFavoritesId), 1);
            EXPECT_EQ(Text(kLocElevationId), "5000");  // 1524 x 3.281 = 5000.2
            EXPECT_EQ(Text(kLocUnitLinkId), "feet");
        });
        // The link swaps the unit and shows the same elevation again, then gives the focus back to
        // the list. The second click returns to feet, so the number typed next is read as feet.
        ScriptClick("LocDlg", kLocUnitLinkId);
        ScriptCall([] {
            EXPECT_EQ(Text(kLocElevationId), "1524");
            EXPECT_EQ(Text(kLocUnitLinkId), "meters");
            EXPECT_TRUE(ControlHasFocus("LocDlg", kLocFavoritesId));
        });
        ScriptClick("LocDlg", kLocUnitLinkId);
        ScriptType("LocDlg", kLocElevationId, "1000");  // feet, taken as typed
        // The working record holds metres whatever unit is shown, and takes the typed text before
        // OK: 1000 feet / 3.281 is about 304.79 m.
        ScriptCall([] { EXPECT_DOUBLE_EQ(LocationContext->working.elevation, 1000 * 0.30478512648582745); });
        ScriptClick("LocDlg", IDOK);
    });
    EXPECT_EQ(site.elevation, 1000 * 0.30478512648582745);
    // Offset 269 is the 2 header bytes, the whole Home entry (135) and the 132 record bytes of
    // Dark Site, which leaves its three extra bytes: MST, feet, 0. The length 3 is given because
    // the literal contains a NUL.
    EXPECT_EQ(StoredBytes().substr(2 + 135 + 132, 3), std::string("\x03\x01\x00", 3));
}

TEST_F(SiteDialogs, ZoneRowsFixOrFreeTheOffset) {
    ASSERT_TRUE(WriteStore(TwoSites()));
    LocationRecord site = camp_;
    RunSites(&site, [] {
        // A named zone writes its own offset into the field and locks it. "GMT+" has to be chosen
        // again before -3.5 can be typed, and it is what makes the saved zone code 0.
        ScriptSelectRowText("LocDlg", kLocZoneComboId, "CST");
        ScriptCall([] {
            EXPECT_EQ(Text(kLocZoneOffsetId), "-6");
            EXPECT_FALSE(ControlEnabled("LocDlg", kLocZoneOffsetId));
            EXPECT_TRUE(ControlHasFocus("LocDlg", kLocFavoritesId));
        });
        ScriptSelectRowText("LocDlg", kLocZoneComboId, "GMT+");
        ScriptExpect("LocDlg", kLocZoneOffsetId, "enabled");
        ScriptType("LocDlg", kLocZoneOffsetId, "-3.5");
        ScriptClick("LocDlg", IDOK);
    });
    EXPECT_EQ(site.zone, -3.5);
    const LocationRecord expected = MakeSite("Camp", 110.5, 35.25, 10.0, 5.0, -3.5);
    EXPECT_EQ(StoredBytes(), StoreBytes({{home_, {2, 0, 0}}, {dark_, {3, 1, 0}}, {expected, {0, 0, 0}}}));
}

TEST_F(SiteDialogs, StoredZoneCodesWithoutARowCountAsTheTypedOffset) {
    // Code 7 has no preset: row 0, the record's own offset, enabled; saving
    // stores code 0.
    LocationRecord odd = MakeSite("Odd", 10.0, 20.0, 0.0, 6.5, 2.0);
    // The elevation is 0 so that the feet display loses nothing on saving, and the record itself
    // stays the same. The unit byte 9 is kept as it is, while the zone code 7 becomes 0.
    ASSERT_TRUE(WriteStore({{odd, {7, 9, 0}}}));
    LocationRecord site = odd;
    RunSites(&site, [] {
        ScriptCall([] {
            EXPECT_EQ(ListSelection("LocDlg", kLocZoneComboId), 0);
            EXPECT_EQ(Text(kLocZoneOffsetId), "+2");
            EXPECT_TRUE(ControlEnabled("LocDlg", kLocZoneOffsetId));
            EXPECT_EQ(Text(kLocUnitLinkId), "feet");  // any nonzero unit byte is feet
        });
        ScriptClick("LocDlg", IDOK);
    });
    EXPECT_EQ(site.zone, 2.0);
    EXPECT_EQ(StoredBytes(), StoreBytes({{odd, {0, 9, 0}}}));
}

TEST_F(SiteDialogs, DaylightModesAndTheRuleDialog) {
    ASSERT_TRUE(WriteStore(TwoSites()));
    LocationRecord site = home_;
    RunSites(&site, [] {
        // Choosing the rules button opens the rule dialog at once. The mode changes to 2 only if
        // that dialog ends with OK, so after Cancel the radio buttons have to be set back to match
        // the record.
        ScriptCheck("LocDlg", kLocDstRulesId);
        ScriptClick("DSDlg", IDCANCEL);
        ScriptCall([] {
            // The unary plus hands the check a promoted int value instead of the field itself.
            EXPECT_EQ(+LocationContext->working.dst.mode, 0);                      // Cancel keeps the mode ...
            EXPECT_EQ(ControlChecked("LocDlg", kLocStandardTimeId), BST_CHECKED);  // ... and shows it
            EXPECT_EQ(ControlChecked("LocDlg", kLocDstRulesId), BST_UNCHECKED);
        });
        ScriptCheck("LocDlg", kLocDaylightId);
        ScriptCall([] { EXPECT_EQ(+LocationContext->working.dst.mode, 1); });
        ScriptCheck("LocDlg", kLocDstRulesId);
        ScriptClick("DSDlg", kDstEuId);
        ScriptClick("DSDlg", IDOK);
        ScriptCall([] {
            EXPECT_EQ(+LocationContext->working.dst.mode, 2);
            EXPECT_EQ(ControlChecked("LocDlg", kLocDstRulesId), BST_CHECKED);
        });
        ScriptClick("LocDlg", IDOK);
    });
    LocationRecord expected = home_;
    // The rule picked in the dialog is kept in the record, not in the extra bytes, so it reaches
    // both the caller's site and the stored Home entry.
    SetDstRule(&expected, 1, 0, 3, 0.0, 1, 0, 10, 0.0, 1.0, 2);
    ExpectSameSite(site, expected);
    EXPECT_EQ(StoredBytes(), StoreBytes({{expected, {2, 0, 0}}, {dark_, {3, 1, 0}}}));
}

TEST_F(SiteDialogs, TheMagnitudeLinkAndTheEditForm) {
    ASSERT_TRUE(WriteStore(TwoSites()));
    LocationRecord site = home_;
    RunSites(&site, [] {
        // The site came with magnitude 6.0. MagDlg closed with OK and no choice made still gives
        // 7.0, so its OK replaces the value rather than keeping it.
        ScriptClick("LocDlg", kLocMagnitudeLinkId);
        ScriptClick("MagDlg", IDOK);
        ScriptExpect("LocDlg", kLocMagnitudeLinkId, "text", " 7.0");
        // Edit opens the same "LocManDlg" template that manual entry uses, here with its own
        // caption and filled from the selected favourite.
        ScriptClick("LocDlg", kLocEditId);
        ScriptCall([] {
            EXPECT_EQ(DialogCaption("LocManDlg"), "Edit Location");
            EXPECT_EQ(ControlText("LocManDlg", kLocManNameId), "Home");
            EXPECT_EQ(ControlText("LocManDlg", kLocManLongitudeId), DegMinSec(100.0));
            EXPECT_EQ(ControlText("LocManDlg", kLocManLatitudeId), DegMinSec(40.0));
            EXPECT_TRUE(ControlHasFocus("LocManDlg", kLocManNameId));
        });
        ScriptClear("LocManDlg", kLocManNameId);
        ScriptType("LocManDlg", kLocManNameId, "Backyard");
        // Degrees and minutes separated by a space; a leading minus on the latitude gives a
        // southern one.
        ScriptType("LocManDlg", kLocManLongitudeId, "101 30");
        ScriptType("LocManDlg", kLocManLatitudeId, "-12");
        ScriptClick("LocManDlg", IDOK);
        ScriptCall([] {
            // The favourite's row must carry the new name as soon as the form closes, before the
            // favourites dialog itself is confirmed.
            EXPECT_EQ(ListRows("LocDlg", kLocFavoritesId), (std::vector<std::string>{"Backyard", "Dark Site"}));
            EXPECT_EQ(Text(kLocLatitudeId), DegMinSec(-12.0));
        });
        ScriptClick("LocDlg", IDCANCEL);
    });
    // Cancel puts "loc.bak" back.
    EXPECT_EQ(StoredBytes(), StoreBytes(TwoSites()));
}

TEST_F(SiteDialogs, ASelectionChangeSavesTheEditsToTheFavouriteLeft) {
    ASSERT_TRUE(WriteStore(TwoSites()));
    LocationRecord site = home_;
    INT_PTR result = RunSites(&site, [] {
        ScriptType("LocDlg", kLocElevationId, "400");
        // Leaving a row saves its fields before the next row is loaded, so the typed 400 goes to
        // Home and not to Dark Site.
        ScriptSelectRow("LocDlg", kLocFavoritesId, 1);
        ScriptExpect("LocDlg", kLocElevationId, "text", "5000");
        // Going back to row 0 leaves Dark Site, which is saved from its fields in turn. Its 5000
        // feet become about 1523.93 m although nobody edited it, hence darkSaved_ in the expected
        // bytes.
        ScriptDoubleClickRow("LocDlg", kLocFavoritesId, 0);  // acts as OK
    });
    EXPECT_EQ(result, 1);
    const LocationRecord expected = MakeSite("Home", 100.0, 40.0, 400.0, 6.0, -6.0);
    ExpectSameSite(site, expected);
    EXPECT_EQ(StoredBytes(), StoreBytes({{expected, {2, 0, 0}}, {darkSaved_, {3, 1, 0}}}));
}

// ---- Adding from the places ----

class SiteDialogsWithPlaces : public SiteDialogs {
protected:
    // Adds a small places database to the base fixture, which leaves the places folder unset and
    // so offers manual entry alone.
    void SetUp() override {
        SiteDialogs::SetUp();
        ferrimo::test::PlacesFixture f;
        f.groups[0] = {{1, 0, 1, "North America"},
                       {3, 0, 0, "B"},
                       {3, 0, 0, "C"},
                       {3, 0, 0, "D"},
                       {3, 0, 0, "E"},
                       {3, 0, 0, "F"},
                       {3, 0, 0, "G"},
                       {3, 0, 0, "H"},
                       {1, 0, 1, "I"}};
        f.groups[1] = {{2, 0, 1, "United States"}};
        f.groups[2] = {{3, 0, 3, "Texas"}};
        // Longitude and latitude are in hundredths of a degree and the offset in tenths of an
        // hour: 10390, 3060 and -50 mean 103.90, 30.60 and -5.0. Then come the zone code and the
        // name. A plain name gets the region added ("Odd Zone Texas"), while "Tucson%AZ" is cut at
        // the percent sign and gets none.
        f.places = {{10390, 3060, -50, 2, "Fort Davis, Jeff Davis Co"},
                    {11097, 3222, -70, 3, "Tucson%AZ"},
                    {500, 1000, 15, 9, "Odd Zone"}};
        ASSERT_TRUE(ferrimo::test::WritePlacesFiles("places", f));
        ASSERT_EQ(SetCatalogFolders("c0", "c1", "places"), 1);
    }
    // Adds the place in the given row of the Texas list. Every call opens a new places dialog, so
    // the path through the tree is walked from the top each time.
    static void PickPlace(int row) {
        ScriptClick("LocDlg", kLocAddId);
        ScriptTreeExpand("PlacesDlg", kPlacesTreeId, "North America");
        ScriptTreeExpand("PlacesDlg", kPlacesTreeId, "North America/United States");
        ScriptTreeSelect("PlacesDlg", kPlacesTreeId, "North America/United States/Texas");
        ScriptListViewClick("PlacesDlg", kPlacesListId, row);
        ScriptClick("PlacesDlg", IDOK);
    }
};

TEST_F(SiteDialogsWithPlaces, APlaceBecomesANewFavouriteWithThePresetOffset) {
    ASSERT_TRUE(WriteStore(TwoSites()));
    LocationRecord site = home_;
    INT_PTR result = RunSites(&site, [] {
        // Each added place is appended and becomes the selected favourite. The last one picked,
        // "Odd Zone", is therefore the site that OK returns.
        PickPlace(0);
        ScriptCall([] {
            EXPECT_EQ(ListSelection("LocDlg", kLocFavoritesId), 2);
            EXPECT_EQ(Text(kLocZoneOffsetId), "-6");
        });
        PickPlace(1);
        PickPlace(0);  // no name check: the same place twice
        PickPlace(2);
        ScriptClick("LocDlg", IDOK);
    });
    EXPECT_EQ(result, 1);
    // Zone code 2 gives the preset -6.0, not the stored -5.0.
    const LocationRecord davis = MakeSite("Fort Davis, Jeff Davis Co Texas", 103.90, 30.60, 0.0, 6.5, -6.0);
    // A new favourite starts at elevation 0 in metres with magnitude 6.5; the database supplies
    // neither.
    const LocationRecord tucson = MakeSite("Tucson", 110.97, 32.22, 0.0, 6.5, -7.0);
    // Code 9 has no preset: code 0 with the place's own offset.
    const LocationRecord odd = MakeSite("Odd Zone Texas", 5.0, 10.0, 0.0, 6.5, 1.5);
    EXPECT_EQ(StoredBytes(), StoreBytes({{home_, {2, 0, 0}},
                                         {dark_, {3, 1, 0}},
                                         {davis, {2, 0, 0}},
                                         {tucson, {3, 0, 0}},
                                         {davis, {2, 0, 0}},
                                         {odd, {0, 0, 0}}}));
    ExpectSameSite(site, odd);
}

TEST_F(SiteDialogsWithPlaces, ManualEntryMakesATypedSite) {
    ASSERT_TRUE(WriteStore(TwoSites()));
    LocationRecord site = home_;
    RunSites(&site, [] {
        // Manual entry takes three dialogs: Add opens the places, its button leads on to the
        // typing form, and OK there appends the site. With nothing typed the form's defaults are
        // stored.
        ScriptClick("LocDlg", kLocAddId);
        ScriptClick("PlacesDlg", kPlacesManualEntryId);
        ScriptClick("LocManDlg", IDOK);
        ScriptCall([] { EXPECT_EQ(LocationContext->manualEntry, 0u); });  // used up
        ScriptClick("LocDlg", IDOK);
    });
    const LocationRecord manual = MakeSite("New Location", 0.0, 0.0, 0.0, 6.5, 0.0);
    ExpectSameSite(site, manual);
    EXPECT_EQ(StoredBytes(), StoreBytes({{home_, {2, 0, 0}}, {dark_, {3, 1, 0}}, {manual, {0, 0, 0}}}));
}

// ---- Deleting ----

TEST_F(SiteDialogs, DeletingTheLastFavouriteSelectsTheOneAbove) {
    ASSERT_TRUE(WriteStore(TwoSites()));
    LocationRecord site = camp_;
    RunSites(&site, [] {
        // Camp was appended at the opening as row 2 and is selected. With no row below to move up,
        // the selection goes to row 1, and OK then saves Dark Site from its fields.
        ScriptClick("LocDlg", kLocDeleteId);  // no event files: no question
        ScriptCall([] {
            EXPECT_EQ(ListRows("LocDlg", kLocFavoritesId), (std::vector<std::string>{"Home", "Dark Site"}));
            EXPECT_EQ(ListSelection("LocDlg", kLocFavoritesId), 1);
            EXPECT_EQ(Text(kLocUnitLinkId), "feet");
        });
        ScriptClick("LocDlg", IDOK);
    });
    EXPECT_TRUE(RecordedMessageBoxes().empty());
    ExpectSameSite(site, darkSaved_);
    // The file keeps its length: the deleted slot stays as a stale tail.
    EXPECT_EQ(StoredBytes(), StoreBytes(2, {{home_, {2, 0, 0}}, {darkSaved_, {3, 1, 0}}, {camp_, {0, 0, 0}}}));
}

TEST_F(SiteDialogs, DeletingTheOnlyFavouriteLeavesNoSelectionAndOkReturnsItsData) {
    // No store is written first, so the opening makes one that holds Camp alone.
    LocationRecord site = camp_;
    INT_PTR result = RunSites(&site, [] {
        // This edit must vanish with the entry: neither the returned site nor the stale bytes in
        // the file may show 77 m.
        ScriptType("LocDlg", kLocElevationId, "77");
        ScriptPress("LocDlg", kLocFavoritesId, "delete");  // the Delete key of the list
        ScriptCall([] {
            EXPECT_TRUE(ListRows("LocDlg", kLocFavoritesId).empty());
            EXPECT_EQ(ListSelection("LocDlg", kLocFavoritesId), -1);
            EXPECT_EQ(LocationContext->favoriteIndex, -1);
        });
        ScriptClick("LocDlg", IDOK);
    });
    EXPECT_EQ(result, 1);
    ExpectSameSite(site, camp_);  // the entry as read back before the deletion
    // The count drops to 0 while the entry's bytes stay in the file, still with the 10 m they had
    // at the opening.
    EXPECT_EQ(StoredBytes(), StoreBytes(0, {{camp_, {0, 0, 0}}}));
}

TEST_F(SiteDialogs, ASiteWithEventFilesIsDeletedOnlyAfterYes) {
    ASSERT_TRUE(WriteStore(TwoSites()));
    // An event file of the site is what makes Delete ask. The first answer is No and must leave
    // both rows in place; the second deletes the entry and the file.
    const std::string events = WriteEvents(home_);
    LocationRecord site = home_;
    RunSites(&site, [] {
        ScriptClick("LocDlg", kLocDeleteId);
        ScriptAnswerBox("Delete Location", IDNO, "all associated events");
        ScriptCall([] { EXPECT_EQ(ListRows("LocDlg", kLocFavoritesId).size(), 2u); });
        ScriptClick("LocDlg", kLocDeleteId);
        ScriptAnswerBox("Delete Location", IDYES);
        ScriptCall([] {
            EXPECT_EQ(ListRows("LocDlg", kLocFavoritesId), (std::vector<std::string>{"Dark Site"}));
            // The row number stays at 0, where Dark Site has moved up.
            EXPECT_EQ(ListSelection("LocDlg", kLocFavoritesId), 0);
        });
        ScriptClick("LocDlg", IDOK);
    });
    ASSERT_EQ(BoxCount("Delete Location"), 2u);
    const MessageBoxRecord& box = RecordedMessageBoxes()[0];
    EXPECT_EQ(box.text, "Are you sure you want to delete this location and all associated events?");
    EXPECT_EQ(box.flags & MB_TYPEMASK, static_cast<UINT>(MB_YESNO));
    EXPECT_EQ(box.flags & MB_ICONMASK, static_cast<UINT>(MB_ICONEXCLAMATION));
    EXPECT_FALSE(fs::exists(events));
    // The deletion copies Dark Site down into the first slot and lowers the count to 1, leaving
    // its old bytes behind as a tail. OK then saves the first slot from the fields, so the two
    // copies differ: about 1523.93 m in front, 1524 m in the tail.
    EXPECT_EQ(StoredBytes(), StoreBytes(1, {{darkSaved_, {3, 1, 0}}, {dark_, {3, 1, 0}}}));
}

TEST_F(SiteDialogs, AFailedStoreDeletionKeepsTheEventFiles) {
    ASSERT_TRUE(WriteStore(TwoSites()));
    const std::string before = StoredBytes();
    const std::string events = WriteEvents(home_);
    LocationRecord site = home_;
    RunSites(&site, [] {
        // Reading the selection opens and closes the store (2 calls), the
        // deletion opens it (1): the 4th write-side call is the deletion's first write.
        ScriptCall([] { StoreFaultArm(4, kStoreFaultSingle, 0); });
        ScriptClick("LocDlg", kLocDeleteId);
        ScriptAnswerBox("Delete Location", IDYES);
        ScriptCall([] {
            EXPECT_EQ(StoreFaultFired(), 1);
            // Must be reset before Cancel, which puts the backup back and has to be able to write.
            StoreFaultReset();
            EXPECT_EQ(ListRows("LocDlg", kLocFavoritesId).size(), 2u);
        });
        ScriptClick("LocDlg", IDCANCEL);
    });
    // The entry is removed from the store before any event file is touched, so a failure there
    // leaves the site together with its events.
    EXPECT_TRUE(fs::exists(events));
    EXPECT_EQ(StoredBytes(), before);
    EXPECT_EQ(BoxCount(kNoctivueMessage), 0u);
}

TEST_F(SiteDialogs, EventFilesThatCannotBeRemovedAreReportedAndTheSiteGoes) {
    ASSERT_TRUE(WriteStore(TwoSites()));
    // A folder with a file in it stands where the event file would be.
    const std::string events = EventFilePath(&home_, kEventSetAlmanac);
    // A folder that is not empty cannot be removed like a file. That makes the removal fail on
    // purpose while the path still counts as an event file of Home, so the question comes up first
    // and the report after it.
    ASSERT_TRUE(ferrimo::test::WriteFileBytes(fs::path(events) / "held", "x"));
    LocationRecord site = home_;
    RunSites(&site, [] {
        ScriptClick("LocDlg", kLocDeleteId);
        ScriptAnswerBox("Delete Location", IDYES);
        ScriptAnswerBox(kNoctivueMessage, IDOK, "could not be deleted");
        ScriptClick("LocDlg", IDOK);
    });
    ASSERT_EQ(BoxCount(kNoctivueMessage), 1u);
    const MessageBoxRecord& box = RecordedMessageBoxes().back();
    EXPECT_EQ(box.text, "Some event files of this location could not be deleted.");
    EXPECT_EQ(box.flags & MB_ICONMASK, static_cast<UINT>(MB_ICONEXCLAMATION));
    // The order is store first, events second: when the report appears the entry is already gone,
    // and it is not brought back.
    EXPECT_EQ(StoredBytes(), StoreBytes(1, {{darkSaved_, {3, 1, 0}}, {dark_, {3, 1, 0}}}));
}

TEST_F(SiteDialogs, CancelBringsBackTheDeletedSiteButNotItsEvents) {
    ASSERT_TRUE(WriteStore(TwoSites()));
    const std::string events = WriteEvents(home_);
    LocationRecord site = camp_;  // appended at the opening, before the backup
    INT_PTR result = RunSites(&site, [] {
        ScriptSelectRow("LocDlg", kLocFavoritesId, 0);
        ScriptClick("LocDlg", kLocDeleteId);
        ScriptAnswerBox("Delete Location", IDYES);
        // Escape takes the Cancel path, so the result is 0 and the caller's record stays as it was
        // passed in.
        ScriptKey("LocDlg", "escape");
    });
    EXPECT_EQ(result, 0);
    ExpectSameSite(site, camp_);
    EXPECT_EQ(StoredBytes(), StoredBytes(kLocationBackupPath));
    // The backup was taken after Camp had been appended, so all three sites return. It covers the
    // store alone, which is why the event file stays deleted.
    EXPECT_EQ(StoredBytes(), StoreBytes({{home_, {2, 0, 0}}, {dark_, {3, 1, 0}}, {camp_, {0, 0, 0}}}));
    EXPECT_FALSE(fs::exists(events));
}

TEST_F(SiteDialogs, ClosingTheWindowActsAsCancel) {
    ASSERT_TRUE(WriteStore(TwoSites()));
    LocationRecord site = home_;
    INT_PTR result = RunSites(&site, [] {
        ScriptType("LocDlg", kLocElevationId, "999");
        ScriptSelectRow("LocDlg", kLocFavoritesId, 1);  // writes Home with 999 m
        // By now the store holds the 999 m, so closing the window has to restore the backup and
        // not merely skip a last save.
        ScriptClose("LocDlg");
    });
    EXPECT_EQ(result, 0);
    ExpectSameSite(site, home_);
    EXPECT_EQ(StoredBytes(), StoreBytes(TwoSites()));
}

// ---- The site editor ----

TEST_F(SiteDialogs, EditorOkNeedsANameAndPositionsThatParse) {
    ASSERT_TRUE(WriteStore(TwoSites()));
    const std::string before = StoredBytes();
    LocationRecord site = camp_;
    // Code 4 (PST) and feet. The named zone wins over the record's own offset of +1, so the field
    // shows -8.
    LocationExtra extra{4, 1, 0};
    INT_PTR result = RunEditor(&site, &extra, [] {
        ScriptSnapshot("LocEditDlg", SnapshotPath("loceditdlg-opening"));
        ScriptCall([] {
            EXPECT_EQ(DialogCaption("LocEditDlg"), "Edit Observing Site");
            EXPECT_EQ(ControlText("LocEditDlg", kLocEditNameId), "Camp");
            EXPECT_EQ(ControlText("LocEditDlg", kLocEditLongitudeId), DegMinSec(110.5));
            // 10 x 3.281 = 32.81, rounded to the nearest whole foot.
            EXPECT_EQ(ControlText("LocEditDlg", kLocEditElevationId), "33");   // 10 m in feet
            EXPECT_EQ(ControlText("LocEditDlg", kLocEditZoneOffsetId), "-8");  // PST
            EXPECT_FALSE(ControlEnabled("LocEditDlg", kLocEditZoneOffsetId));
        });
        // The unit link shows every field again: first the unit, then the typing.
        ScriptClick("LocEditDlg", kLocEditUnitLinkId);
        ScriptExpect("LocEditDlg", kLocEditElevationId, "text", "10");
        ScriptClear("LocEditDlg", kLocEditNameId);
        // An empty name and a longitude that does not parse are refused with the same message, and
        // the editor stays open each time, so the script can go on typing into it.
        ScriptClick("LocEditDlg", IDOK);
        ScriptAnswerBox(kNoctivueMessage, IDOK, "Error in data format");
        ScriptType("LocEditDlg", kLocEditNameId, "Camp Two");
        ScriptType("LocEditDlg", kLocEditLongitudeId, "abc");
        ScriptClick("LocEditDlg", IDOK);
        ScriptAnswerBox(kNoctivueMessage, IDOK, "Error in data format");
        // 111 degrees 15 minutes is 111 + 15 / 60 = 111.25 degrees.
        ScriptType("LocEditDlg", kLocEditLongitudeId, "111 15");
        ScriptType("LocEditDlg", kLocEditLatitudeId, "-20.5");
        ScriptType("LocEditDlg", kLocEditElevationId, "1200");
        // Comes before the offset is typed, because the PST row keeps that field disabled.
        ScriptSelectRowText("LocEditDlg", kLocEditZoneComboId, "GMT+");
        ScriptType("LocEditDlg", kLocEditZoneOffsetId, "+9.5");
        ScriptCheck("LocEditDlg", kLocEditDaylightId);
        ScriptClick("LocEditDlg", IDOK);
    });
    EXPECT_EQ(result, 1);
    ASSERT_EQ(BoxCount(kNoctivueMessage), 2u);
    EXPECT_EQ(RecordedMessageBoxes()[0].flags & MB_ICONMASK, static_cast<UINT>(MB_ICONEXCLAMATION));
    LocationRecord expected = camp_;
    // Nine bytes: eight letters and the terminating NUL.
    std::memcpy(expected.name, "Camp Two", 9);
    expected.longitude = SiteRadians(111.25);
    expected.latitude = SiteRadians(-20.5);
    expected.elevation = 1200.0;
    expected.zone = 9.5;
    expected.dst.mode = 1;
    ExpectSameSite(site, expected);  // derived fields are the caller's to recompute
    EXPECT_EQ(+extra.zoneNameCode, 0);
    EXPECT_EQ(+extra.elevationFeet, 0);
    EXPECT_EQ(StoredBytes(), before);  // the editor never writes the store
}

TEST_F(SiteDialogsWithPlaces, EditorFindNewTakesThePlaceAndWritesNothing) {
    ASSERT_TRUE(WriteStore(TwoSites()));
    const std::string before = StoredBytes();
    LocationRecord site = camp_;
    LocationExtra extra{0, 1, 0};
    INT_PTR result = RunEditor(&site, &extra, [] {
        ScriptClick("LocEditDlg", kLocEditFindNewId);
        ScriptTreeExpand("PlacesDlg", kPlacesTreeId, "North America");
        ScriptTreeExpand("PlacesDlg", kPlacesTreeId, "North America/United States");
        ScriptTreeSelect("PlacesDlg", kPlacesTreeId, "North America/United States/Texas");
        ScriptListViewClick("PlacesDlg", kPlacesListId, 0);
        ScriptClick("PlacesDlg", IDOK);
        ScriptExpect("LocEditDlg", kLocEditNameId, "text", "Fort Davis, Jeff Davis Co Texas");
        ScriptClick("LocEditDlg", IDOK);
    });
    EXPECT_EQ(result, 1);
    // The place replaces the whole site: Camp's magnitude 5.0 becomes 6.5, and the offset is the
    // -6.0 of zone code 2 rather than the place's own -5.0. The unit goes from feet back to
    // metres.
    ExpectSameSite(site, MakeSite("Fort Davis, Jeff Davis Co Texas", 103.90, 30.60, 0.0, 6.5, -6.0));
    EXPECT_EQ(+extra.zoneNameCode, 2);
    EXPECT_EQ(+extra.elevationFeet, 0);
    EXPECT_EQ(StoredBytes(), before);
}

TEST_F(SiteDialogs, AddToFavoritesRefusesAStoredNameWithOtherData) {
    ASSERT_TRUE(WriteStore(TwoSites()));
    LocationRecord site = home_;
    // In radians, about 206 seconds of arc, which is far enough to count as different data under
    // the same name.
    site.latitude += 0.001;
    LocationExtra extra{};
    INT_PTR result = RunEditor(&site, &extra, [] {
        ScriptClick("LocEditDlg", kLocEditAddFavoriteId);
        ScriptAnswerBox(kNoctivueMessage, IDOK, "different data");
        // The refusal must not close the editor; the later Cancel is what ends it, with 0.
        ScriptExpect("LocEditDlg", kNoControl, "open");
        ScriptClick("LocEditDlg", IDCANCEL);
    });
    EXPECT_EQ(result, 0);
    ASSERT_EQ(RecordedMessageBoxes().size(), 1u);
    EXPECT_EQ(RecordedMessageBoxes()[0].text,
              "An entry already exists for this location with different data.\r\nIf you wish a second entry for "
              "this location in the favorites list you must modify the name.");
    EXPECT_EQ(RecordedMessageBoxes()[0].flags & MB_ICONMASK, static_cast<UINT>(MB_ICONINFORMATION));
    EXPECT_EQ(StoredBytes(), StoreBytes(TwoSites()));
}

TEST_F(SiteDialogs, AddToFavoritesReturnsTwoAfterTheFavouritesDialog) {
    for (int answer : {IDCANCEL, IDOK}) {
        ASSERT_TRUE(WriteStore(TwoSites()));
        LocationRecord site = camp_;
        LocationExtra extra{0, 0, 0};
        // The result 2 tells the caller that the favourites dialog has been shown, whichever
        // button closed it. Both answers are run, each on a store written anew so that Camp is
        // appended again.
        INT_PTR result = RunEditor(&site, &extra, [answer] {
            ScriptClick("LocEditDlg", kLocEditAddFavoriteId);
            // The favourites dialog opens once the editor has closed.
            ScriptCall([] {
                EXPECT_EQ(FindScriptDialog("LocEditDlg"), nullptr);
                EXPECT_EQ(ListRows("LocDlg", kLocFavoritesId), (std::vector<std::string>{"Home", "Dark Site", "Camp"}));
                EXPECT_EQ(ListSelection("LocDlg", kLocFavoritesId), 2);
            });
            ScriptClick("LocDlg", answer);
        });
        EXPECT_EQ(result, 2) << answer;
        ExpectSameSite(site, camp_);
        // Appended with a cleared extra, before the backup: Cancel keeps it.
        EXPECT_EQ(StoredBytes(), StoreBytes({{home_, {2, 0, 0}}, {dark_, {3, 1, 0}}, {camp_, {0, 0, 0}}}));
        EXPECT_EQ(LocationContext, nullptr);
    }
}

// ---- Launchers and help ----

TEST_F(SiteDialogs, LaunchersGiveZeroWhenNoContextCanBeMade) {
    ASSERT_TRUE(WriteStore(TwoSites()));
    LocationRecord site = camp_;
    LocationExtra extra{};
    // Makes the launcher's allocation fail, so no context exists and no dialog opens. It is armed
    // again for the second launcher and switched off with 0 before the dialogs that must work.
    FailAllocationAfter(1);
    EXPECT_EQ(RunLocDlg(nullptr, ProgramInstance(), &site), 0);
    FailAllocationAfter(1);
    EXPECT_EQ(RunLocEditDlg(nullptr, ProgramInstance(), &site, &extra), 0);
    FailAllocationAfter(0);
    EXPECT_EQ(StoredBytes(), StoreBytes(TwoSites()));  // nothing shown, nothing appended
    // A launcher called while a site dialog is open does nothing either.
    int inner = -1, innerEdit = -1;
    RunSites(&site, [&] {
        ScriptCall([&] {
            LocationRecord other = home_;
            LocationExtra otherExtra{};
            // Both dialogs share the one global LocationContext. A nested launcher must return
            // without replacing or freeing the context of the dialog that is open.
            inner = RunLocDlg(nullptr, ProgramInstance(), &other);
            innerEdit = RunLocEditDlg(nullptr, ProgramInstance(), &other, &otherExtra);
            EXPECT_NE(LocationContext, nullptr);
        });
        ScriptClick("LocDlg", IDOK);
    });
    EXPECT_EQ(inner, 0);
    EXPECT_EQ(innerEdit, 0);
    // Every local block is freed again, after the failed launches as well as after the nested
    // ones.
    EXPECT_EQ(LiveLocalBlocks(), 0);
}

TEST_F(SiteDialogs, HelpButtonsAndContextHelp) {
    ASSERT_TRUE(WriteStore(TwoSites()));
    LocationRecord site = home_;
    LocationExtra extra{};
    RunSites(&site, [] {
        // The recorded calls are compared by position with the expected list below, so a help step
        // added or moved here needs the same change there. Cancel steps and plain openings record
        // nothing.
        ScriptClick("LocDlg", IDHELP);
        ScriptHelp("LocDlg", kLocElevationId);
        ScriptHelp("LocDlg", kLocFavoritesId);
        ScriptHelp("LocDlg", 65535);  // a control that is never addressed
        ScriptCheck("LocDlg", kLocDstRulesId);
        ScriptHelp("DSDlg", kDstShiftId);
        ScriptHelp("DSDlg", kDstStartHourUnitsId);
        ScriptHelp("DSDlg", kDstEndHourUnitsId);
        ScriptClick("DSDlg", IDCANCEL);
        ScriptClick("LocDlg", kLocAddId);
        ScriptClick("PlacesDlg", IDHELP);
        ScriptClick("PlacesDlg", kPlacesManualEntryId);
        ScriptClick("LocManDlg", IDHELP);
        ScriptClick("LocManDlg", IDCANCEL);
        ScriptClick("PlacesDlg", IDCANCEL);
        ScriptClick("LocDlg", kLocEditId);
        ScriptClick("LocManDlg", IDHELP);
        ScriptClick("LocManDlg", IDCANCEL);
        ScriptClick("LocDlg", kLocMagnitudeLinkId);
        ScriptClick("MagDlg", IDHELP);
        ScriptClick("MagDlg", IDCANCEL);
        ScriptClick("LocDlg", IDCANCEL);
    });
    RunEditor(&site, &extra, [] {
        ScriptClick("LocEditDlg", IDHELP);
        ScriptHelp("LocEditDlg", kLocEditElevationId);
        ScriptClick("LocEditDlg", IDCANCEL);
    });
    const std::vector<HelpRecord>& calls = RecordedHelpCalls();
    // Help buttons send HELP_CONTEXT with a topic number. Context help on a control sends
    // HELP_WM_HELP with the whole table, from which the control's own topic is looked up.
    struct Expected {
        UINT command;
        DWORD context;  // HELP_CONTEXT: the topic
        DWORD control;  // HELP_WM_HELP: the control whose context the table gives
    };
    const Expected expected[] = {
        {HELP_CONTEXT, 16013, 0},    {HELP_WM_HELP, 10180, 2508}, {HELP_WM_HELP, 10130, 2511}, {HELP_CONTENTS, 0, 0},
        {HELP_WM_HELP, 10270, 2531}, {HELP_WM_HELP, 10280, 2545}, {HELP_WM_HELP, 10290, 2537}, {HELP_CONTEXT, 16014, 0},
        {HELP_CONTEXT, 16015, 0},    {HELP_CONTEXT, 16015, 0},    {HELP_CONTEXT, 16024, 0},    {HELP_CONTEXT, 18380, 0},
        {HELP_WM_HELP, 0, 0},  // the editor's controls are not in the table
    };
    // Asserted before the loop, which indexes both lists with the same counter.
    ASSERT_EQ(calls.size(), std::size(expected));
    for (std::size_t i = 0; i < calls.size(); ++i) {
        EXPECT_EQ(calls[i].command, expected[i].command) << i;
        if (expected[i].command == HELP_CONTEXT) {
            EXPECT_EQ(calls[i].data, expected[i].context) << i;
        }
        if (expected[i].command == HELP_WM_HELP) {
            // 60 values are 30 pairs of control and topic; the closing zero pair is not part of
            // the recorded table.
            EXPECT_EQ(calls[i].table, std::vector<DWORD>(LocationHelpTable, LocationHelpTable + 60)) << i;
            // A control of 0 marks the editor's entry, which has no topic to look up.
            if (expected[i].control) {
                EXPECT_EQ(ResolvedHelpContext(calls[i], expected[i].control), expected[i].context) << i;
            }
        }
    }
}

TEST(LocationHelpTable, PairsEndWithZero) {
    // WinHelp reads the table as pairs of control and topic until it meets a zero control. The
    // pair at 60 and 61 ends it, and a zero at an earlier even index would hide the pairs after
    // it.
    EXPECT_EQ(LocationHelpTable[60], 0u);
    EXPECT_EQ(LocationHelpTable[61], 0u);
    for (int i = 0; i < 60; i += 2) EXPECT_NE(LocationHelpTable[i], 0u) << i;
}

}  // namespace

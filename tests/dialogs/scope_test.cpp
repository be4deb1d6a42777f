// The telescope dialogs driven through their templates by the scripted user:
// an empty store and the new telescope made by hand or from the catalog,
// the editor's units, typed values, labels and finder, reordering past
// binoculars, Delete, the eyepiece checks of Report and Done, Cancel's
// restore, a store that does not open, the eyepiece assignment applied to
// the telescope, the one-record editor, the launchers and help.
#include "dialogs/scope.h"

#include <gtest/gtest.h>

#include <cmath>
#include <cstring>
#include <string>
#include <tuple>
#include <vector>

#include "dialogs/instcharts.h"
#include "dialogs/report.h"
#include "platform/kernel/memory_inspect.h"
#include "platform/script/commonctl_script.h"
#include "platform/script/dlgscript.h"
#include "platform/user/winuser_inspect.h"
#include "resources/scope_dialogs.h"
#include "tests/controls/testdialog.h"
#include "tests/dialogs/scope_support.h"
#include "tests/fixtures/store_samples.h"
#include "tools/writers/nv2_seed.h"

using namespace ferrimo::test;

namespace {

// The dialog names pick the window each script step acts on. kMessage does the same for message
// boxes, and is also the exact title that ReportAndDoneNeedEyepieces expects on the box from Done.
constexpr const char* kDlg = "ScopeDlg";
constexpr const char* kEditDlg = "ScopeEditDlg";
constexpr const char* kSelectDlg = "ScopeSelectDlg";
constexpr const char* kMessage = "Noctivue Message";

// The controls that EnableScopeFields switches.
const std::vector<int> kEditingControls = {
    6031, 6023, 6039, 6033, 6008, 6015, 6016, 6017, 6035, 6034, 6030, 6029, 6005, 6006, 6002,
    6001, 6000, 6003, 6028, 6007, 6009, 6037, 6036, 6025, 6032, 6019, 6018, 6010, 6011, 6012,
};

// The "Enter Manually" telescope as the store holds it, laid out by the
// fixture writer.
InstrumentFixture ManualTelescope(uint16_t id) {
    // Expected values are written out here instead of being taken from InitDefaultTelescope, so
    // the byte comparison has a second source. A field not set below stays as the zero-filled
    // fixture leaves it, and a new default in the dialog code has to be repeated here.
    InstrumentFixture f;
    f.id = id;
    f.kind = 0;
    f.name = "New Scope -- enter name";
    f.zeroed = true;
    f.opticsCount = 2;
    f.displayUnit = 0;
    f.mount = 1;
    f.reflexSight = 0;
    f.defaultEyepiece = 0;
    // Each angle is multiplied in double and narrowed to float once. The comparison is byte for
    // byte, so a different order of rounding could change the last bit and fail the test.
    f.rings = std::vector<float>{static_cast<float>(0.5 * kDegToRad), static_cast<float>(2.0 * kDegToRad),
                                 static_cast<float>(4.0 * kDegToRad)};
    OpticsFixture main;
    main.type = 2;
    // One inch each, stored in mm: 25.4 / 25.4 gives the ratio 1.0. With displayUnit 0 the editor
    // shows both lengths as "1.0".
    main.aperture = 25.4;
    main.focalLength = 25.4;
    main.focalRatio = 1.0;
    main.condition = 0.5;
    main.name = "Main Scope";
    f.mainOptics = main;
    OpticsFixture finder;
    finder.type = 1;
    // 1.18 inches is 29.972 mm, which the editor shows as "30.0": the finder aperture appears in
    // mm even while the main optics are shown in inches. The true field is not set here, and the
    // editor then shows "5.0\xB0".
    finder.aperture = 1.18 * 25.4;
    finder.focalLength = 6.0 * 25.4;
    finder.focalRatio = 6.0 / 1.18;
    finder.condition = 1.0;
    finder.name = "Finder";
    finder.magnification = 6.0;
    f.finderOptics = finder;
    return f;
}

// A telescope with one eyepiece (so Done accepts it).
InstrumentFixture Telescope(uint16_t id, const std::string& name) {
    // Main optics only, since no finder is passed, so opticsCount is 1. Through its one slot the
    // magnification is 1200 / 25 = 48. Tests that need a telescope without eyepieces call
    // ScopeRecord directly.
    return ScopeRecord(id, name, ScopeOptics(200.0, 1200.0, {Slot("Plossl 25mm", 25.0, 52.0, 3)}));
}

// Tests queue their script steps first and then call Run, which plays them against the open
// dialog. Checks on the live dialog or on TelescopeDialogContext therefore sit inside ScriptCall,
// while checks after Run see the closed state, with the context gone. Lambdas that capture locals
// by reference depend on Run being called in the same test body, before those locals go out of
// scope.
class ScopeDialogs : public SetupDialogTest {
protected:
    // gtest builds a new fixture object for each test, but the dialogs' own globals live as long
    // as the process. They are put back here so that one test does not inherit state from another;
    // the printer handle test, for one, counts on the first Run of a test behaving like the first
    // of the program.
    void SetUp() override {
        SetupDialogTest::SetUp();
        ResetScopeDialogsForTest();
        ResetEyepieceDialogsForTest();
        ResetInstrumentChartsForTest();
    }
    void Run() { RunScopeDlg(nullptr, ProgramInstance()); }
};

TEST_F(ScopeDialogs, AnEmptyStoreDisablesTheEditorAndNewMakesTheTelescopeByHand) {
    const std::string snapshot = SnapshotPath("scope-dlg-empty.png");
    const std::string selectSnapshot = SnapshotPath("scope-select-dlg.png");
    ScriptCall([] {
        EXPECT_EQ(DialogCaption(kDlg), "FavoriteTelescopes");
        // Opening the dialog without a store creates one: four zero bytes, the header alone. The
        // record count is the u16 at offset 2, and the records follow at offset 4.
        EXPECT_EQ(ReadFileBytes("user/instr.bin"), std::string(4, '\0'));
        // The id is streamed into each expectation so that a failure names the control, which the
        // loop would otherwise hide.
        for (int id : kEditingControls) EXPECT_FALSE(ControlEnabled(kDlg, id)) << id;
        EXPECT_TRUE(ControlEnabled(kDlg, kScopeNewId));
        EXPECT_TRUE(ControlHasFocus(kDlg, IDOK));
    });
    ScriptSnapshot(kDlg, snapshot);
    ScriptClick(kDlg, kScopeNewId);
    ScriptCall([] {
        EXPECT_EQ(DialogCaption(kSelectDlg), "New Telescope");
        // No catalog: only the row made by hand, and no row chosen yet.
        EXPECT_EQ(ListRows(kSelectDlg, kScopeSelectListId), std::vector<std::string>{"Enter Manually"});
        EXPECT_EQ(ListSelection(kSelectDlg, kScopeSelectListId), -1);
    });
    ScriptSnapshot(kSelectDlg, selectSnapshot);
    ScriptSelectRow(kSelectDlg, kScopeSelectListId, 0);
    ScriptClick(kSelectDlg, IDOK);
    ScriptCall([] {
        // Appended as built: byte for byte the default telescope of that name.
        EXPECT_TRUE(SameBytes(ReadFileBytes("user/instr.bin"), InstrumentStoreBytes(1, {ManualTelescope(1)})));
        // The same record checked from the other side: built by InitDefaultTelescope and compared
        // with the stored bytes after the 4-byte header. The id is set by hand because New gives
        // the record its number in the store.
        InstrumentRecord built;
        InitDefaultTelescope(&built, "New Scope -- enter name");
        built.id = 1;
        EXPECT_TRUE(SameBytes(CountedPart(1).substr(4), BytesOfRecord(built)));
        // Enabled again, but the ring edits of a reflex sight that is off.
        for (int id : kEditingControls)
            EXPECT_EQ(ControlEnabled(kDlg, id), id != kRing1Id && id != kRing2Id && id != kRing3Id) << id;
        EXPECT_EQ(ListRows(kDlg, kScopeListControlId), std::vector<std::string>{"New Scope -- enter name"});
        EXPECT_EQ(ListSelection(kDlg, kScopeListControlId), 0);
        EXPECT_EQ(ControlText(kDlg, kScopeApertureId), "1.0");
        EXPECT_EQ(ControlText(kDlg, kApertureUnitLabelId), "(inches)");
        EXPECT_EQ(ControlText(kDlg, kScopeFocalLengthId), "1.0");
        EXPECT_EQ(ControlText(kDlg, kScopeFocalRatioId), "1.0");
        EXPECT_EQ(ControlText(kDlg, kScopeMountLabelId), "Equatorial");
        // The type combo's row is the stored type less one: type 2 is row 1 here, and choosing row
        // 2 in the editor test stores type 3.
        EXPECT_EQ(ListSelection(kDlg, kScopeTypeId), 1);       // reflector
        EXPECT_EQ(ListSelection(kDlg, kScopeConditionId), 2);  // 0.5: a little dirty
        EXPECT_EQ(ControlChecked(kDlg, kMagnifyingFinderId), BST_CHECKED);
        EXPECT_EQ(ControlText(kDlg, kFinderMagnificationId), "6.0");
        EXPECT_EQ(ControlText(kDlg, kFinderApertureId), "30.0");
        EXPECT_EQ(ControlText(kDlg, kFinderFieldId), "5.0\xB0");
        EXPECT_EQ(ControlChecked(kDlg, kReflexSightId), BST_UNCHECKED);
        EXPECT_FALSE(ControlEnabled(kDlg, kRing1Id));
        EXPECT_TRUE(ListRows(kDlg, kScopeEyepieceComboId).empty());
        // Without eyepieces there is no slot to view through, so the slot index is -1 and not 0.
        EXPECT_EQ(TelescopeDialogContext->eyepieceSlot, -1);
    });
    // The only telescope deleted: the editor is disabled again. New with OK
    // and no row chosen, while no telescope is selected, makes it by hand.
    ScriptClick(kDlg, kScopeDeleteId);
    ScriptExpect(kDlg, kScopeNameId, "disabled");
    ScriptExpect(kDlg, IDOK, "focus");
    ScriptClick(kDlg, kScopeNewId);
    ScriptClick(kSelectDlg, IDOK);
    ScriptCall([] {
        // The new telescope gets id 2 although the store is empty again: the number of a deleted
        // telescope is not handed out a second time. The first argument of InstrumentStoreBytes is
        // likewise 2 while only one record follows, so it follows the ids and not the count.
        InstrumentFixture second = ManualTelescope(2);
        EXPECT_TRUE(SameBytes(CountedPart(1), InstrumentStoreBytes(2, {second})));
        EXPECT_EQ(ControlText(kDlg, kScopeNameId), "New Scope -- enter name");
    });
    ScriptClick(kDlg, IDCANCEL);
    Run();
    EXPECT_EQ(TelescopeDialogContext, nullptr);
    // Cancel put back the store created empty at the opening.
    EXPECT_EQ(ReadFileBytes("user/instr.bin"), std::string(4, '\0'));
    EXPECT_TRUE(IsPngFile(snapshot));
    EXPECT_TRUE(IsPngFile(selectSnapshot));
}

TEST_F(ScopeDialogs, ACatalogRowBuildsTheTelescopeAndOkWithoutARowCopiesTheSelectedOne) {
    std::vector<TelescopeCatalogFixture> catalog = DefaultTelescopeCatalog();
    // Longer than the 32-byte name field. The selection list shows it whole, while the telescope
    // built from it keeps 31 characters and the terminator, ending in "80/600 w".
    catalog[0].name = "Apochromatic Refractor 80/600 with a long name";
    // A count far beyond the records: the rows stop at the first that does not read.
    ASSERT_TRUE(WriteTelescopeCatalog("scopes.bin", catalog, 1000000));
    WriteStore(1, {Telescope(1, "Dob")});
    ScriptClick(kDlg, kScopeNewId);
    ScriptCall([] {
        EXPECT_EQ(ListRows(kSelectDlg, kScopeSelectListId),
                  (std::vector<std::string>{"Enter Manually", "Apochromatic Refractor 80/600 with a long name",
                                            "Newtonian 150/750", "Schmidt-Cassegrain 203/2032"}));
    });
    // Each choice rebuilds the telescope; a double click also presses OK.
    ScriptSelectRow(kSelectDlg, kScopeSelectListId, 2);
    // Row 0 is "Enter Manually", so row 1 is catalog[0]. Row 2 was chosen just before, and the
    // checks below show that nothing of the Newtonian stays in the record.
    ScriptDoubleClickRow(kSelectDlg, kScopeSelectListId, 1);
    ScriptCall([] {
        EXPECT_EQ(ListRows(kDlg, kScopeListControlId),
                  (std::vector<std::string>{"Dob", "Apochromatic Refractor 80/600 w"}));
        EXPECT_EQ(ListSelection(kDlg, kScopeListControlId), 1);
        const InstrumentRecord stored = StoredRecord(1);
        EXPECT_STREQ(stored.name, "Apochromatic Refractor 80/600 w");
        EXPECT_EQ(stored.id, 2);
        EXPECT_EQ(stored.mount, 0);
        EXPECT_EQ(stored.mainOptics.opticsType, 1);
        // The doubles are copied into locals because the gtest macros take their operands by
        // reference, and a reference needs an aligned double, which a field inside a file record
        // need not be.
        const double aperture = stored.mainOptics.aperture;
        const double focalLength = stored.mainOptics.focalLength;
        // The catalog's mm go through inches and back: 0.03937 x 25.4 is 0.999998, so 80 mm is
        // stored as about 79.99984. Comparing with a plain 80.0 would fail.
        EXPECT_DOUBLE_EQ(aperture, 80.0 * 0.03937 * 25.4);
        EXPECT_DOUBLE_EQ(focalLength, 600.0 * 0.03937 * 25.4);
        EXPECT_EQ(stored.opticsCount, 2);
        EXPECT_STREQ(stored.finderOptics.name, "Finder");
    });
    // OK without a row while a telescope is selected: New appends a copy of it.
    ScriptClick(kDlg, kScopeNewId);
    ScriptClick(kSelectDlg, IDOK);
    ScriptCall([] {
        EXPECT_EQ(ListRows(kDlg, kScopeListControlId).size(), 3u);
        // The telescope added by the double click is the selected one, so it is the one copied.
        // Only the id may differ: it is checked as 3, then set to 2 so that the remaining bytes
        // can be compared with record 1 in one go.
        InstrumentRecord copy = StoredRecord(2);
        EXPECT_EQ(copy.id, 3);
        copy.id = 2;
        EXPECT_TRUE(SameBytes(BytesOfRecord(copy), BytesOfRecord(StoredRecord(1))));
    });
    // Cancel in ScopeSelectDlg appends nothing.
    ScriptClick(kDlg, kScopeNewId);
    ScriptClick(kSelectDlg, IDCANCEL);
    ScriptExpect(kDlg, kScopeListControlId, "rows", "", 3);
    ScriptClick(kDlg, IDCANCEL);
    Run();
}

TEST_F(ScopeDialogs, TheEditorShowsTheDisplayUnitAndKeepsRatioOrAperture) {
    // 254 mm and 2540 mm are 10 and 100 inches, which makes the expected texts easy to follow. The
    // finder's field of 0.1 degrees is about 0.0017 radian, below the 0.01 limit, so that the 5
    // degree fallback is shown.
    InstrumentFixture scope = ScopeRecord(1, "Big Dob", ScopeOptics(254.0, 2540.0),
                                          FinderOptics(50.0, 200.0, 8.0, 0.1));
    scope.displayUnit = 0;
    scope.reflexSight = 1;
    // The middle ring is zero on purpose: a ring of zero is shown as an empty edit, not as "0.0".
    scope.rings = std::vector<float>{static_cast<float>(0.5 * kDegToRad), 0.0f, static_cast<float>(4.0 * kDegToRad)};
    WriteStore(1, {scope});
    const std::string opened = ReadFileBytes("user/instr.bin");
    ScriptCall([] {
        EXPECT_EQ(ControlText(kDlg, kScopeApertureId), "10.0");
        EXPECT_EQ(ControlText(kDlg, kApertureUnitLabelId), "(inches)");
        EXPECT_EQ(ControlText(kDlg, kScopeFocalLengthId), "100.0");
        EXPECT_EQ(ControlText(kDlg, kScopeFocalRatioId), "10.0");
        EXPECT_EQ(ControlText(kDlg, kScopeDawesId), "0.5\"");  // 4.56" / 10 inches
        // A finder field below 0.01 radian shows as 5 degrees.
        EXPECT_EQ(ControlText(kDlg, kFinderFieldId), "5.0\xB0");
        EXPECT_EQ(ControlText(kDlg, kFinderMagnificationId), "8.0");
        EXPECT_EQ(ControlText(kDlg, kRing1Id), "0.5");
        EXPECT_EQ(ControlText(kDlg, kRing2Id), "");
        EXPECT_EQ(ControlText(kDlg, kRing3Id), "4.0");
    });
    // Either unit label steps the unit: meters, cm, mm; the stored values stay mm.
    const std::vector<std::vector<std::string>> steps = {
        {"0.3", "(meters)", "2.5"}, {"25.4", "(cm)", "254.0"}, {"254.0", "(mm)", "2540.0"}};
    // The middle step clicks the focal length's label and the others the aperture's, yet both
    // labels must change each time, since one display unit serves both. In meters 254 mm is 0.254,
    // shown as "0.3", and 2540 mm is 2.54, shown as "2.5".
    for (std::size_t i = 0; i < steps.size(); ++i) {
        ScriptClick(kDlg, i == 1 ? kFocalUnitLabelId : kApertureUnitLabelId);
        ScriptExpect(kDlg, kScopeApertureId, "text", steps[i][0]);
        ScriptExpect(kDlg, kApertureUnitLabelId, "text", steps[i][1]);
        ScriptExpect(kDlg, kFocalUnitLabelId, "text", steps[i][1]);
        ScriptExpect(kDlg, kScopeFocalLengthId, "text", steps[i][2]);
    }
    ScriptCall([] {
        // Compared exactly: if the unit steps read the value back from the edit, the rounded "0.3"
        // meters would have turned 254 mm into 300.
        const double aperture = TelescopeDialogContext->working.mainOptics.aperture;
        EXPECT_EQ(aperture, 254.0);
    });
    // A typed aperture keeps the ratio, a typed focal length the aperture,
    // a typed ratio the aperture; the edited control is not rewritten.
    ScriptType(kDlg, kScopeApertureId, "200");
    ScriptExpect(kDlg, kScopeFocalLengthId, "text", "2000.0");
    ScriptExpect(kDlg, kScopeApertureId, "text", "200");
    ScriptType(kDlg, kScopeFocalLengthId, "1000");
    ScriptExpect(kDlg, kScopeFocalRatioId, "text", "5.0");
    ScriptExpect(kDlg, kScopeApertureId, "text", "200.0");
    // The aperture of 200 stays and the focal length follows: 200 x 8 = 1600. The text "abc" typed
    // next has to leave that 1600 standing.
    ScriptType(kDlg, kScopeFocalRatioId, "8");
    ScriptExpect(kDlg, kScopeFocalLengthId, "text", "1600.0");
    // Text that is no positive number changes nothing.
    ScriptType(kDlg, kScopeApertureId, "abc");
    ScriptExpect(kDlg, kScopeFocalLengthId, "text", "1600.0");
    // Labels, combos, the finder and the reflex sight.
    ScriptClick(kDlg, kScopeLeftRightLabelId);
    ScriptClick(kDlg, kScopeUpDownLabelId);
    ScriptClick(kDlg, kScopeMountLabelId);
    ScriptExpect(kDlg, kScopeLeftRightLabelId, "text", "Mirrored");
    ScriptExpect(kDlg, kScopeUpDownLabelId, "text", "Flipped");
    ScriptExpect(kDlg, kScopeMountLabelId, "text", "Alt/Azimuth");
    ScriptSelectRow(kDlg, kScopeTypeId, 2);
    ScriptSelectRow(kDlg, kScopeConditionId, 4);
    ScriptType(kDlg, kFinderMagnificationId, "10");
    ScriptType(kDlg, kFinderFieldId, "4");
    ScriptClick(kDlg, kFinderLeftRightId);
    ScriptExpect(kDlg, kFinderLeftRightId, "text", "Mirrored");
    ScriptType(kDlg, kRing2Id, "1.5");
    // A ring edit treats bad text differently from the aperture: "x" clears the ring to zero, as
    // checked below, where "abc" in the aperture kept the old value.
    ScriptType(kDlg, kRing3Id, "x");
    ScriptCall([] {
        const InstrumentRecord& w = TelescopeDialogContext->working;
        const double aperture = w.mainOptics.aperture;
        const double focalLength = w.mainOptics.focalLength;
        const double ratio = w.mainOptics.focalRatio;
        const double condition = w.mainOptics.condition;
        const double finderPower = w.finderOptics.magnification;
        const double finderField = w.finderOptics.trueField;
        const float ring2 = w.reflexRings[1];
        const float ring3 = w.reflexRings[2];
        EXPECT_EQ(aperture, 200.0);
        EXPECT_EQ(focalLength, 1600.0);
        EXPECT_EQ(ratio, 8.0);
        EXPECT_EQ(w.mainOptics.opticsType, 3);
        // Row 4 of the condition combo stores 1.0, and 0.5 was shown as row 2 in the first test;
        // both fit a quarter for each row.
        EXPECT_EQ(condition, 1.0);
        // Zero is the reversed state in these flags: after one click the labels read "Mirrored"
        // and "Flipped" and the stored bytes are 0. The finder's flag below follows the same rule,
        // and mount 0 is "Alt/Azimuth".
        EXPECT_EQ(w.mainOptics.leftRight, 0);
        EXPECT_EQ(w.mainOptics.upDown, 0);
        EXPECT_EQ(w.mount, 0);
        EXPECT_EQ(w.displayUnit, 3);
        EXPECT_EQ(finderPower, 10.0);
        EXPECT_DOUBLE_EQ(finderField, 4.0 * kDegToRad);
        EXPECT_EQ(w.finderOptics.leftRight, 0);
        EXPECT_EQ(ring2, static_cast<float>(1.5 * kDegToRad));
        EXPECT_EQ(ring3, 0.0f);
    });
    // Without the finder its fields are disabled; the reflex sight goes off.
    ScriptClick(kDlg, kMagnifyingFinderId);
    ScriptClick(kDlg, kReflexSightId);
    ScriptCall([] {
        // Whether a telescope has a finder is held in opticsCount: 2 with it, 1 without. Clearing
        // the check box lowers the count and disables the finder's edits.
        EXPECT_EQ(TelescopeDialogContext->working.opticsCount, 1);
        EXPECT_EQ(ControlChecked(kDlg, kMagnifyingFinderId), BST_UNCHECKED);
        EXPECT_FALSE(ControlEnabled(kDlg, kFinderApertureId));
        EXPECT_FALSE(ControlEnabled(kDlg, kFinderFieldId));
        EXPECT_EQ(TelescopeDialogContext->working.reflexSight, 0);
        EXPECT_FALSE(ControlEnabled(kDlg, kRing1Id));
    });
    ScriptClick(kDlg, IDCANCEL);
    Run();
    EXPECT_TRUE(SameBytes(ReadFileBytes("user/instr.bin"), opened));
}

TEST_F(ScopeDialogs, MovesPassOverBinocularsAndStopAtTheEnds) {
    // The binoculars stand between the two telescopes. They take up a store index but no row in
    // this dialog's list, so rows and store indices differ from the second telescope on.
    const InstrumentFixture first = Telescope(1, "First");
    const InstrumentFixture binoculars = BinocularsFixture(2, "Binos", 7.0, 50.0, 7.0);
    const InstrumentFixture second = Telescope(3, "Second");
    WriteStore(3, {first, binoculars, second});
    const std::string opened = ReadFileBytes("user/instr.bin");
    // The first telescope up: nothing moves.
    ScriptUpDown(kDlg, kScopeMoveId, -1);
    ScriptCall([&opened] {
        EXPECT_TRUE(SameBytes(ReadFileBytes("user/instr.bin"), opened));
        EXPECT_EQ(ListSelection(kDlg, kScopeListControlId), 0);
    });
    // Down: it changes places with the second telescope, not the binoculars.
    ScriptUpDown(kDlg, kScopeMoveId, +1);
    ScriptCall([&] {
        EXPECT_TRUE(SameBytes(ReadFileBytes("user/instr.bin"), InstrumentStoreBytes(3, {second, binoculars, first})));
        EXPECT_EQ(ListRows(kDlg, kScopeListControlId), (std::vector<std::string>{"Second", "First"}));
        EXPECT_EQ(ListSelection(kDlg, kScopeListControlId), 1);
        // The selection is kept as a store index: list row 1 is record 2, because the binoculars
        // are record 1. Code that uses one number for the other would edit the binoculars.
        EXPECT_EQ(TelescopeDialogContext->selected, 2);
    });
    // The last telescope down: nothing moves.
    ScriptUpDown(kDlg, kScopeMoveId, +1);
    ScriptCall([&] {
        EXPECT_TRUE(SameBytes(ReadFileBytes("user/instr.bin"), InstrumentStoreBytes(3, {second, binoculars, first})));
        EXPECT_EQ(ListSelection(kDlg, kScopeListControlId), 1);
    });
    // The edited telescope goes to its new place at the next write-back.
    ScriptType(kDlg, kScopeNameId, "Moved");
    ScriptSelectRow(kDlg, kScopeListControlId, 0);
    ScriptCall([] {
        EXPECT_STREQ(StoredRecord(2).name, "Moved");
        EXPECT_STREQ(StoredRecord(0).name, "Second");
        EXPECT_EQ(StoredRecord(1).kind, 1);
    });
    ScriptClick(kDlg, IDCANCEL);
    Run();
    EXPECT_TRUE(SameBytes(ReadFileBytes("user/instr.bin"), opened));
}

TEST_F(ScopeDialogs, DeleteShowsTheTelescopeThatTookTheRowOrTheNewLastRow) {
    // Store indices 0 to 3 are One, Two, Binos and Three. Deleting Two moves Binos to 1 and Three
    // to 2, so list row 1 now shows Three, whose store index is 2.
    WriteStore(4, {Telescope(1, "One"), Telescope(2, "Two"), BinocularsFixture(3, "Binos", 7.0, 50.0, 7.0),
                   Telescope(4, "Three")});
    ScriptSelectRow(kDlg, kScopeListControlId, 1);
    ScriptClick(kDlg, kScopeDeleteId);
    ScriptCall([] {
        EXPECT_EQ(ListRows(kDlg, kScopeListControlId), (std::vector<std::string>{"One", "Three"}));
        EXPECT_EQ(ListSelection(kDlg, kScopeListControlId), 1);
        EXPECT_EQ(ControlText(kDlg, kScopeNameId), "Three");
        EXPECT_EQ(TelescopeDialogContext->selected, 2);
    });
    // The last row gone: the new last row is shown.
    ScriptClick(kDlg, kScopeDeleteId);
    ScriptExpect(kDlg, kScopeListControlId, "selection", "", 0);
    ScriptExpect(kDlg, kScopeNameId, "text", "One");
    // The Delete key in the list deletes too, without a question.
    ScriptPress(kDlg, kScopeListControlId, "delete");
    ScriptCall([] {
        EXPECT_TRUE(ListRows(kDlg, kScopeListControlId).empty());
        for (int id : kEditingControls) EXPECT_FALSE(ControlEnabled(kDlg, id)) << id;
        EXPECT_TRUE(ControlHasFocus(kDlg, IDOK));
        // With no telescope left the selection is -1, although the store still counts one record.
        // The editor's state therefore depends on the telescopes and not on the record count, and
        // the binoculars must survive.
        EXPECT_EQ(TelescopeDialogContext->selected, -1);
        EXPECT_EQ(TelescopeDialogContext->count, 1);
        EXPECT_EQ(StoredRecord(0).kind, 1);
    });
    ScriptClick(kDlg, IDCANCEL);
    Run();
    EXPECT_TRUE(RecordedMessageBoxes().empty());
}

TEST_F(ScopeDialogs, ReportAndDoneNeedEyepieces) {
    WriteStore(2, {Telescope(1, "Equipped"), ScopeRecord(2, "Bare", ScopeOptics(100.0, 900.0))});
    ASSERT_TRUE(WriteChartStoreFile("user/charts.bin", 1, {ChartFixture{"Sky", 1}}));
    const std::string charts = ReadFileBytes("user/charts.bin");
    // With eyepieces Report asks nothing and opens the report.
    ScriptClick(kDlg, kScopeReportId);
    ScriptExpect("ReportDlg", kNoControl, "caption", "Equipped Report");
    ScriptClick("ReportDlg", IDOK);
    ScriptSelectRow(kDlg, kScopeListControlId, 1);
    ScriptClick(kDlg, kScopeReportId);
    ScriptAnswerBox(kMessage, IDOK, "You must assign at least one eyepiece before you can generate a report");
    // Done checks the telescopes of the whole store and refuses because of "Bare". The refusal has
    // to come before the charts are written and before the store is closed: the call below finds
    // the chart file unchanged and the store still open, so the user can go on editing.
    ScriptClick(kDlg, IDOK);
    ScriptAnswerBox(kMessage, IDOK);
    ScriptCall([&charts] {
        EXPECT_EQ(ReadFileBytes("user/charts.bin"), charts);
        EXPECT_NE(TelescopeDialogContext->store, nullptr);
    });
    ScriptExpect(kDlg, kNoControl, "open");
    ScriptClick(kDlg, IDCANCEL);
    Run();
    // The boxes are recorded in the order shown: the first comes from Report, the second from
    // Done. The size is asserted before indexing, since reading past the end would crash the test
    // rather than fail it.
    const std::vector<MessageBoxRecord>& boxes = RecordedMessageBoxes();
    ASSERT_EQ(boxes.size(), 2u);
    EXPECT_EQ(boxes[0].flags & MB_TYPEMASK, static_cast<UINT>(MB_OK));
    EXPECT_EQ(boxes[1].text,
              "One or more of the telescopes has no eyepieces assigned to it.\r\n"
              "Please assign at least one eyepiece to each telescope.");
    EXPECT_EQ(boxes[1].title, kMessage);
    EXPECT_EQ(ReadFileBytes("user/charts.bin"), charts);
}

TEST_F(ScopeDialogs, CancelPutsBackTheStoreAsItWasOpened) {
    WriteStore(3, {Telescope(1, "One"), BinocularsFixture(2, "Binos", 7.0, 50.0, 7.0), Telescope(3, "Two")});
    const std::string opened = ReadFileBytes("user/instr.bin");
    // The new telescope is appended, giving One, Binos, Two, New. After the typing, choosing row 0
    // writes "Renamed" back to the store, moving One down gives Two, Binos, One, Renamed, and
    // Delete removes One from its new place. The list is then Two and Renamed.
    ScriptClick(kDlg, kScopeNewId);
    ScriptSelectRow(kSelectDlg, kScopeSelectListId, 0);
    ScriptClick(kSelectDlg, IDOK);
    ScriptType(kDlg, kScopeNameId, "Renamed");
    ScriptType(kDlg, kScopeApertureId, "150");
    ScriptSelectRow(kDlg, kScopeListControlId, 0);
    ScriptUpDown(kDlg, kScopeMoveId, +1);
    ScriptClick(kDlg, kScopeDeleteId);
    ScriptCall([&opened] {
        EXPECT_EQ(ListRows(kDlg, kScopeListControlId), (std::vector<std::string>{"Two", "Renamed"}));
        // Makes sure the edits had reached the file while the dialog was open. Without this check,
        // the comparison after Run would also pass if nothing had been written at all.
        EXPECT_FALSE(SameBytes(ReadFileBytes("user/instr.bin"), opened));
    });
    ScriptClose(kDlg);  // closing the window cancels
    Run();
    EXPECT_TRUE(SameBytes(ReadFileBytes("user/instr.bin"), opened));
    // The backup holds the store as it was at the opening, not a later state, although New, Move
    // and Delete wrote to the store in between.
    EXPECT_TRUE(SameBytes(ReadFileBytes("user/instr.bak"), opened));
}

TEST_F(ScopeDialogs, DamagedStoresAreNeitherEmptiedNorMisread) {
    // A store that exists but does not open: the dialog closes itself (the
    // script holds no step for it) and the file stays as it was.
    ASSERT_TRUE(WriteFileBytes("user/instr.bin", "x"));
    Run();
    EXPECT_EQ(ReadFileBytes("user/instr.bin"), "x");
    EXPECT_EQ(TelescopeDialogContext, nullptr);

    // A count beyond the records and a name that fills its field; eyepiece
    // counts past the 70 slots are bounded.
    InstrumentFixture wide = Telescope(1, std::string(32, 'W'));
    // Set after the fixture is built, overriding the count of 1 that ScopeOptics took from its
    // slot list. The combo must show 70 rows, not 200, though only the first slot is filled.
    wide.mainOptics->eyepieceCount = 200;
    std::string bytes = InstrumentStoreBytes(2, {wide, Telescope(2, "Last")});
    // Overwrites the record count at offset 2 with 3 while only two records follow. The dialog
    // lists the two that can be read, and Cancel puts the file back with its wrong count
    // unchanged.
    PutU16(bytes, 2, 3);
    ASSERT_TRUE(WriteFileBytes("user/instr.bin", bytes));
    ScriptCall([] {
        EXPECT_EQ(ListRows(kDlg, kScopeListControlId), (std::vector<std::string>{std::string(31, 'W'), "Last"}));
        EXPECT_EQ(ControlText(kDlg, kScopeNameId), std::string(31, 'W'));
        EXPECT_EQ(ListRows(kDlg, kScopeEyepieceComboId).size(), 70u);
    });
    ScriptClick(kDlg, IDCANCEL);
    Run();
    EXPECT_TRUE(SameBytes(ReadFileBytes("user/instr.bin"), bytes));
}

TEST_F(ScopeDialogs, TheEyepieceAssignmentRebuildsTheTelescopesSlots) {
    const std::string longName(32, 'L');
    // The first pool name carries trailing blanks, which the slot must lose. The second fills 32
    // characters without a terminator and is cut to 31. The ids 3 and 7 differ from the row
    // numbers, so a mix-up of row and pool id would show.
    WriteUserPool({{"Plossl 25   ", 25.0f, 52.0f, 3}, {longName, 10.0f, 60.0f, 7}});
    WriteStore(1, {ScopeRecord(1, "Dob", ScopeOptics(200.0, 1200.0))});
    ScriptClick(kDlg, kScopeEyepiecesId);
    ScriptSelectRow("EyepDlg", kPoolListId, 0);
    ScriptClick("EyepDlg", kPoolAssignId);
    // The Barlow factor and the mirror diagonal go to the eyepiece just assigned, so they belong
    // to slot 0. The default is checked after the second assignment and therefore means slot 1.
    // The order of these steps decides the expected record.
    ScriptType("EyepDlg", kBarlowId, "2");
    ScriptCheck("EyepDlg", kMirrorDiagonalId);
    ScriptSelectRow("EyepDlg", kPoolListId, 1);
    ScriptClick("EyepDlg", kPoolAssignId);
    ScriptCheck("EyepDlg", kDefaultEyepieceId);
    ScriptClick("EyepDlg", IDOK);
    ScriptCall([&longName] {
        // The combo adds the extras to the name: "2.0x" for the Barlow factor and "MD" for the
        // diagonal. The second eyepiece has neither and shows its bare name.
        EXPECT_EQ(ListRows(kDlg, kScopeEyepieceComboId),
                  (std::vector<std::string>{"Plossl 25 2.0x MD", longName.substr(0, 31)}));
        EXPECT_EQ(ListSelection(kDlg, kScopeEyepieceComboId), 0);
        const InstrumentRecord& w = TelescopeDialogContext->working;
        EXPECT_EQ(w.mainOptics.eyepieceCount, 2);
        EXPECT_EQ(w.defaultEyepiece, 1);
        const EyepieceEntry& plossl = w.mainOptics.eyepieces[0];
        const EyepieceEntry& wide = w.mainOptics.eyepieces[1];
        EXPECT_STREQ(plossl.name, "Plossl 25");
        EXPECT_STREQ(wide.name, longName.substr(0, 31).c_str());
        const double barlow = plossl.barlow;
        const double focal = plossl.focalLength;
        const double field = plossl.apparentField;
        EXPECT_EQ(barlow, 2.0);
        EXPECT_EQ(focal, 25.0);
        EXPECT_DOUBLE_EQ(field, 52.0 * kDegToRad);
        EXPECT_EQ(plossl.mirrorDiagonal, 1);
        EXPECT_EQ(plossl.poolId, 3);
        EXPECT_EQ(wide.mirrorDiagonal, 0);
        EXPECT_EQ(wide.poolId, 7);
        // The view through slot 0: 1200 / 25 x 2 = 96 times, 52 degrees / 96.
        EXPECT_EQ(ControlText(kDlg, kScopeMagnificationId), "96.0");
        // 52 / 96 is 0.5417 degrees, or 32.5 minutes of arc. For slot 1, further down, 1200 / 10
        // gives 120 times, and 60 / 120 is half a degree, shown as "30.0'".
        EXPECT_EQ(ControlText(kDlg, kScopeFieldId), "32.5'");
        // The id array handed between the two dialogs must be released and its pointer cleared
        // once the slots are rebuilt; the Cancel path below is held to the same rule.
        EXPECT_EQ(GetEyepieceSelection()->ids, nullptr);
    });
    ScriptSelectRow(kDlg, kScopeEyepieceComboId, 1);
    ScriptExpect(kDlg, kScopeMagnificationId, "text", "120.0");
    ScriptExpect(kDlg, kScopeFieldId, "text", "30.0'");
    // Cancel in EyepDlg leaves the slots as they were.
    ScriptClick(kDlg, kScopeEyepiecesId);
    ScriptClick("EyepDlg", kAssignedDeleteId);
    ScriptClick("EyepDlg", IDCANCEL);
    ScriptCall([] {
        EXPECT_EQ(TelescopeDialogContext->working.mainOptics.eyepieceCount, 2);
        EXPECT_EQ(GetEyepieceSelection()->ids, nullptr);
    });
    // No memory for the selection (the second of its two arrays): nothing is
    // listed or assigned, and OK changes nothing; nothing stays allocated.
    int blocks = 0;
    ScriptCall([&blocks] {
        // Both calls run inside the script, right before EyepDlg opens. Made earlier, the failure
        // count would be used up by allocations of ScopeDlg itself, and the block count would not
        // match the one taken afterwards.
        blocks = LiveLocalBlocks();
        FailAllocationAfter(2);
    });
    ScriptClick(kDlg, kScopeEyepiecesId);
    ScriptExpect("EyepDlg", kAssignedListId, "rows", "", 0);
    ScriptSelectRow("EyepDlg", kPoolListId, 0);
    ScriptClick("EyepDlg", kPoolAssignId);
    ScriptExpect("EyepDlg", kAssignedListId, "rows", "", 0);
    ScriptClick("EyepDlg", IDOK);
    ScriptCall([&blocks] {
        // Failing is switched off before anything else, so that the checks and the rest of the
        // dialog can allocate again. The equal block count shows that the first array was released
        // when the second could not be had.
        FailAllocationAfter(0);
        EXPECT_EQ(TelescopeDialogContext->working.mainOptics.eyepieceCount, 2);
        EXPECT_EQ(ListRows(kDlg, kScopeEyepieceComboId).size(), 2u);
        EXPECT_EQ(LiveLocalBlocks(), blocks);
    });
    ScriptClick(kDlg, IDCANCEL);
    Run();
}

TEST_F(ScopeDialogs, TheEditorGivesTheRecordBackOnOkOnly) {
    InstrumentFixture fixture = ScopeRecord(9, "Travel Scope",
                                            ScopeOptics(80.0, 400.0, {Slot("Kellner", 20.0, 45.0, 2)}));
    // The dialog works on a record of the caller's. The untouched copy allows the whole record to
    // be compared after Cancel, not just the aperture that was typed.
    const InstrumentRecord original = RecordOf(fixture);
    InstrumentRecord record = original;
    const std::string snapshot = SnapshotPath("scope-edit-dlg.png");
    ScriptCall([] {
        EXPECT_EQ(DialogCaption(kEditDlg), "Edit Telescope");
        EXPECT_EQ(ControlText(kEditDlg, kScopeNameId), "Travel Scope");
        EXPECT_EQ(ControlText(kEditDlg, kScopeApertureId), "80.0");
        EXPECT_EQ(ListRows(kEditDlg, kScopeEyepieceComboId), std::vector<std::string>{"Kellner"});
        EXPECT_TRUE(ControlHasFocus(kEditDlg, IDOK));
        // These controls must be missing from the one-record template altogether, not merely
        // disabled, so the test looks for a null result instead of asking for the enabled state.
        for (int id : {6030, 6029, 6031, 6023, 6028, 6026, 6025, 6040})
            EXPECT_EQ(FindScriptControl(kEditDlg, id), nullptr) << id;
    });
    ScriptSnapshot(kEditDlg, snapshot);
    ScriptType(kEditDlg, kScopeApertureId, "90");
    ScriptClick(kEditDlg, IDCANCEL);
    EXPECT_EQ(RunScopeEditDlg(nullptr, ProgramInstance(), &record), 0);
    EXPECT_TRUE(SameBytes(BytesOfRecord(record), BytesOfRecord(original)));
    EXPECT_TRUE(IsPngFile(snapshot));

    ScriptType(kEditDlg, kScopeNameId, "Renamed");
    // The unit is changed before the aperture is typed, so the "4" counts as inches and is stored
    // as 101.6 mm. In the other order it would have been 4 mm.
    ScriptClick(kEditDlg, kApertureUnitLabelId);  // mm -> inches
    ScriptType(kEditDlg, kScopeApertureId, "4");
    ScriptSelectRow(kEditDlg, kScopeEyepieceComboId, 0);
    ScriptClick(kEditDlg, kScopeReportId);  // no check here
    // The caption carries the name typed a moment ago, so the report works from the record being
    // edited before OK has handed it back to the caller.
    ScriptExpect("ReportDlg", kNoControl, "caption", "Renamed Report");
    ScriptClose("ReportDlg");
    ScriptClick(kEditDlg, IDOK);
    EXPECT_EQ(RunScopeEditDlg(nullptr, ProgramInstance(), &record), 1);
    EXPECT_STREQ(record.name, "Renamed");
    EXPECT_EQ(record.displayUnit, 0);
    const double aperture = record.mainOptics.aperture;
    EXPECT_DOUBLE_EQ(aperture, 4 * 25.4);
    // The id has no part in the editing and must come back unchanged, so the caller can still tell
    // which telescope the record stands for.
    EXPECT_EQ(record.id, 9);
    EXPECT_EQ(TelescopeDialogContext, nullptr);
    EXPECT_TRUE(RecordedMessageBoxes().empty());
}

TEST_F(ScopeDialogs, LaunchersRefuseWhileAContextIsOpenAndTheReportPrinterIsClearedOnce) {
    InstrumentRecord record{};
    std::strcpy(record.name, "Kept");
    // Stands in for a telescope dialog that is already open. Both launchers have to leave this
    // context as it is, and the editor returns 0, the same as for Cancel, without touching the
    // record.
    InstrumentDialogContext* open = CreateInstrumentContext(kTelescopeFamily, ProgramInstance());
    ASSERT_NE(open, nullptr);
    RunScopeDlg(nullptr, ProgramInstance());  // no dialog: the script holds no step for one
    EXPECT_EQ(RunScopeEditDlg(nullptr, ProgramInstance(), &record), 0);
    EXPECT_EQ(TelescopeDialogContext, open);
    FreeInstrumentContext(kTelescopeFamily);
    EXPECT_STREQ(record.name, "Kept");

    PrinterSettings* settings = GetReportPrinterSettings();
    // Plain memory blocks serve as the printer handles, since only their identity is compared. The
    // first Run clears the handles in the settings; the same two are then set again, and the
    // second Run must keep them.
    HGLOBAL devMode = GlobalAlloc(GMEM_MOVEABLE, 16);
    HGLOBAL devNames = GlobalAlloc(GMEM_MOVEABLE, 16);
    SetPrinterHandles(settings, devMode, devNames);
    ScriptClick(kDlg, IDCANCEL);
    Run();
    EXPECT_EQ(settings->devMode, nullptr);
    EXPECT_EQ(settings->devNames, nullptr);
    SetPrinterHandles(settings, devMode, devNames);
    ScriptClick(kDlg, IDCANCEL);
    Run();
    EXPECT_EQ(settings->devMode, devMode);
    EXPECT_EQ(settings->devNames, devNames);
    // The settings are cleared before the blocks are freed, so that the shared printer settings do
    // not keep handles to freed memory for a later test.
    ClearPrinterHandles(settings);
    GlobalFree(devMode);
    GlobalFree(devNames);
}

TEST_F(ScopeDialogs, HelpButtonsAndContextHelp) {
    WriteStore(1, {Telescope(1, "Dob")});
    ScriptClick(kDlg, IDHELP);
    ScriptHelp(kDlg, kScopeListControlId);
    ScriptHelp(kDlg, kScopeApertureId);
    ScriptClick(kDlg, kScopeNewId);
    ScriptClick(kSelectDlg, IDHELP);
    ScriptClick(kSelectDlg, IDCANCEL);
    ScriptClick(kDlg, IDCANCEL);
    Run();
    // Queued only after the first Run has ended, as these steps are for the editor opened below.
    // The help calls of both dialogs end up in one list, in script order: indices 0 to 3 come from
    // the first Run, 4 and 5 from the editor.
    ScriptClick(kEditDlg, IDHELP);
    ScriptHelp(kEditDlg, kScopeFocalLengthId);
    ScriptClick(kEditDlg, IDCANCEL);
    InstrumentRecord record = RecordOf(Telescope(1, "Dob"));
    RunScopeEditDlg(nullptr, ProgramInstance(), &record);

    const std::vector<HelpRecord>& calls = RecordedHelpCalls();
    ASSERT_EQ(calls.size(), 6u);
    EXPECT_EQ(calls[0].command, HELP_CONTEXT);
    EXPECT_EQ(calls[0].data, 16016u);
    // Help on the list asks for its topic directly as a popup, unlike the aperture and focal
    // length edits, whose requests pass a table of control ids and are checked in the loop at the
    // end.
    EXPECT_EQ(calls[1].command, HELP_CONTEXTPOPUP);
    EXPECT_EQ(calls[1].data, 4090u);
    EXPECT_EQ(calls[3].command, HELP_CONTEXT);
    EXPECT_EQ(calls[3].data, 16017u);
    EXPECT_EQ(calls[4].command, HELP_CONTEXT);
    EXPECT_EQ(calls[4].data, 18390u);
    // The what's-this help gets the instrument table: 6015 resolves to 5020, 6016 to 5030.
    for (const auto& [call, id, context] : {std::tuple{2, 6015u, 5020u}, std::tuple{5, 6016u, 5030u}}) {
        // Calls 2 and 5 come from different dialogs but must carry the same kind of table. The
        // topic is looked up by control id in the table that was passed, so the check does not
        // depend on the order of its entries.
        EXPECT_EQ(calls[call].command, HELP_WM_HELP);
        EXPECT_EQ(HelpTableContext(calls[call], id), context) << id;
    }
}

}  // namespace

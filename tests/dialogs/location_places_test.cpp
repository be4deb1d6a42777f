// The places picker on a small gazetteer, the new-place form, the limiting
// magnitude dialog and the time-zone name of a site.
#include "dialogs/location_places.h"

#include <gtest/gtest.h>

#include <cmath>
#include <functional>
#include <string>
#include <vector>

#include "astro/calendar.h"
#include "astro/constants.h"
#include "platform/comctl/commonctl_inspect.h"
#include "platform/script/commonctl_script.h"
#include "resources/location_dialogs.h"
#include "tests/dialogs/site_dialog_support.h"
#include "tests/fixtures/catalog_tables.h"

using namespace site_test;
using ferrimo::test::PlacesFixture;

namespace {

// Nine top groups; below them groups in files 1 and 2, and leaf groups of
// places. "Asia" asks for children 4 to 6, but the level-1 array ends at 4
// (top group 8 ends its children at 4).
PlacesFixture Gazetteer() {
    PlacesFixture f;
    // The first number tells where a group's children are: 1 or 2 names a group file, 3 means the
    // places. The next two are a range whose end is excluded, so Europe with 2 to 3 has the single
    // child France.
    f.groups[0] = {
        {1, 0, 2, "North America"}, {1, 2, 3, "Europe"},        {1, 4, 7, "Asia"},
        {3, 0, 0, "Africa"},        {3, 0, 0, "South America"}, {3, 0, 0, "Antarctica"},
        {3, 0, 0, "Arctic"},        {3, 0, 0, "Atlantic"},      {1, 3, 4, "Oceania"},
    };
    // Seven records are written but only the first five are used, as the level's size comes from
    // Oceania's end, 4 + 1. Korea and China, at 5 and 6, fall outside.
    f.groups[1] = {
        {2, 0, 2, "United States"}, {3, 3, 4, "Canada"}, {3, 4, 5, "France"}, {3, 5, 6, "Australia"},
        {3, 6, 7, "Japan"},         {3, 7, 8, "Korea"},  {3, 7, 8, "China"},
    };
    // Both are leaf groups: Texas has places 0 and 1, Arizona place 2.
    f.groups[2] = {{3, 0, 2, "Texas"}, {3, 2, 3, "Arizona"}};
    // The order matters, since the leaf groups refer to places by index. West longitudes are
    // positive: Fort Davis has 10390, Tokyo -13969.
    f.places = {
        {10390, 3060, -50, 2, "Fort Davis, Jeff Davis Co"},
        {11097, 3222, -70, 3, "Tucson%AZ"},
        {11165, 3520, -70, 3, "Flagstaff"},
        {7938, 4365, -50, 1, "Toronto%ON"},
        {-235, 4886, 10, 0, "Paris"},
        {-15121, -3387, 100, 0, "Sydney"},
        {-13969, 3569, 90, 0, "Tokyo"},
        {-12698, 3757, 90, 0, "Seoul"},
    };
    return f;
}

// Fixture for the picker and the form opened from it. Its helpers look at the live dialog, so they
// are meant for script steps, while context_ can also be read after the dialog has closed.
class PlacesDialog : public SiteDialogTest {
protected:
    void SetUp() override {
        SiteDialogTest::SetUp();
        // The third folder is the one WriteGazetteer fills. A failure here is fatal, so the test
        // body does not run on other folders.
        ASSERT_EQ(SetCatalogFolders("c0", "c1", "places"), 1);
    }
    // Kept out of SetUp so that a test can open the dialog with no places files at all. The ASSERT
    // leaves only this helper, not the calling test.
    void WriteGazetteer(const PlacesFixture& f) { ASSERT_TRUE(ferrimo::test::WritePlacesFiles("places", f)); }
    // Runs PlacesDlg on a fresh context; script() adds the steps that end it.
    INT_PTR Run(const std::function<void()>& script) {
        // Kept in context_ and not freed here, because the tests read the chosen place from it
        // once the dialog has ended.
        context_ = CreateLocationContext(ProgramInstance());
        EXPECT_NE(context_, nullptr);
        script();
        return DialogBoxParamA(ProgramInstance(), "PlacesDlg", nullptr, PlacesDlgProc, 0);
    }
    // Looked up on each call, since the control exists only while the dialog is open.
    static HWND Tree() { return FindScriptControl("PlacesDlg", kPlacesTreeId); }
    // Lists one level only. Pass an item's children to get the names below it.
    static std::vector<std::string> Texts(const std::vector<TreeItemInfo>& items) {
        std::vector<std::string> texts;
        for (const TreeItemInfo& i : items) texts.push_back(i.text);
        return texts;
    }
    // Searches one level and returns the first match, or null. The pointer is into the caller's
    // vector, so that vector must stay alive and unchanged while the result is used.
    static const TreeItemInfo* Item(const std::vector<TreeItemInfo>& items, const std::string& text) {
        for (const TreeItemInfo& i : items)
            if (i.text == text) return &i;
        return nullptr;
    }
    static std::vector<std::string> Rows() {
        std::vector<std::string> rows;
        for (const ListViewRowInfo& r : InspectListView(FindScriptControl("PlacesDlg", kPlacesListId)))
            rows.push_back(r.text);
        return rows;
    }
    LocationDialogContext* context_ = nullptr;
};

TEST_F(PlacesDialog, OpensOnTheTopGroupsWithArraysOfTheComputedSizes) {
    WriteGazetteer(Gazetteer());
    INT_PTR result = Run([this] {
        ScriptSnapshot("PlacesDlg", SnapshotPath("placesdlg-opening"));
        ScriptCall([this] {
            std::vector<TreeItemInfo> tree = InspectTree(Tree());
            EXPECT_EQ(Texts(tree),
                      (std::vector<std::string>{"North America", "Europe", "Asia", "Africa", "South America",
                                                "Antarctica", "Arctic", "Atlantic", "Oceania"}));
            ASSERT_EQ(tree.size(), 9u);
            EXPECT_TRUE(tree[0].selected);  // the first item, its notice swallowed
            // Africa is a leaf group and still has a button, as a top group. One level down, a
            // leaf such as Canada has none.
            EXPECT_TRUE(tree[3].hasButton);
            EXPECT_EQ(context_->firstTreeSelection, 0u);
            EXPECT_TRUE(Rows().empty());
            EXPECT_FALSE(ControlEnabled("PlacesDlg", IDOK));
            EXPECT_EQ(PlaceTreeNodeCount(0), 9);
            EXPECT_EQ(PlaceTreeNodeCount(1), 5);  // end of Oceania's children + 1
            EXPECT_EQ(PlaceTreeNodeCount(2), 3);  // end of the children of "United States" + 1
            // Asks the tree itself for its pictures, which shows that the list was attached as
            // well as created.
            auto pictures = reinterpret_cast<HIMAGELIST>(SendMessageA(Tree(), TVM_GETIMAGELIST, TVSIL_NORMAL, 0));
            ImageListInfo info = InspectImageList(pictures);
            EXPECT_EQ(info.count, 2);
            EXPECT_EQ(info.width, 16);
            EXPECT_TRUE(info.masked);
        });
        ScriptClick("PlacesDlg", IDHELP);
        ScriptClick("PlacesDlg", IDCANCEL);
    });
    EXPECT_EQ(result, 0);
    // Ending the dialog must release the gazetteer arrays, their counts and the pictures. A tree
    // view does not destroy its image list, so the dialog has to do that itself.
    EXPECT_EQ(context_->places, nullptr);
    EXPECT_EQ(PlaceTreeNodeCount(1), 0);
    EXPECT_EQ(LiveImageLists(), 0);
    ASSERT_EQ(RecordedHelpCalls().size(), 1u);
    EXPECT_EQ(RecordedHelpCalls()[0].data, 16014u);
}

TEST_F(PlacesDialog, GroupsOpenOnceAndOneGroupPerLevelStaysOpen) {
    WriteGazetteer(Gazetteer());
    Run([] {
        // Both are top groups, so opening the second closes the first. The children of the closed
        // one stay in the tree and can still be inspected.
        ScriptTreeExpand("PlacesDlg", kPlacesTreeId, "North America");
        ScriptTreeExpand("PlacesDlg", kPlacesTreeId, "Europe");
        ScriptCall([] {
            std::vector<TreeItemInfo> tree = InspectTree(Tree());
            EXPECT_EQ(Texts(Item(tree, "North America")->children),
                      (std::vector<std::string>{"United States", "Canada"}));
            EXPECT_FALSE(Item(tree, "North America")->expanded);  // a second top group closes the first
            EXPECT_TRUE(Item(tree, "Europe")->expanded);
            // A leaf group has no button; a group of groups has one.
            EXPECT_TRUE(Item(Item(tree, "North America")->children, "United States")->hasButton);
            EXPECT_FALSE(Item(Item(tree, "North America")->children, "Canada")->hasButton);
        });
        // Opening Europe a second time must not add its children again: France is expected once
        // below.
        ScriptTreeCollapse("PlacesDlg", kPlacesTreeId, "Europe");
        ScriptTreeExpand("PlacesDlg", kPlacesTreeId, "Europe");
        // Asia's range runs past the level-1 array: only the child inside it.
        ScriptTreeExpand("PlacesDlg", kPlacesTreeId, "Asia");
        ScriptCall([] {
            std::vector<TreeItemInfo> tree = InspectTree(Tree());
            EXPECT_EQ(Texts(Item(tree, "Europe")->children), (std::vector<std::string>{"France"}));
            // Asia asks for 4 up to 7, but the level has 5 nodes, so index 4, Japan, is the only
            // one left.
            EXPECT_EQ(Texts(Item(tree, "Asia")->children), (std::vector<std::string>{"Japan"}));
        });
        ScriptClick("PlacesDlg", IDCANCEL);
    });
}

TEST_F(PlacesDialog, ALeafGroupListsItsPlacesAndTheRowPickedIsTheChosenPlace) {
    WriteGazetteer(Gazetteer());
    INT_PTR result = Run([this] {
        // Selecting a group of groups opens it instead of listing.
        ScriptTreeExpand("PlacesDlg", kPlacesTreeId, "North America");
        // Selecting this group has to load and open it, because the next selection names a child
        // that is not in the tree before.
        ScriptTreeSelect("PlacesDlg", kPlacesTreeId, "North America/United States");
        ScriptCall([] {
            std::vector<TreeItemInfo> tree = InspectTree(Tree());
            const TreeItemInfo* us = Item(Item(tree, "North America")->children, "United States");
            EXPECT_TRUE(us->expanded);
            EXPECT_EQ(Texts(us->children), (std::vector<std::string>{"Texas", "Arizona"}));
            EXPECT_TRUE(Rows().empty());
        });
        ScriptTreeSelect("PlacesDlg", kPlacesTreeId, "North America/United States/Texas");
        ScriptCall([this] {
            // The rows show shortened names, while the region text is the name of the selected
            // group. The first place index is the start of the group's range, 0 for Texas.
            EXPECT_EQ(Rows(), (std::vector<std::string>{"Fort Davis", "Tucson"}));
            EXPECT_STREQ(context_->regionText, "Texas");
            EXPECT_EQ(context_->firstPlaceIndex, 0);
        });
        ScriptExpect("PlacesDlg", IDOK, "disabled");  // until a row is picked
        ScriptListViewClick("PlacesDlg", kPlacesListId, 0);
        ScriptExpect("PlacesDlg", IDOK, "enabled");
        ScriptClick("PlacesDlg", IDOK);
    });
    EXPECT_EQ(result, 1);
    // The places are gone by now, so the chosen place has to be held in the context itself. It
    // keeps the full name, not the shortened text of the row.
    EXPECT_EQ(context_->places, nullptr);
    EXPECT_EQ(PlaceTreeNodeCount(0), 0);
    EXPECT_STREQ(context_->chosenPlace.name, "Fort Davis, Jeff Davis Co");
    EXPECT_EQ(int{context_->chosenPlace.longitude}, 10390);
    EXPECT_EQ(context_->manualEntry, 0u);
}

TEST_F(PlacesDialog, EmptyListSpaceOrAnotherGroupLeavesNoRowForOk) {
    WriteGazetteer(Gazetteer());
    INT_PTR result = Run([this] {
        ScriptTreeExpand("PlacesDlg", kPlacesTreeId, "North America");
        ScriptTreeExpand("PlacesDlg", kPlacesTreeId, "North America/United States");
        ScriptTreeSelect("PlacesDlg", kPlacesTreeId, "North America/United States/Texas");
        // Picks Tucson first, so that the click on empty space has a row to clear.
        ScriptListViewClick("PlacesDlg", kPlacesListId, 1);
        ScriptListViewClick("PlacesDlg", kPlacesListId, -1);
        ScriptCall([this] {
            EXPECT_EQ(context_->placeRow, -1);
            // Clearing the row leaves OK enabled, so the button's state does not prove that a row
            // is picked. The OK handling has to look at placeRow itself.
            EXPECT_TRUE(ControlEnabled("PlacesDlg", IDOK));
        });
        ScriptClick("PlacesDlg", IDOK);  // does nothing
        // With kNoControl the check is on the dialog as a whole: it must still be open after the
        // OK.
        ScriptExpect("PlacesDlg", kNoControl, "open");
        // A row picked in one group is not taken for another group's list.
        ScriptListViewClick("PlacesDlg", kPlacesListId, 1);
        ScriptTreeSelect("PlacesDlg", kPlacesTreeId, "North America/United States/Arizona");
        ScriptCall([] { EXPECT_EQ(Rows(), (std::vector<std::string>{"Flagstaff"})); });
        ScriptClick("PlacesDlg", IDOK);
        ScriptExpect("PlacesDlg", kNoControl, "open");
        // A double click on a row acts as OK.
        ScriptListViewDoubleClick("PlacesDlg", kPlacesListId, 0);
    });
    EXPECT_EQ(result, 1);
    EXPECT_STREQ(context_->chosenPlace.name, "Flagstaff");
    EXPECT_STREQ(context_->regionText, "Arizona");
    // Arizona starts at place 2, so row 0 stands for place 2 + 0, Flagstaff.
    EXPECT_EQ(context_->firstPlaceIndex, 2);
}

TEST_F(PlacesDialog, ManualEntryWorksWithoutThePlacesFiles) {
    // No places files at all: an empty tree, OK disabled, Manual Entry works.
    INT_PTR result = Run([this] {
        ScriptCall([this] {
            EXPECT_TRUE(InspectTree(Tree()).empty());
            EXPECT_EQ(context_->places, nullptr);
            EXPECT_FALSE(ControlEnabled("PlacesDlg", IDOK));
        });
        // Opens the form from within the picker. The steps that follow address LocManDlg until it
        // closes.
        ScriptClick("PlacesDlg", kPlacesManualEntryId);
        ScriptSnapshot("LocManDlg", SnapshotPath("locmandlg-opening"));
        ScriptCall([] {
            EXPECT_EQ(DialogCaption("LocManDlg"), "Define New Location");
            EXPECT_EQ(ControlText("LocManDlg", kLocManNameId), "New Location");
            EXPECT_EQ(ControlText("LocManDlg", kLocManLongitudeId), "00:00:00");
            EXPECT_EQ(ControlText("LocManDlg", kLocManLatitudeId), "+00:00:00");
            EXPECT_TRUE(ControlHasFocus("LocManDlg", kLocManNameId));
        });
        ScriptClick("LocManDlg", IDHELP);
        // Accepting the form also ends the picker with 1, so no further step for PlacesDlg is
        // queued.
        ScriptClick("LocManDlg", IDOK);
    });
    EXPECT_EQ(result, 1);
    // The form adds a percent sign to the name. AddPlaceListRow cuts such a name at that sign when
    // it has no comma.
    EXPECT_STREQ(context_->chosenPlace.name, "New Location%");
    EXPECT_EQ(int{context_->chosenPlace.zoneOffset}, 0);
    EXPECT_EQ(+context_->chosenPlace.zoneCode, 0);
    // Marks the place as typed in, in which case the position is in the two manual fields. A place
    // picked from the list leaves this at 0.
    EXPECT_EQ(context_->manualEntry, 1u);
    EXPECT_EQ(context_->manualLongitude, 0.0);
    EXPECT_EQ(context_->manualLatitude, 0.0);
    ASSERT_EQ(RecordedHelpCalls().size(), 1u);
    EXPECT_EQ(RecordedHelpCalls()[0].data, 16015u);
}

TEST_F(PlacesDialog, ManualEntryRefusesAnEmptyNameOrAnAngleThatDoesNotParse) {
    INT_PTR result = Run([this] {
        ScriptClick("PlacesDlg", kPlacesManualEntryId);
        // The name and the angle are made bad one at a time, so each refusal has a single cause
        // and leaves the form open for the next try.
        ScriptClear("LocManDlg", kLocManNameId);
        ScriptClick("LocManDlg", IDOK);
        ScriptExpect("LocManDlg", kNoControl, "open");
        // 40 characters: the name is read with 31.
        ScriptType("LocManDlg", kLocManNameId, std::string(40, 'N'));
        ScriptType("LocManDlg", kLocManLongitudeId, "east");
        ScriptClick("LocManDlg", IDOK);
        ScriptExpect("LocManDlg", kNoControl, "open");
        // Blanks separate the parts as well as colons do: 104 30 is 104 + 30/60 = 104.5.
        ScriptType("LocManDlg", kLocManLongitudeId, "104 30");
        ScriptType("LocManDlg", kLocManLatitudeId, "-30:15:36");
        ScriptClick("LocManDlg", IDOK);
    });
    EXPECT_EQ(result, 1);
    // 31 characters are kept of the 40 typed, and the percent sign is added after them, giving 32
    // in all.
    EXPECT_EQ(std::string(context_->chosenPlace.name), std::string(31, 'N') + "%");
    EXPECT_EQ(context_->manualLongitude, 104.5);
    // The sign covers the whole angle, not just the degrees: -(30 + 0.25 + 0.01) = -30.26.
    EXPECT_EQ(context_->manualLatitude, -(30.0 + 15.0 / 60 + 36.0 / 3600));
    EXPECT_TRUE(RecordedMessageBoxes().empty());  // refused input is not reported
}

TEST_F(PlacesDialog, DamagedGroupFilesGiveRowsLeftOutNotACrash) {
    // Top group 8 is missing (eight records), so level 1 has no nodes; groups
    // with ranges before 0, empty or reversed, names without NUL.
    PlacesFixture f;
    // Each record breaks a different rule: a start below 0, an end before the start, an end far
    // past the level, a group pointing at its own level, and a place range beyond the two places
    // that exist.
    f.groups[0] = {
        {1, -3, 2, "Before"}, {1, 5, 2, "Reversed"},    {2, 0, 40, "Deep"}, {3, -2, 2, std::string(33, 'X')},
        {0, 0, 9, "Loop"},    {3, 30000, 32767, "Far"}, {3, 0, 0, "Empty"}, {3, 0, 0, "Empty too"},
    };
    // These records are valid but must stay unused, since the sizes of the lower levels are worked
    // out from the levels above and come to 0.
    f.groups[1] = {{3, 0, 1, "Unused"}};
    f.groups[2] = {{3, 0, 1, "Deep child"}};
    f.places = {{1, 2, 3, 4, std::string(33, 'P')}, {5, 6, 7, 8, "Second"}};
    WriteGazetteer(f);
    const std::string longName(32, 'X');
    Run([&] {
        ScriptCall([&] {
            EXPECT_EQ(PlaceTreeNodeCount(1), 0);
            EXPECT_EQ(PlaceTreeNodeCount(2), 0);
            std::vector<TreeItemInfo> tree = InspectTree(Tree());
            // Damage below the top level does not hide the top groups: all eight records still get
            // an item.
            EXPECT_EQ(tree.size(), 8u);
            EXPECT_NE(Item(tree, longName), nullptr);  // a name without NUL: its first 32 characters
        });
        for (const char* group : {"Before", "Reversed", "Deep", "Loop"})
            ScriptTreeExpand("PlacesDlg", kPlacesTreeId, group);
        ScriptCall([] {
            std::vector<TreeItemInfo> tree = InspectTree(Tree());
            // With no nodes on the lower levels, expanding must add nothing, whatever range the
            // group asks for.
            for (const char* group : {"Before", "Reversed", "Deep", "Loop"})
                EXPECT_TRUE(Item(tree, group)->children.empty()) << group;
        });
        // A place range that starts before 0 lists the places from 0.
        ScriptTreeSelect("PlacesDlg", kPlacesTreeId, longName);
        ScriptCall([this] {
            EXPECT_EQ(Rows(), (std::vector<std::string>{std::string(32, 'P'), "Second"}));
            EXPECT_EQ(context_->firstPlaceIndex, 0);
        });
        ScriptTreeSelect("PlacesDlg", kPlacesTreeId, "Far");
        ScriptCall([] { EXPECT_TRUE(Rows().empty()); });
        // No row has been picked in this run, so a click on empty space must not enable OK.
        ScriptListViewClick("PlacesDlg", kPlacesListId, -1);
        ScriptExpect("PlacesDlg", IDOK, "disabled");
        ScriptClick("PlacesDlg", IDCANCEL);
    });
    EXPECT_EQ(PlaceTreeNodeCount(0), 0);
}

TEST(AddPlaceListRow, ShowsTheNameUpToItsCommaOrPercent) {
    ferrimo::test::ScriptedUi ui;
    // A child window needs a parent, so a plain popup is created in the same call to hold the
    // list.
    HWND list = CreateWindowExA(
        0, WC_LISTVIEWA, "", WS_CHILD | LVS_LIST, 0, 0, 200, 100,
        CreateWindowExA(0, "Static", "", WS_POPUP, 0, 0, 300, 200, nullptr, nullptr, nullptr, nullptr), nullptr,
        nullptr, nullptr);
    ASSERT_NE(list, nullptr);
    struct Case {
        const char* name;
        const char* shown;
    };
    // The comma is looked for first and the percent sign counts only without one: "A%B,C" is cut
    // at the comma to "A%B", not at the earlier percent sign to "A".
    const Case cases[] = {{"Fort Davis, Jeff Davis Co", "Fort Davis"},
                          {"Tucson%AZ", "Tucson"},
                          {"A%B,C", "A%B"},
                          {"Plain", "Plain"},
                          {"", ""}};
    int row = 0;
    for (const Case& c : cases) {
        // The function takes writable text, so each name is copied out of the table of literals.
        std::string name = c.name;
        // The result is the next free row, which lets a caller pass it straight into the following
        // call.
        EXPECT_EQ(AddPlaceListRow(list, row, name.data()), row + 1);
        ++row;
    }
    std::vector<ListViewRowInfo> rows = InspectListView(list);
    // Fatal on a mismatch, as the loop below uses the row number to index the table of cases.
    ASSERT_EQ(rows.size(), std::size(cases));
    for (std::size_t i = 0; i < rows.size(); ++i) EXPECT_EQ(rows[i].text, cases[i].shown);
}

// ---- MagDlg ----

class MagDialog : public SiteDialogTest {
protected:
    // Runs MagDlg on a working site of limiting magnitude 5.5; its limit after.
    double Run(const std::function<void()>& script, INT_PTR* result = nullptr) {
        LocationDialogContext* context = CreateLocationContext(ProgramInstance());
        // Differs from the 7.0 the dialog opens with and from the preset values checked below, so
        // an untouched limit can be recognised.
        context->working.limitingMagnitude = 5.5;
        script();
        INT_PTR r = DialogBoxParamA(ProgramInstance(), "MagDlg", nullptr, MagDlgProc, 0);
        // Optional, for tests that care only about the limit.
        if (result) *result = r;
        // Read before the context that holds it is freed.
        double limit = context->working.limitingMagnitude;
        FreeLocationContext();
        return limit;
    }
};

TEST_F(MagDialog, OpensOnSpecifyValueWithSevenInTheEdit) {
    INT_PTR result = 0;
    double limit = Run(
        [] {
            ScriptSnapshot("MagDlg", SnapshotPath("magdlg-opening"));
            ScriptCall([] {
                EXPECT_EQ(ListRows("MagDlg", kMagPresetsId),
                          (std::vector<std::string>{"Specify Value", "Urban", "Suburban", "Country",
                                                    "Far away from lights"}));
                EXPECT_EQ(ListSelection("MagDlg", kMagPresetsId), 0);
                // The edit does not show the site's own 5.5. Pressing OK at once therefore changes
                // the limit to 7.0. The leading blank is part of the text and does not stop it
                // from being read.
                EXPECT_EQ(ControlText("MagDlg", kMagValueId), " 7.0");
            });
            ScriptClick("MagDlg", IDOK);
        },
        &result);
    EXPECT_EQ(result, 1);
    EXPECT_EQ(limit, 7.0);
}

TEST_F(MagDialog, TypedValuesAreCappedAtNineAndBadTextKeepsTheLimit) {
    struct Case {
        const char* typed;
        double limit;
    };
    // Only the upper end is limited: 12 becomes 9, while -1 is stored as typed. Text that is not a
    // number leaves the 5.5 in place, yet OK still closes the dialog.
    const Case cases[] = {{"12", 9.0}, {"9", 9.0}, {"-1", -1.0}, {"abc", 5.5}, {"6.25", 6.25}};
    for (const Case& c : cases) {
        double limit = Run([&c] {
            ScriptType("MagDlg", kMagValueId, c.typed);
            ScriptClick("MagDlg", IDOK);
        });
        EXPECT_EQ(limit, c.limit) << c.typed;
    }
}

TEST_F(MagDialog, APresetRowShowsItsValueAndCancelChangesNothing) {
    // Starts at 1, so the 0 expected below has to come from the dialog.
    INT_PTR result = 1;
    double limit = Run(
        [] {
            ScriptSelectRowText("MagDlg", kMagPresetsId, "Urban");
            // Choosing a row changes the edit only. The working limit must still be 5.5 after
            // Cancel, although two presets were shown.
            ScriptExpect("MagDlg", kMagValueId, "text", " 3.4");
            ScriptSelectRowText("MagDlg", kMagPresetsId, "Country");
            ScriptExpect("MagDlg", kMagValueId, "text", " 6.0");
            ScriptClick("MagDlg", IDHELP);
            ScriptClick("MagDlg", IDCANCEL);
        },
        &result);
    EXPECT_EQ(result, 0);
    EXPECT_EQ(limit, 5.5);
    ASSERT_EQ(RecordedHelpCalls().size(), 1u);
    EXPECT_EQ(RecordedHelpCalls()[0].data, 16024u);
}

// ---- FormatLocationZoneName ----

class ZoneName : public SiteDialogTest {};

TEST_F(ZoneName, NamesTheZoneOfTheStoredSiteAtTheDate) {
    LocationRecord cst = MakeSite("Chicago", 87.6, 41.9, 0.0, 6.5, -6.0);
    // Set before the site is stored and before the dates are made from it, because all of them
    // have to agree on the daylight-saving mode.
    cst.dst.mode = 2;
    LocationRecord typed = MakeSite("Typed", 47.9, -15.8, 0.0, 6.5, -3.5);
    LocationRecord odd = MakeSite("Odd", 0.0, 0.0, 0.0, 6.5, 2.0);
    // The first number beside each site decides the form of its name: with 2 the zone has letters,
    // CST or CDT, while 0 and 7 fall back to the offset from GMT.
    ASSERT_TRUE(WriteStore({{cst, {2, 0, 0}}, {typed, {0, 0, 0}}, {odd, {7, 0, 0}}}));
    DateRecord summer{}, winter{};
    // Under the site's rule, 1 July lies within daylight saving and 15 January outside it, so the
    // two dates give CDT and CST for one site.
    SetDateRecord(&summer, &cst, 7, 1, 2024, 12.0, kTimeLocal);
    SetDateRecord(&winter, &cst, 1, 15, 2024, 12.0, kTimeLocal);
    struct Case {
        LocationRecord site;
        const DateRecord* date;
        int found;
        const char* name;
    };
    // Same name but another position gives result 2, and the name is built from the offset: -6
    // plus one hour of daylight saving is GMT-5. The other sites are not given mode 2 and show
    // their plain offset on the same date.
    LocationRecord moved = cst;
    moved.longitude += 0.01;  // the stored name elsewhere: its code is not taken
    LocationRecord unknown = MakeSite("Nowhere", 10.0, 10.0, 0.0, 6.5, 1.0);
    const Case cases[] = {
        {cst, &summer, 1, "CDT"},   {cst, &winter, 1, "CST"},     {typed, &summer, 1, "GMT-3.5"},
        {odd, &summer, 1, "GMT+2"}, {moved, &summer, 2, "GMT-5"}, {unknown, &summer, 0, "GMT+1"},
    };
    for (const Case& c : cases) {
        // The function takes a pointer to a site that is not const, so it gets a copy and the
        // table stays as it is.
        LocationRecord site = c.site;
        char out[32] = "unchanged";
        EXPECT_EQ(FormatLocationZoneName(&site, c.date, out), c.found) << c.name;
        EXPECT_STREQ(out, c.name);
    }
    char out[32] = "unchanged";
    // A null site leaves the buffer alone, whereas an unknown site also returns 0 but does write a
    // name. The result 0 by itself does not tell a caller whether the text was set.
    EXPECT_EQ(FormatLocationZoneName(nullptr, &summer, out), 0);
    EXPECT_STREQ(out, "unchanged");
}

TEST_F(ZoneName, NothingWithoutTheStore) {
    std::filesystem::remove_all("user");  // the store cannot be made
    LocationRecord site = MakeSite("Home", 0.0, 0.0);
    DateRecord date{};
    SetDateRecord(&date, &site, 7, 1, 2024, 12.0, kTimeLocal);
    char out[32] = "unchanged";
    // Without the store even the GMT form is not written, unlike the case of a site that the store
    // does not know.
    EXPECT_EQ(FormatLocationZoneName(&site, &date, out), 0);
    EXPECT_STREQ(out, "unchanged");
}

}  // namespace

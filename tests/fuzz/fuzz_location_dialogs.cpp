// The observing-site dialogs on damaged input, run headless under the
// scripted user: the places picker on the four places files (every group of
// the tree expanded, every item selected, every listed place picked, then
// Cancel or OK), the favourites dialog on "user/loc.bin" (every row selected,
// then Cancel) and the daylight-saving dialog on a rule of 19 bytes (every
// clock digit stepped both ways, then OK).
// Input: the first byte picks the dialog (its bit 7 ends the places picker
// with OK), the rest is: the four places files (parts), the location store,
// or the rule.
#include <algorithm>
#include <cstring>
#include <string>
#include <vector>

#include "astro/location.h"
#include "catalogs/access.h"
#include "dialogs/location.h"
#include "dialogs/location_context.h"
#include "dialogs/location_dst.h"
#include "dialogs/location_places.h"
#include "platform/comctl/commonctl.h"
#include "platform/comctl/commonctl_inspect.h"
#include "platform/script/dlgscript.h"
#include "platform/script/script.h"
#include "platform/user/winuser_inspect.h"
#include "resources/location_dialogs.h"
#include "resources/program.h"
#include "tests/controls/testdialog.h"
#include "tests/dialogs/site_dialog_support.h"
#include "tests/fixtures/catalog_tables.h"
#include "tests/fuzz/support/fuzz_support.h"
#include "tools/writers/store_writer.h"
#include "tools/writers/v1_writer.h"

using namespace ferrimo::fuzz;
using ferrimo::test::ScriptCall;

namespace {

enum Dialog : uint8_t { kPlaces, kFavourites, kDaylightSaving, kDialogCount };

// Tree items handled at most, so that a large gazetteer stays fast.
constexpr std::size_t kMaxItems = 200;

const std::vector<std::string> kPlacesFiles = {"places/places00.bin", "places/places01.bin", "places/places02.bin",
                                               "places/places03.bin"};

void Flatten(const std::vector<TreeItemInfo>& items, std::vector<TreeItemInfo>* out) {
    for (const TreeItemInfo& item : items) {
        if (out->size() >= kMaxItems) return;
        out->push_back(item);
        Flatten(item.children, out);
    }
}

// Selects every row of a list view, one after the other, as clicks do.
void SelectEveryRow(HWND list) {
    const int rows = std::min<int>(static_cast<int>(SendMessageA(list, LVM_GETITEMCOUNT, 0, 0)), kMaxItems);
    for (int row = 0; row < rows; ++row) {
        LVITEMA item{};
        item.stateMask = LVIS_SELECTED | LVIS_FOCUSED;
        item.state = LVIS_SELECTED | LVIS_FOCUSED;
        SendMessageA(list, LVM_SETITEMSTATE, static_cast<WPARAM>(row), reinterpret_cast<LPARAM>(&item));
    }
}

void Places(bool ok) {
    if (!CreateLocationContext(ProgramInstance())) return;
    ScriptCall([ok] {
        HWND dialog = FindScriptDialog("PlacesDlg");
        HWND tree = GetDlgItem(dialog, kPlacesTreeId);
        HWND list = GetDlgItem(dialog, kPlacesListId);
        // Every group expanded (its children inserted once), until none is left.
        std::size_t handled = 0;
        for (bool more = true; more && handled < kMaxItems;) {
            more = false;
            std::vector<TreeItemInfo> items;
            Flatten(InspectTree(tree), &items);
            for (const TreeItemInfo& item : items) {
                if (!item.hasButton || item.expandedOnce || handled >= kMaxItems) continue;
                ++handled;
                more = true;
                SendMessageA(tree, TVM_EXPAND, TVE_EXPAND, reinterpret_cast<LPARAM>(item.handle));
            }
        }
        // Every item selected: a leaf group lists its places, each picked.
        std::vector<TreeItemInfo> items;
        Flatten(InspectTree(tree), &items);
        for (const TreeItemInfo& item : items) {
            SendMessageA(tree, TVM_SELECTITEM, TVGN_CARET, reinterpret_cast<LPARAM>(item.handle));
            SelectEveryRow(list);
        }
        PostMessageA(dialog, WM_COMMAND, ok ? IDOK : IDCANCEL, 0);
    });
    DialogBoxParamA(ProgramInstance(), "PlacesDlg", nullptr, PlacesDlgProc, 0);
    FreeLocationContext();
}

LocationRecord Site() { return site_test::MakeSite("Home", 100.0, 40.0, 300.0, 6.0, -6.0); }

void Favourites() {
    ScriptCall([] {
        HWND dialog = FindScriptDialog("LocDlg");
        const int rows = static_cast<int>(SendDlgItemMessageA(dialog, kLocFavoritesId, LB_GETCOUNT, 0, 0));
        for (int row = 0; row < std::min<int>(rows, kMaxItems); ++row) ScriptSelectRow("LocDlg", kLocFavoritesId, row);
        ScriptClick("LocDlg", IDCANCEL);
    });
    LocationRecord site = Site();
    RunLocDlg(nullptr, ProgramInstance(), &site);
}

void DaylightSaving(std::string_view rule) {
    LocationDialogContext* context = CreateLocationContext(ProgramInstance());
    if (!context) return;
    context->working = Site();
    DstRule stored{};
    std::memcpy(&stored, rule.data(), std::min(rule.size(), sizeof stored));
    context->working.dst = stored;
    for (int id : {kDstStartHourTensId, kDstStartHourUnitsId, kDstStartMinuteTensId, kDstStartMinuteUnitsId,
                   kDstEndHourTensId, kDstEndHourUnitsId, kDstEndMinuteTensId, kDstEndMinuteUnitsId}) {
        // Up once, then down past 0, so that the digit wraps.
        ScriptScroll("DSDlg", id, true, 1);
        ScriptScroll("DSDlg", id, false, 3);
    }
    ScriptClick("DSDlg", IDOK);
    DialogBoxParamA(ProgramInstance(), "DSDlg", nullptr, DSDlgProc, 0);
    FreeLocationContext();
}

}  // namespace

extern "C" int LLVMFuzzerTestOneInput(const uint8_t* data, size_t size) {
    if (size == 0) return 0;
    const Dialog dialog = static_cast<Dialog>((data[0] & 0x7F) % kDialogCount);
    const std::vector<std::string_view> parts = SplitParts(data + 1, size - 1, kPlacesFiles.size());
    FreshWorkFolder();
    ResetForTest();
    ScriptClear();
    ScriptSetAutoOk(true);
    // A script that cannot go on ends the dialog; that is no finding here.
    SetScriptFailureHandler(+[](const std::string&) {});
    site_test::PrepareSiteDialogs();
    PutFile("user/.keep", "");
    switch (dialog) {
        case kPlaces:
            for (std::size_t i = 0; i < kPlacesFiles.size(); ++i) PutFile(kPlacesFiles[i], parts[i]);
            SetCatalogFolders("c0", "c1", "places");
            Places((data[0] & 0x80) != 0);
            break;
        case kFavourites:
            if (size > 1)
                PutFile(kLocationStorePath, std::string_view(reinterpret_cast<const char*>(data) + 1, size - 1));
            Favourites();
            break;
        default: DaylightSaving(std::string_view(reinterpret_cast<const char*>(data) + 1, size - 1)); break;
    }
    ScriptClear();
    ResetLocationContextForTest();
    ResetHyperTextForTest();
    ResetCatalogFolders();
    ClearRecords();
    return 0;
}

std::vector<FuzzSeed> ferrimo::fuzz::FuzzSeeds() {
    using namespace ferrimo::test;
    std::vector<FuzzSeed> seeds;
    PlacesFixture f;
    f.groups[0] = {{1, 0, 2, "North America"}, {1, 2, 3, "Europe"},        {1, 4, 7, "Asia"},
                   {3, 0, 0, "Africa"},        {3, 0, 0, "South America"}, {3, 0, 0, "Antarctica"},
                   {3, 0, 0, "Arctic"},        {3, 0, 0, "Atlantic"},      {1, 3, 4, "Oceania"}};
    f.groups[1] = {{2, 0, 2, "United States"}, {3, 3, 4, "Canada"}, {3, 4, 5, "France"}, {3, 5, 6, "Australia"},
                   {3, 6, 7, "Japan"},         {3, 7, 8, "Korea"},  {3, 7, 8, "China"}};
    f.groups[2] = {{3, 0, 2, "Texas"}, {3, 2, 3, std::string(33, 'A')}};
    f.places = {{10390, 3060, -50, 2, "Fort Davis, Jeff Davis Co"},
                {11097, 3222, -70, 3, "Tucson%AZ"},
                {11165, 3520, -70, 3, "Flagstaff"},
                {7938, 4365, -50, 1, "Toronto%ON"},
                {-235, 4886, 10, 0, "Paris"},
                {-15121, -3387, 100, 0, "Sydney"},
                {-13969, 3569, 90, 0, "Tokyo"},
                {-12698, 3757, 90, 0, "Seoul"}};
    const std::string places = JoinParts({BuildPlaceGroups(f.groups[0]), BuildPlaceGroups(f.groups[1]),
                                          BuildPlaceGroups(f.groups[2]), BuildPlaces(f.places)});
    seeds.push_back({"places-cancel", std::string(1, kPlaces) + places});
    seeds.push_back({"places-ok", std::string(1, static_cast<char>(kPlaces | 0x80)) + places});
    std::string store = CountHeader(3);
    for (const LocationFixture& site :
         {SiteFixture("Home", 100.0, 40.0, 300.0, 6.0, -6.0), SiteFixture("Dark Site", 105.0, 32.0, 1524.0, 7.0, -7.0),
          SiteFixture(std::string(33, 'S'), 0.0, 0.0, 0.0, 5.0, 0.0)})
        store += LocationEntryBytes(site);
    seeds.push_back({"favourites", std::string(1, kFavourites) + store});
    LocationFixture rule = SiteFixture("Rule", 0.0, 0.0, 0.0, 5.0, 0.0);
    const std::string entry = LocationEntryBytes(rule);
    seeds.push_back(
        {"daylight-saving", std::string(1, kDaylightSaving) + entry.substr(offsetof(LocationRecord, dst), 19)});
    seeds.push_back({"daylight-saving-odd", std::string(1, kDaylightSaving) +
                                                std::string("\x00\x00\xc0\x7f\xff\xff\xff\xff\x00\x00\x80\x41\x09\xf0"
                                                            "\x07\x02\x0d\x00\xff",
                                                            19)});
    return seeds;
}

#include "shell/logtab/logdlg.h"

#include <algorithm>
#include <climits>
#include <cstring>
#include <memory>
#include <unordered_map>
#include <unordered_set>

#include "astro/stringutil.h"
#include "dialogs/binoculars.h"
#include "dialogs/instcharts.h"
#include "dialogs/instpicker.h"
#include "dialogs/observer.h"
#include "dialogs/scope.h"
#include "files/change/storechange.h"
#include "files/change/storefile.h"
#include "files/fields.h"
#include "resources/log_dialogs.h"
#include "shell/importlog/importlog.h"
#include "shell/importlog/importresult.h"
#include "shell/imports/import_instruments.h"
#include "shell/imports/import_locations.h"
#include "shell/imports/import_logs.h"
#include "shell/state/appstate.h"
#include "shell/v1/v1readers.h"
#include "stores/locations.h"
#include "stores/observers.h"

namespace {

// ---- The dialog's state ----

// The remembered selection: the list (1006 or 1007) and its row, -1 for none.
int g_rememberedList = -1;
int g_rememberedRow = -1;
// The name that "InstTypeDlg" shows (at most 64 characters).
char g_pendingName[65] = "";
// Whether the last scan of the open dialog walked every class.
bool g_scanWhole = false;

constexpr const char kScanTitle[] = "Noctivue 2 Log Import";
constexpr const char kScanText[] =
    "Before you can import log entries you must first define all of the\r\n"
    "instruments and observers that are not present in Noctivue 2.\r\n"
    "Select each of the undefined entries and either create a new entry\r\n"
    "or link it to an existing one.  Once all of the entries are cleared\r\n"
    "you may proceed to import your logs.";

void AddScanName(std::vector<std::string>& names, const char* name) {
    if (std::find(names.begin(), names.end(), name) == names.end()) names.emplace_back(name);
}

// The text of a list row, or "" when the row does not exist.
std::string RowText(HWND list, int row) {
    const LRESULT length = SendMessageA(list, LB_GETTEXTLEN, static_cast<WPARAM>(row), 0);
    if (length < 0) return {};
    std::string text(static_cast<std::size_t>(length) + 1, '\0');
    SendMessageA(list, LB_GETTEXT, static_cast<WPARAM>(row), reinterpret_cast<LPARAM>(text.data()));
    text.resize(strnlen(text.c_str(), text.size()));
    return text;
}

int RowCount(HWND list) { return static_cast<int>(SendMessageA(list, LB_GETCOUNT, 0, 0)); }

// A row of exactly that text, case counting (the list box's own search
// ignores case).
bool HasExactRow(HWND list, const std::string& text) {
    const int rows = RowCount(list);
    for (int i = 0; i < rows; ++i)
        if (RowText(list, i) == text) return true;
    return false;
}

// The end of every path that mapped a name: its row goes, "Import" follows
// the lists, and the selection is forgotten (the row number would now name
// another entry).
void RemoveResolvedRow(HWND dialog, int listId, int row) {
    SendDlgItemMessageA(dialog, listId, LB_DELETESTRING, static_cast<WPARAM>(row), 0);
    g_rememberedList = -1;
    g_rememberedRow = -1;
    UpdateLogImportButton(dialog);
}

int RunInstTypeDlg(HWND dialog, const char* pending) {
    CopyBounded(g_pendingName, pending ? pending : "", sizeof g_pendingName);
    return static_cast<int>(DialogBoxParamA(AppInstance, "InstTypeDlg", dialog, InstTypeDlgProc, 0));
}

// The created instrument as the setup dialog left it: 1 with the stored
// record of that identifier, 0 when it is gone or the store does not open.
int ReadBackInstrument(InstrumentRecord* record) {
    uint32_t count = 0;
    StoreStream store = OpenInstrumentStore(&count);
    if (!store) return 0;
    const uint32_t id = record->id;
    return FindInstrumentById(store.get(), record, id);
}

// What an action resolved a name to: the mapping that is made once its
// change is committed.
struct Resolution {
    bool resolved = false;
    ObserverRecord observer{};
    uint32_t storeIndex = 0;
    std::unique_ptr<InstrumentRecord> instrument;
};

void CreateObserver(const std::string& name, Resolution& out) {
    ObserverRecord& observer = out.observer;
    std::memset(&observer, 0, sizeof observer);
    InitObserver(&observer, name.c_str(), 40, 0.0, 0.5);
    if (!AddObserverToStore(&observer)) return;
    // Cancel leaves the new observer in the store and the row in the list.
    const int chosen = RunObserverDlg(MainWindow, AppInstance, &observer);
    if (chosen < 0) return;
    out.storeIndex = static_cast<uint32_t>(chosen);
    out.resolved = true;
}

void CreateInstrument(HWND dialog, const std::string& name, Resolution& out) {
    const int type = RunInstTypeDlg(dialog, name.c_str());
    if (type != 1 && type != 2) return;
    auto record = std::make_unique<InstrumentRecord>();
    std::memset(record.get(), 0, sizeof *record);
    if (type == 1) {
        if (!CreateDefaultTelescope(record.get(), name.c_str())) return;
        RunScopeDlg(MainWindow, AppInstance);
    } else {
        if (!CreateDefaultBinoculars(record.get(), name.c_str())) return;
        RunBinocsDlg(MainWindow, AppInstance);
    }
    // The user may have changed (or deleted) the new instrument: the entries
    // take it as it is stored now.
    if (!ReadBackInstrument(record.get())) return;
    out.instrument = std::move(record);
    out.resolved = true;
}

void LinkObserver(Resolution& out) {
    ObserverRecord& observer = out.observer;
    std::memset(&observer, 0, sizeof observer);
    {
        uint16_t count = 0;
        StoreStream store = OpenObserverStore(&count);
        if (!store) return;
        if (count == 0 || !ReadObserver(store.get(), 0, &observer)) {
            std::memset(&observer, 0, sizeof observer);
            InitObserver(&observer, "Default Observer", 40, 0.0, 0.5);
        }
    }
    const int chosen = RunObserverDlg(MainWindow, AppInstance, &observer);
    if (chosen < 0) return;
    out.storeIndex = static_cast<uint32_t>(chosen);
    out.resolved = true;
}

void LinkInstrument(HWND dialog, Resolution& out) {
    const int type = RunInstTypeDlg(dialog, "");
    if (type != 1 && type != 2) return;
    auto record = std::make_unique<InstrumentRecord>();
    std::memset(record.get(), 0, sizeof *record);
    if (RunInstDlg(MainWindow, AppInstance, record.get(), 0) != 1) return;
    out.instrument = std::move(record);
    out.resolved = true;
}

// Create (link false) or Link for the remembered row, when it still exists:
// the action and its dialogs as one change of the stores, then the mapping.
void ResolveRemembered(HWND dialog, bool link) {
    if (g_rememberedList != kLogObserverListId && g_rememberedList != kLogInstrumentListId) return;
    const int listId = g_rememberedList;
    const int row = g_rememberedRow;
    HWND list = GetDlgItem(dialog, listId);
    if (!list || row < 0 || row >= RowCount(list)) return;
    const std::string name = RowText(list, row);
    if (link) g_pendingName[0] = '\0';
    Resolution resolution;
    const int stored = RunResolveAction(dialog, name, [&] {
        if (listId == kLogObserverListId) {
            if (link)
                LinkObserver(resolution);
            else
                CreateObserver(name, resolution);
        } else {
            if (link)
                LinkInstrument(dialog, resolution);
            else
                CreateInstrument(dialog, name, resolution);
        }
        return resolution.resolved ? 1 : 0;
    });
    if (!stored) return;
    const bool mapped = listId == kLogObserverListId
                            ? MapObserverName(&resolution.observer, name.c_str(), resolution.storeIndex) != 0
                            : MapInstrumentName(resolution.instrument.get(), name.c_str()) != 0;
    if (mapped) RemoveResolvedRow(dialog, listId, row);
}

// What one scan has looked up already: the site names found in the store or
// added to it, and for each observer and instrument name whether the store
// holds it. The scan itself only adds sites, so within one scan every
// answer stays true: a name met again needs no store.
struct ScanSeen {
    std::unordered_set<std::string> sites;
    std::unordered_map<std::string, bool> observers, instruments;
};

// One entry of the scan; 0 stops it.
int ScanEntry(V1LogEntryFields& header, V1LogScanNames& names, ScanSeen& seen) {
    // Site: a named one that the store lacks is added with a zeroed extra.
    LocationRecord site = header.site;
    if (strnlen(site.name, sizeof site.name) == sizeof site.name) site.name[sizeof site.name - 1] = '\0';
    const std::string siteName = ferrimo::FieldText(site.name);
    if (siteName.empty() || !seen.sites.count(siteName)) {
        uint16_t count = 0;
        StoreStream store = OpenLocationStore(&count);
        if (!store) {
            WriteImportLog("Log: error opening location database\n");
            LogStoreFailure("Log");
            return 0;
        }
        // An unnamed site could never be found again: it would be added anew
        // at every scan.
        if (site.name[0] != '\0') {
            LocationRecord query = site;
            LocationExtra scratch{};
            uint16_t index = 0;
            if (FindLocationByName(store.get(), &query, &scratch, &index) == 0) {
                // The site of that name in the 1.x "loc.bin" is stored as the
                // Locations import stores it, with its extra (zone label,
                // elevation unit); one that file does not hold, with a
                // zeroed extra. While the file cannot be read the site is
                // not made: its extra would be lost for good.
                LocationStoreEntry v1{};
                const int v1Site = FindV1SiteByName("Logs", site.name, &v1);
                if (v1Site == kV1SiteUnread) {
                    WriteImportLog("Logs: Warning site %s is not added until loc.bin can be read\n", site.name);
                } else {
                    LocationExtra extra{};
                    if (v1Site == kV1SiteFound) {
                        site = v1.record;
                        extra = v1.extra;
                    }
                    if (!AppendLocation(store.get(), &site, &extra)) {
                        WriteImportLog("Log: error adding new location\n");
                        LogStoreFailure("Log");
                        return 0;
                    }
                }
            }
            seen.sites.insert(siteName);
        }
    }

    // Observer: listed unless a stored name begins it.
    char observer[sizeof header.observerName + 1];
    ferrimo::CopyFieldText(observer, sizeof observer, header.observerName);
    StripControlChars(observer);
    if (observer[0] == '\0') CopyBounded(observer, kBlankLogName, sizeof observer);
    if (const auto known = seen.observers.find(observer); known != seen.observers.end()) {
        if (!known->second) AddScanName(names.observers, observer);
    } else {
        uint16_t count = 0;
        StoreStream store = OpenObserverStore(&count);
        if (!store) {
            WriteImportLog("Log: error opening observer database\n");
            LogStoreFailure("Log");
            return 0;
        }
        ObserverRecord found;
        const bool stored = FindObserverByNamePrefix(store.get(), observer, &found) != 0;
        if (!stored) AddScanName(names.observers, observer);
        seen.observers.emplace(observer, stored);
    }

    // Instrument: listed unless one of exactly that name (as the store's
    // field holds it) is stored; the built-in one is never listed.
    char instrument[sizeof header.instrumentName + 1];
    ferrimo::CopyFieldText(instrument, sizeof instrument, header.instrumentName);
    if (std::strcmp(instrument, kNakedEyeName) == 0) return 1;
    if (instrument[0] == '\0') CopyBounded(instrument, kBlankLogName, sizeof instrument);
    if (const auto known = seen.instruments.find(instrument); known != seen.instruments.end()) {
        if (!known->second) AddScanName(names.instruments, instrument);
        return 1;
    }
    uint32_t count = 0;
    StoreStream store = OpenInstrumentStoreSayingWhy("Log", &count);
    if (!store) return 0;
    auto query = std::make_unique<InstrumentRecord>();
    std::memset(query.get(), 0, sizeof *query);
    ferrimo::CopyToField(query->name, instrument);
    uint32_t index = 0;
    const int32_t searched = count > static_cast<uint32_t>(INT32_MAX) ? INT32_MAX : static_cast<int32_t>(count);
    const bool stored = FindInstrumentByName(store.get(), query.get(), searched, &index) != 0;
    if (!stored) AddScanName(names.instruments, instrument);
    seen.instruments.emplace(instrument, stored);
    return 1;
}

}  // namespace

// ---- Helpers ----

int AddObserverToStore(const ObserverRecord* observer) {
    uint16_t count = 0;
    StoreStream store = OpenObserverStore(&count);
    if (!store) return 0;
    return AppendObserver(store.get(), observer);
}

namespace {

// The first shipped chart template that is there but cannot be read whole:
// "<file>: <reason>", or "".
std::string UnreadChartTemplate() {
    for (const char* path : {kScopeChartTemplatePath, kBinocularChartTemplatePath}) {
        const std::string reason = V1FileTrouble(path, sizeof(ChartRecord));
        if (!reason.empty()) return std::string(path) + ": " + reason;
    }
    return {};
}

void ReportFailedAction(HWND logDialog, const std::string& name) {
    WriteImportLog("Log: error storing the entry for %s\n", name.c_str());
    LogStoreFailure("Log");
    if (logDialog) MessageBoxA(logDialog, ScanErrorText().c_str(), kScanTitle, MB_OK);
}

}  // namespace

namespace {

int RunResolveActionLogged(HWND logDialog, const std::string& name, const std::function<int()>& action) {
    MarkStoreFailures();
    TakeChartTrouble();
    const long mark = StoreFailedCalls();
    int resolved = 0;
    bool stored = false;
    std::string charts;
    {
        // The new entry, what its dialogs change and its chart views are one
        // change: a crash or a failed write anywhere in it leaves the stores
        // as before the click.
        StoreChange change;
        if (change.Begun()) {
            resolved = action() ? 1 : 0;
            charts = TakeChartTrouble();
            // A chart template that is there but could not be read would
            // leave the instrument without some of its views: the click
            // makes nothing, and the row stays for when it can be read.
            const std::string unread = charts.empty() ? std::string() : UnreadChartTemplate();
            if (!unread.empty()) {
                WriteImportLog("Log: error reading the chart template %s\n", unread.c_str());
                if (logDialog) MessageBoxA(logDialog, ScanErrorText().c_str(), kScanTitle, MB_OK);
                return 0;
            }
            // A call that fails once the commit has removed the journal (the
            // sync that makes the removal durable) undoes nothing: the entry
            // is made, and the change layer's log says what failed.
            if (StoreFailedCalls() == mark) stored = change.Commit() == 1;
        } else {
            LogChangeNotBegun("Log");
            MarkStoreFailures();
        }
    }
    if (!stored) {
        ReportFailedAction(logDialog, name);
        return 0;
    }
    MarkStoreFailures();  // nothing after the commit is a later action's failure
    // The entry is made; chart views that could not be made with it (a
    // template that is not there) are said in the log (the instrument is
    // there, its charts are made when its dialog is next closed with the
    // template back).
    if (!charts.empty())
        WriteImportLog("Log: Warning: the chart views of %s were not made: %s\n", name.c_str(), charts.c_str());
    return resolved;
}

}  // namespace

int RunResolveAction(HWND logDialog, const std::string& name, const std::function<int()>& action) {
    // A backup the action's dialogs could not make (the observer or
    // instrument store's), or a derived file, is said once, with its cause,
    // unless a line of the action named it.
    const long notMade = FilesNotMadeMark();
    const int resolved = RunResolveActionLogged(logDialog, name, action);
    LogFilesNotMade("Log", notMade);
    return resolved;
}

// ---- The scan ----

std::string ScanErrorText() {
    std::string text = ImportErrorPrefix(kImportIncomplete, ImportCounters{});
    while (!text.empty() && (text.back() == '\n' || text.back() == '\r')) text.pop_back();
    return text;
}

int ScanV1LogsCore(V1LogScanNames* names) {
    V1LogScanNames local;
    V1LogScanNames& found = names ? *names : local;
    MarkStoreFailures();
    // The troubles of the 1.x files are logged afresh, once each for the
    // scan and the import after it.
    BeginImportTroubles();
    V1LogWalk walk;
    ScanSeen seen;
    walk.entry = [&found, &seen](int, V1LogEntryFields& header, std::string&) {
        return ScanEntry(header, found, seen);
    };
    // An entry that is not there ends its chain without a word; one that is
    // there but cannot be read is logged (the import will meet it too), and
    // so is a damaged one, which the scan passes over to the entries after it.
    walk.unreadable = [](int c, int32_t id, int32_t) {
        LogV1FileTrouble("Logs", BuildV1LogEntryFileName(c, id), sizeof(V1LogEntryHeader));
    };
    walk.damaged = [](int c, int32_t id) {
        LogV1FileTrouble("Logs", BuildV1LogEntryFileName(c, id), sizeof(V1LogEntryHeader));
    };
    // The sites the scan adds (and the stores it makes) are one batch under
    // the folder's lock: a crash leaves the stores as before the scan, and
    // where no change can begin (a read-only working folder, another program
    // holding the lock) the scan writes nothing and says why.
    const int outcome = ImportInOneBatch("Log", "error saving the sites of the scan", nullptr,
                                         [&walk] { return WalkV1Logs(walk) ? kImportCompleted : kImportIncomplete; });
    return outcome == kImportCompleted ? 1 : 0;
}

int ScanV1Logs(HWND logDialog) {
    EnableWindow(GetDlgItem(logDialog, kLogImportId), FALSE);
    g_scanWhole = false;
    V1LogScanNames names;
    const int whole = ScanV1LogsCore(&names);
    // The lists keep what was found, also after an error.
    const struct {
        int id;
        const std::vector<std::string>* names;
    } lists[] = {{kLogObserverListId, &names.observers}, {kLogInstrumentListId, &names.instruments}};
    for (const auto& list : lists) {
        HWND box = GetDlgItem(logDialog, list.id);
        for (const std::string& name : *list.names)
            if (!HasExactRow(box, name)) SendMessageA(box, LB_ADDSTRING, 0, reinterpret_cast<LPARAM>(name.c_str()));
    }
    // A scan that stopped on an error says so, as an import does: the lists
    // may lack names, and "Import" stays off.
    if (whole)
        MessageBoxA(logDialog, kScanText, kScanTitle, MB_OK);
    else
        MessageBoxA(logDialog, ScanErrorText().c_str(), kScanTitle, MB_OK);
    g_scanWhole = whole != 0;
    UpdateLogImportButton(logDialog);
    return whole;
}

// ---- The dialogs ----

void UpdateLogImportButton(HWND logDialog) {
    // After a scan that stopped, names were never checked: "Import" stays off.
    const bool empty = RowCount(GetDlgItem(logDialog, kLogInstrumentListId)) == 0 &&
                       RowCount(GetDlgItem(logDialog, kLogObserverListId)) == 0;
    EnableWindow(GetDlgItem(logDialog, kLogImportId), empty && g_scanWhole ? TRUE : FALSE);
}

INT_PTR CALLBACK LogDlgProc(HWND dialog, UINT message, WPARAM wParam, LPARAM /*lParam*/) {
    switch (message) {
        case WM_INITDIALOG:
            g_rememberedList = -1;
            g_rememberedRow = -1;
            g_scanWhole = false;
            break;
        case WM_COMMAND: {
            const int id = LOWORD(wParam);
            if ((id == kLogObserverListId || id == kLogInstrumentListId) && HIWORD(wParam) == LBN_SELCHANGE) {
                g_rememberedList = id;
                g_rememberedRow = static_cast<int>(SendDlgItemMessageA(dialog, id, LB_GETCURSEL, 0, 0));
            } else if (id == kLogCreateId) {
                ResolveRemembered(dialog, false);
            } else if (id == kLogLinkId) {
                ResolveRemembered(dialog, true);
            } else if (id == kLogImportId) {
                ImportV1Logs(TabChild);
            }
            break;
        }
        case WM_CLOSE: DestroyWindow(dialog); break;
        case WM_DESTROY: FreeLogNameMaps(); break;
        default: break;
    }
    return FALSE;
}

std::string InstTypeText(const char* pendingName) {
    if (!pendingName || pendingName[0] == '\0')
        return "Select the instrument type and click Ok. Select an instrument from the list.";
    return std::string("Select the instrument type and click Ok. Find \"") + pendingName +
           "\" in the instrument list and select it. Default values have been created for the new instrument.  "
           "Customize them appropriately.";
}

INT_PTR CALLBACK InstTypeDlgProc(HWND dialog, UINT message, WPARAM wParam, LPARAM /*lParam*/) {
    switch (message) {
        case WM_INITDIALOG:
            CheckRadioButton(dialog, kInstTypeTelescopeId, kInstTypeBinocularsId, kInstTypeTelescopeId);
            SetDlgItemTextA(dialog, kInstTypeTextId, InstTypeText(g_pendingName).c_str());
            break;
        case WM_COMMAND:
            switch (LOWORD(wParam)) {
                case IDOK:
                    EndDialog(dialog, IsDlgButtonChecked(dialog, kInstTypeBinocularsId) == BST_CHECKED ? 2 : 1);
                    break;
                case IDCANCEL: EndDialog(dialog, 0); break;
                default: break;  // Help does nothing
            }
            break;
        default: break;
    }
    return FALSE;
}

// The print spooler: fake printers, the OS branch, the profile entry, the
// spooler module's look-up and the spooler calls.
#include "platform/comdlg/spooler.h"

#include <strings.h>
#include <algorithm>
#include <cstring>
#include <map>
#include <optional>
#include <vector>

#include "platform/gdi/gdi_internal.h"
#include "platform/gdi/printdc.h"
#include "platform/kernel/layerinit.h"
#include "platform/kernel/resources.h"
#include "platform/kernel/textcopy.h"
#include "platform/user/window_internal.h"

namespace {

// Each successful OpenPrinterA takes the next id from here, so printer ids stay below
// kSpoolerModule for the first 0x7F0000 opens.
constexpr uint32_t kFirstPrinterHandle = 0x0A000000u;
constexpr uint32_t kSpoolerModule = 0x0A7F0000u;

// While defaults is empty the device mode is rebuilt from config at each request; once set, the
// stored mode wins.
struct PrinterEntry {
    FakePrinter config;
    std::optional<DEVMODEA> defaults;  // set by SetPrinterA; otherwise from the configuration
};

// Holds the printer's name rather than a pointer to its entry, because the printer list can
// reallocate or be cleared while the handle is open. Calls look the name up again and fail if it
// is gone.
struct OpenPrinter {
    std::string name;
    ACCESS_MASK access = 0;
};

// All state the calls and the test steering share. A default-constructed state has no printer, so
// whoever builds one must add the default printer and set defaultName; an empty defaultName means
// there is no default.
struct SpoolerState {
    std::vector<PrinterEntry> printers;
    std::string defaultName;
    OsBranch branch = OsBranch::Nt5;
    bool profileSet = false;
    std::string profileEntry;
    bool moduleLoaded = true;
    bool exported = true;
    std::map<SpoolerCall, DWORD> failures;
    LONG documentPropertiesAnswer = IDOK;
    std::map<uint32_t, OpenPrinter> handles;
    uint32_t nextHandle = kFirstPrinterHandle;
};

// Built at first use, so it does not depend on the order in which static objects of other modules
// are initialised. The start state here must match the one ResetSpoolerForTest sets up.
SpoolerState& S() {
    static SpoolerState s = [] {
        SpoolerState st;
        st.printers.push_back(PrinterEntry{FakePrinter{}, std::nullopt});
        st.defaultName = st.printers.front().config.name;
        return st;
    }();
    return s;
}

// A null name matches nothing, which lets callers pass program pointers straight through.
bool SameName(const std::string& a, const char* b) { return b && strcasecmp(a.c_str(), b) == 0; }

// The result points into the printer vector, so adding a printer or clearing the list can
// invalidate it.
PrinterEntry* FindEntry(const char* name) {
    for (PrinterEntry& p : S().printers)
        if (SameName(p.config.name, name)) return &p;
    return nullptr;
}

// True (with the last error set) when a test made this call fail.
bool Injected(SpoolerCall call) {
    // Uses find rather than the index operator so that asking does not add an entry. The entry is
    // not used up: the call keeps failing until its error is set to 0.
    auto it = S().failures.find(call);
    if (it == S().failures.end() || it->second == 0) return false;
    SetLastError(it->second);
    return true;
}

DEVMODEA DevModeFromConfig(const FakePrinter& p) {
    DEVMODEA dm{};
    CopyTextOut(reinterpret_cast<char*>(dm.dmDeviceName), sizeof dm.dmDeviceName, p.name);
    dm.dmSpecVersion = DM_SPECVERSION;
    dm.dmDriverVersion = 1;
    dm.dmSize = sizeof(DEVMODEA);
    dm.dmDriverExtra = 0;
    // These bits also limit later changes: MergeDevMode ignores any field missing here. A printer
    // without DM_ORIENTATION still reports its configured orientation, but a merge cannot change
    // it.
    dm.dmFields = DM_PAPERSIZE | DM_COPIES | DM_PRINTQUALITY | DM_YRESOLUTION;
    if (p.orientationSupported) dm.dmFields |= DM_ORIENTATION;
    dm.dmOrientation = static_cast<short>(p.orientation);
    dm.dmPaperSize = DMPAPER_LETTER;
    dm.dmScale = 100;
    dm.dmCopies = 1;
    dm.dmPrintQuality = static_cast<short>(p.dpiX);
    dm.dmYResolution = static_cast<short>(p.dpiY);
    dm.dmColor = DMCOLOR_MONOCHROME;
    return dm;
}

// Returns a copy, so callers can merge into it without touching the stored defaults.
DEVMODEA CurrentDefaults(const PrinterEntry& e) { return e.defaults ? *e.defaults : DevModeFromConfig(e.config); }

// Takes the fields of `in` that its dmFields names and that the printer has.
void MergeDevMode(DEVMODEA* into, const DEVMODEA& in) {
    // A field must be named on both sides. If the input names orientation and copies but the
    // printer lacks DM_ORIENTATION, only the copies are taken.
    DWORD fields = in.dmFields & into->dmFields;
    // Values out of range are skipped without an error and the old value stays; the same goes for
    // a copy count of 0 or less below.
    if ((fields & DM_ORIENTATION) && (in.dmOrientation == DMORIENT_PORTRAIT || in.dmOrientation == DMORIENT_LANDSCAPE))
        into->dmOrientation = in.dmOrientation;
    if ((fields & DM_COPIES) && in.dmCopies > 0) into->dmCopies = in.dmCopies;
    if (fields & DM_PAPERSIZE) into->dmPaperSize = in.dmPaperSize;
}

// Gives null for a handle that was closed or never opened. Map nodes do not move, so the pointer
// holds until that handle is erased, even if others are opened.
OpenPrinter* FindHandle(HANDLE h) {
    auto it = S().handles.find(IdFromHandle(h));
    return it == S().handles.end() ? nullptr : &it->second;
}

// Packs strings after a record in a caller's buffer.
struct Packer {
    // The caller sets used to the size of the fixed records, and the strings follow. Nothing here
    // checks bounds, so the caller must first compare the buffer size with the full total. With
    // one 32-byte record, "Fake Printer" goes to offset 32, "LPT1:" to 45, and used ends at 51.
    LPBYTE base;
    size_t used;
    char* put(const std::string& s) {
        char* at = reinterpret_cast<char*>(base + used);
        std::memcpy(at, s.c_str(), s.size() + 1);
        used += s.size() + 1;
        return at;
    }
};

// Rounds up to a multiple of a, which must not be 0: 177 with 8 gives 184 / 8 * 8 = 184, and 184
// stays 184.
size_t AlignUp(size_t n, size_t a) { return (n + a - 1) / a * a; }

}  // namespace

// ---------------------------------------------------------------------------
// Tests.

void AddFakePrinter(const FakePrinter& printer) {
    EnsurePlatformInitialised();
    // Replacing keeps the printer's place in the list but drops a device mode stored by
    // SetPrinterA. Since names match ignoring case, a default that named the old entry still finds
    // the new one.
    if (PrinterEntry* e = FindEntry(printer.name.c_str())) {
        *e = PrinterEntry{printer, std::nullopt};
        return;
    }
    S().printers.push_back(PrinterEntry{printer, std::nullopt});
    // A size of 1 means the list was empty before. Adding to a non-empty list leaves the default
    // alone, even when there is none.
    if (S().printers.size() == 1) S().defaultName = printer.name;
}

void RemoveAllFakePrinters() {
    EnsurePlatformInitialised();
    // Open handles stay in the map and still count as live; calls that need their printer then
    // report ERROR_INVALID_PRINTER_NAME.
    S().printers.clear();
    S().defaultName.clear();
}

void SetDefaultFakePrinter(const char* name) {
    EnsurePlatformInitialised();
    PrinterEntry* e = FindEntry(name);
    // Stores the entry's own spelling, not the caller's.
    S().defaultName = e ? e->config.name : "";
}

void SetOsBranch(OsBranch branch) {
    EnsurePlatformInitialised();
    S().branch = branch;
}

void SetProfileDeviceEntry(const char* entry) {
    EnsurePlatformInitialised();
    // The flag is kept apart from the text so that an empty entry set by a test differs from no
    // entry set.
    S().profileSet = entry != nullptr;
    S().profileEntry = entry ? entry : "";
}

void SetSpoolerModuleLoaded(bool loaded) {
    EnsurePlatformInitialised();
    S().moduleLoaded = loaded;
}

void SetGetDefaultPrinterExported(bool exported) {
    EnsurePlatformInitialised();
    S().exported = exported;
}

void FailSpoolerCall(SpoolerCall call, DWORD error) {
    EnsurePlatformInitialised();
    S().failures[call] = error;
}

void SetDocumentPropertiesAnswer(LONG answer) {
    EnsurePlatformInitialised();
    S().documentPropertiesAnswer = answer;
}

int LiveOpenPrinters() { return static_cast<int>(S().handles.size()); }

void ResetSpoolerForTest() {
    // Carrying the counter over keeps a handle from before the reset from matching a printer
    // opened after it.
    uint32_t next = S().nextHandle;  // handles are never reused
    // This also forgets every open handle, so a leak check with LiveOpenPrinters has to come
    // before the reset.
    S() = SpoolerState{};
    S().printers.push_back(PrinterEntry{FakePrinter{}, std::nullopt});
    S().defaultName = S().printers.front().config.name;
    S().nextHandle = next;
}

// ---------------------------------------------------------------------------
// For the other printing modules.

const FakePrinter* FindFakePrinter(const char* name) {
    // The pointer refers to the live list entry and must not be kept across AddFakePrinter,
    // RemoveAllFakePrinters or a reset.
    PrinterEntry* e = FindEntry(name);
    return e ? &e->config : nullptr;
}

const FakePrinter* DefaultFakePrinter() {
    // Without this test an empty default name would match a printer whose name is empty.
    if (S().defaultName.empty()) return nullptr;
    return FindFakePrinter(S().defaultName.c_str());
}

const FakePrinter* FirstFakePrinter() { return S().printers.empty() ? nullptr : &S().printers.front().config; }

std::vector<const FakePrinter*> FakePrinterList() {
    std::vector<const FakePrinter*> list;
    for (const PrinterEntry& p : S().printers) list.push_back(&p.config);
    return list;
}

DEVMODEA PrinterDefaultDevMode(const FakePrinter& printer) {
    // The lookup goes by name, so a listed printer's stored defaults win over the configuration
    // passed in; that one is used only when the name is not listed.
    PrinterEntry* e = FindEntry(printer.name.c_str());
    return e ? CurrentDefaults(*e) : DevModeFromConfig(printer);
}

// ---------------------------------------------------------------------------
// Operating system, profile and modules.

BOOL WINAPI GetVersionExA(LPOSVERSIONINFOA info) {
    // The caller must fill in the size field before the call, and it must match exactly.
    if (!info || info->dwOSVersionInfoSize != sizeof(OSVERSIONINFOA)) {
        SetLastError(ERROR_INSUFFICIENT_BUFFER);
        return FALSE;
    }
    // Clears all but the size field, which leaves szCSDVersion an empty string.
    std::memset(reinterpret_cast<BYTE*>(info) + sizeof(DWORD), 0, sizeof(OSVERSIONINFOA) - sizeof(DWORD));
    // Windows98 and Nt4 both report major version 4, so a caller needs dwPlatformId to tell them
    // apart.
    switch (S().branch) {
        case OsBranch::Windows98:
            info->dwMajorVersion = 4;
            info->dwMinorVersion = 10;
            info->dwBuildNumber = 2222;
            info->dwPlatformId = VER_PLATFORM_WIN32_WINDOWS;
            break;
        case OsBranch::Nt4:
            info->dwMajorVersion = 4;
            info->dwMinorVersion = 0;
            info->dwBuildNumber = 1381;
            info->dwPlatformId = VER_PLATFORM_WIN32_NT;
            break;
        case OsBranch::Nt5:
            info->dwMajorVersion = 5;
            info->dwMinorVersion = 1;
            info->dwBuildNumber = 2600;
            info->dwPlatformId = VER_PLATFORM_WIN32_NT;
            break;
    }
    return TRUE;
}

DWORD WINAPI GetProfileStringA(LPCSTR section, LPCSTR key, LPCSTR defaultText, LPSTR out, DWORD size) {
    if (!out || size == 0) return 0;
    std::string value = defaultText ? defaultText : "";
    if (section && key && strcasecmp(section, "windows") == 0 && strcasecmp(key, "device") == 0) {
        // An entry set by a test wins even when it is empty. Otherwise the default printer gives,
        // for example, "Fake Printer,winspool,LPT1:", and with no default printer the caller's
        // default text stands.
        if (S().profileSet) {
            value = S().profileEntry;
        } else if (const FakePrinter* p = DefaultFakePrinter()) {
            value = p->name + "," + p->driver + "," + p->port;
        }
    }
    CopyTextOut(out, size, value);
    // Measured after the copy, so a truncated value reports the shortened length.
    return static_cast<DWORD>(std::strlen(out));
}

HMODULE WINAPI GetModuleHandleA(LPCSTR name) {
    if (!name) {
        // The program's module: the first one registered (registering it again gives its handle).
        return RegisterModuleResources(FindModuleResources(nullptr));
    }
    if (S().moduleLoaded && strcasecmp(name, "WINSPOOL.DRV") == 0) return HandleFromId<HMODULE>(kSpoolerModule);
    SetLastError(ERROR_MOD_NOT_FOUND);
    return nullptr;
}

FARPROC WINAPI GetProcAddress(HMODULE module, LPCSTR name) {
    // The loaded flag is tested again here, so a module handle fetched earlier stops working once
    // the module is marked unloaded.
    bool spooler = S().moduleLoaded && IdFromHandle(module) == kSpoolerModule;
    if (!spooler) {
        SetLastError(ERROR_PROC_NOT_FOUND);
        return nullptr;
    }
    // The ordinal test must come before strcmp, because a name that is really a small integer
    // cannot be read as a string. The function is found only on the Nt5 branch, and only while
    // exported.
    if (name && !IS_INTRESOURCE(name) && std::strcmp(name, "GetDefaultPrinterA") == 0 && S().exported &&
        S().branch == OsBranch::Nt5)
        // Through the generic function type, as the platform hands it out.
        return reinterpret_cast<FARPROC>(reinterpret_cast<void (*)()>(&GetDefaultPrinterA));
    SetLastError(ERROR_PROC_NOT_FOUND);
    return nullptr;
}

// ---------------------------------------------------------------------------
// Spooler calls.

BOOL WINAPI EnumPrintersA(DWORD flags, LPSTR /*name*/, DWORD level, LPBYTE buffer, DWORD size, LPDWORD needed,
                          LPDWORD returned) {
    if (!needed || !returned) {
        SetLastError(ERROR_INVALID_PARAMETER);
        return FALSE;
    }
    *needed = 0;
    *returned = 0;
    // Comes after both counts are zeroed, so a forced failure still leaves them at 0.
    if (Injected(SpoolerCall::EnumPrinters)) return FALSE;
    if (level != 5) {
        SetLastError(ERROR_INVALID_LEVEL);
        return FALSE;
    }
    std::vector<const PrinterEntry*> list;
    // The default flag wins when both flags are given. With neither flag the list stays empty and
    // the call succeeds.
    if (flags & PRINTER_ENUM_DEFAULT) {
        if (const FakePrinter* d = DefaultFakePrinter()) list.push_back(FindEntry(d->name.c_str()));
    } else if (flags & PRINTER_ENUM_LOCAL) {
        for (const PrinterEntry& p : S().printers) list.push_back(&p);
    }
    // The records come first as an array, then all strings. The start-state printer needs 32 + 13
    // + 6 = 51 bytes.
    size_t total = sizeof(PRINTER_INFO_5A) * list.size();
    for (const PrinterEntry* p : list) total += p->config.name.size() + 1 + p->config.port.size() + 1;
    *needed = static_cast<DWORD>(total);
    // No printers is a success with both counts 0, even without a buffer.
    if (list.empty()) return TRUE;
    // First half of the two-call protocol: needed already holds the size to allocate, while
    // returned stays 0.
    if (!buffer || size < total) {
        SetLastError(ERROR_INSUFFICIENT_BUFFER);
        return FALSE;
    }
    Packer pack{buffer, sizeof(PRINTER_INFO_5A) * list.size()};
    for (size_t i = 0; i < list.size(); ++i) {
        PRINTER_INFO_5A rec{};
        rec.pPrinterName = pack.put(list[i]->config.name);
        rec.pPortName = pack.put(list[i]->config.port);
        rec.Attributes = PRINTER_ATTRIBUTE_LOCAL;
        if (SameName(list[i]->config.name, S().defaultName.c_str())) rec.Attributes |= PRINTER_ATTRIBUTE_DEFAULT;
        rec.DeviceNotSelectedTimeout = 15000;
        rec.TransmissionRetryTimeout = 45000;
        // Copied bytewise because a byte buffer need not be aligned for the record. The pointers
        // in it refer to strings in this same buffer and are valid only as long as it is.
        std::memcpy(buffer + i * sizeof(PRINTER_INFO_5A), &rec, sizeof rec);
    }
    *returned = static_cast<DWORD>(list.size());
    return TRUE;
}

BOOL WINAPI GetDefaultPrinterA(LPSTR buffer, LPDWORD size) {
    if (!size) {
        SetLastError(ERROR_INVALID_PARAMETER);
        return FALSE;
    }
    if (Injected(SpoolerCall::GetDefaultPrinter)) return FALSE;
    const FakePrinter* p = DefaultFakePrinter();
    if (!p) {
        SetLastError(ERROR_FILE_NOT_FOUND);
        return FALSE;
    }
    // Counts the terminator, so "Fake Printer" wants 13. The caller gets this number back both on
    // success and when the buffer is too small.
    DWORD want = static_cast<DWORD>(p->name.size() + 1);
    if (!buffer || *size < want) {
        *size = want;
        SetLastError(ERROR_INSUFFICIENT_BUFFER);
        return FALSE;
    }
    CopyTextOut(buffer, *size, p->name);
    *size = want;
    return TRUE;
}

BOOL WINAPI OpenPrinterA(LPSTR name, LPHANDLE printer, LPPRINTER_DEFAULTSA defaults) {
    if (!printer) {
        SetLastError(ERROR_INVALID_PARAMETER);
        return FALSE;
    }
    *printer = nullptr;
    if (Injected(SpoolerCall::OpenPrinter)) return FALSE;
    // A null name finds no entry and ends in the same error as an unknown one.
    PrinterEntry* e = FindEntry(name);
    if (!e) {
        SetLastError(ERROR_INVALID_PRINTER_NAME);
        return FALSE;
    }
    uint32_t id = S().nextHandle++;
    // Without defaults the handle gets use access only, which SetPrinterA refuses; changing a
    // printer takes PRINTER_ACCESS_ADMINISTER here.
    S().handles[id] = OpenPrinter{e->config.name,
                                  static_cast<ACCESS_MASK>(defaults ? defaults->DesiredAccess : PRINTER_ACCESS_USE)};
    *printer = HandleFromId<HANDLE>(id);
    return TRUE;
}

BOOL WINAPI ClosePrinter(HANDLE printer) {
    if (!FindHandle(printer)) {
        SetLastError(ERROR_INVALID_HANDLE);
        return FALSE;
    }
    // A forced failure leaves the handle open, so it still counts as live and can be closed later.
    if (Injected(SpoolerCall::ClosePrinter)) return FALSE;
    S().handles.erase(IdFromHandle(printer));
    return TRUE;
}

BOOL WINAPI GetPrinterA(HANDLE printer, DWORD level, LPBYTE buffer, DWORD size, LPDWORD needed) {
    OpenPrinter* h = FindHandle(printer);
    if (!h) {
        SetLastError(ERROR_INVALID_HANDLE);
        return FALSE;
    }
    if (!needed) {
        SetLastError(ERROR_INVALID_PARAMETER);
        return FALSE;
    }
    *needed = 0;
    if (Injected(SpoolerCall::GetPrinter)) return FALSE;
    PrinterEntry* e = FindEntry(h->name.c_str());
    if (!e) {  // removed by a test while open
        SetLastError(ERROR_INVALID_PRINTER_NAME);
        return FALSE;
    }
    if (level != 2) {
        SetLastError(ERROR_INVALID_LEVEL);
        return FALSE;
    }
    const FakePrinter& p = e->config;
    size_t strings = p.name.size() + 1 + p.port.size() + 1 + p.driver.size() + 1 + 1 + 1;  // + processor, datatype
    std::string processor = "WinPrint", datatype = "RAW";
    strings += processor.size() + datatype.size();
    // Keeps the device mode on a multiple of 8 from the buffer start. For the start-state printer
    // the record takes 136 bytes and the strings 41, so 177 is rounded up to 184.
    size_t devOffset = AlignUp(sizeof(PRINTER_INFO_2A) + strings, 8);
    // Without a device mode the block ends right after the strings, with no padding.
    size_t total = p.devModeInInfo ? devOffset + sizeof(DEVMODEA) : sizeof(PRINTER_INFO_2A) + strings;
    *needed = static_cast<DWORD>(total);
    if (!buffer || size < total) {
        SetLastError(ERROR_INSUFFICIENT_BUFFER);
        return FALSE;
    }
    Packer pack{buffer, sizeof(PRINTER_INFO_2A)};
    // Zeroed first, so fields not filled in below, such as pServerName and pComment, reach the
    // caller as null or 0.
    PRINTER_INFO_2A rec{};
    rec.pPrinterName = pack.put(p.name);
    rec.pPortName = pack.put(p.port);
    rec.pDriverName = pack.put(p.driver);
    rec.pPrintProcessor = pack.put(processor);
    rec.pDatatype = pack.put(datatype);
    rec.Attributes = PRINTER_ATTRIBUTE_LOCAL;
    if (SameName(p.name, S().defaultName.c_str())) rec.Attributes |= PRINTER_ATTRIBUTE_DEFAULT;
    rec.Priority = 1;
    if (p.devModeInInfo) {
        DEVMODEA dm = CurrentDefaults(*e);
        std::memcpy(buffer + devOffset, &dm, sizeof dm);
        rec.pDevMode = reinterpret_cast<LPDEVMODEA>(buffer + devOffset);
    }
    std::memcpy(buffer, &rec, sizeof rec);
    return TRUE;
}

BOOL WINAPI SetPrinterA(HANDLE printer, DWORD level, LPBYTE info, DWORD command) {
    OpenPrinter* h = FindHandle(printer);
    if (!h) {
        SetLastError(ERROR_INVALID_HANDLE);
        return FALSE;
    }
    if (Injected(SpoolerCall::SetPrinter)) return FALSE;
    // Tests the access asked for when the handle was opened.
    if ((h->access & PRINTER_ACCESS_ADMINISTER) == 0) {
        SetLastError(ERROR_ACCESS_DENIED);
        return FALSE;
    }
    // A non-zero command is refused with the same error as a wrong level.
    if (level != 2 || command != 0) {
        SetLastError(ERROR_INVALID_LEVEL);
        return FALSE;
    }
    if (!info) {
        SetLastError(ERROR_INVALID_PARAMETER);
        return FALSE;
    }
    PrinterEntry* e = FindEntry(h->name.c_str());
    if (!e) {
        SetLastError(ERROR_INVALID_PRINTER_NAME);
        return FALSE;
    }
    PRINTER_INFO_2A rec;
    std::memcpy(&rec, info, sizeof rec);
    // The device mode is the only part of the record that is used; a null one succeeds and changes
    // nothing.
    if (rec.pDevMode) {
        // A shorter structure must be refused, since the copy below reads a full DEVMODEA.
        if (rec.pDevMode->dmSize < sizeof(DEVMODEA)) {
            SetLastError(ERROR_INVALID_PARAMETER);
            return FALSE;
        }
        // Starts from the current defaults, so changes from successive calls add up.
        DEVMODEA dm = CurrentDefaults(*e);
        DEVMODEA in;
        std::memcpy(&in, rec.pDevMode, sizeof in);
        MergeDevMode(&dm, in);
        e->defaults = dm;
    }
    return TRUE;
}

LONG WINAPI DocumentPropertiesA(HWND /*owner*/, HANDLE printer, LPSTR deviceName, PDEVMODEA out, PDEVMODEA in,
                                DWORD mode) {
    OpenPrinter* h = FindHandle(printer);
    // An open handle decides the printer and deviceName is then ignored; the name counts only when
    // the handle is not an open one.
    PrinterEntry* e = h ? FindEntry(h->name.c_str()) : FindEntry(deviceName);
    if (!e) {
        // The handle is blamed only if one was given and is not open. A null handle, or an open
        // one whose printer is gone, gives the name error.
        SetLastError(h || !printer ? ERROR_INVALID_PRINTER_NAME : ERROR_INVALID_HANDLE);
        return -1;
    }
    if (Injected(SpoolerCall::DocumentProperties)) return -1;
    // Mode 0 asks for the size to allocate; there is no driver data to add, as dmDriverExtra is 0.
    if (mode == 0) return static_cast<LONG>(sizeof(DEVMODEA));
    if (!(mode & DM_OUT_BUFFER)) return IDOK;  // nothing asked for but the (headless) prompt
    if (!out) {
        SetLastError(ERROR_INVALID_PARAMETER);
        return -1;
    }
    // Any other answer, such as IDCANCEL, is returned before out is written, whether or not the
    // mode asks for a prompt.
    if (S().documentPropertiesAnswer != IDOK) return S().documentPropertiesAnswer;
    DEVMODEA dm = CurrentDefaults(*e);
    if ((mode & DM_IN_BUFFER) && in) {
        if (in->dmSize < sizeof(DEVMODEA)) {
            SetLastError(ERROR_INVALID_PARAMETER);
            return -1;
        }
        DEVMODEA given;
        std::memcpy(&given, in, sizeof given);
        // Merges into a local copy, so the result goes to the caller alone; the printer's defaults
        // change only through SetPrinterA.
        MergeDevMode(&dm, given);
    }
    // Written last, after the input was copied, so in and out may be the same buffer.
    std::memcpy(out, &dm, sizeof dm);
    return IDOK;
}

namespace {

// CreateDCA and CreateICA of a device other than the display: a DC of the
// printer of that name, in the orientation of the device mode given (else the
// printer's own).
HDC MakePrinterDc(LPCSTR /*driver*/, LPCSTR device, LPCSTR /*output*/, const DEVMODEA* devmode, bool infoOnly) {
    const FakePrinter* printer = FindFakePrinter(device);
    if (!printer) {
        SetLastError(ERROR_INVALID_PRINTER_NAME);
        return nullptr;
    }
    // Includes changes made through SetPrinterA, not just the configured orientation.
    int orientation = PrinterDefaultDevMode(*printer).dmOrientation;
    // The size has to reach only past dmOrientation, so a shorter device mode is accepted here,
    // unlike in DocumentPropertiesA. An unusable one is ignored and the printer's orientation
    // stays.
    if (devmode && devmode->dmSize >= offsetof(DEVMODEA, dmPaperSize) && (devmode->dmFields & DM_ORIENTATION) &&
        (devmode->dmOrientation == DMORIENT_PORTRAIT || devmode->dmOrientation == DMORIENT_LANDSCAPE))
        orientation = devmode->dmOrientation;
    // The page keeps its portrait measures, 850 by 1100 at the start, and the orientation is
    // passed separately.
    PrinterPage page;
    page.name = printer->name;
    page.dpiX = printer->dpiX;
    page.dpiY = printer->dpiY;
    page.pageWidth = printer->pageWidth;
    page.pageHeight = printer->pageHeight;
    page.offsetX = printer->offsetX;
    page.offsetY = printer->offsetY;
    return CreatePrinterDc(page, orientation, infoOnly);
}

}  // namespace

void InitPrintingModule() { SetDeviceDcFactory(MakePrinterDc); }

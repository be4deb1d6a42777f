// The print spooler of our platform layer: the fake printers that tests set
// up, the operating-system branch and profile entry that decide how the
// default printer is found, the spooler module and its run-time look-up, and
// the spooler calls with the platform's two-call size protocol.
#pragma once

#include <string>
#include <vector>

#include "platform/kernel/winbase.h"
#include "platform/user/winuser.h"

// ---------------------------------------------------------------------------
// Records (natural alignment, pointer-sized fields where the platform has
// pointers).

// Driver, device and output names after four offsets (in characters from the
// start of the block).
typedef struct tagDEVNAMES {
    WORD wDriverOffset;
    WORD wDeviceOffset;
    WORD wOutputOffset;
    WORD wDefault;
} DEVNAMES, *LPDEVNAMES;
#define DN_DEFAULTPRN 0x0001

typedef void* PSECURITY_DESCRIPTOR;
typedef DWORD ACCESS_MASK;

typedef struct _PRINTER_INFO_2A {
    LPSTR pServerName;
    LPSTR pPrinterName;
    LPSTR pShareName;
    LPSTR pPortName;
    LPSTR pDriverName;
    LPSTR pComment;
    LPSTR pLocation;
    LPDEVMODEA pDevMode;
    LPSTR pSepFile;
    LPSTR pPrintProcessor;
    LPSTR pDatatype;
    LPSTR pParameters;
    PSECURITY_DESCRIPTOR pSecurityDescriptor;
    DWORD Attributes;
    DWORD Priority;
    DWORD DefaultPriority;
    DWORD StartTime;
    DWORD UntilTime;
    DWORD Status;
    DWORD cJobs;
    DWORD AveragePPM;
} PRINTER_INFO_2A, *PPRINTER_INFO_2A, *LPPRINTER_INFO_2A;

typedef struct _PRINTER_INFO_5A {
    LPSTR pPrinterName;
    LPSTR pPortName;
    DWORD Attributes;
    DWORD DeviceNotSelectedTimeout;
    DWORD TransmissionRetryTimeout;
} PRINTER_INFO_5A, *PPRINTER_INFO_5A, *LPPRINTER_INFO_5A;
static_assert(sizeof(PRINTER_INFO_5A) == 32);

typedef struct _PRINTER_DEFAULTSA {
    LPSTR pDatatype;
    LPDEVMODEA pDevMode;
    ACCESS_MASK DesiredAccess;
} PRINTER_DEFAULTSA, *PPRINTER_DEFAULTSA, *LPPRINTER_DEFAULTSA;

typedef struct _OSVERSIONINFOA {
    DWORD dwOSVersionInfoSize;
    DWORD dwMajorVersion;
    DWORD dwMinorVersion;
    DWORD dwBuildNumber;
    DWORD dwPlatformId;
    CHAR szCSDVersion[128];
} OSVERSIONINFOA, *POSVERSIONINFOA, *LPOSVERSIONINFOA;

typedef INT_PTR(WINAPI* FARPROC)();

// ---------------------------------------------------------------------------
// Constants (the platform's values).

// DocumentPropertiesA modes.
#define DM_UPDATE 1
#define DM_COPY 2
#define DM_PROMPT 4
#define DM_MODIFY 8
#define DM_OUT_BUFFER DM_COPY
#define DM_IN_PROMPT DM_PROMPT
#define DM_IN_BUFFER DM_MODIFY
#define DM_OUT_DEFAULT DM_UPDATE

// Printer access.
#define STANDARD_RIGHTS_REQUIRED 0x000F0000L
#define PRINTER_ACCESS_ADMINISTER 0x00000004L
#define PRINTER_ACCESS_USE 0x00000008L
#define PRINTER_ALL_ACCESS (STANDARD_RIGHTS_REQUIRED | PRINTER_ACCESS_ADMINISTER | PRINTER_ACCESS_USE)

// EnumPrintersA.
#define PRINTER_ENUM_DEFAULT 0x00000001
#define PRINTER_ENUM_LOCAL 0x00000002
#define PRINTER_ATTRIBUTE_DEFAULT 0x00000004
#define PRINTER_ATTRIBUTE_LOCAL 0x00000040

// Operating-system branches.
#define VER_PLATFORM_WIN32s 0
#define VER_PLATFORM_WIN32_WINDOWS 1
#define VER_PLATFORM_WIN32_NT 2

// Errors of the spooler and the module look-up.
#define ERROR_MOD_NOT_FOUND 126L
#define ERROR_PROC_NOT_FOUND 127L
#define ERROR_INVALID_LEVEL 124L
#define ERROR_INVALID_PRINTER_NAME 1801L

// ---------------------------------------------------------------------------
// Operating system, profile and modules.

BOOL WINAPI GetVersionExA(LPOSVERSIONINFOA info);
// Only section "windows", key "device" exists (the default printer as
// "name,driver,port"); anything else gives the default. At most size - 1
// characters are copied; the result is the number copied.
DWORD WINAPI GetProfileStringA(LPCSTR section, LPCSTR key, LPCSTR defaultText, LPSTR out, DWORD size);
// "WINSPOOL.DRV" (any case) while loaded; NULL gives the program's instance.
HMODULE WINAPI GetModuleHandleA(LPCSTR name);
FARPROC WINAPI GetProcAddress(HMODULE module, LPCSTR name);

// ---------------------------------------------------------------------------
// Spooler calls.

BOOL WINAPI EnumPrintersA(DWORD flags, LPSTR name, DWORD level, LPBYTE buffer, DWORD size, LPDWORD needed,
                          LPDWORD returned);
BOOL WINAPI GetDefaultPrinterA(LPSTR buffer, LPDWORD size);
BOOL WINAPI OpenPrinterA(LPSTR name, LPHANDLE printer, LPPRINTER_DEFAULTSA defaults);
BOOL WINAPI ClosePrinter(HANDLE printer);
BOOL WINAPI GetPrinterA(HANDLE printer, DWORD level, LPBYTE buffer, DWORD size, LPDWORD needed);
BOOL WINAPI SetPrinterA(HANDLE printer, DWORD level, LPBYTE info, DWORD command);
LONG WINAPI DocumentPropertiesA(HWND owner, HANDLE printer, LPSTR deviceName, PDEVMODEA out, PDEVMODEA in, DWORD mode);

// ---------------------------------------------------------------------------
// Tests: the fake printers and the steering of the spooler. The defaults
// (one printer "Fake Printer", NT 5, WINSPOOL.DRV loaded) hold after
// ResetForTest.

struct FakePrinter {
    std::string name = "Fake Printer";
    std::string driver = "winspool";
    std::string port = "LPT1:";
    int dpiX = 100, dpiY = 100;
    int pageWidth = 850, pageHeight = 1100;  // portrait, pixels
    int offsetX = 25, offsetY = 25;          // unprintable border, pixels
    int orientation = DMORIENT_PORTRAIT;     // its default
    bool orientationSupported = true;        // DM_ORIENTATION in its device mode
    bool devModeInInfo = true;               // PRINTER_INFO_2A carries a device mode
};

// Adds a printer (replacing one of the same name, ignoring case); the first
// printer added to an empty list becomes the default.
void AddFakePrinter(const FakePrinter& printer);
void RemoveAllFakePrinters();
// Makes the printer the default one (NULL or an unknown name: no default).
void SetDefaultFakePrinter(const char* name);

enum class OsBranch { Windows98, Nt4, Nt5 };
void SetOsBranch(OsBranch branch);
// The "device" profile entry; NULL goes back to the one the default printer gives.
void SetProfileDeviceEntry(const char* entry);
void SetSpoolerModuleLoaded(bool loaded);
void SetGetDefaultPrinterExported(bool exported);

enum class SpoolerCall {
    EnumPrinters,
    GetDefaultPrinter,
    OpenPrinter,
    GetPrinter,
    SetPrinter,
    DocumentProperties,
    ClosePrinter
};
// Makes every later call of that kind fail with the error (0: stop failing).
void FailSpoolerCall(SpoolerCall call, DWORD error);
// What DocumentPropertiesA answers for DM_OUT_BUFFER requests (IDOK normally).
void SetDocumentPropertiesAnswer(LONG answer);

// Printer handles opened and not closed (for leak checks).
int LiveOpenPrinters();

// Returns the spooler to its start state (called by ResetForTest).
void ResetSpoolerForTest();
// Makes CreateDCA and CreateICA give DCs of the printers (from InitPlatformModules).
void InitPrintingModule();

// ---------------------------------------------------------------------------
// For the printing and dialog parts of the layer.

// The printer of a name (ignoring case), or null.
const FakePrinter* FindFakePrinter(const char* name);
const FakePrinter* DefaultFakePrinter();
const FakePrinter* FirstFakePrinter();
// Every printer, in the order they were added.
std::vector<const FakePrinter*> FakePrinterList();
// The printer's current defaults (its configuration, changed by SetPrinterA).
DEVMODEA PrinterDefaultDevMode(const FakePrinter& printer);

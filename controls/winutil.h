// Small utilities around windows and files for the dialogs: the shell's folder
// browser, a tooltip for a control, placement tests, anchoring of controls
// when a dialog is resized, the file-open record, a path beside the program,
// and a byte-wise backup and restore of a ".bin" file.
#pragma once

#include <cstddef>
#include <cstdint>

#include "platform/win.h"

// One anchored control (44 bytes). Coordinates are the dialog's client
// coordinates at recording time.
#pragma pack(push, 1)
struct AnchorRecord {
    uint32_t control;  // the control's window handle (handles fit in 32 bits)
    int32_t x;
    int32_t y;
    int32_t width;
    int32_t height;
    int32_t rightGap;         // reference width - right edge of the control
    int32_t referenceWidth;   // 0: never scale horizontally
    int32_t referenceHeight;  // 0: never scale vertically
    int32_t widthValue;       // nonzero lets the width scale; with option 4 how far x follows the growth
    int32_t heightFlag;       // nonzero lets the height scale
    uint8_t options;          // AnchorOption bits
    uint8_t reserved[3];
};
#pragma pack(pop)
static_assert(sizeof(AnchorRecord) == 44);
static_assert(offsetof(AnchorRecord, x) == 4);
static_assert(offsetof(AnchorRecord, rightGap) == 20);
static_assert(offsetof(AnchorRecord, referenceWidth) == 24);
static_assert(offsetof(AnchorRecord, widthValue) == 32);
static_assert(offsetof(AnchorRecord, heightFlag) == 36);
static_assert(offsetof(AnchorRecord, options) == 40);

enum AnchorOption : uint8_t {
    kAnchorKeepRightGap = 1,  // the width keeps the right gap
    kAnchorKeepX = 2,         // x stays
    kAnchorFollowX = 4,       // x moves by w x (scale - 1) and the width stays
};

// The platform's file-open record in its 32-bit layout (76 bytes): pointers
// and handles are 32-bit slots.
#pragma pack(push, 1)
struct OpenFileNameRecord {
    uint32_t size;
    uint32_t owner;
    uint32_t instance;
    uint32_t filter;
    uint32_t customFilter;
    uint32_t customFilterCapacity;
    uint32_t filterIndex;
    uint32_t file;
    uint32_t fileCapacity;
    uint32_t fileTitle;
    uint32_t fileTitleCapacity;
    uint32_t initialFolder;
    uint32_t title;
    uint32_t flags;
    uint16_t fileOffset;
    uint16_t extensionOffset;
    uint32_t defaultExtension;
    uint32_t customData;
    uint32_t hook;
    uint32_t templateName;
};
#pragma pack(pop)
static_assert(sizeof(OpenFileNameRecord) == 76);
static_assert(offsetof(OpenFileNameRecord, instance) == 8);
static_assert(offsetof(OpenFileNameRecord, fileCapacity) == 32);
static_assert(offsetof(OpenFileNameRecord, fileTitleCapacity) == 40);

// Shows the shell's folder browser (file-system folders only) with the title;
// 1 with the chosen folder's path in out (room for MAX_PATH bytes), else 0
// with out unchanged (cancelled, no shell memory, or a path of 260 characters
// or more). The shell's blocks are freed before returning.
int BrowseForFolder(HWND owner, const char* title, char* out);

// Adds the dialog's control as a tool of a new tooltip window (always tipping,
// owned by the dialog): identified by its handle and subclassed by the
// tooltip, its text asked from the dialog when needed, the tool value kept as
// the tool's module. The result of adding the tool (FALSE also when the
// tooltip window cannot be made).
BOOL AddControlTooltip(HWND dialog, HINSTANCE toolValue, int controlId);

// 1 when the window's placement shows it maximised (3), else 0.
int IsWindowMaximised(HWND window);
// 1 when the window's placement shows it minimised (2), else 0.
int IsWindowMinimised(HWND window);

// Measures the control in its parent's client coordinates and fills the record.
void RecordAnchor(HWND control, AnchorRecord* out, int32_t referenceWidth, int32_t referenceHeight, int32_t widthValue,
                  int32_t heightFlag, uint8_t options);
// Moves and resizes the control for the dialog's new client size; the result
// of moving the window.
BOOL ApplyAnchors(const AnchorRecord* record, int32_t newWidth, int32_t newHeight);

// Zeroes the record and sets its size (76), instance, file capacity (255) and
// file-title capacity (128).
void InitOpenFileName(OpenFileNameRecord* out, HINSTANCE instance);
// The path of fileName beside the program file (BuildModulePath); returns out.
char* BuildModuleFilePath(HINSTANCE instance, char* out, const char* fileName);

// Copies "<base>.bin" to "<base>.bak" through the store layer; the backup
// replaces any older one only when complete. 1 when the source was read to
// its end, 0 when it cannot be opened or the backup cannot be written.
int BackupBinFile(const char* baseName);
// When "<base>.bak" exists, renames it over "<base>.bin" (the ".bin" stays
// when that fails): the rename's result, 0 or -1. 0 also without a backup.
int RestoreBinFile(const char* baseName);

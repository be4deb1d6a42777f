// Resources of a module, as the platform layer sees them: the string table,
// bitmaps, icons, cursors, menus and dialog templates that a module carries.
// The program's own resources are C++ data in resources/ (above this layer);
// they register themselves here and get the module's instance handle back
// (resources/program.h: ProgramInstance()). Every resource call of the layer
// (LoadStringA, LoadBitmapA, LoadIconA, LoadCursorA, LoadMenuA, the dialog
// manager) finds the data of an instance through FindModuleResources.
// Names are compared ignoring letter case; a name may also be a number given
// with MAKEINTRESOURCEA, or the text "#123".
#pragma once

#include <cstddef>

#include "platform/kernel/wintypes.h"

// A bitmap as the platform stores it: a packed DIB (BITMAPINFOHEADER, the
// colour table, then the bottom-up rows), without the file header.
struct BitmapResource {
    WORD id;           // 0 when the bitmap is known by name only
    const char* name;  // nullptr when known by number only
    const BYTE* dib;
    std::size_t size;
};

struct IconResource {
    WORD id;
    const char* name;
    int width;
    int height;
};

struct CursorResource {
    WORD id;
    const char* name;
    int hotX;
    int hotY;
};

// One item of a menu resource; an item with a popup opens a submenu of its own items.
struct MenuResourceItem {
    UINT flags;  // MF_STRING, MF_SEPARATOR, MF_GRAYED, MF_CHECKED ... (MF_POPUP is implied by popup)
    UINT id;     // command id (ignored for popups and separators)
    const char* text;
    const MenuResourceItem* popup;
    std::size_t popupCount;
};

struct MenuResource {
    WORD id;
    const char* name;
    const MenuResourceItem* items;  // the menu bar level (for a popup menu: one popup item)
    std::size_t count;
};

struct ModuleResources {
    const char* moduleName;                  // for dumps and messages
    const char* (*findString)(unsigned id);  // nullptr when the id is not in the table
    const BitmapResource* bitmaps;
    std::size_t bitmapCount;
    const IconResource* icons;
    std::size_t iconCount;
    const CursorResource* cursors;
    std::size_t cursorCount;
    const MenuResource* menus;
    std::size_t menuCount;
    // Dialog templates: the dialog manager's own record, found by name (or number).
    const void* (*findDialog)(LPCSTR name);
};

// Registers a module's resources and returns its instance handle; registering
// the same block again returns the same handle. Registrations survive
// ResetForTest (a loaded module stays loaded).
HINSTANCE RegisterModuleResources(const ModuleResources* resources);

// The resources of an instance; nullptr for an unknown instance.
const ModuleResources* FindModuleResources(HINSTANCE instance);

// True when a resource with this id and name is the one asked for by name
// (MAKEINTRESOURCEA(n), "#n", or a name compared ignoring case).
bool ResourceNameMatches(LPCSTR wanted, WORD id, const char* name);

// The packed DIB of a bitmap resource of the instance; false when it has none.
bool FindBitmapResource(HINSTANCE instance, LPCSTR name, const BYTE** dib, std::size_t* size);

// The dialog template of the instance, or nullptr (the record is the dialog manager's).
const void* FindDialogResource(HINSTANCE instance, LPCSTR name);

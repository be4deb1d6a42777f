// The print and font common dialogs, answered through the interaction hooks.
#include "platform/comdlg/commdlg.h"

#include <strings.h>
#include <cmath>
#include <cstring>
#include <memory>

#include "platform/gdi/gdi_internal.h"
#include "platform/kernel/interaction.h"
#include "platform/kernel/layerinit.h"
#include "platform/kernel/textcopy.h"
#include "platform/user/window_internal.h"

namespace {

// Answers the print and font dialogs without showing a window. Each dialog function checks the
// caller's structure, describes its starting point in a ModalRequest, takes the choice from
// AskModal, tests it against what is on offer and writes it back to the caller. PrintDlgA reads
// its start with ReadStart and hands back its result with ReturnPrinter. Errors travel through
// g_error: a dialog call clears it first, helpers set it before returning false, and Finish copies
// it into the record, so it has to be set before Finish runs. A cancelled or refused answer
// returns FALSE with g_error still 0.
DWORD g_error = 0;
// Grows by one record per dialog call until the reset. RecordedCommonDialogs hands out a reference
// to this vector, so a later dialog call can move the elements a test is holding.
std::vector<CommonDialogRecord> g_records;

}  // namespace

const char* OrientationName(int o) { return o == DMORIENT_LANDSCAPE ? "landscape" : "portrait"; }

namespace {

// --- Blocks -------------------------------------------------------------------

std::vector<BYTE> DevNamesBlock(const FakePrinter& p) {
    // Room for the header comes first, so the offsets that add() returns count from the start of
    // the block, as DEVNAMES requires. The header is copied in last, once the offsets are known.
    std::vector<BYTE> b(sizeof(DEVNAMES));
    DEVNAMES dn{};
    // Appends a string with its terminator and returns where it began. After an 8-byte header, an
    // 8-character driver name sits at offset 8 and the device name at 8 + 8 + 1 = 17.
    auto add = [&b](const std::string& s) {
        WORD at = static_cast<WORD>(b.size());
        b.insert(b.end(), s.begin(), s.end());
        b.push_back(0);
        return at;
    };
    dn.wDriverOffset = add(p.driver);
    dn.wDeviceOffset = add(p.name);
    dn.wOutputOffset = add(p.port);
    const FakePrinter* d = DefaultFakePrinter();
    // Compares addresses, not names, so p must be the very object DefaultFakePrinter returns; a
    // copy of the default printer would not get the flag.
    dn.wDefault = d && d == &p ? DN_DEFAULTPRN : 0;
    std::memcpy(b.data(), &dn, sizeof dn);
    return b;
}

// Writes the bytes into the caller's block (resized when too small) or a new
// moveable one. False on a bad or unobtainable block (the error is set).
bool WriteBlock(HGLOBAL* handle, const void* bytes, size_t size) {
    HGLOBAL h = *handle;
    if (h) {
        // GlobalSize gives 0 for a handle that is not a valid block, so 0 is treated as a bad
        // handle rather than as an empty block to grow.
        SIZE_T have = GlobalSize(h);
        if (have == 0) {
            g_error = CDERR_MEMLOCKFAILURE;
            return false;
        }
        // A block that is already large enough keeps its size, and bytes past the new content stay
        // as they were.
        if (have < size) {
            // When the resize fails the old block is still valid and *handle still names it, so
            // the caller loses nothing.
            HGLOBAL n = GlobalReAlloc(h, size, GMEM_MOVEABLE);
            if (!n) {
                g_error = CDERR_MEMALLOCFAILURE;
                return false;
            }
            h = n;
            *handle = h;  // a block that moved was freed by the resize
        }
    } else {
        h = GlobalAlloc(GMEM_MOVEABLE | GMEM_ZEROINIT, size);
        if (!h) {
            g_error = CDERR_MEMALLOCFAILURE;
            return false;
        }
        *handle = h;
    }
    void* p = GlobalLock(h);
    if (!p) {
        g_error = CDERR_MEMLOCKFAILURE;
        return false;
    }
    std::memcpy(p, bytes, size);
    GlobalUnlock(h);
    return true;
}

// Reads where a print dialog starts from the held blocks. False when a held
// handle is not a block (the error is set).
bool ReadStart(const PRINTDLGA& pd, const FakePrinter** printer, int* orientation) {
    // The printer named in hDevNames wins; the name in hDevMode is consulted only if the first
    // gave no installed printer. An orient of 0 means that no usable orientation has been found
    // yet.
    const FakePrinter* p = nullptr;
    int orient = 0;
    if (pd.hDevNames) {
        SIZE_T size = GlobalSize(pd.hDevNames);
        const char* b = size ? static_cast<const char*>(GlobalLock(pd.hDevNames)) : nullptr;
        if (!b) {
            g_error = CDERR_MEMLOCKFAILURE;
            return false;
        }
        // A block too short for the header is not an error: it simply names no printer, and the
        // search goes on.
        if (size >= sizeof(DEVNAMES)) {
            DEVNAMES dn;
            std::memcpy(&dn, b, sizeof dn);
            if (dn.wDeviceOffset < size) {
                // The name is cut at the end of the block if its terminator is missing. With
                // offset 17 in a 40-byte block, at most 23 characters are read.
                std::string name(b + dn.wDeviceOffset, strnlen(b + dn.wDeviceOffset, size - dn.wDeviceOffset));
                p = FindFakePrinter(name.c_str());
            }
        }
        GlobalUnlock(pd.hDevNames);
    }
    if (pd.hDevMode) {
        SIZE_T size = GlobalSize(pd.hDevMode);
        const BYTE* b = size ? static_cast<const BYTE*>(GlobalLock(pd.hDevMode)) : nullptr;
        if (!b) {
            g_error = CDERR_MEMLOCKFAILURE;
            return false;
        }
        if (size >= sizeof(DEVMODEA)) {
            DEVMODEA dm;
            std::memcpy(&dm, b, sizeof dm);
            if (!p) {
                std::string name(reinterpret_cast<const char*>(dm.dmDeviceName),
                                 strnlen(reinterpret_cast<const char*>(dm.dmDeviceName), CCHDEVICENAME));
                p = FindFakePrinter(name.c_str());
            }
            // The orientation counts only when dmFields marks it as set and it is one of the two
            // known values. It is used even if the printer came from hDevNames.
            if ((dm.dmFields & DM_ORIENTATION) &&
                (dm.dmOrientation == DMORIENT_PORTRAIT || dm.dmOrientation == DMORIENT_LANDSCAPE))
                orient = dm.dmOrientation;
        }
        GlobalUnlock(pd.hDevMode);
    }
    if (!p) p = DefaultFakePrinter();
    if (!p) p = FirstFakePrinter();
    // With no printer installed this still succeeds but leaves both outputs untouched; PrintDlgA
    // sees its null start and reports PDERR_NODEFAULTPRN.
    if (!p) return true;
    if (!orient) orient = PrinterDefaultDevMode(*p).dmOrientation;
    *printer = p;
    *orientation = orient == DMORIENT_LANDSCAPE ? DMORIENT_LANDSCAPE : DMORIENT_PORTRAIT;
    return true;
}

// Fills the caller's blocks (and DC) for a printer and orientation.
bool ReturnPrinter(PRINTDLGA* pd, const FakePrinter& p, int orientation) {
    // The settings are rebuilt from the printer's defaults and only the orientation is carried
    // over, so other values in a held hDevMode are replaced.
    DEVMODEA dm = PrinterDefaultDevMode(p);
    dm.dmOrientation = static_cast<short>(orientation);
    std::vector<BYTE> names = DevNamesBlock(p);
    // The blocks are written through local handles, and pd gets the results only after both writes
    // succeed; the failure paths settle ownership with keepOrFree.
    HGLOBAL devMode = pd->hDevMode, devNames = pd->hDevNames;
    // On a failure a block made here is freed; a held block that a resize
    // moved stays with the caller under its new handle.
    auto keepOrFree = [](HGLOBAL made, HGLOBAL* held) {
        // A null held handle means the block, if there is one, was made during this call and
        // nobody else knows it, so it is freed here.
        if (!*held) {
            if (made) GlobalFree(made);
        } else {
            *held = made;
        }
    };
    if (!WriteBlock(&devMode, &dm, sizeof dm)) {
        keepOrFree(devMode, &pd->hDevMode);
        return false;
    }
    if (!WriteBlock(&devNames, names.data(), names.size())) {
        // The first block was already written, so it needs settling too: freed if new, or returned
        // under its possibly changed handle if the caller owned it.
        keepOrFree(devMode, &pd->hDevMode);
        keepOrFree(devNames, &pd->hDevNames);
        return false;
    }
    pd->hDevMode = devMode;
    pd->hDevNames = devNames;
    // PD_RETURNDC wins when both flags are set. The DC is created from dm, so it carries the
    // chosen orientation.
    if (pd->Flags & (PD_RETURNDC | PD_RETURNIC)) {
        pd->hDC = (pd->Flags & PD_RETURNDC) ? CreateDCA(p.driver.c_str(), p.name.c_str(), p.port.c_str(), &dm)
                                            : CreateICA(p.driver.c_str(), p.name.c_str(), p.port.c_str(), &dm);
        if (!pd->hDC) {
            g_error = PDERR_CREATEICFAILURE;
            return false;
        }
    }
    return true;
}

// Both dialogs leave through here on every path, including rejected arguments, so each call yields
// exactly one record. The record is taken by value and stamped with the result and the current
// g_error.
BOOL Finish(CommonDialogRecord rec, BOOL result) {
    rec.ok = result != FALSE;
    rec.error = g_error;
    g_records.push_back(rec);
    return result;
}

}  // namespace

// ---------------------------------------------------------------------------

BOOL WINAPI PrintDlgA(LPPRINTDLGA pd) {
    EnsurePlatformInitialised();
    g_error = 0;
    CommonDialogRecord rec;
    rec.kind = "print";
    if (!pd) {
        g_error = CDERR_INITIALIZATION;
        return Finish(rec, FALSE);
    }
    // Copied before the size check so that a call rejected for its lStructSize is still recorded
    // with its owner and flags.
    rec.owner = pd->hwndOwner;
    rec.flags = pd->Flags;
    if (pd->lStructSize != sizeof(PRINTDLGA)) {
        g_error = CDERR_STRUCTSIZE;
        return Finish(rec, FALSE);
    }

    // This mode returns the default printer without asking the user. Both handles must be null on
    // entry, because the blocks are to be made here.
    if (pd->Flags & PD_RETURNDEFAULT) {
        rec.kind = "print default";
        if (pd->hDevMode || pd->hDevNames) {
            g_error = PDERR_RETDEFFAILURE;
            return Finish(rec, FALSE);
        }
        const FakePrinter* p = DefaultFakePrinter();
        if (!p) {
            g_error = PDERR_NODEFAULTPRN;
            return Finish(rec, FALSE);
        }
        int orientation = PrinterDefaultDevMode(*p).dmOrientation;
        rec.startPrinter = p->name;
        rec.startOrientation = orientation;
        // Set before ReturnPrinter, so a failure there is recorded with the printer it was for and
        // ok false.
        rec.answer = p->name + ", " + OrientationName(orientation);
        if (!ReturnPrinter(pd, *p, orientation)) return Finish(rec, FALSE);
        return Finish(rec, TRUE);
    }

    rec.kind = (pd->Flags & PD_PRINTSETUP) ? "print setup" : "print";
    const FakePrinter* start = nullptr;
    int startOrientation = DMORIENT_PORTRAIT;
    if (!ReadStart(*pd, &start, &startOrientation)) return Finish(rec, FALSE);
    if (!start) {
        g_error = PDERR_NODEFAULTPRN;
        return Finish(rec, FALSE);
    }
    rec.startPrinter = start->name;
    rec.startOrientation = startOrientation;
    // Stands until a choice has passed every check, so a refused answer is recorded as "cancel"
    // too.
    rec.answer = "cancel";

    ModalRequest request;
    request.kind = ModalKind::PrintSetup;
    request.what = rec.kind + " dialog (starting at \"" + start->name + "\", " + OrientationName(startOrientation) +
                   ")";
    request.owner = pd->hwndOwner;
    request.startPrinter = start->name;
    request.startOrientation = startOrientation;
    ModalAnswer choice;
    if (!AskModal(request, &choice)) return Finish(rec, FALSE);
    const FakePrinter* chosen = FindFakePrinter(choice.printer.c_str());
    if (!chosen) {
        RefuseModalAnswer("the printer \"" + choice.printer + "\" is not installed");
        return Finish(rec, FALSE);
    }
    if (choice.orientation != DMORIENT_PORTRAIT && choice.orientation != DMORIENT_LANDSCAPE) {
        RefuseModalAnswer("the orientation must be 1 (portrait) or 2 (landscape)");
        return Finish(rec, FALSE);
    }
    // A printer without orientation support accepts only its own default orientation; an answer
    // that repeats the default is fine.
    if (!chosen->orientationSupported && choice.orientation != PrinterDefaultDevMode(*chosen).dmOrientation) {
        RefuseModalAnswer("the printer \"" + chosen->name + "\" offers no choice of orientation");
        return Finish(rec, FALSE);
    }
    rec.answer = chosen->name + ", " + OrientationName(choice.orientation);
    if (!ReturnPrinter(pd, *chosen, choice.orientation)) return Finish(rec, FALSE);
    return Finish(rec, TRUE);
}

// Checks the structure, gathers the faces on offer, asks for a choice and validates face, size and
// weight in that order. The caller's LOGFONT and result fields are written only after all of these
// pass, so a cancel or refusal leaves them unchanged.
BOOL WINAPI ChooseFontA(LPCHOOSEFONTA cf) {
    EnsurePlatformInitialised();
    g_error = 0;
    CommonDialogRecord rec;
    rec.kind = "font";
    if (!cf) {
        g_error = CDERR_INITIALIZATION;
        return Finish(rec, FALSE);
    }
    rec.owner = cf->hwndOwner;
    rec.flags = cf->Flags;
    if (cf->lStructSize != sizeof(CHOOSEFONTA)) {
        g_error = CDERR_STRUCTSIZE;
        return Finish(rec, FALSE);
    }
    if (!cf->lpLogFont) {
        g_error = CDERR_INITIALIZATION;
        return Finish(rec, FALSE);
    }
    // The size limits mean something only under CF_LIMITSIZE. Equal limits are allowed and leave a
    // single size.
    if ((cf->Flags & CF_LIMITSIZE) && cf->nSizeMin > cf->nSizeMax) {
        g_error = CFERR_MAXLESSTHANMIN;
        return Finish(rec, FALSE);
    }
    // Built before asking, so that an empty offer fails with CFERR_NOFONTS, and used again
    // afterwards to look up the answered face.
    std::vector<const FontFaceInfo*> offered;
    for (const FontFaceInfo& f : BuiltInFontFaces())
        if (!(cf->Flags & CF_TTONLY) || f.trueType) offered.push_back(&f);
    if (offered.empty()) {
        g_error = CFERR_NOFONTS;
        return Finish(rec, FALSE);
    }
    if (cf->Flags & CF_INITTOLOGFONTSTRUCT) rec.startFont = *cf->lpLogFont;
    rec.answer = "cancel";

    std::string start = (cf->Flags & CF_INITTOLOGFONTSTRUCT)
                            ? std::string(rec.startFont.lfFaceName, strnlen(rec.startFont.lfFaceName, LF_FACESIZE))
                            : std::string("no font");
    ModalRequest request;
    request.kind = ModalKind::ChooseFont;
    request.what = "font dialog (starting at \"" + start + "\")";
    request.owner = cf->hwndOwner;
    request.flags = cf->Flags;
    if (cf->Flags & CF_INITTOLOGFONTSTRUCT) {
        request.startFace = start;
        const LONG height = rec.startFont.lfHeight;
        // Converts pixels at 96 per inch to points at 72 per inch. The sign is dropped, since a
        // negative lfHeight only selects character height: -16 gives 12 points, and -13 gives
        // 9.75, rounded to 10.
        request.startPoints = static_cast<int>(std::lround(std::abs(static_cast<double>(height)) * 72.0 / 96.0));
        request.startWeight = static_cast<int>(rec.startFont.lfWeight);
        request.startItalic = rec.startFont.lfItalic != 0;
    }
    if (cf->Flags & CF_LIMITSIZE) {
        request.sizeMin = cf->nSizeMin;
        request.sizeMax = cf->nSizeMax;
    }
    ModalAnswer choice;
    if (!AskModal(request, &choice)) return Finish(rec, FALSE);

    // Faces match without regard to case, and the name written back is the list's spelling, not
    // the answer's.
    const FontFaceInfo* face = nullptr;
    for (const FontFaceInfo* f : offered)
        if (strcasecmp(f->face.c_str(), choice.face.c_str()) == 0) face = f;
    if (!face) {
        RefuseModalAnswer("the font dialog does not offer the face \"" + choice.face + "\"" +
                          ((cf->Flags & CF_TTONLY) ? " (TrueType faces only)" : ""));
        return Finish(rec, FALSE);
    }
    // Both ends are inclusive, and CF_LIMITSIZE can only narrow this range, never widen it.
    bool sizeOk = choice.points >= 1 && choice.points <= 1638;
    if (cf->Flags & CF_LIMITSIZE) sizeOk = sizeOk && choice.points >= cf->nSizeMin && choice.points <= cf->nSizeMax;
    if (!sizeOk) {
        RefuseModalAnswer("the font dialog does not offer the size " + std::to_string(choice.points) + " points");
        return Finish(rec, FALSE);
    }
    if (choice.weight < 1 || choice.weight > 1000) {
        RefuseModalAnswer("a font weight is between 1 and 1000, not " + std::to_string(choice.weight));
        return Finish(rec, FALSE);
    }

    // Members not assigned below, such as lfUnderline and lfEscapement, keep the values the caller
    // passed in.
    LOGFONTA& lf = *cf->lpLogFont;
    // The reverse of the starting conversion, negative to ask for character height: 12 points
    // gives -16, and 10 points gives 13.33, stored as -13.
    lf.lfHeight = -static_cast<LONG>(std::lround(choice.points * 96.0 / 72.0));
    lf.lfWidth = 0;
    lf.lfWeight = choice.weight;
    lf.lfItalic = choice.italic ? 1 : 0;
    lf.lfCharSet = face->charSet;
    lf.lfPitchAndFamily = face->pitchAndFamily;
    CopyTextOut(lf.lfFaceName, sizeof lf.lfFaceName, face->face);
    // iPointSize is in tenths of a point, so 12 points is stored as 120.
    cf->iPointSize = choice.points * 10;
    // Bold starts at FW_BOLD (700). Weight 700 with italic gives 0x2000 | 0x0100 | 0x0200 =
    // 0x2300, while weight 600 upright counts as regular and gives 0x2400.
    cf->nFontType = static_cast<WORD>(SCREEN_FONTTYPE | (choice.weight >= FW_BOLD ? BOLD_FONTTYPE : REGULAR_FONTTYPE) |
                                      (choice.italic ? ITALIC_FONTTYPE : 0));
    rec.answer = face->face + " " + std::to_string(choice.points) + "pt " + std::to_string(choice.weight) +
                 (choice.italic ? " italic" : "");
    return Finish(rec, TRUE);
}

// Reading does not clear the code; it stays until the next dialog call or the test reset.
DWORD WINAPI CommDlgExtendedError() { return g_error; }

// ---------------------------------------------------------------------------
// Tests.

const std::vector<CommonDialogRecord>& RecordedCommonDialogs() { return g_records; }

void ResetCommonDialogsForTest() {
    g_error = 0;
    g_records.clear();
}

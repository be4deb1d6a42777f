// The print and font common dialogs, answered from the script.
#include "platform/comdlg/commdlg.h"

#include <cmath>
#include <cstring>
#include <memory>
#include <strings.h>

#include "platform/gdi/gdi_internal.h"
#include "platform/script/script.h"
#include "platform/user/window_internal.h"

namespace {

DWORD g_error = 0;
std::vector<CommonDialogRecord> g_records;

const char* OrientationName(int o) { return o == DMORIENT_LANDSCAPE ? "landscape" : "portrait"; }

std::string Quoted(const std::string& s) { return "\"" + s + "\""; }

void CopyBounded(char* out, size_t size, const std::string& text) {
    if (!out || size == 0) return;
    size_t n = std::min(text.size(), size - 1);
    std::memcpy(out, text.data(), n);
    out[n] = 0;
}

// --- Steps ------------------------------------------------------------------

class PrintSetupStep : public ScriptStep {
public:
    const char* Consumer() const override { return "printsetup"; }
    bool cancel = false;
    std::string printer;
    int orientation = DMORIENT_PORTRAIT;
    bool checkStart = false;
    std::string startPrinter;
    int startOrientation = DMORIENT_PORTRAIT;
};

class ChooseFontStep : public ScriptStep {
public:
    const char* Consumer() const override { return "choosefont"; }
    bool cancel = false;
    std::string face;
    int points = 0;
    int weight = FW_NORMAL;
    bool italic = false;
};

std::string PrintSetupText(const PrintSetupStep& s) {
    std::string t = "printsetup";
    if (s.checkStart) t += " from " + Quoted(s.startPrinter) + " " + OrientationName(s.startOrientation);
    if (s.cancel) return t + " cancel";
    return t + " choose " + Quoted(s.printer) + " " + OrientationName(s.orientation);
}

bool ParseOrientation(const std::string& word, int* out) {
    if (strcasecmp(word.c_str(), "portrait") == 0 || word == "1") {
        *out = DMORIENT_PORTRAIT;
        return true;
    }
    if (strcasecmp(word.c_str(), "landscape") == 0 || word == "2") {
        *out = DMORIENT_LANDSCAPE;
        return true;
    }
    return false;
}

bool ParseInt(const std::string& word, int* out) {
    char* end = nullptr;
    long v = std::strtol(word.c_str(), &end, 10);
    if (word.empty() || *end != 0 || v < -1000000 || v > 1000000) return false;
    *out = static_cast<int>(v);
    return true;
}

std::unique_ptr<ScriptStep> ParsePrintSetup(const std::vector<std::string>& w, std::string* error) {
    auto step = std::make_unique<PrintSetupStep>();
    size_t i = 0;
    if (i < w.size() && w[i] == "from") {
        if (i + 2 >= w.size() || !ParseOrientation(w[i + 2], &step->startOrientation)) {
            *error = "printsetup from takes a printer and an orientation (portrait or landscape)";
            return nullptr;
        }
        step->checkStart = true;
        step->startPrinter = w[i + 1];
        i += 3;
    }
    if (i + 1 == w.size() && w[i] == "cancel") {
        step->cancel = true;
    } else if (i + 3 == w.size() && w[i] == "choose") {
        step->printer = w[i + 1];
        if (!ParseOrientation(w[i + 2], &step->orientation)) {
            *error = "the orientation must be portrait or landscape (1 or 2), not \"" + w[i + 2] + "\"";
            return nullptr;
        }
    } else {
        *error = "printsetup ends with choose \"<printer>\" <orientation> or with cancel";
        return nullptr;
    }
    return step;
}

std::unique_ptr<ScriptStep> ParseChooseFont(const std::vector<std::string>& w, std::string* error) {
    auto step = std::make_unique<ChooseFontStep>();
    if (w.size() == 1 && w[0] == "cancel") {
        step->cancel = true;
        return step;
    }
    if (w.size() < 3 || w.size() > 4 || !ParseInt(w[1], &step->points) || !ParseInt(w[2], &step->weight) ||
        (w.size() == 4 && w[3] != "italic" && w[3] != "regular")) {
        *error = "choosefont takes \"<face>\" <points> <weight> [italic], or cancel";
        return nullptr;
    }
    step->face = w[0];
    step->italic = w.size() == 4 && w[3] == "italic";
    return step;
}

// Takes the step of a modal dialog after letting queued messages run; null
// (with the failure reported) when the script does not expect it.
ScriptStep* TakeDialogStep(const char* consumer, const std::string& what) {
    if (ScriptAborting()) return nullptr;
    ScriptPumpPending();
    return ScriptTakeModalStep(consumer, what);
}

// --- Blocks -------------------------------------------------------------------

std::vector<BYTE> DevNamesBlock(const FakePrinter& p) {
    std::vector<BYTE> b(sizeof(DEVNAMES));
    DEVNAMES dn{};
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
    dn.wDefault = d && d == &p ? DN_DEFAULTPRN : 0;
    std::memcpy(b.data(), &dn, sizeof dn);
    return b;
}

// Writes the bytes into the caller's block (resized when too small) or a new
// moveable one. False on a bad or unobtainable block (the error is set).
bool WriteBlock(HGLOBAL* handle, const void* bytes, size_t size) {
    HGLOBAL h = *handle;
    if (h) {
        SIZE_T have = GlobalSize(h);
        if (have == 0) {
            g_error = CDERR_MEMLOCKFAILURE;
            return false;
        }
        if (have < size) {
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
    const FakePrinter* p = nullptr;
    int orient = 0;
    if (pd.hDevNames) {
        SIZE_T size = GlobalSize(pd.hDevNames);
        const char* b = size ? static_cast<const char*>(GlobalLock(pd.hDevNames)) : nullptr;
        if (!b) {
            g_error = CDERR_MEMLOCKFAILURE;
            return false;
        }
        if (size >= sizeof(DEVNAMES)) {
            DEVNAMES dn;
            std::memcpy(&dn, b, sizeof dn);
            if (dn.wDeviceOffset < size) {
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
            if ((dm.dmFields & DM_ORIENTATION) &&
                (dm.dmOrientation == DMORIENT_PORTRAIT || dm.dmOrientation == DMORIENT_LANDSCAPE))
                orient = dm.dmOrientation;
        }
        GlobalUnlock(pd.hDevMode);
    }
    if (!p) p = DefaultFakePrinter();
    if (!p) p = FirstFakePrinter();
    if (!p) return true;
    if (!orient) orient = PrinterDefaultDevMode(*p).dmOrientation;
    *printer = p;
    *orientation = orient == DMORIENT_LANDSCAPE ? DMORIENT_LANDSCAPE : DMORIENT_PORTRAIT;
    return true;
}

// Fills the caller's blocks (and DC) for a printer and orientation.
bool ReturnPrinter(PRINTDLGA* pd, const FakePrinter& p, int orientation) {
    DEVMODEA dm = PrinterDefaultDevMode(p);
    dm.dmOrientation = static_cast<short>(orientation);
    std::vector<BYTE> names = DevNamesBlock(p);
    HGLOBAL devMode = pd->hDevMode, devNames = pd->hDevNames;
    // On a failure a block made here is freed; a held block that a resize
    // moved stays with the caller under its new handle.
    auto keepOrFree = [](HGLOBAL made, HGLOBAL* held) {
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
        keepOrFree(devMode, &pd->hDevMode);
        keepOrFree(devNames, &pd->hDevNames);
        return false;
    }
    pd->hDevMode = devMode;
    pd->hDevNames = devNames;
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
    rec.owner = pd->hwndOwner;
    rec.flags = pd->Flags;
    if (pd->lStructSize != sizeof(PRINTDLGA)) {
        g_error = CDERR_STRUCTSIZE;
        return Finish(rec, FALSE);
    }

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
    rec.answer = "cancel";

    std::string what = rec.kind + " dialog (starting at \"" + start->name + "\", " +
                       OrientationName(startOrientation) + ")";
    auto* step = dynamic_cast<PrintSetupStep*>(TakeDialogStep("printsetup", what));
    if (!step) return Finish(rec, FALSE);
    if (step->checkStart &&
        (strcasecmp(step->startPrinter.c_str(), start->name.c_str()) != 0 ||
         step->startOrientation != startOrientation)) {
        ScriptFail("the " + what + " does not start where the step expects", step);
        return Finish(rec, FALSE);
    }
    if (step->cancel) return Finish(rec, FALSE);
    const FakePrinter* chosen = FindFakePrinter(step->printer.c_str());
    if (!chosen) {
        ScriptFail("the printer \"" + step->printer + "\" is not installed", step);
        return Finish(rec, FALSE);
    }
    if (step->orientation != DMORIENT_PORTRAIT && step->orientation != DMORIENT_LANDSCAPE) {
        ScriptFail("the orientation must be 1 (portrait) or 2 (landscape)", step);
        return Finish(rec, FALSE);
    }
    if (!chosen->orientationSupported && step->orientation != PrinterDefaultDevMode(*chosen).dmOrientation) {
        ScriptFail("the printer \"" + chosen->name + "\" offers no choice of orientation", step);
        return Finish(rec, FALSE);
    }
    rec.answer = chosen->name + ", " + OrientationName(step->orientation);
    if (!ReturnPrinter(pd, *chosen, step->orientation)) return Finish(rec, FALSE);
    return Finish(rec, TRUE);
}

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
    if ((cf->Flags & CF_LIMITSIZE) && cf->nSizeMin > cf->nSizeMax) {
        g_error = CFERR_MAXLESSTHANMIN;
        return Finish(rec, FALSE);
    }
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
    auto* step = dynamic_cast<ChooseFontStep*>(TakeDialogStep("choosefont", "font dialog (starting at \"" + start + "\")"));
    if (!step || step->cancel) return Finish(rec, FALSE);

    const FontFaceInfo* face = nullptr;
    for (const FontFaceInfo* f : offered)
        if (strcasecmp(f->face.c_str(), step->face.c_str()) == 0) face = f;
    if (!face) {
        ScriptFail("the font dialog does not offer the face \"" + step->face + "\"" +
                       ((cf->Flags & CF_TTONLY) ? " (TrueType faces only)" : ""),
                   step);
        return Finish(rec, FALSE);
    }
    bool sizeOk = step->points >= 1 && step->points <= 1638;
    if (cf->Flags & CF_LIMITSIZE) sizeOk = sizeOk && step->points >= cf->nSizeMin && step->points <= cf->nSizeMax;
    if (!sizeOk) {
        ScriptFail("the font dialog does not offer the size " + std::to_string(step->points) + " points", step);
        return Finish(rec, FALSE);
    }
    if (step->weight < 1 || step->weight > 1000) {
        ScriptFail("a font weight is between 1 and 1000, not " + std::to_string(step->weight), step);
        return Finish(rec, FALSE);
    }

    LOGFONTA& lf = *cf->lpLogFont;
    lf.lfHeight = -static_cast<LONG>(std::lround(step->points * 96.0 / 72.0));
    lf.lfWidth = 0;
    lf.lfWeight = step->weight;
    lf.lfItalic = step->italic ? 1 : 0;
    lf.lfCharSet = face->charSet;
    lf.lfPitchAndFamily = face->pitchAndFamily;
    CopyBounded(lf.lfFaceName, LF_FACESIZE, face->face);
    cf->iPointSize = step->points * 10;
    cf->nFontType = static_cast<WORD>(SCREEN_FONTTYPE | (step->weight >= FW_BOLD ? BOLD_FONTTYPE : REGULAR_FONTTYPE) |
                                      (step->italic ? ITALIC_FONTTYPE : 0));
    rec.answer = face->face + " " + std::to_string(step->points) + "pt " + std::to_string(step->weight) +
                 (step->italic ? " italic" : "");
    return Finish(rec, TRUE);
}

DWORD WINAPI CommDlgExtendedError() { return g_error; }

// ---------------------------------------------------------------------------
// Tests.

const std::vector<CommonDialogRecord>& RecordedCommonDialogs() { return g_records; }

PrintSetupAnswer printSetup() { return PrintSetupAnswer{}; }

PrintSetupAnswer& PrintSetupAnswer::from(const std::string& printer, int orientation) {
    checkStart_ = true;
    startPrinter_ = printer;
    startOrientation_ = orientation;
    return *this;
}

void PrintSetupAnswer::choose(const std::string& printer, int orientation) {
    auto step = std::make_unique<PrintSetupStep>();
    step->checkStart = checkStart_;
    step->startPrinter = startPrinter_;
    step->startOrientation = startOrientation_;
    step->printer = printer;
    step->orientation = orientation;
    step->text = PrintSetupText(*step);
    ScriptAdd(std::move(step));
}

void PrintSetupAnswer::cancel() {
    auto step = std::make_unique<PrintSetupStep>();
    step->checkStart = checkStart_;
    step->startPrinter = startPrinter_;
    step->startOrientation = startOrientation_;
    step->cancel = true;
    step->text = PrintSetupText(*step);
    ScriptAdd(std::move(step));
}

ChooseFontAnswer chooseFont() { return ChooseFontAnswer{}; }

void ChooseFontAnswer::answer(const std::string& face, int points, int weight, bool italic) {
    auto step = std::make_unique<ChooseFontStep>();
    step->face = face;
    step->points = points;
    step->weight = weight;
    step->italic = italic;
    step->text = "choosefont " + Quoted(face) + " " + std::to_string(points) + " " + std::to_string(weight) +
                 (italic ? " italic" : "");
    ScriptAdd(std::move(step));
}

void ChooseFontAnswer::cancel() {
    auto step = std::make_unique<ChooseFontStep>();
    step->cancel = true;
    step->text = "choosefont cancel";
    ScriptAdd(std::move(step));
}

void ResetCommonDialogsForTest() {
    g_error = 0;
    g_records.clear();
}

void InitCommonDialogsModule() {
    RegisterScriptStep("printsetup", ParsePrintSetup);
    RegisterScriptStep("choosefont", ParseChooseFont);
}

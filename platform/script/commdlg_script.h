// The scripted user's steps that answer the print and font common dialogs
// and the folder browser (platform/comdlg/): registered with the scripted
// user for the plain-text form, and callable from C++ tests.
#pragma once

#include <string>

#include "platform/comdlg/commdlg.h"
#include "platform/comdlg/shellfolder.h"
#include "platform/kernel/interaction.h"

// The steps that answer the dialogs. In C++:
//   printSetup().choose("Office Laser", DMORIENT_LANDSCAPE);
//   printSetup().from("Fake Printer", DMORIENT_PORTRAIT).cancel();
//   chooseFont().answer("Arial", 12, 700, false);   chooseFont().cancel();
// In the plain-text form:
//   printsetup [from "<printer>" portrait|landscape] choose "<printer>" portrait|landscape
//   printsetup [from "<printer>" portrait|landscape] cancel
//   choosefont "<face>" <points> <weight> [italic]      choosefont cancel
// The print dialog without PD_PRINTSETUP takes the same step.
class PrintSetupAnswer {
public:
    PrintSetupAnswer& from(const std::string& printer, int orientation);
    void choose(const std::string& printer, int orientation);
    void cancel();

private:
    bool checkStart_ = false;
    std::string startPrinter_;
    int startOrientation_ = 0;
};
PrintSetupAnswer printSetup();

class ChooseFontAnswer {
public:
    void answer(const std::string& face, int points, int weight, bool italic);
    void cancel();
};
ChooseFontAnswer chooseFont();

// The steps that answer the folder browser. In C++:
//   browseFolder("Select Noctivue 1.x Path").answer("E:\\nv1");
//   browseFolder("Select Noctivue 1.x Path").cancel();
// In the plain-text form:
//   browsefolder "<title>" "<path>"      browsefolder "<title>" cancel
// The path must name an existing folder (drive letters mapped).
class BrowseFolderAnswer {
public:
    explicit BrowseFolderAnswer(std::string title) : title_(std::move(title)) {}
    void answer(const std::string& path);
    void cancel();

private:
    std::string title_;
};
BrowseFolderAnswer browseFolder(const std::string& title);

// Registers the plain-text steps (printsetup, choosefont, browsefolder).
void RegisterCommonDialogSteps();
// Answers a print, font or folder-browser request with the step the script
// has for it; false when it has none (or the dialog is cancelled).
bool AnswerCommonDialog(const ModalRequest& request, ModalAnswer* answer);

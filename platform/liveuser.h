// What the live mode gives a person beside the display itself: the modal
// interactions of the layer (a message box, a popup menu, the print setup,
// the font dialog, the folder browser) as windows of the layer's own, which a
// person answers with mouse and keyboard, and the pages of each ended print
// job saved as pictures. Every answer is the one a script step would give, so
// the asking part applies it as it applies the script's.
#pragma once

#include <set>
#include <string>

#include "platform/kernel/interaction.h"

// Opens the interaction's window as a modal dialog (from an in-memory
// template) or, for a popup menu, as a drawn popup of its items, and waits
// for the person. False when it is closed without a choice (Cancel, Escape,
// the close box, a click outside a menu) or when the layer cannot open it.
bool AnswerModalLive(const ModalRequest& request, ModalAnswer* answer);

// The templates of the live dialogs ("LIVEBOX", "LIVEPRINT", "LIVEFONT",
// "LIVEFOLDER") and the ids of their controls; the levels of a popup menu are
// windows of class kLiveMenuClass.
enum LiveControlId : int {
    kLiveBoxIcon = 0x500,  // the box's icon, drawn; its text the word ("Error", "Question", "Warning", "Information")
    kLiveBoxText,
    kLivePrinterList = 0x600,
    kLivePortrait,
    kLiveLandscape,
    kLiveFaceList = 0x700,
    kLiveSize,
    kLiveWeight,  // "Regular", "Bold"
    kLiveItalic,
    kLiveFolderTitle = 0x800,
    kLiveFolderEdit,
    kLiveFolderList,  // ".." (but at a root), then the subfolders in name order
};
inline constexpr char kLiveMenuClass[] = "LivePopupMenu";

// A window minimised where no window manager takes it: the small caption bar
// the real platform leaves of a minimised window (its icon, its title, the
// close box), 160 pixels wide at the bottom of the screen, the `slot`-th from
// the left, owned by the window. A click on it (or its menu's Restore)
// restores the window; its close box and its menu's Close close the window.
inline constexpr char kLiveMinimizedClass[] = "LiveMinimized";
HWND OpenMinimizedBar(HWND window, int slot);

// The help engine's box for help that cannot be shown: "Help" with the text
// and OK, over the window that asked (centred on it, as every live window).
void ShowHelpBoxLive(HWND owner, const std::string& text);
// A box that tells the user something (TellUser): the title and text with
// OK, over the owner.
void ShowNoticeBoxLive(HWND owner, const std::string& title, const std::string& text);

// Saves the ended pages of every print job that has ended and is not in
// `saved` into `folder` (made when missing) as "job<id>-page<n>.png" (n from
// 1, the page at its printer's resolution), and adds the jobs to `saved`.
// The number of pages saved.
int SaveEndedPrintJobs(const std::string& folder, std::set<int>* saved);

// The parent of a folder path as the folder browser goes up to it ("E:\x"
// gives "E:\", "/a/b" gives "/a", "." gives ".."), and a folder path joined
// with a name by the path's own separator.
std::string ParentFolderPath(const std::string& path);
std::string JoinFolderPath(const std::string& folder, const std::string& name);

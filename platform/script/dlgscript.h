// The scripted user's steps for dialogs and their controls, and the inspectors
// that tests and scripts read a dialog with. Steps name a control by its id
// within a dialog; a dialog is named by its template (ignoring case) or its
// caption, and may be a child dialog (a tab page) inside another window.
// Every step acts as a person would: mouse input at the control's position,
// keys through the dialog keyboard.
//
// Plain-text form (added to the scripted user's, one step a line):
//   click <dialog> <id> [<x> <y>]        left click (at the centre, or at a point of the control)
//   dblclick <dialog> <id> [<x> <y>]     double click
//   rclick <dialog> <id> [<x> <y>]       right click
//   type <dialog> <id> "<text>"          focus (selecting all the text), then one key press per character
//   clear <dialog> <id>                  focus (selecting all), then Delete
//   press <dialog> <id> <key>            focus, then a key ("return", "down", "shift+tab", ...)
//   check <dialog> <id> [on|off]         clicks a check box or radio button unless it is already so
//   uncheck <dialog> <id>                the same as check ... off
//   select <dialog> <id> <row> | select <dialog> <id> text "<row text>"
//                                        clicks a row of a list box or of a combo box's list
//                                        (a control that holds one list box, as the Table,
//                                        stands for its list here and in the row expectations)
//   dblselect <dialog> <id> <row> | dblselect <dialog> <id> text "<row text>"
//                                        double-clicks a row of a list box
//   scroll <dialog> <id> up|down [<times>]   clicks an arrow of a scroll bar or list box
//   close <dialog>                       the close command of the window (as its close box)
//   help <dialog> [<id>]                 help on a control (F1 on it, or context help for one
//                                        that takes no focus); without id F1 where the focus is
//   expect <dialog> <id> text "<t>" | enabled | disabled | checked | unchecked | visible | hidden
//          | focus | rows <n> | row <i> "<t>" | selection <i> | selected "<t>"
//   expect <dialog> caption "<t>" | open | closed
//   dump <dialog>                        writes the dialog's text dump to standard output
#pragma once

#include <climits>
#include <string>
#include <vector>

#include "platform/script/script.h"

constexpr int kNoControl = INT_MIN;  // "the dialog itself" for ScriptExpect and ScriptHelp

// Registers the plain-text steps above with the scripted user.
void RegisterDialogScriptSteps();

// --- Steps from C++ (the same steps as the plain-text form) ---------------
void ScriptClick(const std::string& dialog, int id);
void ScriptClickAt(const std::string& dialog, int id, int x, int y);
void ScriptDoubleClick(const std::string& dialog, int id);
void ScriptRightClick(const std::string& dialog, int id);
void ScriptType(const std::string& dialog, int id, const std::string& text);
void ScriptClear(const std::string& dialog, int id);
void ScriptPress(const std::string& dialog, int id, const std::string& key);
void ScriptCheck(const std::string& dialog, int id, bool on = true);
void ScriptSelectRow(const std::string& dialog, int id, int row);
void ScriptSelectRowText(const std::string& dialog, int id, const std::string& text);
void ScriptDoubleClickRow(const std::string& dialog, int id, int row);
void ScriptDoubleClickRowText(const std::string& dialog, int id, const std::string& text);
void ScriptScroll(const std::string& dialog, int id, bool up, int times = 1);
void ScriptClose(const std::string& dialog);
void ScriptHelp(const std::string& dialog, int id = kNoControl);
// what: "text", "enabled", "disabled", "checked", "unchecked", "visible",
// "hidden", "focus", "rows", "row", "selection", "selected", "caption", "open",
// "closed"; value and row as the plain-text form takes them.
void ScriptExpect(const std::string& dialog, int id, const std::string& what, const std::string& value = "",
                  int row = 0);

// --- Inspectors (read the state now) ---------------------------------------
// The dialog named as the steps name it; nullptr (and *error) when none is open.
HWND FindScriptDialog(const std::string& dialog, std::string* error = nullptr);
// A control of that dialog by id (a direct child first, then any descendant).
HWND FindScriptControl(const std::string& dialog, int id, std::string* error = nullptr);
std::string ControlText(const std::string& dialog, int id);
bool ControlEnabled(const std::string& dialog, int id);
bool ControlVisible(const std::string& dialog, int id);
bool ControlHasFocus(const std::string& dialog, int id);
int ControlChecked(const std::string& dialog, int id);                 // BST_ value; -1 when there is no such control
std::vector<std::string> ListRows(const std::string& dialog, int id);  // list box or combo box rows
int ListSelection(const std::string& dialog, int id);                  // -1 none
std::string DialogCaption(const std::string& dialog);

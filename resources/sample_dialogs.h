// Sample dialogs of the platform layer with every standard control: a demo
// for the scripted user and the templates the dialog manager's own tests run.
// They live in their own module ("sample"), apart from the program's dialogs.
#pragma once

#include "platform/wintypes.h"

// The sample module's instance (registered on first use): templates
// "SAMPLEDLG" (every standard control) and "SAMPLECHILD" (a small modal
// dialog that can open itself again).
HINSTANCE SampleInstance();

// Control ids of "SAMPLEDLG".
enum SampleDialogId : int {
    kSampleName = 101,      // single-line edit, scrolls horizontally
    kSampleNotes = 102,     // multi-line edit, want-return
    kSampleValue = 103,     // right-aligned, read-only edit
    kSampleSmall = 111,     // auto radio buttons, one group
    kSampleMedium = 112,
    kSampleLarge = 113,
    kSampleRemember = 121,  // auto check box
    kSampleSorted = 131,    // sorted list box that notifies
    kSampleDrawn = 132,     // owner-drawn fixed list box with strings
    kSampleCombo = 141,     // drop-down list
    kSampleSpinner = 151,   // vertical scroll bar used as a spinner
    kSampleCounter = 152,   // static showing the spinner's value
    kSampleColoured = 153,  // static with its own text colour
    kSampleMore = 161,      // push button that opens "SAMPLECHILD"
    kSampleOwnerButton = 162,
};

// Control ids of "SAMPLECHILD".
enum SampleChildId : int {
    kChildLabel = 201,  // single-line edit
    kChildAgain = 202,  // opens another "SAMPLECHILD"
};

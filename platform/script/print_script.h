// The scripted user's steps for printing (platform/gdi/printdc.h): registered
// with the scripted user for the plain-text form, and callable from C++ tests.
//   whileprinting <k>    the next step runs during a print job, once the job
//                        has ended k pages (the abort procedure's PeekMessageA
//                        takes it); without a job it is not taken
//   pagesnapshot <page> "<file.png>" [<scale>]
//                        saves a page (from 1) of the last job as a PNG
#pragma once

#include <string>

#include "platform/gdi/printdc.h"

void whilePrinting(int pages);
void ScriptPageSnapshot(int page, const std::string& path, double scale = 1.0);

// Registers the plain-text steps.
void RegisterPrintingSteps();
// PeekMessageA found nothing: takes a whilePrinting step that is due while a
// job prints, and returns true when it queued input.
bool PrintingIdleStep();
// A job ended: a whilePrinting step still waiting fails the run.
void CheckWhilePrintingLeft();

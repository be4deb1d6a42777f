// The import of the checked 1.x instruments ("instr.bin") into the
// instrument store "user/instr.bin": each 1,705-byte record becomes an
// 8,750-byte one keeping only the eyepieces found in the eyepiece pool. Also
// the builders of the default telescope and binoculars of the Logs tab.
#pragma once

#include <cstddef>
#include <cstdint>
#include <cstdio>

#include "files/change/storefile.h"
#include "platform/win.h"
#include "shell/importlog/importresult.h"
#include "stores/instruments.h"

// The eyepiece pool as the import opens it (the same rules as the setup
// dialogs: "user" made, "user/eyep.bin" seeded from the shipped "eyep.bin").
StoreStream OpenImportEyepiecePool();

// Removes the trailing blanks of name in place and writes its characters,
// upper-cased (ASCII letters only), and a NUL into out, at most outSize - 1
// characters.
void CopyUpperTrimmed(char* out, std::size_t outSize, char* name);

// OpenInstrumentStore, and when it fails, the log line after "<area>: error
// opening instrument database" that says why: "<area>: cannot open
// user/instr.bin: <the system's reason>", with what to do when the store is
// missing (the instrument dialogs make it; the importer does not).
StoreStream OpenInstrumentStoreSayingWhy(const char* area, uint32_t* count);

// The walk without windows, in one batch of the stores; see
// ImportV1LocationsCore. kImportNoV1File when "instr.bin" is missing or its
// header does not read.
int ImportV1InstrumentsCore(const uint8_t* checks, int checkCount, ImportCounters* counters);

// "Import Checked" of the Instruments tab: the checks of Table 1003, the walk
// and the result box. 1 when the walk completed, else 0.
int ImportV1Instruments(HWND listDialog);

// Fill record (every byte) with a default telescope of that name (at most 31
// characters) or default binoculars, and add it to the instrument store,
// which gives it its identifier. AppendInstrument's result; 0 when the store
// cannot be opened (it is not created).
int CreateDefaultTelescope(InstrumentRecord* record, const char* name);
int CreateDefaultBinoculars(InstrumentRecord* record, const char* name);

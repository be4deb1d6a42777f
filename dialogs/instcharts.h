// The chart settings of the instruments: every telescope (with eyepieces)
// and every pair of binoculars has a record in "user/charts.bin" whose views
// are computed from its optics. The checks that ScopeDlg and BinocsDlg make
// before they end, the sync of the chart store with the instrument store
// (from the shipped templates "scopec.bin" and "binocc.bin" or from the
// charts of a chosen instrument), and "InstDefaultDlg", where the user
// chooses the source of new instruments' charts.
#pragma once

#include <cstdint>
#include <cstdio>
#include <string>

#include "dialogs/instruments.h"
#include "platform/win.h"
#include "stores/charts.h"

// The shipped chart templates, one ChartRecord each, in the working folder.
inline constexpr const char kScopeChartTemplatePath[] = "scopec.bin";
inline constexpr const char kBinocularChartTemplatePath[] = "binocc.bin";

// The instrument whose charts seed the charts of new instruments; -1 for
// the shipped templates.
extern int32_t ChartSourceId;
// The kind of instrument that InstDefaultDlg lists.
extern int32_t ChartSourceKind;
// ChartSourceId -1, ChartSourceKind 0, the shipped choice.
void ResetInstrumentChartsForTest();

// 0 at the first of count records of the store that is a telescope without
// main eyepieces; else 1 (also for count 0). Records that do not read are
// passed over.
int AllTelescopesHaveEyepieces(FILE* store, int32_t count);
// 1 at the first telescope or binoculars of count records that no chart
// record names (a chart store that cannot be opened names none); 0 when all
// have one. Instruments whose id is above 255 have no chart and count as
// not lacking one.
int AnyInstrumentLacksChart(FILE* store, int32_t count);
// 0 for kinds other than telescope and binoculars, and for ids above 255;
// else 1 when no chart record has its id (or the chart store does not open).
int InstrumentLacksChart(const InstrumentRecord* record);
// The first of count chart records whose id byte equals id takes fresh's
// name and, in blocks firstBlock to endBlock - 1 (within the three a record
// holds), the fields at 0, 4, 5, 6, 14 and 22 of fresh's blocks; the rest
// stays as the user left it. 1 written back, 0 when none matches, -1 when
// one matched but could not be written (the store then holds it unchanged).
int UpdateStoredChart(FILE* charts, const ChartRecord* fresh, uint32_t id, int32_t firstBlock, int32_t endBlock,
                      int32_t count);
// Brings "user/charts.bin" into step with count records of the instrument
// store: charts after the first three whose instrument is gone are removed;
// every telescope with eyepieces and every pair of binoculars gets its chart
// updated or, when it has none, a new one. buffer is overwritten.
// A template that cannot be read stops the sync (the instruments from there
// on get no chart): TakeChartTrouble then says why.
void SyncChartsWithInstruments(FILE* store, InstrumentRecord* buffer, int32_t count);
// Why the last sync stopped ("the chart template scopec.bin cannot be read
// (No such file or directory)"), once: the text is cleared by the call. ""
// when every sync since the last call made every chart.
std::string TakeChartTrouble();

// One ChartRecord read whole from a template file. 1, or 0 for a file that
// does not open or is short (the sync's trouble then gives the system's
// reason for the open or the read, or "it is shorter than one chart").
int ReadChartTemplate(const char* path, ChartRecord* record);

// InstDefaultDlg: ends with 1 (ChartSourceId set) or 0 (Cancel).
INT_PTR CALLBACK InstDefaultDlgProc(HWND dialog, UINT message, WPARAM wParam, LPARAM lParam);

// The chart steps of ScopeDlg's Done and BinocsDlg's OK, after working was
// written back: when an instrument lacks charts, InstDefaultDlg asks for
// their source (ChartSourceKind = working's kind), else ChartSourceId = -1;
// then the sync. 1 when the dialog may end; 0 when InstDefaultDlg was
// cancelled (nothing synced, the store still open).
int FinishInstrumentCharts(HWND dialog, InstrumentDialogContext* context);

#include "stores/imageplot.h"

#include "files/fileutil.h"
#include "files/storefile.h"
#include "files/storeheader.h"

namespace {

#pragma pack(push, 1)
struct PlotFileHead {
    VersionHead head;
    uint32_t count;
};
#pragma pack(pop)
static_assert(sizeof(PlotFileHead) == kPlotRecordsOffset);
static_assert(offsetof(PlotFileHead, count) == kPlotCountOffset);

int64_t PlotRecordOffset(uint32_t index) {
    return kPlotRecordsOffset + static_cast<int64_t>(sizeof(PlotRecord)) * index;
}

// The folder of the registry, made when it is missing.
int EnsurePlotFolder() { return FileExists(kPlotFolder) || StoreMakeFolder(kPlotFolder); }

PlotFileHead EmptyRegistry() {
    PlotFileHead fresh{};
    SetVersionHead(&fresh.head);
    fresh.count = 0;
    return fresh;
}

}  // namespace

int CreatePlotFile() {
    if (!EnsurePlotFolder()) return 0;
    const PlotFileHead fresh = EmptyRegistry();
    return StoreReplaceWith(kPlotFilePath, &fresh, sizeof fresh);
}

FILE* OpenPlotFile(uint32_t* count) {
    if (!count) return nullptr;
    *count = 0;
    // Only a registry that is not there is created, and it is handed over
    // open, so no second open can fail after the creation.
    if (!EnsurePlotFolder()) return nullptr;
    const PlotFileHead fresh = EmptyRegistry();
    UniqueStoreFile file(StoreOpenOrCreate(kPlotFilePath, &fresh, sizeof fresh));
    if (!file) return nullptr;
    PlotFileHead head{};
    if (!StoreReadAt(file.get(), 0, &head, sizeof head)) return nullptr;
    const VersionHead version = head.head;
    if (!IsVersionHeadAccepted(&version)) return nullptr;
    *count = head.count;
    return file.release();
}

int ReadPlotRecord(FILE* file, PlotRecord* out, uint32_t index) {
    if (!file || !out) return 0;
    uint32_t count = 0;
    if (!StoreReadAt(file, kPlotCountOffset, &count, sizeof count) || index >= count) return 0;
    PlotRecord record;
    if (!StoreReadAt(file, PlotRecordOffset(index), &record, sizeof record)) return 0;
    *out = record;
    return 1;
}

// The keyed settings store "user/dds.bin": the dialogs' small settings blocks,
// a chain of {u32 size, u16 key} headers each followed by its data and ended by
// a header whose key is 0. Every operation opens and closes the file itself;
// only the reset creates it.
#pragma once

#include <cstddef>
#include <cstdint>
#include <cstdio>

#include "files/change/storefile.h"

#pragma pack(push, 1)
struct SettingsBlockHeader {
    uint32_t size;  // data bytes that follow the header
    uint16_t key;   // 0 ends the file
};
#pragma pack(pop)

static_assert(sizeof(SettingsBlockHeader) == 6);
static_assert(offsetof(SettingsBlockHeader, size) == 0);
static_assert(offsetof(SettingsBlockHeader, key) == 4);

inline constexpr const char kSettingsBlockPath[] = "user/dds.bin";
// The rewrite of the chain is built here, in the working folder.
inline constexpr const char kSettingsTempPath[] = "dds.tmp";

// Keys of the telescope report.
inline constexpr uint16_t kReportSettingsKey = 39;       // 236 bytes
inline constexpr uint16_t kReportPrintSettingsKey = 47;  // 156 bytes

// "user/dds.bin" opened for binary update (an existing file only), or null.
// The caller closes it.
StoreStream OpenSettingsBlockFile();
// 1 when the file opens and its first 6 bytes can be read, else 0.
int CheckSettingsBlockFile();
// Replaces "user/dds.bin" by a file holding only the end header. 1 or 0.
int ResetSettingsBlockFile();
// Walks the chain from the current position. 1: key found, header filled, the
// file positioned at its data. -1: the end header came first, the file
// positioned behind it. 0: a header cannot be read, or a block is larger than
// what the file still holds (damaged).
int FindSettingsBlock(FILE* file, uint16_t key, SettingsBlockHeader* header);
// Stores size bytes under key (1 to 32,767; 0 is refused): in place when the
// stored block has this size, else the chain is rewritten with the block at its
// end. 1 or 0; nothing is created while "user/dds.bin" is missing.
int PutSettingsBlock(const void* data, uint32_t size, uint16_t key);
// Copies the block of that key when its stored size equals size. 1, or 0 with
// the buffer untouched.
int GetSettingsBlock(void* buffer, uint32_t size, uint16_t key);
// Removes the block of that key by rewriting the chain through "dds.tmp". 1
// only when the key was present and the file was replaced.
int DeleteSettingsBlock(uint16_t key);

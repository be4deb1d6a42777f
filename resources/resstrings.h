// Loading texts from the program's string table: one shared 128-byte buffer
// for LoadResString (the next load overwrites it) and the loaders of the
// families reached by fixed identifier bases.
#pragma once

#include <cstdint>

#include "platform/kernel/wintypes.h"

// Identifier bases of the families loaded by index.
constexpr uint32_t kCatalogTableNameBase = 8000;
constexpr uint32_t kVariableTypeNameBase = 8110;     // + 14 * group + index
constexpr uint32_t kVariableSubtypeNameBase = 8210;  // + 10 * group + index
constexpr uint32_t kGalaxyTypeNameBase = 8280;
constexpr uint32_t kQuasarMethodNameBase = 8295;
constexpr uint32_t kStarDesignationKindBase = 8300;
constexpr uint32_t kGalaxyGroupDesignationKindBase = 8330;
constexpr uint32_t kPlanetaryNebulaDesignationKindBase = 8333;
constexpr uint32_t kDiscoveryDesignationName = 8346;
constexpr uint32_t kOpenClusterDesignationKindBase = 8347;
constexpr uint32_t kGalaxyDesignationKindBase = 8400;
constexpr uint32_t kGlobularClusterDesignationKindBase = 8410;
constexpr uint32_t kCometDesignationKindBase = 8417;
constexpr uint32_t kMinorPlanetDesignationKindBase = 8432;
constexpr uint32_t kBodyNameBase = 8448;
constexpr uint32_t kQuasarDesignationKindBase = 8544;
constexpr uint32_t kDarkNebulaDesignationKindBase = 8547;
constexpr uint32_t kSizeFormatBase = 8608;
constexpr uint32_t kSiteClassificationBase = 8736;
constexpr uint32_t kTimeZoneNameBase = 8752;
constexpr uint32_t kDiffuseNebulaDesignationKindBase = 8851;
constexpr uint32_t kEventDescriptionBase = 8912;
constexpr uint32_t kContactDescriptionBase = 8919;
constexpr uint32_t kMoonNameBase = 9110;  // + 8 * planet + moon
constexpr uint32_t kMoonPhaseNameBase = 9289;
constexpr uint32_t kListEndNameBase = 9504;
constexpr uint32_t kObjectClassNameBase = 9710;

// Size of the shared buffer of LoadResString (127 characters and the NUL) and
// of the caller's buffer of LoadResStringInto (63 characters and the NUL).
constexpr int kResStringBufferSize = 128;
constexpr int kResStringIntoSize = 64;

// Records the module whose string table the loads read.
void InitResources(HINSTANCE instance);

// Loads entry id into the shared buffer and returns it; an identifier the
// table lacks gives an empty text. The next call overwrites the text.
char* LoadResString(uint32_t id);

// Loads entry id into out (at least 64 bytes), at most 63 characters; returns out.
char* LoadResStringInto(char* out, uint32_t id);

char* LoadCatalogTableName(uint32_t tableIndex);
char* LoadVariableTypeName(uint32_t group, uint32_t index);
char* LoadVariableSubtypeName(uint32_t group, uint32_t index);
char* LoadGalaxyTypeName(uint32_t index);
char* LoadQuasarMethodName(uint32_t index);
// body: 0 Sun, 1 Mercury ... 9 Pluto, 10 Moon, 11 Earth Shadow.
char* LoadBodyName(uint32_t body);
// planet: 0 Mars, 1 Jupiter, 2 Saturn, 3 Uranus, 4 Neptune, 5 Pluto.
char* LoadMoonName(uint32_t planet, uint32_t moon);

#pragma once
// The map's detail-object data: the detail-prop game lump ("dprp": model
// names, sprite rectangles and placed objects) and the detail light-style lump
// ("dplt"). Both are read field by field, little-endian; counts and indices
// are checked against the bytes and the dictionaries.
#include <cstddef>
#include <cstdint>
#include <string>
#include <vector>

#include "brodel1/math/vector.h"

constexpr int GAMELUMP_DETAIL_PROPS = 0x64707270;		 // "dprp"
constexpr int GAMELUMP_DETAIL_PROP_LIGHTING = 0x64706C74; // "dplt"
constexpr int DETAIL_PROP_LUMP_VERSION = 4;

enum DetailPropOrientation_t
{
	DETAIL_ORIENT_FIXED = 0,
	DETAIL_ORIENT_FACE_VIEWER = 1,
	DETAIL_ORIENT_FACE_VIEWER_UPRIGHT = 2,
};

enum DetailPropType_t
{
	DETAIL_TYPE_MODEL = 0,
	DETAIL_TYPE_SPRITE = 1,
};

// 52 bytes in the lump.
struct DetailObjectRecord
{
	Vector origin;
	QAngle angles;
	uint16_t detailModel = 0; // the model or sprite dictionary's index
	uint16_t leaf = 0;
	uint8_t lighting[3] = {0, 0, 0};
	int8_t lightingExponent = 0;
	int32_t lightStyles = 0;
	uint8_t lightStyleCount = 0;
	uint8_t orientation = 0;
	uint8_t type = 0;
	float scale = 1.0f;
};

// 32 bytes: corners in sprite units, and their texture coordinates.
struct DetailSpriteEntry
{
	float ulx = 0, uly = 0, lrx = 0, lry = 0;
	float ulu = 0, ulv = 0, lru = 0, lrv = 0;
};

// 5 bytes.
struct DetailLightStyleRecord
{
	uint8_t lighting[3] = {0, 0, 0};
	int8_t exponent = 0;
	uint8_t style = 0;
};

struct DetailPropLump
{
	std::vector<std::string> models;
	std::vector<DetailSpriteEntry> sprites;
	std::vector<DetailObjectRecord> objects;
};

constexpr size_t DETAIL_MODEL_NAME_SIZE = 128;
constexpr size_t DETAIL_SPRITE_SIZE = 32;
constexpr size_t DETAIL_OBJECT_SIZE = 52;
constexpr size_t DETAIL_LIGHT_STYLE_SIZE = 5;

// Reads a detail-prop lump of that version (4: names, sprites and objects; later: names only).
// Objects whose dictionary index or leaf (not below leafCount) is out of range are skipped with a
// warning; a count that does not fit in the bytes left is cut to what fits, warned, and nothing
// after it is read. False when something was refused.
bool ReadDetailPropLump(const uint8_t* data, size_t size, int version, int leafCount, DetailPropLump& out);
// The light-style records that fit; false (with a warning) when the count did not.
bool ReadDetailLightStyleLump(const uint8_t* data, size_t size, std::vector<DetailLightStyleRecord>& out);

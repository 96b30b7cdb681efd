/*
 * Writes the lump formats in memory so that tests can feed the readers exact bytes. The small
 * writers append to one shared byte vector and return the writer, so calls chain and their order
 * is the layout. The record writers are built from them, and DetailObjectAt supplies objects with
 * plain defaults. Counts are written by the caller and not checked against the records, which
 * allows damaged lumps.
 */
#pragma once
// Builds detail lumps byte by byte, little-endian, as a map compiler lays them out.
#include <cstdint>
#include <cstring>
#include <string>
#include <vector>

#include "client/view/detaillump.h"

class CDetailLumpWriter
{
public:
	CDetailLumpWriter& Int32(int32_t value)
	{
		// The cast to unsigned makes the shift well defined for negative values: -5 becomes FB FF
		// FF FF.
		for (int i = 0; i < 4; ++i)
			bytes.push_back(static_cast<uint8_t>((static_cast<uint32_t>(value) >> (8 * i)) & 0xFF));
		return *this;
	}
	CDetailLumpWriter& U16(uint16_t value)
	{
		bytes.push_back(static_cast<uint8_t>(value & 0xFF));
		bytes.push_back(static_cast<uint8_t>(value >> 8));
		return *this;
	}
	CDetailLumpWriter& U8(uint8_t value)
	{
		bytes.push_back(value);
		return *this;
	}
	CDetailLumpWriter& Float(float value)
	{
		// Copies the bit pattern; a conversion to int would lose the fraction.
		int32_t bits;
		std::memcpy(&bits, &value, sizeof(bits));
		return Int32(bits);
	}
	// 128 bytes; a name of 128 characters or more fills the field with no end.
	CDetailLumpWriter& Name(const std::string& name)
	{
		for (size_t i = 0; i < DETAIL_MODEL_NAME_SIZE; ++i)
			bytes.push_back(i < name.size() ? static_cast<uint8_t>(name[i]) : 0);
		return *this;
	}
	CDetailLumpWriter& Sprite(const DetailSpriteEntry& s)
	{
		return Float(s.ulx).Float(s.uly).Float(s.lrx).Float(s.lry).Float(s.ulu).Float(s.ulv).Float(s.lru).Float(s.lrv);
	}
	CDetailLumpWriter& Object(const DetailObjectRecord& o)
	{
		Float(o.origin.x).Float(o.origin.y).Float(o.origin.z);
		Float(o.angles.x).Float(o.angles.y).Float(o.angles.z);
		U16(o.detailModel).U16(o.leaf);
		U8(o.lighting[0]).U8(o.lighting[1]).U8(o.lighting[2]).U8(static_cast<uint8_t>(o.lightingExponent));
		// The zero bytes pad the single-byte fields to four. They bring the record to 52 bytes: 24
		// for origin and angles, 8 for indices and light, 8 for styles, 4 each for orientation,
		// type and scale.
		Int32(o.lightStyles).U8(o.lightStyleCount).U8(0).U8(0).U8(0);
		U8(o.orientation).U8(0).U8(0).U8(0);
		U8(o.type).U8(0).U8(0).U8(0);
		return Float(o.scale);
	}
	CDetailLumpWriter& Style(const DetailLightStyleRecord& s)
	{
		return U8(s.lighting[0]).U8(s.lighting[1]).U8(s.lighting[2]).U8(static_cast<uint8_t>(s.exponent)).U8(s.style);
	}
	std::vector<uint8_t> bytes;
};

inline DetailObjectRecord DetailObjectAt(const Vector& origin, int type, int dictionary, int leaf)
{
	DetailObjectRecord o;
	o.origin = origin;
	// The casts narrow without a check, so a test can pass a type outside the enum, such as 7.
	o.type = static_cast<uint8_t>(type);
	o.detailModel = static_cast<uint16_t>(dictionary);
	o.leaf = static_cast<uint16_t>(leaf);
	o.lighting[0] = o.lighting[1] = o.lighting[2] = 128;
	o.scale = 1.0f;
	return o;
}

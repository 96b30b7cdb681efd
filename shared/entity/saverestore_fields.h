#pragma once
// What the save writer and the restore reader agree on about one field: its
// address, its element count and the saved forms of "time 0" and "never".
#include <climits>
#include <cstdint>
#include <cstring>

#include "shared/entity/datadesc.h"

namespace saverestore
{
constexpr uint32_t kTimeZeroBits = 0xFEFFFFFFu; // -1.7014117e38, the saved form of the time 0
// A saved tick of "never": no relative tick reaches it, so it reads back as -1 whatever the bases.
constexpr int32_t kTickNeverMarker = INT32_MIN;

// The element count a field may touch: its declared count, or what its byte size holds when the type disagrees.
inline int CheckedElementCount(const fielddesc_t& field)
{
	int elementSize = FieldElementSize(field.fieldType);
	if (DataDesc_CheckFieldSize(field) || elementSize <= 0)
		return field.fieldSize;
	return field.fieldSizeInBytes / elementSize;
}

inline char* FieldAddress(void* object, const fielddesc_t& field)
{
	return static_cast<char*>(object) + field.fieldOffset;
}
inline const char* FieldAddress(const void* object, const fielddesc_t& field)
{
	return static_cast<const char*>(object) + field.fieldOffset;
}

// The first nested object of an embedded entry, following the pointer of a by-reference one.
inline char* EmbeddedBase(void* object, const fielddesc_t& field)
{
	char* base = FieldAddress(object, field);
	if (field.flags & FDESC_PTR)
		memcpy(&base, base, sizeof(base));
	return base;
}
inline const char* EmbeddedBase(const void* object, const fielddesc_t& field)
{
	return EmbeddedBase(const_cast<void*>(object), field);
}
} // namespace saverestore

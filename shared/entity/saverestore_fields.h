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

// The element count a field may touch: its declared count, held to what its byte size holds where the
// type would take more, so that no access runs past the field. Warning of the mismatch is the callers'.
inline int CheckedElementCount(const fielddesc_t& field)
{
	const int elementSize = FieldElementSize(field.fieldType);
	if (elementSize <= 0 || field.fieldType == FIELD_EMBEDDED || field.fieldType == FIELD_CUSTOM ||
		((field.flags & FDESC_INPUT) && field.inputFunc) ||
		static_cast<int64_t>(elementSize) * field.fieldSize <= field.fieldSizeInBytes)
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

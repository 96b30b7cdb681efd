#pragma once
// One entry of a client class's description tables (what a saved game keeps,
// what prediction compares).
#include <cstdint>

#include "shared/entity/datadesc.h"

// Prediction's flags besides the networked one: never reported as an error, a model index.
constexpr uint16_t FDESC_NOERRORCHECK = 0x400;
constexpr uint16_t FDESC_MODELINDEX = 0x800;
// The entry stands for the base description's field of the same name, which is then passed over.
constexpr uint16_t FDESC_OVERRIDE = 0x1000;

inline fielddesc_t DescField(fieldtype_t type, const char* name, int offset, int count, uint16_t flags, int bytes,
							 float tolerance = 0.0f, datadesc_t* embedded = nullptr)
{
	fielddesc_t field{};
	field.fieldType = type;
	field.fieldName = name;
	field.fieldOffset = offset;
	field.fieldSize = static_cast<int16_t>(count);
	field.flags = flags;
	field.fieldSizeInBytes = bytes;
	field.fieldTolerance = tolerance;
	field.td = embedded;
	return field;
}

// An entry for a member of Class, and for a member that is an array.
#define DESC_FIELD(Class, type, name, flags, ...)                                                                      \
	DescField(type, #name, static_cast<int>(offsetof(Class, name)), 1, flags,                                          \
			  static_cast<int>(sizeof(static_cast<Class*>(nullptr)->name)), ##__VA_ARGS__)
#define DESC_ARRAY(Class, type, name, flags)                                                                           \
	DescField(                                                                                                         \
		type, #name, static_cast<int>(offsetof(Class, name)),                                                          \
		static_cast<int>(sizeof(static_cast<Class*>(nullptr)->name) / sizeof(static_cast<Class*>(nullptr)->name[0])),  \
		flags, static_cast<int>(sizeof(static_cast<Class*>(nullptr)->name)))

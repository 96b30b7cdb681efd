// Reading a map's key-value pairs into the fields a data description names.
#include <cctype>
#include <cerrno>
#include <climits>
#include <cmath>
#include <cstdint>
#include <cstdlib>
#include <cstring>

#include "brodel1/math/mathlib.h"
#include "platform/brodel0/dbg.h"
#include "platform/quenlib/qstrings.h"
#include "server/entity/ehandle.h"
#include "server/entry/gamestringpool.h"
#include "server/entry/mapentities.h"
#include "server/entry/util_shared.h"
#include "shared/entity/datadesc.h"
#include "shared/entity/entity_consts.h"
#include "shared/entity/saverestore_ops.h"

namespace
{
// Pooling the text means the field does not point into the map reader's buffer.
void StoreString(void* dest, const char* value) { *static_cast<string_t*>(dest) = AllocPooledString(value); }

// Empty text counts as blank. The cast to unsigned char is needed because isspace is undefined for
// negative char values.
bool IsBlank(const char* text)
{
	for (; *text; ++text)
		if (!isspace(static_cast<unsigned char>(*text)))
			return false;
	return true;
}

// A value the game reads as a number but that holds none (it becomes 0), or one beyond what the
// field holds, is kept as the game reads it and warned about; letters after a number are the
// host's map reader's to name.
float ReadFloat(const char* key, const char* value)
{
	const float read = static_cast<float>(atof(value));
	char* end = nullptr;
	// The text is read a second time just to learn where the number ends. If the end is still at
	// the start, nothing was read: "abc" warns and gives 0, "12abc" gives 12 without a warning,
	// and blank text gives 0 without one.
	strtod(value, &end);
	if (end == value && !IsBlank(value))
		MapEntity_WarnUnreadableNumber(key, value, "is not a number", "0");
	else if (!std::isfinite(read))
		MapEntity_WarnUnreadableNumber(key, value, "is not a finite number", std::isnan(read) ? "nan" : "an infinite one");
	return read;
}

// The range decides whether to warn, not what is returned: nothing is clamped, and the caller's
// cast cuts the value to its field.
int ReadInteger(const char* key, const char* value, long low, long high)
{
	char* end = nullptr;
	// strtol sets errno on overflow but does not clear it on success, so a leftover ERANGE would
	// otherwise cause a false warning.
	errno = 0;
	const long read = strtol(value, &end, 10);
	if (end == value && !IsBlank(value))
		MapEntity_WarnUnreadableNumber(key, value, "is not a whole number", "0");
	else if (errno == ERANGE || read < low || read > high)
		MapEntity_WarnUnreadableNumber(key, value, "is beyond what its field holds", "only its lowest bits");
	return atoi(value);
}
} // namespace

// A null value is read as empty text, which gives 0 and no warning.
float MapEntity_KeyFloat(const char* key, const char* value) { return ReadFloat(key, value ? value : ""); }

int MapEntity_KeyInteger(const char* key, const char* value)
{
	return ReadInteger(key, value ? value : "", INT32_MIN, INT32_MAX);
}

// Entries are tried in table order until one takes the key. False means none did, and the caller
// may then offer the key to a base class's table.
bool ParseKeyvalue(void* object, fielddesc_t* fields, int fieldCount, const char* key, const char* value)
{
	if (!object || !fields || !key)
		return false;
	if (!value)
		value = "";
	char* base = static_cast<char*>(object);
	for (int i = 0; i < fieldCount; ++i)
	{
		fielddesc_t& field = fields[i];
		// An embedded object is searched in place, through its own table and then its bases, with
		// its address as the new base. Arrays of them are passed over, as a key names no element.
		if (field.fieldType == FIELD_EMBEDDED && field.fieldSize == 1)
		{
			void* nested = base + field.fieldOffset;
			for (datadesc_t* map = field.td; map; map = map->baseMap)
			{
				if (ParseKeyvalue(nested, map->dataDesc, map->dataNumFields, key, value))
					return true;
			}
		}

		if (!(field.flags & FDESC_KEY) || !field.externalName || !Q_StrCaseEqual(field.externalName, key))
			continue;

		void* dest = base + field.fieldOffset;
		switch (field.fieldType)
		{
		case FIELD_MODELNAME:
		case FIELD_SOUNDNAME:
		case FIELD_STRING:
			StoreString(dest, value);
			return true;
		case FIELD_TIME:
		case FIELD_FLOAT:
			*static_cast<float*>(dest) = ReadFloat(key, value);
			return true;
		// Whole numbers decide the flag: "2" is true, while "0.5" stops at the point, reads as 0
		// and gives false.
		case FIELD_BOOLEAN:
			*static_cast<bool*>(dest) = ReadInteger(key, value, INT32_MIN, INT32_MAX) != 0;
			return true;
		// The range spans both the signed and the unsigned reading of a byte, so where char is
		// signed "200" and "-56" store the same bits and neither warns.
		case FIELD_CHARACTER:
			*static_cast<char*>(dest) = static_cast<char>(ReadInteger(key, value, CHAR_MIN, 255));
			return true;
		// The upper limit is that of an unsigned short: "65535" is stored as -1 without a warning,
		// while "70000" warns and is stored as 4464.
		case FIELD_SHORT:
			*static_cast<int16_t*>(dest) = static_cast<int16_t>(ReadInteger(key, value, INT16_MIN, 65535));
			return true;
		case FIELD_INTEGER:
		case FIELD_TICK:
			*static_cast<int32_t*>(dest) = ReadInteger(key, value, INT32_MIN, INT32_MAX);
			return true;
		case FIELD_POSITION_VECTOR:
		case FIELD_VECTOR:
			UTIL_StringToVector(static_cast<float*>(dest), value);
			return true;
		case FIELD_VMATRIX:
		case FIELD_VMATRIX_WORLDSPACE:
			UTIL_StringToFloatArray(static_cast<float*>(dest), 16, value);
			return true;
		case FIELD_MATRIX3X4_WORLDSPACE:
			UTIL_StringToFloatArray(static_cast<float*>(dest), 12, value);
			return true;
		case FIELD_COLOR32:
			UTIL_StringToColor32(static_cast<color32*>(dest), value);
			return true;
		// A custom field hands the text to its own operations, along with the field's address and
		// its owner. The key counts as taken even when the entry has no operations.
		case FIELD_CUSTOM:
			if (field.pSaveRestoreOps)
			{
				SaveRestoreFieldInfo_t info = {dest, object, &field};
				field.pSaveRestoreOps->Parse(info, value);
			}
			return true;
		// A type with no text form warns and the loop moves on, so a later entry under the same
		// key may still accept it.
		default:
			Warning("Bad field in entity!!\n");
			break;
		}
	}
	return false;
}


// Reading a map's key-value pairs into the fields a data description names.
#include <cstdlib>
#include <cstring>

#include "brodel1/math/mathlib.h"
#include "platform/brodel0/dbg.h"
#include "platform/quenlib/qstrings.h"
#include "server/entity/ehandle.h"
#include "server/entry/gamestringpool.h"
#include "server/entry/util_shared.h"
#include "shared/entity/datadesc.h"
#include "shared/entity/entity_consts.h"
#include "shared/entity/saverestore_ops.h"

namespace
{
void StoreString(void* dest, const char* value) { *static_cast<string_t*>(dest) = AllocPooledString(value); }
} // namespace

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
			*static_cast<float*>(dest) = static_cast<float>(atof(value));
			return true;
		case FIELD_BOOLEAN:
			*static_cast<bool*>(dest) = atoi(value) != 0;
			return true;
		case FIELD_CHARACTER:
			*static_cast<char*>(dest) = static_cast<char>(atoi(value));
			return true;
		case FIELD_SHORT:
			*static_cast<int16_t*>(dest) = static_cast<int16_t>(atoi(value));
			return true;
		case FIELD_INTEGER:
		case FIELD_TICK:
			*static_cast<int32_t*>(dest) = atoi(value);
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
		case FIELD_CUSTOM:
			if (field.pSaveRestoreOps)
			{
				SaveRestoreFieldInfo_t info = {dest, object, &field};
				field.pSaveRestoreOps->Parse(info, value);
			}
			return true;
		default:
			Warning("Bad field in entity!!\n");
			break;
		}
	}
	return false;
}


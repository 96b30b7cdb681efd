/*
 * Works on entity fields through description tables instead of named members: it sizes a field by
 * its type, checks a declaration against that size, writes map text into fields, and turns think
 * functions into names and back. A table's offsets count from the start of the object it
 * describes, and baseMap links it to the table of its base class. Lookups along that chain start
 * at the most derived table and stop at the first match.
 */
#include "server/entity/datadesc.h"

#include <cstdlib>
#include <cstring>

#include "brodel1/math/mathlib.h"
#include "platform/brodel0/dbg.h"
#include "platform/engine/engine_server.h"
#include "platform/quenlib/qstrings.h"
#include "server/entity/ehandle.h"
#include "server/entity/entity_consts.h"
#include "server/entity/saverestore_ops.h"
#include "server/entry/gamestringpool.h"
#include "server/entry/util_shared.h"

namespace
{
// Stands in for a pointer to any member function, so that FIELD_FUNCTION can be sized; such a
// pointer may be larger than a plain one.
typedef void (CBaseEntity::*AnyMemberFn)();

// The field receives the pool's string_t, so it does not depend on the text buffer the caller
// passed.
void StoreString(void* dest, const char* value) { *static_cast<string_t*>(dest) = AllocPooledString(value); }
} // namespace

// Gives the size of one element, not of the whole member; an array's count is applied by the
// caller.
int FieldElementSize(fieldtype_t type)
{
	switch (type)
	{
	case FIELD_FLOAT:
	case FIELD_TIME:
		return sizeof(float);
	case FIELD_STRING:
	case FIELD_MODELNAME:
	case FIELD_SOUNDNAME:
		return sizeof(string_t);
	case FIELD_VECTOR:
	case FIELD_POSITION_VECTOR:
		return sizeof(Vector);
	case FIELD_QUATERNION:
		return sizeof(Quaternion);
	case FIELD_INTEGER:
	case FIELD_TICK:
	case FIELD_MODELINDEX:
	case FIELD_MATERIALINDEX:
		return sizeof(int32_t);
	case FIELD_BOOLEAN:
		return sizeof(bool);
	case FIELD_SHORT:
		return sizeof(int16_t);
	case FIELD_CHARACTER:
		return sizeof(char);
	case FIELD_COLOR32:
		return sizeof(color32);
	case FIELD_CLASSPTR:
		return sizeof(CBaseEntity*);
	case FIELD_EHANDLE:
		return sizeof(EHANDLE);
	case FIELD_EDICT:
		return sizeof(EdictSlot*);
	case FIELD_INPUT:
		return sizeof(int32_t);
	case FIELD_FUNCTION:
		return sizeof(AnyMemberFn);
	case FIELD_VMATRIX:
	case FIELD_VMATRIX_WORLDSPACE:
		return 16 * sizeof(float);
	case FIELD_MATRIX3X4_WORLDSPACE:
		return sizeof(Matrix3x4);
	case FIELD_INTERVAL:
		return 2 * sizeof(float);
	// These types have no size the type alone can tell, so 0 means unknown here, and
	// DataDesc_CheckFieldSize lets them pass before it compares.
	case FIELD_VOID:
	case FIELD_EMBEDDED:
	case FIELD_CUSTOM:
	default:
		return 0;
	}
}

bool DataDesc_CheckFieldSize(const fielddesc_t& field)
{
	if (field.fieldType == FIELD_VOID || field.fieldType == FIELD_EMBEDDED || field.fieldType == FIELD_CUSTOM)
		return true;
	// An input handler's type is its parameter's; it names no member.
	if ((field.flags & FDESC_INPUT) && field.inputFunc)
		return true;
	// Element size times count must equal the declared bytes: two vectors need 12 * 2 = 24. An int
	// declared as a string fails, since string_t is not 4 bytes.
	if (FieldElementSize(field.fieldType) * field.fieldSize == field.fieldSizeInBytes)
		return true;
	Warning("WARNING! Field %s is using the wrong FIELD_ type!\nFix this or you'll see a crash.\n",
			field.fieldName ? field.fieldName : "");
	return false;
}

// The first entry in table order that can take the key wins, and true means the key is used up. A
// null value counts as empty text, which reads as 0 in the number fields.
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
		// Just a single embedded object is searched; for an array the key could not say which
		// element it means.
		if (field.fieldType == FIELD_EMBEDDED && field.fieldSize == 1)
		{
			// The nested table's offsets count from the nested object, so the recursion gets that
			// address as its base.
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
		// The cast keeps the low 16 bits: "70000" is stored as 70000 - 65536 = 4464.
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
		// The break leaves the switch and not the loop, so a later entry with the same key can
		// still take the value.
		default:
			Warning("Bad field in entity!!\n");
			break;
		}
	}
	return false;
}

bool ParseKeyvalueChain(void* object, datadesc_t* map, const char* key, const char* value)
{
	for (; map; map = map->baseMap)
	{
		// All tables in the chain share one object pointer. A derived entry hides a base entry
		// with the same key, since the walk ends at the first that accepts it.
		if (ParseKeyvalue(object, map->dataDesc, map->dataNumFields, key, value))
			return true;
	}
	return false;
}

const char* UTIL_FunctionToName(datadesc_t* map, inputfunc_t function)
{
	for (; map; map = map->baseMap)
	{
		for (int i = 0; i < map->dataNumFields; ++i)
		{
			const fielddesc_t& field = map->dataDesc[i];
			// Function table entries alone count, matched by pointer. The name returned is the
			// table's own string, and null means no entry holds the function.
			if ((field.flags & FDESC_FUNCTIONTABLE) && field.inputFunc == function)
				return field.fieldName;
		}
	}
	return nullptr;
}

inputfunc_t UTIL_FunctionFromName(datadesc_t* map, const char* name)
{
	for (datadesc_t* m = map; m && name; m = m->baseMap)
	{
		for (int i = 0; i < m->dataNumFields; ++i)
		{
			const fielddesc_t& field = m->dataDesc[i];
			// Names match without regard to case. A null name skips the search and ends in the
			// same message and null result as an unknown one.
			if ((field.flags & FDESC_FUNCTIONTABLE) && field.fieldName && Q_strcasecmp(field.fieldName, name) == 0)
				return field.inputFunc;
		}
	}
	Msg("Failed to find function %s\n", name ? name : "");
	return nullptr;
}

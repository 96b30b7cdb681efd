// Field sizes and the function names a data description lists, as both libraries read them.
#include "shared/entity/datadesc.h"

#include <cstdlib>
#include <cstring>

#include "brodel1/math/mathlib.h"
#include "platform/brodel0/dbg.h"
#include "platform/engine/handle_base.h"
#include "platform/quenlib/qstrings.h"
#include "shared/entity/entity_consts.h"
#include "shared/entity/saverestore_ops.h"
#include "shared/entity/string_t.h"

namespace
{
// Stands for any entity member function so its size can be taken. A pointer to a member function
// may be larger than a plain pointer.
typedef void (CBaseEntity::*AnyMemberFn)();
} // namespace

// Gives the bytes of one element, not of a whole array. Types without a fixed size of their own,
// and unknown ones, give 0, so callers must handle those before comparing sizes.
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
		return sizeof(CHandleBase);
	case FIELD_EDICT:
		return sizeof(void*); // an edict pointer
	case FIELD_INPUT:
		return sizeof(int32_t);
	case FIELD_FUNCTION:
		return sizeof(AnyMemberFn);
	case FIELD_VMATRIX:
	case FIELD_VMATRIX_WORLDSPACE:
		// Four rows of four floats.
		return 16 * sizeof(float);
	case FIELD_MATRIX3X4_WORLDSPACE:
		return sizeof(Matrix3x4);
	case FIELD_INTERVAL:
		return 2 * sizeof(float);
	case FIELD_VOID:
	case FIELD_EMBEDDED:
	case FIELD_CUSTOM:
	default:
		return 0;
	}
}

bool DataDesc_CheckFieldSize(const fielddesc_t& field)
{
	// These types report an element size of 0, so the comparison below would reject them wrongly.
	if (field.fieldType == FIELD_VOID || field.fieldType == FIELD_EMBEDDED || field.fieldType == FIELD_CUSTOM)
		return true;
	// An input handler's type is its parameter's; it names no member.
	if ((field.flags & FDESC_INPUT) && field.inputFunc)
		return true;
	// Four floats declared as FIELD_FLOAT pass with 4 * 4 = 16 bytes. A 4-byte integer declared as
	// FIELD_SHORT gives 2 and fails.
	if (FieldElementSize(field.fieldType) * field.fieldSize == field.fieldSizeInBytes)
		return true;
	Warning("WARNING! Field %s is using the wrong FIELD_ type!\nFix this or you'll see a crash.\n",
			field.fieldName ? field.fieldName : "");
	return false;
}

const char* UTIL_FunctionToName(datadesc_t* map, inputfunc_t function)
{
	return FunctionNameFromDescription(map, function);
}

const char* FunctionNameFromDescription(datadesc_t* map, inputfunc_t function)
{
	// The search runs from the derived class towards its bases, so the most derived entry wins
	// and, within one class, the first listed. A null map gives null.
	for (; map; map = map->baseMap)
	{
		for (int i = 0; i < map->dataNumFields; ++i)
		{
			const fielddesc_t& field = map->dataDesc[i];
			if ((field.flags & FDESC_FUNCTIONTABLE) && field.inputFunc == function)
				return field.fieldName;
		}
	}
	return nullptr;
}

inputfunc_t UTIL_FunctionFromName(datadesc_t* map, const char* name)
{
	// A null name skips the search and ends in the message below. Names match without regard to
	// case, again derived class first.
	for (datadesc_t* m = map; m && name; m = m->baseMap)
	{
		for (int i = 0; i < m->dataNumFields; ++i)
		{
			const fielddesc_t& field = m->dataDesc[i];
			if ((field.flags & FDESC_FUNCTIONTABLE) && field.fieldName && Q_strcasecmp(field.fieldName, name) == 0)
				return field.inputFunc;
		}
	}
	Msg("Failed to find function %s\n", name ? name : "");
	return nullptr;
}

namespace
{
// A missing type description, or a size of zero or less, counts as a single pointer. Both
// operations below use this count, so they cover the same elements.
int PointerCount(const SaveRestoreFieldInfo_t& fieldInfo)
{
	return fieldInfo.pTypeDesc && fieldInfo.pTypeDesc->fieldSize > 0 ? fieldInfo.pTypeDesc->fieldSize : 1;
}
} // namespace

// The field is empty only when all its pointers are null; the first one set ends the search.
bool CClassPtrSaveRestoreOps::IsEmpty(const SaveRestoreFieldInfo_t& fieldInfo)
{
	void* const* pointers = static_cast<void* const*>(fieldInfo.pField);
	for (int i = 0; i < PointerCount(fieldInfo); ++i)
	{
		if (pointers[i])
			return false;
	}
	return true;
}

// Clears the pointers only; the objects they pointed to are not deleted.
void CClassPtrSaveRestoreOps::MakeEmpty(const SaveRestoreFieldInfo_t& fieldInfo)
{
	void** pointers = static_cast<void**>(fieldInfo.pField);
	for (int i = 0; i < PointerCount(fieldInfo); ++i)
		pointers[i] = nullptr;
}

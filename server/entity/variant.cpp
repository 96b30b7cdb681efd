/*
 * Implements a tagged value: fieldType tells which union member is live, or that the value sits in
 * eVal, which lies outside the union. Setters write value and tag together, and readers check the
 * tag before touching storage, so the two must change in step. Convert works in place by reading
 * the old member and calling the setter of the new type. The save operations at the end write the
 * tag first and then the payload, and restoring reads them in that same order to pick the matching
 * reader.
 */
#include "server/entity/variant.h"

#include <cmath>
#include <cstdio>
#include <cstdlib>
#include <cstring>

#include "brodel1/math/vector.h"
#include "platform/brodel0/dbg.h"
#include "server/entity/baseentity.h"
#include "server/entity/entitylist.h"
#include "shared/entity/isaverestore.h"
#include "shared/entity/saverestore_ops.h"
#include "server/entry/gamestringpool.h"

const EHANDLE& variant_t::Entity() const
{
	// The function returns a reference, so the fallback needs an object that outlives the call; a
	// static empty handle serves every mismatch.
	static const EHANDLE none;
	return fieldType == FIELD_EHANDLE ? eVal : none;
}

void variant_t::Vector3D(Vector& out) const
{
	if (fieldType == FIELD_VECTOR || fieldType == FIELD_POSITION_VECTOR)
		out = Vector(vecVal[0], vecVal[1], vecVal[2]);
	else
		out = Vector(0, 0, 0);
}

Vector variant_t::GetVector() const
{
	Vector out;
	Vector3D(out);
	return out;
}

void variant_t::SetBool(bool value)
{
	bVal = value;
	fieldType = FIELD_BOOLEAN;
}

void variant_t::SetString(string_t value)
{
	iszVal = value;
	fieldType = FIELD_STRING;
}

void variant_t::SetInt(int value)
{
	iVal = value;
	fieldType = FIELD_INTEGER;
}

void variant_t::SetFloat(float value)
{
	flVal = value;
	fieldType = FIELD_FLOAT;
}

void variant_t::SetEntity(CBaseEntity* entity)
{
	// The entity is kept as a handle, so readers resolve it with Get() and must expect null once
	// the entity is gone.
	eVal = entity;
	fieldType = FIELD_EHANDLE;
}

void variant_t::SetVector3D(const Vector& value)
{
	vecVal[0] = value.x;
	vecVal[1] = value.y;
	vecVal[2] = value.z;
	fieldType = FIELD_VECTOR;
}

void variant_t::SetPositionVector(const Vector& value)
{
	// SetVector3D sets the tag to FIELD_VECTOR, so the position tag has to be written after it.
	SetVector3D(value);
	fieldType = FIELD_POSITION_VECTOR;
}

void variant_t::SetColor32(color32 value)
{
	rgbaVal = value;
	fieldType = FIELD_COLOR32;
}

void variant_t::SetColor32(int r, int g, int b, int a)
{
	color32 c;
	// Each channel keeps its low 8 bits: 256 becomes 0 and -1 becomes 255. Callers that want
	// clamping must do it first.
	c.r = static_cast<uint8_t>(r);
	c.g = static_cast<uint8_t>(g);
	c.b = static_cast<uint8_t>(b);
	c.a = static_cast<uint8_t>(a);
	SetColor32(c);
}

// The data pointer must refer to an object of exactly the type named by the tag, as it is cast
// without a check. It is not read for FIELD_VOID or unlisted types, which is why Convert can pass
// null.
void variant_t::Set(fieldtype_t type, const void* data)
{
	fieldType = type;
	switch (type)
	{
	case FIELD_BOOLEAN:
		bVal = *static_cast<const bool*>(data);
		break;
	// Characters and shorts are widened with their sign into iVal, so a byte of 0xFF is held as
	// -1. The tag stays the narrow one: CopyTo writes back the right width, while Int() answers 0
	// for it.
	case FIELD_CHARACTER:
		iVal = *static_cast<const int8_t*>(data);
		break;
	case FIELD_SHORT:
		iVal = *static_cast<const int16_t*>(data);
		break;
	case FIELD_INTEGER:
		iVal = *static_cast<const int32_t*>(data);
		break;
	case FIELD_STRING:
		iszVal = *static_cast<const string_t*>(data);
		break;
	case FIELD_FLOAT:
		flVal = *static_cast<const float*>(data);
		break;
	case FIELD_COLOR32:
		rgbaVal = *static_cast<const color32*>(data);
		break;
	case FIELD_VECTOR:
	case FIELD_POSITION_VECTOR:
		// Copies three consecutive floats, 12 bytes, so the source must have that layout; CopyTo
		// writes the same block back.
		memcpy(vecVal, data, sizeof(vecVal));
		break;
	case FIELD_EHANDLE:
		eVal = *static_cast<const EHANDLE*>(data);
		break;
	case FIELD_CLASSPTR:
		// A raw pointer comes in but a handle is stored. The tag remains FIELD_CLASSPTR so that
		// CopyTo knows to write a raw pointer out again.
		eVal = *static_cast<CBaseEntity* const*>(data);
		break;
	case FIELD_VOID:
	default:
		// iVal shares its bytes with vecVal[0], so this and the next line zero all three vector
		// components. The tag set at the top is replaced as well, so an unknown type ends up as an
		// empty value.
		iVal = 0;
		vecVal[1] = vecVal[2] = 0.0f;
		fieldType = FIELD_VOID;
		break;
	}
}

void variant_t::CopyTo(void* destination) const
{
	switch (fieldType)
	{
	case FIELD_BOOLEAN:
		*static_cast<bool*>(destination) = bVal;
		break;
	case FIELD_CHARACTER:
		*static_cast<int8_t*>(destination) = static_cast<int8_t>(iVal);
		break;
	case FIELD_SHORT:
		*static_cast<int16_t*>(destination) = static_cast<int16_t>(iVal);
		break;
	case FIELD_INTEGER:
		*static_cast<int32_t*>(destination) = iVal;
		break;
	case FIELD_STRING:
		*static_cast<string_t*>(destination) = iszVal;
		break;
	case FIELD_FLOAT:
		*static_cast<float*>(destination) = flVal;
		break;
	case FIELD_COLOR32:
		*static_cast<color32*>(destination) = rgbaVal;
		break;
	case FIELD_VECTOR:
	case FIELD_POSITION_VECTOR:
		memcpy(destination, vecVal, sizeof(vecVal));
		break;
	case FIELD_EHANDLE:
		*static_cast<EHANDLE*>(destination) = eVal;
		break;
	case FIELD_CLASSPTR:
		*static_cast<CBaseEntity**>(destination) = eVal.Get();
		break;
	// An empty value or an unlisted type writes nothing, and the destination keeps what it held.
	default:
		break;
	}
}

// A string value returns its own text and is not cut to the buffer's size; the other listed types
// are formatted into the shared static buffer. A caller that needs two results at once must copy
// the first.
const char* variant_t::ToString() const
{
	static char text[512];
	switch (fieldType)
	{
	case FIELD_STRING:
		return STRING(iszVal);
	case FIELD_BOOLEAN:
		snprintf(text, sizeof(text), "%s", bVal ? "true" : "false");
		break;
	case FIELD_INTEGER:
		snprintf(text, sizeof(text), "%i", iVal);
		break;
	case FIELD_FLOAT:
		snprintf(text, sizeof(text), "%g", static_cast<double>(flVal));
		break;
	case FIELD_COLOR32:
		snprintf(text, sizeof(text), "%d %d %d %d", rgbaVal.r, rgbaVal.g, rgbaVal.b, rgbaVal.a);
		break;
	case FIELD_VECTOR:
		// The brackets match the first form Convert tries when it parses a vector: (1, 2.5, 0)
		// becomes "[1 2.5 0]".
		snprintf(text, sizeof(text), "[%g %g %g]", static_cast<double>(vecVal[0]), static_cast<double>(vecVal[1]),
				 static_cast<double>(vecVal[2]));
		break;
	case FIELD_VOID:
		text[0] = 0;
		break;
	case FIELD_EHANDLE:
	{
		CBaseEntity* entity = eVal.Get();
		snprintf(text, sizeof(text), "%s", entity ? STRING(entity->GetEntityName()) : "<<null entity>>");
		break;
	}
	default:
		return "No conversion to string";
	}
	return text;
}

bool variant_t::Convert(fieldtype_t newType)
{
	// FIELD_INPUT as a target accepts whatever type is present, so the value and its tag stay as
	// they are.
	if (newType == fieldType || newType == FIELD_INPUT)
		return true;
	if (newType == FIELD_VOID)
	{
		Set(FIELD_VOID, nullptr);
		return true;
	}

	switch (fieldType)
	{
	case FIELD_INTEGER:
		if (newType == FIELD_FLOAT)
		{
			SetFloat(static_cast<float>(iVal));
			return true;
		}
		if (newType == FIELD_BOOLEAN)
		{
			SetBool(iVal != 0);
			return true;
		}
		break;
	case FIELD_FLOAT:
		if (newType == FIELD_INTEGER)
		{
			// The cast drops the fraction toward zero: 2.9 gives 2 and -2.9 gives -2.
			SetInt(static_cast<int>(flVal));
			return true;
		}
		if (newType == FIELD_BOOLEAN)
		{
			SetBool(flVal != 0.0f);
			return true;
		}
		break;
	case FIELD_STRING:
	{
		const char* text = STRING(iszVal);
		switch (newType)
		{
		case FIELD_INTEGER:
			SetInt(atoi(text));
			return true;
		case FIELD_FLOAT:
			SetFloat(static_cast<float>(atof(text)));
			return true;
		case FIELD_BOOLEAN:
			// Truth is decided by the leading number: "2" gives true, while "0" and text that
			// starts with no number give false.
			SetBool(atoi(text) != 0);
			return true;
		case FIELD_VECTOR:
		{
			float v[3] = {0.0f, 0.0f, 0.0f};
			// For "1 2 3" the bracket fails to match, the count is 0 and the plain form is tried.
			// Components not found stay 0, so "4 5" gives (4, 5, 0).
			if (sscanf(text, "[%f %f %f]", &v[0], &v[1], &v[2]) == 0)
				sscanf(text, "%f %f %f", &v[0], &v[1], &v[2]);
			SetVector3D(Vector(v[0], v[1], v[2]));
			return true;
		}
		case FIELD_COLOR32:
		{
			// Alpha starts at 255, so "255 128 0" yields an opaque colour. The masks below keep
			// the low byte, which turns 300 into 44.
			int r = 0, g = 0, b = 0, a = 255;
			sscanf(text, "%d %d %d %d", &r, &g, &b, &a);
			SetColor32(r & 0xFF, g & 0xFF, b & 0xFF, a & 0xFF);
			return true;
		}
		case FIELD_EHANDLE:
			// Without a name the search is skipped and the result is a null handle. A search that
			// finds nothing is also a successful conversion to a null handle.
			SetEntity(iszVal ? gEntList.FindEntityByName(nullptr, text) : nullptr);
			return true;
		default:
			break;
		}
		break;
	}
	case FIELD_EHANDLE:
		if (newType == FIELD_STRING)
		{
			// A handle that names no entity stays as it is.
			if (CBaseEntity* entity = eVal.Get())
				SetString(entity->GetEntityName());
			return true;
		}
		break;
	default:
		break;
	}
	return false;
}

// --- saving ---------------------------------------------------------------------------

namespace
{
class CVariantSaveDataOps final : public CDefSaveRestoreOps
{
public:
	void Save(const SaveRestoreFieldInfo_t& info, ISave* save) override
	{
		const variant_t* var = static_cast<const variant_t*>(info.pField);
		const char* name = info.pTypeDesc && info.pTypeDesc->fieldName ? info.pTypeDesc->fieldName : "";
		int type = var->fieldType;
		// The tag goes out without a field name, ahead of the payload, and Restore reads it back
		// with the plain ReadInt() before any header. Changing one side alone would shift
		// everything read after it.
		save->WriteInt(&type, 1);
		switch (var->fieldType)
		{
		case FIELD_VOID:
			break;
		case FIELD_FLOAT:
			save->WriteFloat(name, &var->flVal, 1);
			break;
		case FIELD_STRING:
			save->WriteString(name, &var->iszVal, 1);
			break;
		case FIELD_VECTOR:
			save->WriteVector(name, Vector(var->vecVal[0], var->vecVal[1], var->vecVal[2]));
			break;
		case FIELD_POSITION_VECTOR:
			save->WritePositionVector(name, Vector(var->vecVal[0], var->vecVal[1], var->vecVal[2]));
			break;
		case FIELD_INTEGER:
			save->WriteInt(name, &var->iVal, 1);
			break;
		case FIELD_BOOLEAN:
			save->WriteBool(name, &var->bVal, 1);
			break;
		case FIELD_COLOR32:
			save->WriteData(name, static_cast<int>(sizeof(color32)), reinterpret_cast<const char*>(&var->rgbaVal));
			break;
		case FIELD_EHANDLE:
			save->WriteEHandle(name, &var->eVal, 1);
			break;
		default:
			// Types with no case here, such as FIELD_SHORT or FIELD_CLASSPTR, leave just their tag
			// in the save. Restore also reads no payload for them, which keeps both sides aligned.
			Warning("Bad type %d in saved variant_t\n", var->fieldType);
			break;
		}
	}

	void Restore(const SaveRestoreFieldInfo_t& info, IRestore* restore) override
	{
		variant_t* var = static_cast<variant_t*>(info.pField);
		*var = variant_t();
		var->fieldType = static_cast<fieldtype_t>(restore->ReadInt());
		// An empty value was saved without a payload, so reading a header here would consume the
		// record of the next field.
		if (var->fieldType == FIELD_VOID)
			return;
		SaveRecordHeader header{0, 0};
		switch (var->fieldType)
		{
		case FIELD_FLOAT:
			restore->ReadHeader(&header);
			restore->ReadFloat(&var->flVal, 1, header.size);
			break;
		case FIELD_STRING:
			restore->ReadHeader(&header);
			restore->ReadString(&var->iszVal, 1, header.size);
			break;
		case FIELD_VECTOR:
		case FIELD_POSITION_VECTOR:
		{
			restore->ReadHeader(&header);
			Vector v;
			// The reader has to pair with the writer Save chose for the tag, since positions and
			// plain vectors go through separate calls.
			if (var->fieldType == FIELD_VECTOR)
				restore->ReadVector(&v, 1, header.size);
			else
				restore->ReadPositionVector(&v, 1, header.size);
			var->vecVal[0] = v.x;
			var->vecVal[1] = v.y;
			var->vecVal[2] = v.z;
			break;
		}
		case FIELD_INTEGER:
			restore->ReadHeader(&header);
			restore->ReadInt(&var->iVal, 1, header.size);
			break;
		case FIELD_BOOLEAN:
			restore->ReadHeader(&header);
			restore->ReadBool(&var->bVal, 1, header.size);
			break;
		case FIELD_COLOR32:
			restore->ReadHeader(&header);
			restore->ReadData(reinterpret_cast<char*>(&var->rgbaVal), static_cast<int>(sizeof(color32)), header.size);
			break;
		case FIELD_EHANDLE:
			restore->ReadHeader(&header);
			restore->ReadEHandle(&var->eVal, 1, header.size);
			break;
		default:
			Warning("Bad type %d in saved variant_t\n", var->fieldType);
			break;
		}
	}

	bool IsEmpty(const SaveRestoreFieldInfo_t& info) override
	{
		const variant_t* var = static_cast<const variant_t*>(info.pField);
		// The field may be an array, with fieldSize as its element count. A missing description or
		// a count below 1 is treated as a single element, and one non-void element is enough to
		// make the field non-empty.
		int count = info.pTypeDesc ? info.pTypeDesc->fieldSize : 1;
		for (int i = 0; i < (count > 0 ? count : 1); ++i)
		{
			if (var[i].fieldType != FIELD_VOID)
				return false;
		}
		return true;
	}
};
// One shared instance serves every variant field; the class adds no data members, and each call
// gets its field through info.
CVariantSaveDataOps g_VariantSaveDataOps;
} // namespace

ISaveRestoreOps* GetVariantSaveDataOps() { return &g_VariantSaveDataOps; }

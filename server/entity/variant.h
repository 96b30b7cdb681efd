#pragma once
// The typed value that travels with entity inputs and outputs.
#include <cstdint>

#include "server/entity/ehandle.h"
#include "shared/entity/string_t.h"
#include "shared/entity/datadesc.h"
#include "shared/entity/entity_consts.h"

struct Vector;
class ISaveRestoreOps;

class variant_t
{
public:
	variant_t() : vecVal{0.0f, 0.0f, 0.0f}, fieldType(FIELD_VOID) {}

	bool Bool() const { return fieldType == FIELD_BOOLEAN ? bVal : false; }
	const char* String() const { return fieldType == FIELD_STRING ? STRING(iszVal) : ToString(); }
	string_t StringID() const { return fieldType == FIELD_STRING ? iszVal : STRING_NONE; }
	int Int() const { return fieldType == FIELD_INTEGER ? iVal : 0; }
	float Float() const { return fieldType == FIELD_FLOAT ? flVal : 0.0f; }
	const EHANDLE& Entity() const;
	color32 Color32() const { return rgbaVal; }
	void Vector3D(Vector& out) const;
	// The vector of a vector or position value, else zero.
	Vector GetVector() const;
	fieldtype_t FieldType() const { return fieldType; }

	void SetBool(bool value);
	void SetString(string_t value);
	void SetInt(int value);
	void SetFloat(float value);
	void SetEntity(CBaseEntity* entity);
	void SetVector3D(const Vector& value);
	void SetPositionVector(const Vector& value);
	void SetColor32(color32 value);
	void SetColor32(int r, int g, int b, int a);
	// Stores a value of the given type read from data; unknown types leave an empty value.
	void Set(fieldtype_t type, const void* data);
	// Converts in place; false (value unchanged) when there is no such conversion.
	bool Convert(fieldtype_t newType);
	// Writes the value into memory of the value's own type.
	void CopyTo(void* destination) const;
	// Text form in a buffer shared by every call; the next call overwrites it.
	const char* ToString() const;

	union
	{
		bool bVal;
		string_t iszVal;
		int iVal;
		float flVal;
		float vecVal[3];
		color32 rgbaVal;
	};
	EHANDLE eVal;
	fieldtype_t fieldType;
};

// What an input handler receives.
struct InputData
{
	CBaseEntity* pActivator = nullptr;
	CBaseEntity* pCaller = nullptr;
	variant_t value;
	int nOutputID = 0;
};

// The save operations of variant fields.
ISaveRestoreOps* GetVariantSaveDataOps();

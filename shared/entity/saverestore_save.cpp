// The save writer: field sets, fields by type, blocks and the typed writers.
#include <cfloat>
#include <climits>
#include <cmath>
#include <cstring>

#include "brodel1/math/mathlib.h"
#include "platform/brodel0/dbg.h"
#include "platform/engine/saverestoredata.h"
#include "saverestore_binding.h"
#include "shared/entity/entitytable.h"
#include "shared/entity/saverestore.h"
#include "shared/entity/saverestore_fields.h"
#include "shared/entity/saverestore_ops.h"

namespace
{
using saverestore::CheckedElementCount;
using saverestore::EmbeddedBase;
using saverestore::FieldAddress;
using saverestore::kTimeZeroBits;

bool AllBytesZero(const void* data, int size)
{
	const unsigned char* p = static_cast<const unsigned char*>(data);
	for (int i = 0; i < size; ++i)
	{
		if (p[i])
			return false;
	}
	return true;
}

bool ShouldSaveField(const void* object, const fielddesc_t& field)
{
	if (!(field.flags & FDESC_SAVE))
		return false;
	DataDesc_CheckFieldSize(field);
	switch (field.fieldType)
	{
	case FIELD_VOID:
		return false;
	case FIELD_EMBEDDED:
	{
		if (((field.flags & FDESC_PTR) && field.fieldSize != 1) || !field.td)
			return false;
		const char* base = EmbeddedBase(object, field);
		if (!base)
			return false;
		for (int e = 0; e < field.fieldSize; ++e)
		{
			const char* element = base + e * field.fieldSizeInBytes;
			for (int i = 0; i < field.td->dataNumFields; ++i)
			{
				if (ShouldSaveField(element, field.td->dataDesc[i]))
					return true;
			}
		}
		return false;
	}
	case FIELD_CUSTOM:
	{
		if (!field.pSaveRestoreOps)
			return false;
		SaveRestoreFieldInfo_t info = {const_cast<char*>(FieldAddress(object, field)), const_cast<void*>(object),
									   const_cast<fielddesc_t*>(&field)};
		return !field.pSaveRestoreOps->IsEmpty(info);
	}
	case FIELD_EHANDLE:
	{
		int count = CheckedElementCount(field);
		const CHandleBase* handles = reinterpret_cast<const CHandleBase*>(FieldAddress(object, field));
		for (int i = 0; i < count; ++i)
		{
			if (handles[i].IsValid())
				return true;
		}
		return false;
	}
	default:
		return !AllBytesZero(FieldAddress(object, field),
							 FieldElementSize(field.fieldType) * CheckedElementCount(field));
	}
}

bool HasSaveForm(fieldtype_t type) { return type >= FIELD_FLOAT && type < FIELD_TYPECOUNT && type != FIELD_INPUT; }

// A field chosen for writing, with the name of the function it holds when it holds one.
struct PendingField
{
	const fielddesc_t* field;
	const char* functionName;
};

} // namespace

CSave::CSave(CSaveRestoreData* data) : m_pData(data) {}

void CSave::StartLogging(const char* fileName)
{
	EndLogging();
	if (filesystem && fileName)
		m_hLogFile = filesystem->Open(fileName, "w");
}

void CSave::EndLogging()
{
	if (m_hLogFile && filesystem)
		filesystem->Close(m_hLogFile);
	m_hLogFile = nullptr;
}

int CSave::GetWritePos() const { return m_pData->GetPosition(); }
void CSave::SetWritePos(int position) { m_pData->SetPosition(position); }
CSaveLevelInfo* CSave::GetGameSaveRestoreInfo() { return m_pData; }

void CSave::BufferWrite(const void* data, int size)
{
	if (!m_pData->WriteBytes(data, size))
		Warning("Save/Restore overflow!\n");
}

void CSave::WriteHeader(const char* name, int size)
{
	uint16_t symbol = m_pData->TokenHash(name);
	if (size > SHRT_MAX || size < 0)
	{
		Warning("CSave::WriteHeader() size parameter exceeds 'short'!\n");
		// Readers take sizes as unsigned 16 bits: what lies beyond cannot be read back.
		if (size > SAVE_MAX_RECORD_BYTES || size < 0)
			m_pData->MarkFailed(SAVE_FAILED_BLOCK_TOO_LARGE);
	}
	uint16_t header[2] = {static_cast<uint16_t>(size), symbol};
	BufferWrite(header, sizeof(header));
}

void CSave::WriteFieldData(const char* name, int size, const void* data)
{
	WriteHeader(name, size);
	BufferWrite(data, size);
}

// --- blocks ------------------------------------------------------------------------

void CSave::StartBlock() { StartBlock(""); }

void CSave::StartBlock(const char* name)
{
	WriteHeader(name, 0);
	m_BlockStarts.AddToTail(GetWritePos());
}

void CSave::EndBlock()
{
	if (!m_BlockStarts.Count())
		return;
	int start = m_BlockStarts.Tail();
	m_BlockStarts.Remove(m_BlockStarts.Count() - 1);
	int end = GetWritePos();
	int size = end - start;
	if (size > SAVE_MAX_RECORD_BYTES)
		m_pData->MarkFailed(SAVE_FAILED_BLOCK_TOO_LARGE);
	m_pData->MoveTo(start - 4);
	uint16_t size16 = static_cast<uint16_t>(size);
	BufferWrite(&size16, sizeof(size16));
	m_pData->MoveTo(end);
}

// --- field sets ----------------------------------------------------------------------

bool CSave::WriteAll(const void* object, datadesc_t* map) { return WriteAllFrom(object, map, map); }

// Root class first; function fields are named through the object's own (most derived) table.
bool CSave::WriteAllFrom(const void* object, datadesc_t* leafMap, datadesc_t* map)
{
	if (!map)
		return false;
	if (map->baseMap && !WriteAllFrom(object, leafMap, map->baseMap))
		return false;
	return WriteFields(map->dataClassName, object, leafMap, map->dataDesc, map->dataNumFields);
}

bool CSave::WriteFields(const char* name, const void* object, datadesc_t* map, fielddesc_t* fields, int fieldCount)
{
	// The count leads the set, so what cannot be written is counted out before anything is written: a
	// field without a save form ends the set there, a function without a name is left out alone.
	PendingField local[128];
	CUtlVector<PendingField> heap;
	PendingField* pending = local;
	if (fieldCount > static_cast<int>(sizeof(local) / sizeof(local[0])))
	{
		heap.SetCount(fieldCount);
		pending = heap.Base();
	}
	int count = 0;
	for (int i = 0; i < fieldCount; ++i)
	{
		const fielddesc_t& field = fields[i];
		if (!ShouldSaveField(object, field))
			continue;
		const char* functionName = nullptr;
		if (!HasSaveForm(field.fieldType))
		{
			Warning("Bad field type\n");
			break;
		}
		if (field.fieldType == FIELD_FUNCTION)
		{
			inputfunc_t function;
			memcpy(&function, FieldAddress(object, field), sizeof(function));
			functionName = UTIL_FunctionToName(map, function);
			if (!functionName)
			{
				Warning("Invalid function pointer in entity!\n");
				continue;
			}
		}
		pending[count++] = PendingField{&field, functionName};
	}

	WriteInt(name, &count, 1);
	for (int i = 0; i < count; ++i)
	{
		if (pending[i].functionName)
			WriteString(pending[i].field->fieldName, pending[i].functionName);
		else
			WriteField(object, *pending[i].field);
	}
	return true;
}

bool CSave::WriteField(const void* object, const fielddesc_t& field)
{
	const char* name = field.fieldName;
	const char* data = FieldAddress(object, field);
	int count = CheckedElementCount(field);
	switch (field.fieldType)
	{
	case FIELD_FLOAT:
		WriteFloat(name, reinterpret_cast<const float*>(data), count);
		break;
	case FIELD_INTEGER:
		WriteInt(name, reinterpret_cast<const int*>(data), count);
		break;
	case FIELD_BOOLEAN:
		WriteBool(name, reinterpret_cast<const bool*>(data), count);
		break;
	case FIELD_VECTOR:
		WriteVector(name, reinterpret_cast<const Vector*>(data), count);
		break;
	case FIELD_QUATERNION:
		WriteQuaternion(name, reinterpret_cast<const Quaternion*>(data), count);
		break;
	case FIELD_STRING:
	case FIELD_MODELNAME:
	case FIELD_SOUNDNAME:
		WriteString(name, reinterpret_cast<const string_t*>(data), count);
		break;
	case FIELD_SHORT:
	case FIELD_CHARACTER:
	case FIELD_COLOR32:
		WriteData(name, FieldElementSize(field.fieldType) * count, data);
		break;
	case FIELD_EMBEDDED:
	{
		StartBlock(name);
		const char* base = EmbeddedBase(object, field);
		for (int e = 0; e < field.fieldSize; ++e)
			WriteAll(base + e * field.fieldSizeInBytes, field.td);
		EndBlock();
		break;
	}
	case FIELD_CUSTOM:
	{
		StartBlock(name);
		SaveRestoreFieldInfo_t info = {const_cast<char*>(data), const_cast<void*>(object),
									   const_cast<fielddesc_t*>(&field)};
		field.pSaveRestoreOps->Save(info, this);
		EndBlock();
		break;
	}
	case FIELD_CLASSPTR:
		WriteEntityPtr(name, reinterpret_cast<SaveEntity* const*>(data), count);
		break;
	case FIELD_EHANDLE:
		WriteEHandle(name, reinterpret_cast<const CHandleBase*>(data), count);
		break;
	case FIELD_EDICT:
		WriteEdictPtr(name, reinterpret_cast<EdictSlot* const*>(data), count);
		break;
	case FIELD_POSITION_VECTOR:
		WritePositionVector(name, reinterpret_cast<const Vector*>(data), count);
		break;
	case FIELD_TIME:
		WriteTime(name, reinterpret_cast<const float*>(data), count);
		break;
	case FIELD_TICK:
		WriteTick(name, reinterpret_cast<const int*>(data), count);
		break;
	case FIELD_VMATRIX:
	case FIELD_INTERVAL:
		WriteFieldData(name, FieldElementSize(field.fieldType) * count, data);
		break;
	case FIELD_VMATRIX_WORLDSPACE:
	case FIELD_MATRIX3X4_WORLDSPACE:
	{
		// Matrices are rows of four floats: the translation is elements 3, 7 and 11 of each.
		int floats = FieldElementSize(field.fieldType) / static_cast<int>(sizeof(float));
		Vector offset = SaveLandmarkOffset(m_pData);
		WriteHeader(name, floats * count * static_cast<int>(sizeof(float)));
		for (int e = 0; e < count; ++e)
		{
			float matrix[16];
			memcpy(matrix, data + e * floats * sizeof(float), floats * sizeof(float));
			matrix[3] -= offset.x;
			matrix[7] -= offset.y;
			matrix[11] -= offset.z;
			BufferWrite(matrix, floats * static_cast<int>(sizeof(float)));
		}
		break;
	}
	case FIELD_MODELINDEX:
	{
		int index;
		memcpy(&index, data, sizeof(index));
		const char* modelName = modelinfo ? modelinfo->GetModelName(modelinfo->GetModel(index)) : nullptr;
		WriteString(name, modelName ? modelName : "");
		break;
	}
	case FIELD_MATERIALINDEX:
	{
		int index;
		memcpy(&index, data, sizeof(index));
		const char* materialName = SaveMaterialName(index);
		WriteString(name, materialName ? materialName : "");
		break;
	}
	default:
		Warning("Bad field type\n");
		return false;
	}
	return true;
}

// --- typed writers ----------------------------------------------------------------------

void CSave::WriteShort(const char* name, const int16_t* values, int count)
{
	WriteFieldData(name, static_cast<int>(sizeof(int16_t)) * count, values);
}
void CSave::WriteShort(const int16_t* values, int count)
{
	BufferWrite(values, static_cast<int>(sizeof(int16_t)) * count);
}
void CSave::WriteInt(const char* name, const int* values, int count)
{
	WriteFieldData(name, static_cast<int>(sizeof(int32_t)) * count, values);
}
void CSave::WriteInt(const int* values, int count) { BufferWrite(values, static_cast<int>(sizeof(int32_t)) * count); }
void CSave::WriteBool(const char* name, const bool* values, int count) { WriteFieldData(name, count, values); }
void CSave::WriteBool(const bool* values, int count) { BufferWrite(values, count); }
void CSave::WriteFloat(const char* name, const float* values, int count)
{
	WriteFieldData(name, static_cast<int>(sizeof(float)) * count, values);
}
void CSave::WriteFloat(const float* values, int count) { BufferWrite(values, static_cast<int>(sizeof(float)) * count); }
void CSave::WriteData(const char* name, int size, const char* data) { WriteFieldData(name, size, data); }
void CSave::WriteData(const char* data, int size) { BufferWrite(data, size); }

void CSave::WriteString(const char* name, const string_t* values, int count)
{
	int size = 0;
	for (int i = 0; i < count; ++i)
		size += static_cast<int>(strlen(STRING(values[i]))) + 1;
	WriteHeader(name, size);
	WriteString(values, count);
}

void CSave::WriteString(const char* name, const char* text)
{
	WriteHeader(name, static_cast<int>(strlen(text ? text : "")) + 1);
	WriteString(text);
}

void CSave::WriteString(const string_t* values, int count)
{
	for (int i = 0; i < count; ++i)
		WriteString(STRING(values[i]));
}

void CSave::WriteString(const char* text)
{
	if (!text)
		text = "";
	BufferWrite(text, static_cast<int>(strlen(text)) + 1);
}

static_assert(sizeof(Vector) == 3 * sizeof(float) && sizeof(Quaternion) == 4 * sizeof(float),
			  "vectors and quaternions are written as their floats");

void CSave::WriteVector(const char* name, const Vector* values, int count)
{
	WriteFieldData(name, static_cast<int>(sizeof(Vector)) * count, values);
}
void CSave::WriteVector(const char* name, const Vector& value) { WriteVector(name, &value, 1); }
void CSave::WriteVector(const Vector* values, int count)
{
	BufferWrite(values, static_cast<int>(sizeof(Vector)) * count);
}
void CSave::WriteVector(const Vector& value) { WriteVector(&value, 1); }
void CSave::WriteQuaternion(const char* name, const Quaternion* values, int count)
{
	WriteFieldData(name, static_cast<int>(sizeof(Quaternion)) * count, values);
}
void CSave::WriteQuaternion(const char* name, const Quaternion& value) { WriteQuaternion(name, &value, 1); }
void CSave::WriteQuaternion(const Quaternion* values, int count)
{
	BufferWrite(values, static_cast<int>(sizeof(Quaternion)) * count);
}
void CSave::WriteQuaternion(const Quaternion& value) { WriteQuaternion(&value, 1); }

void CSave::WriteTimeData(const float* values, int count)
{
	float base = m_pData->baseTime;
	for (int i = 0; i < count; ++i)
	{
		float time = values[i];
		float saved;
		if (time == 0.0f)
		{
			memcpy(&saved, &kTimeZeroBits, sizeof(saved));
		}
		else if (time == FLT_MAX || time == -FLT_MAX)
		{
			saved = time;
		}
		else
		{
			// A time equal to the base time must not read back as 0, the marker's meaning.
			saved = time - base;
			if (fabsf(saved) < 0.001f)
				saved = 0.001f;
		}
		BufferWrite(&saved, sizeof(saved));
	}
}

void CSave::WriteTime(const float* values, int count) { WriteTimeData(values, count); }
void CSave::WriteTime(const char* name, const float* values, int count)
{
	WriteHeader(name, static_cast<int>(sizeof(float)) * count);
	WriteTimeData(values, count);
}

namespace
{
// The whole number nearest to a time in ticks; a time no tick can hold (a damaged save) counts as 0.
int TicksOf(float time)
{
	float tick = time / SaveTickInterval() + 0.5f;
	return tick >= static_cast<float>(INT_MIN) && tick < static_cast<float>(INT_MAX) ? static_cast<int>(tick) : 0;
}
} // namespace

int SaveBaseTick(const CSaveRestoreData* data) { return TicksOf(data->baseTime); }

// The same base as the save's: counted from a tenth of a second later, every tick would come back
// seven ticks later than the clock it was saved against while every time comes back as it was, and
// each save and load would push the level's thinks later again.
int RestoreBaseTick(const CSaveRestoreData* data) { return TicksOf(data->baseTime); }

void CSave::WriteTickData(const int* values, int count)
{
	int base = SaveBaseTick(m_pData);
	for (int i = 0; i < count; ++i)
	{
		// Ticks wrap rather than overflow: any value read from a damaged save stays defined.
		int32_t saved = static_cast<int32_t>(static_cast<uint32_t>(values[i]) - static_cast<uint32_t>(base));
		BufferWrite(&saved, sizeof(saved));
	}
}

void CSave::WriteTick(const int* values, int count) { WriteTickData(values, count); }
void CSave::WriteTick(const char* name, const int* values, int count)
{
	WriteHeader(name, static_cast<int>(sizeof(int32_t)) * count);
	WriteTickData(values, count);
}

void CSave::WritePositionData(const Vector* values, int count)
{
	Vector offset = SaveLandmarkOffset(m_pData);
	for (int i = 0; i < count; ++i)
	{
		Vector saved = values[i];
		// The float maximum in all three means "no position" and travels unchanged.
		if (!(saved.x == FLT_MAX && saved.y == FLT_MAX && saved.z == FLT_MAX))
			saved -= offset;
		BufferWrite(&saved, sizeof(saved));
	}
}

void CSave::WritePositionVector(const Vector* values, int count) { WritePositionData(values, count); }
void CSave::WritePositionVector(const Vector& value) { WritePositionData(&value, 1); }
void CSave::WritePositionVector(const char* name, const Vector* values, int count)
{
	WriteHeader(name, static_cast<int>(sizeof(Vector)) * count);
	WritePositionData(values, count);
}
void CSave::WritePositionVector(const char* name, const Vector& value) { WritePositionVector(name, &value, 1); }

void CSave::WriteFunction(datadesc_t* map, const char* name, const void* function, int)
{
	inputfunc_t held;
	memcpy(&held, function, sizeof(held));
	const char* functionName = UTIL_FunctionToName(map, held);
	if (!functionName)
	{
		Warning("Invalid function pointer in entity!\n");
		return;
	}
	WriteString(name, functionName);
}

// --- entity references --------------------------------------------------------------------

void CSave::BuildEntityIndex()
{
	m_EntityIndexBySlot.SetCount(NUM_ENT_ENTRIES);
	for (int i = 0; i < NUM_ENT_ENTRIES; ++i)
		m_EntityIndexBySlot[i] = -1;
	for (int i = m_pData->tableCount - 1; i >= 0; --i)
	{
		const entitytable_t& entry = m_pData->table[i];
		// Walking backwards leaves the first entry of a slot in place.
		if (SaveEntityFromHandle(entry.hEnt))
			m_EntityIndexBySlot[entry.hEnt.GetEntryIndex()] = i;
	}
}

int CSave::EntityIndex(const SaveEntity* entity)
{
	if (!entity || !m_pData->table)
		return -1;
	if (!m_EntityIndexBySlot.Count())
		BuildEntityIndex();
	int position = m_EntityIndexBySlot[entity->GetRefHandle().GetEntryIndex()];
	if (position < 0 || SaveEntityFromHandle(m_pData->table[position].hEnt) != entity)
		return -1;
	return m_pData->table[position].id;
}

void CSave::WriteEntityIndices(const char* name, const int* indices, int count)
{
	if (name)
		WriteInt(name, indices, count);
	else
		WriteInt(indices, count);
}

namespace
{
// Converts up to the element cap of entity fields into entity-table indices.
template <class T, class ToEntity>
int EntityIndices(CSave& save, const T* values, int count, int* out, ToEntity toEntity)
{
	if (count > SAVE_MAX_ENTITY_ELEMENTS)
	{
		Warning("An entity field holds %d elements; only the first %d are saved\n", count, SAVE_MAX_ENTITY_ELEMENTS);
		count = SAVE_MAX_ENTITY_ELEMENTS;
	}
	for (int i = 0; i < count; ++i)
		out[i] = save.EntityIndex(toEntity(values[i]));
	return count;
}
} // namespace

void CSave::WriteEntityPtr(SaveEntity* const* entities, int count) { WriteEntityPtr(nullptr, entities, count); }
void CSave::WriteEntityPtr(const char* name, SaveEntity* const* entities, int count)
{
	int indices[SAVE_MAX_ENTITY_ELEMENTS];
	count = EntityIndices(*this, entities, count, indices, [](SaveEntity* entity) { return entity; });
	WriteEntityIndices(name, indices, count);
}

void CSave::WriteEdictPtr(EdictSlot* const* edicts, int count) { WriteEdictPtr(nullptr, edicts, count); }
void CSave::WriteEdictPtr(const char* name, EdictSlot* const* edicts, int count)
{
	int indices[SAVE_MAX_ENTITY_ELEMENTS];
	count = EntityIndices(*this, edicts, count, indices, SaveEntityOfEdict);
	WriteEntityIndices(name, indices, count);
}

void CSave::WriteEHandle(const CHandleBase* handles, int count) { WriteEHandle(nullptr, handles, count); }
void CSave::WriteEHandle(const char* name, const CHandleBase* handles, int count)
{
	int indices[SAVE_MAX_ENTITY_ELEMENTS];
	count = EntityIndices(*this, handles, count, indices,
						  [](const CHandleBase& handle) { return SaveEntityFromHandle(handle); });
	WriteEntityIndices(name, indices, count);
}

// The restore reader: field sets found by name, fields by type, blocks and the
// typed readers. Every read stays inside the field's own bytes and the data.
#include <cfloat>
#include <climits>
#include <cmath>
#include <cstdio>
#include <cstring>
#include <string>

#include "brodel1/math/vmatrix.h"
#include "platform/brodel0/dbg.h"
#include "platform/engine/saverestoredata.h"
#include "platform/quenlib/qstrings.h"
#include "saverestore_binding.h"
#include "shared/entity/entitytable.h"
#include "shared/entity/saverestore.h"
#include "shared/entity/saverestore_fields.h"
#include "shared/entity/saverestore_ops.h"
#include "shared/entity/saverestore_utlvector.h"

namespace
{
using saverestore::CheckedElementCount;
using saverestore::EmbeddedBase;
using saverestore::FieldAddress;
using saverestore::kTimeZeroBits;

// Narrows the data to its first end bytes for as long as it lives.
class CReadLimit
{
public:
	CReadLimit(CSaveRestoreBuffer* buffer, int end) : m_buffer(buffer), m_size(buffer->m_nSize)
	{
		if (end < m_size)
			buffer->m_nSize = end;
	}
	~CReadLimit() { m_buffer->m_nSize = m_size; }
	CReadLimit(const CReadLimit&) = delete;
	CReadLimit& operator=(const CReadLimit&) = delete;

private:
	CSaveRestoreBuffer* m_buffer;
	int m_size;
};

// Finds a saved field among one table's entries, starting after the last match:
// fields saved in table order are found with one comparison each.
class CFieldCursor
{
public:
	CFieldCursor(fielddesc_t* fields, int count) : m_fields(fields), m_count(count) {}

	// A miss, a null name among them, starts the next search at the first entry.
	fielddesc_t* Find(const char* name)
	{
		for (int i = 0; name && i < m_count; ++i)
		{
			int index = (m_next + i) % m_count;
			const char* fieldName = m_fields[index].fieldName;
			if (fieldName && Q_strcasecmp(fieldName, name) == 0)
			{
				m_next = index + 1;
				return &m_fields[index];
			}
		}
		m_next = 0;
		return nullptr;
	}

private:
	fielddesc_t* m_fields;
	int m_count;
	int m_next = 0;
};
} // namespace

bool RestoreCountFits(IRestore* restore, int count, int minBytes, const char* what)
{
	CSaveLevelInfo* info = restore ? restore->GetGameSaveRestoreInfo() : nullptr;
	if (!info)
		return count >= 0;
	return static_cast<CRestore*>(restore)->CountFits(count, minBytes, what);
}

CRestore::CRestore(CSaveRestoreData* data) : m_pData(data) {}

int CRestore::GetReadPos() const { return m_pData->GetPosition(); }
void CRestore::SetReadPos(int position) { m_pData->SetPosition(position); }
CSaveLevelInfo* CRestore::GetGameSaveRestoreInfo() { return m_pData; }
int CRestore::BytesLeft() const { return m_pData->BytesLeft(); }

bool CRestore::CountFits(int count, int minBytes, const char* what)
{
	if (count >= 0 && static_cast<int64_t>(count) * minBytes <= BytesLeft())
		return true;
	// Where it lies goes with the damage mark, which the loader names in the terms of its file.
	Warning("Restore: %d %s cannot fit in the %d bytes left; not read\n", count, what, BytesLeft());
	// The count was the last thing read.
	m_pData->MarkDamagedAt(GetReadPos() >= 4 ? GetReadPos() - 4 : 0,
						   (std::string("a count of ") + what + " larger than the bytes left").c_str());
	return false;
}

void CRestore::BeginRecord(int location, int size)
{
	OpenRecord record;
	record.outerSize = m_pData->m_nSize;
	record.start = location < 0 ? 0 : (location > record.outerSize ? record.outerSize : location);
	record.end = size < 0 || size > record.outerSize - record.start ? record.outerSize : record.start + size;
	m_Records.AddToTail(record);
	m_pData->MoveTo(record.start);
	m_pData->m_nSize = record.end;
}

void CRestore::EndRecord(const char* name)
{
	if (!m_Records.Count())
		return;
	const OpenRecord record = m_Records.Tail();
	m_Records.Remove(m_Records.Count() - 1);
	const int at = GetReadPos();
	m_pData->m_nSize = record.outerSize;
	if (at != record.end)
	{
		char what[128];
		snprintf(what, sizeof(what), "the record of %s reads %d of its %d bytes", name ? name : "an entity",
				 at - record.start, record.end - record.start);
		m_pData->MarkDamagedAt(at, what);
	}
	m_pData->MoveTo(record.end);
}

bool CRestore::BufferRead(void* data, int size)
{
	if (size <= 0)
		return size == 0;
	// At the very end a read is silent and leaves its target empty.
	if (m_pData->BytesLeft() <= 0)
		return false;
	const int at = GetReadPos();
	if (!m_pData->ReadBytes(data, size))
	{
		Warning("Restore underflow!\n");
		m_pData->MarkDamagedAt(at, "a read past the end of its data");
		return false;
	}
	return true;
}

void CRestore::BufferSkip(int size) { BufferRead(nullptr, size); }

// --- headers and blocks ----------------------------------------------------------------

void CRestore::ReadHeader(SaveRecordHeader* header)
{
	uint16_t words[2] = {0, 0xFFFF};
	if (!header)
	{
		BufferSkip(sizeof(words));
		return;
	}
	BufferRead(words, sizeof(words));
	header->size = static_cast<int16_t>(words[0]);
	header->symbol = words[1];
}

int CRestore::SkipHeader()
{
	SaveRecordHeader header;
	ReadHeader(&header);
	return static_cast<uint16_t>(header.size);
}

const char* CRestore::StringFromHeaderSymbol(int symbol)
{
	if (symbol < 0 || symbol >= m_pData->m_nSymbols)
		return "<<illegal>>";
	const char* text = m_pData->SymbolName(symbol);
	return text ? text : "";
}

void CRestore::StartBlock(SaveRecordHeader* header)
{
	SaveRecordHeader local;
	if (!header)
		header = &local;
	ReadHeader(header);
	m_BlockEnds.AddToTail(GetReadPos() + static_cast<uint16_t>(header->size));
}

void CRestore::StartBlock() { StartBlock(static_cast<SaveRecordHeader*>(nullptr)); }

void CRestore::StartBlock(char name[32])
{
	SaveRecordHeader header;
	StartBlock(&header);
	Q_strncpy(name, StringFromHeaderSymbol(header.symbol), 32);
}

void CRestore::EndBlock()
{
	if (!m_BlockEnds.Count())
		return;
	// A reader may leave part of a block unread (one it does not know); reading on past its end is damage.
	if (GetReadPos() > m_BlockEnds.Tail())
		m_pData->MarkDamagedAt(m_BlockEnds.Tail(), "a block read past its end");
	m_pData->MoveTo(m_BlockEnds.Tail());
	m_BlockEnds.Remove(m_BlockEnds.Count() - 1);
}

// --- field sets ---------------------------------------------------------------------------

bool CRestore::ReadAll(void* object, datadesc_t* map) { return ReadAllFrom(object, map, map); }

bool CRestore::ReadAllFrom(void* object, datadesc_t* leafMap, datadesc_t* map)
{
	if (!map)
		return false;
	if (map->baseMap && !ReadAllFrom(object, leafMap, map->baseMap))
		return false;
	return ReadFields(map->dataClassName, object, leafMap, map->dataDesc, map->dataNumFields);
}

bool CRestore::SkipsField(const fielddesc_t& field) const
{
	return !(field.flags & FDESC_SAVE) || (m_nGlobalEntityMode != 0 && (field.flags & FDESC_GLOBAL));
}

bool CRestore::ReadFields(const char* name, void* object, datadesc_t* map, fielddesc_t* fields, int fieldCount)
{
	SaveRecordHeader header = {0, 0xFFFF};
	ReadHeader(&header);
	uint16_t expected = m_pData->TokenHash(name);
	if (header.symbol != expected)
	{
		// The bytes after the header, shown as text up to a zero or a short limit.
		char raw[64];
		int rawLength =
			BytesLeft() < static_cast<int>(sizeof(raw)) - 1 ? BytesLeft() : static_cast<int>(sizeof(raw)) - 1;
		memcpy(raw, m_pData->CurrentAddress(), rawLength > 0 ? static_cast<size_t>(rawLength) : 0);
		raw[rawLength > 0 ? rawLength : 0] = 0;
		const char* found = m_pData->SymbolName(header.symbol);
		const char* previous = m_pData->SymbolName(m_LastMatchedSymbol);
		Msg("Expected %s found %s ( raw '%s' )! (prev: %s)\n", name ? name : "", found ? found : "<<illegal>>", raw,
			previous ? previous : "<<illegal>>");
		Msg("Field type name may have changed or inheritance graph changed, save file is suspect\n");
		m_pData->StepBack(4);
		return false;
	}
	m_LastMatchedSymbol = header.symbol;
	EmptyFields(object, fields, fieldCount);

	int count = ReadInt();
	// Every saved field starts with a 4-byte header.
	if (!CountFits(count, 4, "fields"))
		return true;
	CFieldCursor cursor(fields, fieldCount);
	for (int i = 0; i < count; ++i)
	{
		SaveRecordHeader field;
		if (BytesLeft() < 4)
		{
			Warning("Restore underflow!\n");
			m_pData->MarkDamagedAt(GetReadPos(), "a field header past the end of its data");
			m_pData->MoveTo(m_pData->m_nSize);
			break;
		}
		ReadHeader(&field);
		int size = static_cast<uint16_t>(field.size);
		if (size > BytesLeft())
		{
			Warning("Restore underflow!\n");
			m_pData->MarkDamagedAt(GetReadPos() - 4, "a field larger than the bytes left");
			m_pData->MoveTo(m_pData->m_nSize);
			break;
		}
		int start = GetReadPos();
		fielddesc_t* entry = cursor.Find(m_pData->SymbolName(field.symbol));
		if (entry && !SkipsField(*entry))
		{
			// The field's reader (custom operations and nested sets included) sees only the field's bytes.
			CReadLimit limit(m_pData, start + size);
			const char* outerSet = m_pSetName;
			const char* outerField = m_pFieldName;
			m_pSetName = name;
			m_pFieldName = entry->fieldName;
			ReadField(object, map, *entry, size);
			m_pSetName = outerSet;
			m_pFieldName = outerField;
		}
		// Whatever the reader took, the next field starts where this one ends (checked to lie in the data).
		m_pData->Advance(start + size - GetReadPos());
	}
	return true;
}

void CRestore::EmptyFields(void* object, fielddesc_t* fields, int fieldCount)
{
	for (int i = 0; i < fieldCount; ++i)
	{
		const fielddesc_t& field = fields[i];
		if (SkipsField(field))
			continue;
		DataDesc_CheckFieldSize(field);
		switch (field.fieldType)
		{
		case FIELD_EMBEDDED:
		{
			char* base = EmbeddedBase(object, field);
			if (!base || !field.td)
				break;
			for (int e = 0; e < field.fieldSize; ++e)
				EmptyFields(base + e * field.fieldSizeInBytes, field.td->dataDesc, field.td->dataNumFields);
			break;
		}
		case FIELD_CUSTOM:
		{
			if (!field.pSaveRestoreOps)
				break;
			SaveRestoreFieldInfo_t info = {FieldAddress(object, field), object, const_cast<fielddesc_t*>(&field)};
			field.pSaveRestoreOps->MakeEmpty(info);
			break;
		}
		default:
			memset(FieldAddress(object, field), field.fieldType == FIELD_EHANDLE ? 0xFF : 0,
				   static_cast<size_t>(FieldElementSize(field.fieldType) * CheckedElementCount(field)));
			break;
		}
	}
}

void CRestore::ReadField(void* object, datadesc_t* map, const fielddesc_t& field, int available)
{
	char* data = FieldAddress(object, field);
	int count = CheckedElementCount(field);
	switch (field.fieldType)
	{
	case FIELD_FLOAT:
		ReadFloat(reinterpret_cast<float*>(data), count, available);
		break;
	case FIELD_INTEGER:
	case FIELD_COLOR32:
		ReadInt(reinterpret_cast<int*>(data), count, available);
		break;
	case FIELD_BOOLEAN:
		ReadBool(reinterpret_cast<bool*>(data), count, available);
		break;
	case FIELD_SHORT:
		ReadShort(reinterpret_cast<int16_t*>(data), count, available);
		break;
	case FIELD_CHARACTER:
		ReadData(data, count, available);
		break;
	case FIELD_VECTOR:
		ReadVector(reinterpret_cast<Vector*>(data), count, available);
		break;
	case FIELD_QUATERNION:
		ReadQuaternion(reinterpret_cast<Quaternion*>(data), count, available);
		break;
	case FIELD_STRING:
	case FIELD_MODELNAME:
	case FIELD_SOUNDNAME:
	{
		string_t* values = reinterpret_cast<string_t*>(data);
		int read = ReadString(values, count, available);
		if (!m_bPrecache || field.fieldType == FIELD_STRING)
			break;
		for (int i = 0; i < read; ++i)
		{
			if (!values[i])
				continue;
			if (field.fieldType == FIELD_MODELNAME)
				SavePrecacheModel(STRING(values[i]));
			else
				SavePrecacheSound(STRING(values[i]));
		}
		break;
	}
	case FIELD_EMBEDDED:
	{
		char* base = EmbeddedBase(object, field);
		if (!base)
		{
			Warning("Attempted to restore FIELD_EMBEDDEDBYREF %s but there is no destination memory\n",
					field.fieldName ? field.fieldName : "");
			break;
		}
		for (int e = 0; e < field.fieldSize; ++e)
			ReadAll(base + e * field.fieldSizeInBytes, field.td);
		break;
	}
	case FIELD_CUSTOM:
	{
		SaveRestoreFieldInfo_t info = {data, object, const_cast<fielddesc_t*>(&field)};
		field.pSaveRestoreOps->Restore(info, this);
		break;
	}
	case FIELD_CLASSPTR:
		ReadEntityPtr(reinterpret_cast<SaveEntity**>(data), count, available);
		break;
	case FIELD_EHANDLE:
		ReadEHandle(reinterpret_cast<CHandleBase*>(data), count, available);
		break;
	case FIELD_EDICT:
		ReadEdictPtr(reinterpret_cast<EdictSlot**>(data), count, available);
		break;
	case FIELD_POSITION_VECTOR:
		ReadPositionVector(reinterpret_cast<Vector*>(data), count, available);
		break;
	case FIELD_TIME:
		ReadTime(reinterpret_cast<float*>(data), count, available);
		break;
	case FIELD_TICK:
		ReadTick(reinterpret_cast<int*>(data), count, available);
		break;
	case FIELD_FUNCTION:
		ReadFunction(map, data, count, available);
		break;
	case FIELD_VMATRIX:
		ReadVMatrix(reinterpret_cast<VMatrix*>(data), count, available);
		break;
	case FIELD_VMATRIX_WORLDSPACE:
		ReadVMatrixWorldspace(reinterpret_cast<VMatrix*>(data), count, available);
		break;
	case FIELD_MATRIX3X4_WORLDSPACE:
		ReadMatrix3x4Worldspace(reinterpret_cast<Matrix3x4*>(data), count, available);
		break;
	case FIELD_INTERVAL:
		ReadFloats(data, FieldElementSize(FIELD_INTERVAL), count, available);
		break;
	case FIELD_MODELINDEX:
	case FIELD_MATERIALINDEX:
	{
		string_t names[1];
		int read = ReadString(names, 1, available);
		int index = 0;
		memcpy(&index, data, sizeof(index));
		const char* name = read ? STRING(names[0]) : "";
		if (field.fieldType == FIELD_MODELINDEX)
		{
			if (!name[0])
				index = -1;
			else
				index =
					m_bPrecache ? SavePrecacheModel(name) : (modelinfo ? modelinfo->GetModelIndex(name) : -1);
		}
		else if (name[0])
		{
			if (m_bPrecache)
				SavePrecacheMaterial(name);
			index = SaveMaterialIndex(name);
		}
		memcpy(data, &index, sizeof(index));
		break;
	}
	default:
		Warning("Bad field type\n");
		break;
	}
}

// --- typed readers --------------------------------------------------------------------------

int CRestore::ReadRaw(void* values, int elementSize, int count, int available)
{
	if (count <= 0 || elementSize <= 0)
	{
		BufferSkip(available);
		return 0;
	}
	int64_t wanted = static_cast<int64_t>(count) * elementSize;
	int64_t readable = available > 0 && available < wanted ? available : wanted;
	// Whole elements only: a partial one keeps its emptied value.
	int whole = static_cast<int>(readable / elementSize);
	int bytes = whole * elementSize;
	bool ok = BufferRead(values, bytes);
	if (available > bytes)
		BufferSkip(available - bytes);
	return ok ? whole : 0;
}

bool CRestore::RefusedNonFinite(void* element, int elementSize)
{
	unsigned char* bytes = static_cast<unsigned char*>(element);
	for (int offset = 0; offset + static_cast<int>(sizeof(float)) <= elementSize; offset += sizeof(float))
	{
		float value;
		memcpy(&value, bytes + offset, sizeof(value));
		if (std::isfinite(value))
			continue;
		DevWarning("%s: restored %s is not a finite number; it becomes 0\n", m_pSetName ? m_pSetName : "Restore",
				   m_pFieldName ? m_pFieldName : "value");
		memset(bytes, 0, static_cast<size_t>(elementSize));
		return true;
	}
	return false;
}

int CRestore::ReadFloats(void* values, int elementSize, int count, int available)
{
	const int read = ReadRaw(values, elementSize, count, available);
	for (int i = 0; i < read; ++i)
		RefusedNonFinite(static_cast<unsigned char*>(values) + i * elementSize, elementSize);
	return read;
}

int CRestore::ReadShort(int16_t* values, int count, int available)
{
	return ReadRaw(values, sizeof(int16_t), count, available);
}

int16_t CRestore::ReadShort()
{
	int16_t value = 0;
	BufferRead(&value, sizeof(value));
	return value;
}

int CRestore::ReadInt()
{
	int32_t value = 0;
	BufferRead(&value, sizeof(value));
	return value;
}

int CRestore::ReadInt(int* values, int count, int available)
{
	return ReadRaw(values, sizeof(int32_t), count, available);
}
int CRestore::ReadBool(bool* values, int count, int available)
{
	int read = ReadRaw(values, sizeof(bool), count, available);
	// A saved byte other than 0 and 1 is still a bool: anything set is true.
	unsigned char* bytes = reinterpret_cast<unsigned char*>(values);
	for (int i = 0; i < read; ++i)
		bytes[i] = bytes[i] ? 1 : 0;
	return read;
}
int CRestore::ReadFloat(float* values, int count, int available)
{
	return ReadFloats(values, sizeof(float), count, available);
}
int CRestore::ReadData(char* data, int size, int available) { return ReadRaw(data, 1, size, available); }
int CRestore::ReadVector(Vector* values, int count, int available)
{
	return ReadFloats(values, sizeof(Vector), count, available);
}
void CRestore::ReadVector(Vector* value) { ReadFloats(value, sizeof(Vector), 1, 0); }
int CRestore::ReadQuaternion(Quaternion* values, int count, int available)
{
	return ReadFloats(values, sizeof(Quaternion), count, available);
}
void CRestore::ReadQuaternion(Quaternion* value) { ReadFloats(value, sizeof(Quaternion), 1, 0); }
int CRestore::ReadVMatrix(VMatrix* values, int count, int available)
{
	return ReadFloats(values, FieldElementSize(FIELD_VMATRIX), count, available);
}

int CRestore::ReadString(string_t* values, int count, int available)
{
	// Texts one after another, inside the field's bytes (or what is left when none are given).
	int limit = available > 0 && available < BytesLeft() ? available : BytesLeft();
	const char* p = m_pData->CurrentAddress();
	int offset = 0;
	int read = 0;
	while (read < count && offset < limit)
	{
		const char* text = p + offset;
		const void* end = memchr(text, 0, static_cast<size_t>(limit - offset));
		int length = end ? static_cast<int>(static_cast<const char*>(end) - text) : limit - offset;
		if (!length)
			values[read] = STRING_NONE;
		else if (end)
			values[read] = SavePooledString(text);
		else
			values[read] = SavePooledString(std::string(text, static_cast<size_t>(length)).c_str());
		++read;
		offset += length + 1;
	}
	BufferSkip(available > 0 ? available : (offset < limit ? offset : limit));
	return read;
}

int CRestore::ReadString(char* buffer, int bufferSize, int available)
{
	int limit = available > 0 && available < BytesLeft() ? available : BytesLeft();
	const char* text = m_pData->CurrentAddress();
	const void* end = limit > 0 ? memchr(text, 0, static_cast<size_t>(limit)) : nullptr;
	int length = end ? static_cast<int>(static_cast<const char*>(end) - text) : (limit > 0 ? limit : 0);
	if (buffer && bufferSize > 0)
	{
		int copy = length < bufferSize - 1 ? length : bufferSize - 1;
		memcpy(buffer, text, static_cast<size_t>(copy));
		buffer[copy] = 0;
	}
	BufferSkip(available > 0 ? available : (length + 1 <= limit ? length + 1 : limit));
	return 1;
}

int CRestore::ReadTime(float* values, int count, int available)
{
	int read = ReadRaw(values, sizeof(float), count, available);
	float base = m_pData->baseTime;
	for (int i = 0; i < read; ++i)
	{
		uint32_t bits;
		memcpy(&bits, &values[i], sizeof(bits));
		// A refused time is the time 0, not a moment relative to the save's.
		if (RefusedNonFinite(&values[i], sizeof(float)))
			continue;
		if (bits == kTimeZeroBits)
			values[i] = 0.0f;
		else if (values[i] != FLT_MAX && values[i] != -FLT_MAX)
			values[i] += base;
	}
	return read;
}

int CRestore::ReadTick(int* values, int count, int available)
{
	int read = ReadRaw(values, sizeof(int32_t), count, available);
	// Counted from the base time's tick, the save's own: "never" (-1) comes back as it went.
	int base = RestoreBaseTick(m_pData);
	for (int i = 0; i < read; ++i)
		values[i] = static_cast<int32_t>(static_cast<uint32_t>(values[i]) + static_cast<uint32_t>(base));
	return read;
}

int CRestore::ReadPositionVector(Vector* values, int count, int available)
{
	int read = ReadRaw(values, sizeof(Vector), count, available);
	Vector offset = SaveLandmarkOffset(m_pData);
	for (int i = 0; i < read; ++i)
	{
		// A refused position is the origin, not the landmark.
		if (RefusedNonFinite(&values[i], sizeof(Vector)))
			continue;
		if (!(values[i].x == FLT_MAX && values[i].y == FLT_MAX && values[i].z == FLT_MAX))
			values[i] += offset;
	}
	return read;
}

void CRestore::ReadPositionVector(Vector* value) { ReadPositionVector(value, 1, 0); }

namespace
{
void AddTranslation(float* matrix, const Vector& offset)
{
	matrix[3] += offset.x;
	matrix[7] += offset.y;
	matrix[11] += offset.z;
}
} // namespace

int CRestore::ReadVMatrixWorldspace(VMatrix* values, int count, int available)
{
	int read = ReadFloats(values, FieldElementSize(FIELD_VMATRIX_WORLDSPACE), count, available);
	Vector offset = SaveLandmarkOffset(m_pData);
	for (int i = 0; i < read; ++i)
		AddTranslation(values[i].Base(), offset);
	return read;
}

int CRestore::ReadMatrix3x4Worldspace(Matrix3x4* values, int count, int available)
{
	int read = ReadFloats(values, FieldElementSize(FIELD_MATRIX3X4_WORLDSPACE), count, available);
	Vector offset = SaveLandmarkOffset(m_pData);
	for (int i = 0; i < read; ++i)
		AddTranslation(&values[i].m_flMatVal[0][0], offset);
	return read;
}

int CRestore::ReadFunction(datadesc_t* map, void* function, int, int available)
{
	char name[256];
	ReadString(name, sizeof(name), available);
	inputfunc_t value = name[0] ? UTIL_FunctionFromName(map, name) : nullptr;
	memcpy(function, &value, sizeof(value));
	return 1;
}

// --- entity references ---------------------------------------------------------------------

entitytable_t* CRestore::EntryById(int id) const
{
	if (id < 0 || !m_pData->table)
		return nullptr;
	if (id < m_pData->tableCount && m_pData->table[id].id == id)
		return &m_pData->table[id];
	for (int i = 0; i < m_pData->tableCount; ++i)
	{
		if (m_pData->table[i].id == id)
			return &m_pData->table[i];
	}
	return nullptr;
}

int CRestore::ReadEntityIndices(int* indices, int count, int available)
{
	if (count > SAVE_MAX_ENTITY_ELEMENTS)
		count = SAVE_MAX_ENTITY_ELEMENTS;
	return ReadRaw(indices, sizeof(int32_t), count, available);
}

int CRestore::ReadEntityPtr(SaveEntity** entities, int count, int available)
{
	int indices[SAVE_MAX_ENTITY_ELEMENTS];
	int read = ReadEntityIndices(indices, count, available);
	for (int i = 0; i < count; ++i)
	{
		entitytable_t* entry = i < read ? EntryById(indices[i]) : nullptr;
		entities[i] = entry ? SaveEntityFromHandle(entry->hEnt) : nullptr;
	}
	return read;
}

int CRestore::ReadEdictPtr(EdictSlot** edicts, int count, int available)
{
	int indices[SAVE_MAX_ENTITY_ELEMENTS];
	int read = ReadEntityIndices(indices, count, available);
	// A library without edicts skips the saved ids and stores nothing.
	if (!kSaveRestoresEdicts)
		return 0;
	for (int i = 0; i < count; ++i)
	{
		entitytable_t* entry = i < read ? EntryById(indices[i]) : nullptr;
		edicts[i] = SaveEdictOfEntity(entry ? SaveEntityFromHandle(entry->hEnt) : nullptr);
	}
	return read;
}

int CRestore::ReadEHandle(CHandleBase* handles, int count, int available)
{
	int indices[SAVE_MAX_ENTITY_ELEMENTS];
	int read = ReadEntityIndices(indices, count, available);
	for (int i = 0; i < count; ++i)
	{
		entitytable_t* entry = i < read ? EntryById(indices[i]) : nullptr;
		handles[i] = SaveHandleOfEntity(entry ? SaveEntityFromHandle(entry->hEnt) : nullptr);
	}
	return read;
}

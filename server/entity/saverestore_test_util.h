#pragma once
// A save writer and restore reader for tests of custom field operations.
#include <algorithm>
#include <cstring>
#include <string>
#include <vector>

#include "brodel1/math/vector.h"
#include "server/entity/ehandle.h"
#include "shared/entity/isaverestore.h"
#include "shared/entity/saverestore_ops.h"
#include "server/entry/gamestringpool.h"
#include "shared/entity/datadesc.h"

// Records what is written as named values and plays it back in order; enough
// of a writer and reader for the custom field operations.
class CRecordingSaveRestore final : public ISave, public IRestore
{
public:
	struct Record
	{
		std::string name;
		std::vector<char> bytes;
	};
	std::vector<Record> records;
	size_t readPos = 0;

	void Put(const char* name, const void* data, size_t size)
	{
		Record r;
		r.name = name ? name : "";
		r.bytes.assign(static_cast<const char*>(data), static_cast<const char*>(data) + size);
		records.push_back(r);
	}
	const Record* Take() { return readPos < records.size() ? &records[readPos++] : nullptr; }
	template <class T> int Get(T* out, int count)
	{
		const Record* r = Take();
		if (!r)
			return 0;
		size_t n = std::min(r->bytes.size(), sizeof(T) * static_cast<size_t>(count));
		memcpy(out, r->bytes.data(), n);
		return static_cast<int>(n / sizeof(T));
	}

	// The field walk: each saved field by name; strings by text, custom fields through their ops.
	bool WriteFields(const char* name, const void* object, datadesc_t*, fielddesc_t* fields, int count) override
	{
		Put(name, "", 0);
		for (int i = 0; i < count; ++i)
		{
			fielddesc_t& f = fields[i];
			const char* p = static_cast<const char*>(object) + f.fieldOffset;
			if (f.fieldType == FIELD_STRING)
			{
				const char* text = STRING(*reinterpret_cast<const string_t*>(p));
				Put(f.fieldName, text, strlen(text) + 1);
			}
			else if (f.fieldType == FIELD_CUSTOM)
			{
				SaveRestoreFieldInfo_t info = {const_cast<char*>(p), const_cast<void*>(object), &f};
				f.pSaveRestoreOps->Save(info, this);
			}
			else
			{
				Put(f.fieldName, p, static_cast<size_t>(f.fieldSizeInBytes));
			}
		}
		return true;
	}
	bool ReadFields(const char* name, void* object, datadesc_t*, fielddesc_t* fields, int count) override
	{
		const Record* set = Take();
		if (!set || set->name != name)
			return false;
		for (int i = 0; i < count; ++i)
		{
			fielddesc_t& f = fields[i];
			char* p = static_cast<char*>(object) + f.fieldOffset;
			if (f.fieldType == FIELD_CUSTOM)
			{
				SaveRestoreFieldInfo_t info = {p, object, &f};
				f.pSaveRestoreOps->Restore(info, this);
				continue;
			}
			const Record* r = Take();
			if (!r)
				return false;
			if (f.fieldType == FIELD_STRING)
				*reinterpret_cast<string_t*>(p) =
					r->bytes.size() > 1 ? AllocPooledString(r->bytes.data()) : STRING_NONE;
			else
				memcpy(p, r->bytes.data(), std::min(r->bytes.size(), static_cast<size_t>(f.fieldSizeInBytes)));
		}
		return true;
	}

	// Everything written, in order, as one byte string.
	std::vector<char> Bytes() const
	{
		std::vector<char> all;
		for (const Record& r : records)
			all.insert(all.end(), r.bytes.begin(), r.bytes.end());
		return all;
	}

	void WriteInt(const int* values, int count) override { Put("", values, sizeof(int) * count); }
	void WriteBool(const bool* values, int count) override { Put("", values, static_cast<size_t>(count)); }
	void WriteString(const char* text) override { Put("", text, strlen(text) + 1); }
	void WriteInt(const char* name, const int* values, int count) override { Put(name, values, sizeof(int) * count); }
	void WriteFloat(const char* name, const float* values, int count) override
	{
		Put(name, values, sizeof(float) * count);
	}
	void WriteString(const char* name, const string_t* values, int) override
	{
		Put(name, STRING(values[0]), strlen(STRING(values[0])) + 1);
	}
	void WriteVector(const char* name, const Vector& value) override { Put(name, &value, sizeof(Vector)); }
	void WritePositionVector(const char* name, const Vector& value) override { Put(name, &value, sizeof(Vector)); }
	void WriteBool(const char* name, const bool* values, int count) override
	{
		Put(name, values, static_cast<size_t>(count));
	}
	void WriteData(const char* name, int size, const char* data) override
	{
		Put(name, data, static_cast<size_t>(size));
	}
	void WriteEHandle(const char* name, const CHandleBase* handles, int count) override
	{
		Put(name, handles, sizeof(CHandleBase) * count);
	}

	int ReadInt() override
	{
		int v = 0;
		Get(&v, 1);
		return v;
	}
	void ReadHeader(SaveRecordHeader* header) override
	{
		// The named value itself follows; its record carries the data.
		if (header)
			header->size = 0;
	}
	int ReadInt(int* values, int count, int) override { return Get(values, count); }
	int ReadFloat(float* values, int count, int) override { return Get(values, count); }
	int ReadBool(bool* values, int count, int) override { return Get(values, count); }
	int ReadData(char* data, int size, int) override { return Get(data, size); }
	int ReadString(string_t* values, int, int) override
	{
		const Record* r = Take();
		*values = r && r->bytes.size() > 1 ? AllocPooledString(r->bytes.data()) : STRING_NONE;
		return 1;
	}
	// The text of the next record, cut to the buffer; nothing when the record is
	// shorter than the bytes the caller says are available.
	int ReadString(char* buffer, int size, int available) override
	{
		const Record* r = Take();
		if (!r || r->bytes.size() < static_cast<size_t>(available) || size <= 0)
			return 0;
		size_t length = strnlen(r->bytes.data(), r->bytes.size());
		size_t copy = std::min(length, static_cast<size_t>(size - 1));
		memcpy(buffer, r->bytes.data(), copy);
		buffer[copy] = 0;
		return available;
	}
	int ReadVector(Vector* values, int count, int) override { return Get(values, count); }
	int ReadPositionVector(Vector* values, int count, int) override { return Get(values, count); }
	int ReadEHandle(CHandleBase* handles, int count, int) override { return Get(handles, count); }

	// Unused by the operations under test.
	void StartLogging(const char*) override {}
	void EndLogging() override {}
	int GetWritePos() const override { return static_cast<int>(records.size()); }
	void SetWritePos(int) override {}
	// A record's own fields (its base descriptions are not walked).
	bool WriteAll(const void* object, datadesc_t* map) override
	{
		return WriteFields(map->dataClassName, object, map, map->dataDesc, map->dataNumFields);
	}
	void StartBlock() override {}
	void StartBlock(const char*) override {}
	void EndBlock() override {}
	void WriteShort(const char*, const int16_t*, int) override {}
	void WriteShort(const int16_t*, int) override {}
	void WriteFloat(const float*, int) override {}
	void WriteData(const char*, int) override {}
	void WriteString(const char*, const char*) override {}
	void WriteString(const string_t*, int) override {}
	void WriteVector(const char*, const Vector*, int) override {}
	void WriteVector(const Vector*, int) override {}
	void WriteVector(const Vector&) override {}
	void WriteQuaternion(const char*, const Quaternion*, int) override {}
	void WriteQuaternion(const char*, const Quaternion&) override {}
	void WriteQuaternion(const Quaternion*, int) override {}
	void WriteQuaternion(const Quaternion&) override {}
	void WriteTime(const float*, int) override {}
	void WriteTime(const char*, const float*, int) override {}
	void WriteTick(const int*, int) override {}
	void WriteTick(const char*, const int*, int) override {}
	void WritePositionVector(const Vector*, int) override {}
	void WritePositionVector(const Vector&) override {}
	void WritePositionVector(const char*, const Vector*, int) override {}
	void WriteFunction(datadesc_t*, const char*, const void*, int) override {}
	void WriteEntityPtr(CBaseEntity* const*, int) override {}
	void WriteEntityPtr(const char*, CBaseEntity* const*, int) override {}
	void WriteEdictPtr(EdictSlot* const*, int) override {}
	void WriteEdictPtr(const char*, EdictSlot* const*, int) override {}
	void WriteEHandle(const CHandleBase*, int) override {}
	CSaveLevelInfo* GetGameSaveRestoreInfo() override { return nullptr; }
	int GetReadPos() const override { return static_cast<int>(readPos); }
	void SetReadPos(int) override {}
	bool ReadAll(void* object, datadesc_t* map) override
	{
		return ReadFields(map->dataClassName, object, map, map->dataDesc, map->dataNumFields);
	}
	void EmptyFields(void*, fielddesc_t*, int) override {}
	void StartBlock(char[32]) override {}
	void StartBlock(SaveRecordHeader*) override {}
	int SkipHeader() override { return 0; }
	const char* StringFromHeaderSymbol(int) override { return ""; }
	int ReadShort(int16_t*, int, int) override { return 0; }
	int16_t ReadShort() override { return 0; }
	void ReadVector(Vector*) override {}
	int ReadQuaternion(Quaternion*, int, int) override { return 0; }
	void ReadQuaternion(Quaternion*) override {}
	int ReadTime(float*, int, int) override { return 0; }
	int ReadTick(int*, int, int) override { return 0; }
	void ReadPositionVector(Vector*) override {}
	int ReadFunction(datadesc_t*, void*, int, int) override { return 0; }
	int ReadEntityPtr(CBaseEntity**, int, int) override { return 0; }
	int ReadEdictPtr(EdictSlot**, int, int) override { return 0; }
	int ReadVMatrix(VMatrix*, int, int) override { return 0; }
	int ReadVMatrixWorldspace(VMatrix*, int, int) override { return 0; }
	int ReadMatrix3x4Worldspace(Matrix3x4*, int, int) override { return 0; }
	bool GetPrecacheMode() override { return true; }
};

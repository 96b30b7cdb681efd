#pragma once
// The save writer and the restore reader over a save data record. Both walk
// data-description tables: every saved field is a tagged, sized record whose
// name is a 16-bit symbol of the record's symbol table, so a save stays
// readable when classes gain or lose fields.
#include <cstdint>

#include "brodel1/containers/utlvector.h"
#include "brodel1/math/vector.h"
#include "shared/entity/isaverestore.h"

struct CSaveRestoreData;
struct entitytable_t;

// Bytes a block or a field may hold: its size is 16 bits.
constexpr int32_t SAVE_MAX_RECORD_BYTES = 65535;
// Elements a handle, entity or edict field holds at most.
constexpr int SAVE_MAX_ENTITY_ELEMENTS = 1024;

class CSave final : public ISave
{
public:
	explicit CSave(CSaveRestoreData* data);
	~CSave() override { EndLogging(); }
	CSave(const CSave&) = delete;
	CSave& operator=(const CSave&) = delete;

	void StartLogging(const char* fileName) override;
	void EndLogging() override;
	int GetWritePos() const override;
	void SetWritePos(int position) override;
	bool WriteAll(const void* object, datadesc_t* map) override;
	bool WriteFields(const char* name, const void* object, datadesc_t* map, fielddesc_t* fields,
					 int fieldCount) override;
	void StartBlock() override;
	void StartBlock(const char* name) override;
	void EndBlock() override;
	void WriteShort(const char* name, const int16_t* values, int count = 1) override;
	void WriteShort(const int16_t* values, int count = 1) override;
	void WriteInt(const char* name, const int* values, int count = 1) override;
	void WriteInt(const int* values, int count = 1) override;
	void WriteBool(const char* name, const bool* values, int count = 1) override;
	void WriteBool(const bool* values, int count = 1) override;
	void WriteFloat(const char* name, const float* values, int count = 1) override;
	void WriteFloat(const float* values, int count = 1) override;
	void WriteData(const char* name, int size, const char* data) override;
	void WriteData(const char* data, int size) override;
	void WriteString(const char* name, const string_t* values, int count) override;
	void WriteString(const char* name, const char* text) override;
	void WriteString(const string_t* values, int count) override;
	void WriteString(const char* text) override;
	void WriteVector(const char* name, const Vector* values, int count) override;
	void WriteVector(const char* name, const Vector& value) override;
	void WriteVector(const Vector* values, int count) override;
	void WriteVector(const Vector& value) override;
	void WriteQuaternion(const char* name, const Quaternion* values, int count) override;
	void WriteQuaternion(const char* name, const Quaternion& value) override;
	void WriteQuaternion(const Quaternion* values, int count) override;
	void WriteQuaternion(const Quaternion& value) override;
	void WriteTime(const float* values, int count = 1) override;
	void WriteTime(const char* name, const float* values, int count = 1) override;
	void WriteTick(const int* values, int count = 1) override;
	void WriteTick(const char* name, const int* values, int count = 1) override;
	void WritePositionVector(const Vector* values, int count) override;
	void WritePositionVector(const Vector& value) override;
	void WritePositionVector(const char* name, const Vector* values, int count) override;
	void WritePositionVector(const char* name, const Vector& value) override;
	void WriteFunction(datadesc_t* map, const char* name, const void* function, int count) override;
	void WriteEntityPtr(SaveEntity* const* entities, int count = 1) override;
	void WriteEntityPtr(const char* name, SaveEntity* const* entities, int count = 1) override;
	void WriteEdictPtr(EdictSlot* const* edicts, int count = 1) override;
	void WriteEdictPtr(const char* name, EdictSlot* const* edicts, int count = 1) override;
	void WriteEHandle(const CHandleBase* handles, int count = 1) override;
	void WriteEHandle(const char* name, const CHandleBase* handles, int count = 1) override;
	CSaveLevelInfo* GetGameSaveRestoreInfo() override;

	// The entity-table index of an entity, -1 for none or one the table lacks.
	int EntityIndex(const SaveEntity* entity);
	// The field header alone: 16-bit size (warns above 32767), 16-bit symbol.
	void WriteHeader(const char* name, int size);

private:
	bool WriteAllFrom(const void* object, datadesc_t* leafMap, datadesc_t* map);
	bool WriteField(const void* object, const fielddesc_t& field);
	void WriteFieldData(const char* name, int size, const void* data);
	void BufferWrite(const void* data, int size);
	void WriteTimeData(const float* values, int count);
	void WriteTickData(const int* values, int count);
	void WritePositionData(const Vector* values, int count);
	void WriteEntityIndices(const char* name, const int* indices, int count);
	void BuildEntityIndex();

	CSaveRestoreData* m_pData;
	void* m_hLogFile = nullptr; // a text log the library opens on request and writes nothing into
	CUtlVector<int> m_BlockStarts;
	// Entity-list slot -> entity-table id, built on the first lookup of a save.
	CUtlVector<int> m_EntityIndexBySlot;
};

class CRestore final : public IRestore
{
public:
	explicit CRestore(CSaveRestoreData* data);

	int GetReadPos() const override;
	void SetReadPos(int position) override;
	bool ReadAll(void* object, datadesc_t* map) override;
	bool ReadFields(const char* name, void* object, datadesc_t* map, fielddesc_t* fields, int fieldCount) override;
	void EmptyFields(void* object, fielddesc_t* fields, int fieldCount) override;
	void StartBlock() override;
	void StartBlock(char name[32]) override;
	void StartBlock(SaveRecordHeader* header) override;
	void EndBlock() override;
	void ReadHeader(SaveRecordHeader* header) override;
	int SkipHeader() override;
	const char* StringFromHeaderSymbol(int symbol) override;
	int ReadShort(int16_t* values, int count = 1, int available = 0) override;
	int16_t ReadShort() override;
	int ReadInt() override;
	int ReadInt(int* values, int count = 1, int available = 0) override;
	int ReadBool(bool* values, int count = 1, int available = 0) override;
	int ReadFloat(float* values, int count = 1, int available = 0) override;
	int ReadData(char* data, int size, int available) override;
	int ReadString(string_t* values, int count = 1, int available = 0) override;
	int ReadString(char* buffer, int bufferSize, int available) override;
	int ReadVector(Vector* values, int count = 1, int available = 0) override;
	void ReadVector(Vector* value) override;
	int ReadQuaternion(Quaternion* values, int count = 1, int available = 0) override;
	void ReadQuaternion(Quaternion* value) override;
	int ReadTime(float* values, int count = 1, int available = 0) override;
	int ReadTick(int* values, int count = 1, int available = 0) override;
	int ReadPositionVector(Vector* values, int count = 1, int available = 0) override;
	void ReadPositionVector(Vector* value) override;
	int ReadFunction(datadesc_t* map, void* function, int count = 1, int available = 0) override;
	int ReadEntityPtr(SaveEntity** entities, int count = 1, int available = 0) override;
	int ReadEdictPtr(EdictSlot** edicts, int count = 1, int available = 0) override;
	int ReadEHandle(CHandleBase* handles, int count = 1, int available = 0) override;
	int ReadVMatrix(VMatrix* values, int count = 1, int available = 0) override;
	int ReadVMatrixWorldspace(VMatrix* values, int count = 1, int available = 0) override;
	int ReadMatrix3x4Worldspace(Matrix3x4* values, int count = 1, int available = 0) override;
	bool GetPrecacheMode() override { return m_bPrecache; }
	CSaveLevelInfo* GetGameSaveRestoreInfo() override;

	// While nonzero the fields flagged global are left as they are: a global entity's destination keeps its own.
	void SetGlobalEntityMode(int32_t mode) { m_nGlobalEntityMode = mode; }
	void SetPrecacheMode(bool precache) { m_bPrecache = precache; }
	// The bytes between the cursor and the end of the data.
	int BytesLeft() const;
	// Whether a count read from the data can be real: count records of at least minBytes each fit in what is left.
	bool CountFits(int count, int minBytes, const char* what);
	// A sized record of the data (an entity's, placed by the entity table): between the two
	// calls its reader sees only its bytes. A reader that ends anywhere but at the record's
	// end read it other than it was written, which marks the data damaged, naming the record;
	// the cursor is left at the record's end.
	void BeginRecord(int location, int size);
	void EndRecord(const char* name);

private:
	bool ReadAllFrom(void* object, datadesc_t* leafMap, datadesc_t* map);
	void ReadField(void* object, datadesc_t* map, const fielddesc_t& field, int available);
	int ReadRaw(void* values, int elementSize, int count, int available);
	// ReadRaw for elements made of floats: an element with a value that is not
	// finite is refused (a developer warning names the field) and left at 0.
	int ReadFloats(void* values, int elementSize, int count, int available);
	bool RefusedNonFinite(void* element, int elementSize);
	bool BufferRead(void* data, int size);
	void BufferSkip(int size);
	int ReadEntityIndices(int* indices, int count, int available);
	entitytable_t* EntryById(int id) const;
	bool SkipsField(const fielddesc_t& field) const;

	CSaveRestoreData* m_pData;
	CUtlVector<int> m_BlockEnds;
	// Per open record: where it starts and ends, and the data's size outside it.
	struct OpenRecord
	{
		int start;
		int end;
		int outerSize;
	};
	CUtlVector<OpenRecord> m_Records;
	int32_t m_nGlobalEntityMode = 0;
	bool m_bPrecache = true;
	uint16_t m_LastMatchedSymbol = 0xFFFF;
	// The field set and field being read, for what a refusal reports.
	const char* m_pSetName = nullptr;
	const char* m_pFieldName = nullptr;
};

// Makes the record of a save or a load: size 0 or less gives the 2 MiB default.
CSaveRestoreData* SaveInit(int size);

// Positions relative to the landmark while a transition is saved or restored.
Vector SaveLandmarkOffset(const CSaveRestoreData* data);
// The tick that saved ticks are relative to: the base time's tick.
int SaveBaseTick(const CSaveRestoreData* data);
// The tick restored ticks are counted from: the base time's tick, as they were saved.
int RestoreBaseTick(const CSaveRestoreData* data);

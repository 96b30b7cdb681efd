/*
 * Two abstract classes split saving in two: ISave puts typed values into a stream of records and
 * IRestore takes them out again, each at a position the caller can query and move. Either can
 * handle a whole object through its datadesc_t map, a chosen list of fielddesc_t fields, or single
 * values between StartBlock and EndBlock. Custom code has to read its values back with the
 * counterparts of the calls that wrote them.
 */
#pragma once
// The save writer and restore reader as the game code sees them. The
// save/restore engine implements them over the save buffer; custom field
// operations and block handlers talk to these interfaces only.
#include <cstdint>

#include "saverestore_types_binding.h"

// Bare names are enough because the methods take these types by pointer or reference only; a
// caller that builds a Vector or looks into a datadesc_t includes the full definition itself.
// SaveEntity comes from the binding header instead.
struct Vector;
struct Quaternion;
struct string_t;
struct datadesc_t;
struct fielddesc_t;
struct EdictSlot;
struct Matrix3x4;
class VMatrix;
class CHandleBase;
struct CSaveLevelInfo;

// Every named record starts with its data size and the symbol of its name.
struct SaveRecordHeader
{
	// Together with the symbol this makes a four-byte header without padding, so 12 bytes of data
	// make a record of 16 bytes. The signed type limits it to 32767.
	int16_t size;
	uint16_t symbol;
};

// Callers reach the writer through virtual table slots, so adding, removing or reordering a method
// means rebuilding the implementer and every caller together.
class ISave
{
public:
	virtual void StartLogging(const char* fileName) = 0;
	virtual void EndLogging() = 0;
	virtual int GetWritePos() const = 0;
	// Code that moves back to fill in earlier bytes should take GetWritePos first and set it again
	// afterwards, or the next write starts in the middle of existing data.
	virtual void SetWritePos(int position) = 0;
	// The object arrives as an untyped pointer, so the compiler cannot check that the map
	// describes it; the caller must pass a matching pair.
	virtual bool WriteAll(const void* object, datadesc_t* map) = 0;
	virtual bool WriteFields(const char* name, const void* object, datadesc_t* map, fielddesc_t* fields,
							 int fieldCount) = 0;
	virtual void StartBlock() = 0;
	virtual void StartBlock(const char* name) = 0;
	virtual void EndBlock() = 0;
	virtual void WriteShort(const char* name, const int16_t* values, int count = 1) = 0;
	virtual void WriteShort(const int16_t* values, int count = 1) = 0;
	virtual void WriteInt(const char* name, const int* values, int count = 1) = 0;
	// Values go by address even when there is just one. WriteInt(5) does not compile, but a
	// literal 0 converts to a null pointer and does, so put the number in a variable first.
	virtual void WriteInt(const int* values, int count = 1) = 0;
	virtual void WriteBool(const char* name, const bool* values, int count = 1) = 0;
	virtual void WriteBool(const bool* values, int count = 1) = 0;
	virtual void WriteFloat(const char* name, const float* values, int count = 1) = 0;
	virtual void WriteFloat(const float* values, int count = 1) = 0;
	virtual void WriteData(const char* name, int size, const char* data) = 0;
	// The size comes last here but before the data in the named form above.
	virtual void WriteData(const char* data, int size) = 0;
	virtual void WriteString(const char* name, const string_t* values, int count) = 0;
	virtual void WriteString(const char* name, const char* text) = 0;
	virtual void WriteString(const string_t* values, int count) = 0;
	virtual void WriteString(const char* text) = 0;
	virtual void WriteVector(const char* name, const Vector* values, int count) = 0;
	virtual void WriteVector(const char* name, const Vector& value) = 0;
	virtual void WriteVector(const Vector* values, int count) = 0;
	virtual void WriteVector(const Vector& value) = 0;
	virtual void WriteQuaternion(const char* name, const Quaternion* values, int count) = 0;
	virtual void WriteQuaternion(const char* name, const Quaternion& value) = 0;
	virtual void WriteQuaternion(const Quaternion* values, int count) = 0;
	virtual void WriteQuaternion(const Quaternion& value) = 0;
	// Times are plain floats and ticks plain ints, so the compiler accepts WriteFloat or WriteInt
	// in their place. Choose by meaning, and read back with ReadTime or ReadTick; the same goes
	// for position vectors and ordinary ones.
	virtual void WriteTime(const float* values, int count = 1) = 0;
	virtual void WriteTime(const char* name, const float* values, int count = 1) = 0;
	virtual void WriteTick(const int* values, int count = 1) = 0;
	virtual void WriteTick(const char* name, const int* values, int count = 1) = 0;
	virtual void WritePositionVector(const Vector* values, int count) = 0;
	virtual void WritePositionVector(const Vector& value) = 0;
	virtual void WritePositionVector(const char* name, const Vector* values, int count) = 0;
	virtual void WritePositionVector(const char* name, const Vector& value) = 0;
	virtual void WriteFunction(datadesc_t* map, const char* name, const void* function, int count) = 0;
	// Takes an array of pointers: a single entity is passed as the address of the pointer variable
	// that holds it.
	virtual void WriteEntityPtr(SaveEntity* const* entities, int count = 1) = 0;
	virtual void WriteEntityPtr(const char* name, SaveEntity* const* entities, int count = 1) = 0;
	virtual void WriteEdictPtr(EdictSlot* const* edicts, int count = 1) = 0;
	virtual void WriteEdictPtr(const char* name, EdictSlot* const* edicts, int count = 1) = 0;
	virtual void WriteEHandle(const CHandleBase* handles, int count = 1) = 0;
	virtual void WriteEHandle(const char* name, const CHandleBase* handles, int count = 1) = 0;
	virtual CSaveLevelInfo* GetGameSaveRestoreInfo() = 0;
	virtual ~ISave() = default;
};

class IRestore
{
public:
	virtual int GetReadPos() const = 0;
	virtual void SetReadPos(int position) = 0;
	virtual bool ReadAll(void* object, datadesc_t* map) = 0;
	virtual bool ReadFields(const char* name, void* object, datadesc_t* map, fielddesc_t* fields, int fieldCount) = 0;
	virtual void EmptyFields(void* object, fielddesc_t* fields, int fieldCount) = 0;
	virtual void StartBlock() = 0;
	// As a parameter the array is only a char pointer, so the 32 is not enforced: the caller must
	// supply a buffer with that much room.
	virtual void StartBlock(char name[32]) = 0;
	virtual void StartBlock(SaveRecordHeader* header) = 0;
	virtual void EndBlock() = 0;
	virtual void ReadHeader(SaveRecordHeader* header) = 0;
	virtual int SkipHeader() = 0;
	virtual const char* StringFromHeaderSymbol(int symbol) = 0;
	// Default arguments follow the type the call is made through, not the object behind it, so an
	// override should repeat these values exactly.
	virtual int ReadShort(int16_t* values, int count = 1, int available = 0) = 0;
	virtual int16_t ReadShort() = 0;
	virtual int ReadInt() = 0;
	virtual int ReadInt(int* values, int count = 1, int available = 0) = 0;
	virtual int ReadBool(bool* values, int count = 1, int available = 0) = 0;
	virtual int ReadFloat(float* values, int count = 1, int available = 0) = 0;
	virtual int ReadData(char* data, int size, int available) = 0;
	virtual int ReadString(string_t* values, int count = 1, int available = 0) = 0;
	virtual int ReadString(char* buffer, int bufferSize, int available) = 0;
	virtual int ReadVector(Vector* values, int count = 1, int available = 0) = 0;
	virtual void ReadVector(Vector* value) = 0;
	virtual int ReadQuaternion(Quaternion* values, int count = 1, int available = 0) = 0;
	virtual void ReadQuaternion(Quaternion* value) = 0;
	virtual int ReadTime(float* values, int count = 1, int available = 0) = 0;
	virtual int ReadTick(int* values, int count = 1, int available = 0) = 0;
	virtual int ReadPositionVector(Vector* values, int count = 1, int available = 0) = 0;
	virtual void ReadPositionVector(Vector* value) = 0;
	virtual int ReadFunction(datadesc_t* map, void* function, int count = 1, int available = 0) = 0;
	virtual int ReadEntityPtr(SaveEntity** entities, int count = 1, int available = 0) = 0;
	virtual int ReadEdictPtr(EdictSlot** edicts, int count = 1, int available = 0) = 0;
	virtual int ReadEHandle(CHandleBase* handles, int count = 1, int available = 0) = 0;
	virtual int ReadVMatrix(VMatrix* values, int count = 1, int available = 0) = 0;
	virtual int ReadVMatrixWorldspace(VMatrix* values, int count = 1, int available = 0) = 0;
	virtual int ReadMatrix3x4Worldspace(Matrix3x4* values, int count = 1, int available = 0) = 0;
	virtual bool GetPrecacheMode() = 0;
	virtual CSaveLevelInfo* GetGameSaveRestoreInfo() = 0;
	virtual ~IRestore() = default;
};

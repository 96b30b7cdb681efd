#pragma once
// The save data record the engine and the server library share. The library
// makes it (SaveInit), fills and reads its buffer; the engine keeps the buffer,
// the symbol table and the base time in the saved game and hands them back on
// load. Fields keep their order with natural sizes; the buffer follows the
// record in the same allocation. The operations are the server library's.
#include <cstdint>

#include "brodel1/math/vector.h"

struct EdictSlot;
struct entitytable_t;

constexpr int MAX_LEVEL_CONNECTIONS = 16;
constexpr int32_t SAVE_SYMBOL_SLOTS = 4095;
constexpr int32_t SAVE_DEFAULT_BUFFER_SIZE = 2 * 1024 * 1024;

// Why a save cannot be trusted; the engine writes no file while any is set.
enum SaveFailure : int32_t
{
	SAVE_FAILED_OVERFLOW = 0x1,        // a write did not fit in the buffer
	SAVE_FAILED_BLOCK_TOO_LARGE = 0x2, // a block or field held more than 65535 bytes
	SAVE_FAILED_SYMBOLS_FULL = 0x4,    // the symbol table had no free slot for a name
	SAVE_FAILED_DAMAGED = 0x8,         // a restore read a count or place that the data cannot hold
};

// One level reachable through a change-level trigger.
struct levellist_t
{
	char mapName[32];
	char landmarkName[32];
	EdictSlot* pentLandmark;
	Vector vecLandmarkOrigin;
};

// The buffer part: the bytes, the cursor and the symbol table of field names.
class CSaveRestoreBuffer
{
public:
	CSaveRestoreBuffer();

	void AttachBuffer(char* base, int32_t size);
	// False (nothing copied) when the bytes do not fit; the buffer then counts as full.
	bool WriteBytes(const void* source, int32_t count);
	// False at the end or when fewer bytes are left; a null destination skips.
	bool ReadBytes(void* destination, int32_t count);
	int32_t GetPosition() const { return m_nUsed; }
	char* CurrentAddress() const { return m_pCurrent; }
	// 0 <= position < size; anything else changes nothing and answers false.
	bool SetPosition(int32_t position);
	int32_t BytesLeft() const { return m_nSize - m_nUsed; }
	// Moves on by count bytes (back for a negative count) without a check; answers count.
	int32_t Advance(int32_t count);
	// Moves to the position held inside 0..size; unlike SetPosition the end itself is allowed.
	void MoveTo(int32_t position);
	// Moves back by at most the bytes used; answers the displacement (zero or negative).
	int32_t StepBack(int32_t count);

	void AttachSymbolTable(const char** table, int32_t slots);
	// The text of a slot, null for a free one, "<<illegal>>" outside the table.
	const char* SymbolName(int32_t index) const;
	// The slot holding the name, taken when new; the table keeps the caller's pointer.
	uint16_t TokenHash(const char* name);
	static uint32_t HashName(const char* text);

	void MarkFailed(int32_t why) { m_nFailed |= why; }
	// The first damage found is the one kept: what follows it is read from bytes already wrong.
	void MarkDamagedAt(int32_t position, const char* what);

	char* m_pBase;
	char* m_pCurrent;
	int32_t m_nUsed;
	int32_t m_nSize;
	int32_t m_nSymbols;
	const char** m_pSymbols;
	int32_t m_nFailed;   // SaveFailure bits
	int32_t m_nFailedAt; // where a restore found the data damaged; -1 for nowhere
	char m_szFailedWhat[128]; // what was wrong there ("a read past the end of its data")
};

// The game info: level list, landmark, base time and the entity table.
struct CSaveLevelInfo
{
	int32_t EntityCount() const { return tableCount; }
	// The entry at index, unchecked: callers pass 0 .. EntityCount() - 1.
	entitytable_t* EntityEntry(int32_t index) const;
	float BaseTime() const { return baseTime; }
	// The library's entity (server or client) whose fields are being written or read.
	void SetCurrentEntity(void* entity) { currentEntity = entity; }
	void* GetCurrentEntity() const { return currentEntity; }

	int32_t levelCount;
	levellist_t levelList[MAX_LEVEL_CONNECTIONS];
	int32_t useLandmark;
	char landmarkName[20];
	Vector landmarkOffset;
	float baseTime;
	char currentMapName[32];
	int32_t unused;
	Vector modelSpaceOffset;
	int32_t tableCount;
	entitytable_t* table;
	void* currentEntity;
};

struct CSaveRestoreData : public CSaveRestoreBuffer, public CSaveLevelInfo
{
	// The first byte after the record, where SaveInit puts the buffer.
	char* BufferAfterRecord() { return reinterpret_cast<char*>(this + 1); }
};

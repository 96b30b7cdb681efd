// The save data record's own operations: the byte buffer with its cursor, the
// symbol table of field names, and the record's making.
#include <cstdio>
#include <cstring>
#include <new>

#include "platform/brodel0/dbg.h"
#include "platform/engine/physics_engine.h"
#include "platform/engine/saverestoredata.h"
#include "saverestore_binding.h"
#include "shared/entity/entitytable.h"
#include "shared/entity/saverestore.h"

// Implements the bounded byte buffer under every save and restore, the symbol table that turns
// field names into 16-bit numbers, and the entity table that tells where each entity's record
// lies. SaveInit builds a record in one go: it attaches the buffer and the symbol table, stamps
// the base time and makes the record current. Writers and readers then move one shared cursor,
// kept both as a pointer and as a used count. Failures gather as flag bits in the record, so a
// caller can go on and test them later.
static_assert(__BYTE_ORDER__ == __ORDER_LITTLE_ENDIAN__, "saved data is little-endian and copied as it is in memory");

CSaveRestoreBuffer::CSaveRestoreBuffer()
	: m_pBase(nullptr), m_pCurrent(nullptr), m_nUsed(0), m_nSize(0), m_nSymbols(0), m_pSymbols(nullptr), m_nFailed(0), m_nFailedAt(-1)
{
	m_szFailedWhat[0] = 0;
}

// The flag is raised on each call, but position and text stay those of the first damage, since
// later ones are often its consequences. A start value of -1 in m_nFailedAt means nothing is noted
// yet.
void CSaveRestoreBuffer::MarkDamagedAt(int32_t position, const char* what)
{
	m_nFailed |= SAVE_FAILED_DAMAGED;
	if (m_nFailedAt >= 0)
		return;
	m_nFailedAt = position;
	snprintf(m_szFailedWhat, sizeof(m_szFailedWhat), "%s", what ? what : "");
}

entitytable_t* CSaveLevelInfo::EntityEntry(int32_t index) const { return table + index; }

void CSaveRestoreBuffer::AttachBuffer(char* base, int32_t size)
{
	m_pBase = m_pCurrent = base;
	m_nUsed = 0;
	m_nSize = size > 0 ? size : 0;
}

bool CSaveRestoreBuffer::WriteBytes(const void* source, int32_t count)
{
	if (count < 0)
		return false;
	// On overflow nothing is copied, not even the part that would fit; the buffer counts as full
	// and the flag stays set.
	if (count > BytesLeft())
	{
		m_nUsed = m_nSize;
		m_nFailed |= SAVE_FAILED_OVERFLOW;
		return false;
	}
	if (count)
		memcpy(m_pCurrent, source, static_cast<size_t>(count));
	m_pCurrent += count;
	m_nUsed += count;
	return true;
}

bool CSaveRestoreBuffer::ReadBytes(void* destination, int32_t count)
{
	// At the end of the data even a read of 0 bytes fails. A null destination further down is
	// allowed and just skips the bytes.
	if (count < 0 || m_nUsed >= m_nSize)
		return false;
	if (count > BytesLeft())
	{
		m_nUsed = m_nSize;
		// Current follows used, so a step back after a failed read stays inside the buffer.
		m_pCurrent = m_pBase + m_nSize;
		return false;
	}
	if (destination && count)
		memcpy(destination, m_pCurrent, static_cast<size_t>(count));
	m_pCurrent += count;
	m_nUsed += count;
	return true;
}

bool CSaveRestoreBuffer::SetPosition(int32_t position)
{
	// The end itself is refused here and the cursor stays put; MoveTo is the call that can reach
	// it.
	if (position < 0 || position >= m_nSize)
		return false;
	m_nUsed = position;
	m_pCurrent = m_pBase + position;
	return true;
}

// Checks no bounds, so the caller must know that count bytes are there.
int32_t CSaveRestoreBuffer::Advance(int32_t count)
{
	m_pCurrent += count;
	m_nUsed += count;
	return count;
}

void CSaveRestoreBuffer::MoveTo(int32_t position)
{
	if (position < 0)
		position = 0;
	if (position > m_nSize)
		position = m_nSize;
	m_nUsed = position;
	m_pCurrent = m_pBase + position;
}

// Returns the distance moved as a negative number, held at the buffer's start: with 10 bytes used,
// a step of 16 moves 10 and returns -10.
int32_t CSaveRestoreBuffer::StepBack(int32_t count)
{
	int32_t back = count < m_nUsed ? count : m_nUsed;
	if (back < 0)
		back = 0;
	m_nUsed -= back;
	m_pCurrent -= back;
	return -back;
}

void CSaveRestoreBuffer::AttachSymbolTable(const char** table, int32_t slots)
{
	m_pSymbols = table;
	m_nSymbols = table ? slots : 0;
}

// An index in range gives the slot as stored, which is null for a slot no name has taken.
const char* CSaveRestoreBuffer::SymbolName(int32_t index) const
{
	if (index < 0 || index >= m_nSymbols || !m_pSymbols)
		return "<<illegal>>";
	return m_pSymbols[index];
}

uint32_t CSaveRestoreBuffer::HashName(const char* text)
{
	uint32_t hash = 0;
	for (const char* p = text; p && *p; ++p)
	{
		// Sign extension is part of the hash: byte 0x80 enters as 0xFFFFFF80.
		uint32_t byte = static_cast<uint32_t>(static_cast<int32_t>(static_cast<signed char>(*p)));
		// Rotates right by 4 bits, then mixes in the byte. For "ab", 0x61 rotates to 0x10000006,
		// and xor 0x62 gives 0x10000064.
		hash = ((hash >> 4) | (hash << 28)) ^ byte;
	}
	return hash;
}

// Finds or adds a name by linear probing from its hash slot, wrapping at the end. The table keeps
// the caller's pointer, not a copy, so a name must outlive the table's use.
uint16_t CSaveRestoreBuffer::TokenHash(const char* name)
{
	if (!name)
		name = "";
	if (m_nSymbols > 0 && m_pSymbols)
	{
		int32_t slot = static_cast<int32_t>(HashName(name) % static_cast<uint32_t>(m_nSymbols));
		for (int32_t probe = 0; probe < m_nSymbols; ++probe)
		{
			const char*& text = m_pSymbols[slot];
			if (!text)
			{
				text = name;
				return static_cast<uint16_t>(slot);
			}
			if (text == name || strcmp(text, name) == 0)
				return static_cast<uint16_t>(slot);
			if (++slot == m_nSymbols)
				slot = 0;
		}
	}
	Warning("CSaveRestoreBuffer::TokenHash() is COMPLETELY FULL!");
	m_nFailed |= SAVE_FAILED_SYMBOLS_FULL;
	// 0 is also a valid slot, so only the flag tells this result from a real symbol.
	return 0;
}

Vector SaveLandmarkOffset(const CSaveRestoreData* data)
{
	return data && data->useLandmark ? data->landmarkOffset : Vector(0, 0, 0);
}

CSaveRestoreData* SaveInit(int size)
{
	if (size <= 0)
		size = SAVE_DEFAULT_BUFFER_SIZE;
	size_t entities = SaveEntityTableRoom();
	// Record, data buffer and entity-table room share one allocation; the symbol table gets its
	// own.
	size_t bytes = sizeof(CSaveRestoreData) + static_cast<size_t>(size) + entities * sizeof(entitytable_t);
	void* memory = SaveAllocMemory(bytes, 1);
	if (!memory)
		return nullptr;
	CSaveRestoreData* data = new (memory) CSaveRestoreData();
	data->AttachBuffer(data->BufferAfterRecord(), size);
	auto* symbols = static_cast<const char**>(SaveAllocMemory(SAVE_SYMBOL_SLOTS, sizeof(const char*)));
	// If the symbol allocation failed, this sets 0 slots, and the first TokenHash raises the
	// symbols-full flag.
	data->AttachSymbolTable(symbols, SAVE_SYMBOL_SLOTS);
	data->baseTime = SaveClockTime();
	SaveSetCurrentData(data);
	return data;
}

// restoreentityindex is not listed, so it is not saved and keeps the -1 from Clear when a table is
// read.
DATA_BEGIN_PLAIN(entitytable_t)
DATA_FIELD(id, FIELD_INTEGER)
DATA_FIELD(edictindex, FIELD_INTEGER)
DATA_FIELD(saveentityindex, FIELD_INTEGER)
DATA_FIELD(location, FIELD_INTEGER)
DATA_FIELD(size, FIELD_INTEGER)
DATA_FIELD(flags, FIELD_INTEGER)
DATA_FIELD(classname, FIELD_STRING)
DATA_FIELD(globalname, FIELD_STRING)
DATA_FIELD(landmarkModelSpace, FIELD_VECTOR)
DATA_FIELD(modelname, FIELD_STRING)
DATA_END()

void entitytable_t::Clear()
{
	id = edictindex = saveentityindex = restoreentityindex = -1;
	location = size = flags = 0;
	classname = globalname = modelname = STRING_NONE;
	landmarkModelSpace.Init();
}

entitytable_t* AllocEntityTable(int count)
{
	if (count <= 0)
		return nullptr;
	auto* table = static_cast<entitytable_t*>(SaveAllocMemory(static_cast<size_t>(count), sizeof(entitytable_t)));
	// A new entry has no id, edict or restored entity yet (-1), whoever fills the table.
	for (int i = 0; table && i < count; ++i)
		(new (&table[i]) entitytable_t())->Clear();
	return table;
}

// Frees the old table and takes over the new one, so the two must not be the same. A null table
// sets the count to 0.
void ReplaceEntityTable(CSaveRestoreData* data, entitytable_t* table, int count)
{
	SaveFreeMemory(data->table);
	data->table = table;
	data->tableCount = table ? count : 0;
}

void WriteEntityTable(CSave* save)
{
	CSaveRestoreData* data = static_cast<CSaveRestoreData*>(save->GetGameSaveRestoreInfo());
	int count = data->tableCount;
	save->WriteInt(&count, 1);
	for (int i = 0; i < count; ++i)
		save->WriteFields("ETABLE", data->EntityEntry(i), nullptr, entitytable_t::m_DataMap.dataDesc,
						  entitytable_t::m_DataMap.dataNumFields);
}

bool ReadEntityTable(CRestore* restore)
{
	CSaveRestoreData* data = static_cast<CSaveRestoreData*>(restore->GetGameSaveRestoreInfo());
	int count = restore->ReadInt();
	// Every entry was written as at least a field-set header and its field count.
	bool fits = restore->CountFits(count, 8, "entity-table entries");
	if (!fits)
		count = 0;
	entitytable_t* table = AllocEntityTable(count);
	ReplaceEntityTable(data, table, count);
	for (int i = 0; i < data->tableCount; ++i)
	{
		const int entryAt = restore->GetReadPos();
		const entitytable_t& entry = *data->EntityEntry(i);
		restore->ReadFields("ETABLE", data->EntityEntry(i), nullptr, entitytable_t::m_DataMap.dataDesc,
							entitytable_t::m_DataMap.dataNumFields);
		// Comparing size with the room after location avoids a sum that could overflow: in 1000
		// bytes, location 900 with size 200 fails because 200 exceeds 100. The entry stays in the
		// table, and the damage is noted at its start.
		if (entry.location < 0 || entry.size < 0 || entry.location > data->m_nSize ||
			entry.size > data->m_nSize - entry.location)
		{
			char what[96];
			snprintf(what, sizeof(what), "entity-table entry %d places its record outside the data", i);
			data->MarkDamagedAt(entryAt, what);
		}
	}
	return fits;
}

// Finds the furthest end of the records, whatever their order, and passes over entries outside the
// data. From block start 100, records at 100 of 50 bytes and at 150 of 30 give 180; without
// records the result is blockStart.
int EntityRecordsEnd(const CSaveRestoreData* data, int blockStart)
{
	int end = blockStart;
	for (int i = 0; i < data->EntityCount(); ++i)
	{
		const entitytable_t& entry = *data->EntityEntry(i);
		if (entry.location >= 0 && entry.size >= 0 && entry.location <= data->m_nSize &&
			entry.size <= data->m_nSize - entry.location && entry.location + entry.size > end)
			end = entry.location + entry.size;
	}
	return end;
}

void CEntitySaveUtils::AddLevelTransitionSaveDependency(SaveEntity* entity1, SaveEntity* entity2)
{
	if (m_pHash && entity1 != entity2)
		m_pHash->AddObjectPair(entity1, entity2);
}

int CEntitySaveUtils::GetEntityDependencyCount(SaveEntity* entity)
{
	return m_pHash ? m_pHash->GetPairCountForObject(entity) : 0;
}

int CEntitySaveUtils::GetEntityDependencies(SaveEntity* entity, int maximum, SaveEntity** entities)
{
	return m_pHash ? m_pHash->GetPairListForObject(entity, maximum, reinterpret_cast<void**>(entities)) : 0;
}

void CEntitySaveUtils::PreSave(IPhysics* physics)
{
	// Releases a hash left from an earlier save while m_pPhysics still names the engine that made
	// it.
	PostSave();
	m_pPhysics = physics;
	// Without physics the hash stays null, and the dependency calls then add nothing and report 0.
	m_pHash = physics ? physics->CreateObjectPairHash() : nullptr;
}

void CEntitySaveUtils::PostSave()
{
	if (m_pHash && m_pPhysics)
		m_pPhysics->DestroyObjectPairHash(m_pHash);
	m_pHash = nullptr;
	m_pPhysics = nullptr;
}

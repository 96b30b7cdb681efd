#pragma once
// The client's part of a saved game: named save blocks, each with a handler
// that writes its header and body through a CSave and reads them back through
// a CRestore. The block set "Game" walks its handlers in the order added.
//
// The writer and reader carry no fields and every block is empty.
// Stand-in: waits for C_BaseEntity::Save.
#include "shared/entity/saverestore_blockset.h"

struct CSaveRestoreData;
struct datadesc_t;
struct fielddesc_t;

class CSave
{
public:
	explicit CSave(CSaveRestoreData* data) : m_pData(data) {}
	// The number of fields written.
	int WriteFields(const char* name, const void* base, datadesc_t* map, fielddesc_t* fields, int fieldCount)
	{
		return 0;
	}
	CSaveRestoreData* GetGameSaveRestoreData() const { return m_pData; }

private:
	CSaveRestoreData* m_pData;
};

class CRestore
{
public:
	explicit CRestore(CSaveRestoreData* data) : m_pData(data) {}
	// The number of fields read.
	int ReadFields(const char* name, void* base, datadesc_t* map, fielddesc_t* fields, int fieldCount)
	{
		return 0;
	}
	CSaveRestoreData* GetGameSaveRestoreData() const { return m_pData; }

private:
	CSaveRestoreData* m_pData;
};

// The entities' block, "Entities".
ISaveRestoreBlockHandler* GetEntitySaveRestoreBlockHandler();

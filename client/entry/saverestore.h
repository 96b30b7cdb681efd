#pragma once
// The client's part of a saved game: named save blocks, each with a handler
// that writes its header and body through a CSave and reads them back through
// a CRestore. The block set "Game" walks its handlers in the order added.
//
// The writer and reader carry no fields and every block is empty.
// Stand-in: waits for C_BaseEntity::Save.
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

class ISaveRestoreBlockHandler
{
public:
	virtual const char* GetBlockName() = 0;
	virtual void PreSave(CSave* save) = 0;
	virtual void Save(CSave* save) = 0;
	virtual void WriteSaveHeaders(CSave* save) = 0;
	virtual void PostSave() = 0;
	virtual void PreRestore() = 0;
	virtual void ReadRestoreHeaders(CRestore* restore) = 0;
	virtual void Restore(CRestore* restore, bool createPlayers) = 0;
	virtual void PostRestore() = 0;

protected:
	~ISaveRestoreBlockHandler() = default;
};

// A handler whose steps all do nothing; handlers override what they need.
class CDefSaveRestoreBlockHandler : public ISaveRestoreBlockHandler
{
public:
	void PreSave(CSave*) override {}
	void Save(CSave*) override {}
	void WriteSaveHeaders(CSave*) override {}
	void PostSave() override {}
	void PreRestore() override {}
	void ReadRestoreHeaders(CRestore*) override {}
	void Restore(CRestore*, bool) override {}
	void PostRestore() override {}
};

class ISaveRestoreBlockSet : public ISaveRestoreBlockHandler
{
public:
	virtual void AddBlockHandler(ISaveRestoreBlockHandler* handler) = 0;
	// Without effect for a handler the set does not hold.
	virtual void RemoveBlockHandler(ISaveRestoreBlockHandler* handler) = 0;
	virtual int HandlerCount() = 0;
	virtual ISaveRestoreBlockHandler* HandlerAt(int index) = 0;

protected:
	~ISaveRestoreBlockSet() = default;
};

extern ISaveRestoreBlockSet* g_pGameSaveRestoreBlockSet;

// The entities' block, "Entities".
ISaveRestoreBlockHandler* GetEntitySaveRestoreBlockHandler();

#pragma once
// Save blocks: each subsystem that keeps state in a saved game hands the save
// engine one handler, which writes its header and body under its block name.
// Both libraries keep their handlers in one such set, "Game"; each library
// implements the set over its own CSave and CRestore.

class CSave;
class CRestore;
struct CSaveRestoreData;

class ISaveRestoreBlockHandler
{
public:
	virtual const char* GetBlockName() = 0;
	virtual void PreSave(CSaveRestoreData* data) = 0;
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
	void PreSave(CSaveRestoreData*) override {}
	void Save(CSave*) override {}
	void WriteSaveHeaders(CSave*) override {}
	void PostSave() override {}
	void PreRestore() override {}
	void ReadRestoreHeaders(CRestore*) override {}
	void Restore(CRestore*, bool) override {}
	void PostRestore() override {}
};

// The library's handlers as one: a directory of blocks, then each block's
// header part and body part. Locations count from the start of their own part.
class ISaveRestoreBlockSet : public ISaveRestoreBlockHandler
{
public:
	virtual void AddBlockHandler(ISaveRestoreBlockHandler* handler) = 0;
	// Without effect for a handler the set does not hold.
	virtual void RemoveBlockHandler(ISaveRestoreBlockHandler* handler) = 0;
	// Runs one handler's restore from its body: -1 when the saved game has no such block.
	virtual int CallBlockHandlerRestore(ISaveRestoreBlockHandler* handler, int basePosition, CRestore* restore,
										bool createPlayers) = 0;
	// The handlers held, in order, after the set's own operations.
	virtual int HandlerCount() = 0;
	// Null outside the set.
	virtual ISaveRestoreBlockHandler* HandlerAt(int index) = 0;

protected:
	~ISaveRestoreBlockSet() = default;
};

extern ISaveRestoreBlockSet* g_pGameSaveRestoreBlockSet;

#include "client/entry/saverestore.h"

#include "brodel1/containers/utlvector.h"
#include "shared/entry/gamesystem.h"

namespace
{
class CSaveRestoreBlockSet final : public ISaveRestoreBlockSet
{
public:
	const char* GetBlockName() override { return "Game"; }
	void PreSave(CSaveRestoreData* data) override { Each(&ISaveRestoreBlockHandler::PreSave, data); }
	void Save(CSave* save) override { Each(&ISaveRestoreBlockHandler::Save, save); }
	void WriteSaveHeaders(CSave* save) override { Each(&ISaveRestoreBlockHandler::WriteSaveHeaders, save); }
	void PostSave() override { Each(&ISaveRestoreBlockHandler::PostSave); }
	void PreRestore() override { Each(&ISaveRestoreBlockHandler::PreRestore); }
	void ReadRestoreHeaders(CRestore* restore) override
	{
		Each(&ISaveRestoreBlockHandler::ReadRestoreHeaders, restore);
	}
	void Restore(CRestore* restore, bool createPlayers) override
	{
		Each(&ISaveRestoreBlockHandler::Restore, restore, createPlayers);
	}
	void PostRestore() override { Each(&ISaveRestoreBlockHandler::PostRestore); }

	void AddBlockHandler(ISaveRestoreBlockHandler* handler) override { m_Handlers.AddToTail(handler); }
	void RemoveBlockHandler(ISaveRestoreBlockHandler* handler) override { m_Handlers.FindAndRemove(handler); }
	int HandlerCount() override { return m_Handlers.Count(); }
	ISaveRestoreBlockHandler* HandlerAt(int index) override
	{
		return m_Handlers.IsValidIndex(index) ? m_Handlers[index] : nullptr;
	}
	// Without a directory no block's body can be found.
	int CallBlockHandlerRestore(ISaveRestoreBlockHandler*, int, CRestore*, bool) override { return -1; }

private:
	template <class... Params, class... Args> void Each(void (ISaveRestoreBlockHandler::*step)(Params...), Args... args)
	{
		for (int i = 0; i < m_Handlers.Count(); ++i)
			(m_Handlers[i]->*step)(args...);
	}

	CUtlVector<ISaveRestoreBlockHandler*> m_Handlers;
};
CSaveRestoreBlockSet g_BlockSet;

// The client's entities keep nothing in a saved game; the game systems still
// hear of the save and the restore.
// Stand-in: waits for C_BaseEntity::Save, C_BaseEntity::Restore.
class CEntitySaveRestoreBlockHandler final : public CDefSaveRestoreBlockHandler
{
public:
	const char* GetBlockName() override { return "Entities"; }
	void PreSave(CSaveRestoreData*) override { IGameSystem::OnSaveAllSystems(); }
	void PostRestore() override { IGameSystem::OnRestoreAllSystems(); }
};
CEntitySaveRestoreBlockHandler g_EntitySaveRestoreBlockHandler;
} // namespace

ISaveRestoreBlockSet* g_pGameSaveRestoreBlockSet = &g_BlockSet;

ISaveRestoreBlockHandler* GetEntitySaveRestoreBlockHandler() { return &g_EntitySaveRestoreBlockHandler; }

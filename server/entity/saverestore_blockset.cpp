/*
 * Passes each phase of saving and restoring on to the registered block handlers, in the order they
 * were added. The set is one global object, reached through g_pGameSaveRestoreBlockSet and read by
 * index through the two free functions. It writes no names or locations of its own, so what lands
 * in the save is up to the handlers.
 */
#include "server/entity/saverestore_blockset.h"

#include "brodel1/containers/utlvector.h"

namespace
{
class CSaveRestoreBlockSet final : public ISaveRestoreBlockSet
{
public:
	const char* GetBlockName() override { return "Game"; }
	void PreSave(CSave* save) override
	{
		// Handlers must stay registered during a phase: if the one at index 0 took itself out, the
		// next would move down to 0 and the loop would go on at 1 without it.
		for (int i = 0; i < m_Handlers.Count(); ++i)
			m_Handlers[i]->PreSave(save);
	}
	void Save(CSave* save) override
	{
		for (int i = 0; i < m_Handlers.Count(); ++i)
			m_Handlers[i]->Save(save);
	}
	void WriteSaveHeaders(CSave* save) override
	{
		for (int i = 0; i < m_Handlers.Count(); ++i)
			m_Handlers[i]->WriteSaveHeaders(save);
	}
	void PostSave() override
	{
		for (int i = 0; i < m_Handlers.Count(); ++i)
			m_Handlers[i]->PostSave();
	}
	void PreRestore() override
	{
		for (int i = 0; i < m_Handlers.Count(); ++i)
			m_Handlers[i]->PreRestore();
	}
	void ReadRestoreHeaders(CRestore* restore) override
	{
		for (int i = 0; i < m_Handlers.Count(); ++i)
			m_Handlers[i]->ReadRestoreHeaders(restore);
	}
	void Restore(CRestore* restore, bool createPlayers) override
	{
		for (int i = 0; i < m_Handlers.Count(); ++i)
			m_Handlers[i]->Restore(restore, createPlayers);
	}
	void PostRestore() override
	{
		for (int i = 0; i < m_Handlers.Count(); ++i)
			m_Handlers[i]->PostRestore();
	}
	// The set keeps bare pointers, and a handler added twice is called twice.
	void AddBlockHandler(ISaveRestoreBlockHandler* handler) override { m_Handlers.AddToTail(handler); }
	void RemoveBlockHandler(ISaveRestoreBlockHandler* handler) override { m_Handlers.FindAndRemove(handler); }

	CUtlVector<ISaveRestoreBlockHandler*> m_Handlers;
};

CSaveRestoreBlockSet g_BlockSet;

class CEntitySaveRestoreBlockHandler final : public CDefSaveRestoreBlockHandler
{
public:
	const char* GetBlockName() override { return "Entities"; }
};
CEntitySaveRestoreBlockHandler g_EntitySaveRestoreBlockHandler;
} // namespace

ISaveRestoreBlockSet* g_pGameSaveRestoreBlockSet = &g_BlockSet;

int SaveRestoreBlockHandlerCount() { return g_BlockSet.m_Handlers.Count(); }
ISaveRestoreBlockHandler* SaveRestoreBlockHandler(int index)
{
	return g_BlockSet.m_Handlers.IsValidIndex(index) ? g_BlockSet.m_Handlers[index] : nullptr;
}

ISaveRestoreBlockHandler* GetEntitySaveRestoreBlockHandler() { return &g_EntitySaveRestoreBlockHandler; }

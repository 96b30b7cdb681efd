// The "AI" block of a saved game: the squads, then the NPCs' enemy memories.
#include "server/ai/ai_saverestore.h"

#include <cstdint>

#include "platform/brodel0/dbg.h"
#include "server/ai/ai_basenpc.h"
#include "server/ai/ai_memory.h"
#include "server/ai/ai_squad.h"
#include "server/ai_navigation/ai_network.h"
#include "shared/entity/saverestore.h"
#include "server/ai_navigation/ai_networkmanager.h"
#include "shared/entity/saverestore_blockset.h"
#include "shared/entity/saverestore_utlvector.h"

namespace
{
constexpr int16_t AI_SAVE_RESTORE_VERSION = 2;

class CAI_SaveRestoreBlockHandler final : public CDefSaveRestoreBlockHandler
{
public:
	const char* GetBlockName() override { return "AI"; }

	void WriteSaveHeaders(CSave* save) override
	{
		const int16_t version = AI_SAVE_RESTORE_VERSION;
		save->WriteShort(&version);
	}

	void Save(CSave* save) override
	{
		save->StartBlock("Squads");
		const int16_t squads = static_cast<int16_t>(g_AI_SquadManager.CountSquads());
		save->WriteShort(&squads);
		for (CAI_Squad* squad = g_AI_SquadManager.GetFirstSquad(); squad; squad = squad->GetNext())
		{
			save->WriteString("", squad->GetName());
			save->WriteAll(squad, &CAI_Squad::m_DataMap);
		}
		save->EndBlock();

		save->StartBlock("Enemies");
		int16_t count = 0;
		for (CAI_BaseNPC* npc : CAI_BaseNPC::AllNPCs())
			count += npc->GetEnemies() ? 1 : 0;
		save->WriteShort(&count);
		for (CAI_BaseNPC* npc : CAI_BaseNPC::AllNPCs())
		{
			if (!npc->GetEnemies())
				continue;
			CBaseEntity* entity = npc;
			save->WriteEntityPtr(&entity);
			save->WriteAll(npc->GetEnemies(), &CAI_Enemies::m_DataMap);
		}
		save->EndBlock();
	}

	void ReadRestoreHeaders(CRestore* restore) override
	{
		int16_t version = 0;
		restore->ReadShort(&version);
		m_bHeaderMatches = version == AI_SAVE_RESTORE_VERSION;
	}

	void Restore(CRestore* restore, bool) override
	{
		for (CAI_BaseNPC* npc : CAI_BaseNPC::AllNPCs())
			npc->InitSquad();

		if (m_bHeaderMatches)
		{
			// Each list sits in its own block, so entries for squads or NPCs that are gone are passed over whole.
			char name[32];
			restore->StartBlock(name);
			RestoreSquads(restore);
			restore->EndBlock();
			restore->StartBlock(name);
			RestoreEnemies(restore);
			restore->EndBlock();
		}

		if (!CAI_BaseNPC::AllNPCs().empty() && (!g_pBigAINet || g_pBigAINet->NumNodes() == 0))
		{
			Msg("***\n");
			Msg("ERROR: Loaded save game with no node graph. Load map and build node graph first!\n");
			Msg("***\n");
			CAI_BaseNPC::m_nDebugBits |= bits_debugDisableAI;
		}
	}


private:
	// Squads are found by name: the NPCs have rejoined theirs by now.
	static void RestoreSquads(CRestore* restore)
	{
		const int count = restore->ReadShort();
		// Each squad is at least its name's field header and its field set's.
		if (!RestoreCountFits(restore, count, 8, "squads"))
			return;
		for (int i = 0; i < count; ++i)
		{
			SaveRecordHeader header{};
			restore->ReadHeader(&header);
			char name[256] = {};
			if (header.size > 0)
				restore->ReadString(name, sizeof(name), header.size);
			if (CAI_Squad* squad = g_AI_SquadManager.FindSquad(name))
				restore->ReadAll(squad, &CAI_Squad::m_DataMap);
			else
			{
				// The squad is gone: read its fields past and drop them.
				CAI_Squad scratch;
				restore->ReadAll(&scratch, &CAI_Squad::m_DataMap);
			}
		}
	}

	static void RestoreEnemies(CRestore* restore)
	{
		const int count = restore->ReadShort();
		for (int i = 0; i < count; ++i)
		{
			CBaseEntity* entity = nullptr;
			restore->ReadEntityPtr(&entity);
			CAI_BaseNPC* npc = dynamic_cast<CAI_BaseNPC*>(entity);
			if (npc && npc->GetEnemies())
				restore->ReadAll(npc->GetEnemies(), &CAI_Enemies::m_DataMap);
			else
			{
				// The NPC is gone: read its memory past and drop it.
				CAI_Enemies scratch;
				restore->ReadAll(&scratch, &CAI_Enemies::m_DataMap);
			}
		}
	}

	bool m_bHeaderMatches = false;
};
CAI_SaveRestoreBlockHandler g_AI_SaveRestoreBlockHandler;
} // namespace

ISaveRestoreBlockHandler* GetAIBlockHandler() { return &g_AI_SaveRestoreBlockHandler; }

// The "AI" block of a saved game: the squads, then the NPCs' enemy memories.
#include "server/ai/ai_saverestore.h"

#include <cstdint>

#include "platform/brodel0/dbg.h"
#include "server/ai/ai_basenpc.h"
#include "server/ai_navigation/ai_network.h"
#include "server/entity/saverestore.h"
#include "server/entity/saverestore_blockset.h"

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
		// Squads and enemy memories come with the senses; until then both lists are empty.
		const int16_t none = 0;
		save->StartBlock("Squads");
		save->WriteShort(&none);
		save->EndBlock();
		save->StartBlock("Enemies");
		save->WriteShort(&none);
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
			restore->EndBlock();
			restore->StartBlock(name);
			restore->EndBlock();
		}

		if (!CAI_BaseNPC::AllNPCs().empty() && !CAI_NetworkManager::NetworksLoaded())
		{
			Msg("***\n");
			Msg("ERROR: Loaded save game with no node graph. Load map and build node graph first!\n");
			Msg("***\n");
			CAI_BaseNPC::m_nDebugBits |= bits_debugDisableAI;
		}
	}


private:
	bool m_bHeaderMatches = false;
};
CAI_SaveRestoreBlockHandler g_AI_SaveRestoreBlockHandler;
} // namespace

ISaveRestoreBlockHandler* GetAISaveRestoreBlockHandler() { return &g_AI_SaveRestoreBlockHandler; }

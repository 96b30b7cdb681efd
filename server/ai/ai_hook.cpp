// Sets the AI up for each level and tears it down after it.
#include "brodel1/convar/convar.h"
#include "server/ai/ai_basenpc.h"
#include "server/ai/ai_los.h"
#include "server/ai/ai_schedule.h"
#include "server/ai/ai_senses.h"
#include "server/ai/ai_squad.h"
#include "server/ai_navigation/ai_network.h"
#include "server/ai_navigation/ai_networkmanager.h"
#include "shared/entry/gamesystem.h"

// The server starts with the filtered trace; the AI's sight tests read this each time they trace.
ConVar ai_LOS_mode("ai_LOS_mode", "0", FCVAR_REAPPLY_DEFAULT);

namespace
{
class CAI_SystemHook final : public CAutoGameSystem
{
public:
	void LevelInitPreEntity() override
	{
		// These two statics outlive a level, so a time left over from the previous one is cleared
		// before any entity is made.
		CAI_BaseNPC::s_flNextDisabledNotice = 0.0f;
		g_AI_SchedulesManager.CreateStringRegistries();
		g_AI_SensedObjectsManager.Start();
		CAI_BaseNPC::s_flLastRebalanceTime = 0.0f;
	}
	void LevelShutdownPostEntity() override
	{
		g_AI_SensedObjectsManager.Stop();
		CAI_NetworkManager::ShutdownAINetworks();
		// Schedules are deleted before the string registries are destroyed, the reverse of the
		// order they need at setup.
		g_AI_SchedulesManager.DeleteAllSchedules();
		g_AI_SquadManager.RemoveAllSquads();
		g_AI_SchedulesManager.DestroyStringRegistries();
	}
};
CAI_SystemHook g_AI_SystemHook;
} // namespace

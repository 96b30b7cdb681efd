// The AI's console commands: switching the AI off, stepping it task by task,
// and the per-NPC debug displays named by entity or class name.
#include <cstring>

#include "brodel1/convar/convar.h"
#include "platform/brodel0/dbg.h"
#include "platform/engine/eiface.h"
#include "server/ai/ai_basenpc.h"
#include "server/ai/ai_schedule.h"
#include "server/entity/entitylist.h"
#include "server/entry/engine_interfaces.h"

namespace
{
constexpr int kCheat = 0x4000;

const char* Argv(int i) { return engine ? engine->Cmd_Argv(i) : ""; }
int Argc() { return engine ? engine->Cmd_Argc() : 0; }

// Toggles an overlay bit on every NPC whose name or class name is the command's
// argument. Without an argument the NPC under the player's crosshair is meant;
// that choice comes with the player.
void ToggleOverlay(int bit)
{
	if (Argc() < 2)
		return;
	const char* name = Argv(1);
	for (CBaseEntity* entity = gEntList.FirstEnt(); entity; entity = gEntList.NextEnt(entity))
	{
		if (!entity->IsNPC())
			continue;
		const bool named = entity->GetEntityName() != NULL_STRING && std::strcmp(STRING(entity->GetEntityName()), name) == 0;
		if (named || std::strcmp(entity->GetClassname(), name) == 0)
			entity->m_debugOverlays ^= bit;
	}
}

void CC_AI_Disable()
{
	CAI_BaseNPC::m_nDebugBits ^= bits_debugDisableAI;
	DevMsg((CAI_BaseNPC::m_nDebugBits & bits_debugDisableAI) ? "AI Disabled.\n" : "AI Enabled.\n");
}
ConCommand ai_disable("ai_disable", CC_AI_Disable,
					  "Bi-passes all AI logic routines and puts all NPCs into their idle animations.  Can be used to "
					  "get NPCs out of your way and to test effect of AI logic routines on frame rate",
					  kCheat);

void CC_AI_Step()
{
	DevMsg("AI Stepping...\n");
	CAI_BaseNPC::m_nDebugBits |= bits_debugStepAI;
	++CAI_BaseNPC::m_nDebugPauseIndex;
}
ConCommand ai_step("ai_step", CC_AI_Step,
				   "NPCs will freeze after completing their current task.  To complete the next task, use 'ai_step' "
				   "again.  To resume processing normally use 'ai_resume'",
				   kCheat);

void CC_AI_Resume()
{
	DevMsg("AI Resume...\n");
	CAI_BaseNPC::m_nDebugBits &= ~bits_debugStepAI;
}
ConCommand ai_resume("ai_resume", CC_AI_Resume,
					 "If NPC is stepping through tasks (see ai_step ) will resume normal processing.", kCheat);

void CC_NPC_Reset()
{
	for (CBaseEntity* entity = gEntList.FirstEnt(); entity; entity = gEntList.NextEnt(entity))
		if (auto* npc = dynamic_cast<CAI_BaseNPC*>(entity))
			npc->ClearSchedule();
	g_AI_SchedulesManager.LoadAllSchedules();
}
ConCommand npc_reset("npc_reset", CC_NPC_Reset,
					 "Reloads schedules for all NPC's from their script files\n\tArguments:\t-none-", kCheat);

void CC_NPC_TaskText() { ToggleOverlay(OVERLAY_TASK_TEXT_BIT); }
ConCommand npc_task_text("npc_task_text", CC_NPC_TaskText,
						 "Outputs text debugging information to the console about the all the tasks + break "
						 "conditions of the selected NPC current schedule\n\tArguments:   \t{npc_name} / {npc "
						 "class_name} / no argument picks what player is looking at ",
						 kCheat);
} // namespace

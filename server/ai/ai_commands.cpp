// The AI's console commands: switching the AI off, stepping it task by task,
// and the per-NPC debug displays named by entity or class name.
#include <cstdlib>
#include <cstring>
#include <memory>
#include <vector>

#include "brodel1/convar/convar.h"
#include "platform/brodel0/dbg.h"
#include "platform/brodel0/profile.h"
#include "platform/engine/engine_server.h"
#include "server/ai/ai_basenpc.h"
#include "server/ai/ai_schedule.h"
#include "server/entity/entitylist.h"
#include "brodel1/math/collision.h"
#include "platform/engine/globalvars.h"
#include "platform/engine/debug_overlay.h"
#include "server/animation/basecombatweapon.h"
#include "server/entity/collisionproperty.h"
#include "server/entry/createentity.h"
#include "server/entry/engine_interfaces.h"
#include "server/entry/debugoverlay.h"
#include "server/entry/util.h"
#include "server/entry/util_trace.h"
#include "server/player/player.h"

namespace
{
constexpr int kCheat = 0x4000;

// Without an engine the argument is an empty string and the count is 0, so commands take their
// no-argument path.
const char* Argv(int i) { return engine ? engine->Cmd_Argv(i) : ""; }
int Argc() { return engine ? engine->Cmd_Argc() : 0; }

constexpr float kViewTraceLength = 56755.84f;
constexpr unsigned int kViewTraceMask = 33701899;

ConVar npc_create_equipment("npc_create_equipment", "");
ConVar npc_go_do_run("npc_go_do_run", "1", 0, "Set whether should run on NPC go");

// Where the issuing player looks: the trace from its eyes along its view.
bool PlayerViewTrace(TraceResult* trace)
{
	// The client that issued the command comes first; the local player stands in when there is
	// none.
	CBasePlayer* player = UTIL_GetCommandClient();
	if (!player)
		player = UTIL_GetLocalPlayer();
	if (!player)
		return false;
	Vector forward;
	player->EyeVectors(&forward);
	const Vector start = player->EyePosition();
	// The player is passed as the entity to ignore, since the ray starts inside its own box.
	UTIL_TraceLine(start, start + forward * kViewTraceLength, kViewTraceMask, player, 0, trace);
	// True says only that a trace was made. A caller that needs a surface must also test the
	// fraction, which is 1.0 when the ray ran its full length without a hit.
	return true;
}

CBaseEntity* EntityUnderCrosshair()
{
	TraceResult trace;
	if (!PlayerViewTrace(&trace))
		return nullptr;
	auto* hit = static_cast<CBaseEntity*>(trace.m_pEnt);
	// Index 0 is the world, so looking at a wall or the floor counts as looking at no entity.
	return hit && hit->entindex() != 0 ? hit : nullptr;
}

// The entities a debug command names: none, the one under the crosshair; a number, that entity index;
// otherwise every entity with that name or class name.
template <class Fn> void ForEachChosen(Fn fn)
{
	if (Argc() < 2)
	{
		if (CBaseEntity* entity = EntityUnderCrosshair())
			fn(entity);
		return;
	}
	const char* name = Argv(1);
	char* end = nullptr;
	const long index = std::strtol(name, &end, 10);
	// The argument is an index only if strtol used all of it: "12" picks entity 12, while "12abc"
	// stops at the a and is searched as a name. The last test rejects an empty argument, where
	// nothing was read.
	if (end && *end == 0 && end != name)
	{
		if (CBaseEntity* entity = CBaseEntity::FromEdictIndex(static_cast<int>(index)))
			fn(entity);
		return;
	}
	// The next entity is looked up from the current one after fn has run, so fn must not delete
	// the entity it is given.
	for (CBaseEntity* entity = gEntList.FirstEnt(); entity; entity = gEntList.NextEnt(entity))
	{
		// An entity without a name can still match by class. Both comparisons are exact and
		// case-sensitive.
		const bool named = entity->GetEntityName() != STRING_NONE && std::strcmp(STRING(entity->GetEntityName()), name) == 0;
		// One test covers both matches, so an entity whose name and class name are equal is
		// visited once. A second visit would flip a toggled bit straight back.
		if (named || std::strcmp(entity->GetClassname(), name) == 0)
			fn(entity);
	}
}

void ToggleOverlay(int bit)
{
	// Each entity flips its own bit, so the same command given twice restores the display, and in
	// a mixed group those that were on go off while the others come on.
	ForEachChosen([bit](CBaseEntity* entity) { entity->m_debugOverlays ^= bit; });
}

// Selection is nothing more than an overlay bit on the NPC, which npc_select toggles. With nothing
// selected fn is never called, and a command that wants a fallback has to notice that itself, as
// npc_freeze does.
template <class Fn> void ForEachSelectedNPC(Fn fn)
{
	for (CAI_BaseNPC* npc : CAI_BaseNPC::AllNPCs())
		if (npc->m_debugOverlays & OVERLAY_NPC_SELECTED_BIT)
			fn(npc);
}

void CC_AI_Disable()
{
	CAI_BaseNPC::m_nDebugBits ^= bits_debugDisableAI;
	// The bit has been flipped by now, so the message names the new state.
	DevMsg((CAI_BaseNPC::m_nDebugBits & bits_debugDisableAI) ? "AI Disabled.\n" : "AI Enabled.\n");
	// A command without an issuing client leaves the debug player index as it was.
	if (CBasePlayer* player = UTIL_GetCommandClient())
		DebugOverlay_SetDebugPlayerIndex(player->entindex());
}
ConCommand ai_disable("ai_disable", CC_AI_Disable,
					  "Bi-passes all AI logic routines and puts all NPCs into their idle animations.  Can be used to "
					  "get NPCs out of your way and to test effect of AI logic routines on frame rate",
					  kCheat);

void CC_AI_Step()
{
	DevMsg("AI Stepping...\n");
	// The first ai_step switches stepping on; later ones find the bit set and only advance the
	// pause index. ai_resume clears the bit and leaves the index where it is.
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
	// Every NPC drops its schedules before the manager reloads them, so none is in the middle of
	// one while it is being replaced.
	for (CAI_BaseNPC* npc : CAI_BaseNPC::AllNPCs())
		npc->ClearAllSchedules();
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

namespace
{
// One row of the command table. The name is both what gets registered and the key by which
// CC_OverlayCommand finds the row again, so names must be unique. Bits need not be: npc_combat and
// npc_squads share 0x80000, so either one switches off what the other switched on.
struct OverlayCommand
{
	const char* name;
	int bit;
	const char* help;
};
// Commands that toggle one debug display on the chosen entities.
const OverlayCommand kOverlayCommands[] = {
	{"npc_bipass", 0x8000,
	 "Displays the local movement attempts by the given NPC(s) (triangulation detours).  Failed bypass routes are "
	 "displayed in red, successful bypasses are shown in green.\n\tArguments:   \t{entity_name} / {class_name} / no "
	 "argument picks what player is looking at."},
	{"npc_destroy", OVERLAY_NPC_ZAP_BIT,
	 "Removes the given NPC(s) from the universe\nArguments:   \t{npc_name} / {npc_class_name} / no argument picks "
	 "what player is looking at"},
	{"npc_kill", OVERLAY_NPC_KILL_BIT,
	 "Kills the given NPC(s)\nArguments:   \t{npc_name} / {npc_class_name} / no argument picks what player is "
	 "looking at"},
	{"npc_enemies", 0x20000,
	 "Shows memory of NPC.  Draws an X on top of each memory.\n\tEluded entities drawn in blue (don't know where it "
	 "went)\n\tUnreachable entities drawn in green (can't get to it)\n\tCurrent enemy drawn in red\n\tCurrent "
	 "target entity drawn in magenta\n\tAll other entities drawn in pink\n\tArguments:   \t{npc_name} / {npc "
	 "class_name} / no argument picks what player is looking at"},
	{"npc_focus", 0x200000,
	 "Displays red line to NPC's enemy (if has one) and blue line to NPC's target entity (if has one)\n\tArguments:  "
	 " \t{npc_name} / {npc class_name} / no argument picks what player is looking at"},
	{"npc_nearest", 0x2000,
	 "Draw's a while box around the NPC(s) nearest node\n\tArguments:   \t{entity_name} / {class_name} / no "
	 "argument picks what player is looking at  "},
	{"npc_route", 0x4000,
	 "Displays the current route of the given NPC as a line on the screen.  Waypoints along the route are drawn as "
	 "small cyan rectangles.  Line is color coded in the following manner:\n\tBlue\t- path to a node\n\tCyan\t- "
	 "detour around an object (triangulation)\n\tRed\t- jump\n\tMaroon - path to final target position\n\t"
	 "Arguments:   \t{npc_name} / {npc_class_name} / no argument picks what player is looking at "},
	{"npc_select", OVERLAY_NPC_SELECTED_BIT,
	 "Select or deselects the given NPC(s) for later manipulation.  Selected NPC's are shown surrounded by a red "
	 "translucent box\n\tArguments:   \t{entity_name} / {class_name} / no argument picks what player is looking at "},
	{"npc_combat", 0x80000,
	 "Displays text debugging information about the squad and enemy of the selected NPC  (See Overlay Text)\n\t"
	 "Arguments:   \t{npc_name} / {npc class_name} / no argument picks what player is looking at"},
	{"npc_squads", 0x80000, "Obsolete.  Replaced by npc_combat"},
	{"npc_tasks", 0x100000,
	 "Displays detailed text debugging information about the all the tasks of the selected NPC current schedule "
	 "(See Overlay Text)\n\tArguments:   \t{npc_name} / {npc class_name} / no argument picks what player is "
	 "looking at "},
	{"npc_conditions", 0x40000,
	 "Displays all the current AI conditions that an NPC has in the overlay text.\n\tArguments:   \t{npc_name} / "
	 "{npc class_name} / no argument picks what player is looking at"},
	{"npc_viewcone", 0x400000,
	 "Displays the viewcone of the NPC (where they are currently looking and what the extents of there vision is)"
	 "\n\tArguments:   \t{entity_name} / {class_name} / no argument picks what player is looking at"},
	{"npc_steering", 0x4000000,
	 "Displays the steering obstructions of the NPC (used to perform local avoidance)\n\tArguments:   \t"
	 "{entity_name} / {class_name} / no argument picks what player is looking at"},
};

// One console command per table row; the command's own name says which row it is.
void CC_OverlayCommand()
{
	// Argument 0 is the command's own name, which lets a single callback serve the whole table. A
	// new display needs only a new row.
	const char* name = Argv(0);
	for (const OverlayCommand& command : kOverlayCommands)
		if (std::strcmp(command.name, name) == 0)
			ToggleOverlay(command.bit);
}

// Builds and owns the ConCommand objects for the table. They live as long as the global below,
// which keeps them valid while the console can call them; the name and help pointers refer to
// string literals and need no owner.
struct OverlayCommands
{
	OverlayCommands()
	{
		for (const OverlayCommand& command : kOverlayCommands)
			commands.emplace_back(new ConCommand(command.name, CC_OverlayCommand, command.help, kCheat));
	}
	std::vector<std::unique_ptr<ConCommand>> commands;
};
OverlayCommands g_OverlayCommands;

void CC_NPC_DestroyUnselected()
{
	// NPCs are only marked here, not removed, so the list does not change during the loop. The bit
	// is set rather than flipped, so a repeated command does not cancel the first, as a repeated
	// npc_destroy would. Bullseyes are spared even when unselected.
	for (CAI_BaseNPC* npc : CAI_BaseNPC::AllNPCs())
		if (!(npc->m_debugOverlays & OVERLAY_NPC_SELECTED_BIT) && std::strcmp(npc->GetClassname(), "npc_bullseye") != 0)
			npc->m_debugOverlays |= OVERLAY_NPC_ZAP_BIT;
}
ConCommand npc_destroy_unselected("npc_destroy_unselected", CC_NPC_DestroyUnselected,
								  "Removes all NPCs from the universe that aren't currently selected", kCheat);

void CC_NPC_SteeringAll()
{
	for (CAI_BaseNPC* npc : CAI_BaseNPC::AllNPCs())
	{
		if (npc->m_debugOverlays & OVERLAY_NPC_SELECTED_BIT)
			npc->m_debugOverlays &= ~0x4000000;
		else
			npc->m_debugOverlays |= 0x4000000;
	}
}
ConCommand npc_steering_all("npc_steering_all", CC_NPC_SteeringAll,
							"Displays the steering obstructions of all NPCs (used to perform local avoidance)\n",
							kCheat);

void CC_NPC_Freeze()
{
	// The command takes no arguments; given one, it does nothing rather than treat it as a name.
	if (Argc() > 1)
		return;
	bool any = false;
	ForEachSelectedNPC([&any](CAI_BaseNPC* npc) {
		npc->ToggleFreeze();
		any = true;
	});
	// The crosshair counts only when nothing is selected, so a selected group is never joined by
	// whichever NPC the player happens to face. The cast gives null both for no entity and for one
	// that is not an NPC.
	if (!any)
		if (auto* npc = dynamic_cast<CAI_BaseNPC*>(EntityUnderCrosshair()))
			npc->ToggleFreeze();
}
ConCommand npc_freeze("npc_freeze", CC_NPC_Freeze,
					  "Selected NPC(s) will freeze in place (or unfreeze). If there are no selected NPCs, uses the NPC "
					  "under the crosshair.\n\tArguments:\t-none-",
					  kCheat);

void CC_NPC_ThinkNow()
{
	if (auto* npc = dynamic_cast<CAI_BaseNPC*>(EntityUnderCrosshair()))
	{
		// The think function is set as well as the time, so the NPC runs its normal think even if
		// another function was pending. The think is made due at the current time, not called from
		// here.
		npc->SetThink(&CAI_BaseNPC::CallNPCThink);
		npc->SetNextThink(g_engineGlobals->curtime);
	}
}
ConCommand npc_thinknow("npc_thinknow", CC_NPC_ThinkNow, "Trigger NPC to think");

void CC_NPC_Heal()
{
	// Players and other entities that are not NPCs fail the cast and are left alone.
	if (auto* npc = dynamic_cast<CAI_BaseNPC*>(EntityUnderCrosshair()))
		npc->SetHealth(npc->GetMaxHealth());
}
ConCommand npc_heal("npc_heal", CC_NPC_Heal, "Heals the target back to full health");

void CC_NPC_AmmoDeplete()
{
	if (auto* character = dynamic_cast<CBaseCombatCharacter*>(EntityUnderCrosshair()))
		if (CBaseCombatWeapon* weapon = character->GetActiveWeapon())
			weapon->NetworkSet(weapon->m_iClip1, weapon->m_iClip1 * 0);
}
ConCommand npc_ammo_deplete("npc_ammo_deplete", CC_NPC_AmmoDeplete, "Subtracts half of the target's ammo");

// The node graph's own costs (building, linking) are counted under this budget group.
void CC_AINet_GenerateReport() { ProfileReport("AINet", false); }
ConCommand ainet_generate_report("ainet_generate_report", CC_AINet_GenerateReport, "Generate a report to the console.");

void CC_AINet_GenerateReportOnly() { ProfileReport("AINet", true); }
ConCommand ainet_generate_report_only("ainet_generate_report_only", CC_AINet_GenerateReportOnly,
									  "Generate a report to the console.");

void CC_NPC_Go()
{
	TraceResult trace;
	// A fraction of 1.0 means the view met nothing, so there is no point to send anyone to.
	if (!PlayerViewTrace(&trace) || trace.fraction == 1.0f)
		return;
	const bool run = npc_go_do_run.GetBool();
	CBasePlayer* player = UTIL_GetCommandClient();
	if (!player)
		player = UTIL_GetLocalPlayer();
	// The unit direction from the player's eye to the point looked at. It is worked out once, so
	// all selected NPCs receive the same goal and direction.
	Vector direction = trace.endpos - trace.startpos;
	NormalizeVector(direction);
	ForEachSelectedNPC([&](CAI_BaseNPC* npc) { npc->GoToPoint(player, trace.endpos, direction, run); });
}
ConCommand npc_go("npc_go", CC_NPC_Go,
				  "Selected NPC(s) will go to the location that the player is looking (shown with a purple box)\n\t"
				  "Arguments:\t-none-",
				  kCheat);

void CC_NPC_GoRandom()
{
	ForEachSelectedNPC([](CAI_BaseNPC* npc) { npc->GoRandom(); });
}
ConCommand npc_go_random("npc_go_random", CC_NPC_GoRandom,
						 "Sends all selected NPC(s) to a random node.\n\tArguments:   \t-none-", kCheat);

// Where the player looks, as npc_create places a new NPC; false when the view runs its full length.
bool CreateSpot(CAI_BaseNPC* npc, Vector* spot, Vector* forward)
{
	TraceResult trace;
	if (!PlayerViewTrace(&trace))
		return false;
	*forward = trace.endpos - trace.startpos;
	// Both outputs are filled before the hit is judged, so a false result can still come with a
	// spot at the far end of the ray.
	NormalizeVector(*forward);
	*spot = trace.endpos;
	return trace.fraction != 1.0f;
}

// The new NPC fits where it stands: a sweep of its box from 1 unit above down to its origin.
bool TestSpot(CAI_BaseNPC* npc, const char* className)
{
	TraceResult trace;
	const Vector origin = npc->GetAbsOrigin();
	// The NPC itself is ignored, or the sweep would start inside its own box. The bounds are read
	// from the entity, so it has to be spawned, with its size set, before this test.
	UTIL_TraceHull(origin + Vector(0, 0, 1), origin, npc->CollisionProp()->OBBMins(), npc->CollisionProp()->OBBMaxs(),
				   kViewTraceMask, npc, 0, &trace);
	// Both tests are needed: the fraction shows that nothing was met on the way down, and
	// startsolid catches a box that was already inside something at the start.
	if (trace.fraction == 1.0f && !trace.startsolid)
		return true;
	DevMsg("Can't create %s.  Bad Position!\n", className);
	if (debugoverlay)
		debugoverlay->OverlayBox(&origin.x, &npc->CollisionProp()->OBBMins().x, &npc->CollisionProp()->OBBMaxs().x,
								 &vec3_angle.x, 255, 0, 0, 0, 0.0f);
	// On false the NPC has been handed to UTIL_Remove, so a caller must not go on using it.
	UTIL_Remove(npc);
	return false;
}

void CC_NPC_Create()
{
	if (Argc() < 2)
		return;
	const char* className = Argv(1);
	// Precaching is allowed for the length of this command so that a class new to the level can
	// load its assets. The old setting is put back on the last line, so an early return added in
	// between would have to restore it too.
	const bool allowPrecache = CBaseEntity::IsPrecacheAllowed();
	CBaseEntity::SetAllowPrecache(true);
	CBaseEntity* entity = CreateEntityByName(className);
	auto* npc = dynamic_cast<CAI_BaseNPC*>(entity);
	if (entity && !npc)
		UTIL_Remove(entity); // only NPCs are placed this way; anything else would linger unspawned
	if (npc)
	{
		// Key values must be in place before DispatchSpawn, because the spawn is what acts on
		// them.
		npc->KeyValue("additionalequipment", npc_create_equipment.GetString());
		npc->Precache();
		Vector spot, forward;
		const bool hit = CreateSpot(npc, &spot, &forward);
		// A flyer is pulled back 36 units along the view, clear of the surface. Any other NPC is
		// raised 12 units and dropped after spawning: a hit on a floor at z 0 gives a start at z
		// 12, from which it settles down.
		if (hit && (npc->CapabilitiesGet() & bits_CAP_MOVE_FLY))
			spot -= forward * 36.0f;
		else if (hit)
			spot.z += 12.0f;
		npc->SetAbsOrigin(spot);
		DispatchSpawn(npc);
		// Capabilities are read again here, so what the NPC has after its spawn decides whether it
		// is dropped to the floor.
		if (hit && !(npc->CapabilitiesGet() & bits_CAP_MOVE_FLY))
			UTIL_DropToFloor(npc, kViewTraceMask);
		// Activation waits for the fit test, so an NPC that is being removed is not activated.
		if (TestSpot(npc, className))
			npc->Activate();
	}
	CBaseEntity::SetAllowPrecache(allowPrecache);
}
ConCommand npc_create("npc_create", CC_NPC_Create,
					  "Creates an NPC of the given type where the player is looking (if the given NPC can actually stand "
					  "at that location).  Note that this only works for npc classes that are already in the world.  You "
					  "can not create an entity that doesn't have an instance in the level.\n\tArguments:\t"
					  "{npc_class_name}",
					  kCheat);

void CC_NPC_CreateAimed()
{
	if (Argc() < 2)
		return;
	const char* className = Argv(1);
	// Precaching is not switched on here, unlike in npc_create. An entity of the class already in
	// the level stands as the sign that its assets are loaded.
	if (!gEntList.FindEntityByClassname(nullptr, className))
	{
		Msg("Can't create %s.  Not precached!\n", className);
		return;
	}
	auto* npc = dynamic_cast<CAI_BaseNPC*>(CreateEntityByName(className));
	if (!npc)
		return;
	npc->KeyValue("additionalequipment", npc_create_equipment.GetString());
	Vector spot, forward;
	if (!CreateSpot(npc, &spot, &forward))
	{
		// Nowhere to stand: the half-made NPC goes rather than lingering unspawned.
		UTIL_Remove(npc);
		return;
	}
	CBasePlayer* player = UTIL_GetCommandClient() ? UTIL_GetCommandClient() : UTIL_GetLocalPlayer();
	// Only the yaw is taken, so the NPC stands upright however steeply the player looks down: a
	// view of pitch 17.7 and yaw 90 gives angles (0, 90, 0). Sharing the player's yaw is what
	// turns it away from the player.
	npc->SetAbsAngles(QAngle(0, player ? player->EyeAngles().y : 0.0f, 0));
	// Raised 12 units so that the box starts clear of the floor, then dropped onto it after
	// spawning.
	npc->SetAbsOrigin(spot + Vector(0, 0, 12));
	DispatchSpawn(npc);
	UTIL_DropToFloor(npc, kViewTraceMask);
	TestSpot(npc, className);
}
ConCommand npc_create_aimed("npc_create_aimed", CC_NPC_CreateAimed,
							"Creates an NPC aimed away from the player of the given type where the player is looking (if "
							"the given NPC can actually stand at that location).  Note that this only works for npc "
							"classes that are already in the world.  You can not create an entity that doesn't have an "
							"instance in the level.\n\tArguments:\t{npc_class_name}",
							kCheat);
} // namespace

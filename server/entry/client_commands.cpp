// The player's console commands: chat, suicide, testing cheats and the
// debugging commands that trace rays and draw lines. Each acts on the player
// whose client sent it.
#include <strings.h>

#include <cctype>
#include <cstdlib>
#include <cstring>

#include "brodel1/convar/convar.h"
#include "brodel1/math/collision.h"
#include "brodel1/math/mathlib.h"
#include "platform/brodel0/dbg.h"
#include "platform/engine/engine_server.h"
#include "platform/engine/globalvars.h"
#include "platform/engine/modelinfo.h"
#include "platform/engine/physics_engine.h"
#include "platform/quenlib/qstrings.h"
#include "server/animation/basecombatweapon.h"
#include "server/effects/effect_dispatch.h"
#include "server/entity/baseentity.h"
#include "server/entity/entitylist.h"
#include "server/entry/client.h"
#include "server/entry/debugoverlay.h"
#include "server/entry/engine_interfaces.h"
#include "server/entry/server_game.h"
#include "server/entry/gamestringpool.h"
#include "server/entry/takedamageinfo.h"
#include "server/entry/util.h"
#include "server/entry/util_trace.h"
#include "server/physics/physics_hook.h"
#include "shared/physics/entity_links.h"
#include "server/player/gamerules.h"
#include "server/player/player.h"

namespace
{
// Flag passed to ConCommand at registration. Several handlers test sv_cheats again themselves,
// while buddha, setmodel, bug_swap and the drawing commands have only this flag for it.
constexpr int kCheatFlags = 0x4000;
// Buddha mode: hurt but never killed (read by the player's damage code).
constexpr int OVERLAY_BUDDHA_MODE = 0x2000000;
// Shares its numeric value with kCheatFlags, but the two go to different places: this one is a
// player flag for AddFlag and RemoveFlag, the other a registration flag.
constexpr int FL_GODMODE = 0x4000;

// Without an engine interface there are no arguments, so the handlers that test the count take
// their "too few arguments" path.
int ClientCommandsArgc() { return engine ? engine->Cmd_Argc() : 0; }
// Index 0 is the command's own name and the first argument is 1. The fallback is a string, not
// null, because callers pass the result straight to atof, atoi and strstr.
const char* ClientCommandsArgv(int i) { return engine ? engine->Cmd_Argv(i) : ""; }
// atof reads text that is not a number as 0, so "setpos a 20" moves the player to x 0 instead of
// being refused.
float ArgFloat(int i) { return static_cast<float>(atof(ClientCommandsArgv(i))); }
// Cheats count as off while the sv_cheats variable does not exist.
bool ClientCommandsCheatsOn() { return sv_cheats && sv_cheats->GetInt() != 0; }
// The field of the engine's globals record that a match game sets.
bool InMatchMode() { return g_engineGlobals && g_engineGlobals->deathmatch; }

// Goes to the console of the player who typed the command, unlike Msg and DevMsg, which other
// handlers here use for their output.
void Print(CBasePlayer* player, const char* text) { UTIL_ClientPrint(player, PRINT_TO_CONSOLE, text); }

// --- chat and suicide ----------------------------------------------------------------------------

void CC_Kill()
{
	// UTIL_GetCommandClient answers the player whose command is running. It is null when no
	// client's command is, for example at the server console, so each handler tests it before use.
	CBasePlayer* player = UTIL_GetCommandClient();
	if (!player)
		return;
	// In multiplayer the argument is ignored and the sender dies: a player can't kill others by
	// name there. Only outside multiplayer does "kill name" reach the loop below.
	if (ClientCommandsArgc() < 2 || (g_gameRules && g_gameRules->IsMultiplayer()))
	{
		player->CommitSuicide();
		return;
	}
	const char* part = ClientCommandsArgv(1);
	// Player indices run from 1 to maxClients inclusive, index 0 being the world. Without the
	// globals record the loop does not run at all.
	for (int i = 1; g_engineGlobals && i <= g_engineGlobals->maxClients; ++i)
	{
		CBasePlayer* victim = ToBasePlayer(UTIL_PlayerByIndex(i));
		// The match is a case-sensitive substring, and the loop goes on after a hit, so "kill Al"
		// kills both "Alice" and "Albert" but not "Sal".
		if (victim && victim->GetPlayerName() && strstr(victim->GetPlayerName(), part))
			victim->CommitSuicide();
	}
}
ConCommand kill("kill", CC_Kill, "kills the player");

void Say(bool teamOnly)
{
	CBasePlayer* player = UTIL_GetCommandClient();
	if (!player)
	{
		// With no client behind the command the text is the server console's own chat line. The
		// console has no team, so say_team from there is dropped.
		if (!teamOnly)
			ChatSay(nullptr, false);
		return;
	}
	float now = g_engineGlobals ? g_engineGlobals->curtime : 0.0f;
	// Limits a player to one line per 0.66 s. A negative last time skips the limit. A line at 10.0
	// blocks one at 10.5 but not one at 10.7.
	if (player->m_flLastChatTime >= 0.0f && now - player->m_flLastChatTime <= 0.66f)
		return;
	ChatSay(player, teamOnly);
	// Stored only after a line went out, so refused attempts don't extend the wait. say and
	// say_team share this one time.
	player->m_flLastChatTime = now;
}
void CC_Say() { Say(false); }
void CC_SayTeam() { Say(true); }
ConCommand say("say", CC_Say, "Display player message");
ConCommand say_team("say_team", CC_SayTeam, "Display player message to team");

// --- testing cheats ----------------------------------------------------------------------------------

void CC_Buddha()
{
	CBasePlayer* player = UTIL_GetCommandClient();
	if (!player)
		return;
	// XOR flips this one bit and leaves the player's other overlay bits as they were.
	player->m_debugOverlays ^= OVERLAY_BUDDHA_MODE;
	Msg((player->m_debugOverlays & OVERLAY_BUDDHA_MODE) ? "Buddha Mode on...\n" : "Buddha Mode off...\n");
}
ConCommand buddha("buddha", CC_Buddha,
				  "Toggle.  Player takes damage but won't die. (Shows red cross when health is zero)", kCheatFlags);

void CC_Give()
{
	CBasePlayer* player = UTIL_GetCommandClient();
	// A game with a single slot may use give without cheats; with more slots sv_cheats must be on.
	// This is why the command is registered without kCheatFlags.
	if (!player || (g_engineGlobals && g_engineGlobals->maxClients != 1 && !ClientCommandsCheatsOn()) || ClientCommandsArgc() < 2)
		return;
	char name[256];
	Q_strncpy(name, ClientCommandsArgv(1), sizeof(name));
	// Lower-cases the name so that "Item_Suit" also matches the comparison below. The cast to
	// unsigned char is needed because tolower is undefined for negative char values other than
	// EOF.
	for (char* c = name; *c; ++c)
		*c = static_cast<char>(tolower(static_cast<unsigned char>(*c)));
	// The suit is put on the player directly by EquipSuit; other names go to GiveNamedItem. That
	// call gets the pooled string, because the local buffer is gone once this function returns.
	if (!strcmp(name, "item_suit"))
		player->EquipSuit();
	else
		player->GiveNamedItem(STRING(AllocPooledString(name)));
}
ConCommand give("give", CC_Give, "Give item to player.\n\tArguments: <item_name>");

void CC_Fov()
{
	CBasePlayer* player = UTIL_GetCommandClient();
	// The cheat test stands here and not in the registration, and it covers reading the value as
	// well as setting it.
	if (!player || !ClientCommandsCheatsOn())
		return;
	if (ClientCommandsArgc() < 2)
	{
		char text[64];
		Q_snprintf(text, sizeof(text), "\"fov\" is \"%d\"\n", player->GetDefaultFOV());
		Print(player, text);
		return;
	}
	// atoi answers 0 for text that is not a number, and that 0 is passed on as the new default.
	player->SetDefaultFOV(atoi(ClientCommandsArgv(1)));
}
ConCommand fov("fov", CC_Fov, "Change players FOV");

void CC_SetModel()
{
	CBasePlayer* player = UTIL_GetCommandClient();
	// Takes exactly one argument, the model's path below models/ without its extension: "setmodel
	// crate" becomes "models/crate.mdl".
	if (!player || InMatchMode() || ClientCommandsArgc() != 2)
		return;
	// Static, so the text outlives the call, but the next setmodel overwrites it.
	static char s_modelName[256];
	Q_snprintf(s_modelName, sizeof(s_modelName), "models/%s.mdl", ClientCommandsArgv(1));
	// A client's typing must not reach the fatal error an unprecached model is
	// for code: the player is told and nothing changes.
	if (!modelinfo || modelinfo->GetModelIndex(s_modelName) < 0)
	{
		// Large enough for the longest case: 255 characters of model name and 28 of message text
		// make 283, plus the terminator.
		char text[300];
		Q_snprintf(text, sizeof(text), "setmodel: %s is not precached\n", s_modelName);
		Print(player, text);
		return;
	}
	UTIL_SetModel(player, s_modelName);
	// The collision box comes from the game rules' standing hull, set after the model so that it
	// is the size that remains. Without game rules the box stays as UTIL_SetModel left it.
	if (const ViewVectors* view = g_gameRules ? g_gameRules->GetViewVectors() : nullptr)
		UTIL_SetSize(player, view->m_vHullMin, view->m_vHullMax);
}
ConCommand setmodel("setmodel", CC_SetModel, "Changes's player's model", kCheatFlags);

void CC_Use()
{
	if (CBasePlayer* player = UTIL_GetCommandClient())
		player->SelectItem(ClientCommandsArgv(1));
}
ConCommand use("use", CC_Use, "Use a particular weapon\t\nArguments: <weapon_name>");

// Toggles between the named weapon and the one held before it. The client's
// weapon menu is closed first, so it does not reopen over the new weapon.
void SwapWeapon(const char* className)
{
	CBasePlayer* player = UTIL_GetCommandClient();
	CBaseCombatWeapon* active = player ? player->GetActiveWeapon() : nullptr;
	// A player who holds no weapon has nothing to swap from, so neither the menu nor the selection
	// is touched.
	if (!active)
		return;
	engine->ClientCommand(player->edict(), "cancelselect\n");
	// What is held now decides the direction, so no state is stored between calls: with the named
	// weapon in hand the command goes back, otherwise it selects that weapon.
	if (active->ClassMatches(className))
		player->SelectLastItem();
	else
		player->SelectItem(className);
}
void CC_PhysSwap() { SwapWeapon("weapon_physcannon"); }
void CC_BugSwap() { SwapWeapon("weapon_bugbait"); }
ConCommand phys_swap("phys_swap", CC_PhysSwap, "Automatically swaps the current weapon for the physcannon and back again.");
ConCommand bug_swap("bug_swap", CC_BugSwap, "Automatically swaps the current weapon for the bug bait and back again.",
					kCheatFlags);

void CC_Noclip()
{
	CBasePlayer* player = UTIL_GetCommandClient();
	if (!player || !ClientCommandsCheatsOn())
		return;
	// The move type is the toggle's state. Any type other than noclip, not just walking, switches
	// noclip on.
	if (player->GetMoveType() != MOVETYPE_NOCLIP)
	{
		// Detached first, so that the player flies free and is not carried along by a parent
		// entity.
		player->SetParent(nullptr);
		player->SetMoveType(MOVETYPE_NOCLIP);
		Print(player, "noclip ON\n");
		player->AddEFlags(EFLAG_NOCLIP_ACTIVE);
		return;
	}
	player->RemoveEFlags(EFLAG_NOCLIP_ACTIVE);
	player->SetMoveType(MOVETYPE_WALK);
	Print(player, "noclip OFF\n");
	// Starts as the present position, so the SetAbsOrigin at the end changes nothing for a player
	// who was not stuck.
	Vector spot = player->GetAbsOrigin();
	if (TestEntityStuck(player))
	{
		Vector forward, right, up;
		player->EyeVectors(&forward, &right, &up);
		// Tried in this order and the first success wins: ahead, right, left, up, down, and back
		// last. The directions follow the view, so looking along +x inside a crate brings the
		// player out at its far side.
		const Vector directions[] = {forward, right, -right, up, -up, -forward};
		bool found = false;
		// Steps of 1 unit, 100 at most, so each direction searches about 100 units. The assignment
		// inside the condition is intended: it keeps the result for the message after the loop.
		for (const Vector& direction : directions)
			if ((found = SlideOutOfSolid(player, direction, 1.0f, &spot)))
				break;
		if (!found)
			Msg("Can't find the world\n");
	}
	player->SetAbsOrigin(spot);
}
ConCommand noclip("noclip", CC_Noclip, "Toggle. Player becomes non-solid and flies.", kCheatFlags);

void ToggleFlag(int flag, const char* on, const char* off)
{
	CBasePlayer* player = UTIL_GetCommandClient();
	// Stricter than the other cheats: god and notarget are refused in a match game even with
	// sv_cheats on.
	if (!player || !ClientCommandsCheatsOn() || InMatchMode())
		return;
	if (player->GetFlags() & flag)
		player->RemoveFlag(flag);
	else
		player->AddFlag(flag);
	// The flag is read again after the change, so the message tells the state the player is really
	// in.
	Print(player, (player->GetFlags() & flag) ? on : off);
}
void CC_God() { ToggleFlag(FL_GODMODE, "godmode ON\n", "godmode OFF\n"); }
void CC_Notarget() { ToggleFlag(FL_NOTARGET, "notarget ON\n", "notarget OFF\n"); }
ConCommand god("god", CC_God, "Toggle. Player becomes invulnerable.", kCheatFlags);
ConCommand notarget("notarget", CC_Notarget, "Toggle. Player becomes hidden to NPCs.", kCheatFlags);

void CC_SetPos()
{
	CBasePlayer* player = UTIL_GetCommandClient();
	if (!player || !ClientCommandsCheatsOn())
		return;
	if (ClientCommandsArgc() < 3)
	{
		Print(player, "Usage:  setpos x y <z optional>\n");
		return;
	}
	// The count includes the command's name: "setpos 10 20" has 3 and keeps the present height,
	// "setpos 10 20 30" has 4 and sets it.
	Vector origin(ArgFloat(1), ArgFloat(2), ClientCommandsArgc() == 4 ? ArgFloat(3) : player->GetAbsOrigin().z);
	player->SetAbsOrigin(origin);
	// Tested after the move, and the move is not undone: the player stays inside the solid and is
	// told how to get out.
	if (TestEntityStuck(player))
		Print(player, "setpos into world, use noclip to unstick yourself!\n");
}
ConCommand setpos("setpos", CC_SetPos, "Move player to specified origin (must have sv_cheats).", kCheatFlags);

void CC_SetAng()
{
	CBasePlayer* player = UTIL_GetCommandClient();
	if (!player || !ClientCommandsCheatsOn())
		return;
	if (ClientCommandsArgc() < 3)
	{
		Print(player, "Usage:  setang pitch yaw <roll optional>\n");
		return;
	}
	// With no roll given the present roll is kept, by the same count of 4 as in setpos.
	player->SnapEyeAngles(QAngle(ArgFloat(1), ArgFloat(2), ClientCommandsArgc() == 4 ? ArgFloat(3) : player->EyeAngles().z));
}
ConCommand setang("setang", CC_SetAng, "Snap player eyes to specified pitch yaw <roll:optional> (must have sv_cheats).",
				  kCheatFlags);

void CC_HurtMe()
{
	CBasePlayer* player = UTIL_GetCommandClient();
	if (!player || !ClientCommandsCheatsOn())
		return;
	// Without an argument the damage is 10: from 100 health, "hurtme 25" leaves 75 and a plain
	// "hurtme" then leaves 65. The player is passed as the source of their own damage.
	int damage = ClientCommandsArgc() > 1 ? atoi(ClientCommandsArgv(1)) : 10;
	player->TakeDamage(CTakeDamageInfo(player, player, static_cast<float>(damage), DMG_GENERIC));
}
ConCommand hurtme("hurtme", CC_HurtMe, "Hurts the player.\n\tArguments: <health to lose>", kCheatFlags);

void CC_GroundList()
{
	if (ClientCommandsArgc() > 1)
	{
		CBaseEntity* entity = CBaseEntity::FromEdictIndex(atoi(ClientCommandsArgv(1)));
		// An index that holds no entity falls back to the world, entity 0.
		PrintGroundLinks(entity ? entity : CBaseEntity::FromEdictIndex(0));
		return;
	}
	for (CBaseEntity* entity = gEntList.FirstEnt(); entity; entity = gEntList.NextEnt(entity))
		PrintGroundLinks(entity);
	// The total comes from the link system's own count, not from adding up what PrintGroundLinks
	// answered.
	Msg("--- %i links\n", GroundLinksInUse());
}
ConCommand groundlist("groundlist", CC_GroundList, "Display ground entity list <index>");

// --- debugging ------------------------------------------------------------------------------------------

void CastRay(bool hull)
{
	CBasePlayer* player = UTIL_GetCommandClient();
	if (!player)
		return;
	Vector forward;
	player->EyeVectors(&forward);
	Vector eye = player->EyePosition();
	Vector end = eye + forward * 16384.0f;
	TraceResult trace;
	if (hull)
		UTIL_TraceHull(eye, end, Vector(-16, -16, -16), Vector(16, 16, 16), HITS_SOLID, player, 0, &trace);
	else
		UTIL_TraceLine(eye, end, HITS_SOLID, player, 0, &trace);
	// A trace that starts inside something solid is still reported, so the fraction alone does not
	// decide that nothing was hit.
	if (trace.fraction == 1.0f && !trace.startsolid && !trace.allsolid)
		return;
	CBaseEntity* hit = TraceHitEntity(trace);
	if (hit)
	{
		const Vector& origin = hit->GetAbsOrigin();
		const QAngle& angles = hit->GetAbsAngles();
		DevMsg(1, "Hit %s\nposition %.2f, %.2f, %.2f\nangles %.2f, %.2f, %.2f\n", hit->GetClassname(), origin.x,
			   origin.y, origin.z, angles.x, angles.y, angles.z);
	}
	// Both the property interface and the name it answers may be null; an empty text is printed
	// then, since null must not reach %s.
	const char* surfaceProp = physprops ? physprops->GetPropName(trace.surface.surfaceProps) : nullptr;
	DevMsg(1, "Hit: hitbox %d, hitgroup %d, physics bone %d, solid %d, surface %s, surfaceprop %s\n", trace.hitbox,
		   trace.hitgroup, trace.physicsbone, hit ? hit->GetSolid() : 0, trace.surface.name ? trace.surface.name : "",
		   surfaceProp ? surfaceProp : "");
	// Green runs from the eye to the hit, yellow 12 units out along the surface normal. With a hit
	// at x 199.9 on a face that looks towards the player, the yellow line ends at 187.9.
	DebugOverlay_Line(eye, trace.endpos, 0, 255, 0, false, 10.0f);
	DebugOverlay_Line(trace.endpos, trace.endpos + trace.plane.normal * 12.0f, 255, 255, 0, false, 10.0f);
}
void CC_CastRay() { CastRay(false); }
void CC_CastHull() { CastRay(true); }
ConCommand cast_ray("cast_ray", CC_CastRay, "Tests collision detection", kCheatFlags);
ConCommand cast_hull("cast_hull", CC_CastHull, "Tests hull collision detection", kCheatFlags);

void CC_DrawLine()
{
	// Seven counts the command's name and six coordinates. With fewer nothing is drawn and nothing
	// is said.
	if (ClientCommandsArgc() < 7)
		return;
	Vector start(ArgFloat(1), ArgFloat(2), ArgFloat(3));
	Vector end(ArgFloat(4), ArgFloat(5), ArgFloat(6));
	AddPersistentDebugLine(start, end, true, true);
}
ConCommand drawline("drawline", CC_DrawLine,
					"Draws line between two 3D Points.\n\tGreen if no collision\n\tRed is collides with "
					"something\n\tArguments: x1 y1 z1 x2 y2 z2",
					kCheatFlags);

void CC_DrawCross()
{
	if (ClientCommandsArgc() < 4)
		return;
	Vector p(ArgFloat(1), ArgFloat(2), ArgFloat(3));
	// Four lines join opposite corners of a cube 10 units wide around the point. The first runs
	// from (-5,-5,-5) to (5,5,5), relative to p.
	Vector start = p - Vector(5, 5, 5);
	Vector end = p + Vector(5, 5, 5);
	AddPersistentDebugLine(start, end, true, true);
	// Each step moves one coordinate of both ends in opposite directions, so the line always
	// passes through p. The starts are (-5,-5,-5), (5,-5,-5), (5,5,-5) and (-5,5,-5), the four
	// lower corners, so the order of the steps matters.
	start.x += 10;
	end.x -= 10;
	AddPersistentDebugLine(start, end, true, true);
	start.y += 10;
	end.y -= 10;
	AddPersistentDebugLine(start, end, true, true);
	start.x -= 10;
	end.x += 10;
	AddPersistentDebugLine(start, end, true, true);
}
ConCommand drawcross("drawcross", CC_DrawCross, "Draws a cross at the given location\n\tArguments: x y z", kCheatFlags);

void CC_TestDispatchEffect()
{
	CBasePlayer* player = UTIL_GetCommandClient();
	if (!player)
		return;
	if (ClientCommandsArgc() < 2)
	{
		Msg(" Usage: test_dispatcheffect <effect name> <distance away> <flags> <magnitude> <scale>\n ");
		Msg("\t\t defaults are: <distance 1024> <flags 0> <magnitude 0> <scale 0>\n");
		return;
	}
	// Arguments are positional: to give a scale, distance, flags and magnitude must be given too.
	// With "test_dispatcheffect name 200" only the distance changes, and the other three stay 0.
	int distance = ClientCommandsArgc() > 2 ? atoi(ClientCommandsArgv(2)) : 1024;
	int flags = ClientCommandsArgc() > 3 ? atoi(ClientCommandsArgv(3)) : 0;
	float magnitude = ClientCommandsArgc() > 4 ? ArgFloat(4) : 0.0f;
	float scale = ClientCommandsArgc() > 5 ? ArgFloat(5) : 0.0f;

	Vector forward;
	AnglesToForward(player->EyeAngles(), forward);
	Vector eye = player->EyePosition();
	TraceResult trace;
	UTIL_TraceLine(eye, eye + forward * static_cast<float>(distance), HITS_ALL, player, 0, &trace);

	CEffectData data;
	// On a surface the effect faces out along its normal. In free air it sits at the end of the
	// ray and takes the player's view angles and direction instead.
	if (trace.fraction < 1.0f)
	{
		data.m_vOrigin = trace.endpos;
		VectorToAngles(trace.plane.normal, data.m_vAngles);
		data.m_vNormal = trace.plane.normal;
	}
	else
	{
		data.m_vOrigin = trace.endpos;
		data.m_vAngles = player->EyeAngles();
		data.m_vNormal = forward;
	}
	data.m_nEntIndex = player->entindex();
	data.m_fFlags = flags;
	data.m_flMagnitude = magnitude;
	data.m_flScale = scale;
	// The name goes on as typed and is not checked here.
	DispatchEffect(ClientCommandsArgv(1), data);
}
ConCommand test_dispatcheffect("test_dispatcheffect", CC_TestDispatchEffect,
							   "Test a clientside dispatch effect.\n\tUsage: test_dispatcheffect <effect name> "
							   "<distance away> <flags> <magnitude> <scale>\n\tDefaults are: <distance 1024> <flags 0> "
							   "<magnitude 0> <scale 0>\n",
							   kCheatFlags);
} // namespace

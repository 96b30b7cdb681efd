// The base game's player commands the allies of "player_squad": the squad key
// sends them where he looks or calls them back to follow him, the HUD is told
// how many follow, and a squad sent away is asked now and then to come back.
#include <vector>

#include "brodel1/convar/convar.h"
#include "brodel1/math/collision.h"
#include "platform/engine/globalvars.h"
#include "server/ai/ai_basenpc.h"
#include "server/ai/ai_squad.h"
#include "server/entry/engine_interfaces.h"
#include "server/entry/recipientfilter.h"
#include "server/entry/usermessages.h"
#include "server/entry/util_trace.h"
#include "server/player/kr2_player.h"
#include "server/weapons/physcannon_state.h"

// Turns presses of the squad key into orders in two stages. SquadCommandKey only queues a command,
// and CommanderUpdate, which has to be called regularly, refreshes the HUD figures and later hands
// the command to CommanderExecute. That picks between following the player and a goal found by
// CommanderFindGoal, then passes the order along the allies until one has handled it for all. One
// representative's command goal stands for the whole squad when its mode is judged.
ConVar player_squad_transient_commands("player_squad_transient_commands", "1", 0x2000);
ConVar player_squad_double_tap_time("player_squad_double_tap_time", "0.25", 0);

namespace
{
enum
{
	CC_NONE = 0,
	CC_TOGGLE = 1,
	CC_FOLLOW = 2,
	CC_SEND = 3,
};
constexpr float kGoalTraceLength = 16384.0f;
constexpr unsigned int kGoalTraceMask = 0x46004003;
constexpr int kGoalTraceCollisionGroup = 3;
constexpr int kSurfaceSky = 0x4;
constexpr float kDropClearance = 24.0f;
constexpr float kDropDepth = 8192.0f;
// A goal the squad can only reach this far from where the player aimed counts as not found.
constexpr float kGoalToleranceSq = 180.0f * 180.0f;
constexpr float kAutoSummonInterval = 2.5f;

CAI_Squad* PlayerSquad() { return g_AI_SquadManager.FindSquad("player_squad"); }

// Answers null for a missing squad as well as an empty one, so callers need a single check.
CAI_BaseNPC* Representative(CAI_Squad* squad)
{
	CAI_BaseNPC* first = squad ? squad->GetFirstMember() : nullptr;
	return first ? first->GetSquadCommandRepresentative() : nullptr;
}

// Copies the members into a vector, so giving orders walks this list and not the squad's own.
std::vector<CAI_BaseNPC*> Commandables(CAI_Squad* squad)
{
	std::vector<CAI_BaseNPC*> allies;
	int it = 0;
	for (CAI_BaseNPC* npc = squad ? squad->GetFirstMember(&it) : nullptr; npc; npc = squad->GetNextMember(&it))
	{
		if (npc->IsCommandable())
			allies.push_back(npc);
	}
	return allies;
}

// Having no valid command goal is what counts as following.
bool Following(CAI_BaseNPC* representative) { return representative->GetCommandGoal() == AI_InvalidCommandGoal(); }
} // namespace

void CKR2_Player::OnRestore()
{
	BaseClass::OnRestore();
	// Makes sure the squad exists after a load, as PlayerSquad only looks it up.
	g_AI_SquadManager.FindCreateSquad("player_squad");
}

void CKR2_Player::SquadCommandKey()
{
	// The old time must be read before it is overwritten. Presses at 102.0 and 102.1 are 0.1
	// apart, under the default 0.25, so the second replaces the queued command with CC_FOLLOW.
	const float previous = m_flLastSquadCommandTime;
	m_flLastSquadCommandTime = g_engineGlobals->realtime;
	if (m_flLastSquadCommandTime - previous < player_squad_double_tap_time.GetFloat())
		m_QueuedCommand = CC_FOLLOW;
	else
		m_QueuedCommand = player_squad_transient_commands.GetBool() ? CC_SEND : CC_TOGGLE;
}

int CKR2_Player::GetNumSquadCommandables() { return static_cast<int>(Commandables(PlayerSquad()).size()); }

int CKR2_Player::GetNumSquadCommandableMedics()
{
	int medics = 0;
	for (CAI_BaseNPC* npc : Commandables(PlayerSquad()))
		medics += npc->HasCommandSpawnFlag() ? 1 : 0;
	return medics;
}

void CKR2_Player::CommanderUpdate()
{
	CAI_BaseNPC* representative = Representative(PlayerSquad());
	bool following = false;
	if (representative)
	{
		following = Following(representative);
		SetLocalData(m_KR2Local.m_iSquadMemberCount, GetNumSquadCommandables());
		SetLocalData(m_KR2Local.m_iSquadMedicCount, GetNumSquadCommandableMedics());
		SetLocalData(m_KR2Local.m_fSquadInFollowMode, following);
	}
	else
	{
		// With nobody to command the HUD gets zero members and follow mode.
		SetLocalData(m_KR2Local.m_iSquadMemberCount, 0);
		SetLocalData(m_KR2Local.m_iSquadMedicCount, 0);
		SetLocalData(m_KR2Local.m_fSquadInFollowMode, true);
	}

	// A single press waits out the double-tap time; a double tap acts at once.
	if (m_QueuedCommand != CC_NONE &&
		(m_QueuedCommand == CC_FOLLOW ||
		 g_engineGlobals->realtime - m_flLastSquadCommandTime >= player_squad_double_tap_time.GetFloat()))
	{
		// The return below keeps an automatic recall from following an order in the same update.
		CommanderExecute(m_QueuedCommand);
		m_QueuedCommand = CC_NONE;
		return;
	}
	if (representative && !following && m_CommanderUpdateTimer.Expired() && player_squad_transient_commands.GetBool())
	{
		// Rearmed before the question is put, so a refusal also waits 2.5 seconds until the next
		// one.
		m_CommanderUpdateTimer.Set(kAutoSummonInterval);
		if (representative->ShouldAutoSummon())
			CommanderExecute(CC_FOLLOW);
	}
}

void CKR2_Player::CommanderExecute(int command)
{
	CAI_Squad* squad = PlayerSquad();
	CAI_BaseNPC* representative = Representative(squad);
	if (!representative)
	{
		PlaySound("KR2Player.UseDeny");
		return;
	}

	CommanderGoal_t goal;
	bool follow = false;
	if (command == CC_TOGGLE)
		follow = !Following(representative);
	else if (command == CC_FOLLOW)
	{
		// Calling back a squad that already follows ends quietly, without the deny sound.
		if (Following(representative))
			return;
		follow = true;
	}
	if (follow)
		goal.entity = this;
	else if (!CommanderFindGoal(&goal))
	{
		PlaySound("KR2Player.UseDeny");
		return;
	}

	std::vector<CAI_BaseNPC*> allies = Commandables(squad);
	const int count = static_cast<int>(allies.size());
	// Answers true once nobody else need be asked. A move order leaves result true, so the lambda
	// answers false and the loop goes on to the next ally.
	auto order = [&](CAI_BaseNPC* npc) {
		bool result = true;
		if (goal.entity)
			result = npc->HandleCommanderUse(goal.entity, allies.data(), count);
		else if (npc->IsInPlayerSquad())
			npc->MoveOrder(goal.position, allies.data(), count);
		// False: the NPC handled the order for everyone.
		return !result;
	};

	// An NPC that is itself the goal is asked before the others. The player as goal is no NPC, so
	// first is null when calling back.
	auto* first = goal.entity && goal.entity->IsNPC() ? dynamic_cast<CAI_BaseNPC*>(goal.entity) : nullptr;
	bool handled = first && order(first);
	for (CAI_BaseNPC* npc : allies)
	{
		if (handled)
			break;
		// The NPC asked first is not asked again, and those who are not the player's allies are
		// passed over.
		if (npc == first || !npc->IsPlayerAlly())
			continue;
		handled = order(npc);
	}
}

bool CKR2_Player::CommanderFindGoal(CommanderGoal_t* goal)
{
	Vector forward;
	EyeVectors(&forward);
	const Vector eye = EyePosition();
	// An object carried with the gravity weapon is looked through.
	CTraceFilterSkipTwoEntities filter(this, PhysCannonGetHeldEntity(GetActiveWeapon()), kGoalTraceCollisionGroup);
	TraceResult trace;
	UTIL_TraceLine(eye, eye + forward * kGoalTraceLength, kGoalTraceMask, &filter, &trace);

	CAI_Squad* squad = PlayerSquad();
	CBaseEntity* hit = UTIL_EntityFromHandle(trace.m_pEnt);
	if (!trace.DidHitWorld())
	{
		for (CAI_BaseNPC* ally : Commandables(squad))
		{
			// One ally accepting the entity is enough; the goal is then the entity, and no
			// position is worked out.
			if (ally->IsValidCommandTarget(hit))
			{
				goal->entity = hit;
				return true;
			}
		}
	}
	// No orders against the sky or into nothing.
	if (trace.fraction == 1.0f || (trace.surface.flags & kSurfaceSky))
	{
		goal->position = trace.endpos;
		return false;
	}

	auto* hitNPC = hit && hit->IsNPC() ? dynamic_cast<CAI_BaseNPC*>(hit) : nullptr;
	// Aiming at an ally who takes orders means the place where he stands.
	if (hitNPC && hitNPC->IsCommandable())
		goal->position = hitNPC->GetAbsOrigin();
	else
	{
		TraceResult drop;
		// Starts 24 units off the surface, so a hit on a wall is carried down to the floor at its
		// foot: a wall at x 100 facing -x gives a start at x 76.
		const Vector start = trace.endpos + trace.plane.normal * kDropClearance;
		UTIL_TraceHull(start, trace.endpos - Vector(0, 0, kDropDepth), Vector(-16, -16, 0), Vector(16, 16, 0), 0x400B,
					   this, 0, &drop);
		// If the hull has no room at the start, the aimed point itself is used.
		goal->position = drop.startsolid ? trace.endpos : drop.endpos;
	}

	CAI_BaseNPC* representative = Representative(squad);
	if (!representative)
		return false;
	// Kept because the next call writes the reachable spot over goal->position, and the two are
	// compared.
	const Vector target = goal->position;
	if (!representative->FindNearestValidGoalPos(target, &goal->position))
		return false;
	// Squares are compared to save a root. A spot 100 and 140 units off along two axes gives
	// 29600, under 32400, and passes; 150 and 150 gives 45000 and is refused.
	return (target - goal->position).LengthSqr() < kGoalToleranceSq;
}

void CKR2_Player::InputOnSquadMemberKilled(InputData&)
{
	CSingleUserRecipientFilter user(this);
	// The message has no body; its reliable arrival at this one player is all it tells.
	user.MakeReliable();
	UserMessageBegin(user, "SquadMemberDied");
	MessageEnd();
}

// The player's orders to his squad of citizens: who answers for the squad, the
// follow and move orders, the one command point members on a move order
// follow, and when a squad sent away comes back by itself.
#include <algorithm>
#include <cfloat>
#include <cmath>
#include <cstdio>
#include <cstring>
#include <vector>

#include "brodel1/convar/convar.h"
#include "platform/brodel0/dbg.h"
#include "platform/engine/globalvars.h"
#include "platform/engine/random.h"
#include "platform/quenlib/qstrings.h"
#include "server/ai/ai_default_ids.h"
#include "server/ai/ai_squad.h"
#include "server/animation/basecombatweapon.h"
#include "server/entity/entitylist.h"
#include "server/entity/pointentity.h"
#include "server/entry/createentity.h"
#include "server/entry/debugoverlay.h"
#include "server/entry/entityfactory.h"
#include "server/entry/server_clock.h"
#include "server/entry/util.h"
#include "server/entry/engine_interfaces.h"
#include "server/entry/util.h"
#include "server/npc_allies/npc_citizen.h"
#include "server/player/kr2_classes.h"
#include "server/player/player.h"

// Turns the player's orders into follow targets for squad members. MoveOrder records a goal,
// restarts the auto-summon timer and notes where the player stood, while HandleCommanderUse clears
// the goal and makes the player the followed entity again. UpdateCommandPointFollowing then brings
// the follow behaviour into line with the stored goal, creating and moving the shared point as
// needed. ShouldAutoSummon reads the timer and anchor left by MoveOrder and only answers yes or
// no, so the recall itself is up to its caller.
ConVar player_squad_autosummon_time("player_squad_autosummon_time", "5");
// Both tolerances are multiplied by 12 before they are compared with world units: 20 becomes 240
// and 10 becomes 120.
ConVar player_squad_autosummon_move_tolerance("player_squad_autosummon_move_tolerance", "20");
ConVar player_squad_autosummon_player_tolerance("player_squad_autosummon_player_tolerance", "10");
ConVar player_squad_autosummon_time_after_combat("player_squad_autosummon_time_after_combat", "8");
ConVar player_squad_autosummon_debug("player_squad_autosummon_debug", "0");
extern ConVar ai_citizen_debug_commander;

namespace
{
bool SinglePlayerGame() { return g_engineGlobals && g_engineGlobals->maxClients == 1; }

constexpr int CAPS_OUTSIDE_TRANSITION_INPUT = 0x8;
constexpr int FORMATION_FOLLOW_PLAYER = 0;
constexpr int FORMATION_COMMAND_POINT = 3;
constexpr int DEBUG_COMMANDER_OVERLAY = 0x1000;
constexpr float REPRESENTATIVE_LIFETIME = 2.0f;
// Kept squared so that it compares directly with LengthSqr: within 120 units of the goal counts as
// arrived.
constexpr float ARRIVED_AT_GOAL_SQR = 120.0f * 120.0f;

const char* const kCommandPointClass = "info_target_command_point";

// The squad's representative, chosen at most every two seconds for the whole class; not saved.
struct
{
	// A handle instead of a pointer, so a citizen removed while cached reads back as null.
	EHANDLE citizen;
	float chosenAt = 0.0f;
	bool chosen = false;
} SquadRepresentativeCache;

struct RepresentativeCandidate
{
	CNPC_Citizen* citizen;
	bool seesPlayer;
	float distSqr;
};

// One that sees the player before one that does not, then the nearer.
int CompareSquadRepresentatives(const RepresentativeCandidate& a, const RepresentativeCandidate& b)
{
	if (a.seesPlayer != b.seesPlayer)
		return a.seesPlayer ? -1 : 1;
	// Negative when a is nearer. The difference of the squared distances is truncated toward zero,
	// so 100.9 against 100.2 gives 0 and counts as a tie.
	return static_cast<int>(a.distSqr - b.distSqr);
}

bool SummonDebug() { return player_squad_autosummon_debug.GetBool(); }

CBaseEntity* FindCommandPointEntity() { return gEntList.FindEntityByClassname(nullptr, kCommandPointClass); }

// Reads the current parameters back first, so that only the formation changes and the other follow
// settings survive.
void SetFormation(CAI_FollowBehavior& follow, int formation)
{
	AI_FollowParams_t params = follow.GetFollowParams();
	params.formation = formation;
	follow.SetFollowParams(params);
}
} // namespace

// "info_target_command_point": where the members on a move order go. The citizens make it themselves.
class CCommandPoint : public CPointEntity
{
public:
	QV_CLASS(CCommandPoint, CPointEntity);
	DATA_DECLARE();

	CCommandPoint()
	{
		// The count is shared by all instances; a second point is reported but still created.
		if (++CommandPointCount > 1)
			DevMsg("WARNING: More than one citizen command point present\n");
	}
	~CCommandPoint() override { --CommandPointCount; }

	// The point does not travel to the next level. It asks for the OutsideTransition input
	// instead, and once that has arrived it is also left out of the save.
	int ObjectCaps() override
	{
		int caps = (BaseClass::ObjectCaps() & ~CAPS_ACROSS_TRANSITION) | CAPS_OUTSIDE_TRANSITION_INPUT;
		if (m_bOutsideTransition)
			caps |= CAPS_DONT_SAVE;
		return caps;
	}

	void InputOutsideTransition(InputData&);

	bool m_bOutsideTransition = false;
	static int CommandPointCount;
};

int CCommandPoint::CommandPointCount = 0;

DATA_BEGIN(CCommandPoint)
DATA_INPUTFUNC(FIELD_VOID, "OutsideTransition", InputOutsideTransition)
DATA_END()

QV_ENTITY_FACTORY(info_target_command_point, CCommandPoint);

// Calls back the members that still hold a move order, since the point they follow is about to be
// dropped. Members without an order are left as they are.
void CCommandPoint::InputOutsideTransition(InputData&)
{
	if (!SinglePlayerGame())
		return;
	// Set before the squad and player checks, so the point stays out of the save even when there
	// is nobody to call back.
	m_bOutsideTransition = true;
	CBasePlayer* player = UTIL_GetLocalPlayer();
	CAI_Squad* squad = g_AI_SquadManager.FindSquad("player_squad");
	if (!squad || !player)
		return;
	// Members are collected first, so the squad's iterator is finished before any order runs.
	std::vector<CAI_BaseNPC*> members;
	int iterator = 0;
	for (CAI_BaseNPC* member = squad->GetFirstMember(&iterator); member; member = squad->GetNextMember(&iterator))
		members.push_back(member);
	for (CAI_BaseNPC* member : members)
	{
		const Vector& goal = member->GetCommandGoal();
		// FLT_MAX on all three axes means the member has no command goal.
		if (goal.x == FLT_MAX && goal.y == FLT_MAX && goal.z == FLT_MAX)
			continue;
		// Called back without a word.
		const bool gagged = (member->m_spawnflags & SF_NPC_GAG) != 0;
		// The gag is added, and later removed, only if the member did not have it already; one set
		// beforehand stays.
		if (!gagged)
			member->AddSpawnFlags(SF_NPC_GAG);
		CAI_BaseNPC* allies[1] = {member};
		// MoveOrder has dropped the player as follow target, so this call takes the start-follow
		// branch and not the one that stops a follower.
		member->HandleCommanderUse(player, allies, 1);
		if (!gagged)
			member->RemoveSpawnFlags(SF_NPC_GAG);
	}
}


bool CNPC_Citizen::IsFollowingCommandPoint()
{
	CBaseEntity* target = m_FollowBehavior.GetFollowedEntity();
	return target && target->ClassMatches(kCommandPointClass);
}

bool CNPC_Citizen::IsCommandable() { return !(m_spawnflags & SF_CITIZEN_NOT_COMMANDABLE) && IsInPlayerSquad(); }

// True only for a citizen already in the squad who is still heading for the player or a command
// point. ShouldAutoSummon uses it to tell a member under way from one that has stopped.
bool CNPC_Citizen::CanJoinPlayerSquad()
{
	if (!SinglePlayerGame() || !IsInPlayerSquad())
		return false;
	CBaseEntity* target = m_FollowBehavior.GetFollowedEntity();
	if (!target || !(target->IsPlayer() || IsFollowingCommandPoint()))
		return false;
	// Still on its way: the follow behaviour runs one of its moving schedules.
	return m_FollowBehavior.IsHeadingToFollowGoal();
}

void CNPC_Citizen::OnMoveOrder() { SetReadinessLevel(AIRL_MEDIUM, false, false); }

void CNPC_Citizen::OnMoveToCommandGoalFailed()
{
	// With the goal gone, the next UpdateCommandPointFollowing lets go of the point and returns
	// the member to the player.
	ClearCommandGoal();
	SpeakSquadCommandResponse("TLK_COMMAND_FAILED");
}

// Returns the citizen who answers for the squad, not the point entity, or null if this citizen is
// outside the squad or no member is commandable. The choice is shared, so whichever member asks
// first decides for the others.
CAI_BaseNPC* CNPC_Citizen::FindCommandPoint()
{
	if (!SinglePlayerGame() || !IsInPlayerSquad())
		return nullptr;
	auto* cached = dynamic_cast<CNPC_Citizen*>(SquadRepresentativeCache.citizen.Get());
	// A choice made at 10.0 s serves until 12.0 s, provided that citizen still exists and is in
	// the squad. One that merely stops being commandable is noticed only when the choice expires.
	if (SquadRepresentativeCache.chosen && Now() - SquadRepresentativeCache.chosenAt <= REPRESENTATIVE_LIFETIME &&
		cached && cached->IsInPlayerSquad())
		return cached;
	SquadRepresentativeCache.chosen = true;
	SquadRepresentativeCache.chosenAt = Now();
	// Cleared before the early returns, so a failed search leaves no old choice behind. An empty
	// result is not reused either: the next call searches again.
	SquadRepresentativeCache.citizen = nullptr;
	CBasePlayer* player = UTIL_GetLocalPlayer();
	CAI_Squad* squad = GetSquad();
	if (!player || !squad)
		return nullptr;

	std::vector<RepresentativeCandidate> candidates;
	int iterator = 0;
	for (CAI_BaseNPC* member = squad->GetFirstMember(&iterator); member; member = squad->GetNextMember(&iterator))
	{
		auto* citizen = dynamic_cast<CNPC_Citizen*>(member);
		if (!citizen || !citizen->IsCommandable())
			continue;
		candidates.push_back({citizen, citizen->HasCondition(COND_SEE_PLAYER),
							  (citizen->GetAbsOrigin() - player->GetAbsOrigin()).LengthSqr()});
	}
	if (candidates.empty())
		return nullptr;
	// Distances truncate to whole units, which no strict order forbids ties of: a stable sort keeps the squad's order.
	std::stable_sort(candidates.begin(), candidates.end(),
					 [](const RepresentativeCandidate& a, const RepresentativeCandidate& b) {
						 return CompareSquadRepresentatives(a, b) < 0;
					 });
	SquadRepresentativeCache.citizen = candidates.front().citizen;
	return candidates.front().citizen;
}

// Works as a toggle: a member not following the player is called to him, one already following is
// stopped. Every path returns true, including a null or non-player target, which changes nothing.
bool CNPC_Citizen::HandleCommanderUse(CBaseEntity* target, CAI_BaseNPC**, int)
{
	if (!target || !target->IsPlayer())
		return true;
	CBaseEntity* followed = m_FollowBehavior.GetFollowedEntity();
	if (followed != target)
	{
		ClearFollowTarget();
		// Without this, the next UpdateCommandPointFollowing would see the old goal and send the
		// member back to the point.
		ClearCommandGoal();
		m_AssaultBehavior.m_AssaultCue = 0;
		m_AssaultBehavior.m_bHitRallyPoint = false;
		m_AssaultBehavior.m_bHitAssaultPoint = false;
		m_FollowBehavior.SetFollowTarget(target);
		// Undoes the command point formation, which would otherwise stay in the follow parameters.
		SetFormation(m_FollowBehavior, FORMATION_FOLLOW_PLAYER);
		SpeakSquadCommandResponse("TLK_STARTFOLLOW");
		m_OnFollowOrder.FireOutput(this, this, 0.0f);
	}
	else
	{
		m_FollowBehavior.SetFollowTarget(nullptr);
		SpeakSquadCommandResponse("TLK_STOPFOLLOW");
	}
	return true;
}

// Expects to be called on each ordered member with the same allies list, so that all of them work
// out the same speaker and just one answers. It starts no walking itself;
// UpdateCommandPointFollowing does that from the stored goal.
void CNPC_Citizen::MoveOrder(const Vector& goal, CAI_BaseNPC** allies, int count)
{
	CBasePlayer* player = SinglePlayerGame() ? UTIL_GetLocalPlayer() : nullptr;
	if (!player)
		return;
	m_AutoSummonTimer.Set(player_squad_autosummon_time.GetFloat());
	// The anchor is where the player stood when giving the order, not the goal; ShouldAutoSummon
	// measures his movement from it.
	m_vAutoSummonAnchor = player->GetAbsOrigin();

	if (GetRunningBehavior() == &m_StandoffBehavior)
		m_StandoffBehavior.SetStandoffGoalPosition(goal);
	// Only an assault caught between its rally point and its assault point is abandoned.
	if (m_AssaultBehavior.m_bHitRallyPoint && !m_AssaultBehavior.m_bHitAssaultPoint)
	{
		m_AssaultBehavior.m_AssaultCue = 0;
		m_AssaultBehavior.m_bHitRallyPoint = false;
		m_AssaultBehavior.m_bHitAssaultPoint = false;
		ClearSchedule();
	}

	// The squad member nearest the player speaks. Null entries and outsiders are skipped, the
	// earlier entry wins a tie, and if nobody qualifies the order goes unanswered.
	CAI_BaseNPC* speaker = nullptr;
	float nearest = FLT_MAX;
	for (int i = 0; i < count; ++i)
	{
		if (!allies[i] || !allies[i]->IsInPlayerSquad())
			continue;
		const float dist = (allies[i]->GetAbsOrigin() - player->GetAbsOrigin()).Length();
		if (dist < nearest)
		{
			nearest = dist;
			speaker = allies[i];
		}
	}
	// A member already on the command point keeps following it, because a new order only moves
	// that point.
	if (m_FollowBehavior.GetFollowedEntity() && !IsFollowingCommandPoint())
		ClearFollowTarget();
	if (speaker == this)
	{
		char extra[128];
		// Distances are rounded to whole units: a goal 400 ahead of the player, with the speaker
		// 100 to his side, gives 400 and 412.
		std::snprintf(extra, sizeof(extra), "commandpoint_dist_to_player:%.0f,commandpoint_dist_to_npc:%.0f",
					  (goal - player->GetAbsOrigin()).Length(), (goal - GetAbsOrigin()).Length());
		SpeakSquadCommandResponse("TLK_COMMANDED", extra);
	}
	m_OnStationOrder.FireOutput(this, this, 0.0f);
	SetCommandGoal(goal);
	SetCondition(COND_RECEIVED_ORDERS);
	OnMoveOrder();
}

// Can run repeatedly, as it acts only on a mismatch. Outside the squad the point is dropped, with
// a goal the point is followed, and without one the player is.
void CNPC_Citizen::UpdateCommandPointFollowing()
{
	if (!SinglePlayerGame())
		return;
	if (!IsInPlayerSquad())
	{
		if (IsFollowingCommandPoint())
			ClearFollowTarget();
		return;
	}
	if (HasCommandGoal())
	{
		// All members share this entity and each moves it to its own goal, so members with
		// different goals would drag it back and forth.
		CBaseEntity* point = FindCommandPointEntity();
		if (!point)
		{
			DevMsg("**\nVERY BAD THING\nCommand point vanished! Creating a new one\n**\n");
			point = CreateEntityByName(kCommandPointClass);
		}
		if (!point)
			return;
		if (m_FollowBehavior.GetFollowedEntity() != point)
		{
			m_FollowBehavior.SetFollowTarget(point);
			SetFormation(m_FollowBehavior, FORMATION_COMMAND_POINT);
		}
		// The limit is squared, so the point moves only when it is more than 0.1 units off.
		if ((point->GetAbsOrigin() - GetCommandGoal()).LengthSqr() > 0.01f)
			UTIL_SetOrigin(point, GetCommandGoal(), false);
		return;
	}
	if (IsFollowingCommandPoint())
		ClearFollowTarget();
	CBasePlayer* player = UTIL_GetLocalPlayer();
	if (player && m_FollowBehavior.GetFollowedEntity() != player)
	{
		DevMsg("Expected to be following player, but not\n");
		m_FollowBehavior.SetFollowTarget(player);
		SetFormation(m_FollowBehavior, FORMATION_FOLLOW_PLAYER);
	}
}

// Decides in three stages: wait until the member has arrived and the timer has run out, find a
// reason to recall, then let recent combat veto it. It has a side effect, since waiting for
// arrival restarts the timer.
bool CNPC_Citizen::ShouldAutoSummon()
{
	if (!SinglePlayerGame() || !IsFollowingCommandPoint() || !IsInPlayerSquad())
		return false;
	CBasePlayer* player = UTIL_GetLocalPlayer();
	if (!player)
		return false;
	const Vector playerPos = player->GetAbsOrigin();
	const Vector& goal = GetCommandGoal();
	const float movedSqr = (playerPos - m_vAutoSummonAnchor).LengthSqr();
	const float moveTolerance = player_squad_autosummon_move_tolerance.GetFloat() * 12.0f;
	const float arriveTolerance = player_squad_autosummon_player_tolerance.GetFloat() * 12.0f;
	const float summonTime = player_squad_autosummon_time.GetFloat();

	// While the member is still walking and the player is within 2400 units of the anchor by
	// default, each call restarts the timer, so the five seconds effectively count from arrival.
	if (movedSqr < (10.0f * moveTolerance) * (10.0f * moveTolerance) &&
		(goal - GetAbsOrigin()).LengthSqr() > ARRIVED_AT_GOAL_SQR && CanJoinPlayerSquad())
	{
		m_AutoSummonTimer.Set(summonTime);
		if (SummonDebug())
			DevMsg("Waiting for arrival before initiating autosummon logic\n");
		return false;
	}
	if (!m_AutoSummonTimer.Expired())
		return false;

	// GetNext is the moment the timer ran out. With the default of 5, the long wait is over more
	// than 10 s after that, or 15 s after the timer was set.
	const float sinceTimer = Now() - m_AutoSummonTimer.GetNext();
	bool summon = sinceTimer > 2.0f * summonTime;
	if (summon && SummonDebug())
		DevMsg("Auto summoning squad: long time (%f)\n", sinceTimer + summonTime);

	// Within 12 units of the anchor the player counts as not having moved, and only the long wait
	// recalls the squad: 9.5 s past the timer is too early, 10.5 s is enough.
	if (movedSqr <= 144.0f)
	{
		if (!summon)
			return false;
	}
	else if (!summon)
	{
		// Tests a spot at the player's view height above the goal, not the goal on the floor.
		const bool visible = player->FVisiblePoint(goal + player->GetViewOffset(), 0x4081);
		// The player has walked up to the point: over 24 units from the anchor and within 120 of
		// the goal. The anchor must itself lie more than 120 from the goal, or a squad sent close
		// by would be recalled after a few steps.
		if (visible && movedSqr > 576.0f && (playerPos - goal).LengthSqr() < arriveTolerance * arriveTolerance &&
			(m_vAutoSummonAnchor - goal).LengthSqr() > arriveTolerance * arriveTolerance)
		{
			summon = true;
			if (SummonDebug())
				DevMsg("Auto summoning squad: player close to command point (%f)\n", (goal - GetAbsOrigin()).Length());
		}
		else if (movedSqr > (2.0f * moveTolerance) * (2.0f * moveTolerance))
		{
			// Past 480 units by default the recall no longer depends on whether the point is in
			// sight.
			summon = true;
			if (SummonDebug())
				DevMsg("Auto summoning squad: player very far from anchor (%f)\n", std::sqrt(movedSqr));
			// From 2400 units on, this skips the combat check below. A recall for the long wait
			// does not pass through here and can still be vetoed.
			if (movedSqr >= (10.0f * moveTolerance) * (10.0f * moveTolerance))
				return true;
		}
		else if (movedSqr > moveTolerance * moveTolerance && !visible)
		{
			// Between 240 and 480 units the point must also be out of sight: 424 units away behind
			// a wall recalls the squad, 300 with a clear view does not.
			summon = true;
			if (SummonDebug())
				DevMsg("Auto summoning squad: player far from anchor (%f)\n", std::sqrt(movedSqr));
		}
		else
		{
			return false;
		}
	}

	// Recent fighting against the player, his squad or a vital ally keeps the squad where it was sent.
	const float combatWindow = player_squad_autosummon_time_after_combat.GetFloat();
	for (CAI_BaseNPC* npc : CAI_BaseNPC::AllNPCs())
	{
		CBaseEntity* enemy = npc ? npc->GetEnemy() : nullptr;
		if (!enemy || npc->IsInPlayerSquad())
			continue;
		// An enemy last seen more than 8 s ago by default no longer counts, except for a proto
		// sniper, which counts for as long as it has an enemy.
		if (!IsProtoSniper(npc) && Now() - npc->GetEnemyLastTimeSeen() > combatWindow)
			continue;
		bool revokes = false;
		if (npc->CanBeAnEnemyOf(player) && enemy == player)
			revokes = true;
		else if (npc->CanBeAnEnemyOf(this) && enemy->IsNPC())
		{
			auto* enemyNPC = dynamic_cast<CAI_BaseNPC*>(enemy);
			// Applies when the threatened NPC shares this citizen's squad or is a vital ally; one
			// without a squad can only match as a vital ally.
			revokes = (enemyNPC && enemyNPC->GetSquad() && enemyNPC->GetSquad() == GetSquad()) ||
					  enemy->Classify() == CLASS_VITAL_ALLY;
		}
		if (revokes)
		{
			if (SummonDebug())
				DevMsg("Auto summon REVOKED: Combat recent \n");
			return false;
		}
	}
	return true;
}

int CNPC_Citizen::TranslateSchedule(int scheduleType)
{
	// The citizen's own translation comes first, and zero means it has none.
	if (const int own = TranslateCitizenSchedule(scheduleType))
		return own;
	// On a move order the citizen holds where it was sent instead of closing in; now and then it fires from there.
	// A mortar crew is the exception: it is hidden from, as any companion does.
	if (HasCommandGoal() && !IsManningMortar(GetEnemy()))
	{
		switch (scheduleType)
		{
		case SCHED_CHASE_ENEMY: return SCHED_STANDOFF;
		case SCHED_MOVE_TO_WEAPON_RANGE:
		case SCHED_ESTABLISH_LINE_OF_FIRE:
		{
			CBaseCombatWeapon* weapon = GetActiveWeapon();
			// The coin is tossed only for a weapon with a range attack, and before sight and
			// ammunition are checked, so reordering these tests changes how many random numbers
			// are drawn. The attack goes through TranslateSchedule again to pick up the citizen's
			// own translation.
			if (weapon && (weapon->CapabilitiesGet() & bits_CAP_WEAPON_RANGE_ATTACK1) && EngineRandomInt(0, 1) == 1 &&
				HasCondition(COND_SEE_ENEMY) && !HasCondition(COND_NO_PRIMARY_AMMO))
				return TranslateSchedule(SCHED_RANGE_ATTACK1);
			return SCHED_STANDOFF;
		}
		default: break;
		}
	}
	return BaseClass::TranslateSchedule(scheduleType);
}

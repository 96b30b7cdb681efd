// Keeping the player in line while the world is pre-criminal: warnings, the
// shove, the chase (by this officer or a fellow who can answer) and the walk
// back to the post; and the staged arrest a squad gives up once resisted.
#include <cmath>
#include <vector>

#include "brodel1/math/mathlib.h"
#include "platform/engine/globalvars.h"
#include "platform/engine/random.h"
#include "server/ai/ai_memory.h"
#include "server/ai/ai_squad.h"
#include "server/ai_navigation/ai_motor.h"
#include "server/entry/engine_interfaces.h"
#include "server/entry/server_clock.h"
#include "server/entry/util.h"
#include "server/npc/npc_metropolice.h"
#include "server/player/gamerules.h"
#include "server/player/player.h"

namespace
{
// Shared by the sight tests on the player and on fellow officers, so that all of them are judged
// alike.
constexpr int kSightMask = 0x4081;
// Closer than this (squared, between origins) a visible player is too close.
constexpr float kTooCloseSq = 42.0f * 42.0f;
// Nearer than this (squared, between centres) the player is watched.
constexpr float kNearSq = 16384.0f;
// A plain distance between centres, unlike the squared limits around it; exactly 512 is already
// too far.
constexpr float kCallForHelpRange = 512.0f;
// 100 units squared, measured from where the enemy stood when the arrest stored its position.
constexpr float kArrestRunAwaySq = 10000.0f;

const char* const kBackUpGroups[] = {"METROPOLICE_BACK_UP_A", "METROPOLICE_BACK_UP_B", "METROPOLICE_BACK_UP_C"};

CBasePlayer* SinglePlayer() { return UTIL_GetLocalPlayer(); }
} // namespace

// Each warning raises the count up to 3, where it stays. The first is only a look and a line; from
// the second on the baton is wanted too. SelectSchedule sees that wish as a difference from the
// stick's state.
void CNPC_MetroPolice::IssueWarning()
{
	if (CBasePlayer* player = SinglePlayer())
	{
		AddLookTargetEntity(player, 0.8f, 5.0f);
		if (m_nNumWarnings < 3)
			++m_nNumWarnings;
		if (m_nNumWarnings > 1)
		{
			SetTarget(player);
			RequestBatonState(true);
		}
	}
	// PreschedulePlayerNearness may not ask for the baton to be lowered before this time, so it
	// stays up 2 to 4 seconds even if the player steps back at once.
	m_flBatonDebounceTime = Now() + EngineRandomFloat(2.0f, 4.0f);
	m_Sentences.Speak(kBackUpGroups[EngineRandomInt(0, 2)], 1, SENTENCE_NOT_GAGGED);
	m_bKeepFacingPlayer = true;
}

int CNPC_MetroPolice::IssueWarningAndShove()
{
	IssueWarning();
	// Ends a running chase; otherwise SelectSchedule would go back to chasing once the shove is
	// over.
	m_flChasePlayerTime = 0.0f;
	return SCHED_METROPOLICE_SHOVE;
}

// Use by the player counts as a provocation only for a calm officer outside a script. The first
// two uses bring a warning; the third, and every later one while the count stays at 3, also starts
// a chase.
void CNPC_MetroPolice::PrecriminalUse(CBaseEntity* activator, CBaseEntity*, UseMode, float)
{
	if (m_bInAScript || GetState() == NPC_STATE_SCRIPT)
		return;
	if (activator && GetRelationshipDisposition(activator) == 1)
		return;
	if (GetState() != NPC_STATE_IDLE && GetState() != NPC_STATE_ALERT)
		return;
	if (IsPlayerTreatedAsCriminal())
		return;
	IssueWarning();
	if (m_nNumWarnings == 3)
		StartPlayerChase();
}

// Looks for an officer who may chase, beginning with this one. If he may not, he keeps facing the
// player and the search moves to a fellow he can see, who can see the player and is near enough.
// From there it goes on in the same way until somebody answers or nobody is left.
void CNPC_MetroPolice::StartPlayerChase()
{
	if (!g_gameRules || g_gameRules->IsMultiplayer())
		return;
	CBasePlayer* player = SinglePlayer();
	if (!player)
		return;
	// Officers that were candidates once are not asked again, so that a ring of officers who all see one
	// another (and none of whom may answer) ends the search.
	std::vector<CNPC_MetroPolice*> tried;
	CNPC_MetroPolice* candidate = this;
	while (candidate)
	{
		tried.push_back(candidate);
		if (!candidate->m_bInAScript && candidate->GetState() != NPC_STATE_SCRIPT &&
			(candidate->m_spawnflags & SF_METROPOLICE_ALLOWED_TO_RESPOND))
		{
			// The post is stored only when none is held, so a second chase begun on the way back
			// does not turn some spot along the road into the post.
			if (!candidate->HasPreChaseOrigin())
			{
				candidate->m_vecPreChaseOrigin = candidate->GetAbsOrigin();
				candidate->m_flPreChaseYaw = candidate->GetAbsAngles().y;
			}
			// SelectSchedule picks the chase while this time lies ahead and the state is combat,
			// so both are set together with the enemy.
			candidate->m_flChasePlayerTime = Now() + EngineRandomFloat(3.0f, 7.0f);
			candidate->SetEnemy(player);
			candidate->SetState(NPC_STATE_COMBAT);
			candidate->UpdateEnemyMemory(player, player->GetAbsOrigin());
			return;
		}
		candidate->m_bKeepFacingPlayer = true;
		CNPC_MetroPolice* next = nullptr;
		for (CAI_BaseNPC* npc : CAI_BaseNPC::AllNPCs())
		{
			// The first fellow in list order is taken, not the nearest.
			if (next)
				break;
			// Being in a script is not tested here. Such a fellow can be chosen, is turned down at
			// the head of the loop, and the search goes on from him.
			auto* fellow = dynamic_cast<CNPC_MetroPolice*>(npc);
			if (!fellow || fellow == candidate || fellow->Classify() != CLASS_ID ||
				!fellow->ClassMatches("npc_metropolice") || !(fellow->m_spawnflags & SF_METROPOLICE_ALLOWED_TO_RESPOND))
				continue;
			bool seen = false;
			for (CNPC_MetroPolice* earlier : tried)
				seen = seen || earlier == fellow;
			if (seen)
				continue;
			if (!candidate->FVisible(fellow, kSightMask) || !fellow->FVisible(player, kSightMask))
				continue;
			if ((fellow->WorldSpaceCenter() - candidate->WorldSpaceCenter()).Length() >= kCallForHelpRange)
				continue;
			next = fellow;
		}
		candidate = next;
	}
}

// Taking the arrest flag from every member keeps ChooseNewEnemySchedule from starting another
// arrest, and the condition breaks off the arrest schedules already running. An officer without a
// squad does nothing here.
void CNPC_MetroPolice::SignalSquadResistance()
{
	CAI_Squad* squad = GetSquad();
	if (!squad)
		return;
	int it = 0;
	for (CAI_BaseNPC* member = squad->GetFirstMember(&it, true); member; member = squad->GetNextMember(&it, true))
	{
		member->RemoveSpawnFlags(SF_METROPOLICE_ARREST_ENEMY);
		member->NetworkStateChanged();
		member->SetCondition(COND_METROPOLICE_ENEMY_RESISTING_ARREST);
	}
}

int CNPC_MetroPolice::NumSquadMembersArresting()
{
	CAI_Squad* squad = GetSquad();
	if (!squad)
		return 0;
	int count = 0;
	int it = 0;
	for (CAI_BaseNPC* member = squad->GetFirstMember(&it, true); member; member = squad->GetNextMember(&it, true))
		if (member->IsCurSchedule(SCHED_METROPOLICE_ARREST_ENEMY) ||
			member->IsCurSchedule(SCHED_METROPOLICE_WARN_AND_ARREST_ENEMY))
			++count;
	return count;
}

void CNPC_MetroPolice::GatherPlayerProximity()
{
	CBasePlayer* player = SinglePlayer();
	if (!player)
		return;
	// Standing on the officer skips the distance and sight tests. The hits go back to 0 because
	// three of them, with a post stored, would stop SelectSchedule from answering with a shove.
	if (player->GetGroundEntity() == this)
	{
		m_iNumPlayerHits = 0;
		SetCondition(COND_METROPOLICE_PLAYER_TOO_CLOSE);
		return;
	}
	const float distanceSq = (player->GetAbsOrigin() - GetAbsOrigin()).LengthSqr();
	if (distanceSq >= kTooCloseSq || !FVisible(player, kSightMask))
	{
		ClearCondition(COND_METROPOLICE_PLAYER_TOO_CLOSE);
		// Hits are forgotten only when the last attack is more than 3 seconds old, so stepping out
		// of reach for a moment does not wipe them.
		if (Now() - m_flLastAttackTime > 3.0f)
			m_iNumPlayerHits = 0;
		m_bPlayerTooClose = false;
		return;
	}
	// SelectSchedule repeats this test before it shoves: after three hits with a post stored,
	// closeness alone no longer brings a shove.
	if (m_iNumPlayerHits < 3 || !HasPreChaseOrigin())
		SetCondition(COND_METROPOLICE_PLAYER_TOO_CLOSE);
}

void CNPC_MetroPolice::PreschedulePlayerNearness()
{
	if (IsPlayerTreatedAsCriminal())
		return;
	CBasePlayer* player = SinglePlayer();
	if (!player)
		return;
	const bool near = (player->WorldSpaceCenter() - WorldSpaceCenter()).LengthSqr() < kNearSq;
	if (near)
	{
		m_bPlayerIsNear = true;
		AddLookTargetEntity(player, 0.75f, 5.0f);
		// Needs three warnings, one more than IssueWarning itself does. The baton time is pushed
		// on at every pass while the player is near, so the lowering below starts to count when he
		// leaves.
		if (!m_PolicingBehavior.IsEnabled() && m_nNumWarnings > 2)
		{
			m_flBatonDebounceTime = Now() + EngineRandomFloat(2.5f, 4.0f);
			SetTarget(player);
			RequestBatonState(true);
		}
		return;
	}
	if (!m_PolicingBehavior.IsEnabled() && Now() > m_flBatonDebounceTime)
		RequestBatonState(false);
	m_bKeepFacingPlayer = false;
}

// Running out of time, or having no enemy, completes the task instead of failing it, so the
// schedule goes on to its next step.
void CNPC_MetroPolice::RunArrestTask(const ScheduleTask* task)
{
	CBaseEntity* enemy = GetEnemy();
	if (!enemy || Now() >= m_flTaskCompletionTime)
	{
		TaskComplete();
		return;
	}
	if (task->iTask == TASK_METROPOLICE_LEAD_ARREST_ENEMY)
	{
		CAI_Squad* squad = GetSquad();
		int speaking = 0;
		if (squad)
		{
			int it = 0;
			for (CAI_BaseNPC* m = squad->GetFirstMember(&it, true); m; m = squad->GetNextMember(&it, true))
				++speaking;
		}
		// The leader stops waiting once every member he counted is in an arrest schedule. Without
		// a squad both numbers are 0, so the wait ends at once.
		if (NumSquadMembersArresting() == speaking)
		{
			TaskComplete();
			return;
		}
		// The task is left unfinished here: the condition that SignalSquadResistance sets
		// interrupts the schedule.
		if ((enemy->GetAbsOrigin() - m_vSavePosition).LengthSqr() > kArrestRunAwaySq)
		{
			SpeakSentence(METROPOLICE_SENTENCE_HES_RUNNING);
			SignalSquadResistance();
			return;
		}
	}
	CAI_Motor* motor = GetMotor();
	// A new turn is considered only when the last one is finished, and only if the enemy is 45
	// degrees or more off, so the officer does not fidget after small movements.
	if (std::fabs(AngleDifference(motor->GetIdealYaw(), GetLocalAngles().y)) <= 0.006f)
	{
		const float yaw = CalcIdealYaw(enemy->EyePosition());
		if (std::fabs(AngleDifference(yaw, GetLocalAngles().y)) >= 45.0f)
		{
			motor->SetIdealYawToTargetWithNoise(enemy->EyePosition(), 0.0f);
			TurnInPlace();
		}
	}
	motor->UpdateYaw();
}

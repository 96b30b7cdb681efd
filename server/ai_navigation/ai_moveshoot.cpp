/*
 * Lets an NPC fire, reload and face its enemy while it follows a path. StartShootWhileMove decides
 * whether the NPC qualifies, and RunShootWhileMove does nothing while that answer is no. Otherwise
 * each run settles on an enemy, switches the movement activity between plain and aimed, and fires
 * when the NPC's shot regulator agrees. m_bMovingAndShooting stays set from the first shot until
 * EndShootWhileMove closes the burst.
 */
#include "server/ai_navigation/ai_moveshoot.h"

#include "platform/engine/globalvars.h"
#include "server/ai/ai_basenpc.h"
#include "server/ai/ai_default_ids.h"
#include "server/ai_navigation/ai_motor.h"
#include "server/ai_navigation/ai_navigator.h"
#include "server/ai_navigation/ai_utils.h"
#include "server/animation/basecombatweapon.h"
#include "server/entry/engine_interfaces.h"
#include "server/entry/server_clock.h"
#include "shared/animation/activities.h"
#include "shared/entity/entity_consts.h"

namespace
{
// The activity as this NPC with its weapon plays it, with the model's fallbacks.
int Translated(CAI_BaseNPC* npc, int activity) { return npc->TranslateActivity(activity); }

bool HasSequenceFor(CAI_BaseNPC* npc, int activity)
{
	return npc->SelectWeightedSequence(Translated(npc, activity)) >= 0;
}

constexpr float kAimChangeShotDelay = 0.3f;
constexpr float kEnemyFacingTime = 0.8f;
constexpr float kGoalEnemyFacingTime = 0.2f;
// Reloading on the move is worth it only with this much route left.
constexpr float kMinPathTimeToReload = 1.0f;
} // namespace

DATA_BEGIN_PLAIN(CAI_MoveAndShootOverlay)
DATA_FIELD(m_bMovingAndShooting, FIELD_BOOLEAN)
DATA_FIELD(m_bNoShootWhileMove, FIELD_BOOLEAN)
DATA_FIELD(m_initialDelay, FIELD_FLOAT)
DATA_END()

CAI_ShotRegulator& CAI_MoveAndShootOverlay::Regulator() const { return GetOuter()->GetShotRegulator(); }

// Both aimed gaits are required, since SetAimingMovement may swap either one in.
bool CAI_MoveAndShootOverlay::HasAimedMovement() const
{
	CAI_BaseNPC* npc = GetOuter();
	return HasSequenceFor(npc, ACT_WALK_AIM) && HasSequenceFor(npc, ACT_RUN_AIM);
}

void CAI_MoveAndShootOverlay::StartShootWhileMove()
{
	CAI_BaseNPC* npc = GetOuter();
	// Only NPCs that can shoot on the move (capability 0x40) ever try.
	if (npc->HasCapabilityBit6() && npc->GetState() != NPC_STATE_SCRIPT && npc->GetActiveWeapon() &&
		HasAimedMovement())
	{
		Regulator().FireNoEarlierThan(Now() + m_initialDelay);
		m_bNoShootWhileMove = false;
		return;
	}
	m_bNoShootWhileMove = true;
}

// True does not mean a shot is possible: an NPC out of ammunition still aims if its enemy is
// alive, in range and visible, which is how RunShootWhileMove gets to its reload branch.
bool CAI_MoveAndShootOverlay::CanAimAtEnemy()
{
	CAI_BaseNPC* npc = GetOuter();
	if (!npc->m_bConditionsGathered && npc->GetEnemy())
		npc->GatherEnemyConditions(npc->GetEnemy());
	if (npc->HasCondition(COND_CAN_RANGE_ATTACK1))
		return true;
	return !(npc->HasCondition(COND_ENEMY_DEAD) || npc->HasCondition(COND_TOO_FAR_TO_ATTACK) ||
			 npc->HasCondition(COND_ENEMY_TOO_FAR) || npc->HasCondition(COND_ENEMY_OCCLUDED));
}

void CAI_MoveAndShootOverlay::SetAimingMovement(bool aim)
{
	CAI_Navigator* navigator = GetOuter()->GetNavigator();
	const int activity = navigator->GetMovementActivity();
	int changed = activity;
	if (aim)
		changed = activity == ACT_WALK ? ACT_WALK_AIM : activity == ACT_RUN ? ACT_RUN_AIM : activity;
	else
		changed = activity == ACT_WALK_AIM ? ACT_WALK : activity == ACT_RUN_AIM ? ACT_RUN : activity;
	// Must return before the delay below: this runs on each pass with an enemy, and renewing the
	// 0.3 seconds every time would keep pushing the next shot away. Activities other than walk and
	// run also end here unchanged.
	if (changed == activity)
		return;
	Regulator().FireNoEarlierThan(Now() + kAimChangeShotDelay);
	navigator->SetMovementActivity(changed);
}

void CAI_MoveAndShootOverlay::RunShootWhileMove()
{
	if (m_bNoShootWhileMove)
		return;
	CAI_BaseNPC* npc = GetOuter();
	if (!npc->GetEnemy() || npc->GetEnemy()->GetLifeState() != LIFESTATE_ALIVE)
	{
		if (CBaseEntity* best = npc->BestEnemy())
		{
			npc->SetEnemy(best);
			npc->SetState(NPC_STATE_COMBAT);
		}
		else
		{
			npc->ClearAttackConditions();
		}
	}
	// Comes after the enemy choice, so a dead enemy is replaced even when there is no active goal.
	if (!npc->GetNavigator()->IsGoalActive())
		return;

	if (CBaseEntity* enemy = npc->GetEnemy())
	{
		const bool aim = CanAimAtEnemy();
		SetAimingMovement(aim);
		if (!aim)
		{
			EndShootWhileMove();
			return;
		}
		CBaseCombatWeapon* weapon = npc->GetActiveWeapon();
		// While the reload gesture plays, the NPC neither fires nor starts a second reload, but
		// still turns to the enemy.
		if (!npc->HasActivityLayer(Translated(npc, ACT_GESTURE_RELOAD)) && weapon)
		{
			if (npc->HasCondition(COND_CAN_RANGE_ATTACK1))
			{
				// A rest interval ends the burst, so the next shot has to pass the
				// CanBeUsedAsAFriend check again; later shots of a burst skip it.
				if (Regulator().IsInRestInterval())
				{
					EndShootWhileMove();
				}
				else if (Regulator().ShouldShoot() &&
						 (m_bMovingAndShooting || npc->CanBeUsedAsAFriend()))
				{
					m_bMovingAndShooting = true;
					npc->OnRangeAttack1();
					npc->AddGesture(Translated(npc, ACT_GESTURE_RANGE_ATTACK1));
					weapon->SetIdealActivity(npc->Weapon_TranslateActivity(ACT_RANGE_ATTACK1), 0.0f);
				}
			}
			else if (npc->HasCondition(COND_NO_PRIMARY_AMMO) &&
					 npc->GetNavigator()->GetPathTimeToGoal() > kMinPathTimeToReload &&
					 HasSequenceFor(npc, ACT_GESTURE_RELOAD))
			{
				npc->AddGesture(Translated(npc, ACT_GESTURE_RELOAD));
			}
		}
		npc->GetMotor()->AddFacingTarget(enemy, npc->GetEnemyLKP(), 1.0f, kEnemyFacingTime);
		return;
	}
	if (CBaseEntity* goalEnemy = npc->GetGoalEnemy())
		npc->GetMotor()->AddFacingTarget(goalEnemy, goalEnemy->GetAbsOrigin(), 1.0f, kGoalEnemyFacingTime);
}

bool CAI_MoveAndShootOverlay::EndShootWhileMove()
{
	if (!m_bMovingAndShooting)
		return false;
	// A rest already under way is left to run out; only a burst cut short, such as by losing the
	// aim, resets the regulator.
	if (!Regulator().IsInRestInterval())
		Regulator().Reset(false);
	m_bMovingAndShooting = false;
	return GetOuter()->OnFriendUsed();
}

// The citizen at a mounted gun and under inspection: the gunner's behaviour it
// carries and when that behaviour or following the player gives way to the
// other, and its answers to a scanner's inspection and to being hit by
// something the player threw.
#include <cmath>

#include "platform/engine/globalvars.h"
#include "server/ai/ai_class_schedules.h"
#include "server/entry/engine_interfaces.h"
#include "server/ai/ai_default_ids.h"
#include "server/entry/server_clock.h"
#include "server/npc/npc_scanner.h"
#include "server/npc_allies/npc_citizen.h"
#include "server/weapons/func_tank.h"

namespace
{
constexpr float INSPECTION_REST = 120.0f;
constexpr float GUN_LEASH_SQR = 540.0f * 540.0f;

// Whether an interaction is the one asked for; ids not handed out yet (0) never match.
bool Is(int interaction, int id) { return id > 0 && interaction == id; }
} // namespace

int CNPC_Citizen::CitizenActivity(const char* name) { return AI_DeclarePrivateActivity(name); }

bool CNPC_Citizen::CreateBehaviors()
{
	if (!BaseClass::CreateBehaviors())
		return false;
	AddBehavior(&m_FuncTankBehavior);
	return true;
}

void CNPC_Citizen::OnChangeRunningBehavior(CAI_BehaviorBase* oldBehavior, CAI_BehaviorBase* newBehavior)
{
	// Behind a mounted gun the readiness stances make no sense.
	if (newBehavior == &m_FuncTankBehavior)
		m_bReadinessCapable = false;
	else if (oldBehavior == &m_FuncTankBehavior)
		m_bReadinessCapable = CanAimStimulated();
	BaseClass::OnChangeRunningBehavior(oldBehavior, newBehavior);
}

bool CNPC_Citizen::ShouldBehaviorsRun(CAI_BehaviorBase* behavior)
{
	if (behavior == &m_FollowBehavior)
	{
		// A gun close to where it would follow to: it stays on the gun.
		CFuncTank* tank = m_FuncTankBehavior.GetFuncTank();
		const AI_FollowNavInfo_t& goal = m_FollowBehavior.m_FollowNavGoal;
		if (tank && m_FuncTankBehavior.CanSelectSchedule() &&
			(tank->WorldSpaceCenter() - goal.position).Length() <= 2.0f * goal.tolerance)
			return false;
	}
	else if (behavior == &m_FuncTankBehavior)
	{
		CBaseEntity* followed = m_FollowBehavior.GetFollowedEntity();
		if (IsInPlayerSquad() && m_FuncTankBehavior.IsMounted() && followed &&
			(followed->GetAbsOrigin() - GetAbsOrigin()).LengthSqr() > GUN_LEASH_SQR)
			return false;
	}
	return BaseClass::ShouldBehaviorsRun(behavior);
}

bool CNPC_Citizen::ShouldIgnorePlayerPush()
{
	CFuncTank* tank = m_FuncTankBehavior.IsMounted() ? m_FuncTankBehavior.GetFuncTank() : nullptr;
	return tank && !(tank->m_spawnflags & SF_TANK_CANCONTROL);
}

bool CNPC_Citizen::HandleInteraction(int interactionType, void* data, CBaseCombatCharacter* sourceEntity)
{
	if (Is(interactionType, CNPC_CScanner::g_interactionScannerInspectBegin))
	{
		m_fNextInspectTime = Now() + INSPECTION_REST;
		Vector toScanner = sourceEntity ? sourceEntity->WorldSpaceCenter() - WorldSpaceCenter() : Vector(0, 0, 0);
		NormalizeVector(toScanner);
		Vector facing;
		GetVectors(&facing, nullptr, nullptr);
		m_nInspectActivity =
			CitizenActivity(DotProduct(toScanner, facing) < 0.0f ? "ACT_CIT_STARTLED" : "ACT_CIT_BLINDED");
		SetCondition(COND_CIT_START_INSPECTION);
		return true;
	}
	if (Is(interactionType, CNPC_CScanner::g_interactionScannerInspectWait))
	{
		m_nInspectActivity = CitizenActivity("ACT_CIT_HANDSUP");
		SetSchedule(SCHED_CITIZEN_PLAY_INSPECT_ACTIVITY);
		return true;
	}
	if (Is(interactionType, CNPC_CScanner::g_interactionScannerInspectEnd))
	{
		SetSchedule(SCHED_IDLE_WANDER);
		return true;
	}
	if (Is(interactionType, InteractionHitByPlayerThrownObject()))
	{
		if (MayRespondToPlayer())
			Speak("TLK_PLYR_PHYSATK");
		return true;
	}
	return BaseClass::HandleInteraction(interactionType, data, sourceEntity);
}

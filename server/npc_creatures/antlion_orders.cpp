// Orders an antlion takes: following an entity on a short leash, fighting its
// way to a position, running to bug bait, fleeing thumpers and physics danger
// along hint nodes, and the repellants that keep antlions out of an area.
#include <algorithm>
#include <cmath>
#include <vector>

#include "brodel1/convar/convar.h"
#include "brodel1/math/collision.h"
#include "brodel1/math/mathlib.h"
#include "platform/engine/globalvars.h"
#include "server/entry/engine_interfaces.h"
#include "platform/engine/random.h"
#include "server/ai_navigation/ai_hint.h"
#include "server/ai_navigation/ai_hull.h"
#include "server/ai_navigation/ai_navigator.h"
#include "server/effects/soundent.h"
#include "server/entity/entitylist.h"
#include "server/entry/debugoverlay.h"
#include "server/entry/entityfactory.h"
#include "server/entry/server_clock.h"
#include "server/entry/util_trace.h"
#include "server/npc_creatures/antlion_repellant.h"
#include "server/npc_creatures/antlion_template_maker.h"
#include "server/npc_creatures/npc_antlion.h"
#include "shared/animation/activities.h"

// FindFightGoalPoint reads two values of this: 3 draws the traces of each try, and 1 marks the
// last spot tried when the search fails.
extern ConVar g_debug_antlion;

namespace
{
constexpr unsigned int kAntlionOrdersNpcSolid = 0x0202400B;

// The server-wide list of enabled repellants, in the order they were enabled.
std::vector<EHANDLE>& Repellants()
{
	// Being local to the function, the list is built on first use, whatever order the program's
	// globals are set up in.
	static std::vector<EHANDLE> list;
	return list;
}
} // namespace

// --- the follow behaviour -------------------------------------------------------------------------------------------

CAI_AntlionFollowBehavior::CAI_AntlionFollowBehavior()
	: CAI_FollowBehavior([] {
		  // The base constructor needs the parameters before this class's own body can run, so
		  // they are put together in the initialiser.
		  AI_FollowParams_t params;
		  params.formation = 2;
		  return params;
	  }())
{
}

bool CAI_AntlionFollowBehavior::IsFarFromFollowed()
{
	CBaseEntity* target = m_hFollowTarget.Get();
	// Squared lengths are compared, which spares a square root: the limit of 350 units becomes
	// 122500. Without a target the answer is false.
	return target && (GetOuter()->GetAbsOrigin() - target->GetAbsOrigin()).LengthSqr() > 350.0f * 350.0f;
}

// Having an enemy is enough to stop the following, so a fight comes before the leash.
bool CAI_AntlionFollowBehavior::CanFollowEntity() { return m_hFollowTarget.Get() && !GetOuter()->GetEnemy(); }

// --- orders ---------------------------------------------------------------------------------------------------------

void CNPC_Antlion::SetFollowTarget(CBaseEntity* target)
{
	m_FollowBehavior.SetFollowTarget(target);
	// The antlion keeps its own handle besides the behaviour's. SetMoveState empties the
	// behaviour's target for a fight and fills it again from this handle when the following
	// resumes.
	m_hFollowTarget = target;
	m_flObeyFollowTime = Now() + 5.0f;
	SetCondition(COND_ANTLION_RECEIVED_ORDERS);
	// The sound plays at most about once a second, however quickly orders arrive. Clearing the
	// target with null counts as an order too.
	if (m_flNextAcknowledgeTime < Now())
	{
		EmitSound("NPC_Antlion.Distracted");
		m_flNextAcknowledgeTime = Now() + 1.0f;
	}
}

// This stores the goal but leaves the move state alone. ChooseMoveSchedule heads for the goal only
// while the state is ANTLION_MOVE_FIGHT_TO_GOAL. Null clears the goal.
void CNPC_Antlion::SetFightTarget(CBaseEntity* target)
{
	m_hFightGoalTarget = target;
	SetCondition(COND_ANTLION_RECEIVED_ORDERS);
}

// Brings the follow behaviour into line with the new state. For following, the follow target must
// already be set, because it is read here; states other than the two below change nothing but
// m_MoveState.
void CNPC_Antlion::SetMoveState(int state)
{
	m_MoveState = state;
	if (state == ANTLION_MOVE_FOLLOW)
	{
		m_FollowBehavior.SetFollowTarget(m_hFollowTarget.Get());
		m_flSuppressFollowTime = 0.0f;
	}
	else if (state == ANTLION_MOVE_FIGHT_TO_GOAL)
	{
		m_FollowBehavior.SetFollowTarget(nullptr);
		// This holds off ShouldResumeFollow, so the antlion has time to fight at its goal. An
		// order at time 100 with a draw of 12 allows no return to following before 112.
		m_flSuppressFollowTime = Now() + static_cast<float>(EngineRandomInt(10, 15));
	}
}

void CNPC_Antlion::InputFightToPosition(InputData& data)
{
	if (GetLifeState() != LIFESTATE_ALIVE)
		return;
	const char* name = data.value.String();
	CBaseEntity* target = gEntList.FindEntityByName(nullptr, name, data.pActivator, this);
	// A name that matches nothing leaves the present orders as they are.
	if (!target)
		return;
	SetFightTarget(target);
	// With the follow target gone, ShouldResumeFollow keeps answering false, so the antlion is not
	// drawn off its goal once the suppression runs out.
	SetFollowTarget(nullptr);
}

void CNPC_Antlion::InputStopFightToPosition(InputData&) { SetFightTarget(nullptr); }

// Asking has a side effect: if an enemy is all that stands in the way, the next chance is put off
// by 5 to 10 seconds.
bool CNPC_Antlion::ShouldResumeFollow()
{
	if (!IsAllied() || m_MoveState == ANTLION_MOVE_FOLLOW || !m_hFollowTarget.Get() ||
		m_flSuppressFollowTime > Now())
		return false;
	if (!GetEnemy())
		return true;
	m_flSuppressFollowTime = Now() + static_cast<float>(EngineRandomInt(5, 10));
	return false;
}

// Decides when walking after the target is hopeless, so that ChooseMoveSchedule burrows instead. A
// target in sight is not too far at whatever distance.
bool CNPC_Antlion::FollowTargetTooFar()
{
	if (m_FollowBehavior.HasCondition(CAI_FollowBehavior::COND_FOLLOW_TARGET_VISIBLE))
		return false;
	CBaseEntity* target = m_hFollowTarget.Get();
	if (!target)
		return false;
	const Vector delta = WorldSpaceCenter() - target->WorldSpaceCenter();
	// The distance is the sum of the x and y gaps, with height left out. Gaps of 1000 and 800 make
	// 1800, which lies in the band from 1500 to 3000 where only failed or unreachable following
	// counts as too far.
	const float distance = std::fabs(delta.x) + std::fabs(delta.y);
	if (distance < 1500.0f)
		return false;
	if (distance > 3000.0f)
		return true;
	return m_FollowBehavior.m_nFailedFollowAttempts > 0 || m_FollowBehavior.IsFollowedUnreachable();
}

int CNPC_Antlion::ChooseMoveSchedule()
{
	// The resume check comes first, so a switch back to following takes effect in this same call.
	// SCHED_NONE at the end means that the orders ask for no move now.
	if (ShouldResumeFollow())
	{
		SetMoveState(ANTLION_MOVE_FOLLOW);
		TellSpawnerFollowing();
	}
	if (m_MoveState == ANTLION_MOVE_FOLLOW)
	{
		if (!m_FollowBehavior.CanSelectSchedule())
			return SCHED_NONE;
		if (FollowTargetTooFar())
			return SCHED_ANTLION_BURROW_AWAY;
		// The behaviour has to be the current one before the base class selects a schedule, so
		// that the selection runs with following in charge.
		ChangeBehaviorTo(&m_FollowBehavior);
		return BaseClass::SelectSchedule();
	}
	if (m_MoveState == ANTLION_MOVE_FIGHT_TO_GOAL)
	{
		CBaseEntity* target = m_hFightGoalTarget.Get();
		if (!target)
			return SCHED_NONE;
		const Vector delta = WorldSpaceCenter() - target->GetAbsOrigin();
		// Within 256 units, all three gaps added up, he counts as having arrived: gaps of 100, 100
		// and 56 just qualify.
		if (std::fabs(delta.x) + std::fabs(delta.y) + std::fabs(delta.z) <= 256.0f)
			return SCHED_NONE;
		Vector point;
		if (FindFightGoalPoint(target->GetAbsOrigin(), &point))
		{
			m_vSavePosition = point;
			return SCHED_ANTLION_RUN_TO_FIGHT_GOAL;
		}
	}
	return SCHED_NONE;
}

// Looks for a standing place short of the goal, on the antlion's side of it. The point is written
// only when the result is true.
bool CNPC_Antlion::FindFightGoalPoint(const Vector& goal, Vector* point)
{
	if (m_spawnflags & SF_ANTLION_USE_GROUNDCHECKS)
	{
		*point = goal;
		return true;
	}
	Vector direction = goal - GetAbsOrigin();
	NormalizeVector(direction);
	Vector right, up;
	VectorToBasis(direction, right, up);
	const Vector mins = AI_HullMins(GetHullType());
	const Vector maxs = AI_HullMaxs(GetHullType());
	const bool draw = g_debug_antlion.GetInt() == 3;
	Vector tried = goal;
	for (int attempt = 0; attempt < 3; ++attempt)
	{
		const int back = EngineRandomInt(64, 128);
		const int aside = EngineRandomInt(-128, 128);
		// Each try backs off from the goal and shifts sideways. From the origin to a goal at
		// (1000, 0, 0), a draw of 100 back and 50 aside gives a spot at x 900, 50 units off the
		// line.
		tried = goal - direction * static_cast<float>(back) + right * static_cast<float>(aside);
		TraceResult rise;
		// The hull first rises up to 64 units and is then dropped 128, so ground up to 64 units
		// above or below the tried spot can be found. A hull that starts inside something solid
		// ends the try.
		UTIL_TraceHull(tried, tried + Vector(0, 0, 64), mins, maxs, kAntlionOrdersNpcSolid, this, 0, &rise);
		if (rise.startsolid)
		{
			if (draw)
				DebugOverlay_Box(tried, mins, maxs, 255, 0, 0, 0, 5.0f);
			continue;
		}
		if (draw)
			DebugOverlay_Line(tried, rise.endpos, 0, 255, 0, false, 5.0f);
		TraceResult drop;
		UTIL_TraceHull(rise.endpos, rise.endpos - Vector(0, 0, 128), mins, maxs, kAntlionOrdersNpcSolid, this, 0, &drop);
		if (draw)
			DebugOverlay_Line(rise.endpos, drop.endpos, 255, 255, 0, false, 5.0f);
		// A fraction of 1 means that the drop met no floor, so the spot hangs over a ledge and
		// another is drawn.
		if (drop.fraction < 1.0f)
		{
			if (draw)
				DebugOverlay_Box(drop.endpos, mins, maxs, 255, 0, 0, 0, 5.0f);
			*point = drop.endpos;
			return true;
		}
	}
	if (g_debug_antlion.GetInt() == 1)
		DebugOverlay_Box(tried, Vector(-32, -32, -32), Vector(32, 32, 32), 255, 255, 0, 0, 5.0f);
	return false;
}

bool CNPC_Antlion::GetPathToBugbait()
{
	if (!m_bHasHeardSound)
	{
		TaskFail("No remembered bug bait sound to run to!");
		return false;
	}
	Vector point;
	if (!FindFightGoalPoint(m_vecHeardSound, &point))
	{
		TaskFail("Antlion failed to find path to bugbait position\n");
		return false;
	}
	AI_NavGoal_t goal(GOALTYPE_LOCATION, point, ACT_ANTLION_RUN_AGITATED, 200.0f, 0);
	if (!GetNavigator()->SetGoal(goal, 4))
	{
		// When the exact point is refused, the node nearest to it will do.
		AI_NavGoal_t nearest(GOALTYPE_LOCATION_NEAREST_NODE, point, ACT_ANTLION_RUN_AGITATED, 200.0f, 0);
		if (!GetNavigator()->SetGoal(nearest, 1))
		{
			TaskFail("Antlion failed to find path to bugbait position\n");
			return false;
		}
	}
	// The first goal may have been refused before the second was accepted, and a failure left over
	// from it must not end the task.
	ClearCondition(COND_TASK_FAILED);
	ReserveJumpStartNode();
	return true;
}

bool CNPC_Antlion::GetFleePathFromSound(int soundType)
{
	CSound* sound = RememberedSound(soundType);
	if (!sound || sound->SoundType() != soundType)
	{
		TaskFail("Unable to find thumper sound!");
		return false;
	}
	// Both capability bits are off only while the route is being sought, so that it cannot rely on
	// them. Each return from here on has to call restore first.
	CapabilitiesRemove(0x2);
	if (!(m_spawnflags & SF_ANTLION_USE_GROUNDCHECKS))
		CapabilitiesRemove(0x80);
	// Gives back only what this antlion is entitled to: the first bit stays off when jumping is
	// disabled, and the second was never taken from one that uses ground checks.
	auto restore = [this]() {
		if (!m_bDisableJump)
			CapabilitiesAdd(0x2);
		if (!(m_spawnflags & SF_ANTLION_USE_GROUNDCHECKS))
			CapabilitiesAdd(0x80);
	};

	Vector away = GetAbsOrigin() - sound->GetSoundOrigin();
	NormalizeVector(away);

	CHintCriteria criteria;
	criteria.SetHintType(HINT_ANTLION_THUMPER_FLEE_POINT);
	criteria.SetFlags(bits_HINT_NODE_NEAREST);
	criteria.AddIncludePosition(WorldSpaceCenter(), 2500.0f);
	// A flee hint near the antlion is the first choice. If there is none, or its goal is refused,
	// the code below makes up a point instead.
	if (CAI_Hint* hint = CAI_HintManager::FindHint(this, criteria))
	{
		AI_NavGoal_t goal(GOALTYPE_LOCATION, hint->GetPosition(GetHullType()), ACT_ANTLION_RUN_AGITATED, 128.0f);
		if (GetNavigator()->SetGoal(goal))
		{
			hint->Lock(this);
			hint->Unlock(2.0f);
			GetNavigator()->SetArrivalActivity(ACT_ANTLION_DISTRACT_ARRIVED);
			// On arrival he turns round to face where the sound came from.
			GetNavigator()->SetArrivalDirection(-away);
			restore();
			return true;
		}
	}

	QAngle angles;
	VectorToAngles(away, angles);
	const float yaw = (angles.y + static_cast<float>(EngineRandomInt(-20, 20))) * (3.14159265f / 180.0f);
	const Vector way(std::cos(yaw), std::sin(yaw), 0.0f);
	// The point is measured from the sound, not from the antlion. A volume of 1000 puts it 1032 to
	// 1064 units out, so it lies beyond that figure whichever way he was standing.
	const Vector point = sound->GetSoundOrigin() +
						 way * static_cast<float>(sound->Volume() + EngineRandomInt(32, 64)) + Vector(0, 0, 8);
	AI_NavGoal_t goal(GOALTYPE_LOCATION, point, ACT_ANTLION_RUN_AGITATED, 512.0f);
	const bool accepted = GetNavigator()->SetGoal(goal);
	if (accepted)
	{
		GetNavigator()->SetArrivalActivity(ACT_ANTLION_DISTRACT_ARRIVED);
		GetNavigator()->SetArrivalDirection(-away);
	}
	restore();
	return accepted;
}

// The spawner that made this antlion learns it is following now.
void CNPC_Antlion::TellSpawnerFollowing()
{
	// An antlion with no owner, or one owned by something else, has nobody to tell.
	if (auto* maker = dynamic_cast<CAntlionTemplateMaker*>(GetOwnerEntity()))
		maker->SetChildMoveState(ANTLION_MOVE_FOLLOW);
}

// --- repellants -----------------------------------------------------------------------------------------------------

DATA_BEGIN(CAntlionRepellant)
DATA_KEYFIELD(m_flRepelRadius, FIELD_FLOAT, "repelradius")
DATA_FIELD(m_bEnabled, FIELD_BOOLEAN)
DATA_INPUTFUNC(FIELD_VOID, "Enable", InputEnable)
DATA_INPUTFUNC(FIELD_VOID, "Disable", InputDisable)
DATA_END()

QV_ENTITY_FACTORY(point_antlion_repellant, CAntlionRepellant);

// The handle leaves the list with its repellant, so ListedCount does not go on counting it.
CAntlionRepellant::~CAntlionRepellant() { RemoveFromList(); }

void CAntlionRepellant::Spawn()
{
	BaseClass::Spawn();
	m_bEnabled = true;
	AddToList();
}

void CAntlionRepellant::OnRestore()
{
	BaseClass::OnRestore();
	// Only the flag is saved, not the list, so a restored repellant has to enter itself again.
	if (m_bEnabled)
		AddToList();
}

void CAntlionRepellant::InputEnable(InputData&)
{
	m_bEnabled = true;
	AddToList();
}

void CAntlionRepellant::InputDisable(InputData&)
{
	m_bEnabled = false;
	RemoveFromList();
}

void CAntlionRepellant::AddToList()
{
	std::vector<EHANDLE>& list = Repellants();
	const EHANDLE self(this);
	// Spawn and a later Enable input both come here, and a repellant must be listed only once.
	if (std::find(list.begin(), list.end(), self) == list.end())
		list.push_back(self);
}

void CAntlionRepellant::RemoveFromList()
{
	std::vector<EHANDLE>& list = Repellants();
	const EHANDLE self(this);
	// If it is not on the list nothing is erased, so disabling twice does no harm.
	list.erase(std::remove(list.begin(), list.end(), self), list.end());
}

bool CAntlionRepellant::IsPositionRepellantFree(const Vector& position)
{
	for (const EHANDLE& handle : Repellants())
	{
		auto* repellant = static_cast<CAntlionRepellant*>(handle.Get());
		if (!repellant)
			continue;
		const float radius = repellant->GetRepelRadius();
		// The comparison is strict: with a radius of 100, a position exactly 100 units away is
		// free. A radius of 0 repels nothing.
		if ((repellant->GetAbsOrigin() - position).LengthSqr() < radius * radius)
			return false;
	}
	return true;
}

int CAntlionRepellant::ListedCount() { return static_cast<int>(Repellants().size()); }

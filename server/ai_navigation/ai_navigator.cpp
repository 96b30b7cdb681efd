#include "server/ai_navigation/ai_navigator.h"

#include "server/ai/ai_basenpc.h"


AI_NavGoal_t::AI_NavGoal_t(GoalType_t type_, const Vector& dest_, int activity_, float tolerance_, int flags_,
						   CBaseEntity* target_)
	: type(type_), dest(dest_), activity(activity_), tolerance(tolerance_), flags(flags_), target(target_)
{
}

bool CAI_Navigator::SetGoal(const AI_NavGoal_t& goal, int flags)
{
	if (flags & AIN_CLEAR_PREVIOUS_STATE)
		ClearGoal();
	// Without a node graph no route can be built: the goal is kept so the NPC can say where it meant to go.
	m_Goal = goal;
	if (goal.activity != -1)
		m_MovementActivity = goal.activity;
	return false;
}

bool CAI_Navigator::SetRandomGoal(float, const Vector&) { return false; }

bool CAI_Navigator::SetWanderGoal(float, float) { return false; }

bool CAI_Navigator::SetVectorGoal(const Vector& direction, float distance, float minTolerance, bool fromCurrentGoal)
{
	m_VectorGoalRequests.push_back({direction, distance, minTolerance, fromCurrentGoal});
	return false;
}

bool CAI_Navigator::SetRadialGoal(const Vector&, float) { return false; }

bool CAI_Navigator::UpdateGoalPos(const Vector& goal)
{
	m_Goal.dest = goal;
	return false;
}

void CAI_Navigator::ClearGoal()
{
	m_Goal = AI_NavGoal_t();
	m_hArrivalTarget = nullptr;
	m_vArrivalDirection.Init(0, 0, 0);
	m_flStoppingDistance = 0.0f;
}

bool CAI_Navigator::StopMoving(bool)
{
	ClearGoal();
	return true;
}

#include "server/ai_navigation/ai_navigator.h"

#include "brodel1/math/collision.h"
#include "platform/brodel0/dbg.h"
#include "server/ai/ai_basenpc.h"
#include "server/ai_navigation/ai_hull.h"
#include "server/ai_navigation/ai_network.h"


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

bool CAI_Navigator::CanFitAtNode(int nodeId, unsigned int mask) const
{
	CAI_Node* node = m_pNetwork ? m_pNetwork->GetNode(nodeId) : nullptr;
	if (!m_pNetwork)
	{
		DevMsg("CanFitAtNode() called with no network!\n");
		return false;
	}
	CAI_BaseNPC* npc = GetOuter();
	if (!node || !npc)
		return false;
	const int hull = npc->GetHullType();
	const Vector position = node->GetPosition(hull);
	CAI_MoveProbe* probe = npc->GetMoveProbe();
	const bool standsOnSomething = node->GetType() == NODE_GROUND ||
								   (node->GetType() == NODE_CLIMB && (node->GetInfo() & 0x1d));
	if (standsOnSomething && !probe->CheckStandPosition(position, mask))
		return false;
	auto fits = [&](const Vector& at) {
		TraceResult trace;
		probe->TraceHull(at, at, AI_HullMins(hull), AI_HullMaxs(hull), mask, &trace);
		return !trace.startsolid && trace.fraction == 1.0f;
	};
	return fits(position) || fits(position + Vector(0, 0, npc->GetMoveConstantA()));
}

float CAI_Navigator::MovementCost(int moveKinds, const Vector& start, const Vector& end) const
{
	float cost = (end - start).Length();
	if (moveKinds == bits_CAP_MOVE_JUMP_BIT || moveKinds == bits_CAP_MOVE_CLIMB_BIT)
		cost *= 2.0f;
	if (CAI_BaseNPC* npc = GetOuter())
		npc->MovementCost(moveKinds, start, end, &cost);
	return cost;
}

/*
 * Works out what one straight move may do in the coming think. MoveCalc wraps MoveCalcRaw, which
 * probes ahead through MoveCalcDirect and then offers the outcome in turn to the movement sink's
 * callbacks and to the steering solver; the first to claim it ends the chain. The goal is both
 * input and output: its direction, facing, distances and traces may come back changed. A clear
 * long probe is remembered between thinks in m_flFullDirectTimeout and m_LastMoveGoal, so that a
 * short probe is enough while the goal stays the same. SetDelegate has to run before the first
 * MoveCalc, because MoveCalcDirect calls a move illegal without a probe.
 */
#include "server/ai_navigation/ai_localnavigator.h"

#include <algorithm>
#include <cmath>

#include "brodel1/convar/convar.h"
#include "brodel1/math/mathlib.h"
#include "platform/brodel0/dbg.h"
#include "platform/engine/globalvars.h"
#include "server/ai/ai_basenpc.h"
#include "server/ai_navigation/ai_motor.h"
#include "server/ai_navigation/ai_planesolver.h"
#include "server/entry/debugoverlay.h"
#include "server/entry/engine_interfaces.h"
#include "server/entry/server_clock.h"
#include "server/entry/util_shared.h"

namespace
{
ConVar ai_debug_directnavprobe("ai_debug_directnavprobe", "0");
ConVar ai_no_steer("ai_no_steer", "0");

// Seconds for which a clear long probe stands in for a new one.
constexpr float kFullProbeReuse = 0.25f;
constexpr int SF_NPC_NO_STEER = 0x10;
} // namespace

DATA_BEGIN_PLAIN(CAI_LocalNavigator)
DATA_END()

CAI_LocalNavigator::CAI_LocalNavigator(CAI_BaseNPC* outer)
	: CAI_Component(outer), m_pPlaneSolver(new CAI_SteerSolver(outer))
{
}

CAI_LocalNavigator::~CAI_LocalNavigator() { delete m_pPlaneSolver; }

bool CAI_LocalNavigator::VectorsAreEqual(const Vector& a, const Vector& b, float tolerance)
{
	return std::fabs(a.x - b.x) <= tolerance && std::fabs(a.y - b.y) <= tolerance && std::fabs(a.z - b.z) <= tolerance;
}

void CAI_LocalNavigator::SetDelegate(IAI_MovementSink* sink)
{
	CAI_ProxyMovementSink::Init(sink);
	m_pMoveProbe = GetOuter()->GetMoveProbe();
}

void CAI_LocalNavigator::ResetMoveCalculations()
{
	// A timeout in the past makes the long probe due again on the next MoveCalc.
	m_flFullDirectTimeout = -1.0f;
	m_pPlaneSolver->Reset();
}

void CAI_LocalNavigator::AddObstacle(const Vector& center, float radius, int kind)
{
	m_pPlaneSolver->AddObstacle(center, radius, nullptr, kind);
}

int CAI_LocalNavigator::MoveCalc(AILocalMoveGoal_t* goal, bool onlyCurThink)
{
	GetOuter()->ShouldAvoidHazards(goal->navType);
	// Known obstacles cancel the caller's shortcut, so the long probe is not put off while there
	// is something to steer round.
	onlyCurThink = onlyCurThink && !m_pPlaneSolver->HasObstacles();
	const int status = MoveCalcRaw(goal, onlyCurThink);
	// Has to follow MoveCalcRaw, which may have cut flMaxDist down to the clear distance.
	goal->flCurExpectedDist = std::min(goal->flCurExpectedDist, goal->flMaxDist);
	if (status != MOVE_STATUS_OK)
		return status;

	// Keep a steered facing within reach of where the NPC looks now.
	CAI_BaseNPC* npc = GetOuter();
	// The turn allowed grows with the gap: 90 degrees off gives 360 degrees a second, so with 0.1
	// s to move the facing goes 36 degrees of the way. Gaps up to 15 degrees are left alone.
	const float wanted = UTIL_VecToYaw(goal->vecFacing);
	const float current = AI_AngleMod(npc->GetLocalAngles().y);
	const float difference = std::fabs(AngleDifference(wanted, current));
	if (difference > 15.0f)
	{
		const float limited =
			AI_ClampYaw(4.0f * difference, current, wanted, npc->GetMotor()->GetMoveInterval());
		if (limited != wanted)
		{
			const float radians = limited * 0.017453292f;
			goal->vecFacing = Vector(std::cos(radians), std::sin(radians), 0.0f);
		}
	}
	return MOVE_STATUS_OK;
}

int CAI_LocalNavigator::MoveCalcRaw(AILocalMoveGoal_t* goal, bool onlyCurThink)
{
	int result = MOVE_STATUS_OK;
	float distClear = 0.0f;
	const bool clear = MoveCalcDirect(goal, onlyCurThink, &distClear, &result);
	if (OnCalcBaseMove(goal, distClear, &result))
		return result;

	// A clear way still goes to the solver while it holds obstacles; the goal's no-steer flag
	// overrules both.
	const bool steer = !(goal->flags & MOVE_GOAL_NO_STEER) && !(clear && !m_pPlaneSolver->HasObstacles());
	if (clear && !steer)
		return result;
	if (!clear && steer && OnObstructionPreSteer(goal, distClear, &result))
		return result;
	if (steer && Steer(goal, distClear, &result))
		return result;
	if (OnFailedSteer(goal, distClear, &result))
		return result;
	if (OnFailedLocalNavigation(goal, distClear, &result))
		return result;
	// Nobody claimed the move and the NPC cannot stop within the clear stretch. The sink is asked
	// first; otherwise the move is shortened to what is clear.
	if (GetOuter()->GetMotor()->MinStoppingDist(10.0f) > distClear)
	{
		if (OnInsufficientStopDist(goal, distClear, &result))
			return result;
		return HandleInsufficientStopDist(goal, distClear);
	}
	// An obstruction beyond what this think is expected to cover does not stop the move yet.
	if (distClear > goal->flCurExpectedDist)
		return MOVE_STATUS_OK;
	// The trace may hold no blocking status even here, and a failure must not be returned as OK.
	return IsMoveBlocked(goal->directTrace.status) ? goal->directTrace.status : MOVE_STATUS_ILLEGAL;
}

bool CAI_LocalNavigator::MoveCalcDirect(AILocalMoveGoal_t* goal, bool onlyCurThink, float* distClear, int* result)
{
	if (goal->flSpeed == 0.0f)
	{
		*result = MOVE_STATUS_ILLEGAL;
		// True ends the search here rather than promising a free way; the verdict is in result.
		return true;
	}
	CAI_BaseNPC* npc = GetOuter();
	CAI_Motor* motor = npc->GetMotor();
	CAI_MoveProbe* probe = m_pMoveProbe;
	if (!probe)
	{
		*result = MOVE_STATUS_ILLEGAL;
		return true;
	}
	const float lookAhead = m_pPlaneSolver->LookAheadDist(goal->flSpeed);
	float probeDist = std::max(motor->MinCheckDist(), lookAhead);
	const float nearProbeDist = std::max(lookAhead * 0.5f, 16.0f);
	// Looking past the end of the move would let something behind the target block it.
	if (goal->flags & (MOVE_GOAL_TARGET_IS_GOAL | MOVE_GOAL_TARGET_IS_TRANSITION))
		probeDist = std::min(probeDist, goal->flMaxDist);
	// What remains is handled by no one: the way is taken as clear when there is nowhere left to look.
	*distClear = probeDist;
	if (probeDist <= 0.0f)
	{
		*result = MOVE_STATUS_OK;
		return true;
	}
	const float intervalMove = motor->CalcIntervalMove();
	const float now = Now();

	if (now - m_flFullDirectTimeout <= -0.001f)
	{
		// The remembered result holds only for the same target and direction. It also needs a step
		// shorter than the probe distance, since otherwise the short probe below is skipped and
		// nothing would be tested.
		const bool same = m_fLastWasClear && VectorsAreEqual(goal->vecTarget, m_LastMoveGoal.vecTarget, 0.1f) &&
						  VectorsAreEqual(goal->vecDir, m_LastMoveGoal.vecDir, 0.1f) && intervalMove < probeDist;
		if (!same)
			m_flFullDirectTimeout = -1.0f;
	}
	// Set after the check above, which could otherwise clear it again; this puts off the long
	// probe for the current think too.
	if (onlyCurThink)
		m_flFullDirectTimeout = now + kFullProbeReuse;

	const Vector origin = npc->GetAbsOrigin();
	const unsigned int probeFlags = goal->navType == NAV_GROUND ? PROBE_2D : 0;
	const bool debug = ai_debug_directnavprobe.GetBool() && (npc->m_debugOverlays & OVERLAY_NPC_SELECTED_BIT);
	// Each probe as a line, green while clear and red when blocked.
	const auto drawProbe = [&](float distance, bool passed) {
		if (!debug)
			return;
		const Vector end = origin + goal->vecDir * distance;
		DebugOverlay_Line(origin, end, passed ? 0 : 255, passed ? 255 : 0, 0, true, 0.1f);
	};
	bool lastPassed = true;
	bool thinkBlocked = false;
	if (intervalMove < probeDist)
	{
		lastPassed = probe->TestMoveByNavType(goal->navType, origin, origin + goal->vecDir * intervalMove,
											  HITS_NPCSOLID_NAV, goal->pMoveTarget, 100.0f, probeFlags,
											  &goal->directTrace);
		drawProbe(intervalMove, lastPassed);
		if (!lastPassed)
		{
			// Restates the blocked part against the long distance, so the subtraction below works
			// for either probe. With a step of 10, a probe distance of 100 and 4 blocked, it
			// becomes 94, which leaves 6 clear.
			goal->directTrace.flDistObstructed += probeDist - intervalMove;
			thinkBlocked = true;
			if (debug && goal->directTrace.pObstruction)
				DebugOverlay_Line(goal->directTrace.vecEndPosition, goal->directTrace.pObstruction->WorldSpaceCenter(),
								  255, 0, 255, true, 0.1f);
		}
		// Copied now because the long probe writes over directTrace.
		goal->thinkTrace = goal->directTrace;
	}
	const bool fullDue = now - m_flFullDirectTimeout > -0.001f;
	if (!thinkBlocked && fullDue)
	{
		// The near distance as a share of the long probe: 50 out of 100 gives 50. The cap matters
		// when the probe distance was cut below the near distance.
		const float pct = std::min(nearProbeDist / probeDist * 100.0f, 100.0f);
		lastPassed = probe->TestMoveByNavType(goal->navType, origin, origin + goal->vecDir * probeDist,
											  HITS_NPCSOLID_NAV, goal->pMoveTarget, pct, probeFlags,
											  &goal->directTrace);
		drawProbe(probeDist, lastPassed);
		// No short probe ran, so the long one answers for this think as well.
		if (intervalMove >= probeDist)
			goal->thinkTrace = goal->directTrace;
	}
	if (debug)
	{
		if (thinkBlocked)
			DevMsg("Close obstruction %f\n", probeDist - goal->directTrace.flDistObstructed);
		else if (!fullDue)
			DevMsg("No obstruction (Near probe only)\n");
		else if (lastPassed)
			DevMsg("No obstruction\n");
		else
			DevMsg("Obstruction %f\n", probeDist - goal->directTrace.flDistObstructed);
	}

	goal->bHasTraced = true;
	float clearDist = probeDist - goal->directTrace.flDistObstructed;
	if (clearDist < 0.001f)
		clearDist = 0.0f;
	const bool clear =
		lastPassed || ((goal->flags & (MOVE_GOAL_TARGET_IS_GOAL | MOVE_GOAL_TARGET_IS_TRANSITION)) &&
					   clearDist > goal->flMaxDist);
	// On a clear result distClear keeps the full probe distance set earlier; only a blocked one
	// lowers it.
	if (clear)
	{
		*result = MOVE_STATUS_OK;
		m_fLastWasClear = true;
	}
	else
	{
		*distClear = clearDist;
		m_fLastWasClear = false;
	}
	// Stored before any steering, so the next think compares its goal with the unsteered
	// direction.
	m_LastMoveGoal = *goal;
	// Only a long probe renews the timeout. If short ones did too, a steady goal would never be
	// looked at far ahead again.
	if (clear && fullDue)
		m_flFullDirectTimeout = now + kFullProbeReuse;
	return clear;
}

bool CAI_LocalNavigator::Steer(AILocalMoveGoal_t* goal, float distClear, int* result)
{
	if ((goal->flags & MOVE_GOAL_NO_STEER) || ai_no_steer.GetBool() || (GetOuter()->m_spawnflags & SF_NPC_NO_STEER))
		return false;
	Vector direction;
	// Without a solution the goal is untouched and MoveCalcRaw goes on to OnFailedSteer.
	if (!m_pPlaneSolver->Solve(*goal, distClear, &direction))
		return false;
	if (!(direction == goal->vecDir))
	{
		const float lookAhead = m_pPlaneSolver->LookAheadDist(goal->flSpeed);
		const float dot = goal->vecDir.x * direction.x + goal->vecDir.y * direction.y;
		// A small correction is ignored close to the end of the move, which spares the NPC a
		// needless swerve. With a look-ahead of 90, the old direction stays if the new one is
		// within about 15 degrees, less than 30 remains to go and more than 60 is clear.
		const bool keep = dot > 0.966f && lookAhead * 0.33333f > goal->flMaxDist && lookAhead * 0.6666f < distClear;
		if (!keep)
			goal->vecDir = goal->vecFacing = direction;
	}
	*result = MOVE_STATUS_OK;
	return true;
}

int CAI_LocalNavigator::HandleInsufficientStopDist(AILocalMoveGoal_t* goal, float distClear)
{
	if (distClear < goal->flMaxDist)
	{
		// Under 0.1 there is no useful move left, so it is refused rather than shortened to almost
		// nothing.
		if (distClear < 0.1f)
			return MOVE_STATUS_ILLEGAL;
		goal->flMaxDist = distClear;
	}
	return MOVE_STATUS_OK;
}

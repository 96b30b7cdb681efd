/*
 * Turns a chosen move into position, velocity, yaw and animation for one think. MoveExecute sends
 * a goal down the ground or the air path, while climbs and jumps are start, execute and stop calls
 * made in that order. They share m_flMoveInterval, the think time not yet spent: it must be set
 * before a move, and what is left afterwards can go to the next one. Yaw requests pass through
 * SetIdealYawAndUpdate to UpdateYaw, which limits the turn by speed and elapsed time. Facing
 * targets are weighed by age and blended into the move's own facing, but only for models with a
 * move_yaw pose parameter.
 */
#include "server/ai_navigation/ai_motor.h"

#include <algorithm>
#include <cmath>

#include "brodel1/math/mathlib.h"
#include "platform/brodel0/dbg.h"
#include "platform/engine/globalvars.h"
#include "platform/engine/physics_engine.h"
#include "platform/engine/random.h"
#include "server/ai/ai_basenpc.h"
#include "server/ai_navigation/ai_hull.h"
#include "server/ai_navigation/ai_localnavigator.h"
#include "server/ai_navigation/ai_moveprobe.h"
#include "server/ai_navigation/ai_navigator.h"
#include "server/entry/server_clock.h"
#include "shared/entity/entity_consts.h"
#include "shared/entity/saverestore_utlvector.h"
#include "server/entry/engine_interfaces.h"
#include "server/entry/util.h"
#include "server/entry/util_shared.h"
#include "server/game_layer/qv_player.h"
#include "shared/animation/activities.h"

namespace
{
// Angles are compared and stored in steps of 1/65536 of a turn.
float QuantizeYaw(float yaw) { return AI_AngleMod(yaw); }

float Yaw(const Vector& direction) { return UTIL_VecToYaw(direction); }
} // namespace

float AI_ClampYaw(float speed, float current, float target, float time)
{
	// Returned as given, without rounding, so a caller can compare the result with its target.
	if (current == target)
		return target;
	float move = target - current;
	if (current < target)
	{
		if (move >= 180.0f)
			move -= 360.0f;
	}
	else if (move <= -180.0f)
	{
		move += 360.0f;
	}
	const float limit = speed * time;
	move = std::max(-limit, std::min(limit, move));
	return QuantizeYaw(current + move);
}

// --- facing targets ----------------------------------------------------------------------------

DATA_BEGIN_PLAIN(CAI_InterestTarget_t)
DATA_FIELD(m_eType, FIELD_INTEGER)
DATA_FIELD(m_hTarget, FIELD_EHANDLE)
DATA_FIELD(m_vecPosition, FIELD_POSITION_VECTOR)
DATA_FIELD(m_flStartTime, FIELD_TIME)
DATA_FIELD(m_flEndTime, FIELD_TIME)
DATA_FIELD(m_flRamp, FIELD_FLOAT)
DATA_FIELD(m_flInterest, FIELD_FLOAT)
DATA_END()

const Vector& CAI_InterestTarget_t::GetPosition()
{
	// Only LOOKAT_ENTITY follows its entity. A LOOKAT_BOTH entry keeps looking at its stored
	// position, and its entity serves to find the entry again.
	CBaseEntity* target = m_eType == LOOKAT_ENTITY ? m_hTarget.Get() : nullptr;
	if (!target)
		return m_vecPosition;
	// In a spoken dialogue the single player is seen where the dialogue camera puts him.
	auto* local = target->IsPlayer() && g_engineGlobals->maxClients == 1
					  ? dynamic_cast<QVplayer*>(UTIL_GetLocalPlayer())
					  : nullptr;
	// The stored position is overwritten on each call, so it holds the place last looked at.
	m_vecPosition = local && local->IsInDialogue() ? local->GetCameraPosition() : target->EyePosition();
	return m_vecPosition;
}

bool CAI_InterestTarget_t::IsActive() const
{
	if (m_flEndTime < Now())
		return false;
	// Losing the entity ends only a LOOKAT_ENTITY entry; the other kinds have a position of their
	// own and run until their end time.
	return m_eType != LOOKAT_ENTITY || m_hTarget.Get() != nullptr;
}

// m_flRamp is a fraction of the whole duration, as is t. With interest 1 and a ramp of 0.25, the
// value is 0.8 at t = 0.25 and 0.96 at t = 0.5, then falls through 0.5 at t = 0.875 to 0 at the
// end.
float CAI_InterestTarget_t::Interest() const
{
	// A target given no time at all holds no interest (rather than dividing by its zero length).
	const float length = m_flEndTime - m_flStartTime;
	if (length <= 0.0f)
		return 0.0f;
	const float t = (Now() - m_flStartTime) / length;
	if (t < 0.0f || t > 1.0f)
		return 0.0f;
	// The rise goes on past the ramp length, creeping toward full interest until the closing ramp
	// starts.
	if (m_flRamp > 0.0f && t < 1.0f - m_flRamp)
		return m_flInterest * (1.0f - std::pow(0.2f, t / m_flRamp));
	if (m_flRamp > 0.0f && t > 1.0f - m_flRamp)
	{
		// g runs from 1 down to 0 over the closing ramp, and the cubic makes the fall start and
		// end gently.
		const float g = (1.0f - t) / m_flRamp;
		return m_flInterest * (3.0f * g * g - 2.0f * g * g * g);
	}
	return m_flInterest;
}

// Replaces at most one matching entry and appends the new one at the tail. The place matters,
// because GetFacingDirection blends later entries over earlier ones.
void CAI_InterestTarget::Add(int type, CBaseEntity* target, const Vector& position, float interest, float duration,
							 float ramp)
{
	for (int i = 0; i < Count(); ++i)
	{
		const CAI_InterestTarget_t* it = &Element(i);
		// Positions match by exact equality. For an entity, a ramped entry is replaced only by a
		// LOOKAT_BOTH request; a plain entity request leaves it to run out beside the new entry.
		const bool same = type == CAI_InterestTarget_t::LOOKAT_POSITION
							  ? it->m_vecPosition == position
							  : (it->m_hTarget.Get() == target &&
								 (type == CAI_InterestTarget_t::LOOKAT_BOTH || it->m_flRamp == 0.0f));
		if (!same)
			continue;
		// Two requests for one entity in the same think keep the stronger interest, whichever came
		// last.
		if (type != CAI_InterestTarget_t::LOOKAT_POSITION && it->m_flStartTime == Now())
			interest = std::max(interest, it->m_flInterest);
		Remove(i);
		break;
	}
	CAI_InterestTarget_t entry;
	entry.m_eType = type;
	entry.m_hTarget = target;
	entry.m_vecPosition = position;
	entry.m_flInterest = interest;
	entry.m_flStartTime = Now();
	entry.m_flEndTime = Now() + duration;
	// Seconds become a fraction of the duration, as Interest expects: a ramp of 0.5 s over 2 s is
	// stored as 0.25. A zero duration gets no ramp, which avoids the division.
	entry.m_flRamp = duration > 0.0f ? ramp / duration : 0.0f;
	AddToTail(entry);
}

void CAI_InterestTarget::Add(CBaseEntity* target, float interest, float duration, float ramp)
{
	Add(CAI_InterestTarget_t::LOOKAT_ENTITY, target, Vector(0, 0, 0), interest, duration, ramp);
}

int CAI_InterestTarget::Find(CBaseEntity* target) const
{
	for (int i = 0; i < Count(); ++i)
		if (Element(i).IsThis(target))
			return i;
	return -1;
}

void CAI_InterestTarget::Add(const Vector& position, float interest, float duration, float ramp)
{
	Add(CAI_InterestTarget_t::LOOKAT_POSITION, nullptr, position, interest, duration, ramp);
}

void CAI_InterestTarget::Add(CBaseEntity* target, const Vector& position, float interest, float duration, float ramp)
{
	Add(CAI_InterestTarget_t::LOOKAT_BOTH, target, position, interest, duration, ramp);
}

void CAI_InterestTarget::Cleanup()
{
	// Runs backwards so that a removal does not shift entries still to be checked.
	for (int i = Count() - 1; i >= 0; --i)
	{
		const CAI_InterestTarget_t& t = Element(i);
		// A restored entry may hold anything; one that cannot be weighed is dropped with the finished ones.
		const bool usable = t.m_eType >= CAI_InterestTarget_t::LOOKAT_ENTITY &&
							t.m_eType <= CAI_InterestTarget_t::LOOKAT_BOTH && std::isfinite(t.m_flInterest) &&
							std::isfinite(t.m_flRamp) && std::isfinite(t.m_flStartTime) &&
							std::isfinite(t.m_vecPosition.x + t.m_vecPosition.y + t.m_vecPosition.z);
		// The usable test comes first, so IsActive never sees an unknown type. An entry whose end
		// is not after its start would give zero interest anyway.
		if (!usable || !t.IsActive() || t.m_flEndTime <= t.m_flStartTime)
			Remove(i);
	}
}

// --- motor -------------------------------------------------------------------------------------

DATA_BEGIN_PLAIN(CAI_Motor)
DATA_FIELD(m_IdealYaw, FIELD_FLOAT)
DATA_FIELD(m_YawSpeed, FIELD_FLOAT)
DATA_FIELD(m_vecVelocity, FIELD_VECTOR)
DATA_FIELD(m_vecAngularVelocity, FIELD_VECTOR)
DATA_FIELD(m_nDismountSequence, FIELD_INTEGER)
DATA_FIELD(m_vecDismount, FIELD_VECTOR)
DATA_UTLVECTOR(m_facingQueue, FIELD_EMBEDDED)
DATA_END()

void CAI_Motor::ConnectMovementSink(IAI_MovementSink* sink)
{
	Init(sink);
	m_pMoveProbe = GetOuter() ? GetOuter()->GetMoveProbe() : nullptr;
}

float CAI_Motor::DeltaIdealYaw() const
{
	if (!GetOuter())
		return 0.0f;
	// Rounded to the same steps as the ideal yaw, so that a finished turn can compare as exactly
	// equal.
	const float current = QuantizeYaw(GetOuter()->GetLocalAngles().y);
	if (current == m_IdealYaw)
		return 0.0f;
	return AngleDifference(m_IdealYaw, current);
}

void CAI_Motor::RecalculateYawSpeed() { m_YawSpeed = CalcYawSpeed(); }

void CAI_Motor::SetIdealYawToTarget(const Vector& target, float speed)
{
	CAI_BaseNPC* npc = GetOuter();
	if (!npc)
		return;
	SetIdealYawAndUpdate(npc->CalcIdealYaw(target), speed);
}

void CAI_Motor::SetIdealYawToTargetWithNoise(const Vector& target, float noise)
{
	CAI_BaseNPC* npc = GetOuter();
	if (!npc)
		return;
	float yaw = npc->CalcIdealYaw(target);
	if (noise > 0.0f && enginerandom)
		yaw += enginerandom->RandomFloat(-noise * 0.5f, noise * 0.5f);
	// Only the goal is stored; the NPC starts turning at the next UpdateYaw.
	m_IdealYaw = QuantizeYaw(yaw);
}

void CAI_Motor::SetIdealYawAndUpdate(float yaw, float speed)
{
	m_IdealYaw = QuantizeYaw(yaw);
	if (speed == -1.0f)
		RecalculateYawSpeed();
	else if (speed != -2.0f)
		m_YawSpeed = speed;
	// Passes -1 so that the speed just settled in m_YawSpeed is used.
	UpdateYaw(-1.0f);
}

void CAI_Motor::UpdateYaw(float speed)
{
	CAI_BaseNPC* npc = GetOuter();
	if (!npc)
		return;
	npc->SetUpdatedYaw();
	// The stored speed loses its fraction here, so anything below 1 gives no turn at all. A speed
	// passed in directly is not rounded.
	if (speed == -1.0f)
		speed = static_cast<float>(static_cast<int>(m_YawSpeed));
	// The NPC think puts the entity's last think back to its previous real think while it runs, so this is
	// the time since the NPC last turned.
	const float elapsed = std::min(0.2f, std::max(0.0f, Now() - npc->GetLastThink()));
	QAngle angles = npc->GetLocalAngles();
	const float current = QuantizeYaw(angles.y);
	// Speed is in degrees per tenth of a second, hence the factor 10: speed 15 over 0.1 s allows
	// 15 degrees, and 30 at the 0.2 s cap.
	const float yaw = AI_ClampYaw(speed * 10.0f, current, QuantizeYaw(m_IdealYaw), elapsed);
	if (yaw != current)
	{
		angles.y = yaw;
		npc->SetLocalAngles(angles);
	}
}

void CAI_Motor::AddFacingTarget(CBaseEntity* target, const Vector& position, float interest, float duration,
								float ramp)
{
	m_facingQueue.Add(target, position, interest, duration, ramp);
}

void CAI_Motor::AddFacingTarget(const Vector& position, float interest, float duration, float ramp)
{
	m_facingQueue.Add(position, interest, duration, ramp);
}

void CAI_Motor::AddFacingTarget(CBaseEntity* target, float interest, float duration, float ramp)
{
	m_facingQueue.Add(target, interest, duration, ramp);
}

// Blends the targets in queue order, each pulling the direction toward itself by its interest, so
// the last has the strongest say. The weights combine without passing 1 as long as each interest
// is within 0..1: two of 0.5 give 0.5 and then 0.75. With an empty queue the direction is the zero
// vector and the weight 0.
float CAI_Motor::GetFacingDirection(Vector* direction)
{
	// Has to come first, so that finished targets and lost entities take no part in the blend.
	m_facingQueue.Cleanup();
	direction->Init();
	float weight = 0.0f;
	CAI_BaseNPC* npc = GetOuter();
	for (int i = 0; i < m_facingQueue.Count(); ++i)
	{
		const float interest = m_facingQueue[i].Interest();
		Vector toTarget = m_facingQueue[i].GetPosition() - npc->GetAbsOrigin();
		NormalizeVector(toTarget);
		*direction = toTarget * interest + *direction * (1.0f - interest);
		weight = 1.0f - (1.0f - interest) * (1.0f - weight);
		NormalizeVector(*direction);
	}
	return weight;
}

// Averages the current and the ideal speed over the unspent interval, as in an even speed-up: 100
// and 200 over 0.1 s give 15. It reads the interval without using it up.
float CAI_Motor::CalcIntervalMove() const
{
	return (m_vecVelocity.Length() + GetOuter()->GetIdealSpeed()) * m_flMoveInterval * 0.5f;
}

float CAI_Motor::CalcDistanceToChangeSpeed(float startSpeed, float endSpeed, float acceleration)
{
	if (acceleration <= 0.0f)
		return 0.0f;
	// From v² = u² + 2as: going from 0 to 100 at 200 takes 25 units. The result is negative when
	// the end speed is the lower one.
	return (endSpeed * endSpeed - startSpeed * startSpeed) * 0.5f / acceleration;
}

float CAI_Motor::MinStoppingDist(float minResult) const
{
	const float accel = GetOuter()->GetIdealAccel();
	if (accel <= 0.0f)
		return minResult;
	const float speed = m_vecVelocity.Length();
	const float time = speed / accel;
	// Distance covered while braking evenly to a halt: at speed 200 and deceleration 400 it takes
	// 0.5 s and 50 units. Without an acceleration to brake with, only the minimum is returned.
	const float distance = speed * time - accel * time * time * 0.5f;
	return std::max(distance, minResult);
}

float CAI_Motor::MinCheckDist() const
{
	const float byInterval = GetOuter()->GetIdealSpeed() * m_flMoveInterval;
	// The look-ahead must cover this think's travel, the braking distance and the NPC's own hull
	// length, whichever is greatest.
	return std::max(std::max(byInterval, MinStoppingDist(10.0f)), AI_HullLength(GetOuter()->GetHullType()));
}

int CAI_Motor::MoveExecute(AILocalMoveGoal_t& goal)
{
	AIMoveTrace_t trace;
	const MotorMoveOutcome result =
		goal.navType == NAV_GROUND ? MoveGroundExecute(goal, &trace) : MoveFlyExecute(goal, &trace);
	// Indexed by MotorMoveOutcome, so the order has to match that enum. Running into the move
	// target counts as blocked by the world at this level.
	static const int kStatus[] = {MOVE_STATUS_ILLEGAL, MOVE_STATUS_OK, MOVE_STATUS_BLOCKED_NPC,
								  MOVE_STATUS_BLOCKED_WORLD, MOVE_STATUS_BLOCKED_WORLD};
	int status = kStatus[result];
	if (status != MOVE_STATUS_OK)
	{
		// The sink may rewrite the status. The interval is dropped either way, so a failed move
		// leaves no time for another in the same think.
		OnMoveExecuteFailed(goal, trace, result, &status);
		m_flMoveInterval = 0.0f;
	}
	return status;
}

void CAI_Motor::MoveFacing(const AILocalMoveGoal_t& goal)
{
	CAI_BaseNPC* npc = GetOuter();
	if (npc->OverrideMovementYaw(goal, m_flMoveInterval))
		return;
	const float moveYaw = QuantizeYaw(Yaw(goal.vecDir));
	float sequenceYaw = npc->SequenceMoveYaw(npc->GetSequence());
	if (sequenceYaw == 99999.0f)
		sequenceYaw = 0.0f;
	const int poseMoveYaw = npc->LookupPoseParameter("move_yaw");
	if (poseMoveYaw < 0)
	{
		// Without the pose parameter the body itself must be turned so that the sequence's own
		// travel direction lines up with the move. For a move at 90 and a sequence that travels at
		// 30, the body faces 60.
		SetIdealYawAndUpdate(QuantizeYaw(moveYaw - sequenceYaw), -1.0f);
		return;
	}
	Vector facing;
	const float weight = GetFacingDirection(&facing);
	// The facing targets take their combined weight and the move's own facing gets the rest, so
	// with no targets it is used unchanged.
	facing = facing * weight + goal.vecFacing * (1.0f - weight);
	NormalizeVector(facing);
	SetIdealYawAndUpdate(QuantizeYaw(Yaw(facing)), -1.0f);
	// Must follow the turn, because the pose is measured from the yaw the body has actually
	// reached. Moving at 90 with the body at 30 gives a pose of 60.
	npc->SetPoseParameter(poseMoveYaw, AngleDifference(moveYaw, npc->GetLocalAngles().y));
}

MotorMoveOutcome CAI_Motor::MoveGroundExecute(AILocalMoveGoal_t& goal, AIMoveTrace_t* trace)
{
	MoveFacing(goal);
	// CalcIntervalMove is evaluated before the step overwrites m_vecVelocity, so it still averages
	// in the previous speed.
	return MoveGroundExecuteStep(goal, GetOuter()->GetIdealSpeed(), CalcIntervalMove(), trace);
}

MotorMoveOutcome CAI_Motor::MoveGroundExecuteStep(AILocalMoveGoal_t& goal, float speed, float distance,
													 AIMoveTrace_t* trace)
{
	bool reachedGoal = false;
	if (distance > goal.flMaxDist)
	{
		// Time not needed to reach the end is kept for the next leg: 20 units due, 15 allowed and
		// 0.1 s to spend leave 0.025 s. MOVE_GOAL_CONSUME_INTERVAL gives that remainder up.
		m_flMoveInterval = (goal.flags & MOVE_GOAL_CONSUME_INTERVAL) ? 0.0f
																	   : (1.0f - goal.flMaxDist / distance) * m_flMoveInterval;
		reachedGoal = true;
		distance = goal.flMaxDist;
	}
	else
	{
		m_flMoveInterval = 0.0f;
	}
	m_vecVelocity = goal.vecDir * speed;
	// With no distance to cover, the sink decides whether standing still counts as success.
	if (distance <= 0.0f)
		return OnMoveStalled(goal) ? MOTOR_MOVE_SUCCESS : MOTOR_MOVE_FAILED;

	const MotorMoveOutcome result = MoveGroundStep(GetOuter()->GetAbsOrigin() + goal.vecDir * distance,
													  goal.pMoveTarget, -1.0f, true, reachedGoal, trace);
	if (result == MOTOR_MOVE_FAILED)
		MoveStop();
	return result;
}

MotorMoveOutcome CAI_Motor::MoveGroundStep(const Vector& destination, CBaseEntity* target, float yaw,
											  bool asFarAsPossible, bool reachedGoal, AIMoveTrace_t* traceOut)
{
	CAI_BaseNPC* npc = GetOuter();
	AIMoveTrace_t trace;
	const unsigned int flags = reachedGoal ? GROUND_TEST_SKIP_STAND_CHECKS
										   : (GROUND_TEST_SKIP_STAND_CHECKS | GROUND_TEST_2D);
	npc->GetMoveProbe()->TestGroundMove(npc->GetAbsOrigin(), destination, HITS_NPCSOLID_NAV, 100.0f, flags, &trace);
	if (traceOut)
		*traceOut = trace;
	// The target is told apart from other obstructions, since reaching it is not a failure even
	// when partial moves are not allowed.
	const bool hitTarget = target && trace.pObstruction == target;
	const bool blocked = IsMoveBlocked(trace.status);
	if (blocked && !asFarAsPossible && !hitTarget)
		return MOTOR_MOVE_FAILED;

	// A blocked move still goes as far as the trace got, and the outcome below names what stopped
	// it.
	UTIL_SetOrigin(npc, trace.vecEndPosition, true);
	if (npc->GetFlags() & FL_ONGROUND)
		npc->PhysicsStepRecheckGround();
	// The physics shadow would otherwise be dragged up the stair face the NPC just stepped onto.
	if (trace.flStepUpDistance > 0.1f)
	{
		if (IPhysicsObject* physics = npc->VPhysicsGetObject())
			physics->StepUpShadow(std::min(trace.flStepUpDistance, npc->GetMoveProbe()->NPCStepHeight()));
	}
	// A yaw of -1 leaves the angles alone; MoveGroundExecuteStep passes it because MoveFacing has
	// already turned the NPC.
	if (yaw != -1.0f)
	{
		QAngle angles = npc->GetLocalAngles();
		angles.y = yaw;
		npc->SetLocalAngles(angles);
	}
	// Tested before the NPC case, because the target may be an NPC itself and would otherwise be
	// reported as one in the way.
	if (hitTarget)
		return MOTOR_MOVE_PARTIAL_HIT_TARGET;
	if (trace.status == MOVE_STATUS_BLOCKED_NPC)
		return MOTOR_MOVE_PARTIAL_HIT_NPC;
	if (blocked)
		return MOTOR_MOVE_PARTIAL_HIT_WORLD;
	return MOTOR_MOVE_SUCCESS;
}

MotorMoveOutcome CAI_Motor::MoveFlyExecute(AILocalMoveGoal_t& goal, AIMoveTrace_t* trace)
{
	CAI_BaseNPC* npc = GetOuter();
	MoveFacing(goal);
	const float speed = npc->GetIdealSpeed();
	m_vecVelocity = goal.vecDir * speed;
	float distance = (speed + m_vecVelocity.Length()) * m_flMoveInterval * 0.5f;
	if (distance > goal.flMaxDist)
	{
		// Keeps the unused share of the interval, as on the ground: 20 units due with 5 allowed
		// leaves three quarters of it.
		m_flMoveInterval = (1.0f - goal.flMaxDist / distance) * m_flMoveInterval;
		distance = goal.flMaxDist;
	}
	else
	{
		m_flMoveInterval = 0.0f;
	}
	return MoveFlyStep(goal, distance, trace);
}

MotorMoveOutcome CAI_Motor::MoveFlyStep(const AILocalMoveGoal_t& goal, float distance, AIMoveTrace_t* trace)
{
	CAI_BaseNPC* npc = GetOuter();
	AIMoveTrace_t local;
	if (!trace)
		trace = &local;
	npc->GetMoveProbe()->TestMoveByNavType(NAV_FLY, npc->GetAbsOrigin(), npc->GetAbsOrigin() + goal.vecDir * distance,
										   HITS_NPCSOLID_NAV, goal.pMoveTarget, 100.0f, 0, trace);
	// When the blocked part is within 0.1 of the whole step, nothing was gained and the NPC stays
	// put. The obstruction must be non-null, so a goal without a target cannot match an empty
	// trace.
	if (std::fabs(trace->flDistObstructed - distance) < 0.1f)
		return trace->pObstruction && trace->pObstruction == goal.pMoveTarget ? MOTOR_MOVE_PARTIAL_HIT_TARGET
																			  : MOTOR_MOVE_FAILED;
	UTIL_SetOrigin(npc, trace->vecEndPosition, true);
	// A partly blocked flight reports the world whatever it hit.
	return IsMoveBlocked(trace->status) ? MOTOR_MOVE_PARTIAL_HIT_WORLD : MOTOR_MOVE_SUCCESS;
}

void CAI_Motor::MoveStop()
{
	m_vecVelocity.Init();
	// Results remembered from before the stop are dropped too, so the next move starts with a
	// fresh look ahead.
	if (CAI_LocalNavigator* local = GetOuter()->GetLocalNavigator())
		local->ResetMoveCalculations();
}

// --- climbing and jumping ----------------------------------------------------------------------

void CAI_Motor::MoveClimbStart(const Vector&, const Vector& climbDir, float, float)
{
	CAI_BaseNPC* npc = GetOuter();
	int activity;
	// A nearly level direction is walked with the navigator's activity; the climb activities are
	// for real vertical travel.
	if (std::fabs(climbDir.z) < 0.1f)
		activity = npc->GetNavigator()->GetMovementActivity();
	else
		activity = climbDir.z > -0.01f ? ACT_CLIMB_UP : ACT_CLIMB_DOWN;
	npc->SetActivity(activity);
	m_nDismountSequence = npc->SelectWeightedSequence(ACT_CLIMB_DISMOUNT);
	m_vecDismount.Init();
	// The dismount's total movement is measured once here, so that MoveClimbExecute can tell when
	// to begin it. It stays zero when the model has no such sequence.
	if (m_nDismountSequence != -1)
	{
		QAngle unused;
		npc->SequenceMovement(m_nDismountSequence, 0.0f, 1.0f, m_vecDismount, unused);
	}
	// Flying without gravity or ground lets the velocity alone carry the NPC. MoveClimbStop
	// restores gravity and clears the flag, so each start needs its stop.
	npc->AddFlag(FL_FLY);
	npc->SetSolid(SHAPE_BBOX);
	npc->SetGravity(0.0f);
	npc->SetGroundEntity(nullptr);
}

int CAI_Motor::MoveClimbExecute(const Vector& climbEnd, const Vector& climbDir, float climbDist, float yaw)
{
	CAI_BaseNPC* npc = GetOuter();
	if (std::fabs(climbDir.z) > 0.1f)
	{
		// A dismount once begun is left to play on instead of being switched back to climbing.
		if (npc->GetActivity() != ACT_CLIMB_DISMOUNT)
		{
			const int wanted = climbDir.z > -0.01f ? ACT_CLIMB_UP : ACT_CLIMB_DOWN;
			if (npc->GetActivity() != wanted)
				npc->SetActivity(wanted);
		}
		// Read again after the switch, since the activity asked for may not be the one now
		// playing.
		const int activity = npc->GetActivity();
		if (activity != ACT_CLIMB_UP && activity != ACT_CLIMB_DOWN && activity != ACT_CLIMB_DISMOUNT)
		{
			DevMsg("Climber not in a climb activity!\n");
			return MOVE_STATUS_ILLEGAL;
		}
		// Starts the dismount once less is left to climb than it rises, and enters it partway to
		// fit. With a rise of 64 and 40 to go, it begins at the point where 24 is already covered.
		if (activity == ACT_CLIMB_UP && m_nDismountSequence != -1 && std::fabs(m_vecDismount.z) > climbDist)
		{
			npc->SetActivity(ACT_CLIMB_DISMOUNT);
			npc->SetCycle(npc->CycleAtMoveDistance(m_vecDismount.z - climbDist));
		}
	}
	float speed = 100.0f;
	// Follows the animation's own speed, with a floor of 30 that keeps a slow frame from stalling
	// the climb and the division below away from zero.
	if (m_nDismountSequence != -1)
		speed = std::max(30.0f, npc->InstantaneousSpeed(0.0f));
	npc->SetAbsVelocity(climbDir * speed);
	// The end is within reach of this think: the NPC is put exactly on it and only the time needed
	// is charged. With speed 100, 0.1 s and 4 units to go, 0.06 s remain for the next kind of
	// move.
	if (climbDist < speed * m_flMoveInterval)
	{
		m_flMoveInterval -= (climbDist <= 0.01f ? 0.0f : climbDist) / speed;
		npc->SetLocalOrigin(climbEnd);
		return MOVE_STATUS_CHANGE_TYPE;
	}
	m_flMoveInterval = 0.0f;
	SetIdealYawAndUpdate(yaw, -1.0f);
	return MOVE_STATUS_OK;
}

void CAI_Motor::MoveClimbStop()
{
	CAI_BaseNPC* npc = GetOuter();
	const int activity = npc->GetNavigator()->GetMovementActivity();
	// A navigator with no movement activity reports -1, and the NPC then idles rather than staying
	// in the climb pose.
	npc->SetActivity(activity != -1 ? activity : ACT_IDLE);
	npc->RemoveFlag(FL_FLY);
	npc->SetAbsVelocity(Vector());
	npc->SetGravity(1.0f);
}

void CAI_Motor::MoveJumpStart(const Vector& velocity)
{
	CAI_BaseNPC* npc = GetOuter();
	npc->SetAbsVelocity(velocity);
	npc->SetGravity(1.0f);
	// Letting go of the ground makes the NPC airborne, so velocity and gravity shape the flight
	// from here.
	npc->SetGroundEntity(nullptr);
	npc->SetActivity(ACT_JUMP);
	SetIdealYawAndUpdate(Yaw(velocity), -1.0f);
}

int CAI_Motor::MoveJumpExecute()
{
	CAI_BaseNPC* npc = GetOuter();
	UpdateYaw(-1.0f);
	// MoveJumpStop plays a landing only from ACT_GLIDE, so a jump that ends before its take-off
	// sequence has finished lands without one.
	if (npc->GetActivity() == ACT_JUMP && npc->IsSequenceFinished())
		npc->SetActivity(ACT_GLIDE);
	m_flMoveInterval = 0.0f;
	return MOVE_STATUS_OK;
}

// Meant to be called again each think until it returns true. The first call may switch from
// gliding to the landing activity; later ones return false until that sequence has finished.
bool CAI_Motor::MoveJumpStop()
{
	CAI_BaseNPC* npc = GetOuter();
	npc->SetAbsVelocity(Vector());
	if (npc->GetActivity() == ACT_GLIDE)
	{
		// Clients smooth the landing from where the jump really ended, not from the last sample of the flight.
		npc->SetStepIntermediate(Now(), npc->GetAbsOrigin(), npc->GetAbsAngles());
		// Without a landing sequence there is nothing to wait for, so the jump is over at once.
		if (npc->SelectWeightedSequence(ACT_LAND) != -1)
			npc->SetActivity(ACT_LAND);
		else
			return true;
	}
	if (npc->GetActivity() == ACT_LAND && !npc->IsSequenceFinished())
	{
		// The landing takes up the whole think, which keeps the NPC from sliding along its route
		// while it plays.
		m_flMoveInterval = 0.0f;
		return false;
	}
	return true;
}

// How an actor turns its head, eyes, spine and body toward what interests it:
// each think it blends its look queues into a goal head direction, turns that
// into head poses on top of what the face asks for, picks one target for the
// eyes, blinks, and eases spine and body toward a scene's face target.
#include <cfloat>
#include <cmath>

#include "brodel1/convar/convar.h"
#include "brodel1/math/mathlib.h"
#include "platform/brodel0/dbg.h"
#include "platform/engine/globalvars.h"
#include "platform/engine/random.h"
#include "server/ai/ai_baseactor.h"
#include "server/ai/ai_schedule.h"
#include "server/ai_navigation/ai_motor.h"
#include "server/ai_navigation/ai_navigator.h"
#include "server/ai_navigation/ai_waypoint.h"
#include "server/entity/entitylist.h"
#include "server/entry/debugoverlay.h"
#include "server/entry/engine_interfaces.h"
#include "server/entry/server_clock.h"
#include "shared/entity/saverestore.h"
#include "shared/entity/saverestore_ops.h"
#include "shared/entity/saverestore_utlvector.h"

ConVar ai_debug_looktargets("ai_debug_looktargets", "0");

namespace
{
// Gives a unit direction in the horizontal plane: (0.6, 0, 0.8) loses its height and is stretched
// to (1, 0, 0).
Vector Flat(Vector v)
{
	v.z = 0.0f;
	NormalizeVector(v);
	return v;
}

void SaveQueue(ISave& save, CAI_InterestTarget& queue)
{
	// The count goes first because RestoreQueue reads it to know how many records follow; the two
	// must keep the same order.
	const int count = queue.Count();
	save.WriteInt(&count);
	for (int i = 0; i < count; ++i)
		save.WriteAll(&queue[i], &CAI_InterestTarget_t::m_DataMap);
}

void RestoreQueue(IRestore& restore, CAI_InterestTarget& queue)
{
	// Emptied before the count is checked, so a refused count leaves an empty queue and not the
	// old targets.
	queue.RemoveAll();
	const int count = restore.ReadInt();
	if (!RestoreCountFits(&restore, count, 8, "look targets"))
		return;
	for (int i = 0; i < count; ++i)
	{
		// Made anew on each pass, so nothing carries over from the record before.
		CAI_InterestTarget_t record;
		restore.ReadAll(&record, &CAI_InterestTarget_t::m_DataMap);
		queue.AddToTail(record);
	}
}
} // namespace

// These indices belong to the model, so they are looked up again after the base class has switched
// to the new one. Code that sets a pose parameter skips it when its index is negative.
void CAI_BaseActor::SetModel(const char* modelName)
{
	BaseClass::SetModel(modelName);
	m_ParameterBodyYaw = LookupPoseParameter("body_yaw");
	m_ParameterSpineYaw = LookupPoseParameter("spine_yaw");
	m_ParameterNeckTrans = LookupPoseParameter("neck_trans");
	m_ParameterHeadYaw = LookupPoseParameter("head_yaw");
	m_ParameterHeadPitch = LookupPoseParameter("head_pitch");
	m_ParameterHeadRoll = LookupPoseParameter("head_roll");
	m_FlexweightBodyRightLeft = FindFlexController("body_rightleft");
	m_FlexweightChestRightLeft = FindFlexController("chest_rightleft");
	m_FlexweightHeadForwardBack = FindFlexController("head_forwardback");
	m_FlexweightHeadRightLeft = FindFlexController("head_rightleft");
	m_FlexweightHeadUpDown = FindFlexController("head_updown");
	m_FlexweightHeadTilt = FindFlexController("head_tilt");
	m_ParameterGestureHeight = LookupPoseParameter("gesture_height");
	m_ParameterGestureWidth = LookupPoseParameter("gesture_width");
	m_FlexweightGestureUpDown = FindFlexController("gesture_updown");
	m_FlexweightGestureRightLeft = FindFlexController("gesture_rightleft");
}

// --- latched eye and head -----------------------------------------------------------------------------------

void CAI_BaseActor::UpdateLatchedValues()
{
	// The head comes first, as the eye direction further down is measured from the eye origin
	// found here.
	if (!(m_fLatchedPositions & HUMANOID_LATCHED_HEAD))
	{
		m_fLatchedPositions |= HUMANOID_LATCHED_HEAD;
		QAngle angles;
		const int eyes = LookupAttachment("eyes");
		// A model without a usable "eyes" attachment falls back to the view offset above the
		// origin and the entity's own angles.
		if (eyes <= 0 || !GetAttachment(eyes, m_latchedEyeOrigin, angles))
		{
			m_latchedEyeOrigin = GetAbsOrigin() + GetViewOffset();
			angles = GetLocalAngles();
		}
		AnglesToForward(angles, m_latchedHeadDirection);
		// The eye origin has just changed, so an eye direction latched earlier is no longer valid
		// and is worked out again below.
		m_fLatchedPositions &= ~HUMANOID_LATCHED_EYE;
	}
	if (!(m_fLatchedPositions & HUMANOID_LATCHED_EYE))
	{
		m_fLatchedPositions |= HUMANOID_LATCHED_EYE;
		// Without the ability to turn the head there is no separate gaze, and the eyes look where
		// the head points.
		if (CapabilitiesGet() & bits_CAP_TURN_HEAD)
		{
			m_latchedEyeDirection = GetViewtarget() - m_latchedEyeOrigin;
			NormalizeVector(m_latchedEyeDirection);
		}
		else
			m_latchedEyeDirection = m_latchedHeadDirection;
	}
}

Vector CAI_BaseActor::EyePosition()
{
	UpdateLatchedValues();
	return m_latchedEyeOrigin;
}

Vector CAI_BaseActor::HeadDirection3D()
{
	UpdateLatchedValues();
	return m_latchedHeadDirection;
}

Vector CAI_BaseActor::HeadDirection2D() { return Flat(HeadDirection3D()); }

Vector CAI_BaseActor::EyeDirection3D()
{
	UpdateLatchedValues();
	return m_latchedEyeDirection;
}

Vector CAI_BaseActor::EyeDirection2D() { return Flat(EyeDirection3D()); }

void CAI_BaseActor::StudioFrameAdvance()
{
	// The pose is about to change, so both latches are dropped; the next query for eyes or head
	// measures them again, and later ones reuse the result.
	m_fLatchedPositions &= ~(HUMANOID_LATCHED_EYE | HUMANOID_LATCHED_HEAD);
	BaseClass::StudioFrameAdvance();
}

void CAI_BaseActor::SetViewtarget(const Vector& target)
{
	// Only the eye direction depends on the view target, so the head's latch stays.
	m_fLatchedPositions &= ~HUMANOID_LATCHED_EYE;
	BaseClass::SetViewtarget(target);
}

bool CAI_BaseActor::IsFacingPoint(const Vector& point)
{
	Vector direction = point - EyePosition();
	const float length = NormalizeVector(direction);
	if (length < 1.0f)
		return false;
	// Within 60 degrees of where the head points, as the cosine of 60 degrees is 0.5. A point less
	// than one unit away was already refused for want of a useful direction.
	return DotProduct(HeadDirection3D(), direction) > 0.5f;
}

bool CAI_BaseActor::IsFacingLookTarget(const Vector& point)
{
	Vector direction = point - EyePosition();
	const float length = NormalizeVector(direction);
	if (length < 1.0f)
		return false;
	// Measured from the body, not the head: the point must lie in the front half and no more than
	// about 44 degrees above or below the eyes.
	return DotProduct(BodyDirection3D(), direction) > 0.0f && std::fabs(direction.z) < 0.7f;
}

float CAI_BaseActor::GetHeadTargetWeight(const Vector& point)
{
	Vector direction = point - EyePosition();
	const float horizontal = std::sqrt(direction.x * direction.x + direction.y * direction.y);
	if (horizontal <= 1.0f)
		return 0.0f;
	NormalizeVector(direction);
	// Full weight up to 120 degrees from the body's front, then a fade to zero straight behind. A
	// dot product of -0.5 gives 1, and -0.75 gives 0.5.
	float weight = (DotProduct(BodyDirection3D(), direction) + 1.0f) * 2.0f;
	weight = weight < 0.0f ? 0.0f : (weight > 1.0f ? 1.0f : weight);
	// Close to the eyes the direction swings wildly, so the weight fades in between 1 and 10
	// units: at 5.5 units it is halved.
	if (horizontal < 10.0f)
		weight *= (horizontal - 1.0f) / 9.0f;
	return weight;
}

// --- the per-think step -------------------------------------------------------------------------------------

void CAI_BaseActor::UpdateHeadControl(float interval)
{
	// An expression whose scene ended starts again.
	if (m_iszExpressionScene != STRING_NONE && !m_hExpressionSceneEnt.Get())
	{
		const string_t scene = m_iszExpressionScene;
		// Emptied first, because PlayExpression does nothing when asked for the name it already
		// holds.
		m_iszExpressionScene = STRING_NONE;
		PlayExpression(STRING(scene));
	}
	// Without new requests the spine and body ease back to the front: 30 degrees becomes 24, then
	// 19.2. The decay is per call and does not depend on the interval.
	m_goalSpineYaw *= 0.8f;
	m_goalBodyYaw *= 0.8f;
	m_goalHeadCorrection *= 0.8f;

	// Uses up the turns requested since the last pass. It runs before the scene events, so any
	// they add wait for the next pass.
	ApplyAccumulatedYaw();
	// The face: every weight relaxes a little, then the scene events running on the actor set theirs.
	ProcessSceneEvents();
	MotorFacingHook();

	const Vector eye = EyePosition();
	if (m_ParameterGestureHeight >= 0)
		SetPoseParameter(m_ParameterGestureHeight, GetFlexWeight(m_FlexweightGestureUpDown));
	if (m_ParameterGestureWidth >= 0)
		SetPoseParameter(m_ParameterGestureWidth, GetFlexWeight(m_FlexweightGestureRightLeft));

	// Until a record is blended in, this is where the head points now, which is also what the goal
	// drifts back to when nothing is of interest.
	Vector direction = HeadDirection3D();
	float influence = 0.0f;

	// Cleaned before the counts are tested, since those decide whether random glances may go on.
	m_lookQueue.Cleanup();
	m_syntheticLookQueue.Cleanup();
	m_randomLookQueue.Cleanup();
	if (m_lookQueue.Count() > 0 || m_syntheticLookQueue.Count() > 0)
	{
		// Random glances give way to what others asked the actor to look at.
		for (int i = 0; i < m_randomLookQueue.Count(); ++i)
		{
			CAI_InterestTarget_t& record = m_randomLookQueue[i];
			// Shortened to its ramp so that it fades out instead of stopping dead: with a ramp of
			// 0.4 at time 45, an end of 50 becomes 45.4. One already that close to its end is left
			// alone.
			if (record.m_flEndTime - record.m_flRamp > Now())
				record.m_flEndTime = Now() + record.m_flRamp;
		}
		m_flNextRandomLookTime = Now() + 1.0f;
	}
	else if (Now() >= m_flNextRandomLookTime && GetState() != NPC_STATE_SCRIPT)
	{
		const float duration = AddRandomLookTarget(m_randomLookQueue, false, 1.5f, 2.5f);
		// The next glance is due 0.4 seconds before this one ends, so that they overlap: one of 2
		// seconds is followed after 1.6.
		m_flNextRandomLookTime = Now() + duration - 0.4f;
	}

	if (m_flNextRandomExpressionTime != 0.0f && m_flNextRandomExpressionTime < Now())
	{
		// Clearing empties the name, so the same random scene can be chosen and started again.
		ClearExpression();
		PlayExpressionForState(GetState());
	}

	// The order is a ranking. Later records take the larger share when equal weights are blended,
	// and the eyes search from the back, so synthetic targets come before requested ones and
	// random glances come last.
	CAI_InterestTarget* queues[] = {&m_randomLookQueue, &m_lookQueue, &m_syntheticLookQueue};
	// Holds pointers into the queues, so no record may be added or removed while the loops below
	// use them.
	std::vector<CAI_InterestTarget_t*> records;
	for (CAI_InterestTarget* queue : queues)
		for (int i = 0; i < queue->Count(); ++i)
			records.push_back(&(*queue)[i]);

	bool interested = false;
	for (CAI_InterestTarget_t* record : records)
	{
		float weight = record->Interest();
		Vector toward;
		// A record that names the actor itself means looking straight ahead: along the "forward"
		// attachment if there is one, else where the head points.
		if (record->IsThis(this))
		{
			Matrix3x4 forward;
			const int attachment = LookupAttachment("forward");
			if (attachment > 0 && GetAttachmentMatrix(attachment, forward))
				MatrixGetColumn(forward, 0, toward);
			else
				toward = HeadDirection3D();
		}
		else
		{
			const Vector position = record->GetPosition();
			toward = position - eye;
			NormalizeVector(toward);
			weight *= GetHeadTargetWeight(position);
		}
		if (weight <= 0.0f)
			continue;
		interested = true;
		if (influence == 0.0f)
		{
			direction = toward;
			influence = weight;
		}
		else
		{
			// Each record covers part of what is left, so weights up to 1 never add up beyond 1.
			// With 0.5 blended so far and a new weight of 0.5, the total is 0.75 and the newcomer
			// gets two thirds of the direction.
			const float blended = weight + influence * (1.0f - weight);
			const float share = weight / blended;
			direction = toward * share + direction * (1.0f - share);
			influence = blended;
		}
	}

	if (interested)
	{
		// The distance of 100 does not matter, as ApplyHeadPose uses only the direction from the
		// eyes.
		ApplyHeadPose(eye + direction * 100.0f, influence);
		m_goalHeadDirection = direction;
		m_goalHeadInfluence = influence;
	}
	else
	{
		// With nothing to look at, the goal swings back toward the present head direction while
		// its influence drops by 0.2 a pass, so a full influence is gone after five.
		m_goalHeadDirection = direction * 0.2f + m_goalHeadDirection * 0.8f;
		NormalizeVector(m_goalHeadDirection);
		m_goalHeadInfluence = std::max(0.0f, m_goalHeadInfluence - 0.2f);
		ApplyHeadPose(eye + m_goalHeadDirection * 100.0f, m_goalHeadInfluence);
	}

	// The eyes follow the last record that the head can see.
	bool eyeTargetFound = false;
	// Kept apart from the flag above, because a record may hold a place without an entity; null
	// then does not mean that the eyes found nothing.
	CBaseEntity* eyeTarget = nullptr;
	for (auto it = records.rbegin(); it != records.rend(); ++it)
	{
		CAI_InterestTarget_t* record = *it;
		if (record->IsThis(this))
		{
			// Looking ahead needs no facing test, so a record for the actor itself ends the
			// search.
			SetViewtarget(eye + HeadDirection3D() * 100.0f);
			eyeTarget = this;
			eyeTargetFound = true;
			break;
		}
		const Vector position = record->GetPosition();
		if (IsFacingPoint(position))
		{
			SetViewtarget(position);
			eyeTarget = record->m_hTarget.Get();
			eyeTargetFound = true;
			break;
		}
	}
	if (eyeTarget != m_hLookTarget.Get())
	{
		m_hLookTarget = eyeTarget;
		// A change of target brings the next blink half a second nearer.
		m_flBlinktime -= 0.5f;
		OnActorHook();
	}
	// Without a target the eyes stay on their old point while the head still faces it. Otherwise
	// they get a new one 128 units ahead, at most about 14 degrees to the side and 7 up or down.
	if (!eyeTargetFound && !IsFacingPoint(GetViewtarget()))
	{
		Vector right, up;
		VectorToBasis(HeadDirection3D(), right, up);
		const float u = EngineRandomFloat(-16.0f, 16.0f);
		const float r = EngineRandomFloat(-32.0f, 32.0f);
		SetViewtarget(eye + HeadDirection3D() * 128.0f + right * r + up * u);
	}

	// A target standing on a moving platform moves with it.
	if (CBaseEntity* target = m_hLookTarget.Get())
	{
		CBaseEntity* ground = target->GetGroundEntity();
		// Only a target with no velocity of its own is shifted, by the ground's velocity times the
		// interval: 100 units a second over 0.1 seconds moves the gaze by 10. Entity 0 is the
		// world and is left out.
		if (target->GetAbsVelocity() == vec3_origin && ground && ground->entindex() != 0 && ground->IsStandable() &&
			ground->GetAbsVelocity() != vec3_origin)
			SetViewtarget(GetViewtarget() + ground->GetAbsVelocity() * interval);
	}

	if (m_flBlinktime < Now())
	{
		Blink();
		m_flBlinktime = Now() + EngineRandomFloat(1.5f, 4.5f);
	}

	if (ai_debug_looktargets.GetBool() && (m_debugOverlays & OVERLAY_NPC_SELECTED_BIT))
		DebugOverlay_Cross3D(GetViewtarget(), 60.0f, 255, 255, 255, true, 0.1f);
}

void CAI_BaseActor::ApplyHeadPose(const Vector& target, float influence)
{
	if (!(CapabilitiesGet() & bits_CAP_TURN_HEAD_CONTROLLERS))
		return;
	const int eyes = LookupAttachment("eyes");
	const int forward = LookupAttachment("forward");
	if (eyes <= 0 || forward <= 0)
	{
		DevWarning("%s using model \"%s\" that doesn't support head turning\n", GetClassname(),
				   GetModelName() != STRING_NONE ? STRING(GetModelName()) : "");
		// Taking the capability away makes later calls return at the top, so the warning is not
		// repeated on every pass.
		CapabilitiesRemove(bits_CAP_TURN_HEAD_CONTROLLERS);
		return;
	}

	Matrix3x4 frame;
	GetAttachmentMatrix(forward, frame);
	Vector up;
	MatrixGetColumn(frame, 2, up);
	Vector aim = target - EyePosition();
	NormalizeVector(aim);
	// Two cross products give three axes at right angles: the first keeps the attachment's up as a
	// guide, and the second replaces it with one square to the aim.
	Vector left = CrossProduct(up, aim);
	NormalizeVector(left);
	const Vector aimUp = CrossProduct(aim, left);
	Vector origin;
	MatrixGetColumn(frame, 3, origin);
	Matrix3x4 aimed, inverse, relative;
	MatrixFromBasis(aimed, origin, aim, left, aimUp);
	// The aimed frame seen from the present one is the turn still missing, so the angles are zero
	// when the head already points at the target.
	MatrixInvertRigid(frame, inverse);
	ConcatTransforms(inverse, aimed, relative);
	QAngle angles;
	MatrixToAngles(relative, angles);

	// Averaged with the earlier correction to smooth the movement. A correction of 10 that
	// UpdateHeadControl has shrunk to 8 meets a new angle of 20 and becomes 14.
	m_goalHeadCorrection.x = (m_goalHeadCorrection.x + angles.x) * 0.5f;
	m_goalHeadCorrection.y = (m_goalHeadCorrection.y + angles.y) * 0.5f;
	m_goalHeadCorrection.z = (m_goalHeadCorrection.z + angles.z) * 0.5f;

	auto soft = [&](int parameter, float value) {
		if (parameter >= 0)
			SetPoseParameter(parameter, EdgeLimitPoseParameter(parameter, value));
	};
	// What the face asks for is added in full; only the correction is scaled by the influence. The
	// angles are pitch in x, yaw in y and roll in z.
	soft(m_ParameterHeadYaw, GetFlexWeight(m_FlexweightHeadRightLeft) + influence * m_goalHeadCorrection.y);
	soft(m_ParameterHeadPitch, GetFlexWeight(m_FlexweightHeadUpDown) + influence * m_goalHeadCorrection.x);
	soft(m_ParameterHeadRoll, GetFlexWeight(m_FlexweightHeadTilt) + influence * m_goalHeadCorrection.z);
	if (m_ParameterBodyYaw >= 0)
		SetPoseParameter(m_ParameterBodyYaw, GetFlexWeight(m_FlexweightBodyRightLeft) + m_goalBodyYaw);
	if (m_ParameterSpineYaw >= 0)
		SetPoseParameter(m_ParameterSpineYaw, GetFlexWeight(m_FlexweightChestRightLeft) + m_goalSpineYaw);
	if (m_ParameterNeckTrans >= 0)
		SetPoseParameter(m_ParameterNeckTrans, GetFlexWeight(m_FlexweightHeadForwardBack));
}

void CAI_BaseActor::Blink()
{
	// The flip itself signals the blink, so the value has to change on every call.
	m_blinktoggle = !m_blinktoggle;
	NetworkStateChanged();
}

void CAI_BaseActor::AccumulateIdealYaw(float yaw, float weight)
{
	// Requests are summed by weight and averaged later: 40 degrees at weight 1 and -20 at weight
	// 0.5 give 30 over 1.5, a turn of 20.
	m_flAccumYawDelta += AngleDifference(yaw, GetLocalAngles().y) * weight;
	m_flAccumYawScale += weight;
}

bool CAI_BaseActor::ApplyAccumulatedYaw()
{
	// No weight means no request, and the division below needs a scale above zero.
	if (m_flAccumYawScale <= 0.0f)
		return false;
	const float delta = m_flAccumYawDelta / m_flAccumYawScale;
	// Cleared before the checks that follow, so a dropped request does not linger and turn the
	// actor later.
	m_flAccumYawDelta = 0.0f;
	m_flAccumYawScale = 0.0f;
	// Only a standing actor in a scene turns; elsewhere the request is dropped.
	if (!IsCurSchedule(SCHED_SCENE_GENERIC) || IsMoving() || !GetMotor())
		return false;
	GetMotor()->SetIdealYawAndUpdate(GetLocalAngles().y + delta);
	return true;
}

void CAI_BaseActor::TurnSpineAndBodyToward(float targetYaw, float intensity)
{
	const float difference = AngleDifference(targetYaw, GetLocalAngles().y);
	const float sign = difference < 0.0f ? -1.0f : 1.0f;
	const float magnitude = std::fabs(difference);
	// The spine takes the first 30 degrees and the body the next 30; the rest is ignored. A
	// difference of 50 gives 30 and 20, one of 100 gives 30 and 30.
	const float spine = std::min(magnitude, 30.0f);
	const float body = std::min(magnitude - spine, 30.0f);
	// An intensity of 1 replaces the old goal and a lower one moves part of the way: 0.25 takes
	// the spine from 0 to 7.5 for a full 30.
	m_goalSpineYaw = spine * sign * intensity + (1.0f - intensity) * m_goalSpineYaw;
	m_goalBodyYaw = body * sign * intensity + (1.0f - intensity) * m_goalBodyYaw;
}

// --- look targets -----------------------------------------------------------------------------------------------

void CAI_BaseActor::AddLookTargetEntity(CBaseEntity* target, float importance, float duration, float ramp)
{
	m_lookQueue.Add(target, importance, duration, ramp);
}

void CAI_BaseActor::AddLookTargetPosition(const Vector& position, float importance, float duration, float ramp)
{
	m_lookQueue.Add(position, importance, duration, ramp);
}

float CAI_BaseActor::AddRandomLookTargetDefault(bool excludePlayers, float minTime, float maxTime)
{
	return AddRandomLookTarget(m_randomLookQueue, excludePlayers, minTime, maxTime);
}

float CAI_BaseActor::AddRandomLookTarget(CAI_InterestTarget& queue, bool excludePlayers, float minTime, float maxTime)
{
	LookTargetRequest request;
	request.point = Vector(FLT_MAX, FLT_MAX, FLT_MAX);
	request.duration = EngineRandomFloat(minTime, maxTime);
	request.influence = EngineRandomFloat(0.3f, 0.5f);
	request.ramp = EngineRandomFloat(0.2f, 0.4f);
	request.excludePlayers = excludePlayers;
	request.queue = &queue;
	// The order is the priority: enemy, then something nearby or on the route, then a made-up
	// point. A picker that declines may still have changed the request, as the enemy one does with
	// duration and ramp.
	if (!PickEnemyLookTarget(request) && !PickLookTarget(request))
		MakeRandomLookTarget(request, minTime, maxTime);
	// An entity wins over the point, which is used only when no entity was set.
	if (CBaseEntity* entity = request.entity.Get())
		queue.Add(entity, request.influence, request.duration, request.ramp);
	else
		queue.Add(request.point, request.influence, request.duration, request.ramp);
	return request.duration;
}

bool CAI_BaseActor::PickEnemyLookTarget(LookTargetRequest& request)
{
	CBaseEntity* enemy = GetEnemy();
	if (!enemy)
		return false;
	// An enemy out of sight is still glanced at one time in four, but only when it lies in front
	// of the body.
	if ((FVisible(enemy, 0x4081) || EngineRandomInt(0, 3) == 0) && IsFacingLookTarget(enemy->EyePosition()))
	{
		request.entity = enemy;
		request.influence = EngineRandomFloat(0.7f, 1.0f);
		request.ramp = 0.0f;
		return true;
	}
	// With an enemy that was not chosen, a glance elsewhere is kept short, unless a later step
	// sets its own duration.
	request.duration = EngineRandomFloat(0.5f, 0.8f);
	request.ramp = 0.2f;
	return false;
}

bool CAI_BaseActor::PickLookTarget(LookTargetRequest& request)
{
	CAI_Navigator* navigator = GetNavigator();
	Vector ahead;
	// On an active route, three times in ten the actor looks where it is going. The 96-unit test
	// skips routes that bend back so that the point 144 units along lies close by.
	if (navigator && navigator->IsGoalActive() && navigator->GetGoalType() != GOALTYPE_NONE &&
		EngineRandomInt(1, 10) <= 3 && navigator->PointAtRouteDistance(144.0f, false, &ahead) &&
		(ahead - GetAbsOrigin()).Length() > 96.0f)
	{
		if (EngineRandomInt(1, 10) > 5)
		{
			// Naming itself makes the actor look straight ahead; half of these glances do that and
			// the others go to the route point.
			request.entity = this;
			request.duration = EngineRandomFloat(1.0f, 2.0f);
		}
		else
		{
			request.point = ahead;
			request.duration = EngineRandomFloat(0.2f, 0.4f);
		}
		request.ramp = 0.2f;
		return true;
	}
	if (GetState() == NPC_STATE_COMBAT && EngineRandomInt(1, 10) <= 8)
	{
		request.entity = this;
		return true;
	}

	int candidates = 0;
	int bestScore = 0;
	CBaseEntity* choice = nullptr;
	for (CBaseEntity* entity = gEntList.FindEntityInSphere(nullptr, GetAbsOrigin(), 360.0f); entity;
		 entity = gEntList.FindEntityInSphere(entity, GetAbsOrigin(), 360.0f))
	{
		if (entity == this || (request.excludePlayers && entity->IsPlayer()) || !entity->IsViewable())
			continue;
		if (entity->GetOwnerEntity() && !entity->GetOwnerEntity()->IsViewable())
			continue;
		// What is already in the queue is passed over, so that glances move on to something else.
		if (request.queue && request.queue->Find(entity) != -1)
			continue;
		// Counted before the sight tests, so things nearby that cannot be seen still raise the
		// chance of a glance in the draw below.
		++candidates;
		// A player in view gets first choice.
		if (entity->IsPlayer() && (entity->IsMoving() || EngineRandomInt(0, 2) == 0) && FVisible(entity, 0x4081) &&
			IsFacingLookTarget(entity->EyePosition()))
		{
			request.duration = EngineRandomFloat(1.0f, 4.0f);
			choice = entity;
			break;
		}
		// Movement and life outweigh luck: a moving NPC scores 100 to 10000, a standing one 10 to
		// 1000 and anything else 1 to 100.
		int score = EngineRandomInt(1, 100);
		if (entity->IsNPC())
			score *= entity->IsMoving() ? 100 : 10;
		if (score > bestScore && FVisible(entity, 0x4081) && IsFacingLookTarget(entity->EyePosition()))
		{
			bestScore = score;
			choice = entity;
		}
	}
	// The fewer things are around, the more often the glance is given up: two candidates pass on
	// draws of 0, 1 and 2, half the time, while five or more pass on any draw.
	const int draw = EngineRandomInt(0, 5);
	if (!choice || candidates < draw)
		return false;
	request.entity = choice;
	return true;
}

void CAI_BaseActor::MakeRandomLookTarget(LookTargetRequest& request, float minTime, float maxTime)
{
	Vector forward, right, up;
	GetVectors(&forward, &right, &up);
	const float u = EngineRandomFloat(-16.0f, 16.0f);
	const float r = EngineRandomFloat(-32.0f, 32.0f);
	request.point = EyePosition() + forward * 128.0f + right * r + up * u;
	request.duration = EngineRandomFloat(minTime, maxTime);
	// So slight that the head hardly turns. The eyes do not weigh influence and can still follow
	// the point.
	request.influence = 0.01f;
	request.ramp = EngineRandomFloat(0.8f, 2.8f);
}

void CAI_BaseActor::StartTaskRangeAttack1(const ScheduleTask* task)
{
	BaseClass::StartTaskRangeAttack1(task);
	// An actor that starts shooting looks at what it shoots.
	if (CBaseEntity* enemy = GetEnemy())
		AddLookTargetEntity(enemy, 1.0f, 0.5f, 0.2f);
}

// --- saved look state -------------------------------------------------------------------------------------------

namespace
{
// A look queue as one field of the actor's table: its record count, then each record.
class CLookQueueSaveRestoreOps final : public CDefSaveRestoreOps
{
public:
	static CAI_InterestTarget& QueueOf(const SaveRestoreFieldInfo_t& info)
	{
		return *static_cast<CAI_InterestTarget*>(info.pField);
	}
	void Save(const SaveRestoreFieldInfo_t& info, ISave* save) override { SaveQueue(*save, QueueOf(info)); }
	void Restore(const SaveRestoreFieldInfo_t& info, IRestore* restore) override
	{
		RestoreQueue(*restore, QueueOf(info));
	}
	bool IsEmpty(const SaveRestoreFieldInfo_t& info) override { return QueueOf(info).Count() == 0; }
	void MakeEmpty(const SaveRestoreFieldInfo_t& info) override { QueueOf(info).RemoveAll(); }
};
} // namespace

// One object serves all three queues, as it holds no state and finds the queue through the field
// info.
ISaveRestoreOps* ActorLookQueueSaveRestoreOps()
{
	static CLookQueueSaveRestoreOps ops;
	return &ops;
}

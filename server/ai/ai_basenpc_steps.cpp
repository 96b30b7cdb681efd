// After its AI step an awake NPC advances its animation, moves and points its
// weapon and head; the steps time themselves so that a slow think can say
// which phase was slow.
#include <algorithm>
#include <cfloat>
#include <cmath>
#include <cstdarg>
#include <cstdio>
#include <cstring>

#include "brodel1/convar/convar.h"
#include "brodel1/math/mathlib.h"
#include "platform/brodel0/dbg.h"
#include "platform/brodel0/platform.h"
#include "platform/engine/debug_overlay.h"
#include "platform/engine/globalvars.h"
#include "platform/engine/random.h"
#include "server/ai/ai_basenpc.h"
#include "shared/effects/ieffects.h"
#include "server/effects/effect_dispatch.h"
#include "platform/brodel0/profile.h"
#include "server/ai/ai_basenpc_timing.h"
#include "server/ai/ai_schedule.h"
#include "server/ai_navigation/ai_motor.h"
#include "server/ai_navigation/ai_navigator.h"
#include "server/animation/basecombatweapon.h"
#include "server/entity/collisionproperty.h"
#include "server/entity/entitylist.h"
#include "server/entry/engine_interfaces.h"
#include "server/entry/server_clock.h"
#include "server/entry/util_shared.h"
#include "shared/animation/activities.h"

// One record shared by all NPCs, in raw CPU ticks. The animation and movement steps below fill in
// postRun and move; the ticks become milliseconds only when a report reads them.
AI_PhaseTimes g_AIPhaseTimes;
// These times are kept in seconds, unlike the phase times, and ReportTaskTimings multiplies them
// by 1000.
std::vector<AI_TaskTiming> g_AITaskTimings;

namespace
{
ConVar ai_think_limit_label("ai_think_limit_label", "0");
ConVar ai_report_task_timings_on_limit("ai_report_task_timings_on_limit", "0");

float Milliseconds(double seconds) { return static_cast<float>(seconds * 1000.0); }

Vector DirectionFromAngles(float pitch, float yaw)
{
	Vector forward;
	AnglesToVectors(QAngle(pitch, yaw, 0.0f), &forward, nullptr, nullptr);
	return forward;
}
} // namespace

// --- aim ----------------------------------------------------------------------------------------------

void CAI_BaseNPC::SetAim()
{
	if (GetEnemy())
		SetAimDirection(GetShootEnemyDir(Weapon_ShootPosition()));
	else
	{
		RelaxAim();
	}
}

// Moves the aim pose part of the way towards a world direction, faster with an enemy than without.
// Pitch is taken as it is, while yaw is made relative to the body first. A model without one of
// the pose parameters has that axis read as 0 and never written.
void CAI_BaseNPC::SetAimDirection(const Vector& direction)
{
	QAngle angles;
	VectorToAngles(direction, angles);
	const float pitch = AngleNormalizePositive(angles.x);
	const float yaw = AngleNormalizePositive(angles.y);
	const int pitchIndex = LookupPoseParameter("aim_pitch");
	const int yawIndex = LookupPoseParameter("aim_yaw");
	const float currentPitch = pitchIndex >= 0 ? GetPoseParameter(pitchIndex) : 0.0f;
	const float currentYaw = yawIndex >= 0 ? GetPoseParameter(yawIndex) : 0.0f;
	// The pitch goal is at most 20 degrees from the current pitch, and only a share of that is
	// taken: from 0 towards 40, the new pitch is 16 with an enemy and 12 without. AngleDifference
	// keeps the step signed the short way round, so a current pitch of -10 and a target of 350
	// give no step rather than a full turn.
	const float pitchStep = AngleDifference(ApproachAngle(pitch, currentPitch, 20.0f), currentPitch);
	const float relativeYaw = AngleDifference(yaw, GetAbsAngles().y);
	// Yaw has no such limit. With the aim at 90, the body at 60 and the pose at 10, the step is
	// 20: the pose goes straight to 30 with an enemy, or to 22 without.
	const float yawStep = AngleDifference(relativeYaw, currentYaw);
	const bool enemy = GetEnemy() != nullptr;
	const float newPitch = currentPitch + (enemy ? 0.8f : 0.6f) * pitchStep;
	const float newYaw = currentYaw + (enemy ? 1.0f : 0.6f) * yawStep;
	if (pitchIndex >= 0)
		SetPoseParameter(pitchIndex, newPitch);
	if (yawIndex >= 0)
		SetPoseParameter(yawIndex, newYaw);
}

// Steps are per call, not per second: a pitch of 30 takes 10 calls to reach 0, a yaw of 30 takes
// 15. The result is normalized to a signed angle, since ApproachAngle may return one near 360 for
// a small negative pose.
void CAI_BaseNPC::RelaxAim()
{
	const int pitchIndex = LookupPoseParameter("aim_pitch");
	const int yawIndex = LookupPoseParameter("aim_yaw");
	if (pitchIndex >= 0)
		SetPoseParameter(pitchIndex, AngleNormalize(ApproachAngle(0.0f, GetPoseParameter(pitchIndex), 3.0f)));
	if (yawIndex >= 0)
		SetPoseParameter(yawIndex, AngleNormalize(ApproachAngle(0.0f, GetPoseParameter(yawIndex), 2.0f)));
}

bool CAI_BaseNPC::FInAimCone(const Vector& point)
{
	Vector toPoint = point - GetAbsOrigin();
	// Height is dropped, so a point far above or below still counts when the body faces it. A
	// point straight overhead leaves a zero vector, whose dot product of 0 fails the test.
	toPoint.z = 0.0f;
	NormalizeVector(toPoint);
	const float dot = DotProduct(toPoint, BodyDirection2D());
	// The limits are cosines: 0.994 allows about 6 degrees to either side for an NPC that can aim
	// a gun, 0.866 allows 30 for the others.
	return dot > ((CapabilitiesGet() & bits_CAP_AIM_GUN) ? 0.994f : 0.866025403784f);
}

Vector CAI_BaseNPC::HeadDirection2D()
{
	// The head's yaw is stored relative to the body, so the two are added before the change to
	// radians.
	const float yaw = (BodyAngles().y + m_flHeadYaw) * static_cast<float>(M_PI / 180.0);
	return Vector(std::cos(yaw), std::sin(yaw), 0.0f);
}

Vector CAI_BaseNPC::HeadDirection3D() { return DirectionFromAngles(m_flHeadPitch, BodyAngles().y + m_flHeadYaw); }

bool CAI_BaseNPC::IsFacingPoint(const Vector& point)
{
	Vector toPoint = point - EyePosition();
	NormalizeVector(toPoint);
	// 0.7 is the cosine of about 45 degrees. Unlike FInAimCone this works in three dimensions,
	// from the eyes and along the head.
	return DotProduct(HeadDirection3D(), toPoint) > 0.7f;
}

CBaseEntity* CAI_BaseNPC::UpdateEyeLookTarget()
{
	// A search runs only once the look time has passed, and only a find sets a new one, 1 to 5
	// seconds ahead. When nobody qualifies, the former target stays and the next call searches
	// again.
	if (m_flNextEyeLookTime < Now())
	{
		CBaseEntity* best = nullptr;
		float bestDistance = 16384.0f;
		for (CBaseEntity* entity = gEntList.FirstEnt(); entity; entity = gEntList.NextEnt(entity))
		{
			if (entity == this || !(entity->IsNPC() || entity->IsPlayer()))
				continue;
			// The range is measured between origins, while the choice of the nearest below goes by
			// the distance between eyes.
			if ((entity->GetAbsOrigin() - GetAbsOrigin()).Length() > 1024.0f)
				continue;
			const float distance = (entity->EyePosition() - EyePosition()).Length();
			// The cheaper distance test comes first, so the facing test runs only for someone
			// nearer than the best so far.
			if (distance < bestDistance && IsFacingPoint(entity->EyePosition()))
			{
				best = entity;
				bestDistance = distance;
			}
		}
		if (best)
		{
			m_flNextEyeLookTime = Now() + static_cast<float>(enginerandom ? enginerandom->RandomInt(1, 5) : 1);
			m_hEyeLookTarget = best;
		}
	}
	// The target is held by handle, so one that has been removed since comes back as null.
	return m_hEyeLookTarget.Get();
}

// The end of some other sequence, such as one played on the way to the ideal one, doesn't count as
// finished.
bool CAI_BaseNPC::IsSequenceFinished() { return BaseClass::IsSequenceFinished() && GetSequence() == m_nIdealSequence; }

// --- the per-think steps ---------------------------------------------------------------------------------

void CAI_BaseNPC::RunAnimationStep()
{
	const int64_t start = Plat_CPUTicks();
	const int ideal = GetIdealActivity();
	// A walk or run without a goal would leave the NPC stepping on the spot, so it is stopped
	// before the frame advances.
	if (!m_pNavigator->IsGoalActive() && (ideal == ACT_WALK || ideal == ACT_WALK_AIM || ideal == ACT_RUN || ideal == ACT_RUN_AIM))
		ForceStopMoving();
	if (GetStudioHeader())
	{
		QV_PROFILE_BUDGET("CAI_BaseNPC_RunAnimation", "Server Animation");
		StudioFrameAdvance();
		// Checked after the frame has advanced, so an idle that ends in this think is followed by
		// a new one at once. Scripted and dead NPCs are left out, as a fresh idle would replace
		// the pose they are meant to hold.
		if (m_NPCState != NPC_STATE_SCRIPT && m_NPCState != NPC_STATE_DEAD && m_Activity == ACT_IDLE &&
			IsSequenceFinished())
		{
			const int translated = NPC_TranslateActivity(ACT_IDLE);
			const int sequence = m_bSequenceLoops ? SelectWeightedSequence(translated) : SelectHeaviestSequence(translated);
			// With no sequence for the activity, the finished one simply stays.
			if (sequence >= 0)
				ResetSequence(sequence);
		}
		DispatchAnimEvents(this);
	}
	// Outside the model check, so the weapon gets its update even when the NPC has no studio
	// header. Its time counts as part of postRun.
	if (CBaseCombatWeapon* weapon = GetActiveWeapon())
		weapon->Operator_FrameUpdate(this);
	g_AIPhaseTimes.postRun = Plat_CPUTicks() - start;
}

void CAI_BaseNPC::PerformMovementStep()
{
	if (GetLifeState() != LIFESTATE_ALIVE)
		return;
	const int64_t start = Plat_CPUTicks();
	// The navigator moves for the time since the last movement, in whole ticks.
	const float tick = g_engineGlobals->interval_per_tick > 0.0f ? g_engineGlobals->interval_per_tick : 0.015f;
	// FLT_MAX marks an NPC that hasn't moved yet and is given 0.1 s. At 0.015 s a tick that is
	// 6.67 ticks, rounded to 7, so the navigator moves for 0.105 s. An interval below half a tick
	// rounds to zero.
	const float interval = m_flTimeLastMovement == FLT_MAX ? 0.1f : Now() - m_flTimeLastMovement;
	if (m_pNavigator)
		m_pNavigator->Move(static_cast<float>(static_cast<int>(interval / tick + 0.5f)) * tick);
	m_flTimeLastMovement = Now();
	g_AIPhaseTimes.move = Plat_CPUTicks() - start;
}

void CAI_BaseNPC::PostMovement()
{
	// Aim and head read the bones where the movement left them.
	RefreshBoneCache();
	if (CapabilitiesGet() & bits_CAP_AIM_GUN)
		SetAim();
	if (CapabilitiesGet() & bits_CAP_TURN_HEAD)
		UpdateHeadControl(ElapsedAnimTime());
	MotorFacingHook();
}

// --- reports ------------------------------------------------------------------------------------------------

void CAI_BaseNPC::ReportAIState()
{
	// Indexed by the state's number, so the order must follow NPC_STATE. The empty entry has no
	// label, and the check below skips it.
	static const char* const kStates[] = {"None", "Idle", "Alert", "Combat", "Scripted", "PlayDead", nullptr, "Dead"};
	DevMsg("%s: ", GetClassname());
	if (m_NPCState >= 0 && m_NPCState <= NPC_STATE_DEAD && kStates[m_NPCState])
		DevMsg("State: %s, ", kStates[m_NPCState]);
	if (m_Activity != ACT_INVALID && m_IdealActivity != ACT_INVALID)
		DevMsg("Activity: %s  -  Ideal Activity: %s\n", GetActivityName(m_Activity), GetActivityName(m_IdealActivity));
	if (m_pSchedule)
	{
		DevMsg("Schedule %s, ", m_pSchedule->GetName() ? m_pSchedule->GetName() : "Unknown");
		if (const ScheduleTask* task = GetTask())
			DevMsg("Task %d (#%d), ", task->iTask, m_ScheduleState.iCurTask);
	}
	else
	{
		DevMsg("No Schedule, ");
	}
	if (CBaseEntity* enemy = GetEnemy())
	{
		if (g_pEffectsInterface)
			g_pEffectsInterface->Sparks(enemy->GetAbsOrigin() + Vector(0, 0, 64), 1, 1);
		DevMsg("\nEnemy is %s", enemy->GetClassname());
	}
	else
		DevMsg("No enemy ");
	if (m_pNavigator->IsGoalActive())
		DevMsg(" Moving ");
	if (m_flMoveWaitFinished > Now())
		DevMsg(": Stopped for %.2f. ", m_flMoveWaitFinished - Now());
	else if (m_IdealActivity == GetStoppedActivity())
		DevMsg(": In stopped anim. ");
	DevMsg("Leader.");
	DevMsg("\n");
	DevMsg("Yaw speed:%3.1f,Health: %3d\n", m_pMotor->GetYawSpeed(), GetHealth());
	if (CBaseEntity* ground = GetGroundEntity())
		DevMsg("Groundent:%s\n\n", ground->GetClassname());
	else
		DevMsg("Groundent: NULL\n\n");
}

bool CAI_BaseNPC::ReportOverThinkLimit(float milliseconds)
{
	// The message needs the schedule's name, so without a schedule nothing is printed and the
	// caller gets false.
	if (!m_pSchedule)
		return false;
	const AI_PhaseTimes& t = g_AIPhaseTimes;
	DevMsg("%s thinking for %.02fms!!! (%s); r%.2f (c%.2f, pst%.2f, ms%.2f), p-r%.2f, m%.2f\n", GetDebugName(),
		   milliseconds, m_pSchedule->GetName(), AI_PhaseMilliseconds(t.runAI), AI_PhaseMilliseconds(t.gather),
		   AI_PhaseMilliseconds(t.preSchedule), AI_PhaseMilliseconds(t.maintain), AI_PhaseMilliseconds(t.postRun),
		   AI_PhaseMilliseconds(t.move));
	if (ai_think_limit_label.GetBool())
	{
		float slowestMs = -1.0f;
		const char* slowest = AI_SlowestPhase(t, &slowestMs);
		char text[128];
		snprintf(text, sizeof(text), "Slow %.1f, %s %.1f ", milliseconds, slowest, slowestMs);
		Vector top = CollisionProp()->WorldSpaceCenter();
		// The label sits over the middle of the bounds, 16 units above their top. The top is
		// counted from the origin, as OBBMaxs is relative to it.
		top.z = GetAbsOrigin().z + CollisionProp()->OBBMaxs().z + 16.0f;
		if (debugoverlay)
			debugoverlay->AddTextOverlay(&top.x, 1.0f, text);
	}
	if (ai_report_task_timings_on_limit.GetBool())
		ReportTaskTimings();
	return true;
}

float AI_PhaseMilliseconds(int64_t ticks)
{
	return static_cast<float>(static_cast<double>(ticks) * g_ClockSpeedMillisecondsMultiplier);
}

// Compares the five phases, but not runAI, which the report prints separately as a total. The
// comparison is strict, so on a tie the earlier phase is named: with 2 ms for conditions and 5 ms
// each for schedule and move, the answer is "Schedule". The time is written only when a pointer is
// given.
const char* AI_SlowestPhase(const AI_PhaseTimes& t, float* milliseconds)
{
	const char* name = "unknown";
	float best = -1.0f;
	const float gather = AI_PhaseMilliseconds(t.gather);
	if (gather > -1.0f)
	{
		name = "Conditions";
		best = gather;
	}
	const struct
	{
		const char* name;
		int64_t ticks;
	} later[] = {{"Pre-think", t.preSchedule}, {"Schedule", t.maintain}, {"Post-run", t.postRun}, {"Move", t.move}};
	for (const auto& phase : later)
	{
		const float ms = AI_PhaseMilliseconds(phase.ticks);
		if (ms > best)
		{
			best = ms;
			name = phase.name;
		}
	}
	if (milliseconds)
		*milliseconds = best;
	return name;
}

void CAI_BaseNPC::ReportTaskTimings()
{
	DevMsg(" Tasks timings:\n");
	for (const AI_TaskTiming& timing : g_AITaskTimings)
		DevMsg("   %32s -- select %5.2f, start %5.2f, run %5.2f\n", timing.name ? timing.name : "",
			   Milliseconds(timing.select), Milliseconds(timing.start), Milliseconds(timing.run));
}

namespace
{
// Adds the NPC's class, entity index, name and the tick to a message. A newline at the end is
// taken off and put back after these, so "blocked\n" prints as "blocked (class: 12/name) [340]"
// and then ends the line. The text is cut at 255 characters.
void PrintNPCLine(CAI_BaseNPC* npc, const char* format, va_list args)
{
	char message[256];
	vsnprintf(message, sizeof(message), format, args);
	const size_t length = std::strlen(message);
	const bool newline = length > 0 && message[length - 1] == '\n';
	if (newline)
		message[length - 1] = 0;
	const char* name = npc->GetEntityName() != STRING_NONE ? STRING(npc->GetEntityName()) : "<unnamed>";
	// The finished text goes in as an argument, not as the format, so a percent sign in it is
	// printed and not read again.
	Msg(newline ? "%s (%s: %d/%s) [%d]\n" : "%s (%s: %d/%s) [%d]", message, npc->GetClassname(), npc->entindex(),
		   name, g_engineGlobals ? g_engineGlobals->tickcount : 0);
}
} // namespace

// Bit 0x1 prints for any NPC; without it the NPC must be selected in the debug overlays. The test
// comes before the arguments are read, so a silent call formats nothing.
void CAI_BaseNPC::DebugNPCMsg(int flags, const char* format, ...)
{
	if (!(flags & 0x1) && !(m_debugOverlays & OVERLAY_NPC_SELECTED_BIT))
		return;
	va_list args;
	va_start(args, format);
	PrintNPCLine(this, format, args);
	va_end(args);
}

void CAI_BaseNPC::DebugNPCMsgIfSelected(const char* format, ...)
{
	if (!(m_debugOverlays & OVERLAY_NPC_SELECTED_BIT))
		return;
	va_list args;
	va_start(args, format);
	PrintNPCLine(this, format, args);
	va_end(args);
}

// Either overlay is enough here, so an NPC whose route is shown reports without being selected.
void CAI_BaseNPC::DebugMsgIfOverlay(const char* format, ...)
{
	if (!(m_debugOverlays & (OVERLAY_NPC_SELECTED_BIT | OVERLAY_NPC_ROUTE_BIT)))
		return;
	va_list args;
	va_start(args, format);
	PrintNPCLine(this, format, args);
	va_end(args);
}

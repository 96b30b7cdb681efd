/*
 * Builds a player's pose from the eye angles passed to Update and the entity's velocity. Update
 * marks the overlay layers unused, picks the main sequence, refreshes the ground speed and fills
 * the aim layers, then sets body pitch, body yaw and movement direction; GetRenderAngles hands out
 * the yaw the feet have reached. The ground speed comes before the aim and movement steps because
 * both scale by GetMovePlaybackRate, which divides by it. Feet yaw, idle cycle and blend lists
 * carry over between calls, so a second Update in one frame would move the feet and the idle cycle
 * twice. The debug display reads the same state, plus three file-level floats shared by all
 * instances.
 */
#include "client/animation/c_baseplayeranimstate.h"

#include <algorithm>
#include <cmath>
#include <cstdarg>
#include <cstdio>
#include <cstring>
#include <set>
#include <string>

#include "brodel1/convar/convar.h"
#include "brodel1/math/mathlib.h"
#include "client/animation/c_baseanimatingoverlay.h"
#include "client/entry/client_clock.h"
#include "client/entry/engine_interfaces.h"
#include "platform/brodel0/dbg.h"
#include "platform/brodel0/profile.h"
#include "platform/engine/debug_overlay.h"
#include "platform/engine/engine_client.h"
#include "platform/engine/ifilesystem.h"
#include "shared/animation/activities.h"

ConVar cl_showanimstate("cl_showanimstate", "-1", 0x4000,
						"Show the (client) animation state for the specified entity (-1 for none).");
ConVar cl_showanimstate_log("cl_showanimstate_log", "0", 0x4000,
							"1 to output cl_showanimstate to Msg(). 2 to store in AnimState.log. 3 for both.");
ConVar mp_feetyawrate("mp_feetyawrate", "720", 0x2000,
					  "How many degrees per second that we can turn our feet or upper body.");
ConVar mp_facefronttime("mp_facefronttime", "3", 0x2000,
						"After this amount of time of standing in place but aiming to one side, go ahead and move "
						"feet to face upper body.");
ConVar mp_ik("mp_ik", "1", 0x2000, "Use IK on in-place turns.");

namespace
{
constexpr float kStandingSpeed = 0.5f;
// The yaw of a horizontal direction, and the direction of a yaw.
float YawOf(const Vector& v)
{
	QAngle angles;
	VectorToAnglesExact(Vector(v.x, v.y, 0.0f), angles);
	return angles[1];
}
Vector DirectionOf(float yaw)
{
	Vector forward;
	AnglesToVectors(QAngle(0.0f, yaw, 0.0f), &forward, nullptr, nullptr);
	return forward;
}

// For the debug display only.
float g_flLastBodyYaw = 0.0f;
float g_flLastMoveYaw = 0.0f;
float g_flLastBodyPitch = 0.0f;

// One layer from a blend-list entry: the entry keeps the layer's fields.
void CopyToLayer(const CSequenceTransition& entry, C_AnimationLayer& layer)
{
	layer.m_nSequence = entry.m_nSequence;
	layer.m_flWeight = entry.m_flWeight;
	layer.m_flPlaybackRate = entry.m_flPlaybackRate;
	layer.m_flCycle = entry.m_flCycle;
	layer.m_flLayerAnimtime = entry.m_flAnimationTime;
	layer.m_flLayerFadeOuttime = entry.m_flFadeOutTime;
}
} // namespace

// The interpolator gets the address of m_flMaxGroundSpeed: RecordSample takes its value from that
// field, and Interpolate writes the smoothed value back over it. No entity is attached yet, so
// Init has to run before the state can animate.
CBasePlayerAnimState::CBasePlayerAnimState() : m_eCurrentMainSequenceActivity(ACT_IDLE)
{
	// Straight lines only: a spline through a stale speed would overshoot.
	m_iv_flMaxGroundSpeed.Setup(&m_flMaxGroundSpeed, LATCH_ANIMATION_VAR | INTERPOLATE_LINEAR_ONLY);
}

CBasePlayerAnimState::~CBasePlayerAnimState() = default;

void CBasePlayerAnimState::Init(C_BaseAnimatingOverlay* entity, const AnimStateConfig& config)
{
	m_pOuter = entity;
	m_AnimConfig = config;
	ClearState();
}

// Resets only the layers, the feet flag and the clear time. The old feet yaws stay in place, but
// the lowered flag makes the next UpdateBodyYaw overwrite both with the eye yaw. The ground speed
// history and the aim blend lists survive.
void CBasePlayerAnimState::ClearState()
{
	ResetLayers();
	m_bCurrentFeetYawInitialized = false;
	m_flLastAnimationStateClearTime = ClientCurTime();
}

float CBasePlayerAnimState::TimeSinceLastClear() const { return ClientCurTime() - m_flLastAnimationStateClearTime; }

// Takes the layers out of use by their order alone. Weight and cycle are not written here, and
// UpdateMoveDirection relies on that when it advances the idle cycle from its previous value.
void CBasePlayerAnimState::ResetLayers()
{
	if (!m_pOuter)
		return;
	m_pOuter->SetNumAnimOverlays(kAnimStateLayers);
	for (int i = 0; i < kAnimStateLayers; ++i)
		m_pOuter->GetAnimOverlay(i)->m_nOrder = kLayerOrderUnused;
}

bool CBasePlayerAnimState::ShouldAnimate() { return m_pOuter && m_pOuter->IsAlive(); }

void CBasePlayerAnimState::Update(float eyeYaw, float eyePitch)
{
	QV_PROFILE_BUDGET("CBasePlayerAnimState::Update", QV_BUDGET_OTHER);
	ResetLayers();
	if (!ShouldAnimate())
	{
		ClearState();
		return;
	}
	m_flEyeYaw = AngleNormalize(eyeYaw);
	m_flEyePitch = AngleNormalize(eyePitch);
	UpdateSequences();
	UpdateBodyPitch();
	UpdateBodyYaw();
	UpdateMoveDirection();
	if (m_AnimConfig.m_LegAnimType == LEGS_GAIT)
		UpdateMainPlaybackRate();
	if (cl_showanimstate.GetInt() == m_pOuter->entindex())
		ShowDebugState(5);
}

void CBasePlayerAnimState::UpdateMainPlaybackRate()
{
	bool valid;
	const float rate = GetMovePlaybackRate(valid);
	m_pOuter->SetPlaybackRate(valid ? rate : 1.0f);
}

void CBasePlayerAnimState::RestartMainSequence()
{
	m_pOuter->SetAnimTime(ClientCurTime());
	m_pOuter->SetCycle(0.0f);
}

void CBasePlayerAnimState::UpdateSequences()
{
	UpdateMainSequence();
	UpdateGroundSpeed();
	if (m_AnimConfig.m_bUseAimSequences)
		UpdateAimLayers();
}

void CBasePlayerAnimState::UpdateMainSequence()
{
	const int previous = m_eCurrentMainSequenceActivity;
	m_eCurrentMainSequenceActivity = ChooseMainActivity();
	// An activity can have several weighted sequences, so this may pick a different variant from
	// one call to the next. The check below compares activities, not sequence numbers, which keeps
	// the running variant from being swapped.
	const int sequence = m_pOuter->SelectWeightedSequence(MapActivity(m_eCurrentMainSequenceActivity));
	// A running sequence of the right activity is never restarted.
	if (m_pOuter->GetSequenceActivity(m_pOuter->GetSequence()) == m_pOuter->GetSequenceActivity(sequence))
		return;
	m_pOuter->SetSequence(sequence < 0 ? 0 : sequence);
	m_pOuter->ResetSequenceInfo();
	if ((previous == ACT_CROUCHIDLE || previous == ACT_IDLE) &&
		(m_eCurrentMainSequenceActivity == ACT_WALK || m_eCurrentMainSequenceActivity == ACT_RUN_CROUCH))
	{
		// Starting from standing: no smoothing from the idle speed.
		m_flMaxGroundSpeed = GetMaxGroundSpeed();
		// With the history gone there is no idle sample left to blend from, so UpdateGroundSpeed,
		// which runs right after, yields the new speed at once. Otherwise the playback rate would
		// at first be worked out against the idle speed.
		m_iv_flMaxGroundSpeed.ClearHistory();
		m_iv_flMaxGroundSpeed.SetDelay(0.0f);
		m_iv_flMaxGroundSpeed.RecordSample(ClientCurTime());
	}
}

void CBasePlayerAnimState::UpdateGroundSpeed()
{
	const float now = ClientCurTime();
	// Reads the speed a tenth of a second in the past, the same span as the sampling interval, so
	// that there is normally a sample on each side to draw a line between.
	m_iv_flMaxGroundSpeed.SetDelay(0.1f);
	if (now - m_flLastMaxGroundSpeedUpdateTime >= 0.1f)
	{
		m_flMaxGroundSpeed = GetMaxGroundSpeed();
		m_flLastMaxGroundSpeedUpdateTime = now;
		m_iv_flMaxGroundSpeed.RecordSample(now);
	}
	m_iv_flMaxGroundSpeed.Interpolate(now);
}

void CBasePlayerAnimState::UpdateAimLayers()
{
	// The standing pair is filled at full scale even while moving, so an aim pose lies under the
	// moving pair as that fades in with speed. At 60 of a ground speed of 100 the moving pair is
	// scaled by 0.6 and the standing one still shows.
	FillAimLayers(m_pOuter->GetCycle(), kAimLayerFirst, true, m_IdleSequenceTransitioner, 1.0f);
	bool valid;
	const float rate = GetMovePlaybackRate(valid);
	if (IsMovingActivity() && valid)
		FillAimLayers(m_pOuter->GetCycle(), kAimLayerFirst + 2, false, m_SequenceTransitioner, rate);
	DropHiddenLayers(kAimLayerFirst, 4);
}

// Asks the subclass for a sequence, updates the blend list with it and copies the first two
// entries into a pair of layers. The cycle is a local copy, so a change made by ChooseAimSequence
// reaches these layers but not the entity's main cycle. Standing and moving aim keep separate
// lists, or each would see the other's sequence as a change to blend from.
void CBasePlayerAnimState::FillAimLayers(float cycle, int firstLayer, bool forceIdle,
										 std::vector<CSequenceTransition>& transitions, float weightScale)
{
	float aimWeight = 1.0f;
	int sequence = ChooseAimSequence(cycle, aimWeight, forceIdle);
	if (sequence < 0)
		sequence = 0;
	UpdateTransitionList(transitions, m_pOuter->GetModelPtr(), sequence, cycle, m_pOuter->GetPlaybackRate(), ClientCurTime(),
						 false, true);
	C_AnimationLayer& first = *m_pOuter->GetAnimOverlay(firstLayer);
	C_AnimationLayer& second = *m_pOuter->GetAnimOverlay(firstLayer + 1);
	CopyToLayer(transitions[0], first);
	first.m_nOrder = firstLayer;
	if (transitions.size() == 1)
	{
		first.m_flWeight = 1.0f;
	}
	else
	{
		CopyToLayer(transitions[1], second);
		// The two weights add up to one before scaling. With 0.7 in the first entry, an aim weight
		// of 0.8 and a scale of 1, the layers end at 0.56 and 0.24.
		second.m_flWeight = 1.0f - first.m_flWeight;
		second.m_nOrder = firstLayer + 1;
	}
	first.m_flWeight *= aimWeight * weightScale;
	second.m_flWeight *= aimWeight * weightScale;
	first.m_flCycle = second.m_flCycle = cycle;
}

void CBasePlayerAnimState::DropHiddenLayers(int firstLayer, int count)
{
	// Walks down from the top because the highest full layer decides: with layer 3 at 1.0, layers
	// 1 and 2 are marked unused whatever their weights.
	for (int i = firstLayer + count - 1; i >= firstLayer; --i)
	{
		const C_AnimationLayer& layer = *m_pOuter->GetAnimOverlay(i);
		if (layer.m_nOrder == kLayerOrderUnused || !(layer.m_flWeight > 0.99f))
			continue;
		// Everything below a full-weight layer is hidden by it.
		for (int k = firstLayer; k < i; ++k)
			m_pOuter->GetAnimOverlay(k)->m_nOrder = kLayerOrderUnused;
		return;
	}
}

bool CBasePlayerAnimState::IsMovingActivity()
{
	const int activity = m_eCurrentMainSequenceActivity;
	return activity == ACT_WALK || activity == ACT_RUN || activity == ACT_RUN_CROUCH || activity == ACT_RUNTOIDLE;
}

float CBasePlayerAnimState::ApplyBodyYaw(float yaw)
{
	const int index = m_pOuter->LookupPoseParameter("body_yaw");
	if (index < 0)
		return 0.0f;
	SetOuterPoseParameter(index, yaw);
	return yaw;
}

const Vector& CBasePlayerAnimState::GetOuterVelocity() const { return m_pOuter->GetAbsVelocity(); }

float CBasePlayerAnimState::GetOuterXYSpeed() const
{
	const Vector& v = GetOuterVelocity();
	return std::sqrt(v.x * v.x + v.y * v.y);
}

void CBasePlayerAnimState::SetOuterPoseParameter(int index, float value) { m_pOuter->SetPoseParameter(index, value); }

float CBasePlayerAnimState::GetMovePlaybackRate(bool& valid)
{
	valid = false;
	const float speed = GetOuterXYSpeed();
	if (!(speed > kStandingSpeed) || !ScalesPlaybackRate())
		return 1.0f;
	valid = true;
	if (m_flMaxGroundSpeed < 0.001f)
		return 0.01f;
	return std::clamp(speed / m_flMaxGroundSpeed, 0.01f, 10.0f);
}

void CBasePlayerAnimState::UpdateBodyPitch()
{
	float pitch = m_flEyePitch;
	if (pitch > 180.0f)
		pitch -= 360.0f;
	pitch = std::clamp(pitch, -90.0f, 90.0f);
	const int index = m_pOuter->LookupPoseParameter("body_pitch");
	if (index >= 0)
		SetOuterPoseParameter(index, pitch);
	g_flLastBodyPitch = pitch;
}

int CBasePlayerAnimState::TurnTowards(float goal, float rate, float maxLag, float timeStep, float& current)
{
	// The wrapped difference picks the short way round: from 170 to -170 it is +20, not -340.
	const float difference = AngleNormalize(goal - current);
	const float away = std::fabs(difference);
	// The floor of 0.01 is what lets the feet arrive. At 720 a second and 0.015 s a frame, the
	// step inside 45 degrees is about a quarter of what remains, which alone would approach the
	// goal without reaching it. The floor holds the step at 0.108 degrees, and once less than that
	// remains the goal is taken.
	const float scale = away > 45.0f ? 1.0f : std::clamp(away / 45.0f, 0.01f, 1.0f);
	float step = scale * rate * timeStep;
	if (away > maxLag)
		step = away - maxLag; // the lag never stays above the limit
	int result;
	if (away < step)
	{
		// Stored as the goal itself, not by adding the step, since UpdateBodyYaw compares goal and
		// current for exact equality.
		current = goal;
		result = 0;
	}
	else if (difference > 0.0f)
	{
		current += step;
		result = 1;
	}
	else
	{
		current -= step;
		result = 2;
	}
	current = AngleNormalize(current);
	return result;
}

void CBasePlayerAnimState::UpdateBodyYaw()
{
	const bool moving = GetOuterXYSpeed() > kStandingSpeed;
	const float maxYaw = m_AnimConfig.m_flMaxBodyYawDegrees;
	if (!m_bCurrentFeetYawInitialized)
	{
		m_flGoalFeetYaw = m_flCurrentFeetYaw = m_flEyeYaw;
		// Zero makes the last turn look long past, so once the clock is beyond mp_facefronttime
		// the next standing frame aims the feet straight at the eyes.
		m_flLastTurnTime = 0.0f;
		m_bCurrentFeetYawInitialized = true;
	}
	else if (moving)
	{
		if (m_AnimConfig.m_LegAnimType == LEGS_GAIT)
		{
			m_flGoalFeetYaw = YawOf(GetOuterVelocity());
			// The small negative limit keeps sideways motion out: at 90 degrees to the eyes the
			// product is zero give or take rounding, and the feet stay along the motion. With the
			// eyes at 0 and the motion at 180 it is -1, so the goal becomes 360 and is wrapped to
			// 0 below.
			if (DotProduct(DirectionOf(m_flEyeYaw), DirectionOf(m_flGoalFeetYaw)) < -0.01f)
				m_flGoalFeetYaw += 180.0f; // moving backwards: the feet face away from the motion
		}
		else
		{
			m_flGoalFeetYaw = m_flEyeYaw;
		}
	}
	else if (ClientCurTime() - m_flLastTurnTime > mp_facefronttime.GetFloat())
	{
		m_flGoalFeetYaw = m_flEyeYaw;
	}
	else
	{
		// The goal takes one step of maxYaw toward the eyes and does not jump to them. With a
		// limit of 45, a goal of 10 and the eyes at 70, the difference is -60, so the goal becomes
		// 55 and stays there while the eyes hold still.
		const float difference = AngleNormalize(m_flGoalFeetYaw - m_flEyeYaw);
		if (std::fabs(difference) > maxYaw)
			m_flGoalFeetYaw += difference > 0.0f ? -maxYaw : maxYaw;
	}
	m_flGoalFeetYaw = AngleNormalize(m_flGoalFeetYaw);
	if (m_flGoalFeetYaw != m_flCurrentFeetYaw)
	{
		TurnTowards(m_flGoalFeetYaw, mp_feetyawrate.GetFloat(), maxYaw, ClientFrameTime(), m_flCurrentFeetYaw);
		// Refreshed on each frame that still turns, including the one that arrives, so the
		// mp_facefronttime wait starts when the feet come to rest.
		m_flLastTurnTime = ClientCurTime();
	}
	const float bodyYaw = AngleNormalize(m_flEyeYaw - m_flCurrentFeetYaw);
	m_angRender = QAngle(0.0f, m_flCurrentFeetYaw, 0.0f);
	g_flLastBodyYaw = ApplyBodyYaw(bodyYaw);
}

void CBasePlayerAnimState::EstimateGaitYaw()
{
	if (GetOuterXYSpeed() > kStandingSpeed)
	{
		m_flGaitYaw = AngleNormalize(YawOf(GetOuterVelocity()));
	}
}

void CBasePlayerAnimState::UpdateMoveDirection()
{
	if (m_AnimConfig.m_LegAnimType == LEGS_GAIT)
		return;
	EstimateGaitYaw();
	float eyeYaw = m_flEyeYaw;
	if (eyeYaw > 180.0f)
		eyeYaw -= 360.0f;
	else if (eyeYaw < -180.0f)
		eyeYaw += 360.0f;
	// Motion relative to the eyes. Both yaws lie within -180 to 180, so one correction is enough:
	// 170 minus -170 is 340, which becomes -20.
	float moveYaw = m_flGaitYaw - eyeYaw;
	if (moveYaw > 180.0f)
		moveYaw -= 360.0f;
	else if (moveYaw < -180.0f)
		moveYaw += 360.0f;

	if (m_AnimConfig.m_LegAnimType == LEGS_MOVE_XY)
	{
		const int moveX = m_pOuter->LookupPoseParameter("move_x");
		const int moveY = m_pOuter->LookupPoseParameter("move_y");
		if (moveX < 0 || moveY < 0)
			return;
		bool valid;
		const float rate = GetMovePlaybackRate(valid);
		const Vector along = DirectionOf(moveYaw);
		m_flLastMoveX = valid ? rate * along.x : 0.0f;
		// The sign flips because yaw grows to the left while move_y grows to the right. Moving
		// along yaw 0 with the eyes at 90 gives -90, a direction of (0, -1) and so a move_y of +1
		// at a rate of 1.
		m_flLastMoveY = valid ? -rate * along.y : 0.0f;
		SetOuterPoseParameter(moveX, m_flLastMoveX);
		SetOuterPoseParameter(moveY, m_flLastMoveY);
		return;
	}

	const int moveYawIndex = m_pOuter->LookupPoseParameter("move_yaw");
	if (moveYawIndex >= 0)
	{
		SetOuterPoseParameter(moveYawIndex, moveYaw);
		g_flLastMoveYaw = moveYaw;
	}
	bool valid;
	const float rate = GetMovePlaybackRate(valid);
	C_AnimationLayer& idle = *m_pOuter->GetAnimOverlay(kIdleLayer);
	idle.m_flWeight = valid ? 1.0f - rate : 1.0f;
	// The idle variation is chosen again only while the layer cannot be seen.
	if (idle.m_flWeight < 0.02f || m_iIdleSequence == -1)
	{
		m_iIdleSequence = m_pOuter->SelectWeightedSequence(ACT_IDLE);
		m_iCrouchIdleSequence = m_pOuter->SelectWeightedSequence(ACT_CROUCHIDLE);
	}
	const bool crouched =
		m_eCurrentMainSequenceActivity == ACT_CROUCHIDLE || m_eCurrentMainSequenceActivity == ACT_RUN_CROUCH;
	idle.m_nSequence = crouched ? m_iCrouchIdleSequence : m_iIdleSequence;
	idle.m_flPlaybackRate = 1.0f;
	const float cycle = idle.m_flCycle + m_pOuter->GetSequenceCycleRate(idle.m_nSequence) * ClientFrameTime();
	idle.m_flCycle = std::fmod(cycle, 1.0f);
	idle.m_nOrder = kIdleLayer;
}

// A miss returns a usable index, so callers need no check, but they cannot tell it from a hit on
// sequence 0. With no entity attached, the lookup counts as a miss.
int CBasePlayerAnimState::CalcSequenceIndex(const char* format, ...)
{
	char name[512];
	va_list args;
	va_start(args, format);
	vsnprintf(name, sizeof(name), format, args);
	va_end(args);
	const int sequence = m_pOuter ? m_pOuter->LookupSequence(name) : -1;
	if (sequence >= 0)
		return sequence;
	// Warned once per name for the library's life: the lookup runs every frame.
	static std::set<std::string> s_reported;
	if (s_reported.insert(name).second)
		Warning("CalcSequenceIndex: can't find '%s'.\n", name);
	return 0;
}

// --- the debug display ---------------------------------------------------------------------------

void AnimStateLog(const char* format, ...)
{
	char text[4096];
	va_list args;
	va_start(args, format);
	vsnprintf(text, sizeof(text), format, args);
	va_end(args);
	const int mode = cl_showanimstate_log.GetInt();
	if (mode == 1 || mode == 3)
		Msg("%s", text);
	// Without a file system the static below is not initialized, so the file can still be opened
	// on a later call.
	if (mode >= 2 && filesystem)
	{
		// Opened once for the library's life.
		static FileRef s_log = filesystem->Open("AnimState.log", "wt");
		if (s_log)
		{
			filesystem->Write(text, static_cast<int>(strlen(text)), s_log);
			filesystem->Flush(s_log);
		}
	}
}

void CBasePlayerAnimState::AnimStatePrintLine(int line, const char* format, ...)
{
	char text[4096];
	va_list args;
	va_start(args, format);
	vsnprintf(text, sizeof(text), format, args);
	va_end(args);
	if (engine)
		engine->Con_NPrintf(line, "%s", text);
	// Adds its own line end, so a format that already ends in one leaves a blank line in the log.
	AnimStateLog("%s\n", text);
}

void CBasePlayerAnimState::ShowDebugState(int firstLine)
{
	int line = firstLine;
	AnimStateLog("----------------- frame %d -----------------\n", g_engineGlobals ? g_engineGlobals->framecount : 0);
	AnimStatePrintLine(line++, "main: %s, cycle: %.2f\n", m_pOuter->GetSequenceName(m_pOuter->GetSequence()),
					   m_pOuter->GetCycle());
	if (m_AnimConfig.m_LegAnimType == LEGS_MOVE_YAW)
	{
		C_AnimationLayer& idle = *m_pOuter->GetAnimOverlay(kIdleLayer);
		AnimStatePrintLine(line++, "idle: %s, weight: %.2f\n", m_pOuter->GetSequenceName(idle.m_nSequence),
						   idle.m_flWeight);
	}
	for (int i = kAimLayerFirst; i < m_pOuter->GetNumAnimOverlays(); ++i)
	{
		const C_AnimationLayer& layer = *m_pOuter->GetAnimOverlay(i);
		const bool used = layer.m_nOrder != kLayerOrderUnused;
		AnimStatePrintLine(line++, "%s, weight: %.2f, cycle: %.2f, aim (%d)",
						   used ? m_pOuter->GetSequenceName(layer.m_nSequence) : "--", used ? layer.m_flWeight : -1.0f,
						   used ? layer.m_flCycle : -1.0f, i - 1);
	}
	AnimStatePrintLine(line++, "vel: %.2f, time: %.2f, max: %.2f", GetOuterXYSpeed(), ClientCurTime(), m_flMaxGroundSpeed);
	if (m_AnimConfig.m_LegAnimType == LEGS_MOVE_YAW)
		AnimStatePrintLine(line++, "ent yaw: %.2f, body_yaw: %.2f, move_yaw: %.2f, gait_yaw: %.2f, body_pitch: %.2f",
						   m_angRender[1], g_flLastBodyYaw, g_flLastMoveYaw, m_flGaitYaw, g_flLastBodyPitch);
	else
		AnimStatePrintLine(line++, "ent yaw: %.2f, body_yaw: %.2f, body_pitch: %.2f, move_x: %.2f, move_y: %.2f",
						   m_angRender[1], g_flLastBodyYaw, g_flLastBodyPitch, m_flLastMoveX, m_flLastMoveY);
	AnimStateLog("--------------------------------------------\n\n");

	if (!debugoverlay)
		return;
	// Red along the eyes, blue along the body as drawn.
	const Vector origin = m_pOuter->GetAbsOrigin() + Vector(0, 0, 3);
	auto arrow = [&](float yaw, int r, int g, int b)
	{
		const Vector forward = DirectionOf(yaw);
		const Vector side(-forward.y, forward.x, 0.0f);
		const Vector tip = origin + forward * 80.0f, left = origin + side * 5.0f, right = origin - side * 5.0f;
		debugoverlay->AddTriangleOverlay(&right.x, &left.x, &tip.x, r, g, b, 255, false, 0.01f);
	};
	arrow(m_flEyeYaw, 255, 0, 0);
	arrow(m_angRender[1], 0, 0, 255);
}

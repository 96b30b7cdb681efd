// The helicopter base: spawn and start-up, the hunting think, the flight model,
// rotor sounds with their Doppler shift, weapons switches, dying and removal.
// The rotor wash is in basehelicopter_wash.cpp.
#include "server/npc_machines/basehelicopter.h"

#include <algorithm>
#include <cfloat>
#include <cmath>
#include <cstdio>

#include "brodel1/convar/convar.h"
#include "brodel1/math/mathlib.h"
#include "platform/engine/engine_server.h"
#include "platform/engine/globalvars.h"
#include "platform/engine/random.h"
#include "platform/engine/server_game_entities.h"
#include "server/ai/ai_memory.h"
#include "server/ai/ai_senses.h"
#include "server/entity/entitylist.h"
#include "server/entity/sendprop.h"
#include "server/entity/variant.h"
#include "server/entry/debugoverlay.h"
#include "server/entry/engine_interfaces.h"
#include "server/entry/server_clock.h"
#include "server/entry/takedamageinfo.h"
#include "server/entry/util.h"
#include "server/npc_machines/rotorwash_emitter.h"
#include "server/player/kr2_classes.h"
#include "server/world/pathtrack.h"
#include "shared/entity/saverestore_utlvector.h"
#include "shared/entity/text_values.h"
#include "shared/movement/movement_vars.h"
#include "shared/sound/soundenvelope.h"

// 0x4000: a cheat.
ConVar g_debug_basehelicopter("g_debug_basehelicopter", "0", 0x4000);

namespace
{
// The debug-overlay bit that draws the line to the desired position.
constexpr int kOverlayDesiredPosition = 0x4000;
// One over the speed of sound the rotor's Doppler shift assumes (13049 units a second).
constexpr float kInverseSoundSpeed = 7.6634227e-5f;
// Seconds from the Kill input to removal. A rotor at full volume takes the same 3 seconds to fade
// out in UpdateRotorSoundVolume, so shortening this would cut the fade off.
constexpr float kDelayedKillTime = 3.0f;
constexpr const char* kDelayedKillContext = "DelayedKillThink";
constexpr const char* kRotorWashContext = "RotorWashThink";

// Extrapolates the angles two seconds ahead at the current turn rates, in degrees per second: a
// yaw rate of 10 gives 20 degrees more yaw. The extra 5 degrees of pitch match the bias Flight
// puts on its thrust.
QAngle PredictedAngles(const QAngle& angles, const QAngle& angularVelocity)
{
	QAngle predicted = angles + angularVelocity * 2.0f;
	predicted.x += 5.0f;
	return predicted;
}
} // namespace

// The helicopter's table saves its wash list as embedded records, and this describes one such
// record.
DATA_BEGIN_PLAIN(washentity_t)
DATA_FIELD(hEntity, FIELD_EHANDLE)
DATA_FIELD(flWashStartTime, FIELD_TIME)
DATA_END()

DATA_BEGIN(CBaseHelicopter)
DATA_CUSTOM_FIELD(m_pRotorSound, GetSoundSaveRestoreOps())
DATA_CUSTOM_FIELD(m_pRotorBlast, GetSoundSaveRestoreOps())
DATA_FIELD(m_flForce, FIELD_FLOAT)
DATA_FIELD(m_fHelicopterFlags, FIELD_INTEGER)
DATA_FIELD(m_vecDesiredFaceDir, FIELD_VECTOR)
DATA_FIELD(m_flLastSeen, FIELD_TIME)
DATA_FIELD(m_flPrevSeen, FIELD_TIME)
DATA_FIELD(m_vecTargetPosition, FIELD_POSITION_VECTOR)
DATA_FIELD(m_flMaxSpeed, FIELD_FLOAT)
DATA_FIELD(m_flMaxSpeedFiring, FIELD_FLOAT)
DATA_FIELD(m_flGoalSpeed, FIELD_FLOAT)
DATA_KEYFIELD(m_flInitialSpeed, FIELD_FLOAT, "InitialSpeed")
DATA_FIELD(m_flRandomOffsetTime, FIELD_TIME)
DATA_FIELD(m_vecRandomOffset, FIELD_VECTOR)
DATA_FIELD(m_flRotorWashEntitySearchTime, FIELD_TIME)
DATA_FIELD(m_bSuppressSound, FIELD_BOOLEAN)
DATA_FIELD(m_hRotorWash, FIELD_EHANDLE)
DATA_FIELD(m_cullBoxMins, FIELD_VECTOR)
DATA_FIELD(m_cullBoxMaxs, FIELD_VECTOR)
DATA_UTLVECTOR(m_hEntitiesPushedByWash, FIELD_EMBEDDED)
DATA_FIELD(m_flStartupTime, FIELD_TIME)
DATA_THINKFUNC(HelicopterThink)
DATA_THINKFUNC(DyingThink)
DATA_THINKFUNC(NullThink)
DATA_THINKFUNC(RotorWashThink)
DATA_THINKFUNC(DelayedKillThink)
DATA_ENTITYFUNC(FlyTouch)
DATA_ENTITYFUNC(CrashTouch)
DATA_INPUTFUNC(FIELD_VOID, "Activate", InputActivate)
DATA_INPUTFUNC(FIELD_VOID, "GunOn", InputGunOn)
DATA_INPUTFUNC(FIELD_VOID, "GunOff", InputGunOff)
DATA_INPUTFUNC(FIELD_VOID, "MissileOn", InputMissileOn)
DATA_INPUTFUNC(FIELD_VOID, "MissileOff", InputMissileOff)
DATA_INPUTFUNC(FIELD_VOID, "EnableRotorWash", InputEnableRotorWash)
DATA_INPUTFUNC(FIELD_VOID, "DisableRotorWash", InputDisableRotorWash)
DATA_INPUTFUNC(FIELD_VOID, "MoveTopSpeed", InputMoveTopSpeed)
DATA_INPUTFUNC(FIELD_STRING, "SetAngles", InputSetAngles)
DATA_INPUTFUNC(FIELD_VOID, "EnableRotorSound", InputEnableRotorSound)
DATA_INPUTFUNC(FIELD_VOID, "DisableRotorSound", InputDisableRotorSound)
DATA_INPUTFUNC(FIELD_VOID, "Kill", InputKill)
DATA_END()

EXTERN_SEND_TABLE(DT_AI_BaseNPC);
// The one field sent beyond the NPC base's table is the start-up time. FLT_MAX in it means the
// aircraft is still waiting for its Activate input.
QV_SERVER_CLASS_IMPL(CBaseHelicopter, DT_BaseHelicopter)
SEND_TABLE_BEGIN(CBaseHelicopter, DT_BaseHelicopter)
SendPropDataTable("baseclass", 0, &REFERENCE_SEND_TABLE(DT_AI_BaseNPC)), SendPropTime(SEND_MEMBER(m_flStartupTime)),
	SEND_TABLE_END()

		void HelicopterCullCube(const Vector& mins, const Vector& maxs, Vector* cubeMins, Vector* cubeMaxs)
{
	// Starting at 0 keeps the extent from going negative. For corners (-100, -50, -20) and (80,
	// 60, 10) it ends at 100, so the cube runs from -100 to 100 on each axis.
	float extent = 0.0f;
	for (int i = 0; i < 3; ++i)
		extent = std::max({extent, std::fabs(mins[i]), std::fabs(maxs[i])});
	*cubeMins = Vector(-extent, -extent, -extent);
	*cubeMaxs = Vector(extent, extent, extent);
}

CBaseHelicopter::CBaseHelicopter()
{
	m_hRotorWash = nullptr;
	m_hEntitiesPushedByWash.RemoveAll();
	// Spawn builds the cull cube from these two corners, so a derived class has to fill them in
	// before it calls Spawn; left at zero, the cube is a single point.
	m_cullBoxMins = Vector(0, 0, 0);
	m_cullBoxMaxs = Vector(0, 0, 0);
}

CBaseHelicopter::~CBaseHelicopter() = default;

void CBaseHelicopter::Spawn()
{
	Precache();
	SetSolid(SHAPE_BBOX);
	SetMoveType(MOVETYPE_STEP);
	AddFlag(FL_FLY | FL_NPC);

	SetLifeState(LIFESTATE_ALIVE);
	// Both weapon switches start off; other bits in the flags are kept.
	m_fHelicopterFlags &= ~(BITS_HELICOPTER_GUN_ON | BITS_HELICOPTER_MISSILE_ON);
	// The pointers are cleared without destroying anything, so sound patches must be created after
	// this point.
	m_pRotorSound = nullptr;
	m_pRotorBlast = nullptr;
	SetCycle(0.0f);
	ResetSequenceInfo();

	m_flMaxSpeed = 400.0f;
	m_flMaxSpeedFiring = 250.0f;
	SetTakeDamage(3);

	// An aircraft that waits gets no think function here; InputActivate starts it later through
	// Startup.
	if (m_spawnflags & SF_AWAITINPUT)
	{
		NetworkSet(m_flStartupTime, FLT_MAX);
	}
	else
	{
		Startup();
		// Replaces the tenth of a second that Startup has just set, so the first hunt comes one
		// second after spawning. Started by the Activate input, the aircraft keeps the shorter
		// delay.
		SetNextThink(Now() + 1.0f);
	}

	SetupTrackPathing(0.0f, 128.0f, 256.0f);

	Vector cubeMins, cubeMaxs;
	HelicopterCullCube(m_cullBoxMins, m_cullBoxMaxs, &cubeMins, &cubeMaxs);
	m_cullBoxMins = cubeMins;
	m_cullBoxMaxs = cubeMaxs;
	// The surrounding bounds come from the cube, so this has to follow its computation.
	CollisionProp()->SetSurroundingBoundsType(SURROUND_SPECIFIED, &m_cullBoxMins, &m_cullBoxMaxs);
	AddSolidFlags(SOLIDF_CUSTOMRAYTEST | SOLIDF_CUSTOMBOXTEST);

	// A time in the past makes the first ComputeActualTargetPosition call draw a fresh offset.
	m_flRandomOffsetTime = -1.0f;
	m_vecRandomOffset = Vector(0, 0, 0);
}

void CBaseHelicopter::Startup()
{
	// Startup may run on an aircraft that already has an emitter, and the old one would be left
	// behind if it were not removed first.
	DestroyRotorWash();
	if (!(m_spawnflags & SF_NOWASH))
		m_hRotorWash = CreateRotorWashEmitter(GetAbsOrigin(), GetAbsAngles(), this, kWashAltitude);
	NetworkSet(m_flStartupTime, Now());
	m_flGoalSpeed = m_flInitialSpeed;
	SetThink(&CBaseHelicopter::HelicopterThink);
	SetTouch(&CBaseHelicopter::FlyTouch);
	SetNextThink(Now() + kThinkInterval);

	m_flRotorWashEntitySearchTime = Now();
	// The wash runs in its own think context, so the main think can be rescheduled or replaced
	// without moving the wash's timing.
	SetThink(&CBaseHelicopter::RotorWashThink, 0.0f, kRotorWashContext);
	SetNextThink(Now(), kRotorWashContext);
}

// Does nothing harmful when the emitter is already gone: the handle then yields null and is just
// cleared. Start-up, death, the Kill input and removal all rely on that.
void CBaseHelicopter::DestroyRotorWash()
{
	if (CBaseEntity* wash = m_hRotorWash.Get())
		UTIL_Remove(wash);
	m_hRotorWash = nullptr;
}

void CBaseHelicopter::UpdateOnRemove()
{
	DestroyRotorWash();
	BaseClass::UpdateOnRemove();
}

// Nulling the pointers lets this run more than once, and turns the pitch and volume updates into
// no-ops. m_iSoundState is left as it is, so stopping the sounds does not make the next hunt start
// them again.
void CBaseHelicopter::StopLoopingSounds()
{
	CSoundEnvelopeController& controller = CSoundEnvelopeController::GetController();
	if (m_pRotorSound)
		controller.DestroyPatch(m_pRotorSound);
	if (m_pRotorBlast)
		controller.DestroyPatch(m_pRotorBlast);
	m_pRotorSound = nullptr;
	m_pRotorBlast = nullptr;
	BaseClass::StopLoopingSounds();
}

int CBaseHelicopter::Classify() { return CLASS_COMBINE; }

// --- the think -----------------------------------------------------------------------------

void CBaseHelicopter::HelicopterThink()
{
	// Scheduled before anything can return early, so the loop goes on whichever way this think
	// ends.
	SetNextThink(Now() + kThinkInterval);
	ClearCondition(COND_ENEMY_DEAD);
	StudioFrameAdvance();
	DispatchAnimEvents(this);
	PrescheduleThink();
	// The calls above can mark the aircraft for removal, and a marked aircraft must not go on to
	// hunt.
	if (IsMarkedForDeletion())
		return;

	PreHunt();
	// With the AI switched off the animation above still plays, but both velocities are zeroed at
	// each think, so the aircraft hangs where it is.
	if (CAI_BaseNPC::m_nDebugBits & bits_debugDisableAI)
	{
		SetAbsVelocity(Vector(0, 0, 0));
		SetLocalAngularVelocity(QAngle(0, 0, 0));
		SetNextThink(Now() + kThinkInterval);
		return;
	}

	Hunt();
	// Checked after the hunt, so an enemy that was picked in this same think but is dead, flagged
	// as no target or neutral does not survive into the next one.
	if (CBaseEntity* enemy = GetEnemy())
	{
		if (enemy->GetLifeState() != LIFESTATE_ALIVE || (enemy->GetFlags() & FL_NOTARGET) ||
			GetRelationshipDisposition(enemy) == D_NU)
			SetEnemy(nullptr);
	}
	PostHunt();
}

// The order carries data from step to step: the enemy gives the target position, the track step
// updates the desired position, the facing is taken from those two, and Flight steers by them. The
// Doppler shift then uses the velocity Flight has just set, and the weapon step caps the goal
// speed Flight has just raised.
void CBaseHelicopter::Hunt()
{
	UpdateEnemy();
	UpdateTrackFollowing();
	AfterTrackNavigation();
	UpdateDesiredFacing();
	Flight();
	UpdatePlayerDopplerShift();
	UpdateWeaponState();
}

void CBaseHelicopter::UpdateEnemy()
{
	if (HasCondition(COND_ENEMY_DEAD))
		SetEnemy(nullptr);
	// A dying aircraft drops its enemy and skips the search for another.
	if (m_lifeState != LIFESTATE_ALIVE)
	{
		SetEnemy(nullptr);
		return;
	}

	if (CAI_Senses* senses = GetSenses())
		senses->Look(static_cast<int>(LookDistance()));
	if (CAI_Enemies* enemies = GetEnemies())
		enemies->Refresh();
	ChooseEnemy();

	CBaseEntity* enemy = GetEnemy();
	if (!enemy)
	{
		// Without an enemy the target is the desired position as it stands before this think's
		// track step.
		m_vecTargetPosition = m_vecDesiredPosition;
		return;
	}
	GatherEnemyConditions(enemy);
	// An enemy out of sight leaves the target position and the time of last sight untouched, so
	// the aircraft goes on using the place where it last saw the enemy.
	if (!FVisible(enemy, 0x4081))
		return;
	const float now = Now();
	// m_flPrevSeen holds the start of the current sighting, and gaps of up to 2 seconds do not
	// break it. Seen at 10 and 11.5, it stays as it was; seen next at 14, after a gap of 2.5, it
	// becomes 14.
	if (now - 2.0f > m_flLastSeen)
		m_flPrevSeen = now;
	m_flLastSeen = now;
	m_vecTargetPosition = enemy->WorldSpaceCenter();
}

// Returns true when the enemy changed, including a change to none, which also puts the NPC on
// alert.
bool CBaseHelicopter::ChooseEnemy()
{
	CBaseEntity* best = BestEnemy();
	if (best == GetEnemy())
	{
		ClearCondition(COND_NEW_ENEMY);
		return false;
	}
	if (best)
	{
		SetEnemy(best);
		// A new enemy counts as seen at once, before any visibility test, so the timers for facing
		// and eluding start from its choice.
		m_flLastSeen = m_flPrevSeen = Now();
	}
	else
	{
		SetEnemy(nullptr);
		SetState(NPC_STATE_ALERT);
	}
	return true;
}

// Notes a death and clears the two sight conditions with it. It does not call the base class, and
// a living enemy changes nothing here.
void CBaseHelicopter::GatherEnemyConditions(CBaseEntity* enemy)
{
	if (enemy && enemy->GetLifeState() != LIFESTATE_ALIVE)
	{
		SetCondition(COND_ENEMY_DEAD);
		ClearCondition(COND_SEE_ENEMY);
		ClearCondition(COND_ENEMY_OCCLUDED);
	}
}

void CBaseHelicopter::MarkEnemyEludedWhenUnseen(CBaseEntity* enemy, float seconds)
{
	// The limit is inclusive: last seen at 10 with 5 seconds allowed, the enemy has eluded the
	// aircraft from 15 on.
	if (enemy && !HasCondition(COND_SEE_ENEMY) && m_flLastSeen + seconds <= Now())
		if (CAI_Enemies* enemies = GetEnemies())
			enemies->SetEluded(enemy);
}

// Gives the enemy's body target as judged from the aircraft's origin. Without an enemy it returns
// false and leaves the point unwritten.
bool CBaseHelicopter::GetPatherTargetPoint(Vector* point)
{
	CBaseEntity* enemy = GetEnemy();
	if (!enemy)
		return false;
	*point = enemy->BodyTarget(GetAbsOrigin(), false);
	return true;
}

void CBaseHelicopter::UpdateDesiredFacing()
{
	// For 5 seconds after the last sight the aircraft faces the remembered target position; after
	// that, or when crashing, it faces where it is flying to.
	const bool recentlySeen = m_flLastSeen + 5.0f > Now();
	Vector facing = (!IsCrashing() && recentlySeen ? m_vecTargetPosition : m_vecDesiredPosition) - GetAbsOrigin();
	NormalizeVector(facing);
	m_vecDesiredFaceDir = facing;
}

// --- the flight model ----------------------------------------------------------------------

void CBaseHelicopter::Flight()
{
	if (GetFlags() & FL_ONGROUND)
		SetGroundEntity(nullptr);

	// This only raises the goal speed, by 5 a think in this class: from 250 to 400 takes 30
	// thinks, or 3 seconds. A goal above the maximum is left alone, and the last step may
	// overshoot by less than one step.
	if (GetMaxSpeed() > m_flGoalSpeed)
		m_flGoalSpeed += GoalSpeedStep();

	const QAngle angles = GetLocalAngles();
	QAngle angularVelocity = GetLocalAngularVelocity();

	// Yaw toward the desired facing, judged from where the nose will be.
	Vector forward, right, up;
	AnglesToVectors(PredictedAngles(angles, angularVelocity), nullptr, &right, nullptr);
	float yawRate = angularVelocity.y;
	// A negative product means the desired facing lies to the left, where yaw grows. Exactly ahead
	// falls to the other branch, so from rest even a perfect heading gives -8.
	if (DotProduct(right, m_vecDesiredFaceDir) < 0.0f)
	{
		if (yawRate < 60.0f)
			yawRate += 8.0f;
	}
	else if (yawRate > -60.0f)
	{
		yawRate -= 8.0f;
	}
	// The damping follows the impulse: from rest, 8 becomes 7.84. A rate just under 60 can still
	// gain 8, so the rate tops out near 68 x 0.98 = 66.6.
	yawRate *= 0.98f;
	angularVelocity.y = yawRate;

	AnglesToVectors(PredictedAngles(angles, angularVelocity), nullptr, nullptr, &up);
	// Where the aircraft will be in two seconds. The force adds itself to the velocity at each of
	// ten thinks a second, so it moves the aircraft by half x 10 x force x 4 = 20 x force. Gravity
	// takes 38.4 a think, or 384 a second, which gives half x 384 x 4 = 768. Both numbers depend
	// on kThinkInterval.
	const Vector thrust = up * (m_flForce * 20.0f);
	const Vector predicted = GetAbsOrigin() + GetAbsVelocity() * 2.0f + thrust - Vector(0, 0, 768);

	QAngle level = angles;
	// Positive pitch is nose down, so this bias leans the thrust slightly forward even at zero
	// pitch.
	level.x += 5.0f;
	AnglesToVectors(level, &forward, &right, &up);
	// Level flight hovers at a force of about 38.4, where the thrust cancels this pull.
	Vector velocity = GetAbsVelocity() + up * m_flForce - Vector(0, 0, 38.4f);

	// The full length, climb and fall included, made negative when the horizontal motion goes
	// against the nose.
	float speed = velocity.Length();
	if (velocity.x * forward.x + velocity.y * forward.y < 0.0f)
		speed = -speed;

	// Measured from the predicted position, so the aircraft starts to brake before it reaches the
	// point.
	const Vector toDesired = m_vecDesiredPosition - predicted;
	const float distanceAhead = DotProduct(toDesired, forward);

	// Roll is pushed by 4 toward the side of the target until it reaches 30 degrees or the rate
	// reaches 15, then eased back by 2. At a roll of 30 with the target on the right, a rate of 0
	// becomes -2.
	float rollRate = angularVelocity.z;
	const float roll = angles.z;
	if (DotProduct(toDesired, right) < 0.0f)
	{
		if (roll > -30.0f && rollRate > -15.0f)
			rollRate -= 4.0f;
		else
			rollRate += 2.0f;
	}
	else if (roll < 30.0f && rollRate < 15.0f)
	{
		rollRate += 4.0f;
	}
	else
	{
		rollRate -= 2.0f;
	}

	// Both drag steps read the stored velocity and write it back, so it has to be stored first.
	SetAbsVelocity(velocity);
	ApplySidewaysDrag(right);
	ApplyGeneralDrag();

	// The limits are tested before the step, so a raise ends below 92 and a cut stays above 22.
	// The new force first acts at the next think.
	if (m_flForce < 80.0f && predicted.z < m_vecDesiredPosition.z)
		m_flForce += 12.0f;
	else if (m_flForce > 30.0f && predicted.z > m_vecDesiredPosition.z)
		m_flForce -= 8.0f;

	float pitchRate = angularVelocity.x;
	const float pitch = angles.x;
	// The pitch limits apply to pitch plus rate, the attitude one second ahead. At pitch 36 and
	// rate 4 the sum is 40, so no nose-down push is given and the rate eases by 4 to 0. Backward
	// flight is pushed until the speed falls to -50.
	if (distanceAhead > 0.0f && speed < m_flGoalSpeed && pitch + pitchRate < 40.0f)
		pitchRate += 12.0f;
	else if (distanceAhead < 0.0f && speed > -50.0f && pitch + pitchRate > -20.0f)
		pitchRate -= 12.0f;
	else if (pitch + pitchRate < 0.0f)
		pitchRate += 4.0f;
	else if (pitch + pitchRate > 0.0f)
		pitchRate -= 4.0f;

	SetLocalAngularVelocity(QAngle(pitchRate, yawRate, rollRate));
}

// Works on the world axes: each loses up to 5 percent, in proportion to how far the right vector
// lies along it. With right along y, y loses 5 percent and x and z nothing.
void CBaseHelicopter::ApplySidewaysDrag(const Vector& right)
{
	Vector velocity = GetAbsVelocity();
	for (int i = 0; i < 3; ++i)
		velocity[i] *= 1.0f - 0.05f * std::fabs(right[i]);
	SetAbsVelocity(velocity);
}

// Half a percent a think comes to about 5 percent a second.
void CBaseHelicopter::ApplyGeneralDrag() { SetAbsVelocity(GetAbsVelocity() * 0.995f); }

void CBaseHelicopter::UpdateWeaponState()
{
	// This runs after Flight, so the 5 it added is taken off again within the same think and the
	// goal rests at the firing limit.
	if ((m_fHelicopterFlags & BITS_HELICOPTER_GUN_ON) && IsFiringGun())
		m_flGoalSpeed = std::min(m_flGoalSpeed, GetMaxSpeedFiring());
	// Called at every think while the switch is on, so an override has to pace its own shots.
	if (m_fHelicopterFlags & BITS_HELICOPTER_MISSILE_ON)
		FireMissiles();
}

void CBaseHelicopter::ComputeActualTargetPosition(float speed, float timeStep, Vector* position, float sideways)
{
	const float now = Now();
	// One offset serves for a second, up to 25 units either way on each axis, so the aim point
	// wanders instead of shaking at each call.
	if (m_flRandomOffsetTime <= now)
	{
		for (int i = 0; i < 3; ++i)
			m_vecRandomOffset[i] = enginerandom ? enginerandom->RandomFloat(-25.0f, 25.0f) : 0.0f;
		m_flRandomOffsetTime = now + 1.0f;
	}

	CPathTrack* current = GetCurrentPathTarget();
	if (m_bLeading && !m_bForcedMove && GetEnemy() && current)
	{
		PointAheadOnChain(speed * timeStep, sideways, position);
	}
	else
	{
		Vector delta = m_vecDesiredPosition - GetAbsOrigin();
		const float step = speed * timeStep;
		const float distance = delta.Length();
		// A point farther than one step is approached by exactly one step.
		if (distance > step)
		{
			delta *= step / distance;
		}
		else if (current && step > 0.0f)
		{
			// Short of the point: carry on along the path for the rest of the step, the way it is flown
			// (the chain's own direction points forward; flown backward it held the aircraft short of the track).
			const Vector along = m_bMovingForward ? ChainDirectionAt(current) : -ChainDirectionAt(current);
			// With a step of 100 and the point 40 away, the aircraft takes the 40 and spends the
			// other 60 along the path.
			delta += along * speed * timeStep * (1.0f - distance / step);
		}
		*position = GetAbsOrigin() + delta;
	}
	*position += m_vecRandomOffset;
}

Vector CBaseHelicopter::ClosestPointOnCurrentPath() const
{
	Vector point;
	const float t = NearestPointOnSegment(&point);
	CPathTrack* current = GetCurrentPathTarget();
	// A value outside 0 to 1 means the nearest point is on the line but past an end: 1.3 is pulled
	// back to the target's own origin.
	if (current && (t < 0.0f || t > 1.0f))
		point = m_vecSegmentStartPoint + (current->GetAbsOrigin() - m_vecSegmentStartPoint) * std::clamp(t, 0.0f, 1.0f);
	return point;
}

// --- rotor sounds --------------------------------------------------------------------------

int CBaseHelicopter::DopplerPitch(const Vector& toPlayer, const Vector& playerVelocity, const Vector& aircraftVelocity)
{
	// The direction points from the aircraft to the player, so a player moving away lowers the
	// pitch and an aircraft closing in raises it. At about 1305 units a second, a tenth of the
	// speed of sound, these give 90 and 111.
	const float listener = 1.0f - DotProduct(toPlayer, playerVelocity) * kInverseSoundSpeed;
	const float source = 1.0f - DotProduct(toPlayer, aircraftVelocity) * kInverseSoundSpeed;
	// At or beyond the speed of sound toward the player the shift has no bound: take the highest pitch.
	if (source <= 0.0f)
		return 250;
	const float pitch = 100.0f * listener / source;
	// Written as a negation so that a NaN also ends at 50, as does the negative pitch of a player
	// outrunning the sound.
	if (!(pitch > 50.0f))
		return 50;
	if (pitch >= 250.0f)
		return 250;
	return static_cast<int>(pitch);
}

void CBaseHelicopter::UpdatePlayerDopplerShift()
{
	// The sounds start at the first hunt rather than at spawn, and that think sets no pitch.
	if (m_iSoundState == 0)
	{
		InitializeRotorSound();
		return;
	}
	CBaseEntity* player = gEntList.FindEntityByName(nullptr, "!player");
	if (!player)
	{
		Msg("Chopper didn't find a player!\n");
		// Without a player the volume is not updated either, since that happens through the pitch
		// update.
		return;
	}
	Vector toPlayer = player->GetAbsOrigin() - GetAbsOrigin();
	NormalizeVector(toPlayer);
	UpdateRotorSoundPitch(DopplerPitch(toPlayer, player->GetAbsVelocity(), GetAbsVelocity()));
}

// The rotor starts silent and fades in. The blast is started at full volume and turned down at
// once, which leaves it running unheard. The state is set even when there are no patches, so this
// runs once.
void CBaseHelicopter::InitializeRotorSound()
{
	CSoundEnvelopeController& controller = CSoundEnvelopeController::GetController();
	if (m_pRotorSound)
	{
		controller.Play(m_pRotorSound, 0.0f, 100.0f);
		UpdateRotorSoundVolume();
	}
	if (m_pRotorBlast)
	{
		controller.Play(m_pRotorBlast, 1.0f, 100.0f);
		controller.ChangeVolume(m_pRotorBlast, 0.0f, 0.0f);
	}
	m_iSoundState = 2;
}

void CBaseHelicopter::UpdateRotorSoundPitch(int pitch)
{
	// The glide lasts as long as a think, so the pitch moves without steps.
	if (m_pRotorSound)
		CSoundEnvelopeController::GetController().ChangePitch(m_pRotorSound, static_cast<float>(pitch), 0.1f);
	UpdateRotorSoundVolume();
}

void CBaseHelicopter::UpdateRotorSoundVolume()
{
	if (!m_pRotorSound)
		return;
	CSoundEnvelopeController& controller = CSoundEnvelopeController::GetController();
	const float target = GetRotorVolume();
	const float current = controller.GetVolume(m_pRotorSound);
	// The time is in proportion to what is left, 3 seconds for the whole range, so asking again at
	// each think keeps the same rate: at half volume 1.5 seconds remain.
	if (target != current)
		controller.ChangeVolume(m_pRotorSound, target, 3.0f * std::fabs(target - current));
}

// --- damage, dying and removal -------------------------------------------------------------

void CBaseHelicopter::TraceAttack(const CTakeDamageInfo& info, const Vector& direction, TraceResult* trace)
{
	// Ordinary bullets glance off the hull; blasts and the heavy rounds typed 0x2000000 get through.
	if (info.GetDamageType() & (DMG_BLAST | DMG_BUCKSHOT))
		BaseClass::TraceAttack(info, direction, trace);
}

void CBaseHelicopter::OnKilled(const CTakeDamageInfo& info)
{
	SetLifeState(LIFESTATE_DYING);
	SetMoveType(MOVETYPE_FLYGRAVITY);
	const float gravity = sv_gravity.GetFloat();
	// The scale makes the fall 240 units a second squared whatever the world's gravity is: 240 /
	// 600 = 0.4. The test keeps zero gravity from dividing by zero.
	SetGravity(gravity > 0.0f ? 240.0f / gravity : 0.0f);
	StopLoopingSounds();
	UTIL_SetSize(this, Vector(-32, -32, -64), Vector(32, 32, 0));
	// Replacing the main think ends the hunt, and with it the flight model's control of the fall.
	SetThink(&CBaseHelicopter::DyingThink);
	SetTouch(&CBaseHelicopter::CrashTouch);
	SetNextThink(Now() + kThinkInterval);
	SetHealth(0);
	SetTakeDamage(DAMAGEABLE_NO);
	DestroyRotorWash();
	m_OnDeath.FireOutput(info.GetAttacker(), this);
}

void CBaseHelicopter::DyingThink()
{
	StudioFrameAdvance();
	SetNextThink(Now() + kThinkInterval);
	// Ten thinks a second make the spin about 1.22 times as fast each second.
	SetLocalAngularVelocity(GetLocalAngularVelocity() * 1.02f);
}

void CBaseHelicopter::NullThink()
{
	StudioFrameAdvance();
	SetNextThink(Now() + 0.5f);
}

void CBaseHelicopter::CrashTouch(CBaseEntity* other)
{
	// Touches by anything other than brush geometry are ignored. Clearing the touch function makes
	// the crash count once, and the current think function then runs without waiting for its turn.
	if (other && other->GetSolid() == SHAPE_BSP)
	{
		SetTouch(nullptr);
		SetNextThink(Now());
	}
}

void CBaseHelicopter::InputKill(InputData&)
{
	DestroyRotorWash();
	m_bSuppressSound = true;
	// A separate context leaves the main think running, so the aircraft keeps flying while its
	// rotor fades.
	SetThink(&CBaseHelicopter::DelayedKillThink, Now() + kDelayedKillTime, kDelayedKillContext);
}

void CBaseHelicopter::DelayedKillThink()
{
	if (CBaseEntity* owner = GetOwnerEntity())
	{
		owner->DeathNotice(this);
		SetOwnerEntity(nullptr);
	}
	UTIL_Remove(this);
}

// --- inputs, transmission and debugging ----------------------------------------------------

void CBaseHelicopter::InputActivate(InputData&)
{
	// The flag is dropped once the aircraft has started, so a second Activate does nothing.
	if (!(m_spawnflags & SF_AWAITINPUT))
		return;
	Startup();
	RemoveSpawnFlags(SF_AWAITINPUT);
}

void CBaseHelicopter::InputMoveTopSpeed(InputData&)
{
	const float topSpeed = GetMaxSpeed();
	Vector target;
	// Asks for the point one second away at top speed, with the random offset included.
	ComputeActualTargetPosition(topSpeed, 1.0f, &target);
	Vector direction = target - GetAbsOrigin();
	// NormalizeVector returns the former length; too short a vector has no usable direction, so
	// the aircraft's own forward is taken.
	if (NormalizeVector(direction) < 0.001f)
		AnglesToVectors(GetAbsAngles(), &direction, nullptr, nullptr);
	SetAbsVelocity(direction * topSpeed);
}

void CBaseHelicopter::InputSetAngles(InputData& data)
{
	float angles[3] = {0.0f, 0.0f, 0.0f};
	UTIL_StringToVector(angles, data.value.String());
	SetAbsAngles(QAngle(angles[0], angles[1], angles[2]));
}

void CBaseHelicopter::SetTransmit(TransmitCheck* info, bool always)
{
	// Already marked for this client, the aircraft and its emitter need no second pass.
	if (info->m_pTransmitEdict->Get(entindex()))
		return;
	BaseClass::SetTransmit(info, always);
	// The emitter is a separate entity and has to be marked along with the aircraft.
	if (CBaseEntity* wash = m_hRotorWash.Get())
		wash->SetTransmit(info, always);
}

void CBaseHelicopter::DrawDebugGeometryOverlays()
{
	if ((m_debugOverlays & kOverlayDesiredPosition) && GetThink())
		DebugOverlay_Line(GetAbsOrigin(), m_vecDesiredPosition, 0, 0, 255, true, 0.0f);
	BaseClass::DrawDebugGeometryOverlays();
}

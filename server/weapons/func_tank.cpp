// The mounted gun's own life: spawn, the inputs, turning toward a goal within
// its limits, tracking its target with persistence and lead, and the rate
// clock that decides how many shots each think fires.
#include "server/weapons/func_tank.h"

#include <cmath>
#include <cstdlib>

#include "brodel1/math/collision.h"
#include <cstdio>
#include <cstring>

#include "platform/brodel0/dbg.h"
#include "platform/engine/globalvars.h"
#include "platform/engine/random.h"
#include "server/ai/ai_los.h"
#include "server/animation/baseanimating.h"
#include "server/effects/effect_dispatch.h"
#include "server/effects/sprite.h"
#include "server/entity/entitylist.h"
#include "server/entity/variant.h"
#include "server/entry/debugoverlay.h"
#include "server/entry/engine_interfaces.h"
#include "server/entry/entityfactory.h"
#include "server/entry/mapentities.h"
#include "server/entry/recipientfilter.h"
#include "server/entry/server_clock.h"
#include "server/entry/util.h"
#include "server/entry/util_trace.h"
#include "server/physics/props.h"
#include "server/player/player.h"
#include "shared/effects/effect_data.h"
#include "shared/gameplay/ammodef.h"
#include "shared/physics/contents.h"
#include "shared/sound/emitsound.h"

namespace
{
constexpr float kRadToDeg = 57.29578f;
// The start and stop sounds share this channel, while the loop has the static one, so a start
// sound does not cut off the loop that StartRotSound began just before it.
constexpr int kChanBody = 4;
constexpr int kChanStatic = 6;
// A target entity carrying this flag is treated by TrackCurrentTarget exactly like a missing one.
constexpr int kNotATarget = 0x8000; // m_fFlags
// Far beyond any gun, and small enough that the rate times any gap between two
// shots (or the NPC burst size drawn from it) still fits in an int.
constexpr float kMaxFireRate = 1000.0f;

// Indexed by the "firespread" key; entry 0 is a perfectly straight shot. The length 5 is repeated
// in the bounds check of FuncTankSpread and, as 4, in Spawn, so a new entry means changing all
// three.
const Vector kSpreadTable[5] = {
	Vector(0.0f, 0.0f, 0.0f),		 Vector(0.025f, 0.025f, 0.025f), Vector(0.05f, 0.05f, 0.05f),
	Vector(0.1f, 0.1f, 0.1f),		 Vector(0.25f, 0.25f, 0.25f),
};

// Plays and then lets a sprite vanish after its last frame.
void AnimateOnceAndDie(CSprite* sprite, float framerate)
{
	// The lifetime is the frame count over the rate: 10 frames at 5 a second give 2 s. A rate of 0
	// or less would divide by zero or give a negative time, so the sprite is then due to die at
	// once.
	sprite->SetFrameRate(framerate);
	sprite->m_flDieTime = Now() + (framerate > 0.0f ? sprite->MaxFrame() / framerate : 0.0f);
	// The animation clock starts at the present moment, so the first think does not advance the
	// frames by time that passed before the sprite was set up.
	sprite->m_flLastTime = Now();
	sprite->SetThink(&CSprite::AnimateUntilDead);
	sprite->SetNextThink(Now());
}
} // namespace

// An index outside 0 to 4 falls back to entry 0, no spread, so a caller may pass an unchecked
// value. The reference is to the static table and stays valid.
const Vector& FuncTankSpread(int index) { return kSpreadTable[(index >= 0 && index < 5) ? index : 0]; }

// The barrel offset has no key name here because KeyValue fills it one axis at a time from three
// keys. The barrel attachment index and the parent transform are absent from the table: Activate
// looks the index up again by name, and each Think rebuilds the transform. A new field that
// neither of them restores has to be listed here to survive a saved game.
DATA_BEGIN(CFuncTank)
DATA_KEYFIELD(m_yawRate, FIELD_FLOAT, "yawrate")
DATA_KEYFIELD(m_yawRange, FIELD_FLOAT, "yawrange")
DATA_KEYFIELD(m_yawTolerance, FIELD_FLOAT, "yawtolerance")
DATA_KEYFIELD(m_pitchRate, FIELD_FLOAT, "pitchrate")
DATA_KEYFIELD(m_pitchRange, FIELD_FLOAT, "pitchrange")
DATA_KEYFIELD(m_pitchTolerance, FIELD_FLOAT, "pitchtolerance")
DATA_KEYFIELD(m_fireRate, FIELD_FLOAT, "firerate")
DATA_FIELD(m_fireTime, FIELD_TIME)
DATA_KEYFIELD(m_persist, FIELD_FLOAT, "persistence")
DATA_KEYFIELD(m_persist2, FIELD_FLOAT, "persistence2")
DATA_KEYFIELD(m_minRange, FIELD_FLOAT, "minRange")
DATA_KEYFIELD(m_maxRange, FIELD_FLOAT, "maxRange")
DATA_FIELD(m_flMinRange2, FIELD_FLOAT)
DATA_FIELD(m_flMaxRange2, FIELD_FLOAT)
DATA_KEYFIELD(m_iAmmoCount, FIELD_INTEGER, "ammo_count")
DATA_KEYFIELD(m_spriteScale, FIELD_FLOAT, "spritescale")
DATA_KEYFIELD(m_iszSpriteSmoke, FIELD_STRING, "spritesmoke")
DATA_KEYFIELD(m_iszSpriteFlash, FIELD_STRING, "spriteflash")
DATA_KEYFIELD(m_bulletType, FIELD_INTEGER, "bullet")
DATA_FIELD(m_nBulletCount, FIELD_INTEGER)
DATA_KEYFIELD(m_spread, FIELD_INTEGER, "firespread")
DATA_KEYFIELD(m_iBulletDamage, FIELD_INTEGER, "bullet_damage")
DATA_KEYFIELD(m_iBulletDamageVsPlayer, FIELD_INTEGER, "bullet_damage_vs_player")
DATA_KEYFIELD(m_iszMaster, FIELD_STRING, "master")
DATA_FIELD(m_iSmallAmmoType, FIELD_INTEGER)
DATA_FIELD(m_iMediumAmmoType, FIELD_INTEGER)
DATA_FIELD(m_iLargeAmmoType, FIELD_INTEGER)
DATA_KEYFIELD(m_soundStartRotate, FIELD_SOUNDNAME, "rotatestartsound")
DATA_KEYFIELD(m_soundStopRotate, FIELD_SOUNDNAME, "rotatestopsound")
DATA_KEYFIELD(m_soundLoopRotate, FIELD_SOUNDNAME, "rotatesound")
DATA_KEYFIELD(m_flPlayerGracePeriod, FIELD_FLOAT, "playergraceperiod")
DATA_KEYFIELD(m_flIgnoreGraceUpto, FIELD_FLOAT, "ignoregraceupto")
DATA_KEYFIELD(m_flPlayerLockTimeBeforeFire, FIELD_FLOAT, "playerlocktimebeforefire")
DATA_FIELD(m_flLastSawNonPlayer, FIELD_TIME)
DATA_FIELD(m_yawCenter, FIELD_FLOAT)
DATA_FIELD(m_yawCenterWorld, FIELD_FLOAT)
DATA_FIELD(m_pitchCenter, FIELD_FLOAT)
DATA_FIELD(m_pitchCenterWorld, FIELD_FLOAT)
DATA_FIELD(m_fireLast, FIELD_TIME)
DATA_FIELD(m_lastSightTime, FIELD_TIME)
DATA_FIELD(m_barrelPos, FIELD_VECTOR)
DATA_FIELD(m_sightOrigin, FIELD_POSITION_VECTOR)
DATA_FIELD(m_hFuncTankTarget, FIELD_EHANDLE)
DATA_FIELD(m_hController, FIELD_EHANDLE)
DATA_FIELD(m_vecControllerUsePos, FIELD_VECTOR)
DATA_FIELD(m_flNextAttack, FIELD_TIME)
DATA_FIELD(m_targetEntityName, FIELD_STRING)
DATA_FIELD(m_hTarget, FIELD_EHANDLE)
DATA_FIELD(m_vTargetPosition, FIELD_POSITION_VECTOR)
DATA_FIELD(m_vecNPCIdleTarget, FIELD_POSITION_VECTOR)
DATA_FIELD(m_persist2burst, FIELD_FLOAT)
DATA_FIELD(m_hControlVolume, FIELD_EHANDLE)
DATA_KEYFIELD(m_iszControlVolume, FIELD_STRING, "control_volume")
DATA_FIELD(m_flNextControllerSearch, FIELD_TIME)
DATA_FIELD(m_bShouldFindNPCs, FIELD_BOOLEAN)
DATA_FIELD(m_bNPCInRoute, FIELD_BOOLEAN)
DATA_KEYFIELD(m_iszNPCManPoint, FIELD_STRING, "npc_man_point")
DATA_FIELD(m_bReadyToFire, FIELD_BOOLEAN)
DATA_KEYFIELD(m_bPerformLeading, FIELD_BOOLEAN, "LeadTarget")
DATA_FIELD(m_flStartLeadFactor, FIELD_FLOAT)
DATA_FIELD(m_flStartLeadFactorTime, FIELD_TIME)
DATA_FIELD(m_flNextLeadFactor, FIELD_FLOAT)
DATA_FIELD(m_flNextLeadFactorTime, FIELD_TIME)
DATA_KEYFIELD(m_iszBaseAttachment, FIELD_STRING, "gun_base_attach")
DATA_KEYFIELD(m_iszBarrelAttachment, FIELD_STRING, "gun_barrel_attach")
DATA_KEYFIELD(m_iszYawPoseParam, FIELD_STRING, "gun_yaw_pose_param")
DATA_KEYFIELD(m_iszPitchPoseParam, FIELD_STRING, "gun_pitch_pose_param")
DATA_KEYFIELD(m_flYawPoseCenter, FIELD_FLOAT, "gun_yaw_pose_center")
DATA_KEYFIELD(m_flPitchPoseCenter, FIELD_FLOAT, "gun_pitch_pose_center")
DATA_FIELD(m_bUsePoseParameters, FIELD_BOOLEAN)
DATA_KEYFIELD(m_iEffectHandling, FIELD_INTEGER, "effecthandling")
DATA_INPUTFUNC(FIELD_VOID, "Activate", InputActivate)
DATA_INPUTFUNC(FIELD_VOID, "Deactivate", InputDeactivate)
DATA_INPUTFUNC(FIELD_FLOAT, "SetFireRate", InputSetFireRate)
DATA_INPUTFUNC(FIELD_INTEGER, "SetDamage", InputSetDamage)
DATA_INPUTFUNC(FIELD_VECTOR, "SetTargetPosition", InputSetTargetPosition)
DATA_INPUTFUNC(FIELD_VECTOR, "SetTargetDir", InputSetTargetDir)
DATA_INPUTFUNC(FIELD_STRING, "SetTargetEntityName", InputSetTargetEntityName)
DATA_INPUTFUNC(FIELD_EHANDLE, "SetTargetEntity", InputSetTargetEntity)
DATA_INPUTFUNC(FIELD_VOID, "ClearTargetEntity", InputClearTargetEntity)
DATA_INPUTFUNC(FIELD_STRING, "FindNPCToManTank", InputFindNPCToManTank)
DATA_INPUTFUNC(FIELD_VOID, "StopFindingNPCs", InputStopFindingNPCs)
DATA_INPUTFUNC(FIELD_VOID, "StartFindingNPCs", InputStartFindingNPCs)
DATA_INPUTFUNC(FIELD_VOID, "ForceNPCOff", InputForceNPCOff)
DATA_INPUTFUNC(FIELD_FLOAT, "SetMaxRange", InputSetMaxRange)
DATA_OUTPUT(m_OnFire, "OnFire")
DATA_OUTPUT(m_OnLoseTarget, "OnLoseTarget")
DATA_OUTPUT(m_OnAquireTarget, "OnAquireTarget")
DATA_OUTPUT(m_OnAmmoDepleted, "OnAmmoDepleted")
DATA_OUTPUT(m_OnGotController, "OnGotController")
DATA_OUTPUT(m_OnLostController, "OnLostController")
DATA_OUTPUT(m_OnGotPlayerController, "OnGotPlayerController")
DATA_OUTPUT(m_OnLostPlayerController, "OnLostPlayerController")
DATA_OUTPUT(m_OnReadyToFire, "OnReadyToFire")
DATA_END()

CFuncTank::CFuncTank() { MatrixSetIdentity(m_mParentTransform); }

CFuncTank::~CFuncTank() = default;

// Takes "firerate" and the three barrel keys before the field table can see them. A refused fire
// rate still returns true: the key was recognised, the warning has been printed and the earlier
// rate stays.
bool CFuncTank::KeyValue(const char* keyName, const char* value)
{
	if (!std::strcmp(keyName, "firerate"))
	{
		SetFireRateChecked(MapEntity_KeyFloat(keyName, value));
		return true;
	}
	// "barrel" is x, "barrely" is y and "barrelz" is z; -1 means the key is none of these and goes
	// on to the base class.
	const int axis = !std::strcmp(keyName, "barrel") ? 0 : !std::strcmp(keyName, "barrely") ? 1
					 : !std::strcmp(keyName, "barrelz")								  ? 2
																					  : -1;
	if (axis >= 0)
	{
		m_barrelPos[axis] = MapEntity_KeyFloat(keyName, value);
		return true;
	}
	return BaseClass::KeyValue(keyName, value);
}

// The same guard for values that arrive as a float already. Without it such a value would reach
// m_fireRate through the table, past the limit that TryFire relies on.
bool CFuncTank::KeyValueFloat(const char* keyName, float value)
{
	if (!std::strcmp(keyName, "firerate"))
	{
		SetFireRateChecked(value);
		return true;
	}
	return BaseClass::KeyValueFloat(keyName, value);
}

void CFuncTank::Precache()
{
	if (m_ModelName != STRING_NONE)
		PrecacheModel(STRING(m_ModelName));
	if (m_iszSpriteSmoke != STRING_NONE)
		PrecacheModel(STRING(m_iszSpriteSmoke));
	if (m_iszSpriteFlash != STRING_NONE)
		PrecacheModel(STRING(m_iszSpriteFlash));
	for (string_t sound : {m_soundStartRotate, m_soundStopRotate, m_soundLoopRotate})
		if (sound != STRING_NONE)
			PrecacheScriptSound(STRING(sound));
	PrecacheScriptSound("Func_Tank.BeginUse");
	if (m_iEffectHandling == 1)
		PrecacheScriptSound("Weapon_functank.Single");
}

void CFuncTank::Spawn()
{
	// Comes before SetModel, since the engine expects a model to be precached by the time an
	// entity takes it.
	Precache();
	if (CAmmoDef* ammo = GetAmmoDef())
	{
		m_iSmallAmmoType = ammo->Index("Pistol");
		m_iMediumAmmoType = ammo->Index("SMG1");
		m_iLargeAmmoType = ammo->Index("AR2");
	}
	SetMoveType(MOVETYPE_PUSH);
	SetSolid(SHAPE_VPHYSICS);
	if (m_ModelName != STRING_NONE)
		SetModel(STRING(m_ModelName));
	if (m_spawnflags & SF_TANK_NOTSOLID)
		AddSolidFlags(SOLIDF_NOT_SOLID);
	m_hControlVolume = nullptr;

	CBaseAnimating* parent = GetParent() ? GetParent()->GetBaseAnimating() : nullptr;
	if (parent)
	{
		// With a base attachment the gun moves onto that point of its parent. The local origin and
		// angles are zeroed after SetParent, because they are relative to whatever the parent is
		// at that moment. If the name is not found, the gun keeps its map placement.
		if (m_iszBaseAttachment != STRING_NONE)
		{
			const int attachment = parent->LookupAttachment(STRING(m_iszBaseAttachment));
			if (attachment > 0)
			{
				SetParent(parent, attachment);
				SetLocalOrigin(Vector(0, 0, 0));
				SetLocalAngles(QAngle(0, 0, 0));
			}
		}
		// Both names are needed; with just one of them the gun turns as an ordinary entity.
		m_bUsePoseParameters = m_iszYawPoseParam != STRING_NONE && m_iszPitchPoseParam != STRING_NONE;
		if (m_iszBarrelAttachment != STRING_NONE)
		{
			// The pose is set to zero and the cached bones dropped before the attachment is read.
			// Otherwise the barrel offset below could be measured from a pose the gun is not in.
			if (m_bUsePoseParameters)
			{
				parent->SetPoseParameterByName(STRING(m_iszYawPoseParam), 0.0f);
				parent->SetPoseParameterByName(STRING(m_iszPitchPoseParam), 0.0f);
				parent->InvalidateBoneCache();
			}
			// An attachment that is found overrides the barrel keys: its world position is turned
			// into the gun's own space and stored as m_barrelPos, which ComputeAimAngles uses to
			// allow for the muzzle's offset.
			m_nBarrelAttachmentIndex = parent->LookupAttachment(STRING(m_iszBarrelAttachment));
			Vector world;
			QAngle angles;
			if (m_nBarrelAttachmentIndex > 0 && parent->GetAttachment(m_nBarrelAttachmentIndex, world, angles))
				MatrixInverseTransformPoint(world, EntityToWorldTransform(), m_barrelPos);
		}
		if (m_bUsePoseParameters)
		{
			// In pose mode the parent's model shows the gun, so this entity becomes an invisible,
			// non-solid pivot whose angles PhysicsSimulate copies to the parent. The angles set
			// here must come before the centers are read below, because they become the middle of
			// the yaw and pitch ranges.
			AddEffects(EFFECTF_NODRAW);
			SetLocalAngles(QAngle(m_flPitchPoseCenter, m_flYawPoseCenter, 0.0f));
			SetSolid(SHAPE_NONE);
			SetMoveType(MOVETYPE_NOCLIP);
			if (auto* prop = dynamic_cast<CDynamicProp*>(parent))
			{
				prop->m_bUseHitboxesForRenderBox = true;
				prop->NetworkStateChanged();
			}
		}
	}
	else
	{
		m_bUsePoseParameters = false;
	}

	const float now = Now();
	// Both ends of the first blend are 1, so for the first second the lead is exact; after that
	// ComputeLeadPoint draws new factors.
	m_flStartLeadFactor = m_flNextLeadFactor = 1.0f;
	m_flStartLeadFactorTime = now;
	m_flNextLeadFactorTime = now + 1.0f;

	// TurnTowardAngles measures its limits from the local centers, so a gun placed at yaw 90 with
	// a range of 45 turns between 45 and 135. The world centers serve the debug lines.
	m_yawCenter = GetLocalAngles().y;
	m_yawCenterWorld = GetAbsAngles().y;
	m_pitchCenter = GetLocalAngles().x;
	m_pitchCenterWorld = GetAbsAngles().x;
	m_vTargetPosition.Init(0, 0, 0);

	// A gun that is neither active nor controllable gets no think here and stays idle until
	// InputActivate schedules one.
	if ((m_spawnflags & SF_TANK_ACTIVE) || ((m_spawnflags & SF_TANK_CANCONTROL) && !HasController()))
	{
		SetNextThink(now + 1.0f);
		m_flNextControllerSearch = now + 1.0f;
	}

	RecomputeParentTransform();
	m_sightOrigin = GetBarrelWorldPosition();
	if (m_spread < 0 || m_spread > 4)
		m_spread = 0;
	// The target position was just reset to the map origin, so a flag left on from the map would
	// make the gun aim there.
	RemoveSpawnFlags(SF_TANK_AIM_AT_POS);
	if (m_spawnflags & SF_TANK_DAMAGE_KICK)
		SetTakeDamage(2);
	if (GetSolid() != SHAPE_NONE)
		CreateVPhysics();
	m_flLastSawNonPlayer = 0.0f;
	// Ranges are compared as squared distances, which spares a square root on each check. Code
	// that changes a range later has to refresh its square too, as InputSetMaxRange does.
	m_flMinRange2 = m_minRange * m_minRange;
	m_flMaxRange2 = m_maxRange * m_maxRange;
	// Squared in place: from here on the field holds a squared distance, unlike the value the map
	// gave.
	m_flIgnoreGraceUpto *= m_flIgnoreGraceUpto;
	if (m_spawnflags & SF_TANK_ACTIVE)
		m_OnReadyToFire.FireOutput(this, this);
}

// Looks the barrel attachment up again when the index is still 0, as it is after a load, since the
// index is not saved. Without it GetBarrelWorldPosition would fall back to the stored offset.
void CFuncTank::Activate()
{
	BaseClass::Activate();
	if (m_iszBarrelAttachment != STRING_NONE && m_nBarrelAttachmentIndex == 0)
		if (CBaseAnimating* parent = GetParent() ? GetParent()->GetBaseAnimating() : nullptr)
			m_nBarrelAttachmentIndex = parent->LookupAttachment(STRING(m_iszBarrelAttachment));
}

bool CFuncTank::CreateVPhysics()
{
	VPhysicsInitShadow(false, false);
	return true;
}

int CFuncTank::ObjectCaps() { return BaseClass::ObjectCaps() | CAPS_IMPULSE_USE | CAPS_USE_IN_RADIUS; }

const char* CFuncTank::GetTracerType() { return m_iEffectHandling == 1 ? "AR2Tracer" : nullptr; }

// The base class turns the gun first, then the new local angles go to the parent's pose
// parameters, yaw from y and pitch from x. In the other order the visible gun would trail the real
// one by a step.
void CFuncTank::PhysicsSimulate()
{
	BaseClass::PhysicsSimulate();
	if (!m_bUsePoseParameters)
		return;
	if (CBaseAnimating* parent = GetParent() ? GetParent()->GetBaseAnimating() : nullptr)
	{
		parent->SetPoseParameterByName(STRING(m_iszYawPoseParam), GetLocalAngles().y);
		parent->SetPoseParameterByName(STRING(m_iszPitchPoseParam), GetLocalAngles().x);
		parent->StudioFrameAdvance();
	}
}

// The controller is let go before the base class tears the entity down, while the gun's own state
// is still whole.
void CFuncTank::UpdateOnRemove()
{
	if (HasController())
		EndControl();
	BaseClass::UpdateOnRemove();
}

// Stores the parent's transform for the aiming code. AimForward, AimAtControllerPoint and
// TrackCurrentTarget all read the stored copy, so it has to be refreshed before they run; Think
// does so each time.
void CFuncTank::RecomputeParentTransform() { GetParentToWorldTransform(m_mParentTransform); }

// Prefers the live attachment on the parent, which follows the animated model, and otherwise
// carries the fixed barrel offset through the gun's own transform.
Vector CFuncTank::GetBarrelWorldPosition()
{
	if (m_nBarrelAttachmentIndex > 0)
	{
		if (CBaseAnimating* parent = GetParent() ? GetParent()->GetBaseAnimating() : nullptr)
		{
			Vector world;
			QAngle angles;
			if (parent->GetAttachment(m_nBarrelAttachmentIndex, world, angles))
				return world;
		}
	}
	Vector world;
	MatrixTransformPoint(m_barrelPos, EntityToWorldTransform(), world);
	return world;
}

// The local angles give a direction in the parent's space, which is then rotated into the world.
// It is rotated without being moved, because a direction has no position.
Vector CFuncTank::AimForward() const
{
	Vector local;
	AnglesToForward(GetLocalAngles(), local);
	Vector world;
	MatrixRotateVector(local, m_mParentTransform, world);
	return world;
}

const Vector& CFuncTank::SpreadVector() const { return FuncTankSpread(m_spread); }

// --- think ---------------------------------------------------------------------------

void CFuncTank::Think()
{
	const float now = Now();
	// Cleared on each think and set again in TrackCurrentTarget when the target is seen, so a
	// target that is merely remembered does not show up here.
	m_hFuncTankTarget = nullptr;

	// A controllable gun without a controller looks for one at most every two seconds, and not
	// during the first five seconds of the clock. The search itself may supply the controller,
	// which is why HasController is asked again before the think is put off.
	if ((m_spawnflags & SF_TANK_CANCONTROL) && !HasController() && m_flNextControllerSearch <= now)
	{
		if (m_bShouldFindNPCs && now > 5.0f && !m_bNPCInRoute)
			SearchForNpcController();
		if (!HasController())
			SetNextThink(now + 2.0f);
		m_flNextControllerSearch = now + 2.0f;
	}

	RecomputeParentTransform();
	// Turning starts from zero on each think; a branch below that has a goal sets it again through
	// TurnTowardAngles. A gun that loses its goal therefore stops instead of drifting on.
	SetLocalAngularVelocity(QAngle(0, 0, 0));

	// Fires once per attack: Fire clears m_bReadyToFire, and the next think at or after
	// m_flNextAttack reports ready again.
	if (!m_bReadyToFire && m_flNextAttack <= now)
	{
		m_OnReadyToFire.FireOutput(this, this);
		m_bReadyToFire = true;
	}

	// A player at the gun comes first, then an NPC, then the gun's own target. The move time of
	// 0.1 s is twice the think interval, so the turn is still running when the next think replaces
	// it.
	if (IsPlayerControlled())
	{
		AimAtControllerPoint(PlayerAimPoint());
		SetNextThink(now + 0.05f);
		SetMoveDoneTime(0.1f);
	}
	else if (IsNpcControlled())
	{
		AimAtControllerPoint(NpcAimPoint());
		SetNextThink(now + 0.05f);
		SetMoveDoneTime(0.1f);
	}
	else if (m_spawnflags & SF_TANK_ACTIVE)
	{
		// Scheduled before tracking, because TrackCurrentTarget has several early returns and the
		// gun must go on thinking after each of them.
		SetNextThink(now + 0.1f);
		TrackCurrentTarget();
	}
	else if ((m_spawnflags & SF_TANK_CANCONTROL) && !HasController())
	{
		SetNextThink(m_flNextControllerSearch);
	}

	// Read after the branches, so it is the speed chosen in this think. The threshold of 1 degree
	// a second keeps tiny corrections around the goal from switching the sound on and off.
	const QAngle& turning = GetLocalAngularVelocity();
	if (std::fabs(turning.x) > 1.0f || std::fabs(turning.y) > 1.0f)
		StartRotSound();
	else
		StopRotSound();
}

// The gun's angles and limits are relative to its parent, so the world point is brought into the
// parent's space first. A gun on a moving parent then aims correctly without any further
// correction.
void CFuncTank::AimAtControllerPoint(const Vector& worldPoint)
{
	Vector local;
	MatrixInverseTransformPoint(worldPoint, m_mParentTransform, local);
	TurnTowardAngles(ComputeAimAngles(local));
}

QAngle CFuncTank::ComputeAimAngles(const Vector& localTarget) const
{
	// The target is taken relative to the pivot. The check below also keeps the square roots
	// valid: once the squared target distance exceeds the squared barrel offset, it exceeds the
	// square of any single axis of it. A target too close returns the present angles, so the gun
	// holds still.
	const Vector t = localTarget - GetLocalOrigin();
	const float q = t.LengthSqr();
	const Vector& b = m_barrelPos;
	// A target inside the barrel's reach has no angle that puts the muzzle on it.
	if (b.LengthSqr() >= q)
		return GetLocalAngles();
	QAngle angles;
	// The elevation of the target plus a correction for a muzzle above or below the pivot, negated
	// because a positive pitch points down. For a target 100 straight ahead and a barrel 10 above
	// the pivot, the elevation is 0 and the correction about -5.7 degrees, so the pitch is 5.7:
	// the raised barrel dips to meet the point.
	angles.x = -(std::atan2(t.z, std::sqrt(t.x * t.x + t.y * t.y)) + std::atan2(-b.z, std::sqrt(q - b.z * b.z))) *
			   kRadToDeg;
	angles.y = (std::atan2(t.y, t.x) + std::atan2(b.y, std::sqrt(q - b.y * b.y))) * kRadToDeg;
	angles.z = 0.0f;
	return angles;
}

// Sets a turning speed toward the angles and returns true when they lay beyond the limits. The
// errors are measured to the clamped goal, and are written when both pointers are given.
bool CFuncTank::TurnTowardAngles(const QAngle& angles, float* pitchError, float* yawError)
{
	// The offset from the center is the short way round, so a center of 170 and an angle of -170
	// give +20 and not -340.
	const float dy = AngleDelta(angles.y, m_yawCenter);
	const float dp = AngleDelta(angles.x, m_pitchCenter);
	float goalYaw = m_yawCenter + dy;
	float goalPitch = m_pitchCenter + dp;
	bool clamped = false;
	// The tolerance widens the test but not the clamp. With a range of 45 and a tolerance of 5, an
	// offset of 48 is followed as it is, while 52 is pulled back to 45 and reported. One axis
	// outside its limit makes both go through the clamp.
	if (std::fabs(dy) > m_yawRange + m_yawTolerance || std::fabs(dp) > m_pitchRange + m_pitchTolerance)
	{
		goalYaw = std::fmin(std::fmax(goalYaw, m_yawCenter - m_yawRange), m_yawCenter + m_yawRange);
		goalPitch = std::fmin(std::fmax(goalPitch, m_pitchCenter - m_pitchRange), m_pitchCenter + m_pitchRange);
		clamped = true;
	}
	const float yawErr = AngleDelta(goalYaw, GetLocalAngles().y);
	const float pitchErr = AngleDelta(goalPitch, GetLocalAngles().x);
	QAngle velocity = GetLocalAngularVelocity();
	// The speed is ten times the remaining error, capped at the turn rate, so the gun slows as it
	// arrives. At a rate of 30, an error of 5 degrees turns at 30 a second and an error of 2 at
	// 20.
	velocity.y = std::fmin(std::fmax(yawErr * 10.0f, -m_yawRate), m_yawRate);
	velocity.x = std::fmin(std::fmax(pitchErr * 10.0f, -m_pitchRate), m_pitchRate);
	SetLocalAngularVelocity(velocity);
	if (pitchError && yawError)
	{
		*pitchError = pitchErr;
		*yawError = yawErr;
	}
	return clamped;
}

// Picks the point to aim at, checks range and sight, turns the gun, then fires if persistence and
// aim allow it. Returns before the turn leave the gun still, because Think has zeroed its speed.
void CFuncTank::TrackCurrentTarget()
{
	const float now = Now();
	const Vector barrel = GetBarrelWorldPosition();
	CBaseEntity* target = nullptr;
	CBaseEntity* substitute = nullptr;
	Vector point;
	if (m_spawnflags & SF_TANK_AIM_AT_POS)
	{
		point = m_vTargetPosition;
	}
	else
	{
		target = m_hTarget.Get();
		if (!target || (target->GetFlags() & kNotATarget))
		{
			// The replacement found by name is used from the next think on; this one ends here, so
			// firing stops for at least one think. If nothing matches, the search repeats on each
			// think.
			if (m_targetEntityName != STRING_NONE)
				m_hTarget = gEntList.FindEntityGenericNearest(STRING(m_targetEntityName), GetAbsOrigin(), 0.0f,
															  this);
			DropTarget();
			return;
		}
		point = target->EyePosition();
		if (target->IsPlayer())
		{
			// The eyes of a seated player may be hidden inside the vehicle, so the vehicle is
			// aimed at instead, and a sight line that ends on it counts as seeing the player.
			if (CBaseEntity* vehicle = static_cast<CBasePlayer*>(target)->GetVehicleEntity())
			{
				point = vehicle->BodyTarget(GetAbsOrigin(), false);
				substitute = vehicle;
			}
		}
	}

	// A maximum range of 0 means no maximum. The minimum applies regardless.
	auto outOfRange = [this](float d2)
	{ return d2 < m_flMinRange2 || (m_flMaxRange2 > 0.0f && d2 > m_flMaxRange2); };
	if (outOfRange((point - barrel).LengthSqr()))
	{
		// Forgetting the entity does not forget its name: if m_targetEntityName is set, the next
		// think searches again and may choose a nearer one.
		if (m_hTarget.Get())
		{
			m_hTarget = nullptr;
			DropTarget();
		}
		return;
	}

	// Unless the target is seen below, the aim stays on the last place where it was, so the gun
	// keeps covering the spot where the target disappeared.
	Vector aim = m_sightOrigin;
	bool seen = false;
	if (m_spawnflags & SF_TANK_AIM_AT_POS)
	{
		m_sightOrigin = m_vTargetPosition;
		aim = m_sightOrigin;
		seen = true;
	}
	else
	{
		// Without the line-of-sight flag no trace is made and the target counts as visible through
		// walls. With it, the trace must either run free to the point or end on the target or its
		// vehicle.
		bool clear = true;
		CBaseEntity* hit = target;
		if (m_spawnflags & SF_TANK_LINEOFSIGHT)
		{
			TraceResult trace;
			AI_LineOfSightTrace(barrel, point, this, &trace);
			clear = trace.fraction == 1.0f;
			hit = TraceHitEntity(trace);
		}
		CBaseEntity* aimed = substitute ? substitute : target;
		if ((clear || hit == target || (substitute && hit == substitute)) &&
			!outOfRange((point - barrel).LengthSqr()) && target->m_lifeState == 0)
		{
			seen = true;
			m_hFuncTankTarget = aimed;
			m_sightOrigin = aimed->BodyTarget(GetAbsOrigin(), false);
			aim = m_bPerformLeading ? ComputeLeadPoint(barrel, aimed) : m_sightOrigin;
		}
	}

	Vector local;
	MatrixInverseTransformPoint(aim, m_mParentTransform, local);
	float pitchError = 0.0f;
	float yawError = 0.0f;
	const bool clamped = TurnTowardAngles(ComputeAimAngles(local), &pitchError, &yawError);
	// A target beyond the turning limits does not count as seen. The gun at its stop has almost no
	// error left and would look on target, so it is the ageing sight time that makes MayFireNow
	// end the fire.
	if (!clamped && seen)
	{
		// A target found again after a second out of sight gets half a second's grace.
		if (now - m_lastSightTime >= 1.0f && now > m_flNextAttack)
			m_flNextAttack = now + 0.5f;
		m_lastSightTime = now;
		// Drops a burst left over from the last loss of sight. If it stayed at 2.5, the next loss
		// would allow 2.5 s of fire even with a shorter persistence.
		m_persist2burst = 0.0f;
	}
	SetMoveDoneTime(0.1f);

	// With the line-of-sight flag the gun may fire before it is within both tolerances; the trace
	// to the target's center below then decides, and anything else in the way holds the fire.
	const bool onTarget = std::fabs(pitchError) < m_pitchTolerance && std::fabs(yawError) < m_yawTolerance;
	if (MayFireNow() && (onTarget || (m_spawnflags & SF_TANK_LINEOFSIGHT)))
	{
		const Vector forward = AimForward();
		if ((m_spawnflags & SF_TANK_LINEOFSIGHT) && target)
		{
			TraceResult trace;
			UTIL_TraceLine(barrel, target->WorldSpaceCenter(), HITS_SHOT, this, 0, &trace);
			if (trace.fraction < 1.0f && TraceHitEntity(trace) != target)
			{
				DropTarget();
				return;
			}
		}
		// Must precede TryFire, which sets m_fireLast on its first call; afterwards the zero that
		// marks a new engagement is gone.
		if (m_fireLast == 0.0f)
			m_OnAquireTarget.FireOutput(this, this);
		TryFire(barrel, forward, this);
	}
	else
	{
		DropTarget();
	}
}

// A nonzero m_fireLast means the gun is engaged. Resetting it makes repeated calls harmless:
// OnLoseTarget fires once for each engagement, however many thinks go by without a target.
void CFuncTank::DropTarget()
{
	if (m_fireLast != 0.0f)
	{
		m_OnLoseTarget.FireOutput(this, this);
		m_fireLast = 0.0f;
	}
}

// Decides from the time since the last sighting. Up to m_persist the gun fires on; past m_persist2
// it stops; in between, each call has a 1 in 31 chance to open a half-second burst. With 1 and 5
// as limits, a lucky draw at 2.0 s allows fire until 2.5 s. The burst is tested before the upper
// limit, so one begun at 4.8 s lasts until 5.3 s.
bool CFuncTank::MayFireNow()
{
	const float x = Now() - m_lastSightTime;
	if (x <= m_persist || x <= m_persist2burst)
		return true;
	if (x > m_persist2)
		return false;
	if (enginerandom->RandomInt(0, 30) == 0)
	{
		m_persist2burst = x + 0.5f;
		return true;
	}
	return false;
}

// Finds where a shot fired now would meet the target, assuming it keeps its horizontal course.
// Returns the plain body point when there is no shot speed to reckon with or no meeting time.
Vector CFuncTank::ComputeLeadPoint(const Vector& barrel, CBaseEntity* entity)
{
	const Vector p = entity->BodyTarget(barrel, false);
	const float s = GetShotSpeed();
	if (s == 0.0f)
		return p;
	Vector v = entity->GetSmoothedVelocity();
	v.z = 0.0f;
	const float u = v.Length();
	NormalizeVector(v);

	const float now = Now();
	// The old goal becomes the new start, so the factor moves on without a jump. Each new goal
	// lies between 0.8 and 1.3 and is reached in 2 to 4 s, so the gun wanders between leading too
	// little and too much.
	if (m_flNextLeadFactorTime < now)
	{
		m_flStartLeadFactor = m_flNextLeadFactor;
		m_flStartLeadFactorTime = now;
		m_flNextLeadFactor = enginerandom->RandomFloat(0.8f, 1.3f);
		m_flNextLeadFactorTime = now + enginerandom->RandomFloat(2.0f, 4.0f);
	}
	const float span = m_flNextLeadFactorTime - m_flStartLeadFactorTime;
	const float f = span > 0.0f ? (now - m_flStartLeadFactorTime) / span : 1.0f;
	// An S-shaped blend that starts and ends gently: halfway from 1.0 to 1.2 it gives 1.1.
	const float factor = m_flStartLeadFactor + (3.0f * f * f - 2.0f * f * f * f) * (m_flNextLeadFactor - m_flStartLeadFactor);
	const float w = factor * u;

	Vector dir = barrel - p;
	const float length = dir.Length();
	NormalizeVector(dir);
	// The shot covers s times t while the target covers w times t, which makes a quadratic in t.
	// For a target 400 away crossing at 300 and a shot speed of 500, a is -160000, b is 0 and c is
	// 160000, so t is 1: the aim lies 300 ahead, and the shot travels exactly 500.
	const float a = w * w - s * s;
	const float b = -2.0f * w * length * DotProduct(v, dir);
	const float c = length * length;
	const float discriminant = b * b - 4.0f * a * c;
	// No real root means the shot cannot catch the target; a is 0 when both speeds are equal, and
	// would divide by zero below.
	if (discriminant < 0.0f || a == 0.0f)
		return p;
	const float root = std::sqrt(discriminant);
	// For a shot faster than the target the roots have opposite signs, so the larger one is the
	// meeting still to come. The test below also turns away a result that is not a number.
	const float t = std::fmax((-b + root) / (2.0f * a), (-b - root) / (2.0f * a));
	if (!(t > 0.0f))
		return p;
	return p + v * (w * t);
}

// The first call of an engagement just starts the clock; later ones turn the elapsed time into
// shots. At a rate of 3 and a think every 0.1 s, the count stays 0 until about 0.4 s have passed,
// and then one shot is fired. The clock is left alone while the count is 0, or a slow gun would
// never get to fire.
void CFuncTank::TryFire(const Vector& barrelEnd, const Vector& forward, CBaseEntity* attacker)
{
	const float now = Now();
	if (m_fireLast == 0.0f)
	{
		m_fireLast = now;
		return;
	}
	// The cast to int is defined because SetFireRateChecked keeps the rate finite and bounded. A
	// negative rate gives no positive count, so nothing is fired.
	const int shots = static_cast<int>((now - m_fireLast) * m_fireRate);
	if (shots > 0)
	{
		m_fireLast = now;
		Fire(shots, barrelEnd, forward, attacker);
	}
}

// Plays the effects once per call, whatever the number of shots, then reports the attack. No
// bullet starts here. Clearing m_bReadyToFire lets Think announce the next ready state.
void CFuncTank::Fire(int shots, const Vector& barrelEnd, const Vector& forward, CBaseEntity* attacker)
{
	if (m_iEffectHandling == 1)
	{
		DoMuzzleFlash();
		EmitSound("Weapon_functank.Single");
	}
	else
	{
		if (m_iszSpriteSmoke != STRING_NONE)
		{
			if (CSprite* smoke = CSprite::SpriteCreate(STRING(m_iszSpriteSmoke), barrelEnd, true))
			{
				smoke->TurnOn();
				// A random frame rate and rising speed keep successive puffs from looking alike;
				// the frame rate also sets how long each lasts.
				const float frameRate = enginerandom->RandomFloat(15.0f, 20.0f);
				smoke->SetTransparency(4, m_clrRender.r, m_clrRender.g, m_clrRender.b, 255, 0);
				smoke->SetLocalVelocity(Vector(0, 0, enginerandom->RandomFloat(40.0f, 80.0f)));
				smoke->SetScale(m_spriteScale);
				AnimateOnceAndDie(smoke, frameRate);
			}
		}
		if (m_iszSpriteFlash != STRING_NONE)
		{
			if (CSprite* flash = CSprite::SpriteCreate(STRING(m_iszSpriteFlash), barrelEnd, true))
			{
				flash->TurnOn();
				flash->SetTransparency(5, 255, 255, 255, 255, 14);
				flash->SetScale(m_spriteScale);
				AnimateOnceAndDie(flash, 5.0f);
			}
		}
	}
	m_OnFire.FireOutput(this, this);
	m_bReadyToFire = false;
}

// Needs pose mode, where the parent's model is the visible gun and the barrel attachment index
// refers to it.
void CFuncTank::DoMuzzleFlash()
{
	if (!m_bUsePoseParameters)
		return;
	CBaseAnimating* parent = GetParent() ? GetParent()->GetBaseAnimating() : nullptr;
	if (!parent)
		return;
	// A two-bit counter that wraps from 3 to 0. What matters to the receiver is that the value
	// changed, so each flash has to step it and mark the parent as changed.
	parent->m_nMuzzleFlashParity = static_cast<uint8_t>((parent->m_nMuzzleFlashParity + 1) & 3);
	parent->NetworkStateChanged();
	CEffectData data;
	data.m_nEntIndex = parent->entindex();
	data.m_nAttachmentIndex = m_nBarrelAttachmentIndex;
	data.m_flScale = 1.0f;
	data.m_fFlags = 5;
	DispatchEffect("MuzzleFlash", data);
}

// --- sounds and overlays ---------------------------------------------------------------------

void CFuncTank::EmitOnChannel(const char* soundName, int channel, float volume, int soundLevel, float attenuation,
							  bool reliable)
{
	CPASAttenuationFilter filter(this, attenuation);
	// Used for the looping sound, whose start message matters longer than that of a short one: if
	// it were lost, the whole turn would be silent.
	if (reliable)
		filter.MakeReliable();
	EmitSoundParams params;
	params.m_nChannel = channel;
	params.m_pSoundName = soundName;
	params.m_flVolume = volume;
	params.m_SoundLevel = soundLevel;
	EmitSound(filter, entindex(), params);
}

const char* CFuncTank::NameOrEmpty() const { return GetEntityName() != STRING_NONE ? STRING(GetEntityName()) : ""; }

// Think calls this on every pass while the gun turns, so the spawn flag records that the sound is
// on and later calls return at once. Being a spawn flag, it needs no field of its own.
void CFuncTank::StartRotSound()
{
	if (m_spawnflags & SF_TANK_SOUNDON)
		return;
	AddSpawnFlags(SF_TANK_SOUNDON);
	if (m_soundLoopRotate != STRING_NONE)
		EmitOnChannel(STRING(m_soundLoopRotate), kChanStatic, 0.85f, 75, 0.8f, true);
	if (m_soundStartRotate != STRING_NONE)
		EmitOnChannel(STRING(m_soundStartRotate), kChanBody, 1.0f, 75, 0.8f);
}

// The loop has to be stopped on the same channel and by the same name it was started with. The
// flag check keeps the stop sound from repeating on each think of a resting gun.
void CFuncTank::StopRotSound()
{
	if (!(m_spawnflags & SF_TANK_SOUNDON))
		return;
	if (m_soundLoopRotate != STRING_NONE)
		StopSoundOnEntity(entindex(), kChanStatic, STRING(m_soundLoopRotate));
	if (m_soundStopRotate != STRING_NONE)
		EmitOnChannel(STRING(m_soundStopRotate), kChanBody, 1.0f, 75, 0.8f);
	RemoveSpawnFlags(SF_TANK_SOUNDON);
}

int CFuncTank::DrawDebugTextOverlays()
{
	int line = BaseClass::DrawDebugTextOverlays();
	if (!(m_debugOverlays & 0x1))
		return line;
	char text[256];
	EntityText(line++, (m_spawnflags & SF_TANK_ACTIVE) ? "State: Active" : "State: Inactive", 0.0f);
	std::snprintf(text, sizeof(text), "Fire Rate: %f", m_fireRate);
	EntityText(line++, text, 0.0f);
	if (CBaseEntity* target = m_hTarget.Get())
		std::snprintf(text, sizeof(text), "Target: %s", target->GetDebugName());
	else
		std::snprintf(text, sizeof(text), "Target:   -  ");
	EntityText(line++, text, 0.0f);
	if (m_spawnflags & SF_TANK_AIM_AT_POS)
		std::snprintf(text, sizeof(text), "Aim Pos: %3.0f %3.0f %3.0f", m_vTargetPosition.x, m_vTargetPosition.y,
					  m_vTargetPosition.z);
	else
		std::snprintf(text, sizeof(text), "Aim Pos:    -  ");
	EntityText(line++, text, 0.0f);
	return line;
}

// Draws the center yaw in white, the yaw limits in green and the pitch limits in red.
void CFuncTank::DrawDebugGeometryOverlays()
{
	if (m_debugOverlays & 0x1)
	{
		const Vector origin = GetAbsOrigin();
		Vector forward;
		AnglesToForward(QAngle(0, m_yawCenterWorld, 0), forward);
		DebugOverlay_Line(origin, origin + forward * 64.0f, 255, 255, 255, true, 0.1f);
		for (float side : {-1.0f, 1.0f})
		{
			AnglesToForward(QAngle(0, m_yawCenterWorld + side * m_yawRange, 0), forward);
			DebugOverlay_Line(origin, origin + forward * 128.0f, 0, 255, 0, true, 0.1f);
			AnglesToForward(QAngle(m_pitchCenterWorld + side * m_pitchRange, 0, 0), forward);
			DebugOverlay_Line(origin, origin + forward * 128.0f, 255, 0, 0, true, 0.1f);
		}
	}
	BaseClass::DrawDebugGeometryOverlays();
}

// --- inputs -------------------------------------------------------------------------------------

void CFuncTank::InputActivate(InputData&)
{
	AddSpawnFlags(SF_TANK_ACTIVE);
	SetNextThink(Now() + 0.1f);
	// Starts the rate clock now, so the first think with a target can already count shots instead
	// of spending that pass on setting the clock.
	m_fireLast = Now();
}

// Clears the clock directly and not through DropTarget, so switching the gun off does not fire
// OnLoseTarget.
void CFuncTank::InputDeactivate(InputData&)
{
	RemoveSpawnFlags(SF_TANK_ACTIVE);
	m_fireLast = 0.0f;
	StopRotSound();
}

void CFuncTank::InputSetFireRate(InputData& data) { SetFireRateChecked(data.value.Float()); }

// The one gate for the fire rate, used by both key handlers and the input. The limit is inclusive
// and applies to the size of the number: 1000 passes, 1001 and anything not finite are refused
// with a warning, and the old rate stays.
bool CFuncTank::SetFireRateChecked(float rate)
{
	if (!std::isfinite(rate) || std::fabs(rate) > kMaxFireRate)
	{
		Warning("%s: fire rate %g refused (it must be a number of at most %g shots a second)\n", GetDebugName(),
				static_cast<double>(rate), static_cast<double>(kMaxFireRate));
		return false;
	}
	m_fireRate = rate;
	return true;
}

void CFuncTank::InputSetDamage(InputData& data) { m_iBulletDamage = data.value.Int(); }

void CFuncTank::InputSetTargetPosition(InputData& data)
{
	AddSpawnFlags(SF_TANK_AIM_AT_POS);
	// With the entity dropped and the flag set, TrackCurrentTarget goes by the position alone. A
	// value that is not a vector aims the gun at the map origin.
	m_hTarget = nullptr;
	const fieldtype_t type = data.value.FieldType();
	if (type == FIELD_VECTOR || type == FIELD_POSITION_VECTOR)
		data.value.Vector3D(m_vTargetPosition);
	else
		m_vTargetPosition.Init(0, 0, 0);
}

void CFuncTank::InputSetTargetDir(InputData& data)
{
	AddSpawnFlags(SF_TANK_AIM_AT_POS);
	m_hTarget = nullptr;
	Vector direction;
	data.value.Vector3D(direction);
	m_vTargetPosition = GetAbsOrigin() + direction * m_barrelPos.LengthSqr();
}

void CFuncTank::InputSetTargetEntityName(InputData& data)
{
	// The name is kept as well as the entity, so TrackCurrentTarget can look for another match
	// when this one is gone or was not there yet.
	m_targetEntityName = data.value.StringID();
	m_hTarget = m_targetEntityName != STRING_NONE
					? gEntList.FindEntityGenericNearest(STRING(m_targetEntityName), GetAbsOrigin(), 0.0f, this)
					: nullptr;
	RemoveSpawnFlags(SF_TANK_AIM_AT_POS);
}

void CFuncTank::InputSetTargetEntity(InputData& data)
{
	CBaseEntity* entity = data.value.Entity().Get();
	// The entity's name is taken along, so if the entity disappears the gun moves on to the
	// nearest one of the same name. A null entity clears both.
	m_targetEntityName = entity ? entity->GetEntityName() : STRING_NONE;
	m_hTarget = entity;
	RemoveSpawnFlags(SF_TANK_AIM_AT_POS);
}

void CFuncTank::InputClearTargetEntity(InputData&)
{
	// The name has to go too, or the next think would find the same target again.
	m_targetEntityName = STRING_NONE;
	m_hTarget = nullptr;
	RemoveSpawnFlags(SF_TANK_AIM_AT_POS);
}

void CFuncTank::InputStopFindingNPCs(InputData&) { m_bShouldFindNPCs = false; }

void CFuncTank::InputStartFindingNPCs(InputData&) { m_bShouldFindNPCs = true; }

void CFuncTank::InputSetMaxRange(InputData& data)
{
	m_maxRange = data.value.Float();
	// TrackCurrentTarget reads just the square, so without this line the new range would have no
	// effect. Setting 0 removes the upper limit.
	m_flMaxRange2 = m_maxRange * m_maxRange;
}

// The armoured car: its guns, its damage stages and its death in stages.
#include "server/vehicles/vehicle_apc.h"

#include <cmath>
#include <cstdio>

#include "brodel1/convar/convar.h"
#include "brodel1/math/mathlib.h"
#include "platform/brodel0/dbg.h"
#include "platform/engine/globalvars.h"
#include "platform/engine/random.h"
#include "server/animation/basecombatweapon.h"
#include "server/effects/effect_dispatch.h"
#include "server/effects/entityflame.h"
#include "server/effects/explosion_shake.h"
#include "server/effects/particle_trails.h"
#include "server/effects/soundent.h"
#include "server/effects/temp_entities.h"
#include "server/entry/server_clock.h"
#include "shared/animation/activities.h"
#include "server/entity/collisionproperty.h"
#include "server/entity/entitylist.h"
#include "server/entity/saverestore_range.h"
#include "server/entry/createentity.h"
#include "server/entry/engine_interfaces.h"
#include "server/entry/entityfactory.h"
#include "server/entry/recipientfilter.h"
#include "server/entry/util.h"
#include "server/entry/util_messages.h"
#include "server/entry/util_shared.h"
#include "server/physics/props.h"
#include "server/physics/ragdoll_gibs.h"
#include "server/weapons/apc_missile.h"
#include "shared/effects/effect_data.h"
#include "shared/entity/bulletinfo.h"
#include "server/vehicles/vehicle_seat.h"
#include "shared/entity/entity_consts.h"
#include "shared/entry/usercmd.h"
#include "shared/gameplay/ammodef.h"
#include "shared/gameplay/takedamageinfo.h"

namespace
{
// Drives the car's combat life from DriveVehicle, which branches on the life state: buttons fire
// the guns while it lives, wild rockets go off by themselves while it dies, and nothing runs once
// it is dead. OnTakeDamage lowers the health and passes control to OnKilled at zero, which
// restarts the rocket counter and timer that FireDyingRocket then uses up before it calls
// BreakIntoChunks. Each gun keeps a shot counter and an absolute time for its next shot, and the
// NPC adapter class reads those times. Activate must have looked up the attachments before a gun
// is aimed or fired.
ConVar sk_apc_health("sk_apc_health", "750");


constexpr int kDamageAirboatGun = 0x2000000;
constexpr int kCollisionGroupDebris = 1;
constexpr int kSolidVPhysics = 6;
constexpr int kExplosionFlags = 0x529;
constexpr float kMachineGunInterval = 0.075f;
constexpr float kMachineGunPause = 2.0f;
constexpr float kRocketInterval = 1.5f;
constexpr float kRocketSpeed = 800.0f;
constexpr float kBulletRange = 56755.84f;
constexpr float kMachineGunSpread = 0.06976f;
constexpr float kAimTolerance = 0.001f;
constexpr float kBurnTime = 60.0f;
constexpr float kThrowMassLimit = 200.0f;

// ThrowBurningGib picks from this list with a fixed index range of 0 to 2, so a change in the
// number of models needs that range changed as well.
const char* const kGibModels[] = {"models/gibs/helicopter_brokenpiece_01.mdl",
								  "models/gibs/helicopter_brokenpiece_02.mdl",
								  "models/gibs/helicopter_brokenpiece_03.mdl"};
// Sized by kChunkCount: with fewer names than that the remaining entries would be null, and both
// Precache and BreakIntoChunks walk the whole array.
const char* const kChunkModels[CPropAPC::kChunkCount] = {
	"models/combine_apc_destroyed_gib01.mdl", "models/combine_apc_destroyed_gib02.mdl",
	"models/combine_apc_destroyed_gib03.mdl", "models/combine_apc_destroyed_gib04.mdl",
	"models/combine_apc_destroyed_gib05.mdl", "models/combine_apc_destroyed_gib06.mdl"};

// What the NPC driver asks of the car's guns.
class CAPCFourWheelServerVehicle : public CFourWheelServerVehicle
{
public:
	// The cast is unchecked. It holds because CPropAPC::CreateServerVehicle creates this adapter
	// and hands it the car itself.
	CPropAPC* APC() { return static_cast<CPropAPC*>(m_pVehicle); }
	bool NPC_HasPrimaryWeapon() override { return true; }
	bool NPC_HasSecondaryWeapon() override { return true; }
	void NPC_AimPrimaryWeapon(const Vector& target) override { APC()->AimPrimaryWeapon(target); }
	// The rockets are aimed at an entity, through the car itself.
	void NPC_AimSecondaryWeapon(const Vector&) override {}
	// The two ranges meet at 1250, so a target distance falls to the gun below that and to the
	// rockets from there up to 5500, the same limit as kMaxAttackRange.
	void Weapon_PrimaryRanges(float* minRange, float* maxRange) override
	{
		*minRange = 0.0f;
		*maxRange = 1250.0f;
	}
	void Weapon_SecondaryRanges(float* minRange, float* maxRange) override
	{
		*minRange = 1250.0f;
		*maxRange = 5500.0f;
	}
	// An absolute server time, not a delay: the gun is ready once this is no later than Now().
	float Weapon_PrimaryCanFireAt() override { return APC()->MachineGunTime(); }
	float Weapon_SecondaryCanFireAt() override { return APC()->RocketTime(); }
};
} // namespace

// Sideways part of a rocket's direction against an upward part of 1, so 0.966 leans about 44
// degrees from the vertical and 0.5 about 27. The length 6 is repeated in FireRocket's modulo and
// as the upper bound 5 in Restore; all three must change together.
const float CPropAPC::kRocketSideFactors[6] = {0.966f, 0.866f, 0.5f, -0.5f, -0.866f, -0.966f};

// The attachment indices, the barrel offset and the laser dot are left out of the saved fields.
// Activate works out the first two again after a load, and CreateAPCLaserDot makes a new dot the
// next time the rockets are aimed.
DATA_BEGIN(CPropAPC)
DATA_FIELD(m_flDangerSoundTime, FIELD_TIME)
DATA_FIELD(m_flHandbrakeTime, FIELD_TIME)
DATA_FIELD(m_bInitialHandbrake, FIELD_BOOLEAN)
DATA_FIELD(m_nSmokeTrailCount, FIELD_INTEGER)
DATA_FIELD(m_flMachineGunTime, FIELD_TIME)
DATA_FIELD(m_iMachineGunBurstLeft, FIELD_INTEGER)
DATA_FIELD(m_bInFiringCone, FIELD_BOOLEAN)
DATA_FIELD(m_hRocketTarget, FIELD_EHANDLE)
DATA_FIELD(m_iRocketSalvoLeft, FIELD_INTEGER)
DATA_FIELD(m_flRocketTime, FIELD_TIME)
DATA_FIELD(m_nRocketSide, FIELD_INTEGER)
DATA_FIELD(m_hSpecificRocketTarget, FIELD_EHANDLE)
DATA_KEYFIELD(m_strMissileHint, FIELD_STRING, "missilehint")
DATA_INPUTFUNC(FIELD_VOID, "Destroy", InputDestroy)
DATA_INPUTFUNC(FIELD_STRING, "FireMissileAt", InputFireMissileAt)
DATA_OUTPUT(m_OnDeath, "OnDeath")
DATA_OUTPUT(m_OnFiredMissile, "OnFiredMissile")
DATA_END()

QV_ENTITY_FACTORY(prop_vehicle_apc, CPropAPC);

CPropAPC::CPropAPC() = default;

// Supplies the adapter above in place of the plain four-wheel one, so that questions about weapons
// reach this car's guns.
void CPropAPC::CreateServerVehicle()
{
	m_pServerVehicle = new CAPCFourWheelServerVehicle();
	m_pServerVehicle->SetVehicle(this);
}

void CPropAPC::Precache()
{
	BaseClass::Precache();
	for (const char* model : kGibModels)
		PrecacheModel(model);
	for (const char* model : kChunkModels)
		PrecacheModel(model);
	PrecacheScriptSound("Weapon_AR2.Single");
	PrecacheScriptSound("PropAPC.FireRocket");
	PrecacheScriptSound("combine.door_lock");
}

void CPropAPC::Spawn()
{
	BaseClass::Spawn();
	SetBlocksLineOfSight(true);
	// The convar is read once, here, and cut to a whole number; changing it later affects only
	// cars spawned afterwards. The maximum set from it is what the damage stages are measured
	// against.
	const int health = static_cast<int>(sk_apc_health.GetFloat());
	SetMaxHealth(health);
	SetHealth(health);
	if (m_flCycle != 0.0f)
		SetCycle(0.0f);
	m_iMachineGunBurstLeft = kBurstShots;
	m_iRocketSalvoLeft = kSalvoRockets;
	m_nRocketSide = 0;
	SetLifeState(LIFESTATE_ALIVE);
	m_bInFiringCone = false;
	m_bInitialHandbrake = false;
	m_flHandbrakeTime = Now() + 0.1f;
	SetPoseParameterByName("vehicle_weapon_pitch", 0.0f);
	SetPoseParameterByName("vehicle_weapon_yaw", 90.0f);
	// No rocket target is set on a fresh car, so the dot starts switched off.
	CreateAPCLaserDot();
	SetNextThink(VehicleFirstThinkTime());
}

int CPropAPC::Restore(IRestore& restore)
{
	// A failed base restore ends the load of this car before its own fields are checked.
	if (!BaseClass::Restore(restore))
		return 0;
	// The side picks the next rocket's tilt from the table.
	RestoreInRange(GetDebugName(), "m_nRocketSide", m_nRocketSide, 0, 5, 0);
	return 1;
}

// Runs for a loaded car as well as a new one, which is what brings back the indices and the barrel
// offset that are not saved.
void CPropAPC::Activate()
{
	BaseClass::Activate();
	m_nRocketAttachment = LookupAttachment("cannon_muzzle");
	m_nMachineGunMuzzleAttachment = LookupAttachment("muzzle");
	m_nMachineGunBaseAttachment = LookupAttachment("gun_base");
	// Where the barrel's end sits relative to the gun's own frame: its reach from the pivot.
	Matrix3x4 gunDef;
	// Both the muzzle and the gun_def frame are in world space. Taking the muzzle through the
	// inverse of that frame gives an offset that does not depend on where the car stands or faces,
	// so it can be measured once and kept.
	MatrixInitFromEntity(gunDef, this, LookupAttachment("gun_def"));
	Vector muzzle;
	QAngle muzzleAngles;
	GetAttachment(m_nMachineGunMuzzleAttachment, muzzle, muzzleAngles);
	MatrixInverseTransformPoint(muzzle, gunDef, m_vecBarrelPos);
}

void CPropAPC::Think()
{
	BaseClass::Think();
	// Replaces whatever next think the base class has just scheduled, so the animation and the
	// handbrake step below are not held up by it.
	SetNextThink(Now());
	// Done in the first think only: the handbrake goes on and the vehicle physics is stepped once
	// with it. The flag is saved, so a loaded car does not put the brake on again.
	if (!m_bInitialHandbrake)
	{
		m_bInitialHandbrake = true;
		m_VehiclePhysics.SetHandbrake(true);
		m_VehiclePhysics.Think();
	}
	StudioFrameAdvance();
	// When a sequence runs out an idle one is started from its beginning. If the model has no idle
	// activity the lookup is negative and the finished sequence stays.
	if (IsSequenceFinished())
	{
		const int sequence = SelectWeightedSequence(ACT_IDLE);
		if (sequence >= 0)
		{
			SetCycle(0.0f);
			NetworkSet(m_flAnimTime, Now());
			ResetSequence(sequence);
			ResetClientsideFrame();
		}
	}
}

void CPropAPC::Use(CBaseEntity* activator, CBaseEntity* caller, UseMode useType, float value)
{
	BaseClass::Use(activator, caller, useType, value);
	if (activator && activator->IsPlayer())
		EmitSound("combine.door_lock");
}

// The dot is an entity of its own and would outlive the car if it were not removed here.
void CPropAPC::UpdateOnRemove()
{
	if (CBaseEntity* dot = m_hLaserDot.Get())
		UTIL_Remove(dot);
	m_hLaserDot = nullptr;
	BaseClass::UpdateOnRemove();
}

void CPropAPC::DoImpactEffect(TraceResult& trace, int damageType)
{
	UTIL_ImpactTrace(&trace, damageType, "HelicopterImpact");
}

// In normalized box coordinates 0 to 1 spans each side, so this is the middle of the top face of
// the collision box.
Vector CPropAPC::EyePosition()
{
	Vector eye;
	CollisionProp()->NormalizedToWorldSpace(Vector(0.5f, 0.5f, 1.0f), &eye);
	return eye;
}

// Neither argument is used. The call only serves as the moment to warn those ahead, and
// CreateDangerSounds limits its own rate.
void CPropAPC::ProcessMovement(CBasePlayer*, PlayerMoveData*) { CreateDangerSounds(); }

void CPropAPC::DriveVehicle(float frameTime, CUserCmd* command, int buttonsPressed, int buttonsReleased)
{
	switch (GetLifeState())
	{
	case LIFESTATE_ALIVE:
	{
		// A drive step may come without a command, which counts as no buttons held.
		const int buttons = command ? command->buttons : 0;
		// The gun's button wins when both are held. That is so even during the pause between
		// bursts: FireMachineGun returns at once and no rocket is tried.
		if (buttons & BUTTON_ATTACK)
			FireMachineGun();
		else if (buttons & BUTTON_ATTACK2)
			FireRocket();
		break;
	}
	// Buttons no longer matter here, but the rockets still depend on drive steps: a dying car that
	// nobody drives stays as it is, with its rockets unspent.
	case LIFESTATE_DYING:
		FireDyingRocket();
		break;
	// After the chunks are thrown the car may still exist for a moment; returning here keeps it
	// from being driven or breaking up again.
	default:
		return;
	}
	BaseClass::DriveVehicle(frameTime, command, buttonsPressed, buttonsReleased);
}

// --- the guns ---------------------------------------------------------------------------------------

void CPropAPC::FireMachineGun()
{
	// Being off target does not stop the shot: m_bInFiringCone is not consulted here, so a caller
	// that cares must ask IsInFiringCone first.
	if (m_flMachineGunTime > Now())
		return;
	// The counter drops before it is tested. From 10, nine shots leave 9 down to 1 and wait 0.075
	// s each; the tenth reaches 0, refills the counter and waits 2 s. Times are counted from the
	// actual shot, so a late tick delays the burst and is not caught up.
	if (--m_iMachineGunBurstLeft > 0)
		m_flMachineGunTime = Now() + kMachineGunInterval;
	else
	{
		m_iMachineGunBurstLeft = kBurstShots;
		m_flMachineGunTime = Now() + kMachineGunPause;
	}
	Vector source;
	QAngle angles;
	GetAttachment(m_nMachineGunMuzzleAttachment, source, angles);
	Vector forward;
	AnglesToVectors(angles, &forward, nullptr, nullptr);
	const Vector spread(kMachineGunSpread, kMachineGunSpread, kMachineGunSpread);
	FireBulletsFromArgs(1, source, forward, spread, kBulletRange, GetAmmoDef()->Index("AR2"), 1, -1, -1, 0, nullptr,
						false);
	DoMuzzleFlash();
	EmitSound("Weapon_AR2.Single");
}

void CPropAPC::DoMuzzleFlash()
{
	CEffectData data;
	data.m_nEntIndex = entindex();
	data.m_nAttachmentIndex = m_nMachineGunMuzzleAttachment;
	data.m_flScale = 1.0f;
	DispatchEffect("ChopperMuzzleFlash", data);
	BumpMuzzleFlashParity();
}

void CPropAPC::FireRocket()
{
	if (m_flRocketTime > Now())
		return;
	// Same scheme as the gun: from 5, four rockets are each followed by 1.5 s, and the fifth
	// refills the salvo and waits 3 to 4 s.
	if (--m_iRocketSalvoLeft > 0)
		m_flRocketTime = Now() + kRocketInterval;
	else
	{
		m_iRocketSalvoLeft = kSalvoRockets;
		m_flRocketTime = Now() + EngineRandomFloat(3.0f, 4.0f);
	}
	Vector origin;
	QAngle muzzleAngles;
	GetAttachment(m_nRocketAttachment, origin, muzzleAngles);
	// Straight up, tilted along the x axis turned a quarter turn counter-clockwise, by the side factor.
	// The entity's own x axis, not the vehicle's forward that the driveable's GetVectors answers.
	Vector forward;
	CBaseEntity::GetVectors(&forward, nullptr, nullptr);
	// With the x axis at (1, 0, 0) and the first factor 0.966 the direction is (0, 0.966, 1),
	// which normalizes to about (0, 0.695, 0.719). The upward part of 1 also means the vector can
	// never be zero when it is normalized.
	const float side = kRocketSideFactors[m_nRocketSide];
	Vector direction(-forward.y * side, forward.x * side, 1.0f);
	NormalizeVector(direction);
	m_nRocketSide = (m_nRocketSide + 1) % 6;
	QAngle angles;
	VectorToAngles(direction, angles);
	CAPCMissile* rocket = CAPCMissile::Create(origin, angles, direction * kRocketSpeed, this);
	if (rocket)
	{
		rocket->StartSeeking();
		// A target given by the map outranks the guidance hint and is spent on one rocket. It is
		// cleared only after a rocket has been created, so a failed launch leaves it for the next.
		if (CBaseEntity* target = m_hSpecificRocketTarget.Get())
		{
			rocket->SetSpecificTarget(target);
			m_hSpecificRocketTarget = nullptr;
		}
		else if (m_strMissileHint != STRING_NONE)
			rocket->SetGuidanceHint(STRING(m_strMissileHint));
	}
	EmitSound("PropAPC.FireRocket");
	m_OnFiredMissile.FireOutput(this, this);
}

void CPropAPC::AimPrimaryWeapon(const Vector& point)
{
	Matrix3x4 gunBase;
	MatrixInitFromEntity(gunBase, this, m_nMachineGunBaseAttachment);
	Vector local;
	// From here on the point is relative to the gun's pivot, so d is its squared distance from the
	// pivot.
	MatrixInverseTransformPoint(point, gunBase, local);
	const float d = local.LengthSqr();
	const Vector& b = m_vecBarrelPos;
	// This test also keeps the square roots below real: with d greater than the whole squared
	// barrel offset, d less the square of a single component stays positive.
	if (d <= b.LengthSqr())
	{
		// Within the barrel's reach of the pivot no turn puts the barrel's line through the point.
		m_bInFiringCone = false;
		return;
	}
	constexpr float kDegrees = 180.0f / 3.14159265358979f;
	// Each angle joins the direction to the point with a term for the barrel's offset from the
	// pivot, which vanishes when that offset is zero. Pitch is negated because upward is negative.
	// With the barrel at (40, 0, 0) and the point at (0, 800, 0), yaw is 0 + 90 = 90 and pitch is
	// 0.
	const float pitch = -(std::atan2(-b.z, std::sqrt(d - b.z * b.z)) +
						  std::atan2(local.z, std::sqrt(local.x * local.x + local.y * local.y))) *
						kDegrees;
	const float yaw = (std::atan2(b.y, std::sqrt(d - b.y * b.y)) + std::atan2(local.y, local.x)) * kDegrees;
	SetPoseParameterByName("vehicle_weapon_yaw", yaw);
	SetPoseParameterByName("vehicle_weapon_pitch", pitch);
	StudioFrameAdvance();
	// The values are read back because the model may limit how far the gun turns. A point above
	// the highest pitch gives a reading that differs from the one asked for, and the car counts as
	// off target.
	const float gotYaw = GetPoseParameterByName("vehicle_weapon_yaw");
	const float gotPitch = GetPoseParameterByName("vehicle_weapon_pitch");
	m_bInFiringCone = std::fabs(gotYaw - yaw) < kAimTolerance && std::fabs(gotPitch - pitch) < kAimTolerance;
}

void CPropAPC::AimSecondaryWeaponAt(CBaseEntity* target)
{
	m_hRocketTarget = target;
	// The dot may be absent, for instance after a load, so it is made on demand before it is
	// moved.
	CreateAPCLaserDot();
	CBaseEntity* dot = m_hLaserDot.Get();
	if (!dot)
		return;
	// Without a target the dot keeps its last position and is merely switched off below.
	if (CBaseEntity* aimed = m_hRocketTarget.Get())
		dot->SetAbsOrigin(aimed->BodyTarget(WorldSpaceCenter(), false));
	SetLaserDotTarget(dot, target);
	EnableLaserDot(dot, target != nullptr);
}

void CPropAPC::CreateAPCLaserDot()
{
	if (m_hLaserDot.Get())
		return;
	m_hLaserDot = CreateLaserDot(GetAbsOrigin(), this, false);
	// A new dot shines only once there is something to aim the rockets at.
	if (CBaseEntity* dot = m_hLaserDot.Get())
		EnableLaserDot(dot, m_hRocketTarget.Get() != nullptr);
}

void CPropAPC::CreateDangerSounds()
{
	if (m_flDangerSoundTime > Now())
		return;
	const Vector origin = GetAbsOrigin();
	Vector forward;
	GetVectors(&forward, nullptr, nullptr);
	// One warning lies 600 units straight ahead, and the loop adds two more 400 units out, 20
	// degrees to either side. Together they cover a fan in front of the car, renewed at most every
	// 0.3 s.
	CSoundEnt::InsertSound(SOUND_DANGER, origin + forward * 600.0f, 400, 0.1f, this, 0);
	for (float turn : {20.0f, -20.0f})
	{
		QAngle angles = GetLocalAngles();
		angles.y += turn;
		VehicleAngleVectors(angles, &forward, nullptr, nullptr);
		CSoundEnt::InsertSound(SOUND_DANGER, origin + forward * 400.0f, 400, 0.1f, this, 0);
	}
	m_flDangerSoundTime = Now() + 0.3f;
}

// --- damage and death -------------------------------------------------------------------------------

int CPropAPC::OnTakeDamage(const CTakeDamageInfo& info)
{
	// Zero health means OnKilled has already run; without this a second hit would fire the death
	// output and restart the dying rockets.
	if (m_iHealth == 0)
		return 0;
	CTakeDamageInfo copy = info;
	if (!(copy.GetDamageType() & (DMG_BLAST | kDamageAirboatGun)))
		return 1;
	const int oldHealth = m_iHealth;
	// Damage is cut to whole points, so a blast of 0.5 takes nothing and leaves by the
	// unchanged-health test further down.
	SetHealth(m_iHealth - static_cast<int>(copy.GetDamage()));
	if (m_iHealth < 1)
	{
		SetHealth(0);
		OnKilled(copy);
		return 0;
	}
	if (m_iHealth == oldHealth)
		return 1;
	if (ShouldTriggerDamageEffect(oldHealth, 4))
	{
		AddSmokeTrail(copy.GetDamagePosition());
		ExplodeAndThrowChunk(copy.GetDamagePosition());
	}
	return 1;
}

bool CPropAPC::ShouldTriggerDamageEffect(int oldHealth, int stages) const
{
	if (m_iMaxHealth <= 0)
		return false;
	const float max = static_cast<float>(m_iMaxHealth);
	// Health is scaled to the number of stages and cut to a whole number, and a change in that
	// number is a new stage. With 750 and 4 stages, 750 gives 4 and 749 gives 3, so the very first
	// point triggers; 563 still gives 3 and 562 gives 2. A hit from 562 to 187 goes from 2 to 0
	// and still triggers just once.
	const int before = static_cast<int>(static_cast<float>(stages) * static_cast<float>(oldHealth) / max);
	const int after = static_cast<int>(static_cast<float>(stages) * static_cast<float>(m_iHealth) / max);
	return before != after;
}

void CPropAPC::AddSmokeTrail(const Vector& position)
{
	ExplosionCreate(position, QAngle(0, 0, 0), this, 1000, 500, kExplosionFlags, 0.0f, nullptr);
	UTIL_ScreenShake(position, 25.0f, 150.0f, 1.0f, 750.0f, SHAKE_START);
	// The limit applies to the smoke alone: the explosion and the shake have already happened.
	if (m_nSmokeTrailCount == kMaxSmokeTrails)
		return;
	SmokeTrail* trail = SmokeTrail::CreateSmokeTrail();
	if (!trail)
		return;
	char name[32];
	// The count before it is raised names the attachment, so the trails go to damage0, damage1,
	// damage2 and damage3 in turn.
	std::snprintf(name, sizeof(name), "damage%d", m_nSmokeTrailCount);
	const int attachment = LookupAttachment(name);
	++m_nSmokeTrailCount;
	trail->SetSpawnRate(20.0f);
	trail->SetParticleLifetime(4.0f);
	trail->SetStartColor(Vector(0.7f, 0.7f, 0.7f));
	trail->SetEndColor(Vector(0.6f, 0.6f, 0.6f));
	trail->SetMinDirectedSpeed(15.0f);
	trail->SetMaxDirectedSpeed(50.0f);
	trail->SetStartSize(15.0f);
	trail->SetOpacity(0.75f);
	trail->SetMinSpeed(10.0f);
	trail->SetMaxSpeed(20.0f);
	trail->SetEndSize(100.0f);
	trail->SetSpawnRadius(120.0f);
	trail->SetLifetime(5.0f);
	trail->SetParent(this, attachment);
	QAngle up;
	VectorToAngles(Vector(0, 0, 1), up);
	// A model without that attachment gets its smoke at the point of the hit instead.
	if (attachment > 0)
	{
		trail->SetLocalOrigin(Vector(0, 0, 0));
		trail->SetLocalAngles(up);
	}
	else
	{
		trail->SetAbsOrigin(position);
		trail->SetAbsAngles(up);
	}
	trail->SetMoveType(MOVETYPE_NONE);
}

void CPropAPC::ThrowBurningGib(const Vector& origin, bool deathGib)
{
	CBaseEntity* entity = CreateEntityByName("gib");
	CGib* gib = dynamic_cast<CGib*>(entity);
	// The cast gives null both when nothing was created and when the class is wrong; only in the
	// second case is there an entity to remove.
	if (!gib)
	{
		Warning("classname %s used to create wrong class type\n", "gib");
		if (entity)
			UTIL_Remove(entity);
		return;
	}
	gib->Spawn("models/gibs/hgibs.mdl");
	gib->SetBloodColor(-1);
	gib->SetAbsOrigin(origin);
	// Both kinds of gib draw their angles as short values.
	const Vector drawn = RandomShortVector(-90.0f, 90.0f);
	gib->SetAbsAngles(QAngle(drawn.x, drawn.y, drawn.z));
	gib->Spawn(kGibModels[EngineRandomInt(0, 2)]);
	gib->SetOwnerEntity(this);
	// The flame created at the end is given this same lifetime, so gib and fire end together.
	gib->m_flLifetime = EngineRandomFloat(6.0f, 8.0f);
	gib->SetCollisionGroup(kCollisionGroupDebris);
	if (IPhysicsObject* body = gib->VPhysicsInitNormal(kSolidVPhysics, gib->GetSolidFlags(), false))
	{
		body->EnableMotion(true);
		Vector flight;
		// Negative pitch points up, so gibs from a damage stage fly level or upward, while those
		// of the death may also dip by up to 20 degrees. The car's own velocity is added so that
		// they carry on with a moving car.
		const float pitch = deathGib ? EngineRandomFloat(-20.0f, 20.0f) : EngineRandomFloat(-40.0f, 0.0f);
		AnglesToVectors(QAngle(pitch, EngineRandomFloat(0.0f, 360.0f), 0.0f), &flight, nullptr, nullptr);
		Vector velocity = flight * EngineRandomFloat(300.0f, 900.0f) + GetAbsVelocity();
		Vector spin = deathGib ? RandomShortVector(-180.0f, 180.0f) : RandomVectorInRange(-180.0f, 180.0f);
		gib->SetAbsVelocity(velocity);
		body->SetVelocity(&velocity, &spin);
	}
	if (CEntityFlame* flame = CEntityFlame::Create(gib, false))
		flame->SetLifetime(gib->m_flLifetime);
}

void CPropAPC::ExplodeAndThrowChunk(const Vector& position)
{
	ExplosionCreate(position, QAngle(0, 0, 0), this, 1000, 500, kExplosionFlags, 0.0f, nullptr);
	UTIL_ScreenShake(position, 25.0f, 150.0f, 1.0f, 750.0f, SHAKE_START);
	ThrowBurningGib(position, false);
}

void CPropAPC::OnKilled(const CTakeDamageInfo& info)
{
	m_OnDeath.FireOutput(static_cast<CBaseEntity*>(info.GetAttacker()), this);
	Vector worldMins, worldMaxs;
	CollisionProp()->WorldSpaceAABB(&worldMins, &worldMaxs);
	Vector low, high;
	// The world box is turned back into normalized coordinates because RandomPointInBounds takes
	// its limits in that form.
	CollisionProp()->WorldToNormalizedSpace(worldMins, &low);
	CollisionProp()->WorldToNormalizedSpace(worldMaxs, &high);
	Vector point = WorldSpaceCenter();
	for (int i = 0; i < 5; ++i)
	{
		// Each pass overwrites the point, so the gibs and the shake after the loop all start from
		// the place of the fifth fireball.
		CollisionProp()->RandomPointInBounds(low, high, &point);
		CPASFilter filter(GetAbsOrigin());
		const float delay = EngineRandomFloat(0.0f, 1.0f);
		const int scale = EngineRandomInt(4, 10);
		const int frameRate = EngineRandomInt(8, 15);
		if (g_pTempEntsSystem)
			g_pTempEntsSystem->Explosion(filter, delay, &point, g_sModelIndexFireball, static_cast<float>(scale),
										 frameRate, i < 2 ? 2 : 138, 100, 0, nullptr, 'C');
	}
	const int gibs = EngineRandomInt(1, 4);
	for (int i = 0; i < gibs; ++i)
		ThrowBurningGib(point, true);
	UTIL_ScreenShake(point, 25.0f, 150.0f, 1.0f, 750.0f, SHAKE_START);
	Ignite(kBurnTime, false);
	SetLifeState(LIFESTATE_DYING);
	// The dying stage reuses the salvo counter and timer. Setting the time to now matters: a car
	// killed between salvos would otherwise wait up to 4 s before its first wild rocket.
	m_iRocketSalvoLeft = kDyingRockets;
	m_flRocketTime = Now();
}

void CPropAPC::FireDyingRocket()
{
	if (m_flRocketTime > Now())
		return;
	Vector origin;
	QAngle muzzleAngles;
	GetAttachment(m_nRocketAttachment, origin, muzzleAngles);
	Vector direction = RandomVectorInRange(-1.0f, 1.0f);
	// Turning a downward direction over keeps the launch in the upper half, away from the ground
	// under the car.
	if (direction.z < 0.0f)
		direction.z = -direction.z;
	NormalizeVector(direction);
	QAngle angles;
	VectorToAngles(direction, angles);
	// Gives a speed between 600 and 1000.
	const Vector velocity = direction * (kRocketSpeed * EngineRandomFloat(0.75f, 1.25f));
	if (CAPCMissile* rocket = CAPCMissile::Create(origin, angles, velocity, this))
	{
		const float fuse = EngineRandomFloat(0.3f, 0.5f);
		// About three rockets in ten explode when the fuse ends; the others auger.
		if (EngineRandomFloat(0.0f, 1.0f) < 0.3f)
			rocket->ExplodeAfter(fuse);
		else
			rocket->AugerAfter(fuse);
	}
	m_flRocketTime = Now() + EngineRandomFloat(0.166f, 0.333f);
	// The count drops whether or not a rocket could be created, so the car breaks up after four
	// attempts in any case.
	if (--m_iRocketSalvoLeft <= 0)
		BreakIntoChunks();
}

void CPropAPC::BreakIntoChunks()
{
	// Set first, so that any further drive step before the removal takes effect does nothing.
	SetLifeState(LIFESTATE_DEAD);
	for (const char* model : kChunkModels)
	{
		auto* chunk = dynamic_cast<CPhysicsProp*>(CreateEntityByName("prop_physics"));
		if (!chunk)
			continue;
		chunk->SetAbsOrigin(GetAbsOrigin());
		chunk->SetAbsAngles(GetAbsAngles());
		chunk->SetAbsVelocity(GetAbsVelocity());
		chunk->SetModel(model);
		chunk->Spawn();
		chunk->SetMoveType(MOVETYPE_VPHYSICS);
		IPhysicsObject* body = chunk->VPhysicsGetObject();
		const float mass = chunk->GetPhysicsMass();
		// Heavier chunks get no push and keep their collision group.
		if (mass < kThrowMassLimit)
		{
			Vector centre;
			chunk->GetMassCenterWorld(centre);
			Vector direction = centre - WorldSpaceCenter();
			// Chunks whose centre lies below the car's are thrown upward too, and with the 100
			// added later each thrown chunk gains at least that much upward speed.
			direction.z = std::fabs(direction.z);
			NormalizeVector(direction);
			// The push shrinks as mass grows: a mass of 100 gets 150 to 300, a mass of 50 gets 300
			// to 600.
			Vector velocity = direction * (EngineRandomFloat(150.0f, 300.0f) * 100.0f / mass);
			velocity.z += 100.0f;
			Vector spin = RandomVectorInRange(-500.0f, 500.0f);
			if (body)
				body->AddVelocity(&velocity, &spin);
			chunk->SetCollisionGroup(kCollisionGroupDebris);
		}
		if (auto* animating = dynamic_cast<CBaseAnimating*>(chunk))
			animating->Ignite(kBurnTime, false);
	}
	// Removal does not take effect at once, so the car is made unsolid and invisible here;
	// otherwise it would stand among its own chunks until it goes. DriveVehicle also still uses
	// the object after this returns.
	AddSolidFlags(SOLIDF_NOT_SOLID);
	AddEffects(EFFECTF_NODRAW);
	UTIL_Remove(this);
}

void CPropAPC::InputDestroy(InputData&)
{
	// Damage equal to the remaining health brings it to exactly zero, and the blast type is needed
	// because OnTakeDamage ignores nearly all others.
	CTakeDamageInfo info(this, this, static_cast<float>(m_iHealth), DMG_BLAST);
	info.SetDamagePosition(WorldSpaceCenter());
	info.SetDamageForce(Vector(0, 0, 1));
	TakeDamage(info);
}

void CPropAPC::InputFireMissileAt(InputData& data)
{
	const char* name = data.value.String();
	if (!name)
		name = "";
	// Replaces any target still waiting for a rocket. A name that matches nothing leaves the
	// handle empty, so the next rocket falls back to the guidance hint, if one is set.
	m_hSpecificRocketTarget = gEntList.FindEntityByName(nullptr, name);
	if (!m_hSpecificRocketTarget.Get())
		DevWarning("%s: Could not find target '%s'!\n", GetClassname(), name);
}

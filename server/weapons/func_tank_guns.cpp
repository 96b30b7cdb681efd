// The kinds of mounted gun: what one shot is for each of them (bullets, energy
// pulses, a laser, rockets, a vehicle gun's stream, rocket volleys, a launched
// cannister). The mortar lives beside its shell.
#include <cstdio>

#include "brodel1/math/collision.h"
#include "platform/brodel0/dbg.h"
#include "platform/engine/globalvars.h"
#include "platform/engine/random.h"
#include "server/animation/baseanimating.h"
#include "server/effects/effect_dispatch.h"
#include "server/effects/env_beam.h"
#include "server/entity/entitylist.h"
#include "server/entity/saverestore_range.h"
#include "server/entry/engine_interfaces.h"
#include "server/entry/entityfactory.h"
#include "server/entry/recipientfilter.h"
#include "server/entry/server_clock.h"
#include "server/entry/util.h"
#include "server/entry/util_shared.h"
#include "server/entry/util_trace.h"
#include "server/physics/physics_cannister.h"
#include "server/player/player.h"
#include "server/weapons/func_tank.h"
#include "server/weapons/func_tank_guns.h"
#include "server/weapons/func_tank_projectiles.h"
#include "server/weapons/weapon_rpg.h"
#include "server/world/triggers.h"
#include "shared/effects/effect_data.h"
#include "shared/entity/bulletinfo.h"
#include "shared/entry/usercmd.h"
#include "shared/gameplay/ammodef.h"
#include "shared/sound/emitsound.h"
#include "shared/sound/soundenvelope.h"

namespace
{
constexpr float kBulletReach = 56755.84f;
constexpr unsigned int kLaserMask = 0x0200400B;
constexpr int kChanWeapon = 1;
// Sideways lean of each rocket in a volley, against an upward part of 1. The index must stay
// within 0 to 5, which the modulo in Fire and the range check in Restore see to.
const float kApcSides[6] = {0.966f, 0.866f, 0.5f, -0.5f, -0.866f, -0.966f};

// A point in the unit disc, denser toward the middle.
void DrawSpreadPair(float& x, float& y)
{
	// Each coordinate is the sum of two even draws, so it spans -1 to 1 with values near 0 the
	// likeliest. Pairs outside the circle are drawn again: 0.9 and 0.6 give 0.81 + 0.36 = 1.17 and
	// are rejected.
	do
	{
		x = enginerandom->RandomFloat(-0.5f, 0.5f);
		x += enginerandom->RandomFloat(-0.5f, 0.5f);
		y = enginerandom->RandomFloat(-0.5f, 0.5f);
		y += enginerandom->RandomFloat(-0.5f, 0.5f);
	} while (x * x + y * y > 1.0f);
}
} // namespace

// --- bullets --------------------------------------------------------------------------------

void CFuncTankGun::Fire(int shots, const Vector& barrelEnd, const Vector& forward, CBaseEntity* attacker)
{
	// A bullet type other than 1, 2 or 3 leaves this at -1, and the loop below then fires no
	// bullets, though the base Fire still runs.
	int ammo = -1;
	switch (m_bulletType)
	{
	case 1:
		ammo = m_iSmallAmmoType;
		break;
	case 2:
		ammo = m_iMediumAmmoType;
		break;
	case 3:
		ammo = m_iLargeAmmoType;
		break;
	default:
		break;
	}
	for (int i = 0; i < shots && ammo >= 0; ++i)
	{
		BulletFireInfo_t info;
		info.m_iShots = 1;
		info.m_vecSrc = barrelEnd;
		info.m_vecDirShooting = forward;
		info.m_vecSpread = SpreadVector();
		info.m_flDistance = kBulletReach;
		info.m_iAmmoType = ammo;
		info.m_iTracerFreq = 1;
		info.m_iDamage = m_iBulletDamage;
		info.m_iPlayerDamage = m_iBulletDamageVsPlayer;
		info.m_pAttacker = attacker;
		// The entity the gun is mounted on is passed as one more to ignore, so that bullets
		// starting inside or beside it aren't stopped by it.
		info.m_pAdditionalIgnoreEnt = GetParent();
		FireBullets(info);
	}
	// Called once after the loop and not once per bullet, so a burst counts as one firing for the
	// base class.
	CFuncTank::Fire(shots, barrelEnd, forward, attacker);
}

QV_ENTITY_FACTORY(func_tank, CFuncTankGun);

// --- energy pulses ----------------------------------------------------------------------------

DATA_BEGIN(CFuncTankPulseLaser)
DATA_KEYFIELD(m_flPulseSpeed, FIELD_FLOAT, "PulseSpeed")
DATA_KEYFIELD(m_flPulseWidth, FIELD_FLOAT, "PulseWidth")
DATA_KEYFIELD(m_flPulseColor, FIELD_COLOR32, "PulseColor")
DATA_KEYFIELD(m_flPulseLife, FIELD_FLOAT, "PulseLife")
DATA_KEYFIELD(m_flPulseLag, FIELD_FLOAT, "PulseLag")
DATA_KEYFIELD(m_sPulseFireSound, FIELD_SOUNDNAME, "PulseFireSound")
DATA_END()

QV_ENTITY_FACTORY(func_tankpulselaser, CFuncTankPulseLaser);

void CFuncTankPulseLaser::Precache()
{
	if (m_sPulseFireSound != STRING_NONE)
		PrecacheScriptSound(STRING(m_sPulseFireSound));
	// The pulses are entities created while the gun fires, so what they need is loaded along with
	// the gun.
	UTIL_PrecacheOther("grenade_beam");
	BaseClass::Precache();
}

// Leans the forward vector along right and up by a random pair scaled by the gun's spread. With
// spread.x 0.1 and a drawn x of 0.5 the sideways part is 0.05. The result isn't normalized, so it
// is slightly longer than forward when there is any lean.
Vector CFuncTank::SpreadDirection(const Vector& forward, const Vector& right, const Vector& up) const
{
	float x = 0.0f;
	float y = 0.0f;
	DrawSpreadPair(x, y);
	const Vector& spread = SpreadVector();
	return forward + right * (x * spread.x) + up * (y * spread.y);
}

void CFuncTankPulseLaser::Fire(int shots, const Vector& barrelEnd, const Vector& forward, CBaseEntity* attacker)
{
	Vector right;
	VectorCross(forward, Vector(0, 0, 1), right);
	Vector up;
	VectorCross(-right, forward, up);
	for (int i = 0; i < shots; ++i)
	{
		// The spread is drawn anew for each pulse, so the pulses of one call fan out instead of
		// sharing a line.
		const Vector direction = SpreadDirection(forward, right, up);
		ShootTankBeamGrenade(attacker, barrelEnd, m_flPulseColor, m_flPulseWidth, direction, m_flPulseSpeed,
							 m_flPulseLife, m_flPulseLag, static_cast<float>(m_iBulletDamage));
		if (m_sPulseFireSound != STRING_NONE)
			EmitOnChannel(STRING(m_sPulseFireSound), kChanWeapon, 1.0f, 85, 0.6f);
	}
	// Goes past the direct base class, CFuncTankGun, whose Fire would add bullets to the pulses.
	CFuncTank::Fire(shots, barrelEnd, forward, attacker);
}

// --- laser ----------------------------------------------------------------------------------------

DATA_BEGIN(CFuncTankLaser)
DATA_KEYFIELD(m_iszLaserName, FIELD_STRING, "laserentity")
DATA_FIELD(m_pLaser, FIELD_EHANDLE)
DATA_FIELD(m_laserTime, FIELD_TIME)
DATA_END()

QV_ENTITY_FACTORY(func_tanklaser, CFuncTankLaser);

// Returns the remembered laser while its handle is live; otherwise it walks the entities with the
// configured name, passes over those of another class and remembers the first env_laser. Null
// means no name was set or no such laser exists, so callers have to check.
CEnvLaser* CFuncTankLaser::GetLaser()
{
	if (auto* laser = static_cast<CEnvLaser*>(m_pLaser.Get()))
		return laser;
	if (m_iszLaserName == STRING_NONE)
		return nullptr;
	for (CBaseEntity* entity = gEntList.FindEntityByName(nullptr, m_iszLaserName); entity;
		 entity = gEntList.FindEntityByName(entity, m_iszLaserName))
	{
		if (entity->ClassMatches("env_laser"))
		{
			m_pLaser = entity;
			return static_cast<CEnvLaser*>(entity);
		}
	}
	return nullptr;
}

void CFuncTankLaser::Activate()
{
	BaseClass::Activate();
	if (CEnvLaser* laser = GetLaser())
	{
		// The beam must be dark until the first shot; Fire turns it on and Think turns it off
		// again.
		laser->TurnOff();
		return;
	}
	Warning("Laser tank with no env_laser!\n");
	// Without a laser at activation the gun is of no use and takes itself out of the world.
	UTIL_Remove(this);
}

void CFuncTankLaser::Fire(int shots, const Vector& barrelEnd, const Vector& forward, CBaseEntity* attacker)
{
	CEnvLaser* laser = GetLaser();
	if (laser)
	{
		// The spread axes come from the gun's own angles, while the centre of the spread is the
		// forward vector handed in.
		Vector gunForward, right, up;
		AnglesToVectors(GetAbsAngles(), &gunForward, &right, &up);
		for (int i = 0; i < shots; ++i)
		{
			laser->SetLocalOrigin(barrelEnd);
			const Vector direction = SpreadDirection(forward, right, up);
			TraceResult trace;
			UTIL_TraceLine(barrelEnd, barrelEnd + direction * kBulletReach, kLaserMask, this, 0, &trace);
			m_laserTime = Now();
			laser->TurnOn();
			laser->SetFireTime(Now() - 1.0f);
			// The laser hurts where the shot went, at once, and then rests until the next shot.
			laser->FireAlongTrace(trace);
			laser->SetNextThink(-1.0f);
		}
	}
	CFuncTank::Fire(shots, barrelEnd, forward, attacker);
}

// The beam stays lit until the first think later than the last shot. The comparison is strict, so
// a think at the very time of the shot doesn't put it out before it is seen.
void CFuncTankLaser::Think()
{
	if (CEnvLaser* laser = GetLaser())
		if (Now() > m_laserTime)
			laser->TurnOff();
	BaseClass::Think();
}

// --- rockets ----------------------------------------------------------------------------------------

DATA_BEGIN(CFuncTankRocket)
DATA_KEYFIELD(m_flRocketSpeed, FIELD_FLOAT, "rocketspeed")
DATA_END()

QV_ENTITY_FACTORY(func_tankrocket, CFuncTankRocket);

void CFuncTankRocket::Precache()
{
	BaseClass::Precache();
	UTIL_PrecacheOther("rpg_missile");
}

// The damage depends on who holds the gun: with bullet_damage 90 and bullet_damage_vs_player 40, a
// player's rocket does 90 and one fired without a player at the gun does 40. The rocket's velocity
// is forward times the speed key, with no spread.
void CFuncTankRocket::Fire(int shots, const Vector& barrelEnd, const Vector& forward, CBaseEntity* attacker)
{
	// One rocket a call, however many shots the rate would allow.
	const float damage = static_cast<float>(IsPlayerControlled() ? m_iBulletDamage : m_iBulletDamageVsPlayer);
	LaunchTankRocket(barrelEnd, GetAbsAngles(), this, forward * m_flRocketSpeed, damage);
	CFuncTank::Fire(shots, barrelEnd, forward, attacker);
}

// --- the vehicle gun -----------------------------------------------------------------------------------

DATA_BEGIN(CFuncTankAirboatGun)
DATA_CUSTOM_FIELD(m_pGunFiringSound, GetSoundSaveRestoreOps())
DATA_FIELD(m_flNextHeavyShotTime, FIELD_TIME)
DATA_FIELD(m_bIsFiring, FIELD_BOOLEAN)
DATA_KEYFIELD(m_iszAirboatGunModel, FIELD_STRING, "airboat_gun_model")
DATA_FIELD(m_flLastImpactEffectTime, FIELD_TIME)
DATA_END()

QV_ENTITY_FACTORY(func_tankairboatgun, CFuncTankAirboatGun);

CFuncTankAirboatGun::~CFuncTankAirboatGun()
{
	// The gun owns the patch made in Precache and has to hand it back, or the loop would outlive
	// the gun.
	if (m_pGunFiringSound)
		CSoundEnvelopeController::GetController().DestroyPatch(m_pGunFiringSound);
}

void CFuncTankAirboatGun::Precache()
{
	BaseClass::Precache();
	PrecacheScriptSound("Airboat.FireGunLoop");
	PrecacheScriptSound("Airboat.FireGunRevDown");
	// Without this check a second Precache would overwrite the pointer and leak the first patch.
	// The loop is started here at volume 0 and keeps running; starting and stopping the firing
	// sound only changes its volume.
	if (!m_pGunFiringSound)
	{
		CSoundEnvelopeController& controller = CSoundEnvelopeController::GetController();
		CPASAttenuationFilter filter(this, 0.8f);
		m_pGunFiringSound = controller.CreatePatch(filter, entindex(), "Airboat.FireGunLoop");
		if (m_pGunFiringSound)
			controller.Play(m_pGunFiringSound, 0.0f, 100.0f);
	}
}

void CFuncTankAirboatGun::Spawn()
{
	BaseClass::Spawn();
	// Zero makes the first shot a heavy one, and the -1 below can't equal the clock, so the first
	// impact effect isn't held back.
	m_flNextHeavyShotTime = 0.0f;
	m_bIsFiring = false;
	m_flLastImpactEffectTime = -1.0f;
}

// The model handle and attachment index aren't in the save table; they are worked out here from
// the model name, which is. The model is optional, and without it the gun uses its own barrel.
void CFuncTankAirboatGun::Activate()
{
	BaseClass::Activate();
	if (m_iszAirboatGunModel == STRING_NONE)
		return;
	CBaseEntity* model = gEntList.FindEntityByName(nullptr, m_iszAirboatGunModel);
	if (CBaseAnimating* animating = model ? model->GetBaseAnimating() : nullptr)
	{
		m_hAirboatGunModel = animating;
		m_nAirboatMuzzleAttachment = animating->LookupAttachment("muzzle");
	}
}

Vector CFuncTankAirboatGun::GetBarrelWorldPosition()
{
	CBaseEntity* model = m_hAirboatGunModel.Get();
	if (CBaseAnimating* animating = model ? model->GetBaseAnimating() : nullptr)
	{
		Vector origin;
		QAngle angles;
		// An attachment index of 0 or less counts as not found, and the barrel position of the
		// base class is used instead.
		if (m_nAirboatMuzzleAttachment > 0 && animating->GetAttachment(m_nAirboatMuzzleAttachment, origin, angles))
			return origin;
	}
	return BaseClass::GetBarrelWorldPosition();
}

void CFuncTankAirboatGun::DoMuzzleFlash()
{
	CEffectData data;
	CBaseEntity* model = m_hAirboatGunModel.Get();
	data.m_nEntIndex = model ? model->entindex() : 0;
	data.m_nAttachmentIndex = m_nAirboatMuzzleAttachment;
	data.m_flScale = 1.0f;
	DispatchEffect("AirboatMuzzleFlash", data);
}

// Makes the same clock test as Fire, so it gives the heavy tracer only while m_flNextHeavyShotTime
// still holds its value from before the shot.
const char* CFuncTankAirboatGun::GetTracerType()
{
	return Now() >= m_flNextHeavyShotTime ? "AirboatGunHeavyTracer" : "AirboatGunTracer";
}

// Shows at most one impact effect per moment of game time, so the two bullets of a light shot make
// one effect between them. The time is noted before the hit entity is checked, so a trace without
// an entity uses up that moment too.
void CFuncTankAirboatGun::DoImpactEffect(TraceResult& trace, int damageType)
{
	if (m_flLastImpactEffectTime == Now())
		return;
	m_flLastImpactEffectTime = Now();
	if (CBaseEntity* hit = TraceHitEntity(trace))
		hit->ImpactTrace(&trace, damageType, "AirboatGunImpact");
}

// Ignores the shot count and doesn't call the base Fire, so the gun's fire output stays silent.
// Each call is either one exact, hard-pushing bullet or a pair of spread ones, chosen by the
// clock: calls at 1.00, 1.10 and 1.25 s give heavy, pair, heavy, since the first moves the next
// heavy time to 1.20.
void CFuncTankAirboatGun::Fire(int, const Vector& barrelEnd, const Vector& forward, CBaseEntity* attacker)
{
	BulletFireInfo_t info;
	info.m_vecSrc = barrelEnd;
	info.m_vecDirShooting = forward;
	info.m_flDistance = 4096.0f;
	info.m_iAmmoType = GetAmmoDef() ? GetAmmoDef()->Index("AirboatGun") : -1;
	info.m_iTracerFreq = 4;
	info.m_pAttacker = attacker;
	if (Now() >= m_flNextHeavyShotTime)
	{
		info.m_iShots = 1;
		info.m_vecSpread.Init(0, 0, 0);
		info.m_flDamageForceScale = 1000.0f;
	}
	else
	{
		info.m_iShots = 2;
		info.m_vecSpread.Init(0.04362f, 0.04362f, 0.04362f);
		info.m_flDamageForceScale = 1.0f;
	}
	// Must come before the heavy time is moved on, because GetTracerType compares the clock with
	// that time to name the tracer.
	FireBullets(info);
	// Heavy shots come at most every fifth of a second, whatever the rate.
	if (Now() >= m_flNextHeavyShotTime)
		m_flNextHeavyShotTime = Now() + 0.2f;
	DoMuzzleFlash();
}

void CFuncTankAirboatGun::StartFiringSound()
{
	if (m_bIsFiring || !m_pGunFiringSound)
		return;
	CSoundEnvelopeController& controller = CSoundEnvelopeController::GetController();
	const float volume = controller.GetVolume(m_pGunFiringSound);
	// The fade lasts in proportion to the volume still missing, 0.1 s for the whole range: from
	// 0.25 it takes 0.75 * 0.1 = 0.075 s. A quick release and press therefore ramps at the same
	// pace.
	controller.ChangeVolume(m_pGunFiringSound, 1.0f, (1.0f - volume) * 0.1f);
	m_bIsFiring = true;
}

void CFuncTankAirboatGun::StopFiringSound()
{
	// The flag lets this be called every frame with the trigger up; the rev-down sound plays only
	// on the change from firing to not firing.
	if (!m_bIsFiring || !m_pGunFiringSound)
		return;
	CSoundEnvelopeController& controller = CSoundEnvelopeController::GetController();
	const float volume = controller.GetVolume(m_pGunFiringSound);
	controller.ChangeVolume(m_pGunFiringSound, 0.0f, volume * 0.1f);
	EmitSound("Airboat.FireGunRevDown");
	m_bIsFiring = false;
}

// The loop follows the attack button and not the shots themselves, and only while a player holds
// the gun. The cast relies on that check.
void CFuncTankAirboatGun::PlayerFireFrame()
{
	if (IsPlayerControlled())
	{
		auto* player = static_cast<CBasePlayer*>(m_hController.Get());
		if (player->m_nButtons & BUTTON_ATTACK)
			StartFiringSound();
		else
			StopFiringSound();
	}
	BaseClass::PlayerFireFrame();
}

// --- rocket volleys --------------------------------------------------------------------------------------

DATA_BEGIN(CFuncTankAPCRocket)
DATA_KEYFIELD(m_flRocketSpeed, FIELD_FLOAT, "rocketspeed")
DATA_FIELD(m_hLaserDot, FIELD_EHANDLE)
DATA_FIELD(m_nSide, FIELD_INTEGER)
DATA_KEYFIELD(m_nBurstCount, FIELD_INTEGER, "burstcount")
DATA_FIELD(m_bDying, FIELD_BOOLEAN)
DATA_INPUTFUNC(FIELD_VOID, "DeathVolley", InputDeathVolley)
DATA_END()

QV_ENTITY_FACTORY(func_tankapcrocket, CFuncTankAPCRocket);

void CFuncTankAPCRocket::Precache()
{
	BaseClass::Precache();
	PrecacheScriptSound("PropAPC.FireCannon");
	UTIL_PrecacheOther("apc_missile");
}

void CFuncTankAPCRocket::Spawn()
{
	BaseClass::Spawn();
	AddEffects(EFFECTF_NODRAW);
	m_nSide = 0;
	m_bDying = false;
	// The dot is a separate entity that this gun owns and removes in UpdateOnRemove.
	m_hLaserDot = CreateLaserDot(GetAbsOrigin(), this, false);
	// The first volley starts full; Fire refills the count from the same key after each volley.
	m_nBulletCount = m_nBurstCount;
	SetSolid(SHAPE_NONE);
	SetLocalVelocity(Vector(0, 0, 0));
}

// Fire uses the saved side as a table index before it takes the modulo, so a value outside 0 to 5
// would read past the table. Such a value is replaced by 0.
int CFuncTankAPCRocket::Restore(IRestore& restore)
{
	if (!BaseClass::Restore(restore))
		return 0;
	// The side picks the next rocket's tilt from the table.
	RestoreInRange(GetDebugName(), "m_nSide", m_nSide, 0, 5, 0);
	return 1;
}

void CFuncTankAPCRocket::Fire(int shots, const Vector& barrelEnd, const Vector& forward, CBaseEntity* attacker)
{
	const float k = kApcSides[m_nSide];
	m_nSide = (m_nSide + 1) % 6;
	// The horizontal part is forward turned by a quarter circle and scaled by the lean, with 1
	// added upward. Forward (1, 0, 0) and a lean of 0.5 give (0, 0.5, 1), about 27 degrees off
	// vertical. Normalizing first makes the launch speed the same for each lean.
	Vector v(-forward.y * k, forward.x * k, 1.0f);
	NormalizeVector(v);
	QAngle angles;
	VectorToAngles(v, angles);
	LaunchTankAPCMissile(barrelEnd, angles, v * m_flRocketSpeed, this, 0, 0.0f);
	CFuncTank::Fire(shots, barrelEnd, forward, attacker);
	// With a burst count of 3 the third call brings this to 0, refills it and pushes m_fireLast 2
	// to 3 s later. A burst count of 0 makes each rocket a volley of its own.
	if (--m_nBulletCount <= 0)
	{
		m_nBulletCount = m_nBurstCount;
		// The volley's pause comes on top of the rate's own gap.
		m_fireLast += enginerandom->RandomFloat(2.0f, 3.0f);
	}
	EmitSound("PropAPC.FireCannon");
}

void CFuncTankAPCRocket::Think()
{
	CBaseEntity* parent = GetMoveParent();
	// While the gun's parent is itself attached to something, the gun neither aims nor fires and
	// only looks again every half second.
	if (parent && parent->GetMoveParent())
	{
		SetNextThink(Now() + 0.5f);
		return;
	}
	// The base think runs first, so the dot below takes the target and sight point as that think
	// left them.
	BaseClass::Think();
	CBaseEntity* target = m_hFuncTankTarget.Get();
	if (auto* dot = dynamic_cast<CLaserDot*>(m_hLaserDot.Get()))
	{
		dot->SetAbsOrigin(m_sightOrigin);
		SetLaserDotTarget(dot, target);
		// The dot is switched off when there is no target, so it marks nothing while the gun is
		// idle.
		EnableLaserDot(dot, target != nullptr);
	}
	if (m_bDying)
		FireDyingRocket();
}

// Launches one rocket in a random upward direction from the barrel, with speed varied by a quarter
// either way and a random delay. Downward draws are mirrored to point up. About three in ten
// rockets get start mode 2, the others mode 1.
void CFuncTankAPCRocket::FireDyingRocket()
{
	Vector d = RandomVectorInRange(-1.0f, 1.0f);
	if (d.z < 0.0f)
		d.z = -d.z;
	NormalizeVector(d);
	const float speed = enginerandom->RandomFloat(0.75f, 1.25f) * m_flRocketSpeed;
	QAngle angles;
	VectorToAngles(d, angles);
	const float delay = enginerandom->RandomFloat(0.3f, 0.5f);
	const int mode = enginerandom->RandomFloat(0.0f, 1.0f) < 0.3f ? 2 : 1;
	LaunchTankAPCMissile(GetBarrelWorldPosition(), angles, d * speed, this, mode, delay);
	m_fireRate = enginerandom->RandomFloat(3.0f, 6.0f);
	// The test uses the count before it is lowered, so the call that sees 1 launches the last
	// rocket and then removes the gun.
	if (m_nBulletCount-- <= 1)
		UTIL_Remove(this);
}

// Switches the gun to its final volley. A second input is ignored, since it would fill the count
// up again. A rate of 4 drawn here puts the next attack 0.25 s away.
void CFuncTankAPCRocket::InputDeathVolley(InputData&)
{
	if (m_bDying)
		return;
	m_fireRate = enginerandom->RandomFloat(3.0f, 6.0f);
	SetNextAttack(Now() + 1.0f / m_fireRate);
	m_nBulletCount = 10;
	m_bDying = true;
}

void CFuncTankAPCRocket::UpdateOnRemove()
{
	if (CBaseEntity* dot = m_hLaserDot.Get())
		UTIL_Remove(dot);
	m_hLaserDot = nullptr;
	BaseClass::UpdateOnRemove();
}

// --- launched cannister -------------------------------------------------------------------------------------

DATA_BEGIN(CFuncTankPhysCannister)
DATA_KEYFIELD(m_iszBarrelVolume, FIELD_STRING, "barrel_volume")
DATA_FIELD(m_hBarrelVolume, FIELD_EHANDLE)
DATA_END()

QV_ENTITY_FACTORY(func_tankphyscannister, CFuncTankPhysCannister);

void CFuncTankPhysCannister::Fire(int, const Vector&, const Vector&, CBaseEntity* attacker)
{
	// The volume is looked up at the first shot and again at each later shot while the handle is
	// empty, so a trigger that appears or is replaced later is still picked up.
	if (!m_hBarrelVolume.Get() && m_iszBarrelVolume != STRING_NONE)
	{
		CBaseEntity* volume = gEntList.FindEntityByName(nullptr, m_iszBarrelVolume);
		// Only a trigger is remembered, which is what makes the static cast below valid.
		if (dynamic_cast<CBaseTrigger*>(volume))
			m_hBarrelVolume = volume;
	}
	auto* trigger = static_cast<CBaseTrigger*>(m_hBarrelVolume.Get());
	if (!trigger)
	{
		Msg("ERROR: Couldn't find barrel volume for func_tankphyscannister %s.\n", NameOrEmpty());
		return;
	}
	// A volume with no cannister in it is no error: the shot simply does nothing. The base Fire
	// isn't called in either case.
	if (auto* cannister = dynamic_cast<CPhysicsCannister*>(trigger->GetTouchedEntityOfType("physics_cannister")))
		cannister->LaunchFired(attacker);
}

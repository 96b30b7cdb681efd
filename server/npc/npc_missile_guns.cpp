// The missile launcher and the missile defence gun.
#include "server/npc/npc_missile_guns.h"

#include <cmath>
#include <cstdio>

#include "brodel1/math/collision.h"
#include "brodel1/math/mathlib.h"
#include "platform/brodel0/dbg.h"
#include "platform/engine/globalvars.h"
#include "platform/engine/random.h"
#include "server/ai/ai_memory.h"
#include "server/ai/ai_senses.h"
#include "server/effects/effect_dispatch.h"
#include "server/effects/temp_entities.h"
#include "server/entry/createentity.h"
#include "server/entry/server_clock.h"
#include "shared/effects/ieffects.h"
#include "shared/physics/contents.h"
#include "shared/sound/emitsound.h"
#include "server/entity/entitylist.h"
#include "server/entry/engine_interfaces.h"
#include "server/entry/entityfactory.h"
#include "server/entry/recipientfilter.h"
#include "server/entry/util.h"
#include "server/entry/util_shared.h"
#include "server/entry/util_trace.h"
#include "server/physics/ragdoll_gibs.h"
#include "server/player/kr2_classes.h"
#include "server/weapons/grenade_homer.h"
#include "server/weapons/grenade_pathfollower.h"
#include "shared/gameplay/ammodef.h"
#include "shared/gameplay/takedamageinfo.h"

namespace
{
constexpr int kMissileGunsOverlayText = 0x1;
// Turns an unset key into an empty string, so the grenade factories and the sound parameters get a
// valid pointer when the map leaves the key out.
const char* Text(string_t value) { return value != STRING_NONE ? STRING(value) : ""; }
} // namespace

// --- the launcher ------------------------------------------------------------------------

DATA_BEGIN(CNPC_Launcher)
DATA_KEYFIELD(m_nStartOn, FIELD_INTEGER, "StartOn")
DATA_KEYFIELD(m_sMissileModel, FIELD_STRING, "MissileModel")
DATA_KEYFIELD(m_sLaunchSound, FIELD_STRING, "LaunchSound")
DATA_KEYFIELD(m_sFlySound, FIELD_STRING, "FlySound")
DATA_KEYFIELD(m_nSmokeTrail, FIELD_INTEGER, "SmokeTrail")
DATA_KEYFIELD(m_bSmokeLaunch, FIELD_BOOLEAN, "LaunchSmoke")
DATA_KEYFIELD(m_nLaunchDelay, FIELD_INTEGER, "LaunchDelay")
DATA_KEYFIELD(m_flLaunchSpeed, FIELD_FLOAT, "LaunchSpeed")
DATA_KEYFIELD(m_sPathCornerName, FIELD_STRING, "PathCornerName")
DATA_KEYFIELD(m_flHomingSpeed, FIELD_FLOAT, "HomingSpeed")
DATA_KEYFIELD(m_nHomingStrength, FIELD_INTEGER, "HomingStrength")
DATA_KEYFIELD(m_flHomingDelay, FIELD_FLOAT, "HomingDelay")
DATA_KEYFIELD(m_flHomingRampUp, FIELD_FLOAT, "HomingRampUp")
DATA_KEYFIELD(m_flHomingDuration, FIELD_FLOAT, "HomingDuration")
DATA_KEYFIELD(m_flHomingRampDown, FIELD_FLOAT, "HomingRampDown")
DATA_KEYFIELD(m_flMinAttackDist, FIELD_FLOAT, "MinRange")
DATA_KEYFIELD(m_flMaxAttackDist, FIELD_FLOAT, "MaxRange")
DATA_KEYFIELD(m_flSpinMagnitude, FIELD_FLOAT, "SpinMagnitude")
DATA_KEYFIELD(m_flSpinSpeed, FIELD_FLOAT, "SpinSpeed")
DATA_KEYFIELD(m_flDamage, FIELD_FLOAT, "Damage")
DATA_KEYFIELD(m_flDamageRadius, FIELD_FLOAT, "DamageRadius")
DATA_FIELD(m_flMissileGravity, FIELD_FLOAT)
DATA_INPUTFUNC(FIELD_VOID, "TurnOn", InputTurnOn)
DATA_INPUTFUNC(FIELD_VOID, "TurnOff", InputTurnOff)
DATA_INPUTFUNC(FIELD_VOID, "LOSCheckOn", InputLOSCheckOn)
DATA_INPUTFUNC(FIELD_VOID, "FireOnce", InputFireOnce)
DATA_INPUTFUNC(FIELD_EHANDLE, "SetEnemyEntity", InputSetEnemy)
DATA_INPUTFUNC(FIELD_VOID, "ClearEnemyEntity", InputClearEnemy)
DATA_OUTPUT(m_OnLaunch, "OnLaunch")
DATA_THINKFUNC(LauncherThink)
DATA_END()

QV_ENTITY_FACTORY(npc_launcher, CNPC_Launcher);

void CNPC_Launcher::Precache()
{
	// Spawn sets this model, so it is precached although EFFECTF_NODRAW keeps the launcher out of
	// sight.
	PrecacheModel("models/player.mdl");
	if (m_sMissileModel != STRING_NONE)
		PrecacheModel(STRING(m_sMissileModel));
	if (m_sLaunchSound != STRING_NONE)
		PrecacheScriptSound(STRING(m_sLaunchSound));
	if (m_sFlySound != STRING_NONE)
		PrecacheScriptSound(STRING(m_sFlySound));
	UTIL_PrecacheOther("grenade_homer");
	BaseClass::Precache();
}

void CNPC_Launcher::Spawn()
{
	Precache();
	SetModel("models/player.mdl");
	UTIL_SetSize(this, Vector(0, 0, 0), Vector(0, 0, 0));
	SetTakeDamage(DAMAGEABLE_NO);
	// LaunchMissile multiplies the strength by 0.01, so 100 means full homing at 1.0. A key of 150
	// is cut to 100 here instead of reaching the grenade as 1.5.
	if (m_nHomingStrength > 100)
	{
		m_nHomingStrength = 100;
		Warning("WARNING: NPC_Launcher Homing Strength must be between 0 and 100\n");
	}
	SetSolid(0);
	SetMoveType(MOVETYPE_NONE);
	SetBloodColor(DONT_BLEED);
	AddEffects(EFFECTF_NODRAW);
	AddFlag(FL_NPC);
	CapabilitiesAdd(bits_CAP_SQUAD);
	ApplyRelationshipString();
	if (m_nStartOn)
		StartLaunching();
	if (!GetSquad() && GetSquadName()[0])
		InitSquad();
}

// The think is due at once and the next attack time is zero, so the first think that finds an
// enemy fires. Turning on a launcher that is already on therefore also cancels what is left of its
// launch delay.
void CNPC_Launcher::StartLaunching()
{
	SetThink(&CNPC_Launcher::LauncherThink);
	SetNextThink(Now());
	NetworkSet(m_flNextAttack, 0.0f);
}

bool CNPC_Launcher::IsValidEnemy(CBaseEntity* entity)
{
	if (!entity)
		return false;
	// Distance runs from origin to origin and both ends of the band count as inside: with 500 and
	// 3000, a target at exactly 500 passes and one at 3001 fails. MaxRange defaults to 0, so a
	// launcher without that key accepts nothing beyond its own origin.
	const float distance = (entity->GetAbsOrigin() - GetAbsOrigin()).Length();
	if (distance < m_flMinAttackDist || distance > m_flMaxAttackDist)
		return false;
	if (!(m_spawnflags & SF_LAUNCHER_CHECK_LOS))
		return true;
	TraceResult trace;
	// The sight line starts above the launcher, at the height a missile rising at launch speed
	// reaches in a fifth of a second: 80 units for a speed of 400.
	const Vector from = GetAbsOrigin() + Vector(0, 0, m_flLaunchSpeed * 0.2f);
	// The target itself is left out of the trace, so its own body cannot count as the obstacle. A
	// fraction of 1 then means nothing stood in between.
	UTIL_TraceLine(from, entity->GetAbsOrigin(), HITS_SHOT, entity, 0, &trace);
	return trace.fraction == 1.0f;
}

void CNPC_Launcher::LauncherThink()
{
	if (Now() > m_flNextAttack)
	{
		// An enemy set earlier, by a search or by the SetEnemyEntity input, is used as it stands;
		// this function searches only when there is none.
		CBaseEntity* enemy = GetEnemy();
		if (!enemy)
		{
			// Looking comes first because it refreshes what the launcher knows, and BestEnemy
			// chooses from that.
			GetSenses()->Look(static_cast<int>(m_flMaxAttackDist));
			SetEnemy(BestEnemy());
			enemy = GetEnemy();
		}
		if (!enemy)
		{
			// The attack time is left in the past, so the search repeats every 0.1 seconds and the
			// missile goes as soon as an enemy turns up.
			SetNextThink(Now() + 0.1f);
			return;
		}
		LaunchMissile(enemy);
		m_OnLaunch.FireOutput(enemy, this);
		// Replaces the three seconds LaunchMissile has just set with the mapper's delay. With a
		// delay of 0 the launcher fires on every think that has an enemy.
		NetworkSet(m_flNextAttack, Now() + m_nLaunchDelay);
	}
	SetNextThink(Now() + 0.1f);
}

// Builds one missile of the kind the keys ask for, then plays the sound and smoke shared by both
// kinds. The path branch ignores the enemy, so null is fine there; the homing branch passes it on
// as the target.
void CNPC_Launcher::LaunchMissile(CBaseEntity* enemy)
{
	const char* model = Text(m_sMissileModel);
	if (m_sPathCornerName != STRING_NONE)
	{
		if (CGrenadePathfollower* grenade =
				CGrenadePathfollower::Create(model, Text(m_sFlySound), GetAbsOrigin(), QAngle(0, 0, 0), edict()))
		{
			grenade->SetDamage(m_flDamage);
			grenade->SetDamageRadius(m_flDamageRadius);
			grenade->Launch(m_flLaunchSpeed, STRING(m_sPathCornerName));
			// The grenade marks itself an object NPCs see, but it is spawned without the notice that lists
			// marked objects: listed here, the missile defence sees it coming as it would any other missile.
			g_AI_SensedObjectsManager.AddObject(grenade);
		}
	}
	else
	{
		// The missile leaves along the launcher's own up axis, so an unrotated launcher fires
		// straight up and leaves the turn toward the enemy to the homing.
		Vector up;
		AnglesToVectors(GetAbsAngles(), nullptr, nullptr, &up);
		const Vector velocity = up * m_flLaunchSpeed;
		if (CGrenadeHomer* grenade =
				CGrenadeHomer::Create(model, Text(m_sFlySound), GetAbsOrigin(), QAngle(0, 0, 0), edict()))
		{
			// Spawned before its settings are given, so nothing done at spawn can overwrite them,
			// and launched last, once all are in place.
			DispatchSpawn(grenade);
			grenade->SetSpin(m_flSpinMagnitude, m_flSpinSpeed);
			grenade->SetHoming(0.01f * m_nHomingStrength, m_flHomingDelay, m_flHomingRampUp, m_flHomingDuration,
							   m_flHomingRampDown);
			grenade->SetDamage(m_flDamage);
			grenade->SetDamageRadius(m_flDamageRadius);
			grenade->Launch(this, enemy, velocity, m_flHomingSpeed, GetGravity(), m_nSmokeTrail);
		}
	}

	CPASAttenuationFilter filter(this, 0.3f);
	EmitSoundParams params;
	params.m_nChannel = 1;
	params.m_pSoundName = Text(m_sLaunchSound);
	params.m_flVolume = 1.0f;
	params.m_SoundLevel = 75;
	params.m_nPitch = 100;
	params.m_bEmitCloseCaption = true;
	EmitSound(filter, entindex(), params);
	if (m_bSmokeLaunch)
	{
		// Separate statements fix the order of the two random draws; as arguments of one call, C++
		// would leave that order open.
		const int scale = EngineRandomInt(20, 30);
		const int frameRate = EngineRandomInt(10, 15);
		UTIL_Smoke(GetAbsOrigin(), static_cast<float>(scale), static_cast<float>(frameRate));
	}
	// This wait stands when InputFireOnce launches a path missile directly. After a launch from
	// LauncherThink the launch delay overwrites it.
	NetworkSet(m_flNextAttack, Now() + 3.0f);
}

void CNPC_Launcher::InputTurnOn(InputData&) { StartLaunching(); }
// Without a think function the launcher neither searches nor fires. Its enemy is kept, and
// StartLaunching picks up from there.
void CNPC_Launcher::InputTurnOff(InputData&) { SetThink(nullptr); }
void CNPC_Launcher::InputLOSCheckOn(InputData&) { AddSpawnFlags(SF_LAUNCHER_CHECK_LOS); }

void CNPC_Launcher::InputFireOnce(InputData&)
{
	NetworkSet(m_flNextAttack, 0.0f);
	// A path missile needs no enemy: it flies to its corner.
	if (m_sPathCornerName != STRING_NONE)
	{
		// Going straight to LaunchMissile skips the OnLaunch output, which LauncherThink fires.
		LaunchMissile(nullptr);
		return;
	}
	// Runs a single think by hand, which launches only if an enemy is set or found. On a launcher
	// that is off, the next think time set in there has no function to call, so it stays off.
	LauncherThink();
}

void CNPC_Launcher::InputSetEnemy(InputData& data)
{
	// A value that is not an entity handle counts as no enemy and so clears the current one.
	CBaseEntity* target = data.value.FieldType() == FIELD_EHANDLE ? data.value.Entity().Get() : nullptr;
	SetEnemy(target);
}

void CNPC_Launcher::InputClearEnemy(InputData&) { SetEnemy(nullptr); }

int CNPC_Launcher::DrawDebugTextOverlays()
{
	int line = BaseClass::DrawDebugTextOverlays();
	if (m_debugOverlays & kMissileGunsOverlayText)
	{
		char text[64];
		// There is no separate on/off flag: having a think function is what being on means.
		snprintf(text, sizeof(text), "State: %s", GetThink() ? "On" : "Off");
		EntityText(line++, text, 0.0f);
		snprintf(text, sizeof(text), "LOS: %s", (m_spawnflags & SF_LAUNCHER_CHECK_LOS) ? "On" : "Off");
		EntityText(line++, text, 0.0f);
	}
	return line;
}

// --- the missile defence -----------------------------------------------------------------

DATA_BEGIN(CNPC_MissileDefense)
DATA_FIELD(m_iAmmoLoaded, FIELD_INTEGER)
DATA_FIELD(m_flReloadedTime, FIELD_TIME)
DATA_FIELD(m_vGunAng, FIELD_VECTOR)
DATA_END()

QV_ENTITY_FACTORY(npc_missiledefense, CNPC_MissileDefense);

CNPC_MissileDefense::~CNPC_MissileDefense() {}

// A gun removed in mid-turn would leave its turning loop playing.
void CNPC_MissileDefense::UpdateOnRemove()
{
	StopSound("NPC_MissileDefense.Turn");
	BaseClass::UpdateOnRemove();
}

void CNPC_MissileDefense::Precache()
{
	PrecacheModel("models/missile_defense.mdl");
	PrecacheModel("models/gibs/missile_defense_gibs.mdl");
	for (const char* sound : {"NPC_MissileDefense.Attack", "NPC_MissileDefense.Reload", "NPC_MissileDefense.Turn"})
		PrecacheScriptSound(sound);
	BaseClass::Precache();
}

void CNPC_MissileDefense::Spawn()
{
	Precache();
	SetModel("models/missile_defense.mdl");
	UTIL_SetSize(this, Vector(-36, -36, 0), Vector(36, 36, 64));
	SetSolid(SHAPE_BBOX);
	SetMoveType(MOVETYPE_NONE);
	SetTakeDamage(DAMAGEABLE_YES);
	SetBloodColor(DONT_BLEED);
	SetHealth(10);
	m_flFieldOfView = 0.1f;
	SetState(NPC_STATE_NONE);
	CapabilitiesClear();
	CapabilitiesAdd(bits_CAP_INNATE_RANGE_ATTACK1);
	// This hatred is what makes missiles enemies that the search in RunAI can pick.
	AddClassRelationship(CLASS_MISSILE, D_HT, 5);
	AddSpawnFlags(0x100);
	// The gun starts with no rounds; a reload time of now lets RunAI fill it on the first later
	// think.
	m_flReloadedTime = Now();
	InitBoneControllers();
	InitializeNPC();
	// The pose is set through the bone controllers, so it has to follow their setup.
	SetGunAngles(0.0f, 10.0f);
	// Gib puts these four body groups back to 0 when the gun is destroyed.
	for (int group = 1; group <= 4; ++group)
		SetBodygroup(group, 1);
	SetState(NPC_STATE_IDLE);
}

// Stores what the controllers return, not what was asked for. Where a controller limits its
// travel, m_vGunAng stays with the real pose and AimGuns steps on from there.
void CNPC_MissileDefense::SetGunAngles(float pitch, float yaw)
{
	m_vGunAng.y = SetBoneController(0, yaw);
	m_vGunAng.x = SetBoneController(1, pitch);
}

// Aims at where the target will be in half a second, unless it would cover its whole distance to
// the gun in that time. At 1000 units and 600 units a second the point lies 300 units ahead; at
// 200 units the same missile is aimed at directly, since a lead of 300 could fall behind the gun.
Vector CNPC_MissileDefense::LeadPosition(CBaseEntity* target)
{
	Vector lead = target->GetAbsOrigin();
	const Vector half = target->GetSmoothedVelocity() * 0.5f;
	if (half.Length() < (target->GetAbsOrigin() - GetAbsOrigin()).Length())
		lead += half;
	return lead;
}

Vector CNPC_MissileDefense::GetGunDirection()
{
	// The controllers hold angles relative to the body, so the entity's own angles are added to
	// get a direction in the world.
	const QAngle angles(GetBoneController(1) + GetAbsAngles().x, GetBoneController(0) + GetAbsAngles().y, 0.0f);
	Vector forward;
	AnglesToForward(angles, forward);
	return forward;
}

// This is the gun's whole think, run every 0.05 seconds without calling the base class: settle the
// enemy, reload, turn, fire. Turning comes before firing so that FireGuns judges the aim by this
// think's angles.
void CNPC_MissileDefense::RunAI()
{
	CBaseEntity* enemy = GetEnemy();
	if (enemy && enemy->GetLifeState() != LIFESTATE_ALIVE)
	{
		// The memory goes too; otherwise BestEnemy below could hand back the same dead target.
		ForgetEnemyMemory(enemy);
		SetEnemy(nullptr);
	}
	if (!GetEnemy())
	{
		GetSenses()->Look(4092);
		SetEnemy(BestEnemy());
		if (GetEnemy())
		{
			// A newly found enemy is met with a full load, even if a reload was still running.
			m_iAmmoLoaded = 50;
			m_flReloadedTime = Now();
		}
	}
	if (m_iAmmoLoaded < 1 && Now() > m_flReloadedTime)
		m_iAmmoLoaded = 50;
	AimGuns();
	FireGuns();
	SetNextThink(Now() + 0.05f);
}

void CNPC_MissileDefense::AimGuns()
{
	CBaseEntity* enemy = GetEnemy();
	if (!enemy)
	{
		// This is where the turning loop ends when the enemy is lost, since the comparison at the
		// end is not reached.
		StopSound("NPC_MissileDefense.Turn");
		return;
	}
	Vector forward, right, up;
	AnglesToVectors(GetAbsAngles(), &forward, &right, &up);
	Vector muzzle;
	QAngle unused;
	GetAttachment(2, muzzle, unused);
	Vector toLead = LeadPosition(enemy) - muzzle;
	NormalizeVector(toLead);
	// Expresses the direction in the body's own axes, where y points left; hence the minus on the
	// right vector. The resulting angles can be compared directly with the controllers' values.
	const Vector local(toLead.Dot(forward), -toLead.Dot(right), toLead.Dot(up));
	QAngle goal;
	VectorToAngles(local, goal);
	// Brings both angles into the range around zero, so that 350 becomes -10 and the steps below
	// run on the same scale as the stored gun angles.
	const float goalPitch = AngleNormalize(goal.x), goalYaw = AngleNormalize(goal.y);

	// Straight toward the goal value, never the short way through 180: the gun's yaw has stops.
	auto approach = [](float target, float value, float step) {
		// The fmin and fmax stop the last step at the target instead of past it. From 170 toward
		// -170 the yaw goes 146, 122, 98 and so on down, not the 20 degrees across 180.
		return value < target ? std::fmin(value + step, target) : std::fmax(value - step, target);
	};
	const Vector before = m_vGunAng;
	SetGunAngles(approach(goalPitch, m_vGunAng.x, 12.0f), approach(goalYaw, m_vGunAng.y, 24.0f));
	// Compares the angles actually reached, so a gun that is on target or held at a stop falls
	// silent.
	if (m_vGunAng.x != before.x || m_vGunAng.y != before.y)
		EmitSound("NPC_MissileDefense.Turn");
	else
		StopSound("NPC_MissileDefense.Turn");
}

void CNPC_MissileDefense::FireGuns()
{
	CBaseEntity* enemy = GetEnemy();
	if (!enemy || m_iAmmoLoaded < 1)
		return;
	const Vector gun = GetGunDirection();
	const Vector lead = LeadPosition(enemy);
	Vector toLead = lead - GetAbsOrigin();
	NormalizeVector(toLead);
	// A dot product of 0.95 allows the barrels to be about 18 degrees off the lead point; beyond
	// that the gun keeps turning and holds its fire.
	if (toLead.Dot(gun) < 0.95f)
		return;
	TraceResult trace;
	// Only solid world geometry blocks the shot, so another character in the line does not.
	UTIL_TraceLine(enemy->EyePosition(), GetAbsOrigin(), HITS_SOLID_BRUSHONLY, this, 0, &trace);
	if (trace.fraction != 1.0f)
		return;

	const Vector centre = WorldSpaceCenter();
	// One pair in four gets the passing sound, and only on its first tracer.
	const bool whiz = EngineRandomInt(0, 3) == 0;
	EmitSound("NPC_MissileDefense.Attack");
	Vector aim = lead - centre;
	NormalizeVector(aim);

	Vector first;
	QAngle unused;
	GetAttachment(2, first, unused);
	const float a1x = EngineRandomFloat(-0.035f, 0.035f);
	const float a1y = EngineRandomFloat(-0.035f, 0.035f);
	Vector a1 = aim + Vector(a1x, a1y, 0.0f);
	// Tracers are for show and start 110 units out from the muzzle. The damage below does not
	// depend on where they go; a1 only gives the hit its push.
	UTIL_Tracer(first + a1 * 110.0f, first + a1 * 4096.0f, 0, -1, 3000.0f + EngineRandomFloat(0.0f, 2000.0f), whiz);
	Vector second;
	GetAttachment(1, second, unused);
	Vector a2 = aim + RandomVectorInRange(-0.035f, 0.035f);
	UTIL_Tracer(second + a2 * 110.0f, second + a2 * 4096.0f, 0, -1, 3000.0f + EngineRandomFloat(0.0f, 2000.0f), false);

	const int loadedBefore = m_iAmmoLoaded;
	m_iAmmoLoaded -= 2;
	// The pair that uses the last rounds starts the reload and deals no damage. From 50 rounds,
	// pairs fired at 50, 48 and so on down to 4 can hit, which makes 24; the 25th, fired at 2,
	// reloads.
	if (loadedBefore < 3)
	{
		EmitSound("NPC_MissileDefense.Reload");
		m_flReloadedTime = Now() + 0.3f;
		return;
	}
	const float distance = (enemy->GetAbsOrigin() - first).Length();
	// Damage falls by one point per 1000 units and is doubled up to 1500: 1000 units gives 3 x 2 =
	// 6, 2000 gives 2, and from 4000 on nothing is dealt.
	float damage = (4000.0f - distance) * 0.001f;
	if (distance <= 1500.0f)
		damage *= 2.0f;
	if (damage <= 0.0f)
		return;
	CTakeDamageInfo hit(this, this, damage, static_cast<int>(0x80000000u));
	CalculateBulletDamageForce(&hit, GetAmmoDef()->Index("SMG1"), a1, enemy->GetAbsOrigin(), 1.0f);
	enemy->TakeDamage(hit);
}

int CNPC_MissileDefense::OnTakeDamage_Alive(const CTakeDamageInfo& info)
{
	// Damage without the blast bit stops here, before the base class can take off health. A mixed
	// type that includes blast passes whole.
	if (!(info.GetDamageType() & DMG_BLAST))
		return 0;
	return BaseClass::OnTakeDamage_Alive(info);
}

void CNPC_MissileDefense::OnKilled(const CTakeDamageInfo& info)
{
	// Gib clears the think, after which AimGuns would no longer run to stop this loop.
	StopSound("NPC_MissileDefense.Turn");
	Gib();
}

void CNPC_MissileDefense::Gib()
{
	for (int i = 0; i < 4; ++i)
	{
		const Vector at = GetAbsOrigin() + RandomVectorInRange(-12.0f, 12.0f);
		g_pEffectsInterface->Sparks(at, 1, 1, nullptr);
	}
	UTIL_Smoke(GetAbsOrigin(), static_cast<float>(EngineRandomInt(10, 15)), 10.0f);
	// The flash is optional; without the temporary entity system the gun still breaks up.
	if (g_pTempEntsSystem)
	{
		CBroadcastRecipientFilter everyone;
		const Vector origin = GetAbsOrigin();
		g_pTempEntsSystem->DynamicLight(everyone, 0.0f, &origin, 255, 180, 100, 0, 100.0f, 0.1f, 0.0f);
	}
	for (int group = 1; group <= 4; ++group)
		SetBodygroup(group, 0);
	// With damage off the wreck cannot be killed a second time, and without a think it stops
	// aiming and firing. The entity itself is not removed here.
	SetTakeDamage(DAMAGEABLE_NO);
	SetThink(nullptr);
	CGib::ThrowModelPieces(this, 4, 300.0f, 500.0f, "models/gibs/missile_defense_gibs.mdl", 25.0f);
}

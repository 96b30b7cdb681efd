// The attack helicopter: its data, spawn, inputs, the hunt's order, lights,
// spotlight, sight and the track-blocker test.
#include "server/npc_machines/npc_attackhelicopter.h"

#include <algorithm>
#include <cmath>
#include <cstdio>

#include "brodel1/convar/convar.h"
#include "brodel1/math/mathlib.h"
#include "platform/brodel0/dbg.h"
#include "platform/engine/globalvars.h"
#include "platform/engine/server_game_entities.h"
#include "brodel1/math/collision.h"
#include "server/entry/engine_interfaces.h"
#include "server/entry/server_clock.h"
#include "shared/animation/activities.h"
#include "server/ai/ai_class_schedules.h"
#include "server/ai/ai_memory.h"
#include "server/ai_navigation/ai_hull.h"
#include "server/effects/sprite.h"
#include "server/entity/collisionproperty.h"
#include "server/entity/variant.h"
#include "server/entry/createentity.h"
#include "server/entry/entityfactory.h"
#include "server/entry/recipientfilter.h"
#include "server/entry/util.h"
#include "server/entry/util_shared.h"
#include "server/entry/util_trace.h"
#include "server/player/player.h"
#include "shared/gameplay/ammodef.h"
#include "shared/sound/soundenvelope.h"

// The gun's damage to the player and to everything else, read by the ammunition table.
ConVar sk_npc_dmg_helicopter_to_plr("sk_npc_dmg_helicopter_to_plr", "3", 0,
									"Damage helicopter shots deal to the player");
ConVar sk_npc_dmg_helicopter("sk_npc_dmg_helicopter", "6", 0,
							 "Damage helicopter shots deal to everything but the player");
// Read once in Spawn, so a change affects helicopters spawned afterwards and not those already
// flying.
ConVar sk_helicopter_health("sk_helicopter_health", "5600");
ConVar sk_helicopter_drone_speed("sk_helicopter_drone_speed", "450.0", 0, "How fast does the zapper drone move?");
ConVar g_helicopter_maxfiringdist("g_helicopter_maxfiringdist", "2500.0", 0,
								  "The maximum distance the player can be from the chopper before it stops firing");
// GetMaxSpeed returns this as the top speed while the secondary mode is
// BULLRUSH_MODE_DROP_BOMBS_FIXED_SPEED.
ConVar g_helicopter_bullrush_bomb_speed("g_helicopter_bullrush_bomb_speed", "850.0", 0,
										"The maximum distance the player can be from the chopper before it stops "
										"firing");
// Spawn turns this into the first threshold: with 5600 health and 0.25 it is 5600 - 1400 = 4200.
ConVar g_helicopter_bullrush_mega_bomb_health("g_helicopter_bullrush_mega_bomb_health", "0.25", 0,
											  "Fraction of the health of the chopper before it mega-bombs");

QV_ENTITY_FACTORY(npc_helicopter, CNPC_AttackHelicopter);

namespace
{
CSoundEnvelopeController& Sounds() { return CSoundEnvelopeController::GetController(); }

constexpr const char* kChopperModel = "models/combine_helicopter.mdl";
constexpr const char* kBombModel = "models/combine_helicopter/helicopter_bomb01.mdl";
constexpr const char* kBlinkContext = "BlinkLights";
constexpr const char* kSpotlightContext = "SpotlightThink";

// No schedules, tasks or conditions of its own: the helicopter only names its own id space.
CAI_ClassScheduleIdSpace g_helicopterSpace;
CAI_ClassSchedules g_helicopterSchedules("CNPC_AttackHelicopter", &g_helicopterSpace,
										 &CAI_BaseNPC::AccessClassScheduleIdSpaceDirect(), {}, {}, {}, {});
// Additive rendering.
constexpr int kRenderAdditive = 5;

// Stays -1 until the first Precache registers the activity. One id serves all helicopters.
int ActHelicopterDropBomb = -1;

void RegisterHelicopterActivity()
{
	ActHelicopterDropBomb = AI_DeclarePrivateActivity("ACT_HELICOPTER_DROP_BOMB");
}

// Breakable and physics props do not block the chopper's sight or its track.
class CTraceFilterChopper : public CTraceFilterSimple
{
public:
	CTraceFilterChopper(const IHandleEntity* pass, int collisionGroup) : CTraceFilterSimple(pass, collisionGroup) {}
	bool ShouldHitEntity(IHandleEntity* handle, int contentsMask) override
	{
		// Handles that are not entities skip the class test and go straight to the simple filter's
		// rules, as do entities of other classes.
		if (CBaseEntity* entity = UTIL_EntityFromHandle(handle))
			for (const char* name : {"func_breakable", "func_physbox", "prop_physics", "physics_prop"})
				if (entity->ClassMatches(name))
					return false;
		return CTraceFilterSimple::ShouldHitEntity(handle, contentsMask);
	}
};
} // namespace

int HelicopterDropBombActivity() { return ActHelicopterDropBomb; }

bool CNPC_AttackHelicopter::AreClassSchedulesLoaded() { return g_helicopterSchedules.EnsureLoaded(); }

CAI_ClassScheduleIdSpace* CNPC_AttackHelicopter::GetClassScheduleIdSpace()
{
	g_helicopterSchedules.EnsureLoaded();
	return &g_helicopterSpace;
}

// Moments on the clock are FIELD_TIME, so that a load can shift them to the new clock, while
// lengths of time such as m_flIdleTimeDelay are FIELD_FLOAT. The attachment indices are not
// listed; Activate looks them up from the model. The "PatrolSpeed" key writes straight into
// m_flMaxSpeed, which is why Spawn has to carry that value past the base's Spawn.
DATA_BEGIN(CNPC_AttackHelicopter)
DATA_ENTITYFUNC(FlyTouch)
DATA_EMBEDDED(m_Spotlight)
DATA_FIELD(m_angGun, FIELD_VECTOR)
DATA_FIELD(m_vecAngAcceleration, FIELD_VECTOR)
DATA_FIELD(m_iAmmoType, FIELD_INTEGER)
DATA_FIELD(m_flLastCorpseFall, FIELD_TIME)
DATA_FIELD(m_nGunState, FIELD_INTEGER)
DATA_FIELD(m_flChargeTime, FIELD_TIME)
DATA_FIELD(m_flIdleTimeDelay, FIELD_FLOAT)
DATA_FIELD(m_nRemainingBursts, FIELD_INTEGER)
DATA_FIELD(m_nGrenadeCount, FIELD_INTEGER)
DATA_FIELD(m_flPathOffset, FIELD_FLOAT)
DATA_FIELD(m_flAcrossTime, FIELD_TIME)
DATA_FIELD(m_flCurrPathOffset, FIELD_FLOAT)
DATA_FIELD(m_nBurstHits, FIELD_INTEGER)
DATA_FIELD(m_nMaxBurstHits, FIELD_INTEGER)
DATA_FIELD(m_flCircleOfDeathRadius, FIELD_FLOAT)
DATA_FIELD(m_nAttackMode, FIELD_INTEGER)
DATA_FIELD(m_flInputDropBombTime, FIELD_TIME)
DATA_FIELD(m_hSensor, FIELD_EHANDLE)
DATA_FIELD(m_flAvoidMetric, FIELD_FLOAT)
DATA_FIELD(m_vecLastAngVelocity, FIELD_VECTOR)
DATA_AUTO_ARRAY(m_hSmokeTrail, FIELD_EHANDLE)
DATA_FIELD(m_nSmokeTrailCount, FIELD_INTEGER)
DATA_FIELD(m_nNearShots, FIELD_INTEGER)
DATA_FIELD(m_nMaxNearShots, FIELD_INTEGER)
DATA_FIELD(m_flLastFastTime, FIELD_TIME)
DATA_FIELD(m_nSecondaryMode, FIELD_INTEGER)
DATA_FIELD(m_flSecondaryModeStartTime, FIELD_TIME)
DATA_FIELD(m_bRushForward, FIELD_BOOLEAN)
DATA_FIELD(m_flBullrushAdditionalHeight, FIELD_FLOAT)
DATA_FIELD(m_nBullrushBombMode, FIELD_INTEGER)
DATA_FIELD(m_flNextBullrushBombTime, FIELD_TIME)
DATA_FIELD(m_flNextMegaBombHealth, FIELD_FLOAT)
DATA_FIELD(m_nShootingMode, FIELD_INTEGER)
DATA_FIELD(m_bDeadlyShooting, FIELD_BOOLEAN)
DATA_FIELD(m_bBombingSuppressed, FIELD_BOOLEAN)
DATA_CUSTOM_FIELD(m_pGunFiringSound, GetSoundSaveRestoreOps())
DATA_AUTO_ARRAY(m_hLights, FIELD_EHANDLE)
DATA_FIELD(m_bIgnorePathVisibilityTests, FIELD_BOOLEAN)
DATA_FIELD(m_bShortBlink, FIELD_BOOLEAN)
DATA_FIELD(m_bIndestructible, FIELD_BOOLEAN)
DATA_KEYFIELD(m_flGracePeriod, FIELD_FLOAT, "GracePeriod")
DATA_KEYFIELD(m_flMaxSpeed, FIELD_FLOAT, "PatrolSpeed")
DATA_INPUTFUNC(FIELD_VOID, "ResetIdleTime", InputResetIdleTime)
DATA_INPUTFUNC(FIELD_VOID, "StartAlwaysLeadingVehicle", InputStartAlwaysLeadingVehicle)
DATA_INPUTFUNC(FIELD_VOID, "StartBombingVehicle", InputStartBombingVehicle)
DATA_INPUTFUNC(FIELD_VOID, "StartTrailingVehicle", InputStartTrailingVehicle)
DATA_INPUTFUNC(FIELD_VOID, "StartDefaultBehavior", InputStartDefaultBehavior)
DATA_INPUTFUNC(FIELD_VOID, "StartBullrushBehavior", InputStartBullrushBehavior)
DATA_INPUTFUNC(FIELD_VOID, "DropBomb", InputDropBomb)
DATA_INPUTFUNC(FIELD_VOID, "DropBombStraightDown", InputDropBombStraightDown)
DATA_INPUTFUNC(FIELD_STRING, "DropBombAtTargetAlways", InputDropBombAtTargetAlways)
DATA_INPUTFUNC(FIELD_STRING, "DropBombAtTarget", InputDropBombAtTarget)
DATA_INPUTFUNC(FIELD_FLOAT, "DropBombDelay", InputDropBombDelay)
DATA_INPUTFUNC(FIELD_VOID, "BecomeIndestructible", InputBecomeIndestructible)
DATA_INPUTFUNC(FIELD_VOID, "EnableDeadlyShooting", InputEnableDeadlyShooting)
DATA_INPUTFUNC(FIELD_VOID, "DisableDeadlyShooting", InputDisableDeadlyShooting)
DATA_INPUTFUNC(FIELD_VOID, "StartNormalShooting", InputStartNormalShooting)
DATA_INPUTFUNC(FIELD_VOID, "StartLongCycleShooting", InputStartLongCycleShooting)
DATA_INPUTFUNC(FIELD_VOID, "StartContinuousShooting", InputStartContinuousShooting)
DATA_INPUTFUNC(FIELD_VOID, "GunOff", InputGunOff)
DATA_INPUTFUNC(FIELD_FLOAT, "SetHealthFraction", InputSetHealthFraction)
DATA_INPUTFUNC(FIELD_VOID, "DisablePathVisibilityTests", InputDisablePathVisibilityTests)
DATA_INPUTFUNC(FIELD_VOID, "EnablePathVisibilityTests", InputEnablePathVisibilityTests)
DATA_OUTPUT(m_OnHealthChanged, "OnHealthChanged")
DATA_THINKFUNC(BlinkLightsThink)
DATA_THINKFUNC(SpotlightThink)
DATA_END()

CNPC_AttackHelicopter::CNPC_AttackHelicopter()
{
	m_hSensor = nullptr;
	for (EHANDLE& trail : m_hSmokeTrail)
		trail = nullptr;
	for (EHANDLE& light : m_hLights)
		light = nullptr;
	// Zero stands for "no PatrolSpeed key given" and makes Spawn pick its default. Key values
	// arrive after construction, so they replace both this and the grace period.
	m_flMaxSpeed = 0.0f;
	m_flGracePeriod = 2.0f;
}

CNPC_AttackHelicopter::~CNPC_AttackHelicopter() = default;

// --- spawn -------------------------------------------------------------------------------------------------

void CNPC_AttackHelicopter::Precache()
{
	BaseClass::Precache();
	// The flag must choose the same model here as in Spawn, or Spawn would set one that was never
	// precached.
	PrecacheModel((m_spawnflags & SF_HELICOPTER_ELECTRICAL_DRONE) ? kBombModel : kChopperModel);
	PrecacheModel("sprites/redglow1.vmt");
	UTIL_PrecacheOther("grenade_helicopter");
	for (const char* model :
		 {"models/gibs/helicopter_brokenpiece_01.mdl", "models/gibs/helicopter_brokenpiece_02.mdl",
		  "models/gibs/helicopter_brokenpiece_03.mdl", "models/gibs/helicopter_brokenpiece_04_cockpit.mdl",
		  "models/gibs/helicopter_brokenpiece_05_tailfan.mdl", "models/gibs/helicopter_brokenpiece_06_body.mdl",
		  "models/combine_soldier.mdl", kBombModel})
		PrecacheModel(model);
	PrecacheScriptSound("NPC_AttackHelicopter.ChargeGun");
	// InitializeRotorSound makes the same choice by the same flag, so the two have to change
	// together.
	PrecacheScriptSound((m_spawnflags & SF_HELICOPTER_LOUD_ROTOR_SOUND) ? "NPC_AttackHelicopter.RotorsLoud"
																		 : "NPC_AttackHelicopter.Rotors");
	for (const char* sound :
		 {"NPC_AttackHelicopter.DropMine", "NPC_AttackHelicopter.BadlyDamagedAlert",
		  "NPC_AttackHelicopter.CrashingAlarm1", "NPC_AttackHelicopter.MegabombAlert",
		  "NPC_AttackHelicopter.RotorBlast", "NPC_AttackHelicopter.FireGun", "NPC_AttackHelicopter.Crash",
		  "ReallyLoudSpark", "NPC_AttackHelicopterGrenade.Ping"})
		PrecacheScriptSound(sound);
	// The id outlives a single helicopter, so a second one must not register the activity again.
	if (ActHelicopterDropBomb < 0)
		RegisterHelicopterActivity();
}

void CNPC_AttackHelicopter::Spawn()
{
	Precache();
	m_bIndestructible = m_bDeadlyShooting = m_bBombingSuppressed = m_bIgnorePathVisibilityTests = false;

	SetModel((m_spawnflags & SF_HELICOPTER_ELECTRICAL_DRONE) ? kBombModel : kChopperModel);
	// The culling box comes from the idle animation, so the model has to be set first. A model
	// with no idle sequence, or one without a box, falls back to its collision bounds.
	const int idle = SelectHeaviestSequence(ACT_IDLE);
	if (idle < 0 || !ExtractBbox(idle, m_cullBoxMins, m_cullBoxMaxs))
	{
		m_cullBoxMins = CollisionProp()->OBBMins();
		m_cullBoxMaxs = CollisionProp()->OBBMaxs();
	}
	if (CAI_Enemies* enemies = GetEnemies())
		enemies->SetFreeKnowledgeDuration(5.0f);

	// Kept aside because the base's Spawn may overwrite m_flMaxSpeed. It is put back further down:
	// a key of 600 stays 600, while a missing, zero or negative one becomes 1056.
	const float patrolSpeed = m_flMaxSpeed;
	BaseClass::Spawn();
	SetupTrackPathing(128.0f, (m_spawnflags & SF_HELICOPTER_AGGRESSIVE) ? 64.0f : 128.0f, 512.0f);
	SetFarthestLimit(GetEnemyVehicle() ? 8000.0f : g_helicopter_maxfiringdist.GetFloat());

	SetTakeDamage(DAMAGEABLE_YES);
	m_nGunState = GUN_STATE_IDLE;
	SetHullType(HULL_LARGE_CENTERED);
	SetHullSizeNormal();
	SetPauseState(PAUSE_NONE);

	SetHealth(sk_helicopter_health.GetInt());
	// Copied from the health just set, so this order matters, and the mega-bomb threshold below
	// needs the maximum in turn.
	SetMaxHealth(GetHealth());
	m_flMaxSpeed = patrolSpeed > 0.0f ? patrolSpeed : 1056.0f;

	m_nGrenadeCount = 6;
	// The field of view is the cosine of the half angle, so -1 takes in every direction and the
	// helicopter sees all around it.
	m_flFieldOfView = -1.0f;
	m_flIdleTimeDelay = 0.0f;
	m_flNextMegaBombHealth = GetMaxHealth() - GetMaxHealth() * g_helicopter_bullrush_mega_bomb_health.GetFloat();

	m_iAmmoType = GetAmmoDef()->Index("HelicopterGun");
	InitBoneControllers();

	// A plain assignment that wipes any flags the base's Spawn left, so it must stay after that
	// call. The helicopter starts with its gun allowed.
	m_fHelicopterFlags = BITS_HELICOPTER_GUN_ON;
	m_bSuppressSound = false;
	m_flAcrossTime = -1.0f;
	m_flPathOffset = 0.0f;
	m_flCurrPathOffset = 0.0f;
	m_nAttackMode = ATTACK_MODE_DEFAULT;
	m_flInputDropBombTime = Now();
	SetActivity(ACT_IDLE);

	// The sensor rides the bomb bay, so map logic can aim its drop inputs at it.
	if (CBaseEntity* sensor = CreateEntityByName("npc_helicoptersensor"))
	{
		m_hSensor = sensor;
		DispatchSpawn(sensor);
		int bomb = LookupAttachment("bomb");
		Vector origin = GetAbsOrigin();
		QAngle angles;
		// Without a "bomb" attachment the helicopter's own origin is kept, and the parenting below
		// is given -1 in place of an attachment.
		if (bomb > 0)
			GetAttachment(bomb, origin, angles);
		sensor->SetAbsOrigin(origin);
		sensor->SetParent(this, bomb > 0 ? bomb : -1);
		// Local values are relative to the new parent, so zeroing them after SetParent puts the
		// sensor exactly on the attachment, or on the helicopter's origin if there is none.
		sensor->SetLocalOrigin(Vector(0, 0, 0));
		sensor->SetLocalAngles(QAngle(0, 0, 0));
		sensor->SetOwnerEntity(this);
	}
}

void CNPC_AttackHelicopter::Activate()
{
	BaseClass::Activate();
	// Clamped so that a failed lookup, even a negative one, is stored as 0. Zero then means "no
	// such attachment" in all four indices, which GunAttachmentOrOrigin relies on.
	m_nGunAttachment = std::max(LookupAttachment("gun"), 0);
	m_nMuzzleAttachment = std::max(LookupAttachment("muzzle"), 0);
	m_nBombAttachment = std::max(LookupAttachment("bomb"), 0);
	m_nSpotlightAttachment = std::max(LookupAttachment("spotlight"), 0);
}

bool CNPC_AttackHelicopter::CreateComponents()
{
	// The spotlight is set up only once the base's components exist, and a failure there is passed
	// on to the caller.
	if (!BaseClass::CreateComponents())
		return false;
	m_Spotlight.Init(this, CAI_Spotlight::SPOTLIGHT_NO_DYNAMIC_LIGHT, 45.0f, 500.0f);
	return true;
}

int CNPC_AttackHelicopter::GunAttachmentOrOrigin(int attachment, Vector* position)
{
	QAngle angles;
	// Position is always filled, with the helicopter's origin when the attachment is missing or
	// can't be read. The index is returned unchanged in either case, so it doesn't tell the caller
	// which of the two happened.
	if (attachment <= 0 || !GetAttachment(attachment, *position, angles))
		*position = GetAbsOrigin();
	return attachment;
}

void CNPC_AttackHelicopter::InitializeRotorSound()
{
	// The rotor patch stands for all three: they are created together, so a repeated call makes no
	// duplicates. The base runs last and finds the rotor patch already made with this class's
	// sound.
	if (!m_pRotorSound)
	{
		CPASAttenuationFilter filter(this, 0.8f);
		const char* rotor = (m_spawnflags & SF_HELICOPTER_LOUD_ROTOR_SOUND) ? "NPC_AttackHelicopter.RotorsLoud"
																			 : "NPC_AttackHelicopter.Rotors";
		m_pRotorSound = Sounds().CreatePatch(filter, entindex(), rotor);
		m_pRotorBlast = Sounds().CreatePatch(filter, entindex(), "NPC_AttackHelicopter.RotorBlast");
		m_pGunFiringSound = Sounds().CreatePatch(filter, entindex(), "NPC_AttackHelicopter.FireGun");
		// The gun loop plays from the start at zero volume, so firing and ceasing need only change
		// its volume, as InputGunOff does.
		if (m_pGunFiringSound)
			Sounds().Play(m_pGunFiringSound, 0.0f, 100.0f);
	}
	BaseClass::InitializeRotorSound();
}

void CNPC_AttackHelicopter::StopLoopingSounds()
{
	BaseClass::StopLoopingSounds();
	if (m_pGunFiringSound)
		Sounds().DestroyPatch(m_pGunFiringSound);
	// Cleared so that a second call does not destroy the patch twice. UpdateOnRemove calls this
	// after the base's own removal work, which may have stopped the sounds already.
	m_pGunFiringSound = nullptr;
}

void CNPC_AttackHelicopter::UpdateOnRemove()
{
	BaseClass::UpdateOnRemove();
	StopLoopingSounds();
	// The sensor, the smoke trails and the light sprites are entities of their own and would
	// outlive the helicopter if they were not removed here.
	if (CBaseEntity* sensor = m_hSensor.Get())
		UTIL_Remove(sensor);
	m_hSensor = nullptr;
	DestroySmokeTrails();
	for (EHANDLE& light : m_hLights)
	{
		if (CBaseEntity* sprite = light.Get())
			UTIL_Remove(sprite);
		light = nullptr;
	}
}

void CNPC_AttackHelicopter::SetTransmit(TransmitCheck* info, bool always)
{
	// An entity already marked for this client has been dealt with, so neither it nor its trails
	// are walked again.
	if (info->m_pTransmitEdict->Get(entindex()))
		return;
	BaseClass::SetTransmit(info, always);
	// The trails go wherever the helicopter goes, so a client that receives it also gets its
	// smoke. The loop is bounded by the array as well as by the count.
	for (int i = 0; i < m_nSmokeTrailCount && i < kMaxSmokeTrails; ++i)
		if (CBaseEntity* trail = m_hSmokeTrail[i].Get())
			trail->SetTransmit(info, always);
}

void CNPC_AttackHelicopter::DoImpactEffect(TraceResult& trace, int damageType)
{
	UTIL_ImpactTrace(&trace, damageType, "HelicopterImpact");
}

// --- lights and spotlight ----------------------------------------------------------------------------------

void CNPC_AttackHelicopter::Startup()
{
	BaseClass::Startup();
	if (!(m_spawnflags & SF_HELICOPTER_LIGHTS))
		return;
	for (int i = 0; i < kMaxLights; ++i)
	{
		char name[32];
		// Names run from Light_Red0 upwards. A missing attachment leaves its slot null and the
		// loop goes on, so a model may have gaps in the numbering; the blinking skips null slots.
		std::snprintf(name, sizeof(name), "Light_Red%d", i);
		const int attachment = LookupAttachment(name);
		if (attachment <= 0)
		{
			m_hLights[i] = nullptr;
			continue;
		}
		CSprite* sprite = CSprite::SpriteCreate("sprites/redglow1.vmt", GetAbsOrigin(), false);
		if (!sprite)
			continue;
		sprite->SetAttachment(this, attachment);
		// Zeroed after attaching, because the offset is measured from the attachment point.
		sprite->SetLocalOrigin(Vector(0, 0, 0));
		sprite->SetLocalVelocity(Vector(0, 0, 0));
		sprite->SetMoveType(MOVETYPE_NONE);
		sprite->SetTransparency(kRenderAdditive, 255, 255, 255, 200, 0);
		sprite->SetScale(1.0f);
		sprite->TurnOn();
		m_hLights[i] = sprite;
	}
	SetThink(&CNPC_AttackHelicopter::BlinkLightsThink, Now() + 0.1f, kBlinkContext);
}

void CNPC_AttackHelicopter::BlinkLightsThink()
{
	bool lit = false;
	for (EHANDLE& handle : m_hLights)
	{
		auto* sprite = static_cast<CSprite*>(handle.Get());
		if (!sprite)
			continue;
		// Each pass flips the light. A scale above 0.1 is shrunk to 0.1 over a tenth of a second,
		// and exactly 0.1 counts as dark, so the next pass jumps it to 0.5 at once.
		if (sprite->GetScale() > 0.1f)
		{
			sprite->SetScale(0.1f, 0.1f);
		}
		else
		{
			sprite->SetScale(0.5f, 0.0f);
			lit = true;
		}
	}
	if (lit)
	{
		SetNextThink(Now() + 0.1f, kBlinkContext);
		return;
	}
	// Reached after a pass that lit nothing. The dark wait alternates between 0.1 and 1 second
	// while a lit one always lasts 0.1, so the lights flash in pairs with a longer pause between
	// them.
	m_bShortBlink = !m_bShortBlink;
	SetNextThink(Now() + (m_bShortBlink ? 0.1f : 1.0f), kBlinkContext);
}

void CNPC_AttackHelicopter::TurnOnSpotlight()
{
	if (!(m_spawnflags & SF_HELICOPTER_LIGHTS))
		return;
	Vector origin, forward;
	GetAttachmentVectors(m_nSpotlightAttachment, origin, &forward, nullptr, nullptr);
	m_Spotlight.SpotlightCreate(m_nSpotlightAttachment, forward);
	// The first think is due at once, and it destroys the beam again unless the helicopter is in
	// one of the bullrush shooting modes. The mode therefore has to be set before this think runs.
	SetThink(&CNPC_AttackHelicopter::SpotlightThink, Now(), kSpotlightContext);
}

void CNPC_AttackHelicopter::SpotlightThink()
{
	// Ends the beam and its think together. Nothing restarts them by itself, so TurnOnSpotlight
	// must be called for the next beam.
	const auto stop = [this]() {
		m_Spotlight.SpotlightDestroy();
		SetThink(nullptr, 0.0f, kSpotlightContext);
	};
	if (m_lifeState != LIFESTATE_ALIVE || m_nAttackMode != ATTACK_MODE_BULLRUSH_VEHICLE)
		return stop();
	// With the gun firing ahead, the beam follows the direction of its attachment. Against an idle
	// player it is aimed at the enemy's centre instead, and if there is no enemy it keeps its last
	// target.
	if (m_nSecondaryMode == BULLRUSH_MODE_SHOOT_GUN)
	{
		Vector origin, forward;
		GetAttachmentVectors(m_nSpotlightAttachment, origin, &forward, nullptr, nullptr);
		m_Spotlight.SetSpotlightTargetDirection(forward);
	}
	else if (m_nSecondaryMode == BULLRUSH_MODE_SHOOT_IDLE_PLAYER)
	{
		if (CBaseEntity* enemy = GetEnemy())
			m_Spotlight.SetSpotlightTargetPos(enemy->WorldSpaceCenter());
	}
	else
	{
		return stop();
	}
	m_Spotlight.Update();
	// Run again every tick, so that the beam keeps up with the moving helicopter.
	SetNextThink(Now() + g_engineGlobals->interval_per_tick, kSpotlightContext);
}

// --- the hunt ----------------------------------------------------------------------------------------------

CBaseEntity* CNPC_AttackHelicopter::GetEnemyVehicle()
{
	CBaseEntity* enemy = GetEnemy();
	// Anything but a player counts as having no vehicle, as does a player on foot. Callers use the
	// result to widen the firing limit and raise the top speed.
	if (!enemy || !enemy->IsPlayer())
		return nullptr;
	CBasePlayer* player = ToBasePlayer(enemy);
	return player ? player->GetVehicleEntity() : nullptr;
}

void CNPC_AttackHelicopter::SetSecondaryMode(int mode, bool retainTime)
{
	m_nSecondaryMode = mode;
	// Retaining the time lets SecondaryModeTime run on across a change of mode, as if the two
	// modes were one.
	if (!retainTime)
		m_flSecondaryModeStartTime = Now();
}

float CNPC_AttackHelicopter::SecondaryModeTime() const { return Now() - m_flSecondaryModeStartTime; }

float CNPC_AttackHelicopter::GetMaxSpeed() const
{
	// The order sets the priority. A drone keeps its own speed whatever it hunts, and the fixed
	// bombing speed comes before the 3000 allowed against a vehicle, so bombing passes stay at one
	// pace even when the player drives.
	if (m_spawnflags & SF_HELICOPTER_ELECTRICAL_DRONE)
		return sk_helicopter_drone_speed.GetFloat();
	if (m_nSecondaryMode == BULLRUSH_MODE_DROP_BOMBS_FIXED_SPEED)
		return g_helicopter_bullrush_bomb_speed.GetFloat();
	// The cast is needed because GetEnemyVehicle is not const; it only reads the enemy.
	if (const_cast<CNPC_AttackHelicopter*>(this)->GetEnemyVehicle())
		return 3000.0f;
	return BaseClass::GetMaxSpeed();
}

void CNPC_AttackHelicopter::Hunt()
{
	if (m_lifeState == LIFESTATE_DEAD)
		return;
	if (m_lifeState == LIFESTATE_DYING)
	{
		// A dying helicopter still moves and is heard, but it no longer looks for enemies, follows
		// its track or works its weapons.
		Flight();
		UpdatePlayerDopplerShift();
		return;
	}
	// Worked out before UpdateEnemy, so it rests on the enemy of the last pass. The limit is 8000
	// against a player in a vehicle and the console variable, 2500 by default, otherwise.
	SetFarthestLimit(GetEnemyVehicle() ? 8000.0f : g_helicopter_maxfiringdist.GetFloat());
	UpdateEnemy();
	if ((m_spawnflags & SF_HELICOPTER_AGGRESSIVE) && GetEnemy())
		m_vecTargetPosition = GetEnemy()->WorldSpaceCenter();
	// The bullrush state is settled before the lead, the track and the flight, so a change of mode
	// steers this same pass. Weapons come last and work from the position and mode the steps above
	// leave.
	if (m_nAttackMode == ATTACK_MODE_BULLRUSH_VEHICLE)
		UpdateBullrushState();
	UpdateLeadDistance();
	UpdateTrackFollowing();
	Flight();
	UpdatePlayerDopplerShift();
	UpdateWeaponState();
}

// --- sight and the track ----------------------------------------------------------------------------------

bool CNPC_AttackHelicopter::FVisible(CBaseEntity* entity, int traceMask, CBaseEntity** blocker)
{
	// An entity that must not be targeted is reported unseen without a trace, and blocker is left
	// as it was.
	if (!entity || (entity->GetFlags() & FL_NOTARGET))
		return false;
	CTraceFilterChopper filter(this, 0);
	TraceResult trace;
	UTIL_TraceLine(EyePosition(), entity->EyePosition(), traceMask, &filter, &trace);
	CBaseEntity* hit = TraceHitEntity(trace);
	if (trace.fraction == 1.0f || hit == entity)
		return true;
	// A seated player is enclosed by the vehicle, so the trace stops at its body first. Hitting
	// that vehicle counts as seeing the player; without this, a driver would be hidden by their
	// own car.
	if (entity->IsPlayer())
		if (CBasePlayer* player = ToBasePlayer(entity); player && hit && hit == player->GetVehicleEntity())
			return true;
	// Written only when the trace was blocked, so a caller must not read it after a true result.
	if (blocker)
		*blocker = hit;
	return false;
}

CBaseEntity* CNPC_AttackHelicopter::FindTrackBlocker(const Vector& start, const Vector& end)
{
	// With the tests off every stretch of track counts as clear.
	if (m_bIgnorePathVisibilityTests)
		return nullptr;
	CTraceFilterChopper filter(this, 0);
	TraceResult trace;
	const Vector half(4, 4, 4);
	// A box 8 units wide is swept rather than a line, so a gap must have some width to count as
	// open. Null means the way is clear.
	UTIL_TraceHull(start, end, -half, half, 0x46004003, &filter, &trace);
	return trace.fraction < 1.0f ? TraceHitEntity(trace) : nullptr;
}

// --- inputs ------------------------------------------------------------------------------------------------

void CNPC_AttackHelicopter::InputResetIdleTime(InputData&)
{
	// Only an idle gun has a wait to cut short. While it charges or fires the input does nothing,
	// so a burst under way is not disturbed.
	if (m_nGunState == GUN_STATE_IDLE)
		NetworkSet(m_flNextAttack, Now());
}

void CNPC_AttackHelicopter::InputStartAlwaysLeadingVehicle(InputData&)
{
	m_nAttackMode = ATTACK_MODE_ALWAYS_LEAD_VEHICLE;
	SetLeadOffset(0.0f);
}

void CNPC_AttackHelicopter::InputStartBombingVehicle(InputData&)
{
	m_nAttackMode = ATTACK_MODE_BOMB_VEHICLE;
	// The offset is signed: 1500 for bombing the vehicle, -1500 for trailing it, and 0 for the
	// always-leading and bullrush modes.
	SetLeadOffset(1500.0f);
}

void CNPC_AttackHelicopter::InputStartTrailingVehicle(InputData&)
{
	m_nAttackMode = ATTACK_MODE_TRAIL_VEHICLE;
	SetLeadOffset(-1500.0f);
}

// Only the mode changes here; the lead offset from an earlier input is left as it is.
void CNPC_AttackHelicopter::InputStartDefaultBehavior(InputData&) { m_nAttackMode = ATTACK_MODE_DEFAULT; }

void CNPC_AttackHelicopter::InputStartBullrushBehavior(InputData&)
{
	// A repeated input is ignored, since going on would throw a running bullrush back to waiting
	// for an enemy and restart its clock.
	if (m_nAttackMode == ATTACK_MODE_BULLRUSH_VEHICLE)
		return;
	m_nAttackMode = ATTACK_MODE_BULLRUSH_VEHICLE;
	SetSecondaryMode(BULLRUSH_MODE_WAIT_FOR_ENEMY);
	SetLeadOffset(0.0f);
}

void CNPC_AttackHelicopter::InputGunOff(InputData& data)
{
	BaseClass::InputGunOff(data);
	// The loop is faded out over a hundredth of a second, not stopped, so the same patch can be
	// turned up again later.
	if (m_pGunFiringSound)
		Sounds().ChangeVolume(m_pGunFiringSound, 0.0f, 0.01f);
}

void CNPC_AttackHelicopter::InputSetHealthFraction(InputData& data)
{
	if (data.value.FieldType() != FIELD_FLOAT)
		return;
	// The value is a percentage, not a fraction from 0 to 1: 50 with a maximum of 5600 gives 5600
	// * 50 * 0.01 = 2800.
	const float percent = data.value.Float();
	// Written as a negated comparison so that a NaN is turned away along with zero and negative
	// values.
	if (!(percent > 0.0f))
		return;
	SetHealth(static_cast<int>(percent * GetMaxHealth() * 0.01f));
}

void CNPC_AttackHelicopter::InputDisablePathVisibilityTests(InputData&)
{
	m_bIgnorePathVisibilityTests = true;
	// With the path tests off, the current enemy is also kept in memory however long it stays out
	// of sight. An enemy chosen later does not get the flag from this input.
	if (GetEnemy() && GetEnemies())
		GetEnemies()->SetUnforgettableFlag(GetEnemy(), true);
}

void CNPC_AttackHelicopter::InputEnablePathVisibilityTests(InputData&)
{
	m_bIgnorePathVisibilityTests = false;
	// Clears the flag on whoever is the enemy now, so that it can be forgotten in the usual way
	// again.
	if (GetEnemy() && GetEnemies())
		GetEnemies()->SetUnforgettableFlag(GetEnemy(), false);
}

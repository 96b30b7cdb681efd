// The manhack's body: spawning, its spawn flags, glows and smoke, the damage it
// takes (batted, stunned, killed outright), how it dies, and the player catching
// and throwing it.
#include "brodel1/convar/convar.h"
#include "brodel1/math/collision.h"
#include "brodel1/math/mathlib.h"
#include "platform/engine/globalvars.h"
#include "platform/engine/random.h"
#include "server/entry/engine_interfaces.h"
#include "server/entry/server_clock.h"
#include "shared/animation/studio_queries.h"
#include "server/npc/npc_manhack.h"

#include <algorithm>
#include <cfloat>

#include "platform/engine/globalvars.h"
#include "platform/engine/physics_engine.h"
#include "platform/engine/random.h"
#include "server/ai/ai_memory.h"
#include "server/ai_navigation/ai_hull.h"
#include "server/ai_navigation/ai_navigator.h"
#include "server/effects/effect_dispatch.h"
#include "server/effects/particle_trails.h"
#include "server/effects/sprite.h"
#include "server/effects/temp_entities.h"
#include "server/entity/collisionproperty.h"
#include "server/entry/createentity.h"
#include "server/entry/entityfactory.h"
#include "server/entry/recipientfilter.h"
#include "server/entry/util.h"
#include "server/entry/util_trace.h"
#include "server/entry/util_world.h"
#include "server/player/player.h"
#include "shared/animation/activities.h"
#include "shared/effects/effect_data.h"
#include "shared/effects/ieffects.h"
#include "shared/gameplay/takedamageinfo.h"
#include "shared/physics/physics_flags.h"
#include "shared/physics/props_data.h"
#include "server/physics/props_break.h"

// Spawn copies this into the health, so with the default of 0 a value has to be set before a
// manhack spawns.
ConVar sk_manhack_health("sk_manhack_health", "0");
ConVar sk_manhack_melee_dmg("sk_manhack_melee_dmg", "0");
ConVar sk_manhack_v2("sk_manhack_v2", "1");

namespace
{
constexpr const char* kModel = "models/manhack.mdl";
constexpr const char* kGlowSprite = "sprites/glow1.vmt";
// Precache walks this list, so a sound that the class emits belongs here as well.
constexpr const char* kSounds[] = {
	"NPC_Manhack.Die",		 "NPC_Manhack.Bat",		  "NPC_Manhack.Grind",		 "NPC_Manhack.Slice",
	"NPC_Manhack.EngineNoise", "NPC_Manhack.Unpack",	  "NPC_Manhack.ChargeAnnounce", "NPC_Manhack.ChargeEnd",
	"NPC_Manhack.Stunned",	 "NPC_Manhack.EngineSound1", "NPC_Manhack.EngineSound2",	"NPC_Manhack.BladeSound",
};
// These are bits, and one hit may carry several. OnTakeDamage_Alive acts on the first it finds in
// its own order, while OnKilled and TraceAttack test each bit by itself.
constexpr int kDamageCrush = 0x1;
constexpr int kDamageBullet = 0x2;
constexpr int kDamageBlast = 0x40;
constexpr int kDamageClub = 0x80;
constexpr int kDamagePhysgun = 0x800000;
constexpr int kDamageAlwaysKills = 0x2000000;
constexpr int kPickupPunt = 1;
constexpr int kDropLaunch = 3;
constexpr float kSmallHullHalf = 8.0f;
} // namespace

// Zero means that no number has been given out yet; HandleInteraction checks for it, so an
// interaction of type 0 can't match by accident.
int CNPC_Manhack::g_interactionKnockToPoint = 0;

DATA_BEGIN(CNPC_Manhack)
DATA_FIELD(m_vForceVelocity, FIELD_VECTOR)
DATA_FIELD(m_vTargetBanking, FIELD_VECTOR)
DATA_FIELD(m_vForceMoveTarget, FIELD_POSITION_VECTOR)
DATA_FIELD(m_fForceMoveTime, FIELD_TIME)
DATA_FIELD(m_vSwarmMoveTarget, FIELD_POSITION_VECTOR)
DATA_FIELD(m_fSwarmMoveTime, FIELD_TIME)
DATA_FIELD(m_fEnginePowerScale, FIELD_FLOAT)
DATA_FIELD(m_flNextEngineSoundTime, FIELD_TIME)
DATA_FIELD(m_flEngineStallTime, FIELD_TIME)
DATA_FIELD(m_flNextBurstTime, FIELD_TIME)
DATA_FIELD(m_flBurstDuration, FIELD_TIME)
DATA_FIELD(m_vecBurstDirection, FIELD_VECTOR)
DATA_FIELD(m_flWaterSuspendTime, FIELD_TIME)
DATA_FIELD(m_nLastSpinSound, FIELD_INTEGER)
DATA_FIELD(m_hPhysicsAttacker, FIELD_EHANDLE)
DATA_FIELD(m_flLastPhysicsInfluenceTime, FIELD_TIME)
DATA_FIELD(m_fSparkTime, FIELD_TIME)
DATA_FIELD(m_fSmokeTime, FIELD_TIME)
DATA_FIELD(m_bDirtyPitch, FIELD_BOOLEAN)
DATA_FIELD(m_bShowingHostile, FIELD_BOOLEAN)
DATA_FIELD(m_bBladesActive, FIELD_BOOLEAN)
DATA_FIELD(m_flBladeSpeed, FIELD_FLOAT)
DATA_FIELD(m_hSmokeTrail, FIELD_EHANDLE)
DATA_FIELD(m_iPanel1, FIELD_INTEGER)
DATA_FIELD(m_iPanel2, FIELD_INTEGER)
DATA_FIELD(m_iPanel3, FIELD_INTEGER)
DATA_FIELD(m_iPanel4, FIELD_INTEGER)
DATA_FIELD(m_nLastWaterLevel, FIELD_INTEGER)
DATA_FIELD(m_bDoSwarmBehavior, FIELD_BOOLEAN)
DATA_FIELD(m_bGib, FIELD_BOOLEAN)
DATA_FIELD(m_nEnginePitch1, FIELD_INTEGER)
DATA_FIELD(m_nEnginePitch2, FIELD_INTEGER)
DATA_FIELD(m_flEnginePitch1Time, FIELD_TIME)
DATA_FIELD(m_flEnginePitch2Time, FIELD_TIME)
DATA_INPUTFUNC(FIELD_VOID, "DisableSwarm", InputDisableSwarm)
DATA_INPUTFUNC(FIELD_VOID, "Unpack", InputUnpack)
DATA_ENTITYFUNC(CrashTouch)
DATA_END()

EXTERN_SEND_TABLE(DT_AI_BaseNPC);

// The pitches travel one higher than they are, so that -1, the mark for a silent engine, arrives
// as 0 and 100 as 101. The times go out unscaled, because clients need them exact.
QV_SERVER_CLASS_IMPL_UNDECLARED(CNPC_Manhack, DT_NPC_Manhack)
SEND_TABLE_BEGIN(CNPC_Manhack, DT_NPC_Manhack)
SendPropDataTable("baseclass", 0, &REFERENCE_SEND_TABLE(DT_AI_BaseNPC)),
	SendPropIntMinusOne(SEND_MEMBER(m_nEnginePitch1), 8, SendProxy_IntAddOne),
	SendPropFloat(SEND_MEMBER(m_flEnginePitch1Time), 0, PROPF_NOSCALE),
	SendPropIntMinusOne(SEND_MEMBER(m_nEnginePitch2), 8, SendProxy_IntAddOne),
	SendPropFloat(SEND_MEMBER(m_flEnginePitch2Time), 0, PROPF_NOSCALE),
SEND_TABLE_END()

QV_ENTITY_FACTORY(npc_manhack, CNPC_Manhack);

CNPC_Manhack::CNPC_Manhack() { EnsureClassRegistered(); }

CNPC_Manhack::~CNPC_Manhack() = default;

void CNPC_Manhack::Precache()
{
	PrecacheModel(kModel);
	// CorpseGib breaks this model into its pieces, which therefore have to be loaded beforehand.
	PrecacheBreakPieces(kModel);
	PrecacheModel(kGlowSprite);
	for (const char* sound : kSounds)
		PrecacheScriptSound(sound);
	BaseClass::Precache();
}

// The order matters: the model comes before the pose parameter lookups, the flags and health
// before InitializeNPC, and the navigator and enemy memory are touched only after it. The blades
// and the engine wait for PostInitializeNPC.
void CNPC_Manhack::Spawn()
{
	Precache();
	SetModel(kModel);
	SetHullType(HULL_TINY_CENTERED);
	SetHullSizeNormal();
	SetSolid(SHAPE_BBOX);
	AddSolidFlags(SOLIDF_NOT_STANDABLE);
	// A carried manhack neither collides nor moves by itself. CreateVPhysics gives it no body and
	// PostInitializeNPC leaves its blades off, all on the same flag.
	if (m_spawnflags & SF_MANHACK_CARRIED)
	{
		AddSolidFlags(SOLIDF_NOT_SOLID);
		SetMoveType(MOVETYPE_NONE);
	}
	else
	{
		SetMoveType(MOVETYPE_VPHYSICS);
	}
	SetHealth(sk_manhack_health.GetInt());
	// The maximum is kept because OnTakeDamage_Alive starts the smoke at half of it.
	SetMaxHealth(GetHealth());
	SetViewOffset(Vector(0, 0, 10));
	m_flFieldOfView = -1.0f;
	SetState(NPC_STATE_NONE);
	AddEFlags(0x08000000 | 0x10000000);
	SetBloodColor(-1);

	const float now = Now();
	m_vCurrentVelocity = m_vForceVelocity = Vector(0, 0, 0);
	m_vCurrentBanking = m_vTargetBanking = Vector(0, 0, 0);
	// Setting the timers to the present means that no stall, suspension or forced move is pending
	// at the start.
	m_flNextBurstTime = m_flWaterSuspendTime = m_flEngineStallTime = now;
	m_flNextEngineSoundTime = m_fForceMoveTime = m_fSwarmMoveTime = now;
	m_vForceMoveTarget = m_vSwarmMoveTarget = Vector(0, 0, 0);
	CapabilitiesAdd(0x4 | 0x80000 | 0x4000000);
	m_nLastSpinSound = -1;
	m_fSmokeTime = m_fSparkTime = 0.0f;
	// A marker: the first change of state picks the real noise.
	m_vNoiseMod = Vector(5000, 5000, 5000);
	m_fEnginePowerScale = 1.0f;
	// The panel indices are looked up once here and kept for later use.
	m_iPanel1 = LookupPoseParameter("Panel1");
	m_iPanel2 = LookupPoseParameter("Panel2");
	m_iPanel3 = LookupPoseParameter("Panel3");
	m_iPanel4 = LookupPoseParameter("Panel4");
	m_fHeadYaw = 0.0f;

	InitializeNPC();
	if (m_pNavigator)
		m_pNavigator->SetNavType((m_spawnflags & SF_MANHACK_USE_AIR_NODES) ? NAV_FLY : NAV_GROUND);
	m_impactEnergyScale = 0.001f;
	if (GetEnemies())
		GetEnemies()->SetFreeKnowledgeDuration(30.0f);
}

// Only a living manhack gets glows. Activating it again does no harm, since CreateEyeGlows leaves
// existing sprites alone.
void CNPC_Manhack::Activate()
{
	BaseClass::Activate();
	if ((GetLifeState() == 0))
		CreateEyeGlows();
}

// With no body for a carried manhack, VPhysicsGetObject can return null, which is why its users
// here test the result.
bool CNPC_Manhack::CreateVPhysics()
{
	if (m_spawnflags & SF_MANHACK_CARRIED)
		return false;
	return BaseClass::CreateVPhysics();
}

void CNPC_Manhack::PostInitializeNPC()
{
	BaseClass::PostInitializeNPC();
	// Has to be set before SetupFlightState, which chooses between flying and lying idle by it.
	m_bBladesActive = !(m_spawnflags & (SF_MANHACK_PACKED_UP | SF_MANHACK_CARRIED));
	SetupFlightState();
}

void CNPC_Manhack::SetupFlightState()
{
	if (m_bBladesActive)
	{
		// A gagged manhack flies in silence until OnStateChange lifts the gag.
		if (!(m_spawnflags & SF_NPC_GAG))
			StartEngineSound();
		SetBodygroup(1, 1);
		AddFlag(FL_FLY);
		SetActivity(ACT_FLY);
	}
	else
	{
		// Packed up or carried, it is subject to gravity and idles instead of flying.
		SetGravity(UTIL_ConvarFloatRatio(400.0f));
		SetActivity(ACT_IDLE);
	}
}

void CNPC_Manhack::StartEngineSound() { SetEnginePitches(100, Now(), 85, Now()); }

// A negative pitch stands for a silent engine, and OnStateChange and OnKilled test the first pitch
// for it.
void CNPC_Manhack::StopLoopingSounds() { SetEnginePitches(-1, Now(), -1, Now()); }

// Both pitches and their times go through NetworkSet, so a change is noticed and sent on. Code
// that changes the engine sound should come through here.
void CNPC_Manhack::SetEnginePitches(int pitch1, float time1, int pitch2, float time2)
{
	NetworkSet(m_nEnginePitch1, pitch1);
	NetworkSet(m_flEnginePitch1Time, time1);
	NetworkSet(m_nEnginePitch2, pitch2);
	NetworkSet(m_flEnginePitch2Time, time2);
}

void CNPC_Manhack::OnStateChange(NPC_STATE oldState, NPC_STATE newState)
{
	BaseClass::OnStateChange(oldState, newState);
	// While the manhack waits for a script or is packed up, the marker stays, and a later change
	// of state picks the value. Once picked, z lies between 1.7 and 2.3 and the test can't match
	// again.
	if (m_vNoiseMod.z == 5000.0f && !(m_spawnflags & (SF_NPC_WAIT_FOR_SCRIPT | SF_MANHACK_PACKED_UP)))
		m_vNoiseMod = Vector(0, 0, EngineRandomFloat(1.7f, 2.3f));
	// Any state other than idle ends the gag for good. The pitch test keeps an engine that already
	// runs from being started afresh.
	if (newState != NPC_STATE_IDLE && (m_spawnflags & SF_NPC_GAG) && m_nEnginePitch1 < 0)
	{
		RemoveSpawnFlags(SF_NPC_GAG);
		StartEngineSound();
	}
}

// Handles the passage through water: a splash on the way in and out, and spells of reduced engine
// power while in it. The level from the previous think tells entering from staying.
void CNPC_Manhack::PrescheduleThink()
{
	UpdatePanels();
	const float now = Now();
	if (m_flWaterSuspendTime > now)
		m_fEnginePowerScale = 0.75f;
	const int water = GetWaterLevel();
	if (water > 0)
	{
		if (m_nLastWaterLevel == 0)
			WaterSplashEffect();
		// Gives one weak second in roughly every three. Entering at 10 suspends until 11, and the
		// next suspension waits until more than two seconds after that, past 13. The early return
		// has to store the level itself, or the next think would splash again.
		if ((GetLifeState() == 0) && now - m_flWaterSuspendTime > 2.0f)
		{
			m_nLastWaterLevel = water;
			m_flWaterSuspendTime = now + 1.0f;
			return;
		}
	}
	else if (m_nLastWaterLevel != 0)
	{
		WaterSplashEffect();
	}
	// Stored last, because the tests above compare against the level of the previous think.
	m_nLastWaterLevel = water;
}

void CNPC_Manhack::WaterSplashEffect()
{
	CEffectData data;
	data.m_vOrigin = WorldSpaceCenter();
	data.m_vNormal = Vector(0, 0, 1);
	data.m_flScale = 8.0f;
	// When the recorded water type has neither bit of 0x30, a trace 256 units straight down looks
	// for a surface instead. If it finds none, there is no splash. Bit 0x10 sets the same effect
	// flag from either source.
	if (!(m_nWaterType & 0x30))
	{
		TraceResult trace;
		UTIL_TraceLine(GetAbsOrigin(), GetAbsOrigin() - Vector(0, 0, 256), 0x30, this, 0, &trace);
		if (trace.fraction >= 1.0f)
			return;
		if (trace.contents & 0x10)
			data.m_fFlags |= 0x1;
	}
	else if (m_nWaterType & 0x10)
	{
		data.m_fFlags |= 0x1;
	}
	DispatchEffect("watersplash", data);
}

// Fills only the handles that are empty, so it can be called at any time. A sprite that couldn't
// be created leaves its handle empty and is tried again on the next call.
void CNPC_Manhack::CreateEyeGlows()
{
	const struct
	{
		CHandle<CSprite>* handle;
		const char* attachment;
	} glows[] = {{&m_hEyeGlow, "Eye"}, {&m_hLightGlow, "Light"}};
	for (const auto& glow : glows)
	{
		if (glow.handle->Get())
			continue;
		CSprite* sprite = CSprite::SpriteCreate(kGlowSprite, GetAbsOrigin(), false);
		if (!sprite)
			continue;
		sprite->SetAttachment(this, LookupAttachment(glow.attachment));
		sprite->SetTransparency(5, 255, 0, 0, 128, 14);
		sprite->SetBrightness(164, 0.1f);
		sprite->SetScale(0.25f, 0.1f);
		sprite->AddSpawnFlags(SF_SPRITE_TEMPORARY);
		*glow.handle = sprite;
	}
}

// Makes sure that the glows exist, then sets colour, size and brightness for the state: red when
// charging, orange and smaller when stunned.
void CNPC_Manhack::SetEyeState(int state)
{
	CreateEyeGlows();
	for (CSprite* sprite : {m_hEyeGlow.Get(), m_hLightGlow.Get()})
	{
		if (!sprite)
			continue;
		switch (state)
		{
		case MANHACK_EYE_STATE_CHARGE:
			sprite->SetTransparency(5, 255, 0, 0, sprite->GetBrightness(), 0);
			sprite->SetScale(0.25f, 0.5f);
			sprite->SetBrightness(164, 0.1f);
			break;
		case MANHACK_EYE_STATE_STUNNED:
			sprite->SetTransparency(5, 255, 128, 0, sprite->GetBrightness(), 10);
			sprite->SetScale(0.15f, 0.1f);
			sprite->SetBrightness(164, 0.1f);
			break;
		default:
			// Other states keep the eye's present colour and only reset its render effect; the
			// light glow isn't touched.
			if (sprite == m_hEyeGlow.Get())
				sprite->SetTransparency(5, sprite->m_clrRender.r, sprite->m_clrRender.g, sprite->m_clrRender.b, sprite->GetBrightness(), 0);
			break;
		}
	}
	// Outside the loop, so the sound plays once and not once per sprite, and plays even without
	// sprites.
	if (state == MANHACK_EYE_STATE_STUNNED)
		EmitSound("NPC_Manhack.Stunned");
}

// Clearing the handles means that a later CreateEyeGlows makes new sprites instead of finding the
// fading ones.
void CNPC_Manhack::FadeGlows()
{
	for (CHandle<CSprite>* handle : {&m_hEyeGlow, &m_hLightGlow})
	{
		if (CSprite* sprite = handle->Get())
			sprite->FadeAndDie(0.0f);
		*handle = nullptr;
	}
}

// One trail at a time: while the handle holds a living trail, further calls do nothing, so each
// hit below half health may call this.
void CNPC_Manhack::StartSmokeTrail()
{
	if ((m_spawnflags & SF_MANHACK_NO_DAMAGE_EFFECTS) || m_hSmokeTrail.Get())
		return;
	SmokeTrail* trail = SmokeTrail::CreateSmokeTrail();
	if (!trail)
		return;
	trail->SetSpawnRate(20);
	trail->SetParticleLifetime(0.5f);
	trail->SetStartSize(8);
	trail->SetEndSize(32);
	trail->SetSpawnRadius(5);
	trail->SetMinSpeed(15);
	trail->SetMaxSpeed(25);
	trail->SetStartColor(Vector(0.4f, 0.4f, 0.4f));
	trail->SetEndColor(Vector(0, 0, 0));
	trail->SetLifetime(-1);
	trail->FollowEntity(this);
	m_hSmokeTrail = trail;
}

void CNPC_Manhack::RemoveSmokeTrail()
{
	if (SmokeTrail* trail = m_hSmokeTrail.Get())
		UTIL_Remove(trail);
	m_hSmokeTrail = nullptr;
}

// The trail and the glows are entities of their own and would outlive the manhack if they weren't
// dropped here.
void CNPC_Manhack::UpdateOnRemove()
{
	RemoveSmokeTrail();
	FadeGlows();
	BaseClass::UpdateOnRemove();
}

// With the blades running, standing, walking and running all look like flying; other activities go
// to the base class.
int CNPC_Manhack::NPC_TranslateActivity(int activity)
{
	if (m_bBladesActive && (activity == ACT_IDLE || activity == ACT_WALK || activity == ACT_RUN || activity == ACT_FLY))
		return ACT_FLY;
	return BaseClass::NPC_TranslateActivity(activity);
}

void CNPC_Manhack::TraceAttack(const CTakeDamageInfo& info, const Vector& direction, TraceResult* trace)
{
	// Kept because the club branch of OnTakeDamage_Alive aims by it and CorpseGib throws the
	// pieces by it, and neither is given a direction.
	SetLastAttackDirection(direction);
	if (g_pEffectsInterface && trace)
	{
		if (info.GetDamageType() & kDamageBullet)
			g_pEffectsInterface->Ricochet(trace->endpos, trace->plane.normal);
		if (info.GetDamageType() & kDamageClub)
			g_pEffectsInterface->Sparks(trace->endpos, 1, 1, &trace->plane.normal);
	}
	BaseClass::TraceAttack(info, direction, trace);
}

// The data must point to a Vector, the place to be driven to for the next two seconds. The result
// is false even when the knock was taken.
bool CNPC_Manhack::HandleInteraction(int interactionType, void* data, CBaseCombatCharacter* sourceEntity)
{
	if (interactionType && interactionType == g_interactionKnockToPoint && data)
	{
		m_vForceMoveTarget = *static_cast<const Vector*>(data);
		m_fForceMoveTime = Now() + 2.0f;
	}
	return false;
}

// Picks one reaction by damage type, in the order physgun, certain kill, club, anything else. Body
// pushes and stalls happen here; copy, with its changed damage, goes to the base class, which
// takes the health.
int CNPC_Manhack::OnTakeDamage_Alive(const CTakeDamageInfo& info)
{
	CTakeDamageInfo copy = info;
	IPhysicsObject* body = VPhysicsGetObject();
	const float now = Now();
	if (info.GetDamageType() & kDamagePhysgun)
	{
		m_flBladeSpeed = 20.0f;
		if (body)
			VPhysicsTakeDamage(info);
		// A physgun hit costs one point whatever it carried, while the push above uses the
		// original damage.
		copy.SetDamage(1.0f);
		StopBurst(true);
	}
	else if (info.GetDamageType() & kDamageAlwaysKills)
	{
		// Exactly the health that is left, so the blow kills whatever its own size.
		copy.SetDamage(static_cast<float>(GetHealth()));
	}
	else if (info.GetDamageType() & kDamageClub)
	{
		// Example: a blow of 20 becomes 30, which gives a push force of 30 × 200 = 6000 and a
		// forced velocity of 30 × 0.5 = 15.
		copy.ScaleDamage(1.5f);
		Vector direction = info.GetDamageForce();
		NormalizeVector(direction);
		// The box reaches 128 units each way from a point 128 units ahead along the force, so for
		// a blow along an axis it spans from the manhack to 256 units ahead.
		const Vector centre = GetAbsOrigin() + direction * 128.0f;
		CBaseEntity* list[64];
		const int count =
			UTIL_EntitiesInBox(list, 64, centre - Vector(128, 128, 128), centre + Vector(128, 128, 128), 0);
		Vector aim = GetLastAttackDirection();
		// With a unit attack direction, 0.9 admits objects within about 26 degrees of the blow.
		// The best aligned one wins, not the nearest; if none qualifies, the manhack flies along
		// the blow.
		float best = 0.9f;
		for (int i = 0; i < count; ++i)
		{
			IPhysicsObject* object = list[i] ? list[i]->VPhysicsGetObject() : nullptr;
			// Passes over things without a body, the manhack itself and anything heavier than 200.
			if (!object || list[i] == this || object->GetMass() > 200.0f)
				continue;
			Vector toward = list[i]->WorldSpaceCenter() - WorldSpaceCenter();
			NormalizeVector(toward);
			const float dot = DotProduct(toward, GetLastAttackDirection());
			if (dot > best)
			{
				best = dot;
				aim = toward;
			}
		}
		copy.SetDamageForce(aim * copy.GetDamage() * 200.0f);
		if (body)
			VPhysicsTakeDamage(copy);
		m_vForceVelocity = aim * copy.GetDamage() * 0.5f;
		m_flBladeSpeed = 10.0f;
		EmitSound("NPC_Manhack.Bat");
		m_flEngineStallTime = now + 0.5f;
		if (IsCharging())
		{
			ShowHostile(false);
			m_flNextBurstTime = now + 2.0f;
			// This field holds the time at which a burst ends, so a moment in the past stops the
			// charge at once.
			m_flBurstDuration = now - 0.1f;
		}
	}
	else
	{
		m_flBladeSpeed = 20.0f;
		Vector direction = info.GetDamageForce();
		NormalizeVector(direction);
		m_flEngineStallTime = now + 0.25f;
		// Example: a hit of 5 damage gives a velocity of 100 along its force.
		m_vForceVelocity = direction * info.GetDamage() * 20.0f;
		copy.ScaleDamageForce(20.0f);
		if (body)
			VPhysicsTakeDamage(info);
	}

	const int result = BaseClass::OnTakeDamage_Alive(copy);
	if (!result)
		return 0;
	if (GetHealth() <= 0)
	{
		RemoveSmokeTrail();
	}
	else
	{
		if (info.GetDamageType() & kDamageClub)
			SetEyeState(MANHACK_EYE_STATE_STUNNED);
		// Integer division: with a maximum of 25 the smoke starts at 12 or below. Only survivors
		// get here, since the dead lose their trail above.
		if (GetHealth() <= GetMaxHealth() / 2)
			StartSmokeTrail();
	}
	return result;
}

// A dying manhack is still pushed about by hits but loses no more health, and the zero result
// reports no damage taken.
int CNPC_Manhack::OnTakeDamage_Dying(const CTakeDamageInfo& info)
{
	VPhysicsTakeDamage(info);
	return 0;
}

void CNPC_Manhack::OnKilled(const CTakeDamageInfo& info)
{
	SetBodygroup(2, 0);
	const Vector origin = GetAbsOrigin();
	if (g_pEffectsInterface)
	{
		for (int i = 0; i < 3; ++i)
		{
			const Vector offset = RandomVectorInRange(-12.0f, 12.0f);
			g_pEffectsInterface->Sparks(origin + offset, 2, 1);
		}
	}
	if (g_pTempEntsSystem)
	{
		CBroadcastRecipientFilter all;
		g_pTempEntsSystem->DynamicLight(all, 0.0f, &origin, 255, 180, 100, 0, 100.0f, 0.1f, 0.0f);
	}
	// The falling manhack still whines.
	if (m_nEnginePitch1 < 0)
		StartEngineSound();
	// Crushing, blasts and clubs break it up every time; any other damage does so in about half
	// the cases.
	if (info.GetDamageType() & (kDamageCrush | kDamageBlast | kDamageClub))
		m_bGib = true;
	else
		m_bGib = EngineRandomInt(0, 1) == 1;
	// A body that stays whole loses its glows now, over a tenth of a second. When it breaks up,
	// CorpseGib fades them.
	if (!m_bGib)
	{
		for (CSprite* sprite : {m_hEyeGlow.Get(), m_hLightGlow.Get()})
		{
			if (!sprite)
				continue;
			sprite->SetBrightness(0);
			sprite->FadeAndDie(0.1f);
		}
	}
	// The NPC base stops looping sounds at death, but a falling manhack keeps whining at its last pitches.
	const int pitch1 = m_nEnginePitch1, pitch2 = m_nEnginePitch2;
	const float time1 = m_flEnginePitch1Time, time2 = m_flEnginePitch2Time;
	BaseClass::OnKilled(info);
	SetEnginePitches(pitch1, time1, pitch2, time2);
}

// After a club blow the pieces fly against the attack direction at 150 with a fast spin of up to
// 2000 per axis. Otherwise they keep the flight velocity and spin at up to 500.
bool CNPC_Manhack::CorpseGib(const CTakeDamageInfo& info)
{
	Vector velocity, spin;
	if (info.GetDamageType() & kDamageClub)
	{
		velocity = GetLastAttackDirection() * -150.0f;
		spin = RandomVectorInRange(-2000.0f, 2000.0f);
	}
	else
	{
		velocity = m_vCurrentVelocity;
		spin = RandomVectorInRange(-500.0f, 500.0f);
	}
	const Vector origin = GetAbsOrigin();
	const QAngle angles = GetAbsAngles();
	breakpieceparams_t params(origin, angles, velocity, spin);
	params.impactEnergyScale = 1.0f;
	params.defaultBurstScale = 60.0f;
	params.defaultCollisionGroup = 1;
	PropBreakableCreateAll(GetModelIndex(), nullptr, params, this, -1, false);
	// Removal is left to a think that is due at once, so the entity still exists when this returns
	// to its caller.
	SetThink(&CBaseEntity::SUB_Remove);
	SetNextThink(Now());
	FadeGlows();
	return true;
}

void CNPC_Manhack::Event_Dying()
{
	RemoveSmokeTrail();
	// The falling body gets a small box, 16 by 16 units and 8 high.
	SetCollisionBounds(Vector(-kSmallHullHalf, -kSmallHullHalf, -4), Vector(kSmallHullHalf, kSmallHullHalf, 4));
	BaseClass::Event_Dying();
}

void CNPC_Manhack::DeathSound(const CTakeDamageInfo*)
{
	// Stopped first, so the stun sound doesn't run on over the death sound.
	StopSound("NPC_Manhack.Stunned");
	EmitSound("NPC_Manhack.Die");
}

// Names the player to blame for what the manhack hits: the one holding it, or the last one to
// throw it within the window. Launched at 10 with a window of 4, it counts against that player
// until 14.
CBasePlayer* CNPC_Manhack::HasPhysicsAttacker(float window)
{
	IPhysicsObject* body = VPhysicsGetObject();
	if ((body && (body->GetGameFlags() & PHYSF_PLAYER_HELD)) || Now() - m_flLastPhysicsInfluenceTime < window)
		return m_hPhysicsAttacker.Get();
	return nullptr;
}

void CNPC_Manhack::OnPhysGunPickup(CBasePlayer* player, int reason)
{
	m_hPhysicsAttacker = player;
	m_flLastPhysicsInfluenceTime = Now();
	// A punt stalls the engine for two seconds and stuns the eye, with a think almost at once to
	// act on it. A real pickup makes the player the owner until OnPhysGunDrop clears it.
	if (reason == kPickupPunt)
	{
		SetNextThink(Now() + 0.01f);
		m_flEngineStallTime = Now() + 2.0f;
		SetEyeState(MANHACK_EYE_STATE_STUNNED);
	}
	else
	{
		SetOwnerEntity(player);
	}
}

void CNPC_Manhack::OnPhysGunDrop(CBasePlayer* player, int reason)
{
	SetOwnerEntity(nullptr);
	// A launch keeps the player as attacker, restarts the window and stalls the engine as a punt
	// does. A gentle drop forgets the player, so HasPhysicsAttacker returns null whatever the time
	// says.
	if (reason == kDropLaunch)
	{
		m_hPhysicsAttacker = player;
		m_flLastPhysicsInfluenceTime = Now();
		SetNextThink(Now() + 0.01f);
		m_flEngineStallTime = Now() + 2.0f;
		SetEyeState(MANHACK_EYE_STATE_STUNNED);
	}
	else
	{
		m_hPhysicsAttacker = nullptr;
		m_flLastPhysicsInfluenceTime = 0.0f;
	}
}

// A falling body that meets the world stops touching and thinks at once, as the other falling flyers do.
void CNPC_Manhack::CrashTouch(CBaseEntity* other)
{
	// Only brush geometry ends the fall; after touching anything else the handler stays in place.
	if (other && other->GetSolid() == SHAPE_BSP)
	{
		SetTouch(nullptr);
		SetNextThink(Now());
	}
}

void CNPC_Manhack::InputDisableSwarm(InputData&) { m_bDoSwarmBehavior = false; }

void CNPC_Manhack::InputUnpack(InputData&)
{
	// Unpacking is asked for by raising the condition of a light hit, so it goes the same way as
	// being woken by damage. Without the packed-up flag the input does nothing.
	if (m_spawnflags & SF_MANHACK_PACKED_UP)
		SetCondition(COND_LIGHT_DAMAGE);
}

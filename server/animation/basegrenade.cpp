// Grenades: the blast, the warnings NPCs hear while one flies, bouncing, and
// the three simple kinds.
#include "server/animation/basegrenade.h"
#include "server/animation/basecombatweapon.h"

#include "brodel1/convar/convar.h"
#include "brodel1/math/collision.h"
#include "brodel1/math/mathlib.h"
#include "platform/engine/globalvars.h"
#include "platform/engine/convar_registry.h"
#include "platform/engine/physics_engine.h"
#include "platform/engine/random.h"
#include "server/animation/combat_damage.h"
#include "server/entry/server_clock.h"
#include "server/sound/soundemittersystem.h"
#include "server/effects/temp_entities.h"
#include "server/entity/sendprop.h"
#include "server/entry/engine_interfaces.h"
#include "server/entry/entityfactory.h"
#include "server/entry/recipientfilter.h"
#include "server/entry/util.h"
#include "server/entry/util_messages.h"
#include "server/entry/util_shared.h"
#include "server/entry/util_trace.h"
#include "server/entry/util_world.h"
#include "server/physics/physics_hook.h"
#include "server/player/player.h"
#include "shared/gameplay/grenade_bounce.h"

namespace
{
constexpr int kWaterContents = 0x4030;
constexpr int COLGROUP_PROJECTILE = 13;
constexpr int kDrawFxGlow = 18;
// Solid, windows, grates, moving things and monsters: what a detonation looks down at.
constexpr unsigned int kDetonateMask = 0x0600400B;
// What a touching grenade looks along its flight for.
constexpr unsigned int kTouchMask = 0x400B;
// The blast and its smoke draw with the weapons' shared sprites (PrecacheCommonWeaponEffects).
const char* const kTwinkleSprite = "sprites/twinkle01.vmt";

ConVar* SkillGrenadeDamage()
{
	// The lookup is repeated on each call, and the result is null when the convar system or the
	// convar itself is absent, so callers need a fallback value.
	return cvar ? cvar->FindVar("sk_plr_dmg_grenade") : nullptr;
}

// Thinks are due from a level's first tick, tick 1: a grenade placed in the map
// and due "now" at load time goes off then.
float AtOnce() { return g_engineGlobals->curtime > 0.0f ? g_engineGlobals->curtime : g_engineGlobals->interval_per_tick; }

// The material letter of the surface a trace hit; concrete without a hit.
unsigned char HitMaterial(const TraceResult& trace)
{
	// A fraction of 1 means the trace ran its full length without touching anything, so its
	// surface index describes no real surface and is not looked up.
	if (trace.fraction == 1.0f || !physprops)
		return 'C';
	const surfacedata_t* surface = physprops->GetSurfaceData(trace.surface.surfaceProps);
	return surface ? static_cast<unsigned char>(surface->game.material) : 'C';
}

// The angles come from the velocity at the moment of the call, so a velocity given to the grenade
// after Spawn does not turn it to face its flight.
void SpawnFlying(CBaseGrenade* grenade)
{
	grenade->SetMoveType(MOVETYPE_FLYGRAVITY, COLLIDEMODE_FLY_BOUNCE);
	grenade->SetSolid(SHAPE_BBOX);
	grenade->SetCollisionGroup(COLGROUP_PROJECTILE);
	QAngle angles;
	VectorToAngles(grenade->GetAbsVelocity(), angles);
	grenade->SetLocalAngles(angles);
}

// The two kinds that go off on touch fly as points.
void SpawnPointSized(CBaseGrenade* grenade)
{
	SpawnFlying(grenade);
	grenade->SetModel("models/weapons/w_grenade.mdl");
	UTIL_SetSize(grenade, vec3_origin, vec3_origin);
}

// Gravity of 400 whatever the world's, and a tumble about the pitch axis.
void SpawnTumbling(CBaseGrenade* grenade)
{
	grenade->SetGravity(UTIL_ConvarFloatRatio(400.0f));
	// Both limits are negative, so the pitch spin has one direction for each grenade and differs
	// only in speed, from 100 to 500 degrees a second.
	grenade->SetLocalAngularVelocity(QAngle(EngineRandomFloat(-500.0f, -100.0f), 0.0f, 0.0f));
}
}

QV_ENTITY_FACTORY(grenade, CBaseGrenade);
QV_ENTITY_FACTORY(npc_concussiongrenade, CBaseGrenadeConcussion);
QV_ENTITY_FACTORY(npc_contactgrenade, CBaseGrenadeContact);
QV_ENTITY_FACTORY(npc_handgrenade, CBaseGrenadeTimed);

// A function handed to SetThink or SetTouch has to be listed in one of these tables for a saved
// game to restore it, so a new callback needs an entry here as well.
DATA_BEGIN(CBaseGrenade)
DATA_FIELD(m_bHasWarnedAI, FIELD_BOOLEAN)
DATA_FIELD(m_bIsLive, FIELD_BOOLEAN)
DATA_FIELD(m_DmgRadius, FIELD_FLOAT)
DATA_FIELD(m_flDetonateTime, FIELD_TIME)
DATA_FIELD(m_flWarnAITime, FIELD_TIME)
DATA_FIELD(m_flDamage, FIELD_FLOAT)
DATA_FIELD(m_iszBounceSound, FIELD_STRING)
DATA_FIELD(m_hThrower, FIELD_EHANDLE)
DATA_THINKFUNC(Smoke)
DATA_ENTITYFUNC(BounceTouch)
DATA_ENTITYFUNC(SlideTouch)
DATA_ENTITYFUNC(ExplodeTouch)
DATA_USEFUNC(DetonateUse)
DATA_THINKFUNC(DangerSoundThink)
DATA_THINKFUNC(PreDetonate)
DATA_THINKFUNC(Detonate)
DATA_THINKFUNC(TumbleThink)
DATA_END()

DATA_BEGIN(CBaseGrenadeConcussion)
DATA_THINKFUNC(FallThink)
DATA_ENTITYFUNC(ExplodeConcussion)
DATA_END()

EXTERN_SEND_TABLE(DT_BaseCombatCharacter);

// Damage and radius are quantized to 10 bits, which gives damage steps of 0.25 and radius steps of
// 1. Clients see values clamped to these ranges, while the server computes the blast from the full
// floats.
QV_SERVER_CLASS_IMPL(CBaseGrenade, DT_BaseGrenade)
SEND_TABLE_BEGIN(CBaseGrenade, DT_BaseGrenade)
SendPropDataTable("baseclass", 0, &REFERENCE_SEND_TABLE(DT_BaseCombatCharacter)),
	SendPropFloat(SEND_MEMBER(m_flDamage), 10, PROPF_ROUNDDOWN, 0.0f, 256.0f),
	SendPropFloat(SEND_MEMBER(m_DmgRadius), 10, PROPF_ROUNDDOWN, 0.0f, 1024.0f),
	SendPropInt(SEND_MEMBER(m_bIsLive), 1, PROPF_UNSIGNED), SendPropEHandle(SEND_MEMBER(m_hThrower)),
	SendPropVector(SEND_MEMBER(m_vecVelocity), 0, PROPF_NOSCALE),
	SendPropInt(SEND_MEMBER(m_fFlags), 9, PROPF_UNSIGNED, SendProxy_CropFlagsToPlayerFlagBitsLength),
	SendPropTime(SEND_MEMBER(m_flNextAttack)), SEND_TABLE_END()

		CBaseGrenade::CBaseGrenade()
{
	m_bSimulatedEveryTick = true;
}

DATA_PRED_BEGIN(CBaseGrenade)
DATA_PRED_NETWORKED_FIELD(FIELD_EHANDLE, m_hThrower)
DATA_PRED_NETWORKED_FIELD(FIELD_BOOLEAN, m_bIsLive)
DATA_PRED_NETWORKED_FIELD(FIELD_FLOAT, m_DmgRadius)
DATA_PRED_NETWORKED_FIELD(FIELD_FLOAT, m_flDamage)
DATA_PRED_NETWORKED_FIELD(FIELD_VECTOR, m_vecVelocity)
DATA_PRED_NETWORKED_FIELD(FIELD_FLOAT, m_flNextAttack)
DATA_PRED_END()

void CBaseGrenade::Precache()
{
	BaseClass::Precache();
	PrecacheScriptSound("BaseGrenade.Explode");
}

void CBaseGrenade::Use(CBaseEntity* activator, CBaseEntity* caller, UseMode useType, float value)
{
	// Only a toggle from a player picks the grenade up. Other use types, and activators that are
	// null or not players, take the base class path.
	if (useType == USEMODE_TOGGLE && activator && activator->IsPlayer())
	{
		ToBasePlayer(activator)->PickupObject(this, true);
		return;
	}
	BaseClass::Use(activator, caller, useType, value);
}

void CBaseGrenade::SetDamageRadius(float radius)
{
	// The comparison keeps a repeated value from marking the entity as changed and costing a
	// network update.
	if (m_DmgRadius != radius)
	{
		m_DmgRadius = radius;
		NetworkStateChanged();
	}
}

void CBaseGrenade::SetDamage(float damage)
{
	if (m_flDamage != damage)
	{
		m_flDamage = damage;
		NetworkStateChanged();
	}
}

// The thrower handle reads as null once that entity is gone, and then the owner stands in,
// provided it is a combat character. The result can still be null. Explode and the knock in
// BounceTouch read m_hThrower directly, so the owner is not credited with their damage.
CBaseCombatCharacter* CBaseGrenade::GetThrower()
{
	if (CBaseCombatCharacter* thrower = m_hThrower.Get())
		return thrower;
	CBaseEntity* owner = GetOwnerEntity();
	return owner ? owner->GetCombatCharacter() : nullptr;
}

void CBaseGrenade::SetThrower(CBaseCombatCharacter* thrower)
{
	if (m_hThrower.Get() != thrower)
	{
		m_hThrower = thrower;
		NetworkStateChanged();
	}
}

// --- the blast ---------------------------------------------------------------------------------

void CBaseGrenade::Explode(TraceResult* trace, int damageType)
{
	// The grenade stops being solid and damageable before RadiusDamage runs, so a kind that can be
	// shot in flight is not hurt by its own blast.
	m_ModelName = STRING_NONE;
	UpdateTransmitState();
	AddSolidFlags(SOLIDF_NOT_SOLID);
	m_takedamage = DAMAGEABLE_NO;

	// On a hit the grenade is moved 0.6 units off the surface, so the blast does not start inside
	// it. With a floor at height 0 the origin ends at height 0.6. Without a hit it stays where it
	// was.
	bool hit = trace->fraction != 1.0f;
	if (hit)
		SetLocalOrigin(trace->endpos + trace->plane.normal * 0.6f);
	// Read after the move, because the water test, the effect, the combat sound and the damage all
	// use this one point.
	Vector origin = GetAbsOrigin();
	bool underWater = enginetrace && (enginetrace->GetPointContents(origin, nullptr) & kWaterContents) != 0;

	CPASFilter filter(origin);
	const int sprite = underWater ? g_sModelIndexWExplosion : g_sModelIndexFireball;
	g_pTempEntsSystem->Explosion(filter, -1.0f, &origin, sprite, m_DmgRadius * 0.03f, 25, 0,
								 static_cast<int>(m_DmgRadius), static_cast<int>(m_flDamage),
								 hit ? &trace->plane.normal : nullptr, HitMaterial(*trace));

	CSoundEnt::InsertSound(SOUND_COMBAT, origin, 1024, 3.0f);

	// The reported position is where the thrower stands now, separate from the blast origin passed
	// beside it. It falls back to the zero vector when the thrower is gone.
	CBaseEntity* thrower = m_hThrower.Get();
	Vector reported = thrower ? thrower->GetAbsOrigin() : Vector(0.0f, 0.0f, 0.0f);
	CTakeDamageInfo info(this, thrower, GetBlastForce(), origin, m_flDamage, damageType, 0, &reported);
	RadiusDamage(info, origin, m_DmgRadius, 0, nullptr);

	if (hit)
	{
		if (CBaseEntity* struck = TraceHitEntity(*trace))
			struck->DecalTrace(trace, "Scorch");
	}
	EmitSound("BaseGrenade.Explode");

	// Removal is left to a think because callers are still running on this object: Detonate reads
	// the origin and shake values after Explode returns, and touch callbacks are still on the
	// stack. Until then the grenade is hidden and stopped, and the cleared touch prevents a second
	// blast.
	SetThink(&CBaseEntity::SUB_Remove);
	SetNextThink(Now());
	SetTouch(nullptr);
	AddEffects(EFFECTF_NODRAW);
	SetAbsVelocity(vec3_origin);
}

void CBaseGrenade::Detonate()
{
	// The trace starts 8 units up, so a grenade lying on or slightly in the floor still finds it,
	// and reaches 24 units down. For an origin 4 units above a floor at 0 it runs from 12 to -20
	// and hits at fraction 12/32 = 0.375. Higher in the air it misses, and Explode then leaves no
	// scorch mark.
	Vector origin = GetAbsOrigin();
	TraceResult trace;
	UTIL_TraceLine(origin + Vector(0.0f, 0.0f, 8.0f), origin + Vector(0.0f, 0.0f, -24.0f), kDetonateMask, this, 0,
				   &trace);
	Explode(&trace, DMG_BLAST);
	// An amplitude of zero turns the shake off. The origin is read again here, so the shake is
	// centred on the point Explode moved the grenade to.
	if (GetShakeAmplitude() != 0.0f)
		UTIL_ScreenShake(GetAbsOrigin(), GetShakeAmplitude(), 150.0f, 1.0f, GetShakeRadius(), SHAKE_START);
}

// --- callbacks ---------------------------------------------------------------------------------

bool CBaseGrenade::RemovedOutsideWorld()
{
	// A true result means the grenade is already marked for removal, so a think that gets it must
	// return without scheduling itself again.
	if (IsInWorld())
		return false;
	UTIL_Remove(this);
	return true;
}

bool CBaseGrenade::SlowInWater()
{
	if (GetWaterLevel() == 0)
		return false;
	// The halving happens once per call, so the drag depends on how often the calling think runs.
	// At 0.2 second intervals a speed of 800 becomes 400, then 200, apart from gravity.
	SetAbsVelocity(GetAbsVelocity() * 0.5f);
	return true;
}

// The danger is placed where the grenade would be after lead seconds in a straight line, ignoring
// gravity and bounces. At speed 600 with a lead of 0.5 that is 300 units ahead.
void CBaseGrenade::WarnAhead(float lead, int volume, float duration)
{
	CSoundEnt::InsertSound(SOUND_DANGER, GetAbsOrigin() + GetAbsVelocity() * lead, volume, duration, this);
}

void CBaseGrenade::Smoke()
{
	Vector origin = GetAbsOrigin();
	if (enginetrace && (enginetrace->GetPointContents(origin, nullptr) & kWaterContents))
		UTIL_Bubbles(origin - Vector(64.0f, 64.0f, 64.0f), origin + Vector(64.0f, 64.0f, 64.0f), 100);
	else
	{
		CPVSFilter filter(origin);
		g_pTempEntsSystem->Smoke(filter, 0.0f, &origin, g_sModelIndexSmoke, m_DmgRadius * 0.03f, 24);
	}
	// One puff is all this think makes: it hands over to removal instead of scheduling itself
	// again.
	SetThink(&CBaseEntity::SUB_Remove);
	SetNextThink(Now());
}

void CBaseGrenade::BounceTouch(CBaseEntity* other)
{
	// Triggers, volumes and the thrower are ignored entirely: no knock, no sound and no change of
	// playback rate. The owner counts as the thrower here when the handle is empty.
	if ((other->GetSolidFlags() & (SOLIDF_TRIGGER | SOLIDF_VOLUME_CONTENTS)) || other == GetThrower())
		return;

	float speed = GetAbsVelocity().Length();
	// The knock needs a target that can be hurt, a full second since the last one, and a speed
	// above 100, so a rolling grenade does no harm.
	if (other->m_takedamage != DAMAGEABLE_NO && m_flNextAttack < Now() && speed > 100.0f)
	{
		if (CBaseEntity* thrower = m_hThrower.Get())
		{
			// The knock of a hard throw, once a second at most.
			Vector forward;
			AnglesToForward(GetAbsAngles(), forward);
			TraceResult trace = GetTouchTrace();
			CTakeDamageInfo knock(this, thrower, 1.0f, DMG_CLUB);
			CalculateMeleeDamageForce(&knock, GetAbsVelocity(), GetAbsOrigin());
			// Trace attacks are only gathered into the shared multi-damage store, so it is emptied
			// before the attack to drop leftovers and applied afterwards to deal the damage.
			ClearMultiDamage();
			other->DispatchTraceAttack(knock, forward, &trace);
			ApplyMultiDamage();
		}
		// The one second wait starts even when the thrower is gone and no damage was dealt.
		NetworkSet(m_flNextAttack, Now() + 1.0f);
	}

	// The flag limits this warning to one per grenade, given when the bounce is slow enough to
	// settle. Its reach grows with the damage: 100 damage gives a volume of 250.
	if (!m_bHasWarnedAI && GrenadeBounceSettles(GetAbsVelocity()))
	{
		CSoundEnt::InsertSound(SOUND_DANGER, GetAbsOrigin(), static_cast<int>(m_flDamage * 2.5f), 0.3f, this);
		m_bHasWarnedAI = true;
	}
	// A grenade already resting on the ground keeps touching it, and would otherwise repeat the
	// bounce sound.
	if (!(GetFlags() & FL_ONGROUND))
		BounceSound();
	SetPlaybackRate(GrenadeBounceRate(speed));
}

void CBaseGrenade::SlideTouch(CBaseEntity* other)
{
	if (other == GetThrower())
		return;
	if (!(GetFlags() & FL_ONGROUND))
		BounceSound();
}

void CBaseGrenade::ExplodeTouch(CBaseEntity* other)
{
	// Things that are not solid are passed through, so the grenade flies on until it meets
	// something that can stop it.
	if (!other->IsSolid() || (other->GetSolidFlags() & SOLIDF_NOT_SOLID))
		return;
	ExplodeAlongFlight();
}

void CBaseGrenade::ExplodeAlongFlight()
{
	Vector direction = GetAbsVelocity();
	NormalizeVector(direction);
	Vector origin = GetAbsOrigin();
	TraceResult trace;
	// The line runs from 32 units behind to 32 ahead along the flight, so the touched surface is
	// found whether the origin has stopped short of it or slightly past it. Explode needs that hit
	// for its surface normal and scorch mark.
	UTIL_TraceLine(origin - direction * 32.0f, origin + direction * 32.0f, kTouchMask, this, 0, &trace);
	Explode(&trace, DMG_BLAST);
}

void CBaseGrenade::DetonateUse(CBaseEntity*, CBaseEntity*, UseMode, float)
{
	// The blast is put off to a think, so it does not run inside the use call.
	SetThink(&CBaseGrenade::Detonate);
	SetNextThink(Now());
}

void CBaseGrenade::PreDetonate()
{
	// The warning lasts 1.5 seconds, the same as the delay before Detonate, so it covers the whole
	// wait.
	CSoundEnt::InsertSound(SOUND_DANGER, GetAbsOrigin(), 400, 1.5f, this);
	SetThink(&CBaseGrenade::Detonate);
	SetNextThink(Now() + 1.5f);
}

void CBaseGrenade::DangerSoundThink()
{
	if (RemovedOutsideWorld())
		return;
	// The volume equals the speed, so a faster grenade warns from further away. Each warning lasts
	// 0.2 seconds, as long as the gap to the next think, which leaves no silence between them. It
	// is placed before SlowInWater halves the velocity.
	WarnAhead(0.5f, static_cast<int>(GetAbsVelocity().Length()), 0.2f);
	SetNextThink(Now() + 0.2f);
	SlowInWater();
}

void CBaseGrenade::TumbleThink()
{
	if (RemovedOutsideWorld())
		return;
	if (GetStudioHeader()) // a grenade whose model is missing has nothing to play
		StudioFrameAdvance();
	SetNextThink(Now() + 0.1f);
	// During the last second the time left serves as the lead, so the warning sits where the blast
	// is expected. With 0.6 seconds left at speed 200 it is 120 units ahead.
	if (m_flDetonateTime - 1.0f < Now())
		WarnAhead(m_flDetonateTime - Now(), 400, 0.1f);
	// Only the function is swapped; the think time set above stays, so the blast follows 0.1
	// seconds later. With a detonation time of 10.0 and a think at 10.05, Detonate runs at about
	// 10.15.
	if (m_flDetonateTime <= Now())
		SetThink(&CBaseGrenade::Detonate);
	if (SlowInWater())
		SetPlaybackRate(0.2f);
}

// --- the three kinds ---------------------------------------------------------------------------

void CBaseGrenadeConcussion::Precache()
{
	BaseClass::Precache();
	PrecacheModel("models/weapons/w_grenade.mdl");
	PrecacheModel(kTwinkleSprite);
}

void CBaseGrenadeConcussion::Spawn()
{
	Precache();
	SpawnPointSized(this);
	SetThink(&CBaseGrenadeConcussion::FallThink);
	SetNextThink(AtOnce());
	// This touch handler has no solidity test, unlike ExplodeTouch, so the first touch reported
	// sets the grenade off.
	SetTouch(&CBaseGrenadeConcussion::ExplodeConcussion);
	NetworkSet(m_flDamage, 80.0f);
	NetworkSet(m_nRenderFX, kDrawFxGlow);
	SetRenderColorRGB(200, 200, 20);
	NetworkSet(m_clrRender.a, 255);
	m_takedamage = DAMAGEABLE_YES;
	SpawnTumbling(this);
}

void CBaseGrenadeConcussion::FallThink()
{
	if (RemovedOutsideWorld())
		return;
	WarnAhead(0.5f, static_cast<int>(GetAbsVelocity().Length()), 0.2f);
	// The gap is at most 0.1 seconds while each warning lasts 0.2, so warnings overlap. The random
	// spacing also keeps the sparkles from looking regular.
	SetNextThink(Now() + EngineRandomFloat(0.05f, 0.1f));
	SlowInWater();
	Vector position = GetAbsOrigin() + EngineRandomVector(Vector(-4.0f, -4.0f, -4.0f), Vector(4.0f, 4.0f, 4.0f));
	CPVSFilter filter(GetAbsOrigin());
	// The model was loaded in Precache, so this call just returns its index, which the sprite
	// effect takes in place of a name.
	g_pTempEntsSystem->Sprite(filter, 0.0f, &position, PrecacheModel(kTwinkleSprite), EngineRandomFloat(0.5f, 0.8f), 200);
}

void CBaseGrenadeConcussion::ExplodeConcussion(CBaseEntity*) { ExplodeAlongFlight(); }

void CBaseGrenadeContact::Precache()
{
	BaseClass::Precache();
	PrecacheModel("models/weapons/w_grenade.mdl");
}

void CBaseGrenadeContact::Spawn()
{
	Precache();
	SpawnPointSized(this);
	SetThink(&CBaseGrenade::DangerSoundThink);
	SetNextThink(AtOnce());
	SetTouch(&CBaseGrenade::ExplodeTouch);
	ConVar* damage = SkillGrenadeDamage();
	// Without the skill convar the damage is 0: the grenade still explodes and makes its effects,
	// but has no damage to deal.
	NetworkSet(m_flDamage, damage ? damage->GetFloat() : 0.0f);
	m_takedamage = DAMAGEABLE_YES;
	m_iszBounceSound = STRING_NONE;
	SpawnTumbling(this);
}

void CBaseGrenadeTimed::Precache()
{
	BaseClass::Precache();
	PrecacheModel("models/weapons/w_grenade.mdl");
}

void CBaseGrenadeTimed::Spawn()
{
	Precache();
	SpawnFlying(this);
	SetModel("models/Weapons/w_grenade.mdl");
	// This kind has an 8 unit cube for a body instead of a point, since it bounces and comes to
	// rest rather than going off on touch.
	UTIL_SetSize(this, Vector(-4.0f, -4.0f, -4.0f), Vector(4.0f, 4.0f, 4.0f));
	SetTouch(&CBaseGrenade::BounceTouch);
	// The detonation time must be set before Spawn, because the choice of first think below reads
	// it. That first think is TumbleThink even when the time has already passed, and it then hands
	// over to Detonate.
	SetThink(&CBaseGrenade::TumbleThink);
	// Too close to its time for a tumble: it stops and goes off at once.
	if (m_flDetonateTime - Now() < 0.1f)
	{
		SetNextThink(AtOnce());
		SetAbsVelocity(vec3_origin);
	}
	else
		SetNextThink(Now() + 0.1f);
	SetGravity(1.0f);
	SetFriction(0.8f);
	NetworkSet(m_flDamage, 100.0f);
	// Unlike the two kinds that go off on touch, this one cannot be damaged, so shooting it does
	// not affect its timer.
	m_takedamage = DAMAGEABLE_NO;
}

// The timed hand grenade.
#include "server/weapons/grenade_frag.h"

#include "brodel1/convar/convar.h"
#include "brodel1/math/mathlib.h"
#include "brodel1/math/collision.h"
#include "platform/engine/globalvars.h"
#include "platform/engine/physics_engine.h"
#include "platform/engine/istaticprops.h"
#include "server/effects/soundent.h"
#include "server/effects/sprite.h"
#include "server/entry/entityfactory.h"
#include "server/entry/engine_interfaces.h"
#include "server/entry/server_clock.h"
#include "server/entry/util.h"
#include "server/player/gamerules.h"
#include "shared/gameplay/takedamageinfo.h"

namespace
{
// Runs a hand grenade from throw to blast. CreateFragGrenade creates the entity, sets its fuse,
// adds the throw velocity and names the thrower. From then on two paths work side by side:
// DelayThink watches the clock, warns NPCs, blips and detonates, while VPhysicsUpdate fakes a weak
// bounce off entities that the grenade's debris collision group passes through.
// CTraceFilterCollisionGroupDelta picks out those entities for the bounce trace.
ConVar sk_plr_dmg_fraggrenade("sk_plr_dmg_fraggrenade", "0");
ConVar sk_npc_dmg_fraggrenade("sk_npc_dmg_fraggrenade", "0");
ConVar sk_fraggrenade_radius("sk_fraggrenade_radius", "0");

const char* const kGrenadeFragModel = "models/Weapons/w_grenade.mdl";
const char* const kBlip = "Grenade.Blip";
const char* const kGlowSprite = "sprites/redglow1.vmt";
const char* const kTrailSprite = "sprites/bluelaser1.vmt";
constexpr int kCollisionGroupDebris = 11;
constexpr float kGrenadeFragThinkInterval = 0.1f;
constexpr float kWarnLead = 1.5f;
constexpr int kRenderModeGlow = 3;
constexpr int kRenderModeAdditive = 5;
constexpr int kRenderFxNoDissipation = 14;
// Solid, monsters and hitboxes: what a moving grenade may run into.
constexpr unsigned int kFlightMask = 0x42000001;
} // namespace

QV_ENTITY_FACTORY(npc_grenade_frag, CGrenadeFrag);
QV_PRECACHE_AT_LEVEL_START(npc_grenade_frag);

// What a saved game carries for this class. DelayThink has to be registered, or a loaded grenade
// could not resume its fuse.
DATA_BEGIN(CGrenadeFrag)
DATA_FIELD(m_pMainGlow, FIELD_EHANDLE)
DATA_FIELD(m_pGlowTrail, FIELD_EHANDLE)
DATA_FIELD(m_flNextBlipTime, FIELD_TIME)
DATA_FIELD(m_inSolid, FIELD_BOOLEAN)
DATA_THINKFUNC(DelayThink)
DATA_END()

void CGrenadeFrag::Precache()
{
	PrecacheModel(kGrenadeFragModel);
	PrecacheScriptSound(kBlip);
	PrecacheModel(kGlowSprite);
	PrecacheModel(kTrailSprite);
	BaseClass::Precache();
}

// Sets no think, so no fuse burns until SetFuseTimes runs.
void CGrenadeFrag::Spawn()
{
	Precache();
	SetModel(kGrenadeFragModel);

	CBaseEntity* owner = GetOwnerEntity();
	// Depends on the owner, since SetThrower is called only after spawning; a grenade without an
	// owner gets the NPC damage. The value is read once, so later convar changes miss grenades
	// already thrown.
	NetworkSet(m_flDamage, (owner && owner->IsPlayer()) ? sk_plr_dmg_fraggrenade.GetFloat() : sk_npc_dmg_fraggrenade.GetFloat());
	NetworkSet(m_DmgRadius, sk_fraggrenade_radius.GetFloat());

	m_takedamage = DAMAGEABLE_YES;
	SetHealth(1);
	UTIL_SetSize(this, Vector(-4.0f, -4.0f, -4.0f), Vector(4.0f, 4.0f, 4.0f));
	SetCollisionGroup(kCollisionGroupDebris);
	// The physics box is built from the bounds, so the size has to be set before this.
	CreateVPhysics();
	CreateEffects();
	EmitSound(kBlip);
	m_flNextBlipTime = Now() + 1.0f;
	AddSolidFlags(SOLIDF_NOT_STANDABLE);
	SetBlocksLineOfSight(false);
}

void CGrenadeFrag::OnRestore()
{
	CreateEffects();
	BaseClass::OnRestore();
}

// Called by Spawn and again after a load. Each handle is tested first, so a sprite that still
// exists is not doubled.
void CGrenadeFrag::CreateEffects()
{
	const int fuse = LookupAttachment("fuse");
	if (!m_pMainGlow.Get())
	{
		CSprite* glow = CSprite::SpriteCreate(kGlowSprite, GetLocalOrigin(), false);
		m_pMainGlow = glow;
		if (glow)
		{
			glow->SetAttachment(this, fuse);
			glow->SetTransparency(kRenderModeGlow, 255, 255, 255, 200, kRenderFxNoDissipation);
			glow->SetScale(0.2f);
			glow->SetGlowProxySize(4.0f);
		}
	}
	if (!m_pGlowTrail.Get())
	{
		CSpriteTrail* trail = CSpriteTrail::SpriteTrailCreate(kTrailSprite, GetLocalOrigin(), false);
		m_pGlowTrail = trail;
		if (trail)
		{
			trail->SetAttachment(this, fuse);
			trail->SetTransparency(kRenderModeAdditive, 255, 0, 0, 255, 0);
			trail->SetStartWidth(8.0f);
			trail->SetEndWidth(1.0f);
			trail->SetLifeTime(0.5f);
		}
	}
}

bool CGrenadeFrag::CreateVPhysics()
{
	// The last argument creates the body awake, so it moves at once.
	VPhysicsInitNormal(SHAPE_BBOX, 0, false);
	return true;
}

void CGrenadeFrag::SetFuseTimes(float detonateDelay, float warnDelay)
{
	m_flDetonateTime = Now() + detonateDelay;
	m_flWarnAITime = Now() + warnDelay;
	SetThink(&CGrenadeFrag::DelayThink);
	SetNextThink(Now());
}

void CGrenadeFrag::DelayThink()
{
	// Tested every 0.1 s, so the blast may come up to about one think late. No further think is
	// scheduled after it.
	if (Now() > m_flDetonateTime)
	{
		Detonate();
		return;
	}
	if (!m_bHasWarnedAI && Now() >= m_flWarnAITime)
	{
		CSoundEnt::InsertSound(SOUND_DANGER, GetAbsOrigin(), 400, 1.5f, this);
		m_bHasWarnedAI = true;
	}
	if (Now() > m_flNextBlipTime)
	{
		EmitSound(kBlip);
		// Once NPCs are warned the gap drops from 1 s to 0.3 s, but a blip already scheduled keeps
		// its time.
		m_flNextBlipTime = Now() + (m_bHasWarnedAI ? 0.3f : 1.0f);
	}
	SetNextThink(Now() + kGrenadeFragThinkInterval);
}

int CGrenadeFrag::OnTakeDamage(const CTakeDamageInfo& info)
{
	// Anything shoves it; only a blast or fire can set it off.
	VPhysicsTakeDamage(info);
	if (info.GetDamageType() & (DMG_BLAST | DMG_BURN))
		return BaseClass::OnTakeDamage(info);
	// Other damage has given its push and costs no health.
	return 0;
}

void CGrenadeFrag::VPhysicsUpdate(IPhysicsObject* physics)
{
	BaseClass::VPhysicsUpdate(physics);
	Vector velocity;
	Vector angularVelocity;
	physics->GetVelocity(&velocity, &angularVelocity);

	const Vector start = GetAbsOrigin();
	CTraceFilterCollisionGroupDelta filter(this, GetCollisionGroup(), 0);
	TraceResult trace;
	// Looks one frame ahead: at 600 units/s and a 0.015 s frame, 9 units.
	UTIL_TraceLine(start, start + velocity * g_engineGlobals->frametime, kFlightMask, &filter, &trace);

	if (trace.startsolid)
	{
		// Once: pushing it back every frame would shake it in place.
		if (!m_inSolid)
		{
			velocity *= -0.2f;
			physics->SetVelocity(&velocity, nullptr);
		}
		m_inSolid = true;
		return;
	}
	m_inSolid = false;
	if (trace.fraction == 1.0f && !trace.allsolid)
		return;

	if (CBaseEntity* hit = TraceHitEntity(trace))
	{
		Vector direction = velocity;
		const float speed = NormalizeVector(direction);
		CTakeDamageInfo info(this, GetThrower(), direction * speed, GetAbsOrigin(), 0.1f, DMG_CRUSH);
		hit->TakeDamage(info);
	}
	const Vector& normal = trace.plane.normal;
	// Mirrors the velocity in the surface and keeps a fifth. For example (400, 100, 0) against
	// normal (-1, 0, 0) becomes (-400, 100, 0), then (-80, 20, 0).
	velocity = (velocity - normal * (2.0f * DotProduct(velocity, normal))) * 0.2f;
	angularVelocity *= -0.5f;
	physics->SetVelocity(&velocity, &angularVelocity);
}

CBaseGrenade* CreateFragGrenade(const Vector& position, const QAngle& angles, const Vector& velocity,
								const Vector& angularImpulse, CBaseCombatCharacter* owner, float timer)
{
	CGrenadeFrag* grenade =
		dynamic_cast<CGrenadeFrag*>(CBaseEntity::Create("npc_grenade_frag", position, angles, owner));
	if (!grenade)
		return nullptr;
	// A 3 s timer warns after 1.5 s. With a timer below 1.5 s the warning time is already past, so
	// the first think warns.
	grenade->SetFuseTimes(timer, timer - kWarnLead);
	if (IPhysicsObject* physics = grenade->VPhysicsGetObject())
	{
		Vector linear = velocity;
		Vector angular = angularImpulse;
		physics->AddVelocity(&linear, &angular);
	}
	grenade->SetThrower(owner ? owner->GetCombatCharacter() : nullptr);
	// Must follow Create, because Spawn sets DAMAGEABLE_YES.
	grenade->m_takedamage = DAMAGEABLE_EVENTS_ONLY;
	return grenade;
}

bool CTraceFilterCollisionGroupDelta::ShouldHitEntity(IHandleEntity* handle, int contentsMask)
{
	if (!UTIL_PassEntityFilter(handle, m_pPassEnt))
		return false;
	// Static props are not CBaseEntity objects, so they must be dropped before the conversion
	// below.
	if (staticpropmgr && staticpropmgr->IsStaticProp(handle))
		return false;
	CBaseEntity* entity = UTIL_EntityFromHandle(handle);
	if (!entity)
		return false;
	if (!g_gameRules)
		return false;
	const int group = entity->GetCollisionGroup();
	// Entities that both groups collide with are left out: the physics engine already bounces the
	// grenade off them.
	return !g_gameRules->ShouldCollide(m_previousGroup, group) && g_gameRules->ShouldCollide(m_newGroup, group);
}

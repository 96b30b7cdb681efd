// Fires: heat, growth, spreading and damage, their drawn effects, the fire
// sources and sensors, and the fire system other code starts fires with.
#include "server/effects/fire.h"

#include <cmath>
#include <cstdio>

#include "brodel1/convar/convar.h"
#include "brodel1/math/collision.h"
#include "brodel1/math/mathlib.h"
#include "platform/brodel0/profile.h"
#include "platform/engine/globalvars.h"
#include "platform/engine/spatial_partition.h"
#include "server/entity/variant.h"
#include "server/entry/createentity.h"
#include "server/entry/debugoverlay.h"
#include "server/entry/engine_interfaces.h"
#include "server/entry/entityfactory.h"
#include "server/entry/server_clock.h"
#include "server/entry/takedamageinfo.h"
#include "server/entry/util.h"
#include "server/entry/util_trace.h"
#include "server/entry/util_world.h"

EXTERN_SEND_TABLE(DT_BaseEntity);

// Upper limit of the heat a doused fire can soak up before it takes again; Extinguish applies it.
ConVar fire_maxabsorb("fire_maxabsorb", "50");
// Soaking capacity used up by one unit of heat: at 3, a capacity of 6 swallows 2 units of heat.
ConVar fire_absorbrate("fire_absorbrate", "3");
ConVar fire_extscale("fire_extscale", "12");
// Soaking capacity gained for each unit of heat that Extinguish takes away.
ConVar fire_extabsorb("fire_extabsorb", "5");
ConVar fire_heatscale("fire_heatscale", "1.0");
// Applies to heat from outside on a fire that already burns; a fire's own growth and an unlit fire
// take heat in full.
ConVar fire_incomingheatscale("fire_incomingheatscale", "0.1");
ConVar fire_dmgscale("fire_dmgscale", "0.1");
ConVar fire_dmgbase("fire_dmgbase", "1");
ConVar fire_growthrate("fire_growthrate", "1.0");
// Both the time between damage passes and a factor on the damage, so a longer interval hits less
// often but harder.
ConVar fire_dmginterval("fire_dmginterval", "1.0");

namespace
{
// Now, for a think; at the level's very start the first tick, as a think due at tick 0 never runs.
float AtOnce()
{
	const float tick = g_engineGlobals ? g_engineGlobals->interval_per_tick : 0.015f;
	return Now() > tick ? Now() : tick;
}

constexpr unsigned int kFireTraceMask = 0x4003;
constexpr unsigned int kFireSolidMask = 0x200400B;
constexpr int kMaxNeighbourFires = 16;
constexpr int kMaxEntitiesInBox = 256;
constexpr int kMaxFiresHeated = 32;
constexpr int kMaxFiresNearby = 128;
constexpr float kNewFireTestRadius = 16.0f;
constexpr int kDamagePlasma = 0x1000000;

// Fires the partition lists inside a sphere, only burning ones when asked.
class CFireSphere : public IPartitionEnumerator
{
public:
	CFireSphere(CFire** list, int capacity, bool onlyBurning, const Vector& centre, float radius)
		: m_list(list), m_capacity(capacity), m_onlyBurning(onlyBurning), m_centre(centre),
		  m_radiusSqr(radius * radius)
	{
	}
	// Keeps an entity only if it is a fire, burns when that is asked for, and has its origin
	// strictly inside the sphere; a fire at exactly the radius is left out.
	IterationReply EnumElement(IHandleEntity* handle) override
	{
		CBaseEntity* entity = UTIL_EntityFromHandle(handle);
		// A map's "classname" key renames any entity, so the name alone does not make a fire.
		auto* fire = entity && entity->ClassMatches("env_fire") ? dynamic_cast<CFire*>(entity) : nullptr;
		if (!fire)
			return ITERATION_CONTINUE;
		if (m_onlyBurning && !fire->IsBurning())
			return ITERATION_CONTINUE;
		// The partition goes by bounds, so it can offer a fire whose box touches the sphere while
		// its origin lies outside.
		if ((fire->GetAbsOrigin() - m_centre).LengthSqr() >= m_radiusSqr)
			return ITERATION_CONTINUE;
		// Stops at the first match that no longer fits, so the count never passes the capacity.
		// With a capacity of one the search becomes a plain test for any fire.
		if (m_count >= m_capacity)
			return ITERATION_STOP;
		m_list[m_count++] = fire;
		return ITERATION_CONTINUE;
	}
	int Count() const { return m_count; }

private:
	CFire** m_list;
	int m_capacity;
	bool m_onlyBurning;
	Vector m_centre;
	float m_radiusSqr;
	int m_count = 0;
};

// A natural fire fits anywhere. Other types need room for a box 40 units square and 20 high, swept
// up a mere 0.1 units so that the trace in effect tests the spot itself.
bool FireSystem_PositionBlocked(const Vector& position, int fireType)
{
	if (fireType == FIRE_NATURAL)
		return false;
	TraceResult trace;
	UTIL_TraceHull(position, position + Vector(0, 0, 0.1f), Vector(-20, -20, 0), Vector(20, 20, 20), kFireSolidMask,
				   static_cast<const IHandleEntity*>(nullptr), 0, &trace);
	return trace.fraction != 1.0f || trace.startsolid;
}

// Changes the position only when it returns true after a side step; in the other cases the
// caller's value is untouched.
bool FireSystem_PickFirePosition(Vector& position, float testRadius, int fireType, int flags)
{
	// A burning fire close by refuses the spot outright, before any side step is tried, so the
	// caller can feed that fire instead.
	if (!FireSystem_NoBurningFireNear(position, testRadius))
		return false;
	if (!(flags & SF_FIRE_DONT_DROP))
	{
		// The ground must be part of the world and begin within 24 units below. The trace only
		// judges the spot: the position is not lowered to the point it hit.
		TraceResult trace;
		UTIL_TraceLine(position + Vector(0, 0, 1), position - Vector(0, 0, 24), kFireSolidMask,
					   static_cast<const IHandleEntity*>(nullptr), 0, &trace);
		if (trace.allsolid || trace.startsolid || trace.fraction == 1.0f || !trace.DidHitWorld())
			return false;
	}
	if (!FireSystem_PositionBlocked(position, fireType))
		return true;
	// A plasma fire against a wall may sit one short step away, never further.
	const Vector offsets[] = {{10, 0, 0}, {10, 10, 0}, {10, -10, 0}, {-10, -10, 0}};
	// Natural fires never get this far, as nothing blocks them. The first free candidate wins, at
	// most about 14 units away.
	for (const Vector& offset : offsets)
	{
		const Vector candidate = position + offset;
		if (FireSystem_NoBurningFireNear(candidate, testRadius) && !FireSystem_PositionBlocked(candidate, fireType))
		{
			position = candidate;
			return true;
		}
	}
	return false;
}
} // namespace

// --- the drawn effects --------------------------------------------------------------------------

DATA_BEGIN(CBaseFire)
DATA_FIELD(m_flStartScale, FIELD_FLOAT)
DATA_FIELD(m_flScale, FIELD_FLOAT)
DATA_FIELD(m_flScaleTime, FIELD_TIME)
DATA_FIELD(m_nFlags, FIELD_INTEGER)
DATA_END()

void CBaseFire::SetScale(float startScale, float endScale, float time)
{
	NetworkSet(m_flStartScale, startScale);
	NetworkSet(m_flScale, endScale);
	NetworkSet(m_flScaleTime, time);
}

// Leaves the start scale as it was, unlike the overload above. A burning fire uses this one to
// move its effect to a new strength.
void CBaseFire::SetScale(float endScale, float time)
{
	NetworkSet(m_flScale, endScale);
	NetworkSet(m_flScaleTime, time);
}

CFireSmoke::CFireSmoke()
{
	AddEFlags(EFLAG_FORCE_CHECK_TRANSMIT);
	UpdateTransmitState();
}

void CFireSmoke::Precache() { NetworkSet(m_nFlameModelIndex, PrecacheModel("sprites/fire1.vmt")); }

DATA_BEGIN(CFireSmoke)
DATA_FIELD(m_flStartScale, FIELD_FLOAT)
DATA_FIELD(m_flScale, FIELD_FLOAT)
DATA_FIELD(m_flScaleTime, FIELD_FLOAT)
DATA_FIELD(m_nFlags, FIELD_INTEGER)
DATA_FIELD(m_nFlameModelIndex, FIELD_INTEGER)
DATA_END()

QV_SERVER_CLASS_IMPL(CFireSmoke, DT_FireSmoke)
SEND_TABLE_BEGIN(CFireSmoke, DT_FireSmoke)
SendPropDataTable("baseclass", 0, &REFERENCE_SEND_TABLE(DT_BaseEntity)),
	SendPropFloat(SEND_MEMBER(m_flStartScale), 0, PROPF_NOSCALE),
	SendPropFloat(SEND_MEMBER(m_flScale), 0, PROPF_NOSCALE), SendPropFloat(SEND_MEMBER(m_flScaleTime), 0, PROPF_NOSCALE),
	SendPropInt(SEND_MEMBER(m_nFlags), 8, PROPF_UNSIGNED), SendPropInt(SEND_MEMBER(m_nFlameModelIndex), 11, 0),
	SEND_TABLE_END()

QV_ENTITY_FACTORY(_firesmoke, CFireSmoke);

// The model indexes are not in the data table below, so the constructor fills them in, for a
// restored entity as well as a new one.
CPlasma::CPlasma()
{
	m_nPlasmaModelIndex = PrecacheModel("sprites/plasma1.vmt");
	m_nPlasmaModelIndex2 = m_nPlasmaModelIndex;
	m_nGlowModelIndex = PrecacheModel("sprites/fire_floor.vmt");
}

void CPlasma::Precache()
{
	PrecacheModel("sprites/plasma1.vmt");
	PrecacheModel("sprites/fire_floor.vmt");
}

DATA_BEGIN(CPlasma)
DATA_FIELD(m_flScale, FIELD_FLOAT)
DATA_FIELD(m_flScaleTime, FIELD_FLOAT)
DATA_FIELD(m_nFlags, FIELD_INTEGER)
DATA_END()

QV_SERVER_CLASS_IMPL(CPlasma, DT_Plasma)
SEND_TABLE_BEGIN(CPlasma, DT_Plasma)
SendPropDataTable("baseclass", 0, &REFERENCE_SEND_TABLE(DT_BaseEntity)),
	SendPropFloat(SEND_MEMBER(m_flScale), 0, PROPF_NOSCALE), SendPropFloat(SEND_MEMBER(m_flScaleTime), 0, PROPF_NOSCALE),
	SendPropInt(SEND_MEMBER(m_nFlags), 8, PROPF_UNSIGNED), SendPropInt(SEND_MEMBER(m_nPlasmaModelIndex), 11, 0),
	SendPropInt(SEND_MEMBER(m_nPlasmaModelIndex2), 11, 0), SendPropInt(SEND_MEMBER(m_nGlowModelIndex), 11, 0),
	SEND_TABLE_END()

QV_ENTITY_FACTORY(_plasma, CPlasma);

// --- env_fire -----------------------------------------------------------------------------------

DATA_BEGIN(CFire)
DATA_FIELD(m_hEffect, FIELD_EHANDLE)
DATA_FIELD(m_hOwner, FIELD_EHANDLE)
DATA_KEYFIELD(m_nFireType, FIELD_INTEGER, "firetype")
DATA_FIELD(m_flFuel, FIELD_FLOAT)
DATA_FIELD(m_flDamageTime, FIELD_TIME)
DATA_FIELD(m_lastDamage, FIELD_TIME)
DATA_KEYFIELD(m_flFireSize, FIELD_FLOAT, "firesize")
DATA_KEYFIELD(m_flHeatLevel, FIELD_FLOAT, "ignitionpoint")
DATA_FIELD(m_flHeatAbsorb, FIELD_FLOAT)
DATA_KEYFIELD(m_flDamageScale, FIELD_FLOAT, "damagescale")
DATA_FIELD(m_flMaxHeat, FIELD_FLOAT)
DATA_KEYFIELD(m_flAttackTime, FIELD_FLOAT, "fireattack")
DATA_FIELD(m_bEnabled, FIELD_BOOLEAN)
DATA_KEYFIELD(m_bStartDisabled, FIELD_BOOLEAN, "StartDisabled")
DATA_FIELD(m_bDidActivate, FIELD_BOOLEAN)
DATA_FUNCTION(BurnThink)
DATA_FUNCTION(GoOutThink)
DATA_INPUTFUNC(FIELD_VOID, "StartFire", InputStartFire)
DATA_INPUTFUNC(FIELD_INPUT, "Extinguish", InputExtinguish)
DATA_INPUTFUNC(FIELD_INPUT, "ExtinguishTemporary", InputExtinguishTemporary)
DATA_INPUTFUNC(FIELD_VOID, "Enable", InputEnable)
DATA_INPUTFUNC(FIELD_VOID, "Disable", InputDisable)
DATA_OUTPUT(m_OnIgnited, "OnIgnited")
DATA_OUTPUT(m_OnExtinguished, "OnExtinguished")
DATA_END()

QV_ENTITY_FACTORY(env_fire, CFire);

CFire::CFire()
{
	m_hEffect = nullptr;
	m_hOwner = nullptr;
}

// The effect entity's own assets depend on the fire type, so the type must be set before this
// runs.
void CFire::Precache()
{
	if (m_nFireType == FIRE_NATURAL)
		UTIL_PrecacheOther("_firesmoke");
	else if (m_nFireType == FIRE_PLASMA)
		UTIL_PrecacheOther("_plasma");
	PrecacheScriptSound("Fire.Plasma");
}

void CFire::Spawn()
{
	BaseClass::Spawn();
	Precache();
	SetTakeDamage(0);
	SetSolid(SHAPE_NONE);
	AddEffects(EFFECTF_NODRAW);
	ShrinkToOutSize();
	// The map's ignition point is the heat that must be soaked up before the fire takes.
	m_flHeatAbsorb = m_flHeatLevel * 0.05f;
	// The "ignitionpoint" key is stored in the heat level, so it has to be turned into soaking
	// capacity first and then cleared: 64 becomes a capacity of 3.2 and a cold fire. Left in
	// place, it would count as heat.
	m_flHeatLevel = 0.0f;
	// Comes after the heat is cleared, because SF_FIRE_START_FULL makes Setup fill it to the
	// maximum.
	Setup(GetAbsOrigin(), m_flFireSize, m_flAttackTime, m_flFuel, m_spawnflags, m_nFireType);
	if (m_bStartDisabled)
		Disable();
	else
		m_bEnabled = true;
}

// Lights a fire that starts on, at full heat, skipping both the soaking and the growth. The flag
// that it has run is saved, so a restored game does not light the fire a second time.
void CFire::Activate()
{
	BaseClass::Activate();
	if (!m_bDidActivate && (m_spawnflags & SF_FIRE_START_ON))
	{
		m_flHeatLevel = m_flMaxHeat;
		StartFire();
	}
	m_bDidActivate = true;
}

// The effect is an entity of its own and would not vanish with the fire's memory, so it is removed
// here, before the base class cleans up.
void CFire::UpdateOnRemove()
{
	StopSound("Fire.Plasma");
	RemoveEffect();
	BaseClass::UpdateOnRemove();
}

void CFire::ShrinkToOutSize() { SetCollisionBounds(Vector(-8, -8, 0), Vector(8, 8, 8)); }

// Sets the values a fire burns by without lighting it. Spawn, StartFire and FireSystem_StartFire
// each call it, so it can run several times on one fire.
void CFire::Setup(const Vector& position, float fireSize, float attackTime, float fuel, int flags, int fireType)
{
	m_flAttackTime = attackTime;
	NetworkSet(m_spawnflags, flags);
	m_nFireType = fireType;
	// Zero fuel means endless: Update counts down only a value other than zero. A fire with fuel
	// is also marked to be removed once it goes out.
	m_flFuel = (flags & SF_FIRE_INFINITE) ? 0.0f : fuel;
	if (m_flFuel != 0.0f)
		AddSpawnFlags(SF_FIRE_DIE_PERMANENT);
	// The position is in the world; a parented fire holds it in its parent's frame.
	Vector local = position;
	if (GetMoveParent())
	{
		Matrix3x4 parentToWorld;
		GetParentToWorldTransform(parentToWorld);
		MatrixInverseTransformPoint(position, parentToWorld, local);
	}
	UTIL_SetOrigin(this, local);
	SetSolid(SHAPE_NONE);
	m_flFireSize = fireSize;
	// Forgetting the shown level makes the next Update send the scale again for any heat other
	// than zero.
	m_flShownHeatLevel = 0.0f;
	// A quarter of the size: 128 gives a maximum heat of 32, and 256 gives 64.
	m_flMaxHeat = fireSize / 256.0f * 64.0f;
	if (flags & SF_FIRE_START_FULL)
		m_flHeatLevel = m_flMaxHeat;
}

// Needs Setup to have run, as it reads the size and the type. The effect is made before the first
// Update, which scales it.
void CFire::BeginBurning()
{
	const float size = m_flFireSize;
	// Half as wide as it is tall: a size of 128 gives a box 64 by 64 and 128 high.
	SetCollisionBounds(Vector(-size / 4, -size / 4, 0), Vector(size / 4, size / 4, size));
	CreateEffect(m_nFireType, size / 256.0f);
	m_OnIgnited.FireOutput(this, this);
	// The think and its time are set before Update, because Update may find the fuel spent and put
	// GoOutThink with its own time in their place.
	SetThink(&CFire::BurnThink);
	// Zero lies in the past, so the first Update already deals damage.
	m_flDamageTime = 0.0f;
	SetNextThink(Now() + 0.1f);
	Update(0.1f);
}

void CFire::StartFire()
{
	// An effect is there exactly while the fire is lit or dying down, so a second call does
	// nothing.
	if (m_hEffect.Get())
		return;
	Vector position = GetAbsOrigin();
	if (!(m_spawnflags & SF_FIRE_DONT_DROP))
	{
		TraceResult trace;
		UTIL_TraceLine(position, position - Vector(0, 0, 1024), kFireTraceMask, this, 0, &trace);
		position = trace.endpos;
	}
	// Lit by hand, the effect shows at once; the fire then keeps the flags it had,
	// so a placed fire that runs out of fuel stays where it was, ready to light again.
	const int savedFlags = m_spawnflags;
	AddSpawnFlags(SF_FIRE_START_ON);
	// The fuel comes from the entity's health, so each new lighting starts with a full supply
	// instead of what the last one left.
	Setup(position, m_flFireSize, m_flAttackTime, static_cast<float>(m_iHealth), m_spawnflags, m_nFireType);
	BeginBurning();
	// Must wait until BeginBurning is done, since CreateEffect reads SF_FIRE_START_ON. It also
	// takes back the SF_FIRE_DIE_PERMANENT that Setup adds for a fire with fuel, unless the fire
	// already had it.
	NetworkSet(m_spawnflags, savedFlags);
}

// Any type other than plasma gets the natural effect, and the stored type is rewritten to match,
// so Update later picks the right damage type.
void CFire::CreateEffect(int fireType, float)
{
	CBaseFire* effect = nullptr;
	if (fireType == FIRE_PLASMA)
	{
		auto* plasma = dynamic_cast<CPlasma*>(CreateEntityByName("_plasma"));
		if (plasma)
			plasma->SetSmoke(true);
		effect = plasma;
		m_nFireType = FIRE_PLASMA;
		SetTakeDamage(2);
		EmitSound("Fire.Plasma");
	}
	else
	{
		auto* smoke = dynamic_cast<CFireSmoke*>(CreateEntityByName("_firesmoke"));
		if (smoke)
		{
			smoke->SetSmoke(!(m_spawnflags & SF_FIRE_SMOKELESS));
			smoke->SetGlow(!(m_spawnflags & SF_FIRE_NO_GLOW));
		}
		effect = smoke;
		m_nFireType = FIRE_NATURAL;
		SetTakeDamage(2);
	}
	// Without an effect the fire still burns and hurts; the places that scale or remove the effect
	// check the handle first.
	if (!effect)
		return;
	// Placed in the world before it is parented, so the effect starts on the fire and then moves
	// with it.
	UTIL_SetOrigin(effect, GetAbsOrigin());
	DispatchSpawn(effect);
	effect->SetParent(this);
	// A fire started through FireSystem_StartFire gets an active effect only if the caller's flags
	// hold SF_FIRE_START_ON; StartFire adds the flag itself.
	effect->SetActive((m_spawnflags & SF_FIRE_START_ON) != 0);
	m_hEffect = effect;
}

// The cast relies on CreateEffect storing nothing but a CBaseFire in the handle. Clearing the
// handle is what lets StartFire light the fire again.
void CFire::RemoveEffect()
{
	if (auto* effect = static_cast<CBaseFire*>(m_hEffect.Get()))
	{
		effect->SetActive(false);
		UTIL_Remove(effect);
	}
	m_hEffect = nullptr;
}

// The one way heat gets in, from the fire itself, its neighbours, sources and the fire system.
// Heat first pays off the soaking capacity, the rest raises the level, and a cold fire that rises
// above zero is lit.
void CFire::AddHeat(float heat, bool selfHeat)
{
	if (!m_bEnabled)
		return;
	if (!selfHeat && IsBurning())
		heat *= fire_incomingheatscale.GetFloat();
	m_lastDamage = Now() + 0.5f;
	// Taken before the level changes. Lighting leads back here through Update's own heat, and by
	// then the level is above zero, so the fire is not lit twice.
	const bool wasOut = m_flHeatLevel <= 0.0f;
	if (m_flHeatAbsorb > 0.0f)
	{
		const float rate = fire_absorbrate.GetFloat();
		// With a capacity of 3.2 and a rate of 3, a heat of 1 is swallowed whole and leaves 0.2. A
		// heat of 2 uses up the capacity and about 0.93 gets through.
		if (m_flHeatAbsorb < heat * rate)
		{
			heat -= rate != 0.0f ? m_flHeatAbsorb / rate : heat;
			m_flHeatAbsorb = 0.0f;
		}
		else
		{
			m_flHeatAbsorb -= heat * rate;
			heat = 0.0f;
		}
	}
	m_flHeatLevel += heat;
	// The effect test matters for a fire begun at zero heat by BeginBurning: its first own heat
	// lifts it above zero while it is already lit.
	if (wasOut && m_flHeatLevel > 0.0f && !m_hEffect.Get())
		StartFire();
	if (m_flHeatLevel > m_flMaxHeat)
		m_flHeatLevel = m_flMaxHeat;
}

// Takes heat away and makes the fire harder to light again. A fire that is already out still gains
// soaking capacity, but does not go out a second time.
void CFire::Extinguish(float heat)
{
	if (!m_bEnabled)
		return;
	m_lastDamage = Now() + 0.5f;
	const bool wasBurning = m_flHeatLevel > 0.0f;
	m_flHeatLevel -= heat;
	// Taking 12 units of heat would add 60 and is held at 50; at a rate of 3 the fire then
	// swallows nearly 17 units before it warms.
	m_flHeatAbsorb = std::fmin(m_flHeatAbsorb + heat * fire_extabsorb.GetFloat(), fire_maxabsorb.GetFloat());
	// Moves the growth time towards 0.3125 times the maximum heat. Update divides the maximum by
	// this time, so a fire doused for long grows by 3.2 a second whatever its size.
	m_flAttackTime = ApproachValue(m_flMaxHeat * 0.3125f, m_flAttackTime, FrameTime() * 2.0f);
	if (m_flHeatLevel <= 0.0f)
	{
		m_flHeatLevel = 0.0f;
		if (wasBurning)
			GoOut();
	}
}

void CFire::GoOut()
{
	m_OnExtinguished.FireOutput(this, this);
	RemoveEffect();
	// Leaves the level at zero or below. A fire doused to zero ends at -20 and needs more than 20
	// units on top of its soaking before it lights; one switched off at a heat of 32 ends at zero.
	m_flHeatLevel -= 20.0f;
	if (m_flHeatLevel > 0.0f)
		m_flHeatLevel = 0.0f;
	m_flShownHeatLevel = m_flHeatLevel;
	// Stops BurnThink; otherwise the fire's own growth would warm it up and light it again.
	SetThink(nullptr);
	SetNextThink(-1.0f);
	if (m_spawnflags & SF_FIRE_DIE_PERMANENT)
		UTIL_Remove(this);
	else
		ShrinkToOutSize();
}

// Takes the place of BurnThink, so the fire neither grows nor hurts while its effect shrinks. Even
// with zero seconds it goes out in its think, not inside this call.
void CFire::GoOutAfter(float seconds)
{
	if (auto* effect = static_cast<CBaseFire*>(m_hEffect.Get()))
		effect->SetScale(0.0f, seconds);
	SetThink(&CFire::GoOutThink);
	SetNextThink(Now() + seconds);
}

void CFire::GoOutThink() { GoOut(); }

void CFire::Disable()
{
	m_bEnabled = false;
	if (m_flHeatLevel > 0.0f)
		GoOut();
}

// The box is relative to the fire's origin and grows with the heat. A size of 128 at heat 16 of 32
// gives 32 units to each side and a height of 64. The sides never drop below 16, while the height
// has no such minimum.
bool CFire::GetFireBox(Vector& mins, Vector& maxs) const
{
	// A fire made without a size has no maximum: it has no box rather than a division by zero.
	if (m_flHeatLevel <= 0.0f || m_flMaxHeat <= 0.0f)
	{
		mins.Init(0, 0, 0);
		maxs.Init(0, 0, 0);
		return false;
	}
	const float scale = m_flHeatLevel / m_flMaxHeat;
	const float radius = std::fmax(scale * m_flFireSize * 0.5f, 16.0f);
	mins.Init(-radius, -radius, 0);
	maxs.Init(radius, radius, scale * m_flFireSize);
	return true;
}

void CFire::DrawDebugGeometryOverlays()
{
	constexpr int kOverlayBox = 0x4;
	if (m_debugOverlays & kOverlayBox)
	{
		const Vector& mins = CollisionProp()->OBBMins();
		const Vector& maxs = CollisionProp()->OBBMaxs();
		// The time lies half a second after the last heating or dousing, so the box and text show
		// only while something works on the fire. The number is the soaking capacity left, not the
		// heat level.
		if (m_lastDamage > Now() && m_flHeatAbsorb > 0.0f)
		{
			DebugOverlay_Box(GetAbsOrigin(), mins, maxs, 88, 255, 128, 0, 0.0f);
			char text[64];
			snprintf(text, sizeof(text), "Heat: %.1f", m_flHeatAbsorb);
			EntityText(1, text, 0.0f);
		}
		else if (!IsBurning())
		{
			DebugOverlay_Box(GetAbsOrigin(), mins, maxs, 88, 88, 128, 0, 0.0f);
		}
		Vector fireMins, fireMaxs;
		if (IsBurning() && GetFireBox(fireMins, fireMaxs))
			DebugOverlay_Box(GetAbsOrigin(), fireMins, fireMaxs, 128, 0, 0, 10, 0.0f);
	}
	BaseClass::DrawDebugGeometryOverlays();
}

// Books the next step first, so that Update can replace it when the fuel runs out.
void CFire::BurnThink()
{
	SetNextThink(Now() + 0.1f);
	Update(0.1f);
}

// One step of a burning fire: use fuel, grow, then pass heat to the fires around it and, when due,
// hurt other entities. The order matters, as the boxes and damage below use the level after
// growth.
void CFire::Update(float simTime)
{
	QV_PROFILE("CFire::Update");
	if (m_flFuel != 0.0f)
	{
		m_flFuel -= simTime;
		if (m_flFuel <= 0.0f)
		{
			GoOutAfter(1.0f);
			return;
		}
	}
	// Heat 64 counts as full strength, so a fire of size 256 at its maximum draws at scale 1.
	// Taken before this step's growth.
	const float strength = m_flHeatLevel / 64.0f;
	if (m_flHeatLevel != m_flShownHeatLevel)
	{
		m_flShownHeatLevel = m_flHeatLevel;
		if (auto* effect = static_cast<CBaseFire*>(m_hEffect.Get()))
			effect->SetScale(strength, 0.5f);
	}
	// Without a growth time the fire reaches its maximum in about one second.
	const float rate = m_flAttackTime > 0.0f ? m_flMaxHeat / m_flAttackTime : m_flMaxHeat;
	AddHeat(rate * fire_growthrate.GetFloat() * simTime, true);
	// Rises with the square of the heat: a level of 32 gives about 16, a level of 64 gives 64.
	const float outputHeat = strength * m_flHeatLevel;

	Vector fireMins, fireMaxs;
	GetFireBox(fireMins, fireMaxs);
	// Damage uses half the fire's box in every direction; the full box serves to find neighbours
	// and players.
	Vector damageMins = fireMins * 0.5f, damageMaxs = fireMaxs * 0.5f;
	const Vector origin = GetAbsOrigin();
	fireMins += origin;
	fireMaxs += origin;
	damageMins += origin;
	damageMaxs += origin;

	CBaseEntity* inBox[kMaxEntitiesInBox];
	const int count = UTIL_EntitiesInBox(inBox, kMaxEntitiesInBox, fireMins, fireMaxs, 0);

	bool damagePass = false;
	int damage = 0;
	if (m_flDamageTime <= Now())
	{
		damagePass = true;
		const float interval = fire_dmginterval.GetFloat();
		m_flDamageTime = Now() + interval;
		// With the default settings and a damage scale of 1, an output of 64 gives 0.1 x 64 + 1 =
		// 7.4, cut to 7.
		damage = static_cast<int>(
			(fire_dmgscale.GetFloat() * m_flDamageScale * outputHeat + fire_dmgbase.GetFloat()) * interval);
	}
	const int damageType = m_nFireType == FIRE_NATURAL ? DMG_BURN : kDamagePlasma;

	CFire* neighbours[kMaxNeighbourFires];
	int neighbourCount = 0;
	for (int i = 0; i < count && i < kMaxEntitiesInBox; ++i)
	{
		CBaseEntity* other = inBox[i];
		if (other == this)
			continue;
		// Comes before the damage tests, so neighbours are gathered on each step, not just on
		// damage passes.
		if (other->ClassMatches("env_fire"))
		{
			// Something a map renamed env_fire is passed over, neither a neighbour nor burnt.
			auto* neighbour = dynamic_cast<CFire*>(other);
			if (neighbour && neighbourCount < kMaxNeighbourFires)
				neighbours[neighbourCount++] = neighbour;
			continue;
		}
		if (other->GetTakeDamage() == 0 || !damagePass || damage == 0)
			continue;
		// A player is hurt anywhere in the full box; anything else must reach into the smaller
		// damage box.
		bool candidate = other->IsPlayer();
		if (!candidate)
		{
			Vector otherMins, otherMaxs;
			other->CollisionProp()->WorldSpaceAABB(&otherMins, &otherMaxs);
			candidate = BoxesOverlap(otherMins, otherMaxs, damageMins, damageMaxs);
		}
		if (!candidate)
			continue;
		TraceResult trace;
		// The target is left out of its own trace, so a full fraction means nothing stands between
		// the two centres.
		UTIL_TraceLine(WorldSpaceCenter(), other->WorldSpaceCenter(), kFireTraceMask, other, 0, &trace);
		if (trace.fraction == 1.0f && !trace.startsolid)
			other->TakeDamage(CTakeDamageInfo(this, this, static_cast<float>(damage), damageType));
	}
	// The output is shared out, not repeated: 64 over a step of 0.1 s gives two neighbours 3.2
	// each, of which one already burning takes 0.32. With no neighbours the loop, and so the
	// division, is skipped.
	for (int i = 0; i < neighbourCount; ++i)
		neighbours[i]->AddHeat(outputHeat * fire_heatscale.GetFloat() * simTime / neighbourCount, false);
}

void CFire::InputStartFire(InputData&)
{
	if (m_bEnabled)
		StartFire();
}

// Dropping the flag has its effect at the next lighting, when Setup gives the fire the fuel from
// its health instead of an endless supply.
void CFire::InputExtinguish(InputData& data)
{
	RemoveSpawnFlags(SF_FIRE_INFINITE);
	InputExtinguishTemporary(data);
}

void CFire::InputExtinguishTemporary(InputData& data)
{
	// A copy, because Convert changes the value in place. A number, or a text that converts to
	// one, is the time to die down in seconds; anything else means at once.
	variant_t value = data.value;
	const bool hasFloat = value.FieldType() == FIELD_FLOAT || (value.FieldType() == FIELD_STRING &&
																value.String()[0] && value.Convert(FIELD_FLOAT));
	GoOutAfter(hasFloat ? value.Float() : 0.0f);
}

// --- env_firesource and env_firesensor ----------------------------------------------------------

class CEnvFireSource : public CBaseEntity
{
public:
	QV_CLASS(CEnvFireSource, CBaseEntity);
	DATA_DECLARE();

	void Spawn() override
	{
		if (m_spawnflags & 0x1)
			TurnOn();
		else
			TurnOff();
	}
	// The damage key is heat per second, handed out in quarters four times a second. Unlit fires
	// are included, so a source can light them.
	void Think() override
	{
		if (!m_bEnabled)
			return;
		SetNextThink(Now() + 0.25f);
		CFire* fires[kMaxFiresNearby];
		const int count = FireSystem_FindFires(fires, kMaxFiresNearby, false, GetAbsOrigin(), m_radius);
		for (int i = 0; i < count; ++i)
			fires[i]->AddHeat(m_damage * 0.25f, false);
	}
	void TurnOn()
	{
		m_bEnabled = true;
		SetNextThink(AtOnce());
	}
	void TurnOff()
	{
		m_bEnabled = false;
		SetNextThink(-1.0f);
	}
	void InputEnable(InputData&) { TurnOn(); }
	void InputDisable(InputData&) { TurnOff(); }

	bool m_bEnabled = false;
	float m_radius = 0.0f;
	float m_damage = 0.0f;
};

DATA_BEGIN(CEnvFireSource)
DATA_FIELD(m_bEnabled, FIELD_BOOLEAN)
DATA_KEYFIELD(m_radius, FIELD_FLOAT, "fireradius")
DATA_KEYFIELD(m_damage, FIELD_FLOAT, "firedamage")
DATA_INPUTFUNC(FIELD_VOID, "Enable", InputEnable)
DATA_INPUTFUNC(FIELD_VOID, "Disable", InputDisable)
DATA_END()

QV_ENTITY_FACTORY(env_firesource, CEnvFireSource);

// Adds up the heat of the burning fires in its radius and reports when the sum has held the target
// level long enough, and again when it drops. The latch m_bHeatAtLevel keeps either output from
// repeating at each reading.
class CEnvFireSensor : public CBaseEntity
{
public:
	QV_CLASS(CEnvFireSensor, CBaseEntity);
	DATA_DECLARE();

	void Spawn() override
	{
		if (m_spawnflags & 0x1)
			TurnOn();
		else
			TurnOff();
	}
	void Think() override
	{
		if (!m_bEnabled)
			return;
		// Four readings to the target time, but no more than ten a second. With a time of 2 s the
		// readings come each 0.5 s and the fourth in a row at the level fires the output; with 0
		// the first one does.
		const float interval = std::fmax(m_targetTime * 0.25f, 0.1f);
		SetNextThink(Now() + interval);
		CFire* fires[kMaxFiresNearby];
		const int count = FireSystem_FindFires(fires, kMaxFiresNearby, true, GetAbsOrigin(), m_radius);
		float heat = 0.0f;
		for (int i = 0; i < count; ++i)
			heat += fires[i]->GetHeatLevel();
		if (heat >= m_targetLevel)
		{
			m_levelTime += interval;
			if (m_levelTime >= m_targetTime && !m_bHeatAtLevel)
			{
				m_bHeatAtLevel = true;
				m_OnHeatLevelStart.FireOutput(this, this);
			}
		}
		else
		{
			// A single reading below the level throws away the time gathered so far.
			m_levelTime = 0.0f;
			if (m_bHeatAtLevel)
			{
				m_bHeatAtLevel = false;
				m_OnHeatLevelEnd.FireOutput(this, this);
			}
		}
	}
	void TurnOn()
	{
		m_bEnabled = true;
		SetNextThink(AtOnce());
		// The count starts afresh, so time gathered before the sensor was switched off does not
		// carry over.
		m_bHeatAtLevel = false;
		m_levelTime = 0.0f;
	}
	void TurnOff()
	{
		m_bEnabled = false;
		SetNextThink(-1.0f);
		// Once disabled, Think returns early and could not report the end, so it is sent from
		// here.
		if (m_bHeatAtLevel)
		{
			m_bHeatAtLevel = false;
			m_OnHeatLevelEnd.FireOutput(this, this);
		}
	}
	void InputEnable(InputData&) { TurnOn(); }
	void InputDisable(InputData&) { TurnOff(); }

	float m_radius = 0.0f;
	float m_targetLevel = 0.0f;
	float m_targetTime = 0.0f;
	bool m_bEnabled = false;
	bool m_bHeatAtLevel = false;
	float m_levelTime = 0.0f;
	COutputEvent m_OnHeatLevelStart;
	COutputEvent m_OnHeatLevelEnd;
};

DATA_BEGIN(CEnvFireSensor)
DATA_KEYFIELD(m_radius, FIELD_FLOAT, "fireradius")
DATA_KEYFIELD(m_targetLevel, FIELD_FLOAT, "heatlevel")
DATA_KEYFIELD(m_targetTime, FIELD_FLOAT, "heattime")
DATA_FIELD(m_bEnabled, FIELD_BOOLEAN)
DATA_FIELD(m_bHeatAtLevel, FIELD_BOOLEAN)
DATA_FIELD(m_levelTime, FIELD_FLOAT)
DATA_INPUTFUNC(FIELD_VOID, "Enable", InputEnable)
DATA_INPUTFUNC(FIELD_VOID, "Disable", InputDisable)
DATA_OUTPUT(m_OnHeatLevelStart, "OnHeatLevelStart")
DATA_OUTPUT(m_OnHeatLevelEnd, "OnHeatLevelEnd")
DATA_END()

QV_ENTITY_FACTORY(env_firesensor, CEnvFireSensor);

// --- the fire system ----------------------------------------------------------------------------

int FireSystem_FindFires(CFire** list, int capacity, bool onlyBurning, const Vector& centre, float radius)
{
	// Entries of the list beyond the returned count are left unset. Without a partition the count
	// is zero.
	CFireSphere sphere(list, capacity, onlyBurning, centre, radius);
	if (partition)
		partition->EnumerateElementsInSphere(SPATIAL_SERVER_NON_STATIC_EDICTS, centre, radius, false, &sphere);
	return sphere.Count();
}

bool FireSystem_NoBurningFireNear(const Vector& position, float radius)
{
	CFire* fire = nullptr;
	return FireSystem_FindFires(&fire, 1, true, position, radius) == 0;
}

// Returns true only when a new fire was made. If the spot is refused, burning fires within 16
// units get the height as heat instead, and the answer is still false.
bool FireSystem_StartFire(const Vector& position, float fireHeight, float attack, float fuel, int flags,
						  CBaseEntity* owner, int fireType)
{
	QV_PROFILE("FireSystem_StartFire1");
	Vector spot = position;
	if (!FireSystem_PickFirePosition(spot, kNewFireTestRadius, fireType, flags))
	{
		CFire* near[kMaxNeighbourFires];
		const int count = FireSystem_FindFires(near, kMaxNeighbourFires, true, position, kNewFireTestRadius);
		for (int i = 0; i < count; ++i)
			near[i]->AddHeat(fireHeight, false);
		return false;
	}
	auto* fire = dynamic_cast<CFire*>(CreateEntityByName("env_fire"));
	if (!fire)
		return false;
	fire->AddSpawnFlags(SF_FIRE_DIE_PERMANENT);
	fire->Spawn();
	// Spawn has already run Setup with the entity's own defaults; this call puts in the caller's
	// values, flags included. It must follow Spawn, which would clear the heat that
	// SF_FIRE_START_FULL gives.
	fire->Setup(spot, fireHeight, attack, fuel, flags, fireType);
	// Called directly and not through StartFire, which would drop the fire to the ground and
	// replace the caller's fuel with the entity's health.
	fire->BeginBurning();
	fire->SetFireOwner(owner);
	return true;
}

bool FireSystem_StartFire(CBaseEntity* entity, float fireHeight, float attack, float fuel, int flags,
						  CBaseEntity* owner, int fireType)
{
	QV_PROFILE("FireSystem_StartFire2");
	return entity && FireSystem_StartFire(entity->GetAbsOrigin(), fireHeight, attack, fuel, flags, owner, fireType);
}

void FireSystem_AddHeatInRadius(const Vector& origin, float radius, float heat)
{
	QV_PROFILE("FireSystem_AddHeatInRadius");
	CFire* fires[kMaxFiresHeated];
	const int count = FireSystem_FindFires(fires, kMaxFiresHeated, false, origin, radius);
	for (int i = 0; i < count; ++i)
		fires[i]->AddHeat(heat, false);
}

void FireSystem_DouseInRadius(const Vector& origin, float radius, float rate)
{
	// The rate works backwards: 0 takes the full 12 units at the default scale, 0.75 takes 3, and
	// 1 takes none.
	const float heat = (1.0f - rate) * fire_extscale.GetFloat();
	CFire* fires[kMaxFiresHeated];
	const int count = FireSystem_FindFires(fires, kMaxFiresHeated, false, origin, radius);
	for (int i = 0; i < count; ++i)
		fires[i]->Extinguish(heat);
}

// Gives the same halved box that Update uses for damage, relative to the fire's origin. A null
// entity, one that is no fire, or a cold fire yields empty bounds and false.
bool FireSystem_GetFireDamageBox(CBaseEntity* entity, Vector& mins, Vector& maxs)
{
	auto* fire = dynamic_cast<CFire*>(entity);
	if (fire && fire->GetFireBox(mins, maxs))
	{
		mins *= 0.5f;
		maxs *= 0.5f;
		return true;
	}
	mins.Init(0, 0, 0);
	maxs.Init(0, 0, 0);
	return false;
}

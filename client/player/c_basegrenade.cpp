/*
 * Turns a grenade's timers and contacts into calls to Explode, and keeps its received and
 * predicted fields in step with the server's. The think routines re-arm themselves with
 * SetNextThink and end in DetonateThink, which goes through Detonate, while ExplodeTouch traces
 * along the flight path and calls Explode directly. Explode is empty in the base class, so a
 * visible result depends on a derived grenade's override. BounceTouch and SlideTouch share the
 * thrower test and the on-ground flag. A derived grenade that installs TumbleThink must set
 * m_flDetonateTime first, because that field decides when the tumble ends.
 */
#include "client/player/c_basegrenade.h"

#include "brodel1/math/collision.h"
#include "client/effects/effects.h"
#include "client/effects/tempentsmgr.h"
#include "client/entities/world.h"
#include "client/entry/c_descfield.h"
#include "client/entry/c_tracefilters.h"
#include "client/entry/client_clock.h"
#include "client/entry/client_util.h"
#include "client/entry/dt_recv.h"
#include "client/entry/engine_interfaces.h"
#include "platform/engine/engine_client.h"
#include "platform/engine/enginetrace.h"
#include "shared/effects/ieffects.h"
#include "shared/gameplay/grenade_bounce.h"
#include "shared/physics/water_level.h"

namespace
{
// Holds all the bits of kExplodeTouchMask plus 0x06000000, so the trace in Detonate can stop on
// contents that the one in ExplodeTouch passes through.
constexpr unsigned int kDetonateMask = 0x0600400B;
constexpr unsigned int kExplodeTouchMask = 0x400B;
constexpr int kWaterContents = 0x4030;
constexpr int kDamageBlast = 64;
constexpr int kSolidNotSolid = 0x4;
constexpr int kSolidTrigger = 0x8;
constexpr int kSolidVolumeContents = 0x20;
constexpr int kFlagOnGround = 0x1;

TraceResult TraceLine(const Vector& start, const Vector& end, unsigned int mask, const C_BaseEntity* ignore)
{
	TraceResult trace;
	UTIL_ClearTrace(trace);
	trace.startpos = start;
	trace.endpos = end;
	// Without the engine's tracer the caller still gets a cleared result with both end points
	// filled in, so Explode can be handed a valid pointer either way.
	if (!enginetrace)
		return trace;
	Ray ray;
	ray.Init(start, end);
	CTraceFilterSimple filter(ignore, 0);
	enginetrace->TraceRay(ray, mask, &filter, &trace);
	return trace;
}

// The client's screen-shake request: shakes are ordered by the server's "Shake" message, so a
// request made here does nothing.
void RequestScreenShake(const Vector&, float, float, float, float) {}

// Goes through SetLocalVelocity instead of writing the field, and ignores the output pointer; that
// is why the table row gives offset 0 for m_vecVelocity.
void RecvProxy_Velocity(const RecvProxyInput* data, void* object, void*)
{
	auto* grenade = static_cast<C_BaseGrenade*>(object);
	grenade->SetLocalVelocity(Vector(data->m_Value.m_Vector[0], data->m_Value.m_Vector[1], data->m_Value.m_Vector[2]));
}
} // namespace

EXTERN_RECV_TABLE(DT_BaseCombatCharacter);
QV_CLIENT_CLASS_IMPL(C_BaseGrenade, DT_BaseGrenade, CBaseGrenade);
RECV_TABLE_BEGIN(C_BaseGrenade, DT_BaseGrenade)
RecvPropDataTable("baseclass", 0, 0, &REFERENCE_RECV_TABLE(DT_BaseCombatCharacter)),
	RecvPropFloat(RECV_MEMBER(m_flDamage)), RecvPropFloat(RECV_MEMBER(m_DmgRadius)),
	RecvPropInt(RECV_MEMBER(m_bIsLive)), RecvPropEHandle(RECV_MEMBER(m_hThrower), RecvProxy_IntToEHandle),
	RecvPropVector("m_vecVelocity", 0, sizeof(Vector), 0, RecvProxy_Velocity),
	RecvPropInt(RECV_MEMBER(m_fFlags)),
	RecvPropFloat(RECV_MEMBER(m_flNextAttack)),
RECV_TABLE_END()

// The map's "grenade" makes the same class on the client.
QV_ENTITY_FACTORY(grenade, C_BaseGrenade);

C_BaseGrenade::C_BaseGrenade()
{
	m_bSimulatedEveryTick = 1;
	OnInterpolationFlagsChanged();
}

C_BaseGrenade::~C_BaseGrenade() = default;

// The field table takes member offsets in a class with virtual functions, which GCC warns about;
// the warning is silenced for this function only.
_Pragma("GCC diagnostic push") _Pragma("GCC diagnostic ignored \"-Winvalid-offsetof\"")
datadesc_t* C_BaseGrenade::GetPredictionDescMap()
{
	// Static because the returned map keeps a pointer to these rows after the call ends.
	static fielddesc_t fields[] = {
		DESC_FIELD(C_BaseGrenade, FIELD_EHANDLE, m_hThrower, FDESC_NETWORKED),
		DESC_FIELD(C_BaseGrenade, FIELD_BOOLEAN, m_bIsLive, FDESC_NETWORKED),
		DESC_FIELD(C_BaseGrenade, FIELD_FLOAT, m_DmgRadius, FDESC_NETWORKED),
		DESC_FIELD(C_BaseGrenade, FIELD_FLOAT, m_flDamage, FDESC_NETWORKED),
		DESC_FIELD(C_BaseGrenade, FIELD_VECTOR, m_vecVelocity, FDESC_NETWORKED, 0.5f),
		DESC_FIELD(C_BaseGrenade, FIELD_FLOAT, m_flNextAttack, FDESC_NETWORKED, 0.001f),
	};
	static datadesc_t map = {fields,
							 static_cast<int32_t>(sizeof(fields) / sizeof(fields[0])),
							 "C_BaseGrenade",
							 C_BaseCombatCharacter::GetPredictionDescMap(),
							 0,
							 0,
							 0};
	return &map;
}
_Pragma("GCC diagnostic pop")

void C_BaseGrenade::Precache()
{
	C_BaseCombatCharacter::Precache();
	// The client plays what the server sends; its precache of the sound does nothing.
	PrecacheScriptSound("BaseGrenade.Explode");
}

C_BaseCombatCharacter* C_BaseGrenade::GetThrower() const
{
	// A failed cast and an empty handle both give null, so either one falls through to the owner.
	if (auto* thrower = dynamic_cast<C_BaseCombatCharacter*>(ClientEntityFromHandle(m_hThrower)))
		return thrower;
	return dynamic_cast<C_BaseCombatCharacter*>(ClientEntityFromHandle(GetOwnerEntityHandle()));
}

void C_BaseGrenade::SetThrower(C_BaseEntity* thrower)
{
	m_hThrower = thrower ? thrower->GetRefHandle() : CHandleBase();
}

void C_BaseGrenade::Detonate()
{
	const Vector origin = GetAbsOrigin();
	// Starting above the origin lets the line meet a floor the grenade is resting on, where a
	// trace from the origin itself could begin at or inside the surface. Passing this keeps the
	// grenade from blocking its own trace.
	TraceResult trace = TraceLine(origin + Vector(0.0f, 0.0f, 8.0f), origin + Vector(0.0f, 0.0f, -24.0f),
								  kDetonateMask, this);
	Explode(&trace, kDamageBlast);
	if (GetShakeAmplitude() != 0.0f)
		RequestScreenShake(origin, GetShakeAmplitude(), 150.0f, 1.0f, GetShakeRadius());
}

void C_BaseGrenade::DetonateUse()
{
	// Only schedules the explosion: the think is due at the current time, so Detonate runs from
	// the think and not inside the use call.
	SetThink(&C_BaseGrenade::DetonateThink);
	SetNextThink(ClientCurTime());
}

void C_BaseGrenade::PreDetonate()
{
	SetThink(&C_BaseGrenade::DetonateThink);
	SetNextThink(ClientCurTime() + 1.5f);
}

void C_BaseGrenade::DangerSoundThink()
{
	// Re-arms itself on every run, so the damping below repeats under water: a speed of 200 is 100
	// after one run and 6.25 after five, about a second.
	SetNextThink(ClientCurTime() + 0.2f);
	if (GetWaterLevel() != 0)
		SetLocalVelocity(GetLocalVelocity() * 0.5f);
}

void C_BaseGrenade::TumbleThink()
{
	StudioFrameAdvance();
	SetNextThink(ClientCurTime() + 0.1f);
	// The next think set above stays in force when the routine is swapped, so the explosion
	// follows one interval later: with m_flDetonateTime at 10.0 and a tumble at 10.03,
	// DetonateThink runs at about 10.13.
	if (m_flDetonateTime <= ClientCurTime())
		SetThink(&C_BaseGrenade::DetonateThink);
	if (GetWaterLevel() != 0)
	{
		SetLocalVelocity(GetLocalVelocity() * 0.5f);
		SetPlaybackRate(0.2f);
	}
}

void C_BaseGrenade::Smoke()
{
	const Vector origin = GetAbsOrigin();
	if (enginetrace && (enginetrace->GetPointContents(origin, nullptr) & kWaterContents))
	{
		const Vector mins = origin - Vector(64.0f, 64.0f, 64.0f);
		const Vector maxs = origin + Vector(64.0f, 64.0f, 64.0f);
		// The height is measured from the bottom of the bubble box, not from the grenade: with the
		// origin at z 100 and the surface at 180, mins.z is 36 and the height 144. The search for
		// the surface goes at most 1024 units up.
		const float height = UTIL_WaterLevel(origin, origin.z, origin.z + 1024.0f) - mins.z;
		if (g_pTempEnts)
			g_pTempEnts->Bubbles(mins, maxs, height, g_nBubblesSprite, 100, 8.0f);
	}
	else if (g_pEffects)
	{
		// The smoke grows with the blast: the default radius of 100 gives a scale of 3.
		g_pEffects->Smoke(origin, g_nSmokeSprite, m_DmgRadius * 0.03f, 24.0f);
	}
	SetNextThink(ClientCurTime());
}

void C_BaseGrenade::ExplodeTouch(C_BaseEntity* other)
{
	if (!other || !other->IsSolid() || (other->GetSolidFlags() & kSolidNotSolid))
		return;
	Vector direction = GetAbsVelocity();
	NormalizeVector(direction);
	const Vector origin = GetAbsOrigin();
	// Backs up 32 units so that the line starts in front of the surface just touched, then reaches
	// 64 past the origin. A grenade at x 100 flying along +x traces from 68 to 164.
	TraceResult trace = TraceLine(origin - direction * 32.0f, origin + direction * 64.0f, kExplodeTouchMask, this);
	Explode(&trace, kDamageBlast);
}

void C_BaseGrenade::BounceTouch(C_BaseEntity* other)
{
	// GetThrower may answer the owner, so a grenade without a combat thrower passes through its
	// combat owner's touch as well.
	if (!other || (other->GetSolidFlags() & (kSolidTrigger | kSolidVolumeContents)) || other == GetThrower())
		return;
	const Vector& velocity = GetAbsVelocity();
	const float speed = velocity.Length();
	// The knock a hard bounce deals is the server's; the client only keeps its once-a-second clock.
	if (other->m_nTakeDamage != 0 && m_flNextAttack < ClientCurTime() && speed > 100.0f)
		m_flNextAttack = ClientCurTime() + 1.0f;
	// One-way: no routine here clears m_bSettled, so a later fast bounce leaves it set.
	if (!m_bSettled && GrenadeBounceSettles(velocity))
		m_bSettled = true;
	if (!(GetFlags() & kFlagOnGround))
		BounceSound();
	// Uses the full speed, unlike the settling test, which weighs the vertical part less. At 90
	// the product 0.45 is under the 0.5 floor and the tumble stops; at 300 the product 1.5 is held
	// to 1.
	SetPlaybackRate(GrenadeBounceRate(speed));
}

void C_BaseGrenade::SlideTouch(C_BaseEntity* other)
{
	// The pointer is only compared, not followed, so this routine needs no null test of its own.
	if (other == GetThrower())
		return;
	if (!(GetFlags() & kFlagOnGround))
		BounceSound();
}

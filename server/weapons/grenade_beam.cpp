/*
 * Flies a laser bolt that bounces off whatever takes no damage and burns the first thing that
 * does. Create spawns the bolt, SetBeamStyle may restyle it, and Shoot then launches it and makes
 * the chaser and two beams. The chaser asks the bolt on each think where to head: the launch point
 * during the lag, then the stored bounce point, then the bolt itself. The hit count, 0 or 1, links
 * the two: a touch raises it, the chaser's arrival lowers it, and UpdateBeams redraws the streak
 * to match. KillBeam takes down all the parts together.
 */
#include "server/weapons/grenade_beam.h"

#include "brodel1/math/collision.h"
#include "brodel1/math/mathlib.h"
#include "platform/engine/enginetrace.h"
#include "platform/engine/globalvars.h"
#include "platform/engine/random.h"
#include "server/effects/beam.h"
#include "server/entry/createentity.h"
#include "server/entry/engine_interfaces.h"
#include "server/entry/entityfactory.h"
#include "server/entry/server_clock.h"
#include "server/entry/util.h"
#include "server/entry/util_shared.h"
#include "server/entry/util_trace.h"
#include "server/entry/util_world.h"
#include "shared/entity/entity_consts.h"
#include "shared/gameplay/takedamageinfo.h"
#include "shared/physics/contents.h"

QV_ENTITY_FACTORY(grenade_beam, CGrenadeBeam);
QV_ENTITY_FACTORY(grenade_beam_chaser, CGrenadeBeamChaser);

namespace
{
constexpr char kModel[] = "Models/weapons/flare.mdl";
constexpr char kGrenadeBeamBeamSprite[] = "sprites/laser.vmt";
constexpr char kHitSound[] = "GrenadeBeam.HitSound";
constexpr int kContentsWater = 0x4030;
constexpr int kDamageBurn = 8;
constexpr int kDamageEnergy = 0x400;
constexpr int kTransmitInSight = 32;
} // namespace

// --- the chaser -----------------------------------------------------------------------------------------

DATA_BEGIN(CGrenadeBeamChaser)
DATA_FIELD(m_pTarget, FIELD_EHANDLE)
DATA_THINKFUNC(ChaserThink)
DATA_END()

CGrenadeBeamChaser* CGrenadeBeamChaser::Create(CGrenadeBeam* target)
{
	auto* chaser = dynamic_cast<CGrenadeBeamChaser*>(CreateEntityByName("grenade_beam_chaser"));
	if (!chaser)
		return nullptr;
	chaser->SetLocalOrigin(target->GetLocalOrigin());
	// Set before spawning because Spawn schedules the think at once, and a think that finds no
	// bolt removes the chaser.
	chaser->m_pTarget = target;
	DispatchSpawn(chaser);
	return chaser;
}

void CGrenadeBeamChaser::Spawn()
{
	SetSolid(0);
	SetMoveType(MOVETYPE_FLY);
	SetThink(&CGrenadeBeamChaser::ChaserThink);
	SetNextThink(Now());
}

void CGrenadeBeamChaser::ChaserThink()
{
	auto* bolt = dynamic_cast<CGrenadeBeam*>(m_pTarget.Get());
	if (!bolt)
	{
		UTIL_Remove(this);
		return;
	}
	Vector target = bolt->GetChaserTargetPos();
	float distance = (target - GetLocalOrigin()).Length();
	const float frame = g_engineGlobals ? g_engineGlobals->frametime : 0.0f;
	// Closer than one frame's travel counts as arrived, since another full step would overshoot.
	// At 1500 units per second and a frame of 0.015 seconds that is 22.5 units.
	if (distance < bolt->m_flBeamSpeed * frame)
	{
		target = bolt->AdvanceChaserTarget();
		distance = (target - GetLocalOrigin()).Length();
	}
	// At zero distance there is no direction to normalize, so the velocity is left as it was. A
	// chaser waiting at the launch point therefore stays still.
	if (distance != 0.0f)
	{
		Vector dir = target - GetLocalOrigin();
		NormalizeVector(dir);
		SetAbsVelocity(dir * bolt->m_flBeamSpeed);
	}
	SetNextThink(Now());
}

// --- the bolt -----------------------------------------------------------------------------------------

DATA_BEGIN(CGrenadeBeam)
DATA_FIELD(m_vLaunchPos, FIELD_POSITION_VECTOR)
DATA_FIELD(m_flBeamWidth, FIELD_FLOAT)
DATA_FIELD(m_flBeamSpeed, FIELD_FLOAT)
DATA_FIELD(m_flBeamLag, FIELD_FLOAT)
DATA_FIELD(m_flLaunchTime, FIELD_TIME)
DATA_FIELD(m_flLastTouchTime, FIELD_TIME)
DATA_FIELD(m_hBeamChaser, FIELD_EHANDLE)
DATA_FIELD(m_nNumHits, FIELD_INTEGER)
DATA_FIELD(m_pHitLocation[0], FIELD_VECTOR)
DATA_FIELD(m_pBeam[0], FIELD_EHANDLE)
DATA_FIELD(m_pBeam[1], FIELD_EHANDLE)
DATA_ENTITYFUNC(GrenadeBeamTouch)
DATA_THINKFUNC(KillBeam)
DATA_END()

CGrenadeBeam* CGrenadeBeam::Create(CBaseEntity* owner, const Vector& start)
{
	auto* bolt = dynamic_cast<CGrenadeBeam*>(CreateEntityByName("grenade_beam"));
	if (!bolt)
		return nullptr;
	// Spawn runs before the owner, colour and position are set, so it cannot rely on them. The
	// bolt has no speed or beams until Shoot is called.
	DispatchSpawn(bolt);
	bolt->SetOwnerEntity(owner);
	bolt->SetRenderColorRGB(255, 0, 0);
	bolt->NetworkSet(bolt->m_clrRender.a, uint8_t{0});
	bolt->m_flBeamWidth = 2.0f;
	UTIL_SetOrigin(bolt, start);
	return bolt;
}

int CGrenadeBeam::UpdateTransmitState() { return SetTransmitState(kTransmitInSight); }

void CGrenadeBeam::Precache()
{
	PrecacheModel(kGrenadeBeamBeamSprite);
	PrecacheModel(kModel);
	PrecacheScriptSound(kHitSound);
}

void CGrenadeBeam::Spawn()
{
	Precache();
	SetSolid(SHAPE_BBOX);
	SetMoveType(MOVETYPE_FLYGRAVITY, COLLIDEMODE_FLY_BOUNCE);
	SetModel(kModel);
	AddEffects(EFFECTF_NODRAW);
	SetTouch(&CGrenadeBeam::GrenadeBeamTouch);
	SetNextThink(Now());
	SetTakeDamage(DAMAGEABLE_NO);
	SetHealth(1);
	// The move type is chosen for its bouncing; this tiny gravity scale keeps the path practically
	// straight.
	SetGravity(0.0001f);
	m_nNumHits = 0;
	UTIL_SetSize(this, vec3_origin, vec3_origin);
}

void CGrenadeBeam::SetBeamStyle(const color32& colour, float width)
{
	// Call this before Shoot: CreateBeams copies colour and width once, and later changes do not
	// reach existing beams. The alpha is stored on the bolt only, as the beams get their own
	// brightness.
	SetRenderColorRGB(colour.r, colour.g, colour.b);
	NetworkSet(m_clrRender.a, colour.a);
	m_flBeamWidth = width;
}

void CGrenadeBeam::Shoot(const Vector& direction, float speed, float lifetime, float lag, float damage)
{
	SetThink(&CGrenadeBeam::KillBeam);
	SetNextThink(Now() + lifetime);
	// The chaser copies the bolt's position, so the bolt must already stand at its launch point.
	// It must also exist before CreateBeams, which ties the beams to it.
	m_hBeamChaser = CGrenadeBeamChaser::Create(this);
	m_flBeamSpeed = speed;
	// The direction should have unit length. The chaser always moves at the stored speed, so a
	// longer vector would let the bolt outrun it.
	SetAbsVelocity(direction * speed);
	m_flBeamLag = lag;
	SetDamage(damage);
	m_flLaunchTime = Now();
	m_vLaunchPos = GetAbsOrigin();
	m_flLastTouchTime = 0.0f;
	CreateBeams();
	UpdateBeams();
}

CBeam* CGrenadeBeam::Beam(int i) const { return dynamic_cast<CBeam*>(m_pBeam[i].Get()); }

void CGrenadeBeam::CreateBeams()
{
	CBaseEntity* chaser = m_hBeamChaser.Get();
	for (EHANDLE& handle : m_pBeam)
	{
		CBeam* beam = CBeam::BeamCreate(kGrenadeBeamBeamSprite, m_flBeamWidth);
		// A beam that could not be made leaves an empty handle, which UpdateBeams and KillBeam
		// both skip.
		handle = beam;
		if (!beam)
			continue;
		beam->SetColor(m_clrRender.r, m_clrRender.g, m_clrRender.b);
		beam->EntsInit(this, chaser);
		beam->SetBrightness(255);
		beam->SetNoise(1.0f);
		beam->AddBeamFlags(0x40 | 0x80);
	}
}

void CGrenadeBeam::UpdateBeams()
{
	CBeam* first = Beam(0);
	CBeam* second = Beam(1);
	CBaseEntity* chaser = m_hBeamChaser.Get();
	// With no bounce pending one straight beam joins bolt and chaser, and the second is hidden by
	// zero brightness rather than removed, ready for the next bounce.
	if (m_nNumHits == 0)
	{
		if (first)
			first->EntsInit(this, chaser);
		if (second)
			second->SetBrightness(0);
		return;
	}
	// The streak bends at the bounce point.
	if (first)
		first->PointEntInit(m_pHitLocation[0], chaser);
	if (second)
	{
		second->PointEntInit(m_pHitLocation[0], this);
		second->SetBrightness(255);
	}
}

Vector CGrenadeBeam::GetChaserTargetPos()
{
	// With a lag of 0.1, a bolt launched at 10.0 holds its chaser at the launch point until 10.1,
	// even if it has bounced by then.
	if (Now() - m_flLaunchTime < m_flBeamLag)
		return m_vLaunchPos;
	if (m_nNumHits > 0)
		return m_pHitLocation[0];
	return GetLocalOrigin();
}

Vector CGrenadeBeam::AdvanceChaserTarget()
{
	// The bounce point is used up only after the lag. A waiting chaser already counts as arrived
	// at the launch point and calls this on every think, which would otherwise discard a bounce it
	// never reached.
	if (Now() - m_flLaunchTime > m_flBeamLag && m_nNumHits > 0)
	{
		--m_nNumHits;
		UpdateBeams();
	}
	return GetChaserTargetPos();
}

void CGrenadeBeam::GrenadeBeamTouch(CBaseEntity* other)
{
	const float now = Now();
	// Two touches within a hundredth of a second, say at 5.000 and 5.005, mean the bolt is stuck
	// against something rather than bouncing, so it ends.
	if (now - m_flLastTouchTime < 0.01f)
	{
		KillBeam();
		return;
	}
	m_flLastTouchTime = now;
	// One bounce point only: a new bounce sends the chaser to the old one.
	if (m_nNumHits == 0)
	{
		m_pHitLocation[0] = GetLocalOrigin();
		m_nNumHits = 1;
	}
	else
	{
		if (CBaseEntity* chaser = m_hBeamChaser.Get())
			chaser->SetLocalOrigin(m_pHitLocation[0]);
		m_pHitLocation[0] = GetLocalOrigin();
	}
	UpdateBeams();

	const Vector origin = GetAbsOrigin();
	const int contents = enginetrace ? enginetrace->GetPointContents(origin, nullptr) : 0;
	if (contents & kContentsWater)
		UTIL_Bubbles(origin - Vector(3, 3, 3), origin + Vector(3, 3, 3), 10);
	else
		UTIL_Smoke(origin, static_cast<float>(enginerandom ? enginerandom->RandomInt(5, 10) : 5), 10.0f);

	// A touch without an entity is treated like a wall: it leaves marks and returns with the bolt
	// still flying.
	if (!other || other->m_takedamage == DAMAGEABLE_NO)
	{
		EmitSound(kHitSound);
		Vector along = GetAbsVelocity();
		NormalizeVector(along);
		TraceResult trace;
		// Runs from one unit behind the bolt to one unit ahead, to cross the touched surface and
		// give the decal and impact effect a place.
		UTIL_TraceLine(origin - along, origin + along, HITS_SOLID, nullptr, 0, &trace);
		UTIL_DecalTrace(&trace, "RedGlowFade");
		UTIL_ImpactTrace(&trace, kDamageEnergy);
		return;
	}
	// The bolt names itself as both inflictor and attacker, so its owner does not appear in the
	// damage.
	other->TakeDamage(CTakeDamageInfo(this, this, m_flDamage, kDamageBurn));
	KillBeam();
}

void CGrenadeBeam::KillBeam()
{
	// Reached when the lifetime runs out, on a rapid second touch and after a damaging hit. Think
	// and touch are cleared first so that neither can run again on a bolt awaiting removal.
	SetThink(nullptr);
	SetTouch(nullptr);
	if (CBaseEntity* chaser = m_hBeamChaser.Get())
	{
		chaser->SetThink(nullptr);
		UTIL_Remove(chaser);
	}
	for (EHANDLE& handle : m_pBeam)
		if (CBaseEntity* beam = handle.Get())
			UTIL_Remove(beam);
	UTIL_Remove(this);
}

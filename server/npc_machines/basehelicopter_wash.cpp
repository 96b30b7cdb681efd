// The helicopter's rotor wash: ropes below it shake, loose physics objects on
// the ground are pushed away from the point under it, gib shooters spit gibs
// and an airboat is tilted. Objects found once stay listed and are pushed every
// tick until they leave the circle; the search for more runs twice a second
// while fewer than six are listed.
#include <algorithm>
#include <cfloat>
#include <cmath>
#include <vector>

#include "brodel1/convar/convar.h"
#include "brodel1/math/collision.h"
#include "brodel1/math/mathlib.h"
#include "platform/brodel0/dbg.h"
#include "platform/engine/enginetrace.h"
#include "platform/engine/globalvars.h"
#include "platform/engine/physics_engine.h"
#include "platform/engine/random.h"
#include "server/effects/gib_shooter.h"
#include "server/entry/debugoverlay.h"
#include "server/entry/engine_interfaces.h"
#include "server/entry/server_clock.h"
#include "server/entry/takedamageinfo.h"
#include "server/entry/util_trace.h"
#include "server/entry/util_world.h"
#include "server/npc_machines/basehelicopter.h"
#include "server/world/rope.h"
#include "shared/sound/soundenvelope.h"

extern ConVar g_debug_basehelicopter;
extern ConVar phys_pushscale;

namespace
{
constexpr float kWashRadius = 256.0f;
// Measured up and down from the wash point, which lies 64 above the ground hit: over a floor at z
// = 0 the band runs from -32 to 160.
constexpr float kWashHeightBand = 96.0f;
// The limit itself still passes: 300 is listed, 301 is not. Gib shooters skip this check.
constexpr float kMaxPushMass = 300.0f;
constexpr float kSearchInterval = 0.5f;
constexpr float kAirboatReferenceTilt = 20.0f;
// The trace down to the ground: solid brushes and water.
constexpr unsigned int kWashGroundMask = 0x402B;
// The line a vehicle must see the wash point along.
constexpr unsigned int kWashVehicleMask = 0x400B;
// How many entities one search looks at.
constexpr int kSearchCapacity = 256;

// Keeps an object found by an earlier search from getting a second entry, which would push it
// twice a tick.
bool IsListed(const CUtlVector<washentity_t>& list, CBaseEntity* entity)
{
	for (int i = 0; i < list.Count(); ++i)
		if (list[i].hEntity.Get() == entity)
			return true;
	return false;
}

// The wash knows the airboat by its class name: it tilts the boat where it pushes everything else.
bool IsAirboat(CBaseEntity* entity) { return entity->ClassMatches("prop_vehicle_airboat"); }
} // namespace

// Runs as its own think context and re-arms itself after each wash. Once the helicopter is neither
// alive nor dying, it unhooks the context and the wash ends for good.
void CBaseHelicopter::RotorWashThink()
{
	if (m_lifeState != LIFESTATE_ALIVE && m_lifeState != LIFESTATE_DYING)
	{
		SetThink(nullptr, 0.0f, "RotorWashThink");
		SetNextThink(-1.0f, "RotorWashThink");
		return;
	}
	ApplyRotorWash(kWashAltitude, GetAbsOrigin());
	SetNextThink(Now() + 0.01f, "RotorWashThink");
}

void CBaseHelicopter::ApplyRotorWash(float altitude, const Vector& rotorOrigin)
{
	// Ropes shake on about one call in three, and this comes before the flag check, so SF_NOWASH
	// leaves them shaking.
	if (enginerandom && enginerandom->RandomInt(0, 2) == 0)
		CRopeKeyframe::ShakeRopes(GetAbsOrigin(), altitude, 128.0f);
	if (m_spawnflags & SF_NOWASH)
		return;
	PushWashObjects(rotorOrigin, altitude);
	// Moved on only after PushWashObjects, which compares the same time to decide whether to
	// search. It advances even when a full list kept the search from running.
	if (m_flRotorWashEntitySearchTime <= Now())
		m_flRotorWashEntitySearchTime = Now() + kSearchInterval;
}

// Pushes the listed objects first and searches afterwards, so an object found in this call gets
// its first push in the next one.
void CBaseHelicopter::PushWashObjects(const Vector& rotorOrigin, float altitude)
{
	TraceResult trace;
	UTIL_TraceLine(rotorOrigin, rotorOrigin - Vector(0, 0, altitude), kWashGroundMask, nullptr, 0, &trace);
	const Vector washPoint = trace.endpos + Vector(0, 0, 64);
	const bool debug = g_debug_basehelicopter.GetInt() == 1;
	if (debug)
		DebugOverlay_Box(washPoint, Vector(-16, -16, -16), Vector(16, 16, 16), 255, 255, 255, 0, 0.1f);

	const bool hadEntries = m_hEntitiesPushedByWash.Count() > 0;
	// Walks backwards so that Remove(i) shifts only entries already visited, and so that a gib
	// appended during the walk is not visited again in the same tick.
	for (int i = m_hEntitiesPushedByWash.Count() - 1; i >= 0; --i)
	{
		// A copy: a gib shooter's push appends to the list, which may move its storage.
		washentity_t entry = m_hEntitiesPushedByWash[i];
		if (!PushWashEntry(&entry, washPoint))
			m_hEntitiesPushedByWash.Remove(i);
	}

	const float now = Now();
	if (m_flRotorWashEntitySearchTime > now || m_hEntitiesPushedByWash.Count() >= kMaxWashEntities)
		return;

	// Every entity in the sphere is considered: a list that comes back full is asked for again, larger.
	CBaseEntity* first[kSearchCapacity];
	std::vector<CBaseEntity*> more;
	CBaseEntity** found = first;
	int count = UTIL_EntitiesInSphere(first, kSearchCapacity, washPoint, kWashRadius, 0);
	// A count equal to the capacity may mean a cut-off list, so the query repeats with 512, 1024
	// and so on until the result leaves room to spare.
	for (int capacity = kSearchCapacity; count >= capacity;)
	{
		capacity *= 2;
		more.resize(static_cast<size_t>(capacity));
		found = more.data();
		count = UTIL_EntitiesInSphere(found, capacity, washPoint, kWashRadius, 0);
	}
	// Reset for each search, so an object skipped for being heavier than an earlier find gets
	// another chance next time. With 20 then 50 in the query's order, the first search takes the
	// 20 and a later one can take the 50.
	float lightest = 9999.0f;
	for (int i = 0; i < count; ++i)
	{
		CBaseEntity* entity = found[i];
		if (entity->IsEFlagSet(EFLAG_NO_ROTORWASH_PUSH))
			continue;
		const bool shooter = ToRotorWashShooter(entity) != nullptr;
		IPhysicsObject* physics = entity->VPhysicsGetObject();
		// Players usually carry a physics object too, so having one counts only for non-players; a
		// player qualifies through the VPHYSICS move type alone.
		if (!shooter && entity->GetMoveType() != MOVETYPE_VPHYSICS && !(physics && !entity->IsPlayer()))
			continue;
		if (IsListed(m_hEntitiesPushedByWash, entity))
			continue;

		// Without a physics object the mass stays at FLT_MAX, which fails the comparison with
		// lightest, so such an entity is never listed unless it is a shooter. A shooter counts as
		// 1, and after it the same search takes only masses up to 1.
		float mass = FLT_MAX;
		if (shooter)
			mass = 1.0f;
		else if (physics)
			mass = physics->GetMass();
		if (!shooter && physics && mass > kMaxPushMass)
			continue;
		// Accepted objects come in non-increasing mass.
		if (mass > lightest)
			continue;

		const Vector point = entity->BodyTarget(washPoint, false);
		if (std::fabs(point.z - washPoint.z) > kWashHeightBand)
			continue;
		if ((point - washPoint).Length2D() > kWashRadius)
			continue;
		// Only vehicles need a clear line to the wash point; the trace ignores the vehicle itself
		// so that its own body does not block it.
		if (entity->GetServerVehicle())
		{
			TraceResult sight;
			UTIL_TraceLine(point, washPoint, kWashVehicleMask, entity, 0, &sight);
			if (sight.fraction < 1.0f)
				continue;
		}

		// Lowered only for accepted objects; a rejected one has no effect on what the search may
		// still take.
		lightest = mass;
		washentity_t entry;
		entry.hEntity = entity;
		entry.flWashStartTime = now;
		m_hEntitiesPushedByWash.AddToTail(entry);
		if (m_hEntitiesPushedByWash.Count() >= kMaxWashEntities)
			break;
	}

	if (!m_pRotorBlast)
		return;
	CSoundEnvelopeController& controller = CSoundEnvelopeController::GetController();
	const bool hasEntries = m_hEntitiesPushedByWash.Count() > 0;
	if (hadEntries && !hasEntries)
		controller.ChangeVolume(m_pRotorBlast, 0.0f, 1.0f);
	else if (!hadEntries && hasEntries)
		controller.ChangeVolume(m_pRotorBlast, 1.0f, 1.0f);
}

// Returns whether the entry stays listed, not whether something was pushed: a shooter that throws
// nothing and an airboat tilted too far both return true.
bool CBaseHelicopter::PushWashEntry(washentity_t* entry, const Vector& washOrigin)
{
	CBaseEntity* entity = entry->hEntity.Get();
	if (!entity || entity->IsEFlagSet(EFLAG_NO_ROTORWASH_PUSH))
		return false;

	Vector direction = entity->BodyTarget(washOrigin, true) - washOrigin;
	// Dropping the height before measuring makes the range a vertical cylinder and keeps the push
	// parallel to the ground.
	direction.z = 0.0f;
	if (direction.Length() > kWashRadius)
		return false;
	NormalizeVector(direction);

	// The push ramps up over the first second: 30 at once, 35 after half a second, 40 from then
	// on. The clamp also holds a start time in the future at 30.
	const float pushTime = std::clamp(Now() - entry->flWashStartTime, 0.0f, 1.0f);
	const float washAmount = 30.0f + 10.0f * pushTime;
	const float pushScale = phys_pushscale.GetFloat();

	IPhysicsObject* physics = nullptr;
	if (IRotorWashShooter* shooter = ToRotorWashShooter(entity))
	{
		// The shooter itself is not pushed; it gets the wash vector and may hand back a gib, which
		// takes its place for the rest of this call.
		CBaseEntity* gib = shooter->OnRotorWash(entry->flWashStartTime, direction * (washAmount * 0.15f) * pushScale);
		if (!gib)
			return true;
		washentity_t gibEntry;
		gibEntry.hEntity = gib;
		// The gib inherits the shooter's start time, so its push does not ramp up afresh.
		gibEntry.flWashStartTime = entry->flWashStartTime;
		m_hEntitiesPushedByWash.AddToTail(gibEntry);
		entity = gib;
		physics = gib->VPhysicsGetObject();
		if (!physics)
			return true;
	}
	else
	{
		if (IsAirboat(entity))
		{
			TiltAirboatInWash(entity, direction, washAmount);
			return true;
		}
		physics = entity->VPhysicsGetObject();
		if (!physics)
			return false;
	}

	const float mass = physics->GetMass();
	// Scaling by mass gives light and heavy objects the same change of speed: 20 x 30 x 0.15 is a
	// force of 90 at a push scale of 1.
	const Vector force = direction * (mass * washAmount * 0.15f) * pushScale;
	CTakeDamageInfo info(this, this, force, washOrigin, washAmount, DMG_BLAST);
	entity->VPhysicsTakeDamage(info);

	if (g_debug_basehelicopter.GetInt() == 1)
	{
		const Vector centre = entity->WorldSpaceCenter();
		DebugOverlay_Box(centre, Vector(-4, -4, -4), Vector(4, 4, 4), 255, 0, 0, 0, 0.1f);
		DebugOverlay_Line(centre, centre + force, 255, 255, 0, false, 0.1f);
		Msg("Pushed %s (index %d) (mass %f) with force %f (min %.2f max %.2f) at time %.2f\n", entity->GetClassname(),
			entity->entindex(), mass, washAmount, mass * 30.0f, mass * 40.0f, Now());
	}
	return true;
}

float CBaseHelicopter::AirboatTiltStrength(const Vector& up, const Vector& direction, float washAmount)
{
	// The cosine of 30 degrees: a boat leaning further than that in any direction gets no tilt.
	if (up.z < 0.866f)
		return 0.0f;
	const Vector axis(direction.y, -direction.x, 0.0f);
	// Removes the lean sideways to the wash, so only the lean toward or away from it counts.
	Vector projected = up - axis * DotProduct(up, axis);
	NormalizeVector(projected);

	// World up turned by the reference tilt about the axis (leaning toward the wash).
	const float radians = kAirboatReferenceTilt * static_cast<float>(M_PI) / 180.0f;
	const Vector reference =
		Vector(0, 0, 1) * std::cos(radians) + CrossProduct(axis, Vector(0, 0, 1)) * std::sin(radians);
	// Rounding can carry the product of two unit vectors just past 1, where acos gives NaN.
	const float cosine = std::clamp(DotProduct(projected, reference), -1.0f, 1.0f);
	const float angle = std::clamp(std::acos(cosine) * 180.0f / static_cast<float>(M_PI), 0.0f, kAirboatReferenceTilt);
	const float t = angle / kAirboatReferenceTilt;
	// A smoothstep of the angle left to the reference: a level boat has t = 1 and gets 30 x 12 =
	// 360, one leaning 10 degrees toward the wash has t = 0.5 and gets 180.
	return (3.0f * t * t - 2.0f * t * t * t) * washAmount * 12.0f;
}

void CBaseHelicopter::TiltAirboatInWash(CBaseEntity* airboat, const Vector& direction, float washAmount)
{
	Vector up;
	airboat->GetVectors(nullptr, nullptr, &up);
	if (up.z < 0.866f)
		return;
	const float strength = AirboatTiltStrength(up, direction, washAmount);
	// Presses straight down at a point 200 from the boat's origin toward the wash, so the force
	// acts as a lever and dips the near side.
	CTakeDamageInfo info(this, this, Vector(0, 0, -strength), airboat->GetAbsOrigin() - direction * 200.0f, washAmount,
						 DMG_BLAST);
	airboat->VPhysicsTakeDamage(info);
}

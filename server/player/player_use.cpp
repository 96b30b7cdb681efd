// The use key: what the player looks at (or stands next to) gets a "Use" input,
// and a press that finds nothing is answered with a deny sound.
#include <cmath>

#include "brodel1/convar/convar.h"
#include "brodel1/math/collision.h"
#include "brodel1/math/mathlib.h"
#include "server/entry/debugoverlay.h"
#include "server/entry/util_trace.h"
#include "server/entry/util_world.h"
#include "server/ai/ai_basenpc.h"
#include "server/physics/physics_pushaway.h"
#include "server/player/player.h"
#include "shared/entity/entity_consts.h"
#include "shared/physics/contents.h"

extern ConVar sv_turbophysics;

ConVar sv_debug_player_use("sv_debug_player_use", "0", 0x2000,
						   "Visualizes +use logic. Green cross=trace success, Red cross=trace too far, Green box=radius success");

namespace
{
constexpr unsigned int kUseMask = 0x601400B;
// Sees through grates and windows: an ally behind one may still be spoken to.
constexpr unsigned int kAllyUseMask = CONTAINS_MONSTER | HITS_OPAQUE;
constexpr float kUseRadius = 80.0f;
constexpr float kPushAwayReach = 96.0f;
// The tilts tried below the view when the straight line finds nothing usable: tangents
// of 45, 30, 20, 15 and 10 degrees, then of -10 and -15.
constexpr float kTilts[] = {1.0f, 0.57735026f, 0.36397022f, 0.2679492f, 0.17632698f, -0.17632698f, -0.2679492f};

constexpr float kDebugSeconds = 30.0f;

// Distance of z from the band [low, high], 0 inside.
float OutsideBand(float z, float low, float high) { return z < low ? low - z : (z > high ? z - high : 0.0f); }

// An NPC that counts the player as its ally.
bool IsAllyOf(CBaseEntity* entity, CBasePlayer* player)
{
	auto* npc = entity && entity->IsNPC() ? dynamic_cast<CAI_BaseNPC*>(entity) : nullptr;
	return npc && npc->IsPlayerAlly(player);
}

// The view trace to where it ended, green when it found what is used, red when it did not.
void DrawUseTrace(const Vector& centre, const Vector& end, bool found)
{
	const int red = found ? 0 : 255;
	const int green = found ? 255 : 0;
	DebugOverlay_Line(centre, end, red, green, 0, true, kDebugSeconds);
	DebugOverlay_Cross3D(end, 16.0f, red, green, 0, true, kDebugSeconds);
}
} // namespace

CBaseEntity* CBasePlayer::AllyDoubleCheck(CBaseEntity* ally, const Vector&, const Vector&) { return ally; }

bool CBasePlayer::IsUseableEntity(CBaseEntity* entity, unsigned int requiredCaps)
{
	if (!entity)
		return false;
	const unsigned int caps = static_cast<unsigned int>(entity->ObjectCaps());
	return (caps & (CAPS_IMPULSE_USE | CAPS_CONTINUOUS_USE | CAPS_ONOFF_USE | CAPS_DIRECTIONAL_USE)) != 0 &&
		   (caps & requiredCaps) == requiredCaps;
}

CBaseEntity* CBasePlayer::FindUseEntity()
{
	Vector forward, up;
	EyeVectors(&forward, nullptr, &up);
	const Vector centre = EyePosition();
	TraceResult trace;
	UTIL_TraceLine(centre, centre + forward * 1024.0f, kUseMask, this, 0, &trace);
	CBaseEntity* candidate = TraceHitEntity(trace);
	bool usable = IsUseableEntity(candidate, 0);
	for (float tilt : kTilts)
	{
		if (usable)
			break;
		Vector direction = forward - up * tilt;
		NormalizeVector(direction);
		UTIL_TraceHull(centre, centre + direction * 72.0f, Vector(-16, -16, -16), Vector(16, 16, 16), kUseMask, this, 0,
					   &trace);
		candidate = TraceHitEntity(trace);
		usable = IsUseableEntity(candidate, 0);
	}
	if (usable)
	{
		const Vector delta = trace.endpos - trace.startpos;
		const float low = WorldSpaceCenter().z + CollisionProp()->OBBMins().z;
		const float high = WorldSpaceCenter().z + CollisionProp()->OBBMaxs().z;
		const Vector reach(delta.x, delta.y, OutsideBand(trace.endpos.z, low, high));
		if (reach.Length() < kUseRadius)
		{
			if (sv_debug_player_use.GetBool())
				DrawUseTrace(centre, trace.endpos, true);
			if (IsAllyOf(candidate, this))
				return AllyDoubleCheck(candidate, centre, forward);
			return candidate;
		}
	}

	// Nothing in reach along the view: the nearest usable thing around, roughly ahead.
	CBaseEntity* best = nullptr;
	float bestDot = 0.0f;
	CBaseEntity* ground = GetGroundEntity();
	if (ground && IsUseableEntity(ground, CAPS_USE_ONGROUND))
	{
		best = ground;
		bestDot = 0.707f;
	}
	for (CEntitySphereQuery sphere(centre, kUseRadius); CBaseEntity* entity = sphere.GetCurrentEntity();
		 sphere.NextEntity())
	{
		if (entity == this || !IsUseableEntity(entity, CAPS_USE_IN_RADIUS))
			continue;
		Vector point;
		entity->CollisionProp()->CalcNearestPoint(centre, &point);
		Vector toPoint = point - centre;
		NormalizeVector(toPoint);
		const float dot = DotProduct(forward, toPoint);
		if (dot < 0.8f || dot <= bestDot)
			continue;
		TraceResult line;
		UTIL_TraceLine(centre, point, kUseMask, this, 0, &line);
		if (line.fraction == 1.0f || TraceHitEntity(line) == entity)
		{
			best = entity;
			bestDot = dot;
		}
	}
	if (!best)
	{
		// Nothing around: an ally straight ahead, seen through what only blocks the use trace.
		TraceResult ahead;
		UTIL_TraceLine(centre, centre + forward * kUseRadius, kAllyUseMask, this, 0, &ahead);
		CBaseEntity* hit = TraceHitEntity(ahead);
		if (IsUseableEntity(hit, 0) && IsAllyOf(hit, this))
			best = hit;
	}
	if (IsAllyOf(best, this))
		best = AllyDoubleCheck(best, centre, forward);
	if (sv_debug_player_use.GetBool())
	{
		if (!best || best == candidate)
			DrawUseTrace(centre, trace.endpos, best != nullptr);
		else
			DebugOverlay_Box(best->WorldSpaceCenter(), Vector(-8, -8, -8), Vector(8, 8, 8), 0, 255, 0, 0,
							 kDebugSeconds);
	}
	return best;
}

bool CBasePlayer::UsePressReleasesOrBoardsTrain(const char* trainSound)
{
	if (ClearUseEntity())
		return true;
	if (m_afPhysicsFlags & PLAYERF_ONTRAIN)
	{
		m_afPhysicsFlags &= ~PLAYERF_ONTRAIN;
		m_iTrain = TRAIN_NEW | TRAIN_OFF;
		return true;
	}
	CBaseEntity* train = GetGroundEntity();
	if (train && !(m_nButtons & BUTTON_JUMP) && (GetFlags() & FL_ONGROUND) &&
		(train->ObjectCaps() & CAPS_DIRECTIONAL_USE) && train->OnControls(this))
	{
		m_afPhysicsFlags |= PLAYERF_ONTRAIN;
		m_iTrain = TRAIN_NEW | TrainSpeedLevel(train);
		EmitSound(trainSound);
		return true;
	}
	return false;
}

void CBasePlayer::PlayerUse()
{
	if (!((m_nButtons | m_afButtonPressed | m_afButtonReleased) & BUTTON_USE))
		return;
	// An observer's use key switches the broadcast cameraman mode.
	if (IsObserver())
	{
		if (m_afButtonPressed & BUTTON_USE)
			SetCameramanMode(true);
		else if (m_afButtonReleased & BUTTON_USE)
			SetCameramanMode(false);
		return;
	}
	if ((m_nButtons & BUTTON_USE) && sv_turbophysics.GetBool())
	{
		// Without a physics shadow nothing pushes props out of the way: holding use does.
		Vector forward;
		EyeVectors(&forward, nullptr, nullptr);
		const Vector eye = EyePosition();
		TraceResult trace;
		UTIL_TraceLine(eye, eye + forward * kPushAwayReach, HITS_SOLID, this, 0, &trace);
		CBaseEntity* hit = TraceHitEntity(trace);
		if (IPhysicsObject* object = hit ? hit->VPhysicsGetObject() : nullptr)
			PushPhysicsObjectAway(object, hit, this);
	}
	if ((m_afButtonPressed & BUTTON_USE) && UsePressReleasesOrBoardsTrain("Player.UseTrain"))
		return;
	CBaseEntity* entity = FindUseEntity();
	if (entity)
	{
		const int caps = entity->ObjectCaps();
		if (((m_nButtons & BUTTON_USE) && (caps & CAPS_CONTINUOUS_USE)) ||
			((m_afButtonPressed & BUTTON_USE) && (caps & (CAPS_IMPULSE_USE | CAPS_ONOFF_USE))))
		{
			if (caps & CAPS_CONTINUOUS_USE)
				m_afPhysicsFlags |= PLAYERF_USING;
			variant_t empty;
			entity->AcceptInput("Use", this, this, empty, (caps & CAPS_ONOFF_USE) ? USEMODE_ON : USEMODE_TOGGLE);
		}
		else if ((m_afButtonReleased & BUTTON_USE) && (caps & CAPS_ONOFF_USE))
		{
			variant_t empty;
			entity->AcceptInput("Use", this, this, empty, USEMODE_OFF);
		}
	}
	else if (m_afButtonPressed & BUTTON_USE)
	{
		EmitSound("Player.UseDeny");
	}
}

// CBaseEntity::FireBullets: the one routine through which every gun fires.
// Spread, traces, damage through the multi-damage accumulator, water and
// glass, impact effects and tracers.
#include "brodel1/convar/convar.h"
#include "brodel1/math/collision.h"
#include "brodel1/math/mathlib.h"
#include "platform/brodel0/dbg.h"
#include "platform/engine/globalvars.h"
#include "platform/engine/physics_engine.h"
#include "platform/engine/random.h"
#include "server/ai/ai_shot.h"
#include "shared/gameplay/ammodef.h"
#include "server/effects/effect_dispatch.h"
#include "server/effects/waterbullet.h"
#include "server/sound/soundemittersystem.h"
#include "server/entity/baseentity.h"
#include "shared/entity/bulletinfo.h"
#include "server/entry/createentity.h"
#include "server/entry/debugoverlay.h"
#include "server/entry/engine_interfaces.h"
#include "server/entry/takedamageinfo.h"
#include "server/entry/util.h"
#include "server/entry/util_shared.h"
#include "server/entry/util_trace.h"
#include "server/entry/util_world.h"
#include "server/physics/physics_hook.h"
#include "server/player/gamerules.h"
#include "server/player/player.h"
#include "server/animation/basecombatcharacter.h"
#include "server/vehicles/vehicle_base.h"
#include "server/animation/basecombatweapon.h"

// Turns one firing request into a series of traced shots and settles their damage together at the
// end. Each shot picks a direction, traces to its end, damages triggers along the way, then
// handles water, the entity hit, the impact effect and the tracer. Damage gathers in the global
// g_MultiDamage, so it must be flushed and cleared before the loop and applied after it. The
// helpers below serve that loop: the water helper hands back the surface point at which the tracer
// then stops, and the argument-list variant packs its values into the same request structure.
ConVar ai_debug_shoot_positions("ai_debug_shoot_positions", "0", FCVAR_REAPPLY_DEFAULT | 0x4000);
extern ConVar r_visualizetraces;

namespace
{
// Shared by every shooter, so that a tracer frequency spreads over all guns firing.
int g_nTracerCount = 0;

// Ammunition flags.
enum
{
	AMMO_FORCE_DROP_IF_CARRIED = 0x1,
	AMMO_INTERPRET_PLRDAMAGE_AS_DAMAGE_TO_PLAYER = 0x2,
};
// Tracer kinds of the ammunition table.
enum
{
	// MakeTracer draws these two kinds; an ammunition type with another value leaves no tracer.
	TRACER_LINE = 1,
	TRACER_LINE_AND_WHIZ = 4,
};
// The sound NPCs hear of an impact.

// Hit for the player damage: a player, or a vehicle whose first passenger is one.
bool IsPlayerTarget(CBaseEntity* entity)
{
	// The trace may have hit no entity, so null is accepted and counts as no player.
	if (!entity)
		return false;
	if (entity->IsPlayer())
		return true;
	IServerVehicle* vehicle = entity->GetServerVehicle();
	return vehicle && vehicle->GetPassenger(VEHICLE_ROLE_DRIVER) != nullptr;
}

// Makes the local player let go of an object that was shot while held. Entities without a physics
// object, or not flagged as held, are left alone.
void DropIfCarried(CBaseEntity* entity)
{
	IPhysicsObject* physics = entity ? entity->VPhysicsGetObject() : nullptr;
	if (!physics || !(physics->GetGameFlags() & PHYSF_PLAYER_HELD))
		return;
	if (CBasePlayer* player = UTIL_GetLocalPlayer())
		player->ForceDropOfCarriedPhysObjects(entity);
}
} // namespace

// The accumulator and tracer counter are global, so calls affect each other. The request itself is
// not modified; a player damage taken from the ammunition table lives in a local.
void CBaseEntity::FireBullets(const BulletFireInfo_t& info)
{
	CAmmoDef* ammoDef = GetAmmoDef();
	int ammoDamageType = ammoDef->DamageType(info.m_iAmmoType);
	int ammoFlags = ammoDef->Flags(info.m_iAmmoType);
	int playerDamage = info.m_iPlayerDamage;
	// The request's own player damage wins; the table value is used only when that is 0 and the
	// ammunition carries the flag.
	if (playerDamage == 0 && (ammoFlags & AMMO_INTERPRET_PLRDAMAGE_AS_DAMAGE_TO_PLAYER))
		playerDamage = ammoDef->PlrDamage(info.m_iAmmoType);
	CBaseEntity* attacker = info.m_pAttacker ? info.m_pAttacker : this;

	// Damage still pending from earlier must be applied first, since the clear below would discard
	// it.
	if (g_MultiDamage.GetTarget())
		ApplyMultiDamage();
	ClearMultiDamage();
	g_MultiDamage.SetDamageType(ammoDamageType | DMG_NEVERGIB);

	// Keeps shots from hitting the shooter or the extra ignored entity. The water and glass
	// helpers receive the same filter.
	CTraceFilterSkipTwoEntities filter(this, info.m_pAdditionalIgnoreEnt, 0);

	// Decided once for all shots, and only in single player: the local player must be at water
	// level 3 and the muzzle point in water or slime.
	bool startedInWater = false;
	if (g_engineGlobals && g_engineGlobals->maxClients == 1)
	{
		CBasePlayer* local = UTIL_GetLocalPlayer();
		if (local && local->m_nWaterLevel == 3)
			startedInWater = (enginetrace->GetPointContents(info.m_vecSrc, nullptr) & (CONTAINS_WATER | CONTAINS_SLIME)) != 0;
	}

	// Players reseed the engine's random stream for each shot from the prediction seed, making its
	// draws repeatable. A seed of 250 with three shots gives 250, 251 and 252.
	int seed = IsPlayer() ? (GetPredictionRandomSeed() & 255) : 0;
	CShotSpread spread(info.m_vecDirShooting);
	const bool multiShot = info.m_iShots > 1;

	for (int shot = 0; shot < info.m_iShots; ++shot)
	{
		if (IsPlayer())
			enginerandom->SetSeed(seed++);

		// The accurate first shot needs more than one shot in the request; a single shot gets
		// spread even with the flag set.
		Vector direction = shot == 0 && multiShot && (info.m_nFlags & FIRE_BULLETS_FIRST_SHOT_ACCURATE)
							   ? info.m_vecDirShooting
							   : spread.ApplySpread(info.m_vecSpread, 1.0f);
		Vector end = info.m_vecSrc + direction * info.m_flDistance;

		TraceResult trace;
		// Odd-numbered player shots in a multi-shot request sweep a box 6 units wide, which is
		// more forgiving than a line. With 8 shots, indices 1, 3, 5 and 7 use the box and 0, 2, 4
		// and 6 the line.
		if (IsPlayer() && multiShot && (shot % 2) == 1)
			UTIL_TraceHull(info.m_vecSrc, end, Vector(-3, -3, -3), Vector(3, 3, 3), HITS_SHOT, &filter, &trace);
		else
		{
			UTIL_TraceLine(info.m_vecSrc, end, HITS_SHOT, &filter, &trace);
			if (r_visualizetraces.GetBool())
				DebugOverlay_RaisedLine(trace.startpos, trace.endpos, 255, 0, 0, false, -1.0f);
		}
		if (ai_debug_shoot_positions.GetBool())
			DebugOverlay_Line(info.m_vecSrc, end, 255, 255, 255, false, 0.1f);

		bool hitWater = false;
		if (startedInWater)
		{
			UnderwaterShotTrail(info.m_vecSrc, trace.endpos, direction);
			hitWater = true;
		}

		// Triggers get the plain request damage, even where the entity hit would take the player
		// damage.
		CTakeDamageInfo triggerInfo(attacker, attacker, static_cast<float>(info.m_iDamage), ammoDamageType);
		CalculateBulletDamageForce(&triggerInfo, info.m_iAmmoType, direction, trace.endpos, 1.0f);
		triggerInfo.ScaleDamageForce(info.m_flDamageForceScale);
		triggerInfo.SetAmmoType(info.m_iAmmoType);
		TraceAttackToTriggers(triggerInfo, trace.startpos, trace.endpos, direction);

		if (info.m_iAmmoType == -1)
		{
			DevMsg("ERROR: Undefined ammo type!\n");
			return;
		}

		// Stays at the impact point unless the water helper succeeds and moves it to the surface.
		Vector waterPoint = trace.endpos;
		CBaseEntity* hit = TraceHitEntity(trace);
		if (trace.fraction < 1.0f)
		{
			UpdateShotStatistics(this, trace);
			CSoundEnt::InsertSound(SOUND_BULLET_IMPACT, trace.endpos, 200, 0.5f, this,
								   (info.m_nFlags & FIRE_BULLETS_TEMPORARY_DANGER_SOUND) ? 5 : 0);
			// An impact point inside liquid means this shot crossed a surface. Shots that began
			// underwater skip this, having already set hitWater.
			if (!startedInWater &&
				(enginetrace->GetPointContents(trace.endpos, nullptr) & (CONTAINS_WATER | CONTAINS_SLIME)))
				hitWater = HandleShotImpactingWater(info, end, &filter, &waterPoint);

			float damage = static_cast<float>(info.m_iDamage);
			if (playerDamage != 0 && IsPlayerTarget(hit))
				damage = static_cast<float>(playerDamage);
			int damageType = ammoDamageType;
			// Damage of 16 still prevents gibbing, while 17 forces it. Zero damage leaves the
			// amount to the game rules and adds neither flag.
			if (damage != 0.0f)
				damageType |= damage > 16.0f ? DMG_ALWAYSGIB : DMG_NEVERGIB;
			else if (g_gameRules)
				damage = g_gameRules->GetAmmoDamage(attacker, hit, info.m_iAmmoType);

			// With the flag set, hitWater cancels damage and impact effect, also for shots that
			// started underwater.
			if (hit && !(hitWater && (info.m_nFlags & FIRE_BULLETS_DONT_HIT_UNDERWATER)))
			{
				CTakeDamageInfo damageInfo(this, attacker, damage, damageType);
				CalculateBulletDamageForce(&damageInfo, info.m_iAmmoType, direction, trace.endpos, 1.0f);
				damageInfo.ScaleDamageForce(info.m_flDamageForceScale);
				damageInfo.SetAmmoType(info.m_iAmmoType);
				hit->DispatchTraceAttack(damageInfo, direction, &trace);

				// A shot that entered water from outside gets only the ragdoll effect unless
				// surface impacts are allowed.
				if (startedInWater || !hitWater || (info.m_nFlags & FIRE_BULLETS_ALLOW_WATER_SURFACE_IMPACTS))
					DoImpactEffect(trace, damageType);
				else
				{
					CEffectData data;
					data.m_vOrigin = trace.endpos;
					data.m_vStart = trace.startpos;
					data.m_nDamageType = damageType;
					DispatchEffect("RagdollImpact", data);
				}
				if (ammoFlags & AMMO_FORCE_DROP_IF_CARRIED)
					DropIfCarried(hit);
			}
		}

		bool hitGlass = false;
		if (hit && physprops && hit->ClassMatches("func_breakable"))
		{
			const surfacedata_t* surface = physprops->GetSurfaceData(trace.surface.surfaceProps);
			hitGlass = surface && surface->game.material == 'Y';
		}

		// The counter advances whenever the frequency is nonzero, even if glass suppresses the
		// tracer. A frequency of 4 draws at counts 0, 4 and 8.
		if (info.m_iTracerFreq != 0 && (g_nTracerCount++ % info.m_iTracerFreq) == 0 && !hitGlass)
		{
			Vector tracerStart;
			ComputeTracerStartPosition(info.m_vecSrc, &tracerStart);
			// A copy is shortened to the water point so that the glass helper below still gets the
			// original trace.
			TraceResult tracerTrace = trace;
			tracerTrace.endpos = waterPoint;
			MakeTracer(tracerStart, tracerTrace, ammoDef->TracerType(info.m_iAmmoType));
		}
		if (hitGlass)
			ShootThroughGlass(info, trace, direction, &filter);
	}
	ApplyMultiDamage();
}

void CBaseEntity::ComputeTracerStartPosition(const Vector& source, Vector* result)
{
	if (g_gameRules && g_gameRules->IsMultiplayer())
	{
		*result = Vector(999, 999, 999);
		return;
	}
	if (IsPlayer())
	{
		// Shifts the start off the line of sight. Looking along +x from (0, 0, 64), the tracer
		// starts at (16, -2, 60).
		Vector forward, right;
		static_cast<CBasePlayer*>(this)->EyeVectors(&forward, &right, nullptr);
		*result = source - Vector(0, 0, 4) + right * 2.0f + forward * 16.0f;
		return;
	}
	*result = source;
	// A combat character's tracers start at its active weapon's attachment 1.
	CBaseCombatCharacter* character = GetCombatCharacter();
	CBaseCombatWeapon* weapon = character ? character->GetActiveWeapon() : nullptr;
	QAngle angles;
	Vector muzzle;
	// Without a weapon or that attachment, the shot source stays as the start.
	if (weapon && weapon->GetAttachment(1, muzzle, angles))
		*result = muzzle;
}

// Finds where the shot enters liquid and plays the effects there. On false, the caller's result
// point is untouched.
bool CBaseEntity::HandleShotImpactingWater(const BulletFireInfo_t& info, const Vector& end, ITraceFilter* filter,
										   Vector* result)
{
	TraceResult waterTrace;
	// Repeats the shot with liquids added to the mask, so the trace stops at the surface the first
	// one passed through.
	UTIL_TraceLine(info.m_vecSrc, end, HITS_SHOT | CONTAINS_WATER | CONTAINS_SLIME, filter, &waterTrace);
	// The trace ends on the surface itself, so the sample is taken 0.1 units lower to land inside
	// the liquid.
	Vector below = waterTrace.endpos - Vector(0, 0, 0.1f);
	int contents = enginetrace->GetPointContents(below, nullptr);
	if (!(contents & (CONTAINS_WATER | CONTAINS_SLIME)))
		return false;
	if (ShouldEmitWaterImpacts())
	{
		CEffectData data;
		data.m_vOrigin = waterTrace.endpos;
		data.m_vNormal = waterTrace.plane.normal;
		data.m_flScale = enginerandom->RandomFloat(static_cast<float>(GetAmmoDef()->MinSplashSize(info.m_iAmmoType)),
												   static_cast<float>(GetAmmoDef()->MaxSplashSize(info.m_iAmmoType)));
		if (contents & CONTAINS_SLIME)
			data.m_fFlags |= 0x1;
		DispatchEffect("gunshotsplash", data);
	}
	if (g_engineGlobals && g_engineGlobals->maxClients == 1)
	{
		CBasePlayer* local = UTIL_GetLocalPlayer();
		if (local && local->m_nWaterLevel == 3)
		{
			Vector direction = end - info.m_vecSrc;
			// Unit length is needed for the 400-unit offset below to be a true distance.
			NormalizeVector(direction);
			// The cast yields null if creation failed or gave another type, and the bullet is then
			// skipped.
			if (auto* bullet = dynamic_cast<CWaterBullet*>(CreateEntityByName("waterbullet")))
				bullet->Spawn(waterTrace.endpos, direction);
			CEffectData sound;
			sound.m_vStart = waterTrace.endpos;
			sound.m_vOrigin = waterTrace.endpos + direction * 400.0f;
			sound.m_fFlags = 16;
			DispatchEffect("TracerSound", sound);
		}
	}
	*result = waterTrace.endpos;
	return true;
}

void CBaseEntity::DoImpactEffect(TraceResult& trace, int damageType) { UTIL_ImpactTrace(&trace, damageType); }

void CBaseEntity::MakeTracer(const Vector& source, const TraceResult& trace, int tracerType)
{
	const char* name = GetTracerType();
	if (tracerType == TRACER_LINE)
		UTIL_Tracer(source, trace.endpos, entindex(), -1, 0.0f, false, name);
	else if (tracerType == TRACER_LINE_AND_WHIZ)
		UTIL_Tracer(source, trace.endpos, entindex(), -1, 0.0f, true, name);
}

// The two unnamed integers are ignored. Player damage of 0 lets the ammunition table supply it,
// and a null attacker makes this entity the attacker.
void CBaseEntity::FireBulletsFromArgs(int shots, const Vector& source, const Vector& direction, const Vector& spread,
									  float distance, int ammoType, int tracerFreq, int, int, int damage,
									  CBaseEntity* attacker, bool firstShotAccurate)
{
	BulletFireInfo_t info;
	info.m_iShots = shots;
	info.m_vecSrc = source;
	info.m_vecDirShooting = direction;
	info.m_vecSpread = spread;
	info.m_flDistance = distance;
	info.m_iAmmoType = ammoType;
	info.m_iTracerFreq = tracerFreq;
	info.m_iDamage = damage;
	info.m_iPlayerDamage = 0;
	info.m_nFlags = firstShotAccurate ? FIRE_BULLETS_FIRST_SHOT_ACCURATE : 0;
	info.m_flDamageForceScale = 1.0f;
	info.m_pAttacker = attacker;
	info.m_pAdditionalIgnoreEnt = nullptr;
	FireBullets(info);
}

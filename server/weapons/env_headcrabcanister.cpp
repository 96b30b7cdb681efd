/*
 * Runs a headcrab canister from its placement in the map to the release of its last crab. Spawn
 * fixes the impact point, and the FireCanister input starts Launch, which picks a flight wholly in
 * the sky box, one that crosses from there into the world, or one in the world only. The default
 * think then reads positions by time from the path in m_Shared until impact, where Detonate does
 * the harm and Landed swaps in the resting model. Opening and releasing follow on think contexts
 * of their own. m_bLaunched, m_bLanded and m_bOpened gate the steps, so the order in which they
 * are set matters.
 */
#include "server/weapons/env_headcrabcanister.h"

#include "server/entry/createentity.h"
#include "server/entry/server_clock.h"
#include "server/npc_creatures/npc_headcrab.h"

#include <algorithm>
#include <cmath>
#include <vector>

#include "brodel1/convar/convar.h"
#include "brodel1/math/collision.h"
#include "platform/brodel0/dbg.h"
#include "platform/engine/engine_server.h"
#include "platform/engine/enginetrace.h"
#include "platform/engine/globalvars.h"
#include "platform/engine/physics_engine.h"
#include "platform/engine/random.h"
#include "platform/engine/spatial_partition.h"
#include "server/effects/energy_core.h"
#include "server/effects/explosion_shake.h"
#include "server/effects/particle_trails.h"
#include "server/effects/sprite.h"
#include "server/entity/saverestore_range.h"
#include "server/entity/sendprop.h"
#include "server/entry/engine_interfaces.h"
#include "server/entry/entityfactory.h"
#include "server/entry/recipientfilter.h"
#include "server/entry/util.h"
#include "server/entry/util_messages.h"
#include "server/entry/util_trace.h"
#include "server/entry/util_world.h"
#include "server/physics/physics_hook.h"
#include "server/player/player.h"
#include "server/world/skycamera.h"
#include "shared/gameplay/takedamageinfo.h"

namespace
{
ConVar sk_env_headcrabcanister_shake_amplitude("sk_env_headcrabcanister_shake_amplitude", "50", 0,
											   "How hard a landing canister shakes the view");
ConVar sk_env_headcrabcanister_shake_radius("sk_env_headcrabcanister_shake_radius", "1024", 0,
											"How far a landing canister shakes the view");
ConVar sk_env_headcrabcanister_shake_radius_vehicle("sk_env_headcrabcanister_shake_radius_vehicle", "2500", 0,
													"How far a landing canister shakes the view of a driver");

// The order is the meaning of the "HeadcrabType" key: 0, 1 and 2 index straight into this table.
const char* const kHeadcrabClasses[3] = {"npc_headcrab", "npc_headcrab_fast", "npc_headcrab_poison"};
// Named contexts run beside the default think, so clearing the flight's think on landing does not
// stop the opening or the release.
constexpr const char* kOpenContext = "OpenThink";
constexpr const char* kHeadcrabContext = "HeadcrabThink";
constexpr const char* kFlyingModel = "models/props_combine/headcrabcannister01a.mdl";
constexpr const char* kLandedModel = "models/props_combine/headcrabcannister01b.mdl";
constexpr const char* kSkyboxModel = "models/props_combine/headcrabcannister01a_skybox.mdl";
constexpr unsigned int kImpactMask = 0x2000B;
constexpr unsigned int kCollideMask = 0x0200400B;
constexpr int kDamageBlast = 64;
constexpr int kMaxBlastEntities = 256;

// What the canister's sweep runs into: every solid entity but the canister
// whose collision the swept box meets, as many as there are.
class CCollideList : public IPartitionEnumerator
{
public:
	CCollideList(const Ray* ray, CBaseEntity* ignore, unsigned int mask) : m_pRay(ray), m_pIgnore(ignore), m_mask(mask)
	{
		m_Entities.reserve(32);
	}
	// Only gathers. Pushing and damaging wait until the walk is over, so the partition is not
	// disturbed while it is being enumerated.
	IterationReply EnumElement(IHandleEntity* handle) override
	{
		CBaseEntity* entity = UTIL_EntityFromHandle(handle);
		if (!entity || entity == m_pIgnore)
			return ITERATION_CONTINUE;
		TraceResult trace;
		enginetrace->ClipRayToEntity(*m_pRay, m_mask, entity, &trace);
		// A sweep that begins inside an entity counts as a hit too, hence the two solid flags
		// beside the fraction.
		if (trace.fraction < 1.0f || trace.startsolid || trace.allsolid)
			m_Entities.push_back(entity);
		return ITERATION_CONTINUE;
	}

	std::vector<CBaseEntity*> m_Entities;

private:
	// Both pointers are borrowed; the ray and the ignored entity must outlive the enumeration.
	const Ray* m_pRay;
	CBaseEntity* m_pIgnore;
	unsigned int m_mask;
};

Vector Forward(const QAngle& angles)
{
	Vector forward;
	AnglesToForward(angles, forward);
	return forward;
}
} // namespace

void StartHeadcrabCrawlFromCanister(CBaseEntity* canister, const char* className, int attachment)
{
	auto* crab = dynamic_cast<CBaseHeadcrab*>(CreateEntityByName(className));
	if (!crab)
		return;
	// Without this flag the spawn would drop the crab to the floor instead of leaving it inside
	// the canister. Flag and owner are set first so that they already hold during the spawn.
	crab->AddSpawnFlags(SF_NPC_NO_FALL_TO_GROUND);
	crab->SetOwnerEntity(canister);
	DispatchSpawn(crab);
	crab->SetParent(canister, attachment);
	// Local coordinates count from the parent's attachment, so zeros put the crab exactly on it;
	// this only works once SetParent has run.
	crab->SetLocalOrigin(Vector(0, 0, 0));
	crab->SetLocalAngles(QAngle(0, 0, 0));
	crab->CrawlFromCanister();
}

// Think functions are saved by name through this table. One that is set somewhere but not listed
// here could not be restored from a saved game.
DATA_BEGIN(CEnvHeadcrabCanister)
DATA_FIELD(m_bLanded, FIELD_BOOLEAN)
DATA_EMBEDDED(m_Shared)
DATA_FIELD(m_hTrail, FIELD_EHANDLE)
DATA_FIELD(m_hSmokeTrail, FIELD_EHANDLE)
DATA_KEYFIELD(m_nHeadcrabType, FIELD_INTEGER, "HeadcrabType")
DATA_KEYFIELD(m_nHeadcrabCount, FIELD_INTEGER, "HeadcrabCount")
DATA_KEYFIELD(m_flSmokeLifetime, FIELD_FLOAT, "SmokeLifetime")
DATA_FIELD(m_vecImpactPosition, FIELD_POSITION_VECTOR)
DATA_FIELD(m_bIncomingSoundStarted, FIELD_BOOLEAN)
DATA_FIELD(m_bHasDetonated, FIELD_BOOLEAN)
DATA_FIELD(m_bLaunched, FIELD_BOOLEAN)
DATA_FIELD(m_bOpened, FIELD_BOOLEAN)
DATA_KEYFIELD(m_flMinRefireTime, FIELD_FLOAT, "MinSkyboxRefireTime")
DATA_KEYFIELD(m_flMaxRefireTime, FIELD_FLOAT, "MaxSkyboxRefireTime")
DATA_KEYFIELD(m_nSkyboxCannisterCount, FIELD_INTEGER, "SkyboxCannisterCount")
DATA_KEYFIELD(m_flDamageRadius, FIELD_FLOAT, "DamageRadius")
DATA_KEYFIELD(m_flDamage, FIELD_FLOAT, "Damage")
DATA_THINKFUNC(HeadcrabCanisterSkyboxThink)
DATA_THINKFUNC(HeadcrabCanisterWorldThink)
DATA_THINKFUNC(HeadcrabCanisterSpawnHeadcrabThink)
DATA_THINKFUNC(WaitForOpenSequenceThink)
DATA_THINKFUNC(HeadcrabCanisterSkyboxOnlyThink)
DATA_THINKFUNC(HeadcrabCanisterSkyboxRestartThink)
DATA_INPUTFUNC(FIELD_VOID, "FireCanister", InputFireCanister)
DATA_INPUTFUNC(FIELD_VOID, "OpenCanister", InputOpenCanister)
DATA_INPUTFUNC(FIELD_VOID, "SpawnHeadcrabs", InputSpawnHeadcrabs)
DATA_INPUTFUNC(FIELD_VOID, "StopSmoke", InputStopSmoke)
DATA_OUTPUT(m_OnLaunched, "OnLaunched")
DATA_OUTPUT(m_OnImpacted, "OnImpacted")
DATA_OUTPUT(m_OnOpened, "OnOpened")
DATA_END()

EXTERN_SEND_TABLE(DT_BaseAnimating);

// The path's parameters go out as full floats, not quantised, so that a path worked out from them
// matches the server's.
SEND_TABLE_BEGIN(CEnvHeadcrabCanisterShared, DT_EnvHeadcrabCanisterShared)
SendPropFloat(SEND_MEMBER(m_flFlightSpeed), 0, PROPF_NOSCALE),
	SendPropFloat(SEND_MEMBER(m_flLaunchTime), 0, PROPF_NOSCALE),
	SendPropVector(SEND_MEMBER(m_vecParabolaDirection), 0, PROPF_NOSCALE),
	SendPropFloat(SEND_MEMBER(m_flFlightTime), 0, PROPF_NOSCALE),
	SendPropFloat(SEND_MEMBER(m_flWorldEnterTime), 0, PROPF_NOSCALE),
	SendPropFloat(SEND_MEMBER(m_flInitialZSpeed), 0, PROPF_NOSCALE),
	SendPropFloat(SEND_MEMBER(m_flZAcceleration), 0, PROPF_NOSCALE),
	SendPropFloat(SEND_MEMBER(m_flHorizSpeed), 0, PROPF_NOSCALE),
	SendPropVector(SEND_MEMBER(m_vecStartPosition), 0, PROPF_NOSCALE),
	SendPropVector(SEND_MEMBER(m_vecEnterWorldPosition), 0, PROPF_NOSCALE),
	SendPropVector(SEND_MEMBER(m_vecDirection), 0, PROPF_NOSCALE),
	SendPropVector(SEND_MEMBER(m_vecStartAngles), 0, PROPF_NOSCALE),
	SendPropVector(SEND_MEMBER(m_vecSkyboxOrigin), 0, PROPF_NOSCALE),
	SendPropFloat(SEND_MEMBER(m_flSkyboxScale), 0, PROPF_NOSCALE),
	SendPropInt(SEND_MEMBER(m_bInSkybox), 1, PROPF_UNSIGNED), SEND_TABLE_END()

QV_SERVER_CLASS_IMPL(CEnvHeadcrabCanister, DT_EnvHeadcrabCanister)
SEND_TABLE_BEGIN(CEnvHeadcrabCanister, DT_EnvHeadcrabCanister)
SendPropDataTable("baseclass", 0, &REFERENCE_SEND_TABLE(DT_BaseAnimating)),
	SendPropDataTable("m_Shared", static_cast<int>(offsetof(CEnvHeadcrabCanister, m_Shared)),
					  &REFERENCE_SEND_TABLE(DT_EnvHeadcrabCanisterShared)),
	SendPropInt(SEND_MEMBER(m_bLanded), 1, PROPF_UNSIGNED), SEND_TABLE_END()

QV_ENTITY_FACTORY(env_headcrabcanister, CEnvHeadcrabCanister);

CEnvHeadcrabCanister::CEnvHeadcrabCanister() { m_Shared.m_pOwner = this; }

// Does not check the index: the type must be 0 to 2, which Spawn and Restore see to.
const char* CEnvHeadcrabCanister::HeadcrabClassName() const { return kHeadcrabClasses[m_nHeadcrabType]; }

void CEnvHeadcrabCanister::Precache()
{
	BaseClass::Precache();
	PrecacheModel(kFlyingModel);
	PrecacheModel(kLandedModel);
	PrecacheModel(kSkyboxModel);
	PrecacheModel("sprites/smoke.vmt");
	for (const char* sound : {"HeadcrabCanister.LaunchSound", "HeadcrabCanister.AfterLanding",
							  "HeadcrabCanister.Explosion", "HeadcrabCanister.IncomingSound",
							  "HeadcrabCanister.SkyboxExplosion", "HeadcrabCanister.Open"})
		PrecacheScriptSound(sound);
	// Checked at spawn; a type outside the table has no class to get ready.
	if (m_nHeadcrabType >= 0 && m_nHeadcrabType <= 2)
		UTIL_PrecacheOther(HeadcrabClassName());
}

int CEnvHeadcrabCanister::Restore(IRestore& restore)
{
	if (!BaseClass::Restore(restore))
		return 0;
	// As at spawn: the class name comes from a table of three.
	RestoreInRange(GetDebugName(), "m_nHeadcrabType", m_nHeadcrabType, 0, 2, 0);
	return 1;
}

void CEnvHeadcrabCanister::Spawn()
{
	// The class name comes from a table of three; anything else would read past it.
	if (m_nHeadcrabType < 0 || m_nHeadcrabType > 2)
	{
		Warning("env_headcrabcanister %s: \"HeadcrabType\" %d names no headcrab; releasing %s instead\n",
				GetDebugName(), m_nHeadcrabType, kHeadcrabClasses[0]);
		m_nHeadcrabType = 0;
	}
	// Comes after the type is corrected, because the crab's class is precached from it.
	Precache();
	if (m_spawnflags & SF_START_IMPACTED)
	{
		// A canister that starts landed counts as already detonated: there is no blast, no
		// incoming sound and no OnImpacted. Its crabs stay inside until FireCanister.
		m_bHasDetonated = true;
		m_bIncomingSoundStarted = true;
		m_bOpened = false;
		m_vecImpactPosition = GetAbsOrigin();
		Landed();
		return;
	}
	SetSolid(SHAPE_NONE);
	if (m_spawnflags & SF_LAND_AT_INITIAL_POSITION)
	{
		m_vecImpactPosition = GetAbsOrigin();
	}
	else
	{
		TraceResult trace;
		// The canister faces back up its path, so the impact point lies behind it. Facing straight
		// up at height 500 over a floor at 0, the trace ends at 0; with nothing in the way it ends
		// 10000 units off, at -9500, and that becomes the impact point.
		UTIL_TraceLine(GetAbsOrigin(), GetAbsOrigin() - Forward(GetAbsAngles()) * 10000.0f, kImpactMask, this, 0,
					   &trace);
		m_vecImpactPosition = trace.endpos;
	}
	m_bIncomingSoundStarted = false;
	NetworkSet(m_bLanded, false);
	m_bHasDetonated = false;
	m_bOpened = false;
}

void CEnvHeadcrabCanister::UpdateOnRemove()
{
	StopSound("HeadcrabCanister.AfterLanding");
	// Trail and smoke are separate entities and have to be removed along with the canister. A
	// handle whose entity has already gone answers null.
	if (CBaseEntity* trail = m_hTrail.Get())
		UTIL_Remove(trail);
	if (CBaseEntity* smoke = m_hSmokeTrail.Get())
		UTIL_Remove(smoke);
	BaseClass::UpdateOnRemove();
}

void CEnvHeadcrabCanister::SetTransmit(TransmitCheck* info, bool always)
{
	BaseClass::SetTransmit(info, always);
	// The trail goes to whichever clients get the canister, so neither is sent without the other.
	if (CBaseEntity* trail = m_hTrail.Get())
		trail->SetTransmit(info, always);
}

// --- launch and flight ----------------------------------------------------------------------

void CEnvHeadcrabCanister::InputFireCanister(InputData&)
{
	if (m_bLaunched)
		return;
	m_bLaunched = true;
	if (m_spawnflags & SF_START_IMPACTED)
	{
		// Already on the ground, so firing means releasing. This has an effect only if the
		// canister is open by now.
		StartSpawningHeadcrabs(0.01f);
		return;
	}
	Launch();
}

void CEnvHeadcrabCanister::Launch()
{
	// Set here as well because the sky box restart calls Launch directly, after clearing the flag.
	m_bLaunched = true;
	const float now = Now();
	if (!(m_spawnflags & SF_NO_LAUNCH_SOUND))
	{
		// An attenuation of 0 means the sound does not fade with distance.
		CPASAttenuationFilter filter(this, 0.0f);
		EmitSound(filter, entindex(), "HeadcrabCanister.LaunchSound");
	}

	const Vector forward = Forward(GetAbsAngles());
	CSkyCamera* trailSky = nullptr;
	if (CSkyCamera* camera = FindSkyCamera())
	{
		// Placed in the sky box itself: the whole flight stays there.
		SetModel(kSkyboxModel);
		SetSolid(SHAPE_NONE);
		m_Shared.InitInSkybox(now, m_vecImpactPosition, GetAbsAngles(), -forward, m_vecImpactPosition,
							  camera->m_skyboxData.origin, static_cast<float>(camera->m_skyboxData.scale));
		AddEFlags(EFLAG_IN_SKYBOX);
		UpdateTransmitState();
		SetThink(&CEnvHeadcrabCanister::HeadcrabCanisterSkyboxOnlyThink);
		// One tick past the end of the sky box part, so the think finds that stretch of the flight
		// complete.
		SetNextThink(now + m_Shared.GetEnterWorldTime() + g_engineGlobals->interval_per_tick);
	}
	else
	{
		SetModel(kFlyingModel);
		// Must follow SetModel, since the radius comes from the model's bounds, and must be read
		// before the bounds are replaced below. The cube suits a box that does not turn with the
		// canister.
		const float radius = CollisionProp()->BoundingRadius();
		SetSolid(SHAPE_BBOX);
		SetCollisionBounds(Vector(-radius, -radius, -radius), Vector(radius, radius, radius));
		CTraceFilterWorldOnly worldOnly;
		TraceResult trace;
		// Looks for the launch point up the path, stopped by the world alone. Starting 100 units
		// out passes over surfaces close to the canister. This needs the placed origin and angles,
		// so it has to run before the canister is moved to the path's start.
		UTIL_TraceLine(GetAbsOrigin() + forward * 100.0f, GetAbsOrigin() + forward * 10000.0f, 1, &worldOnly, &trace);
		const Vector launchPoint = trace.endpos;
		if (CSkyCamera* camera = GetCurrentSkyCamera())
		{
			m_Shared.InitInSkybox(now, launchPoint, GetAbsAngles(), -forward, m_vecImpactPosition,
								  camera->m_skyboxData.origin, static_cast<float>(camera->m_skyboxData.scale));
			// Having a sky camera is not enough: m_Shared decides whether this flight begins in
			// the sky box. If it does not, the flight is an ordinary one in the world and thinks
			// at once.
			if (m_Shared.IsInSkybox())
			{
				trailSky = camera;
				SetModel(kSkyboxModel);
				SetSolid(SHAPE_NONE);
				AddEFlags(EFLAG_IN_SKYBOX);
				UpdateTransmitState();
				SetThink(&CEnvHeadcrabCanister::HeadcrabCanisterSkyboxThink);
				SetNextThink(now + m_Shared.GetEnterWorldTime());
			}
			else
			{
				SetThink(&CEnvHeadcrabCanister::HeadcrabCanisterWorldThink);
				SetNextThink(now);
			}
		}
		else
		{
			m_Shared.InitInWorld(now, launchPoint, GetAbsAngles(), -forward, m_vecImpactPosition);
			SetThink(&CEnvHeadcrabCanister::HeadcrabCanisterWorldThink);
			SetNextThink(now);
		}
	}
	Vector position;
	QAngle angles;
	// Moves the canister from where the map placed it to the start of its path.
	m_Shared.GetPositionAtTime(now, position, angles);
	SetAbsOrigin(position);
	SetAbsAngles(angles);

	if (CSpriteTrail* trail = CSpriteTrail::SpriteTrailCreate("sprites/smoke.vmt", GetAbsOrigin(), true))
	{
		trail->SetTransparency(5, 224, 224, 255, 255, 0);
		trail->SetAttachment(this, 0);
		trail->SetStartWidth(32.0f);
		trail->SetEndWidth(200.0f);
		trail->SetStartWidthVariance(15.0f);
		trail->SetTextureResolution(0.002f);
		trail->SetLifeTime(3.0f);
		trail->SetMinFadeLength(1000.0f);
		if (m_Shared.IsInSkybox())
		{
			// trailSky is set only for a flight that will cross into the world; one that stays in
			// the sky box uses the scale kept in m_Shared.
			const float scale = trailSky ? static_cast<float>(trailSky->m_skyboxData.scale) : m_Shared.m_flSkyboxScale;
			trail->SetSkybox(m_Shared.m_vecSkyboxOrigin, scale);
		}
		m_hTrail = trail;
	}
	// The output carries the canister itself as its value, so whatever it is wired to can receive
	// the entity.
	variant_t self;
	self.SetEntity(this);
	m_OnLaunched.FireOutput(self, this, this);
}

void CEnvHeadcrabCanister::HeadcrabCanisterSkyboxThink()
{
	const float now = Now();
	// Has to come before the position is read, so that the path answers in world coordinates.
	m_Shared.ConvertFromSkyboxToWorld();
	Vector position;
	QAngle angles;
	m_Shared.GetPositionAtTime(now, position, angles);
	UTIL_SetOrigin(this, position);
	SetAbsAngles(angles);
	RemoveEFlags(EFLAG_IN_SKYBOX);
	UpdateTransmitState();
	SetModel(kFlyingModel);
	const float radius = CollisionProp()->BoundingRadius();
	SetSolid(SHAPE_BBOX);
	SetCollisionBounds(Vector(-radius, -radius, -radius), Vector(radius, radius, radius));
	// Back to an origin of zero and a scale of 1, or the trail would still be treated as part of
	// the sky box. The launch may have made no trail.
	if (auto* trail = static_cast<CSpriteTrail*>(m_hTrail.Get()))
		trail->SetSkybox(Vector(0, 0, 0), 1.0f);
	SetThink(&CEnvHeadcrabCanister::HeadcrabCanisterWorldThink);
	SetNextThink(now + 0.01f);
}

void CEnvHeadcrabCanister::TestForCollisionsAgainstWorld(const Vector& from, const Vector& to)
{
	const float radius = CollisionProp()->BoundingRadius();
	const Vector extent(radius, radius, radius);
	Ray ray;
	ray.Init(from, to, -extent, extent);
	CCollideList collector(&ray, this, kCollideMask);
	if (partition)
		partition->EnumerateElementsAlongRay(SPATIAL_SERVER_SOLID_EDICTS, ray, false, &collector);
	const std::vector<CBaseEntity*>& hit = collector.m_Entities;
	// A copy, because NormalizeVector works in place and m_Shared still needs its own vector.
	Vector direction = m_Shared.m_vecDirection;
	NormalizeVector(direction);
	for (auto it = hit.rbegin(); it != hit.rend(); ++it)
	{
		CBaseEntity* entity = *it;
		if (IPhysicsObject* physics = entity->VPhysicsGetObject())
			physics->ApplyForceCenter(direction * (750.0f * PhysGetEntityMass(entity)));
		if (entity->GetTakeDamage() != 0 && m_flDamage != 0.0f)
		{
			CTakeDamageInfo info(this, this, m_flDamage, kDamageBlast);
			CalculateExplosiveDamageForce(&info, direction, entity->GetAbsOrigin(), 1.0f);
			entity->TakeDamage(info);
		}
	}
}

void CEnvHeadcrabCanister::HeadcrabCanisterWorldThink()
{
	const float now = Now();
	const Vector previous = GetAbsOrigin();
	Vector position;
	QAngle angles;
	m_Shared.GetPositionAtTime(now, position, angles);

	if (!(m_spawnflags & SF_NO_IMPACT_SOUND) && !m_bIncomingSoundStarted)
	{
		const float speed = m_Shared.m_flFlightSpeed;
		// Within the distance flown in one second at flight speed, so the sound leads the impact
		// by about a second. At a speed of 3000 it starts 3000 units out.
		if ((position - m_vecImpactPosition).LengthSqr() <= speed * speed)
		{
			EmitSound("HeadcrabCanister.IncomingSound");
			m_bIncomingSoundStarted = true;
		}
	}

	// Runs before the impact test so that the last stretch is swept too.
	TestForCollisionsAgainstWorld(previous, position);

	if (m_Shared.DidImpact(now))
	{
		if (!m_bHasDetonated)
			Detonate();
		// With the remove flag Detonate has already landed the canister and scheduled its removal;
		// Landed clears the think and would cancel that.
		if (!(m_spawnflags & SF_REMOVE_ON_IMPACT))
			Landed();
		return;
	}

	SetAbsOrigin(position);
	TouchTriggersAfterMove(&previous);
	// Set before the Detonate call below, which may replace it with the removal in 3 seconds.
	SetNextThink(now + 0.2f);
	SetAbsAngles(angles);
	const float radius = CollisionProp()->BoundingRadius();
	// Close enough already counts as impact. The flight then goes on until DidImpact, and
	// m_bHasDetonated keeps the blast from happening twice.
	if (!m_bHasDetonated && (position - m_vecImpactPosition).LengthSqr() < radius * radius)
		Detonate();
}

// --- impact -----------------------------------------------------------------------------------------

void CEnvHeadcrabCanister::Detonate()
{
	if (m_bHasDetonated)
		return;
	m_bHasDetonated = true;
	m_OnImpacted.FireOutput(this, this);
	if (!(m_spawnflags & SF_NO_IMPACT_SOUND))
	{
		StopSound("HeadcrabCanister.IncomingSound");
		EmitSound("HeadcrabCanister.Explosion");
	}
	// Removal on impact skips the blast, the shake and the effects. The canister is only hidden
	// and made not solid, and lives another 3 seconds.
	if (m_spawnflags & SF_REMOVE_ON_IMPACT)
	{
		SetLanded();
		AddEffects(EFFECTF_NODRAW);
		AddSolidFlags(SOLIDF_NOT_SOLID);
		SetThink(&CBaseEntity::SUB_Remove);
		SetNextThink(Now() + 3.0f);
		return;
	}
	Blast(m_vecImpactPosition);
	if (!(m_spawnflags & SF_NO_SHAKE))
	{
		auto* player = static_cast<CBasePlayer*>(UTIL_PlayerByIndex(1));
		// The first player alone decides which radius applies to the shake.
		const bool driving = player && player->IsInAVehicle();
		const float radius = driving ? sk_env_headcrabcanister_shake_radius_vehicle.GetFloat()
									 : sk_env_headcrabcanister_shake_radius.GetFloat();
		UTIL_ScreenShake(m_vecImpactPosition, sk_env_headcrabcanister_shake_amplitude.GetFloat(), 150.0f, 1.0f, radius,
						 SHAKE_START, false);
	}
	if (!(m_spawnflags & SF_NO_IMPACT_EFFECTS))
	{
		ExplosionCreate(m_vecImpactPosition, GetAbsAngles(), this, 50, 500, 0x461, 1300.0f, nullptr);
		if (AR2Explosion* cloud = AR2Explosion::CreateAR2Explosion(m_vecImpactPosition))
			cloud->SetLifetime(10.0f);
	}
}

void CEnvHeadcrabCanister::Blast(const Vector& point)
{
	const float radius = m_flDamageRadius;
	// The falloff divides by three quarters of the radius: without a radius there is no blast.
	if (!(radius > 0.0f))
		return;
	CBaseEntity* found[kMaxBlastEntities];
	// At most 256 entities are taken in; a fuller sphere leaves the rest untouched.
	const int count = UTIL_EntitiesInSphere(found, kMaxBlastEntities, point, radius, 0);
	for (int i = 0; i < count; ++i)
	{
		CBaseEntity* entity = found[i];
		if (!entity || entity == this || !entity->IsSolid())
			continue;
		Vector v = entity->GetAbsOrigin() - point;
		const float distance = v.Length();
		// The query also answers entities whose box only reaches into the sphere;
		// past the radius the squared falloff would grow again with distance.
		if (distance > radius)
			continue;
		NormalizeVector(v);
		// Full strength out to a quarter of the radius, then a squared falloff to zero at the
		// edge. With a radius of 400, a distance of 100 gives 1, 250 gives 0.5 squared, or 0.25,
		// and 400 gives 0. Nearer than 100 the ratio exceeds 1 and is capped.
		const float ratio = (radius - distance) / (0.75f * radius);
		const float f = std::min(1.0f, ratio * ratio);
		if (IPhysicsObject* physics = entity->VPhysicsGetObject())
			physics->ApplyForceCenter(v * (PhysGetEntityMass(entity) * f * 750.0f));
		if (entity->GetTakeDamage() != 0 && m_flDamage != 0.0f)
		{
			CTakeDamageInfo info(this, this, f * m_flDamage, kDamageBlast);
			CalculateExplosiveDamageForce(&info, v, entity->GetAbsOrigin(), 1.0f);
			entity->TakeDamage(info);
		}
		if (entity->IsPlayer() && !static_cast<CBasePlayer*>(entity)->IsInAVehicle())
		{
			// Players are thrown at least slightly upwards, even when they stand level with or
			// below the blast. A flat push (1, 0, 0) becomes about (0.995, 0, 0.0995).
			if (v.z < 0.1f)
			{
				v.z = 0.1f;
				NormalizeVector(v);
			}
			// A smooth curve from 250 at the edge to 1000 at full strength, so even the weakest
			// push is felt. For f = 0.25 the curve gives 0.15625 and the push is about 367.
			entity->ApplyAbsVelocityImpulse(v * ((3.0f * f * f - 2.0f * f * f * f) * 750.0f + 250.0f));
		}
	}
}

// Puts the canister to rest, for Landed and for removal on impact alike. The landed model has to
// be set before the static physics object is built from it, and EFFECTF_NOINTERP makes clients
// jump to the impact point instead of sliding there.
void CEnvHeadcrabCanister::SetLanded()
{
	SetAbsOrigin(m_vecImpactPosition);
	SetModel(kLandedModel);
	SetMoveType(MOVETYPE_NONE);
	SetSolid(SHAPE_VPHYSICS);
	VPhysicsInitStatic();
	AddEffects(EFFECTF_NOINTERP);
	NetworkSet(m_bLanded, true);
}

void CEnvHeadcrabCanister::Landed()
{
	EmitSound("HeadcrabCanister.AfterLanding");
	// Must come before the opening below: the attachments and sequences looked up from here on
	// belong to the landed model, and no crab is released until m_bLanded is set.
	SetLanded();
	// Null for a canister that started landed, as it never made a trail.
	if (auto* trail = static_cast<CSprite*>(m_hTrail.Get()))
		trail->SetAttachment(this, LookupAttachment("trail"));
	if (!(m_spawnflags & SF_NO_SMOKE))
	{
		if (SmokeTrail* smoke = SmokeTrail::CreateSmokeTrail())
		{
			smoke->FollowEntity(this, "smoke");
			smoke->SetSpawnRate(8.0f);
			smoke->SetParticleLifetime(2.0f);
			smoke->SetStartColor(Vector(0.7f, 0.7f, 0.7f));
			smoke->SetEndColor(Vector(0.6f, 0.6f, 0.6f));
			smoke->SetStartSize(32.0f);
			smoke->SetEndSize(64.0f);
			smoke->SetSpawnRadius(8.0f);
			smoke->SetMinSpeed(0.0f);
			smoke->SetMaxSpeed(8.0f);
			smoke->SetMinDirectedSpeed(32.0f);
			smoke->SetMaxDirectedSpeed(64.0f);
			smoke->SetOpacity(0.35f);
			smoke->SetLifetime(m_flSmokeLifetime);
			// Kept so that StopSmoke and the removal of the canister can find the smoke again.
			m_hSmokeTrail = smoke;
		}
	}
	// Ends the flight; without this the world think would stay in place.
	SetThink(nullptr);
	if (!(m_spawnflags & SF_WAIT_FOR_INPUT_TO_OPEN))
	{
		// A canister that starts landed skips the opening sound and animation and is open straight
		// away.
		if (m_spawnflags & SF_START_IMPACTED)
			CanisterFinishedOpening();
		else
			OpenCanister();
	}
}

// --- opening and releasing ------------------------------------------------------------------------------

void CEnvHeadcrabCanister::OpenCanister()
{
	// Only CanisterFinishedOpening sets this flag, so it is still false while the animation plays.
	if (m_bOpened)
		return;
	// A model without sequences has no "open" either (the lookup would answer 0).
	const int sequence = GetStudioHeader() ? LookupSequence("open") : -1;
	if (sequence < 0)
	{
		CanisterFinishedOpening();
		return;
	}
	EmitSound("HeadcrabCanister.Open");
	ResetSequence(sequence);
	SetThink(&CEnvHeadcrabCanister::WaitForOpenSequenceThink, Now() + 0.01f, kOpenContext);
}

void CEnvHeadcrabCanister::WaitForOpenSequenceThink()
{
	// The animation advances only when this think calls it, hence the short interval.
	StudioFrameAdvance();
	if (GetSequence() == LookupSequence("open") && IsSequenceFinished())
	{
		CanisterFinishedOpening();
		return;
	}
	SetNextThink(Now() + 0.01f, kOpenContext);
}

void CEnvHeadcrabCanister::CanisterFinishedOpening()
{
	const int idle = LookupSequence("idle_open");
	// A model without the idle sequence keeps the pose it has.
	if (idle >= 0)
		ResetSequence(idle);
	m_OnOpened.FireOutput(this, this);
	// Must precede StartSpawningHeadcrabs, which does nothing while this is false.
	m_bOpened = true;
	SetThink(nullptr, 0.0f, kOpenContext);
	// Either flag holds the crabs back: a canister that started landed waits for FireCanister, the
	// other kind for SpawnHeadcrabs. Otherwise the first crab comes 3 seconds after opening.
	if (!(m_spawnflags & (SF_START_IMPACTED | SF_WAIT_FOR_INPUT_TO_SPAWN_HEADCRABS)))
		StartSpawningHeadcrabs(3.0f);
}

void CEnvHeadcrabCanister::StartSpawningHeadcrabs(float delay)
{
	if (!m_bLanded || !m_bOpened || m_nHeadcrabCount <= 0)
		return;
	// A second call only moves the time of the next release, since the context holds one think.
	// The count is shared, so no extra crabs come of it.
	SetThink(&CEnvHeadcrabCanister::HeadcrabCanisterSpawnHeadcrabThink, Now() + delay, kHeadcrabContext);
}

void CEnvHeadcrabCanister::HeadcrabCanisterSpawnHeadcrabThink()
{
	// StartSpawningHeadcrabs made sure the count is above zero. With a count of 2, the first think
	// leaves 1 and schedules another in 1 to 2 seconds; the second leaves 0 and clears the
	// context.
	--m_nHeadcrabCount;
	const int attachment = LookupAttachment("headcrab");
	// Without the attachment the release still uses up one of the count.
	if (attachment > 0)
		StartHeadcrabCrawlFromCanister(this, HeadcrabClassName(), attachment);
	if (m_nHeadcrabCount > 0)
		SetNextThink(Now() + enginerandom->RandomFloat(1.0f, 2.0f), kHeadcrabContext);
	else
		SetThink(nullptr, 0.0f, kHeadcrabContext);
}

void CEnvHeadcrabCanister::InputOpenCanister(InputData&)
{
	// Ignored unless the map asked for a manual opening, as the canister otherwise opens by itself
	// on landing.
	if (m_bLanded && !m_bOpened && (m_spawnflags & SF_WAIT_FOR_INPUT_TO_OPEN))
		OpenCanister();
}

void CEnvHeadcrabCanister::InputSpawnHeadcrabs(InputData&)
{
	if (m_bLanded && m_bOpened && (m_spawnflags & SF_WAIT_FOR_INPUT_TO_SPAWN_HEADCRABS))
		StartSpawningHeadcrabs(0.01f);
}

void CEnvHeadcrabCanister::InputStopSmoke(InputData&)
{
	if (CBaseEntity* smoke = m_hSmokeTrail.Get())
	{
		UTIL_Remove(smoke);
		// Clearing the handle makes a repeated StopSmoke do nothing.
		m_hSmokeTrail = nullptr;
	}
}

// --- flights that stay in the sky box ------------------------------------------------------------------------

void CEnvHeadcrabCanister::HeadcrabCanisterSkyboxOnlyThink()
{
	Vector position;
	QAngle angles;
	// Asks for the exact end of the path rather than the current time, so a late think does not
	// shift the spot of the explosion.
	m_Shared.GetPositionAtTime(m_Shared.m_flLaunchTime + m_Shared.m_flFlightTime, position, angles);
	SetAbsOrigin(position);
	SetAbsAngles(angles);
	if (!(m_spawnflags & SF_NO_IMPACT_SOUND))
	{
		CPASAttenuationFilter filter(this, 0.0f);
		EmitSound(filter, entindex(), "HeadcrabCanister.SkyboxExplosion");
	}
	// A count of 0 repeats without end. A count of 3 gives three flights: the first two lower it
	// to 2 and then 1, and the third finds 1 and stops. m_bLaunched then stays true, so
	// FireCanister cannot start it again.
	if (m_nSkyboxCannisterCount != 0)
	{
		if (m_nSkyboxCannisterCount-- == 1)
		{
			SetThink(nullptr);
			return;
		}
	}
	SetThink(&CEnvHeadcrabCanister::HeadcrabCanisterSkyboxRestartThink);
	// The extra 3 seconds match the trail's lifetime, giving it time to fade before the restart
	// removes it. Refire times of 2 and 5 give a wait of 5 to 8 seconds.
	SetNextThink(Now() + enginerandom->RandomFloat(m_flMinRefireTime, m_flMaxRefireTime) + 3.0f);
}

void CEnvHeadcrabCanister::HeadcrabCanisterSkyboxRestartThink()
{
	// Launch makes a new trail and overwrites the handle, so the old one has to go first or
	// nothing here could remove it later.
	if (CBaseEntity* trail = m_hTrail.Get())
	{
		UTIL_Remove(trail);
		m_hTrail = nullptr;
	}
	m_bLaunched = false;
	Launch();
}

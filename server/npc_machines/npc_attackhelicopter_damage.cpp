// What hurts the attack helicopter (missiles and the airboat's gun alone), what
// it shows while hurt (trails, a thrown body, debris explosions, health steps)
// and how it dies: three burning chunks held by constraints until one lands.
#include <algorithm>
#include <cmath>
#include <cstdio>

#include "brodel1/math/mathlib.h"
#include "platform/brodel0/dbg.h"
#include "platform/engine/globalvars.h"
#include "platform/engine/server_game_entities.h"
#include "brodel1/math/collision.h"
#include "server/entry/engine_interfaces.h"
#include "server/entry/server_clock.h"
#include "shared/animation/activities.h"
#include "platform/engine/physics_engine.h"
#include "platform/engine/random.h"
#include "server/effects/effect_dispatch.h"
#include "server/effects/energy_core.h"
#include "server/effects/particle_trails.h"
#include "server/entity/collisionproperty.h"
#include "server/entity/variant.h"
#include "server/entry/createentity.h"
#include "server/entry/entityfactory.h"
#include "server/entry/takedamageinfo.h"
#include "server/entry/util.h"
#include "server/entry/util_messages.h"
#include "server/npc_machines/npc_attackhelicopter.h"
#include "server/npc_machines/npc_attackhelicopter_chunk.h"
#include "server/physics/physconstraint.h"
#include "server/physics/physics_collision.h"
#include "server/physics/physics_hook.h"
#include "server/physics/ragdoll_gibs.h"
#include "shared/physics/physics_saverestore.h"
#include "shared/physics/props_data.h"
#include "shared/sound/soundenvelope.h"

namespace
{
// Filters the damage the attack helicopter takes, shows its wear as health falls and replaces it
// with burning wreckage when it dies. OnTakeDamage lets through what IsHurtBy accepts, and
// OnTakeDamage_Alive compares health before and after the base class to start trails, debris and
// outputs. OnKilled calls BecomeChunks, which places a body, a cockpit and a tail and joins them
// with constraints owned by the body. The first chunk to hit the world finds the body through
// m_hMaster and has it break apart; m_bLanded keeps this from happening twice.
constexpr int kAirboatGun = 0x2000000;
constexpr int kClassMissile = 21;
// BecomeChunks picks from these by index 0 to 2, so its range must follow the length of this list.
// The first entry is also the fallback when no metal chunk model is found.
const char* const kDebrisModels[] = {"models/gibs/helicopter_brokenpiece_01.mdl",
									 "models/gibs/helicopter_brokenpiece_02.mdl",
									 "models/gibs/helicopter_brokenpiece_03.mdl"};
} // namespace

// --- the damage filter and reactions -------------------------------------------------------------------------

bool CNPC_AttackHelicopter::IsHurtBy(const CTakeDamageInfo& info)
{
	if (info.GetDamageType() & kAirboatGun)
		return true;
	// The inflictor is the missile itself, not whoever fired it, and may be absent.
	CBaseEntity* inflictor = info.GetInflictor();
	return inflictor && inflictor->Classify() == kClassMissile;
}

void CNPC_AttackHelicopter::TraceAttack(const CTakeDamageInfo& info, const Vector& direction, TraceResult* trace)
{
	// Names CAI_BaseNPC instead of BaseClass, so a TraceAttack defined in a class between the two
	// would not run.
	if (IsHurtBy(info))
		CAI_BaseNPC::TraceAttack(info, direction, trace);
}

int CNPC_AttackHelicopter::OnTakeDamage(const CTakeDamageInfo& info)
{
	// The filter is repeated here because damage can arrive without a trace, as from a blast.
	if (!IsHurtBy(info))
		return 0;
	// Such a hit is thrown away whole, not reduced: with 50 health left a hit of 60 takes nothing,
	// while one of 40 still counts.
	if (m_bIndestructible && info.GetDamage() > GetHealth())
		return 0;
	return BaseClass::OnTakeDamage(info);
}

int CNPC_AttackHelicopter::OnTakeDamage_Alive(const CTakeDamageInfo& info)
{
	// Taken around the base call, so the effects below follow the health really lost and not the
	// damage asked for.
	const int before = GetHealth();
	const int result = BaseClass::OnTakeDamage_Alive(info);
	const int after = GetHealth();
	if (after == before)
		return result;
	const float maxHealth = static_cast<float>(std::max(GetMaxHealth(), 1));
	const float h0 = static_cast<float>(before), h1 = static_cast<float>(after);
	// Tells whether the health fell into another of the given number of equal steps. With 5 steps
	// and 100 health, going from 85 to 79 turns 4.25 into 3.95, so 4 becomes 3 and it counts. Full
	// health is a step of its own: the first point lost already crosses.
	const auto crossed = [&](float steps) {
		return static_cast<int>(h1 / maxHealth * steps) != static_cast<int>(h0 / maxHealth * steps);
	};

	// True only for the hit that carries health from above the threshold to it or below, so the
	// alert doesn't repeat with each later hit.
	if (m_nAttackMode == ATTACK_MODE_BULLRUSH_VEHICLE && h0 > m_flNextMegaBombHealth &&
		m_flNextMegaBombHealth >= h1)
		EmitSound("NPC_AttackHelicopter.BadlyDamagedAlert");
	if (crossed(5.0f))
		AddSmokeTrail(info.GetDamagePosition());
	// Leaving full health crosses a step too, from 2 to 1, and would throw a body at the first
	// scratch; the second test prevents that. What remains is the drop below half.
	if (crossed(2.0f) && before != GetMaxHealth())
		DropCorpse(static_cast<int>(info.GetDamage()));
	if (crossed(13.0f))
		CreateDamageExplosion(info.GetDamagePosition());

	// The output fires when the percentage, rounded up to tens, changes: 100 to 91 stays at 10 and
	// is silent, while 91 to 90 goes from 10 to 9 and fires with the value 90.
	const int percent = static_cast<int>(h1 * 100.0f / maxHealth);
	const int was = static_cast<int>(h0 * 100.0f / maxHealth);
	if ((percent + 9) / 10 != (was + 9) / 10)
		m_OnHealthChanged.Set(percent, this, this);
	return result;
}

void CNPC_AttackHelicopter::AddSmokeTrail(const Vector&)
{
	// The count is both the next free slot and the number in the attachment name, so the trails
	// take damage0, damage1 and so on. It goes up only once a trail is in place.
	if (m_nSmokeTrailCount >= kMaxSmokeTrails)
		return;
	char name[32];
	std::snprintf(name, sizeof(name), "damage%d", m_nSmokeTrailCount);
	const int attachment = LookupAttachment(name);
	if (attachment <= 0)
		return;
	CBaseEntity* trail = nullptr;
	// Slot 0 and the odd slots burn, the even ones from 2 on smoke: fire, fire, smoke, fire,
	// smoke.
	if (m_nSmokeTrailCount == 0 || (m_nSmokeTrailCount & 1))
	{
		if (CFireTrail* fire = CFireTrail::CreateFireTrail())
		{
			fire->FollowEntity(this, name);
			trail = fire;
		}
	}
	else if (SmokeTrail* smoke = SmokeTrail::CreateSmokeTrail())
	{
		smoke->SetSpawnRate(48.0f);
		smoke->SetParticleLifetime(0.5f);
		smoke->SetStartColor(Vector(0.15f, 0.15f, 0.15f));
		smoke->SetEndColor(Vector(0, 0, 0));
		smoke->SetMinDirectedSpeed(24.0f);
		smoke->SetMaxDirectedSpeed(80.0f);
		smoke->SetStartSize(8.0f);
		smoke->SetOpacity(0.2f);
		smoke->SetMinSpeed(16.0f);
		smoke->SetMaxSpeed(64.0f);
		smoke->FollowEntity(this, name);
		trail = smoke;
	}
	if (!trail)
		return;
	// The local origin is relative to the parent attachment, so it is zeroed after SetParent to
	// put the trail exactly on it.
	trail->SetParent(this, attachment);
	trail->SetLocalOrigin(Vector(0, 0, 0));
	trail->SetMoveType(MOVETYPE_NONE);
	m_hSmokeTrail[m_nSmokeTrailCount++] = trail;
}

void CNPC_AttackHelicopter::DestroySmokeTrails()
{
	for (int i = kMaxSmokeTrails; i-- > 0;)
	{
		// The slots are handles, so a trail that has already gone reads as null and is skipped.
		if (CBaseEntity* trail = m_hSmokeTrail[i].Get())
			UTIL_Remove(trail);
		m_hSmokeTrail[i] = nullptr;
	}
}

void CNPC_AttackHelicopter::DropCorpse(int damage)
{
	// At most one body every 3 seconds, however fast the damage comes.
	if (m_flLastCorpseFall > Now())
		return;
	m_flLastCorpseFall = Now() + 3.0f;
	const float d = static_cast<float>(damage);
	const float x = EngineRandomFloat(-1.0f, 1.0f);
	const float y = EngineRandomFloat(-1.0f, 1.0f);
	// The throw grows with the damage: 100 points give up to 30000 sideways on each axis and 15000
	// upwards.
	const Vector force(x * 300.0f * d, y * 300.0f * d, 150.0f * d);
	if (CBaseEntity* corpse = CreateRagGib("models/combine_soldier.mdl", GetAbsOrigin(), GetAbsAngles(), force, 0.0f))
		corpse->SetOwnerEntity(this);
}

void CNPC_AttackHelicopter::CreateDamageExplosion(const Vector& position)
{
	// For show only: effect, sound, shake and debris, with no damage dealt to anything nearby.
	CEffectData data;
	data.m_vOrigin = position;
	DispatchEffect("HelicopterMegaBomb", data);
	EmitSound("BaseExplosionEffect.Sound");
	UTIL_ScreenShake(position, 25.0f, 150.0f, 1.0f, 750.0f, 0);
	const auto randomAngles = []() {
		// Drawn one per statement because C++ doesn't fix the order in which call arguments are
		// evaluated; this way pitch, yaw and roll take the random numbers in a set order.
		const float pitch = EngineRandomFloat(0.0f, 360.0f);
		const float yaw = EngineRandomFloat(0.0f, 360.0f);
		const float roll = EngineRandomFloat(0.0f, 360.0f);
		return QAngle(pitch, yaw, roll);
	};
	// Four times in five two flaming bits fly off; otherwise one solid piece of debris does.
	if (EngineRandomInt(0, 4) != 0)
	{
		for (int i = 0; i < 2; ++i)
		{
			const string_t chunk = g_PropData.PickChunkModel("MetalChunks", -1);
			CreateHelicopterGib(position, randomAngles(), chunk != STRING_NONE ? STRING(chunk) : kDebrisModels[0],
								true);
		}
	}
	else
	{
		CreateHelicopterGib(position, randomAngles(), kDebrisModels[0], false);
	}
}

void CNPC_AttackHelicopter::CreateHelicopterGib(const Vector& position, const QAngle& angles, const char* model,
												bool fireOnly)
{
	auto* gib = dynamic_cast<CGib*>(CreateEntityByName("gib"));
	if (!gib)
		return;
	gib->Spawn(model);
	gib->SetBloodColor(-1);
	gib->SetAbsOrigin(position);
	gib->SetAbsAngles(angles);
	gib->SetOwnerEntity(this);
	float lifetime = 5.0f;
	// A fire-only gib is an unseen, non-solid carrier for its fire trail and lives half a second
	// to one second; a real one is drawn, gets physics and lasts 5 seconds.
	if (fireOnly)
	{
		lifetime = EngineRandomFloat(0.5f, 1.0f);
		gib->SetSolid(SHAPE_BBOX);
		gib->AddSolidFlags(SOLIDF_NOT_SOLID);
		gib->AddEffects(EFFECTF_NODRAW);
		gib->SetGravity(UTIL_ConvarFloatRatio(400.0f));
	}
	gib->m_flLifetime = lifetime;
	gib->SetThink(&CGib::DieThink);
	gib->SetNextThink(Now() + lifetime);
	gib->SetCollisionGroup(1);

	// Negative pitch points up, hence the minus sign on z below. From -70 to 20 degrees, most
	// pieces fly upwards and some slightly down.
	const float pitch = (EngineRandomFloat(-70.0f, 20.0f) * static_cast<float>(M_PI) / 180.0f);
	const float yaw = (EngineRandomFloat(0.0f, 360.0f) * static_cast<float>(M_PI) / 180.0f);
	const Vector direction(std::cos(pitch) * std::cos(yaw), std::cos(pitch) * std::sin(yaw), -std::sin(pitch));
	// The helicopter's velocity is added so that debris bursts out around a moving helicopter
	// instead of being left behind it.
	const Vector velocity = direction * EngineRandomFloat(550.0f, 800.0f) + GetAbsVelocity();
	gib->SetAbsVelocity(velocity);
	if (!fireOnly)
	{
		if (IPhysicsObject* physics = gib->VPhysicsInitNormal(SHAPE_VPHYSICS, 0, false))
		{
			const Vector spin = RandomVectorInRange(-180.0f, 180.0f);
			// The physics object needs the velocity as well; the one set on the entity doesn't
			// drive it.
			physics->SetVelocity(&velocity, &spin);
			gib->SetMoveType(MOVETYPE_VPHYSICS);
		}
	}
	if (CFireTrail* fire = CFireTrail::CreateFireTrail())
	{
		fire->FollowEntity(gib);
		fire->SetMoveType(MOVETYPE_NONE);
		// The same lifetime as the gib, so that the flame and its carrier end together.
		fire->SetLifetime(lifetime);
	}
}

void CNPC_AttackHelicopter::PrescheduleThink()
{
	BaseClass::PrescheduleThink();
	// While dying, about one think in five sets off a blast.
	if (m_lifeState != LIFESTATE_DYING || EngineRandomInt(0, 4) != 0)
		return;
	Vector point;
	// Fractions from 0.25 to 0.75 keep the blasts in the middle half of the bounds on each axis.
	CollisionProp()->RandomPointInBounds(Vector(0.25f, 0.25f, 0.25f), Vector(0.75f, 0.75f, 0.75f), &point);
	CreateDamageExplosion(point);
}

void CNPC_AttackHelicopter::OnKilled(const CTakeDamageInfo& info)
{
	SetLifeState(LIFESTATE_DYING);
	if (m_pGunFiringSound)
		CSoundEnvelopeController::GetController().ChangeVolume(m_pGunFiringSound, 0.0f, 0.1f);
	// Has to run while this entity still holds its position, angles and velocity, which the chunks
	// take over.
	BecomeChunks();
	StopLoopingSounds();

	SetLifeState(LIFESTATE_DEAD);
	EmitSound("NPC_CombineGunship.Explode");
	// Removal waits 0.1 seconds, so the entity still exists for the rest of this call and for the
	// death output. It is hidden meanwhile, as the chunks are now what is seen.
	SetThink(&CBaseEntity::SUB_Remove);
	SetNextThink(Now() + 0.1f);
	AddEffects(EFFECTF_NODRAW);

	NetworkSet(m_flStartupTime, Now() + 99.0f);
	SetHealth(0);
	SetTakeDamage(DAMAGEABLE_NO);
	// This override doesn't call its base class, so it fires the death output itself.
	m_OnDeath.FireOutput(info.GetAttacker(), this);
}

void CNPC_AttackHelicopter::BecomeChunks()
{
	const Vector origin = GetAbsOrigin();
	const QAngle angles = GetAbsAngles();
	const Vector velocity = GetAbsVelocity();
	Vector forward, up;
	AnglesToVectors(angles, &forward, nullptr, &up);
	const auto randomAngles = []() {
		const float pitch = EngineRandomFloat(0.0f, 360.0f);
		const float yaw = EngineRandomFloat(0.0f, 360.0f);
		const float roll = EngineRandomFloat(0.0f, 360.0f);
		return QAngle(pitch, yaw, roll);
	};
	const auto debris = []() { return kDebrisModels[EngineRandomInt(0, 2)]; };

	CHelicopterChunk* body = CHelicopterChunk::CreateHelicopterChunk(
		origin, angles, velocity, "models/gibs/helicopter_brokenpiece_06_body.mdl", CHelicopterChunk::CHUNK_BODY);
	// Angles are drawn in a statement of their own, before the model is picked inside the call,
	// which keeps the order of the random draws fixed.
	QAngle gibAngles = randomAngles();
	CreateHelicopterGib(origin, gibAngles, debris(), false);

	// The offsets place the piece where it sits on the whole helicopter: 100 units ahead and 38
	// down, with the tail further below 175 behind. HoldPiece freezes these distances.
	const Vector cockpitAt = origin + forward * 100.0f + up * -38.0f;
	CHelicopterChunk* cockpit = CHelicopterChunk::CreateHelicopterChunk(
		cockpitAt, angles, velocity, "models/gibs/helicopter_brokenpiece_04_cockpit.mdl",
		CHelicopterChunk::CHUNK_COCKPIT);
	gibAngles = randomAngles();
	CreateHelicopterGib(cockpitAt, gibAngles, debris(), false);

	const Vector tailAt = origin + forward * -175.0f;
	CHelicopterChunk* tail = CHelicopterChunk::CreateHelicopterChunk(
		tailAt, angles, velocity, "models/gibs/helicopter_brokenpiece_05_tailfan.mdl", CHelicopterChunk::CHUNK_TAIL);
	gibAngles = randomAngles();
	CreateHelicopterGib(tailAt, gibAngles, debris(), false);

	// Without a body the other pieces have no master, and each falls and breaks apart by itself.
	if (!body)
		return;
	if (cockpit)
		cockpit->m_hMaster = body;
	if (tail)
		tail->m_hMaster = body;
	// Both pieces must already be in position with their physics made, because HoldPiece records
	// how they lie at this moment. Null is stored if no joint could be made.
	body->m_pTailConstraint = tail ? body->HoldPiece(tail) : nullptr;
	body->m_pCockpitConstraint = cockpit ? body->HoldPiece(cockpit) : nullptr;
}

// --- the chunks ---------------------------------------------------------------------------------------------

QV_ENTITY_FACTORY(helicopter_chunk, CHelicopterChunk);

DATA_BEGIN(CHelicopterChunk)
DATA_THINKFUNC(FallThink)
DATA_FIELD(m_bLanded, FIELD_BOOLEAN)
DATA_FIELD(m_hMaster, FIELD_EHANDLE)
DATA_FIELD(m_nChunkID, FIELD_INTEGER)
DATA_CUSTOM_FIELD(m_pTailConstraint, GetPhysObjSaveRestoreOps(PIID_IPHYSICSCONSTRAINT))
DATA_CUSTOM_FIELD(m_pCockpitConstraint, GetPhysObjSaveRestoreOps(PIID_IPHYSICSCONSTRAINT))
DATA_END()

CHelicopterChunk* CHelicopterChunk::CreateHelicopterChunk(const Vector& position, const QAngle& angles,
														  const Vector& velocity, const char* model, int chunkId)
{
	CBaseEntity* entity = CreateEntityByName("helicopter_chunk");
	auto* chunk = dynamic_cast<CHelicopterChunk*>(entity);
	if (!chunk)
	{
		Warning("classname %s used to create wrong class type\n", "helicopter_chunk");
		if (entity)
			UTIL_Remove(entity);
		return nullptr;
	}
	// The class's Spawn is empty, so position, model and physics are all set up below, in that
	// order.
	DispatchSpawn(chunk);
	chunk->SetAbsOrigin(position);
	chunk->SetAbsAngles(angles);
	PrecacheModel(model);
	chunk->SetModel(model);
	chunk->m_nChunkID = chunkId;
	chunk->SetCollisionGroup(4);
	if (IPhysicsObject* physics = chunk->VPhysicsInitNormal(SHAPE_VPHYSICS, 0, false))
	{
		// Starts at the helicopter's velocity without spin, the same for all three pieces, so the
		// joints aren't strained at the outset.
		const Vector still(0, 0, 0);
		physics->SetVelocity(&velocity, &still);
		chunk->SetMoveType(MOVETYPE_VPHYSICS);
	}
	chunk->SetAbsVelocity(velocity);
	chunk->SetThink(&CHelicopterChunk::FallThink);
	chunk->SetNextThink(Now() + 0.1f);
	chunk->m_bLanded = false;

	if (SmokeTrail* smoke = SmokeTrail::CreateSmokeTrail())
	{
		smoke->SetSpawnRate(4.0f);
		smoke->SetParticleLifetime(2.0f);
		smoke->SetStartColor(Vector(0.7f, 0.7f, 0.7f));
		smoke->SetEndColor(Vector(0.6f, 0.6f, 0.6f));
		smoke->SetMinDirectedSpeed(32.0f);
		smoke->SetMaxDirectedSpeed(64.0f);
		smoke->SetStartSize(8.0f);
		smoke->SetMinSpeed(0.0f);
		smoke->SetMaxSpeed(8.0f);
		smoke->SetOpacity(0.35f);
		smoke->FollowEntity(chunk, "damage");
	}
	if (CFireTrail* fire = CFireTrail::CreateFireTrail())
	{
		fire->FollowEntity(chunk, "damage");
		fire->SetParent(chunk, 1);
		fire->SetLocalOrigin(Vector(0, 0, 0));
		fire->SetMoveType(MOVETYPE_NONE);
		fire->SetLifetime(10.0f);
	}
	return chunk;
}

IPhysicsConstraint* CHelicopterChunk::HoldPiece(CHelicopterChunk* piece)
{
	IPhysicsObject* own = VPhysicsGetObject();
	IPhysicsObject* other = piece->VPhysicsGetObject();
	// With no physics on either side there is nothing to join; the null result means the piece
	// falls loose, though it may still have a master.
	if (!physenv || !own || !other)
		return nullptr;
	constraint_fixedparams_t fixed;
	Matrix3x4 relative;
	PhysComputeRelativeTransform(own, other, relative);
	for (int row = 0; row < 3; ++row)
		for (int column = 0; column < 4; ++column)
			fixed.attachedRefXform[row][column] = relative[row][column];
	// In the physics engine a force or torque limit of 0 means the joint never gives way under
	// load. It ends only when BreakApart or UpdateOnRemove destroys it.
	fixed.constraint.strength = 1.0f;
	fixed.constraint.forceLimit = 0.0f;
	fixed.constraint.torqueLimit = 0.0f;
	fixed.constraint.bodyMassScale[0] = fixed.constraint.bodyMassScale[1] = 1.0f;
	fixed.constraint.isActive = true;
	return physenv->CreateFixedConstraint(own, other, nullptr, fixed);
}

void CHelicopterChunk::FallThink()
{
	// Needed for the body, which BreakApart can mark as landed when another piece hits the ground,
	// without stopping its think.
	if (m_bLanded)
	{
		SetThink(nullptr);
		return;
	}
	// One chance in nine every 0.1 seconds, so a falling chunk explodes a little more than once a
	// second on average.
	if (EngineRandomInt(0, 8) == 0)
	{
		CEffectData data;
		data.m_vOrigin = GetAbsOrigin() + RandomVectorInRange(-64.0f, 64.0f);
		DispatchEffect("HelicopterMegaBomb", data);
		EmitSound("BaseExplosionEffect.Sound");
	}
	SetNextThink(Now() + 0.1f);
}

void CHelicopterChunk::VPhysicsCollision(int index, gamevcollisionevent_t* event)
{
	BaseClass::VPhysicsCollision(index, event);
	if (m_bLanded)
		return;
	// The event holds both parties and index is this chunk's place, so !index gives the other.
	// Only entity 0, the world, counts as landing; pieces knocking together don't.
	CBaseEntity* other = event ? event->pEntities[!index] : nullptr;
	if (!other || other->entindex() != 0)
		return;
	// Must come before m_bLanded is set, as CollisionCallback returns at once for a chunk that has
	// landed.
	CollisionCallback();
	m_bLanded = true;
	SetThink(nullptr);
}

void CHelicopterChunk::CollisionCallback()
{
	if (m_bLanded)
		return;
	CHelicopterChunk* last = this;
	// Climbs from piece to master until one has none, which is the body. If the tail lands first,
	// the body breaks apart and counts as landed; when the cockpit hits later it finds that and
	// stops, so there is one crash. The limit of 8 ends the walk should masters ever form a loop.
	for (int guard = 0; guard < 8; ++guard)
	{
		auto* master = dynamic_cast<CHelicopterChunk*>(last->m_hMaster.Get());
		if (!master)
			break;
		if (master->m_bLanded)
			return;
		last = master;
	}
	last->BreakApart();
}

void CHelicopterChunk::BreakApart()
{
	// Only a body holds constraints; for a chunk with no master both pointers are null and just
	// the fire and sound follow. Clearing them keeps UpdateOnRemove from destroying a joint twice.
	for (IPhysicsConstraint** constraint : {&m_pTailConstraint, &m_pCockpitConstraint})
	{
		if (*constraint && physenv)
			physenv->DestroyConstraint(*constraint);
		*constraint = nullptr;
	}
	if (AR2Explosion* explosion = AR2Explosion::CreateAR2Explosion(GetAbsOrigin()))
	{
		// Nothing else holds on to the explosion, so it is told to remove itself after 10 seconds.
		explosion->SetThink(&CBaseEntity::SUB_Remove);
		explosion->SetNextThink(Now() + 10.0f);
	}
	EmitSound("NPC_AttackHelicopter.Crash");
	m_bLanded = true;
}

void CHelicopterChunk::UpdateOnRemove()
{
	// A body removed in mid-fall still has its joints, and they are released before the base class
	// cleans up. After a landing both pointers are already null.
	for (IPhysicsConstraint** constraint : {&m_pTailConstraint, &m_pCockpitConstraint})
	{
		if (*constraint && physenv)
			physenv->DestroyConstraint(*constraint);
		*constraint = nullptr;
	}
	BaseClass::UpdateOnRemove();
}

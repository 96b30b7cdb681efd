// The dropship's troop crate: hurt only by blasts (a quarter of its health and
// one point each, however many parts of one blast arrive) and by the airboat's
// gun; it smokes and throws burning debris at each quarter lost and, destroyed,
// tells its dropship and breaks apart.
#include <cmath>
#include <cstdio>

#include "brodel1/convar/convar.h"
#include "platform/brodel0/dbg.h"
#include "server/entry/createentity.h"
#include "server/entry/engine_interfaces.h"
#include "server/entry/gamestringpool.h"
#include "platform/engine/globalvars.h"
#include "platform/engine/physics_engine.h"
#include "server/animation/basecombatweapon.h"
#include "server/effects/entityflame.h"
#include "server/effects/explosion_shake.h"
#include "server/effects/particle_trails.h"
#include "server/effects/temp_entities.h"
#include "server/entity/collisionproperty.h"
#include "server/entry/entityfactory.h"
#include "server/entry/recipientfilter.h"
#include "server/entry/server_clock.h"
#include "server/entry/util.h"
#include "server/entry/util_messages.h"
#include "server/npc_machines/npc_combinedropship.h"
#include "server/physics/props_break.h"
#include "server/physics/ragdoll_gibs.h"
#include "shared/gameplay/takedamageinfo.h"
#include "shared/physics/props_data.h"

// Turns accepted hits into health loss, and health loss into effects and finally destruction.
// OnTakeDamage is the way in: it lowers health, asks CrossedHealthStep whether a quarter mark was
// passed and, if so, calls DamageExplosion and ThrowFlamingGib. At zero health it hands over to
// OnKilled, which notifies the owning dropship and then has BreakApart throw the last debris and
// remove the crate. Health, the smoke trail count and the last blast's inflictor and time carry
// over from hit to hit. Spawn has to set the maximum health first, because blast damage and
// quarter marks are both worked out from it.
extern ConVar sk_dropship_container_health;

QV_ENTITY_FACTORY(prop_dropship_container, CCombineDropshipContainer);

namespace
{
// ThrowFlamingGib picks from this list with the fixed index range 0 to 2, so a change in its
// length needs the same change there. Precache walks the list itself and follows on its own.
const char* const kDebrisModels[] = {
	"models/gibs/helicopter_brokenpiece_01.mdl",
	"models/gibs/helicopter_brokenpiece_02.mdl",
	"models/gibs/helicopter_brokenpiece_03.mdl",
};
constexpr const char* kCrateModel = "models/combine_dropship_container.mdl";
// Explosion spawn flags: no damage, no decal, no sound of its own among them.
constexpr int kHarmlessExplosion = 1065;
} // namespace

DATA_BEGIN(CCombineDropshipContainer)
DATA_FIELD(m_nSmokeTrailCount, FIELD_INTEGER)
DATA_FIELD(m_hLastInflictor, FIELD_EHANDLE)
DATA_FIELD(m_flLastHitTime, FIELD_TIME)
DATA_END()

void CCombineDropshipContainer::Precache()
{
	PrecacheModel(kCrateModel);
	// The prop bases check the model name before anything sets the model.
	KeyValue("model", kCrateModel);
	BaseClass::Precache();
	for (const char* model : kDebrisModels)
		PrecacheModel(model);
	PrecacheBreakPieces(kCrateModel);
}

void CCombineDropshipContainer::Spawn()
{
	Precache();
	SetModel(kCrateModel);
	SetSolid(SHAPE_VPHYSICS);
	BaseClass::Spawn();
	// Set after the base class has spawned, so the convar's value replaces whatever health the
	// base gave the crate.
	SetMaxHealth(sk_dropship_container_health.GetInt());
	SetHealth(sk_dropship_container_health.GetInt());
}

bool CCombineDropshipContainer::CrossedHealthStep(int oldHealth, int steps)
{
	// A crate without maximum health has no steps to cross (and nothing to divide by).
	const int maxHealth = GetMaxHealth();
	if (maxHealth <= 0)
		return false;
	// Integer division gives the number of whole steps left. With 100 maximum and 4 steps, going
	// from 100 to 74 compares 4 with 2 and counts as crossed; going from 74 to 60 compares 2 with
	// 2 and does not. A full crate sits exactly on a step, so losing even one point from 100
	// crosses (4 against 3).
	return (steps * oldHealth) / maxHealth != (steps * GetHealth()) / maxHealth;
}

int CCombineDropshipContainer::OnTakeDamage(const CTakeDamageInfo& info)
{
	const int type = info.GetDamageType();
	// A crate at 0 health is already being destroyed, and further hits must not run OnKilled
	// again.
	if (GetHealth() == 0 || !(type & (0x40 | CNPC_CombineDropship::kAirboatGunDamage)))
		return 0;
	if (GetTakeDamage() == DAMAGEABLE_NO)
		return 0;

	const int oldHealth = GetHealth();
	if (type & 0x40)
	{
		// One blast hurts once, however many of its parts arrive.
		CBaseEntity* inflictor = static_cast<CBaseEntity*>(info.GetInflictor());
		// Parts of one blast share their inflictor and arrive at the same clock time. Both must
		// match: the same inflictor at a later time hurts again, as does a different inflictor at
		// the same time.
		if (inflictor == m_hLastInflictor.Get() && Now() == m_flLastHitTime)
			return 0;
		// The blast's own damage figure is ignored. With 100 maximum each blast takes 26, so
		// health runs 100, 74, 48, 22 and the fourth blast destroys the crate. The extra point
		// makes four blasts enough even when the maximum divides evenly by 4.
		SetHealth(GetHealth() - (GetMaxHealth() / 4 + 1));
		m_hLastInflictor = inflictor;
		m_flLastHitTime = Now();
	}
	else
	{
		// The fraction is dropped: a hit of 0.9 takes nothing, and the unchanged health then
		// leaves through the early return below without effects.
		SetHealth(GetHealth() - static_cast<int>(info.GetDamage()));
	}

	if (GetHealth() < 1)
	{
		// Health may have gone below zero here. It is put back to exactly 0 because the test at
		// the top of this method looks for 0, not for negative values.
		SetHealth(0);
		OnKilled(info);
		return 0;
	}
	if (GetHealth() == oldHealth)
		return 1;
	if (CrossedHealthStep(oldHealth, 4))
	{
		const Vector& position = info.GetDamagePosition();
		DamageExplosion(position);
		ExplosionCreate(position, QAngle(0, 0, 0), this, 1000, 500, kHarmlessExplosion);
		UTIL_ScreenShake(position, 25.0f, 150.0f, 1.0f, 750.0f, SHAKE_START);
		ThrowFlamingGib();
	}
	return 1;
}

void CCombineDropshipContainer::DamageExplosion(const Vector& position)
{
	ExplosionCreate(position, QAngle(0, 0, 0), this, 1000, 500, kHarmlessExplosion);
	UTIL_ScreenShake(position, 25.0f, 150.0f, 1.0f, 750.0f, SHAKE_START);
	// The count only goes up, so a crate gets at most four trails in its life, even after earlier
	// ones have run out. The explosion and shake above happen regardless.
	if (m_nSmokeTrailCount >= kMaxSmokeTrails)
		return;
	SmokeTrail* trail = SmokeTrail::CreateSmokeTrail();
	if (!trail)
		return;
	char name[16];
	// The count before it is raised names the attachment, so successive trails use damage0 to
	// damage3. A failed trail creation returns earlier and uses up no name.
	std::snprintf(name, sizeof(name), "damage%d", m_nSmokeTrailCount);
	const int attachment = LookupAttachment(name);
	++m_nSmokeTrailCount;
	trail->SetSpawnRate(20.0f);
	trail->SetParticleLifetime(4.0f);
	trail->SetStartColor(Vector(0.7f, 0.7f, 0.7f));
	trail->SetEndColor(Vector(0.6f, 0.6f, 0.6f));
	trail->SetStartSize(15.0f);
	trail->SetEndSize(50.0f);
	trail->SetSpawnRadius(15.0f);
	trail->SetOpacity(0.75f);
	trail->SetMinSpeed(10.0f);
	trail->SetMaxSpeed(20.0f);
	trail->SetMinDirectedSpeed(100.0f);
	trail->SetMaxDirectedSpeed(120.0f);
	trail->SetLifetime(5.0f);
	// A model without that attachment still gets its smoke, but at the point of the hit and not
	// moving along with the crate.
	if (attachment > 0)
	{
		trail->SetParent(this, attachment);
		trail->SetLocalOrigin(Vector(0, 0, 0));
	}
	else
	{
		trail->SetAbsOrigin(position);
	}
	QAngle angles;
	VectorToAngles(Vector(-1, 0, 0), angles);
	trail->SetAbsAngles(angles);
	trail->SetMoveType(MOVETYPE_NONE);
}

void CCombineDropshipContainer::ThrowFlamingGib()
{
	Vector point;
	// The two vectors are fractions of the bounds, so 0 to 1 on each axis covers the whole box.
	CollisionProp()->RandomPointInBounds(Vector(0, 0, 0), Vector(1, 1, 1), &point);
	CBaseEntity* created = CreateEntityByName("gib");
	auto* gib = dynamic_cast<CGib*>(created);
	// The cast fails both when nothing was created and when the entity is of another class; only
	// in the second case is there something to remove.
	if (!gib)
	{
		Warning("classname %s used to create wrong class type\n", "gib");
		if (created)
			UTIL_RemoveImmediate(created);
		return;
	}
	gib->Spawn("models/gibs/hgibs.mdl");
	gib->SetBloodColor(-1);
	gib->SetAbsOrigin(point);
	// Each angle is drawn in its own statement, which fixes the order of the random calls. Drawn
	// as constructor arguments, their order would be left to the compiler. The spin further down
	// is drawn the same way.
	const float pitch = EngineRandomFloat(-90.0f, 90.0f);
	const float yaw = EngineRandomFloat(-90.0f, 90.0f);
	const float roll = EngineRandomFloat(-90.0f, 90.0f);
	gib->SetAbsAngles(QAngle(pitch, yaw, roll));
	gib->Spawn(kDebrisModels[EngineRandomInt(0, 2)]);
	gib->SetOwnerEntity(this);
	// This one draw also sets the think time that ends the gib and the lifetimes of its flame and
	// smoke, so all of them finish together.
	gib->m_flLifetime = EngineRandomFloat(6.0f, 8.0f);
	gib->SetCollisionGroup(1);

	if (IPhysicsObject* physics = gib->VPhysicsInitNormal(SHAPE_VPHYSICS, 0, false))
	{
		physics->Wake();
		Vector direction;
		const float launchPitch = EngineRandomFloat(-20.0f, 20.0f);
		const float launchYaw = EngineRandomFloat(0.0f, 360.0f);
		AnglesToVectors(QAngle(launchPitch, launchYaw, 0.0f), &direction, nullptr, nullptr);
		// The crate's own velocity is added, so debris from a moving crate keeps travelling with
		// it as it scatters.
		const Vector velocity = direction * EngineRandomFloat(300.0f, 900.0f) + GetAbsVelocity();
		const float sx = EngineRandomFloat(-180.0f, 180.0f);
		const float sy = EngineRandomFloat(-180.0f, 180.0f);
		const float sz = EngineRandomFloat(-180.0f, 180.0f);
		const Vector spin(sx, sy, sz);
		gib->SetAbsVelocity(velocity);
		gib->SetLocalAngularVelocity(QAngle(spin.x, spin.y, spin.z));
		physics->SetVelocity(&velocity, &spin);
		gib->SetMoveType(MOVETYPE_VPHYSICS);
	}
	gib->SetThink(&CGib::DieThink);
	gib->SetNextThink(Now() + gib->m_flLifetime);

	if (CEntityFlame* flame = CEntityFlame::Create(gib))
		flame->SetLifetime(gib->m_flLifetime);
	if (SmokeTrail* trail = SmokeTrail::CreateSmokeTrail())
	{
		trail->SetSpawnRate(80.0f);
		trail->SetParticleLifetime(0.8f);
		trail->SetStartColor(Vector(0.3f, 0.3f, 0.3f));
		trail->SetEndColor(Vector(0.5f, 0.5f, 0.5f));
		trail->SetStartSize(10.0f);
		trail->SetEndSize(40.0f);
		trail->SetSpawnRadius(5.0f);
		trail->SetOpacity(0.4f);
		trail->SetMinSpeed(15.0f);
		trail->SetMaxSpeed(25.0f);
		trail->SetLifetime(gib->m_flLifetime);
		trail->SetParent(gib);
		trail->SetLocalOrigin(Vector(0, 0, 0));
		trail->SetMoveType(MOVETYPE_NONE);
	}
}

void CCombineDropshipContainer::OnKilled(const CTakeDamageInfo&)
{
	// The dropship is told while the crate is still whole, before BreakApart marks it dead and
	// removes it. A crate with no owner, or one owned by something else, just breaks.
	if (auto* dropship = dynamic_cast<CNPC_CombineDropship*>(GetOwnerEntity()))
		dropship->NotifyContainerDestroyed();
	BreakApart();
}

void CCombineDropshipContainer::BreakApart()
{
	if (GetLifeState() != LIFESTATE_DEAD)
		SetLifeState(LIFESTATE_DEAD);

	Vector point;
	CollisionProp()->RandomPointInBounds(Vector(0, 0, 0), Vector(1, 1, 1), &point);
	CPASFilter filter(GetAbsOrigin());
	if (g_pTempEntsSystem)
	{
		const int scale = EngineRandomInt(4, 10);
		const int frameRate = EngineRandomInt(8, 15);
		g_pTempEntsSystem->Explosion(filter, 0.0f, &point, g_sModelIndexFireball, static_cast<float>(scale), frameRate, 8,
									 100, 0, nullptr, 'C');
	}

	const Vector velocity = GetAbsVelocity();
	const QAngle spinAngles = GetLocalAngularVelocity();
	const Vector spin(spinAngles.x, spinAngles.y, spinAngles.z);
	breakpieceparams_t params(GetAbsOrigin(), GetAbsAngles(), velocity, spin);
	params.impactEnergyScale = 1.0f;
	params.defaultBurstScale = 250.0f;
	params.defaultCollisionGroup = 9;
	// The pieces are built from the crate's model, physics object, position and motion, so this
	// has to run while all of those are still in place.
	PropBreakableCreateAll(GetModelIndex(), VPhysicsGetObject(), params, this, -1, false);

	// The number of gibs, 4 to 6, is drawn once at the start of the loop. Each call reads the
	// crate's bounds and velocity, so the loop comes before the crate is made non-solid and
	// removed.
	for (int i = EngineRandomInt(4, 6); i > 0; --i)
		ThrowFlamingGib();

	AddSolidFlags(SOLIDF_NOT_SOLID);
	AddEffects(EFFECTF_NODRAW);
	UTIL_Remove(this);
}

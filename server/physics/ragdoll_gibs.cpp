// Gibs: pieces that fly off a body, bounce, settle and fade; and the gib that
// becomes a ragdoll on the client.
#include "server/entry/server_clock.h"
#include "server/player/player.h"
#include "server/physics/ragdoll_gibs.h"

#include <algorithm>
#include <cmath>

#include "brodel1/convar/convar.h"
#include "brodel1/math/collision.h"
#include "brodel1/math/mathlib.h"
#include "platform/brodel0/dbg.h"
#include "platform/engine/globalvars.h"
#include "platform/engine/physics_engine.h"
#include "server/entity/collisionproperty.h"
#include "platform/engine/convar_registry.h"
#include "server/entry/createentity.h"
#include "server/entry/engine_interfaces.h"
#include "server/entry/entityfactory.h"
#include "server/entry/util.h"
#include "server/entry/util_shared.h"
#include "server/entry/util_trace.h"
#include "server/effects/sprite.h"
#include "server/world/breakable.h"
#include "shared/entity/entity_consts.h"


namespace
{
// 1 selects the reduced set of gibs, without blood.
int Language()
{
	// Without the registry or the variable the answer is 0, which selects the full set.
	ConVar* var = cvar ? cvar->FindVar("g_Language") : nullptr;
	return var ? var->GetInt() : 0;
}

constexpr float kMaxGibSpeed = 1500.0f;
constexpr int kRagdollGibsColGroupDebris = 1;
const char* const kHumanGibs = "models/gibs/hgibs.mdl";
const char* const kAlienGibs = "models/gibs/agibs.mdl";
const char* const kReducedGibs = "models/germangibs.mdl";


// An entity of the wrong class is destroyed at once and null returned, so callers have to check
// the result.
CGib* CreateGib()
{
	CBaseEntity* entity = CreateEntityByName("gib");
	auto* gib = dynamic_cast<CGib*>(entity);
	if (!gib)
	{
		Warning("classname %s used to create wrong class type\n", "gib");
		if (entity)
			UTIL_RemoveImmediate(entity);
	}
	return gib;
}

// Bodies blown apart hard fly faster.
float HealthScale(const CBaseEntity* victim)
{
	// Health falls below zero by the damage beyond death: -49 gives 0.7, -50 to -199 give 2, and
	// -200 or less gives 4.
	const int health = victim->GetHealth();
	if (health > -50)
		return 0.7f;
	if (health > -200)
		return 2.0f;
	return 4.0f;
}

// Draws a new pitch and yaw rate and keeps the current roll rate.
QAngle LaunchSpin(const QAngle& current)
{
	const float pitch = EngineRandomFloat(100.0f, 200.0f);
	const float yaw = EngineRandomFloat(100.0f, 300.0f);
	return QAngle(pitch, yaw, current.z);
}
} // namespace

// More than the think and touch functions is saved: a load would otherwise lose a flying gib's lifetime and blood.
DATA_BEGIN(CGib)
DATA_FIELD(m_nBloodDecalsLeft, FIELD_INTEGER)
DATA_FIELD(m_nMaterial, FIELD_INTEGER)
DATA_FIELD(m_flLifetime, FIELD_FLOAT)
DATA_FIELD(m_bloodColor, FIELD_INTEGER)
DATA_FIELD(m_hPhysicsAttacker, FIELD_EHANDLE)
DATA_FIELD(m_flLastPhysicsInfluenceTime, FIELD_TIME)
DATA_FIELD(m_hSprite, FIELD_EHANDLE)
DATA_THINKFUNC(WaitTillLand)
DATA_THINKFUNC(DieThink)
DATA_FUNCTION_RAW(BounceGibTouch, void (CBaseEntity::*)(CBaseEntity*))
DATA_END()

QV_ENTITY_FACTORY(gib, CGib);
QV_ENTITY_FACTORY(raggib, CRagGib);

// Sets the defaults of a flying gib. A caller that wants another lifetime must set it afterwards,
// as ThrowModelPieces does.
void CGib::Spawn(const char* modelName)
{
	SetMoveType(MOVETYPE_FLYGRAVITY, COLLIDEMODE_FLY_BOUNCE);
	SetFriction(0.55f);
	NetworkSet(m_nRenderMode, 0);
	NetworkSet(m_clrRender.a, 255);
	SetEffects(0);
	SetTakeDamage(1);
	SetSolid(SHAPE_BBOX);
	AddSolidFlags(SOLIDF_NOT_STANDABLE);
	SetCollisionGroup(kRagdollGibsColGroupDebris);
	// A null name leaves the model as it is.
	if (modelName)
	{
		PrecacheModel(modelName);
		SetModel(modelName);
	}
	SetThink(&CGib::WaitTillLand);
	// The first look comes after 4 seconds and later ones every half second. The lifetime counts
	// from the look that finds the gib at rest, not from the throw.
	SetNextThink(Now() + 4.0f);
	m_flLifetime = 25.0f;
	SetTouch(&CGib::BounceGibTouch);
	m_nMaterial = 10;
	m_nBloodDecalsLeft = 5;
}

// Places the gib inside the victim's bounds and throws it with a speed that grows with the damage.
// Without a victim only the speed limit is applied.
void CGib::LaunchFrom(CBaseEntity* victim, float minSpeed, float maxSpeed)
{
	if (victim)
	{
		Vector origin;
		// The two corners are fractions of the box, so 0 to 1 on each axis covers all of it.
		victim->CollisionProp()->RandomPointInBounds(Vector(0, 0, 0), Vector(1, 1, 1), &origin);
		origin.z += 1.0f;
		SetAbsOrigin(origin);
		// The throw goes against the last attack direction, spread by up to a quarter on each
		// axis. A speed of 400 with a health scale of 4 makes 1600 even before the spread, which
		// is why ClampSpeed ends the method.
		Vector velocity = -GetLastAttackDirection();
		velocity.x += EngineRandomFloat(-0.25f, 0.25f);
		velocity.y += EngineRandomFloat(-0.25f, 0.25f);
		velocity.z += EngineRandomFloat(-0.25f, 0.25f);
		velocity *= EngineRandomFloat(minSpeed, maxSpeed);
		SetLocalAngularVelocity(LaunchSpin(GetLocalAngularVelocity()));
		m_bloodColor = victim->BloodColor();
		velocity *= HealthScale(victim);
		// With a physics object the velocity and spin go to that object; otherwise the entity
		// flies by its own move type as a point without size.
		if (IPhysicsObject* object = VPhysicsInitNormal(SHAPE_BBOX, 0, false))
		{
			Vector spin;
			spin.x = EngineRandomFloat(-500.0f, 500.0f);
			spin.y = EngineRandomFloat(-500.0f, 500.0f);
			spin.z = EngineRandomFloat(-500.0f, 500.0f);
			object->AddVelocity(&velocity, &spin);
		}
		else
		{
			SetSolid(SHAPE_BBOX);
			SetCollisionBounds(vec3_origin, vec3_origin);
			SetAbsVelocity(velocity);
		}
		SetCollisionGroup(kRagdollGibsColGroupDebris);
	}
	ClampSpeed();
}

// Shortens the whole vector and so keeps its direction: a speed of 2000 is multiplied by 0.75. A
// gib with a physics object is measured and limited there, and its spin is left alone.
void CGib::ClampSpeed()
{
	if (IPhysicsObject* object = VPhysicsGetObject())
	{
		Vector velocity;
		object->GetVelocity(&velocity, nullptr);
		const float speed = velocity.Length();
		if (speed > kMaxGibSpeed)
		{
			Vector clamped = velocity * (kMaxGibSpeed / speed);
			object->SetVelocity(&clamped, nullptr);
		}
		return;
	}
	const Vector velocity = GetAbsVelocity();
	const float speed = velocity.Length();
	if (speed > kMaxGibSpeed)
		SetAbsVelocity(velocity * (kMaxGibSpeed / speed));
}

// Unlike LaunchFrom this makes no physics object: the head flies by the entity's own velocity and
// bounces through BounceGibTouch.
void CGib::ThrowHead(CBaseEntity* victim)
{
	CGib* gib = CreateGib();
	if (!gib)
		return;
	gib->Spawn(Language() == 1 ? kReducedGibs : kHumanGibs);
	gib->NetworkSet(gib->m_nBody, 0);
	if (victim)
	{
		// The head must be at the victim's eyes before the lines below, which look for a client
		// and aim from its position.
		gib->SetAbsOrigin(victim->EyePosition());
		EdictSlot* client = UTIL_FindClientInPVS(gib->edict());
		// Draws of 0 to 5 pass, roughly one in seventeen, and count only if a client was found.
		// The draw stands first, so it is made either way.
		const bool aim = EngineRandomInt(0, 100) <= 5 && client;
		CBaseEntity* player = aim ? CBaseEntity::FromEdict(client) : nullptr;
		Vector velocity;
		if (player)
		{
			Vector toPlayer = player->EyePosition() - gib->GetAbsOrigin();
			NormalizeVector(toPlayer);
			velocity = toPlayer * 300.0f;
			// The extra upward speed makes an aimed head arc towards the player.
			velocity.z += 100.0f;
		}
		else
		{
			velocity.x = EngineRandomFloat(-100.0f, 100.0f);
			velocity.y = EngineRandomFloat(-100.0f, 100.0f);
			velocity.z = EngineRandomFloat(200.0f, 300.0f);
		}
		gib->SetLocalAngularVelocity(LaunchSpin(gib->GetLocalAngularVelocity()));
		gib->m_bloodColor = victim->BloodColor();
		gib->SetAbsVelocity(velocity * HealthScale(victim));
	}
	gib->ClampSpeed();
}

void CGib::ThrowRandomPieces(CBaseEntity* victim, int count, int gibType)
{
	for (int i = 0; i < count; ++i)
	{
		CGib* gib = CreateGib();
		// A piece that cannot be made is skipped and the rest are still thrown.
		if (!gib)
			continue;
		if (Language() == 1)
		{
			gib->Spawn(kReducedGibs);
			gib->NetworkSet(gib->m_nBody, EngineRandomInt(0, 3));
		}
		else if (gibType == GIB_ALIEN)
		{
			gib->Spawn(kAlienGibs);
			gib->NetworkSet(gib->m_nBody, EngineRandomInt(0, 3));
		}
		else
		{
			gib->Spawn(kHumanGibs);
			// Human pieces start at body 1, because body 0 of this model is the one ThrowHead
			// uses.
			gib->NetworkSet(gib->m_nBody, EngineRandomInt(1, 5));
		}
		gib->LaunchFrom(victim, 300.0f, 400.0f);
	}
}

// Each piece shows the body of its own index, so a count of 3 throws bodies 0, 1 and 2 of the
// model.
void CGib::ThrowModelPieces(CBaseEntity* victim, int count, float minSpeed, float maxSpeed, const char* modelName,
							float lifetime)
{
	for (int i = 0; i < count; ++i)
	{
		CGib* gib = CreateGib();
		if (!gib)
			continue;
		gib->Spawn(modelName);
		gib->NetworkSet(gib->m_nBody, i);
		gib->LaunchFrom(victim, minSpeed, maxSpeed);
		// Has to come after Spawn, which sets the lifetime to 25.
		gib->m_flLifetime = lifetime;
		if (victim)
			gib->SetOwnerEntity(victim);
	}
}

// Looks again and again until the gib lies still, then hands it to the fade. One that has left the
// world or moves too fast is removed instead.
void CGib::WaitTillLand()
{
	const Vector& origin = GetAbsOrigin();
	const Vector& velocity = GetAbsVelocity();
	for (int axis = 0; axis < 3; ++axis)
	{
		// The test is made per axis: a position 16384 or more from the centre, or a speed above
		// 2000, is enough on one axis alone.
		if (std::fabs(origin[axis]) >= 16384.0f || std::fabs(velocity[axis]) > 2000.0f)
		{
			UTIL_Remove(this);
			return;
		}
	}
	// Only a velocity of exactly zero counts as landed; a gib that still creeps is looked at
	// again.
	if (velocity == vec3_origin)
	{
		NetworkSet(m_clrRender.a, 255);
		NetworkSet(m_nRenderMode, 2);
		// A resting gib stops being solid unless physics moves it, since a physics body still
		// needs something to lie on.
		if (GetMoveType() != MOVETYPE_VPHYSICS)
			AddSolidFlags(SOLIDF_NOT_SOLID);
		SetLocalAngularVelocity(vec3_angle);
		if (CSprite* sprite = m_hSprite.Get())
		{
			// A gib meant to vanish at once still lets its sprite burn out.
			if (m_flLifetime == 0.0f)
				m_flLifetime = EngineRandomFloat(1.0f, 3.0f);
			// The sprite gets the same time as the gib's own fade below, so the lifetime must be
			// settled first.
			sprite->FadeAndDie(m_flLifetime);
		}
		SUB_StartFadeOut(m_flLifetime, false);
		return;
	}
	SetNextThink(Now() + 0.5f);
}

void CGib::BounceGibTouch(CBaseEntity*)
{
	// Physics objects bounce in the physics engine, so the slowing, decals and sounds below are
	// for the others.
	if (VPhysicsGetObject())
		return;
	if (GetFlags() & FL_ONGROUND)
	{
		// Each touch on the ground keeps nine tenths of the speed, 100 going to 90 and then 81,
		// while the gib is laid flat with its yaw kept.
		SetAbsVelocity(GetAbsVelocity() * 0.9f);
		QAngle angles = GetLocalAngles();
		angles.x = 0.0f;
		angles.z = 0.0f;
		SetLocalAngles(angles);
		SetLocalAngularVelocity(vec3_angle);
		return;
	}
	if (Language() != 1 && m_nBloodDecalsLeft > 0 && m_bloodColor != DONT_BLEED)
	{
		// The trace starts 8 units above the gib and ends 16 below it, so it finds a floor the gib
		// is touching or has just left.
		const Vector start = GetAbsOrigin() + Vector(0, 0, 8);
		TraceResult trace;
		UTIL_TraceLine(start, start - Vector(0, 0, 24), 0x400B, this, 0, &trace);
		if (trace.fraction < 1.0f)
			UTIL_BloodDecal(&trace, m_bloodColor);
		// Counted even when the trace hits nothing: the number limits the tries, not the decals.
		--m_nBloodDecalsLeft;
	}
	if (m_nMaterial != matNone && EngineRandomInt(0, 2) == 0)
	{
		// Volume follows the vertical speed: 225 gives 0.4, and 450 or more gives the full 0.8.
		// About one touch in three makes a sound.
		const float volume = std::min(std::fabs(GetAbsVelocity().z) / 450.0f, 1.0f) * 0.8f;
		CBreakable::MaterialSoundRandom(entindex(), m_nMaterial, volume);
	}
}

void CGib::DieThink()
{
	// The sprite is a separate entity and would outlive the gib if it were not ended here.
	if (CSprite* sprite = m_hSprite.Get())
		sprite->FadeAndDie(0.0f);
	UTIL_Remove(this);
}

// Makes the entity without dispatching its spawn, so solidity, model and bounds are set by hand
// before it is turned into a client ragdoll.
CBaseEntity* CreateRagGib(const char* modelName, const Vector& origin, const QAngle& angles, const Vector& force,
						  float fadeTime)
{
	auto* gib = dynamic_cast<CRagGib*>(CreateEntityByName("raggib"));
	if (!gib)
	{
		Msg("**Can't create ragdoll gib!\n");
		return nullptr;
	}
	gib->SetLocalAngles(angles);
	gib->SetSolid(SHAPE_BBOX);
	gib->AddSolidFlags(SOLIDF_NOT_SOLID);
	if (modelName)
	{
		CBaseEntity::PrecacheModel(modelName);
		gib->SetModel(modelName);
	}
	gib->SetCollisionBounds(vec3_origin, vec3_origin);
	gib->SetAbsOrigin(origin);
	// If the client cannot take it over, the gib stays a server entity and becomes solid again,
	// though nothing can stand on it.
	if (!gib->BecomeRagdollOnClient(force))
	{
		gib->RemoveSolidFlags(SOLIDF_NOT_SOLID);
		gib->AddSolidFlags(SOLIDF_NOT_STANDABLE);
	}
	// A time of 0 or less starts no fade at all.
	if (fadeTime > 0.0f)
		gib->SUB_StartFadeOut(fadeTime, true);
	return gib;
}

void CGib::Use(CBaseEntity* activator, CBaseEntity*, UseMode, float)
{
	if (CBasePlayer* player = ToBasePlayer(activator))
		player->PickupObject(this, true);
}

CBasePlayer* CGib::HasPhysicsAttacker(float interval)
{
	// The limit is inclusive: with a note at 10 seconds and an interval of 4, the player still
	// counts at 14. The handle gives null once that player is gone.
	return Now() - m_flLastPhysicsInfluenceTime <= interval ? m_hPhysicsAttacker.Get() : nullptr;
}

// Picking up and dropping both come here, so the interval counts from the latest of them.
void CGib::NoteCarrier(CBasePlayer* player, float time)
{
	m_hPhysicsAttacker = player;
	m_flLastPhysicsInfluenceTime = time;
}

void CGib::OnPhysGunPickup(CBasePlayer* player, int) { NoteCarrier(player, Now()); }

void CGib::OnPhysGunDrop(CBasePlayer* player, int) { NoteCarrier(player, Now()); }

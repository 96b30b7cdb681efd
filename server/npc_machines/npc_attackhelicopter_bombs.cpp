// The attack helicopter's bombs: drops on command or while in a bombing-run
// position, the fairness rule that spares a fast player the bomb he cannot
// dodge, the bouncing timed bomb ("grenade_helicopter"), the drop sensor that
// relays drop inputs and the volumes that suppress bombing.
#include <algorithm>
#include <cmath>
#include <vector>

#include "brodel1/convar/convar.h"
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
#include "server/animation/basegrenade.h"
#include "server/effects/effect_dispatch.h"
#include "server/effects/explosion_shake.h"
#include "server/entity/collisionproperty.h"
#include "server/entity/entitylist.h"
#include "server/entity/variant.h"
#include "server/entry/createentity.h"
#include "server/entry/entityfactory.h"
#include "server/entry/recipientfilter.h"
#include "server/entry/takedamageinfo.h"
#include "server/entry/util.h"
#include "server/entry/util_messages.h"
#include "server/npc_machines/npc_attackhelicopter.h"
#include "server/npc_machines/npc_heli_avoidance.h"
#include "server/player/player.h"
#include "shared/sound/soundenvelope.h"

// Drops timed bombs from the attack helicopter and runs each bomb until it explodes. Inputs, some
// relayed by a sensor entity, and the bombing-run methods decide when to drop; CreateBomb applies
// the suppressor volumes and the fairness test, while the aimed and straight-down inputs build
// their bombs themselves. Origin, velocity and spawn flags must be set before DispatchSpawn,
// because the bomb's Spawn reads the velocity and flags to choose how it moves. A bomb is then
// armed by impact, water or coming to rest and explodes on a fuse, or at once on touching a solid
// entity. m_flInputDropBombTime gates the inputs and m_flNextAttack paces the runs.
ConVar sk_helicopter_grenadedamage("sk_helicopter_grenadedamage", "25.0", 0,
								   "The amount of damage the helicopter grenade deals.");
ConVar sk_helicopter_grenaderadius("sk_helicopter_grenaderadius", "275.0", 0,
								   "The damage radius of the helicopter grenade.");
ConVar sk_helicopter_grenadeforce("sk_helicopter_grenadeforce", "55000.0", 0,
								  "The physics force that the helicopter grenade exerts.");

int HelicopterDropBombActivity();

namespace
{
CSoundEnvelopeController& AttackhelicopterBombsSounds() { return CSoundEnvelopeController::GetController(); }
constexpr const char* kAttackhelicopterBombsBombModel = "models/combine_helicopter/helicopter_bomb01.mdl";
constexpr int kMegaBomb = 1;

// The time a bomb dropped from this height above its target takes to fall; 0
// when it is not above it or the world has no downward gravity.
float FallTime(float height)
{
	// The square root of twice the height over world gravity. At a gravity of 600, a drop from
	// 1200 units gives sqrt(2400 / 600) = 2 seconds.
	return height > 0.0f ? std::sqrt(UTIL_ConvarFloatRatio(2.0f * height)) : 0.0f;
}
} // namespace

// --- the bomb ------------------------------------------------------------------------------------------------

class CGrenadeHelicopter : public CBaseGrenade
{
public:
	// Two kinds share this class. The plain bomb is a physics object that is armed by its
	// collisions; one with kMegaBomb flies under the engine's own movement and is armed from
	// PhysicsSimulate. Both end in DoExplosion.
	QV_CLASS(CGrenadeHelicopter, CBaseGrenade);
	DATA_DECLARE();

	void Precache() override
	{
		BaseClass::Precache();
		PrecacheModel(kAttackhelicopterBombsBombModel);
		PrecacheScriptSound("ReallyLoudSpark");
		PrecacheScriptSound("NPC_AttackHelicopterGrenade.Ping");
	}

	void Spawn() override
	{
		Precache();
		SetCollisionGroup(13);
		SetModel(kAttackhelicopterBombsBombModel);
		if (m_spawnflags & kMegaBomb)
		{
			// The mega bomb gets a plain 25-unit box and only a physics shadow, since
			// MOVETYPE_FLYGRAVITY moves it and not the physics simulation.
			SetSolid(SHAPE_BBOX);
			UTIL_SetSize(this, Vector(-12.5f, -12.5f, -12.5f), Vector(12.5f, 12.5f, 12.5f));
			VPhysicsInitShadow(false, false);
			SetMoveType(MOVETYPE_FLYGRAVITY, 2);
			NetworkSet(m_flElasticity, 0.5f);
			AddEffects(16);
		}
		else
		{
			// The dropper's velocity has to be handed to the new physics object explicitly, or the
			// bomb would start its fall from rest instead of with the helicopter's motion.
			const Vector velocity = GetAbsVelocity();
			if (IPhysicsObject* physics = VPhysicsInitNormal(SHAPE_VPHYSICS, 0, false))
			{
				const Vector still(0, 0, 0);
				physics->SetVelocity(&velocity, &still);
			}
			SetMoveType(MOVETYPE_VPHYSICS);
		}
		AddEFlags(EFLAG_NO_ROTORWASH_PUSH);
		// Whatever the world's gravity, the bomb falls at 400 units a second squared.
		SetGravity(UTIL_ConvarFloatRatio(400.0f));
		QAngle angles;
		VectorToAngles(GetAbsVelocity(), angles);
		SetAbsAngles(angles);
		SetThink(nullptr);
		SetLocalAngularVelocity(QAngle(EngineRandomFloat(-500.0f, -100.0f), 0.0f, 0.0f));
		SetTouch(&CGrenadeHelicopter::ExplodeConcussion);
		m_bActivated = false;
		m_pWarnSound = nullptr;
		SetDamage(sk_helicopter_grenadedamage.GetFloat());
		SetTakeDamage(DAMAGEABLE_YES);
		// Paired with RemoveEntity in UpdateOnRemove; the two calls must stay matched.
		if (g_pNotify)
			g_pNotify->AddEntity(this, this);
	}

	void UpdateOnRemove() override
	{
		// The bomb owns its warning patch. Destroying it here ends the ping however the bomb goes,
		// by explosion or by plain removal.
		if (m_pWarnSound)
			AttackhelicopterBombsSounds().DestroyPatch(m_pWarnSound);
		m_pWarnSound = nullptr;
		if (g_pNotify)
			g_pNotify->RemoveEntity(this, this);
		BaseClass::UpdateOnRemove();
	}

	int OnTakeDamage(const CTakeDamageInfo& info) override
	{
		// Blasts of its fellows do not set it off.
		if (info.GetDamageType() & 0x40)
			return 0;
		return BaseClass::OnTakeDamage(info);
	}

	void TouchWaterContents(int event, int contents) override
	{
		BaseClass::TouchWaterContents(event, contents);
		if (event == 0)
			BecomeActive();
	}

	void VPhysicsCollision(int index, gamevcollisionevent_t* event) override
	{
		BaseClass::VPhysicsCollision(index, event);
		// Any physics contact lights the fuse, the ground included, so the time runs from the
		// first bounce. Later bounces change nothing, because BecomeActive acts once.
		BecomeActive();
	}

	void ResolveFlyCollisionCustom(TraceResult& trace, Vector& move) override
	{
		ResolveFlyCollisionBounce(trace, move, 0.1f);
	}

	void PhysicsSimulate() override
	{
		// Kept from before the base class moves the bomb: an unchanged origin after the step is
		// what counts as having come to rest.
		const Vector before = GetAbsOrigin();
		BaseClass::PhysicsSimulate();
		// A mega bomb moves by itself: it arms where it comes to rest or lands in water.
		if (GetMoveType() == MOVETYPE_VPHYSICS || !(m_spawnflags & kMegaBomb))
			return;
		if (GetWaterLevel() > 1 || GetAbsOrigin() == before)
		{
			// Both speeds are cleared so that the bomb stays where it was armed while the fuse
			// runs.
			SetAbsVelocity(Vector(0, 0, 0));
			SetLocalAngularVelocity(QAngle(0, 0, 0));
			BecomeActive();
		}
	}

	float GetShakeAmplitude() override { return 25.0f; }
	float GetShakeRadius() override { return 2.0f * sk_helicopter_grenaderadius.GetFloat(); }

	void BecomeActive()
	{
		// The first caller wins, so a second contact can't restart the fuse. The deletion test
		// covers a bomb that has already exploded, since UTIL_Remove only marks an entity and
		// callbacks may still arrive in the same frame.
		if (m_bActivated || IsMarkedForDeletion())
			return;
		m_bActivated = true;
		SetThink(&CGrenadeHelicopter::ExplodeThink);
		// The fuse is 2.5 seconds for both kinds; the mega bomb leaves just below and so makes no
		// warning sound.
		SetNextThink(Now() + 2.5f);
		if (m_spawnflags & kMegaBomb)
			return;
		// A named think context runs beside the main think, so this doesn't displace ExplodeThink.
		// The pitch starts to climb at 1.5 seconds and takes 1 second to go from 100 to 140,
		// reaching its top just as the fuse ends at 2.5.
		SetThink(&CGrenadeHelicopter::RampSoundThink, Now() + 1.5f, "RampSound");
		CReliableBroadcastRecipientFilter everyone;
		m_pWarnSound = AttackhelicopterBombsSounds().CreatePatch(everyone, entindex(), "NPC_AttackHelicopterGrenade.Ping");
		if (m_pWarnSound)
			AttackhelicopterBombsSounds().Play(m_pWarnSound, 1.0f, 100.0f);
	}

	void RampSoundThink()
	{
		if (m_pWarnSound)
			AttackhelicopterBombsSounds().ChangePitch(m_pWarnSound, 140.0f, 1.0f);
		// Clears the named context alone; the pending ExplodeThink is untouched.
		SetThink(nullptr, 0.0f, "RampSound");
	}

	void ExplodeThink() { DoExplosion(GetAbsOrigin(), GetAbsVelocity()); }

	void ExplodeConcussion(CBaseEntity* other)
	{
		// Entity 0 is the world: touching it must not set the bomb off, or it could never bounce
		// and run down its fuse. Non-solid things such as triggers are passed through as well.
		if (!other || !other->IsSolid() || (other->GetSolidFlags() & SOLIDF_NOT_SOLID) || other->entindex() == 0)
			return;
		DoExplosion(GetAbsOrigin(), GetAbsVelocity());
	}

	void DoExplosion(const Vector& origin, const Vector&)
	{
		// Damage, radius and force are read from the convars at this moment, so a change also
		// affects bombs already in the air. The casts drop fractions: a damage of 25.9 counts as
		// 25.
		ExplosionCreate(origin, GetAbsAngles(), this, static_cast<int>(sk_helicopter_grenadedamage.GetFloat()),
						static_cast<int>(sk_helicopter_grenaderadius.GetFloat()), 1588,
						sk_helicopter_grenadeforce.GetFloat());
		if (GetShakeAmplitude() != 0.0f)
			UTIL_ScreenShake(origin, GetShakeAmplitude(), 150.0f, 1.0f, GetShakeRadius(), 0);
		CEffectData data;
		// Being in water is not enough, the water type must carry this bit too; otherwise the
		// ordinary blast effect plays at the explosion's origin.
		if (GetWaterLevel() != 0 && (m_nWaterType & 0x20))
		{
			data.m_vOrigin = WorldSpaceCenter();
			data.m_flScale = 128.0f;
			data.m_flMagnitude = 128.0f;
			DispatchEffect("WaterSurfaceExplosion", data);
		}
		else
		{
			data.m_vOrigin = origin;
			DispatchEffect("HelicopterMegaBomb", data);
		}
		// Comes last, as everything above still reads this entity. Its removal leads to
		// UpdateOnRemove, which silences the ping.
		UTIL_Remove(this);
	}

	bool IsActivated() const { return m_bActivated; }

private:
	// Goes from false to true once in a bomb's life and is saved, so a restored bomb doesn't light
	// its fuse again.
	bool m_bActivated = false;
	CSoundPatch* m_pWarnSound = nullptr;
};

QV_ENTITY_FACTORY(grenade_helicopter, CGrenadeHelicopter);

// The callbacks are registered along with the fields so that a bomb saved with its fuse burning
// can find its think and touch functions again on restore.
DATA_BEGIN(CGrenadeHelicopter)
DATA_FIELD(m_bActivated, FIELD_BOOLEAN)
DATA_CUSTOM_FIELD(m_pWarnSound, GetSoundSaveRestoreOps())
DATA_THINKFUNC(ExplodeThink)
DATA_THINKFUNC(RampSoundThink)
DATA_ENTITYFUNC(ExplodeConcussion)
DATA_END()

// --- the sensor and the suppressor ----------------------------------------------------------------------------

QV_ENTITY_FACTORY(npc_helicoptersensor, CBombDropSensor);
QV_ENTITY_FACTORY(npc_heli_nobomb, CBombSuppressor);

DATA_BEGIN(CBombDropSensor)
DATA_INPUTFUNC(FIELD_VOID, "DropBomb", InputDropBomb)
DATA_INPUTFUNC(FIELD_VOID, "DropBombStraightDown", InputDropBombStraightDown)
DATA_INPUTFUNC(FIELD_STRING, "DropBombAtTargetAlways", InputDropBombAtTargetAlways)
DATA_INPUTFUNC(FIELD_STRING, "DropBombAtTarget", InputDropBombAtTarget)
DATA_INPUTFUNC(FIELD_FLOAT, "DropBombDelay", InputDropBombDelay)
DATA_END()

DATA_BEGIN(CBombSuppressor)
DATA_END()

void CBombDropSensor::Spawn()
{
	UTIL_SetSize(this, Vector(-30, -30, -30), Vector(30, 30, 30));
	SetSolid(SHAPE_BBOX);
	SetCollisionGroup(13);
}

// Null when there is no owner or the owner is not an attack helicopter; the relays below then do
// nothing. What they pass on goes through the helicopter's own input gate, so sensor and
// helicopter share one limit.
CNPC_AttackHelicopter* CBombDropSensor::Owner() { return dynamic_cast<CNPC_AttackHelicopter*>(GetOwnerEntity()); }

void CBombDropSensor::InputDropBomb(InputData& data)
{
	if (CNPC_AttackHelicopter* owner = Owner())
		owner->InputDropBomb(data);
}
void CBombDropSensor::InputDropBombStraightDown(InputData& data)
{
	if (CNPC_AttackHelicopter* owner = Owner())
		owner->InputDropBombStraightDown(data);
}
void CBombDropSensor::InputDropBombAtTarget(InputData& data)
{
	if (CNPC_AttackHelicopter* owner = Owner())
		owner->InputDropBombAtTarget(data);
}
void CBombDropSensor::InputDropBombAtTargetAlways(InputData& data)
{
	if (CNPC_AttackHelicopter* owner = Owner())
		owner->InputDropBombAtTargetAlways(data);
}
void CBombDropSensor::InputDropBombDelay(InputData& data)
{
	if (CNPC_AttackHelicopter* owner = Owner())
		owner->InputDropBombDelay(data);
}

namespace
{
CVolumeHandleList& Suppressors()
{
	// Built on first use, so it doesn't depend on the order in which static objects of different
	// source files are constructed.
	static CVolumeHandleList list;
	return list;
}
} // namespace

void CBombSuppressor::Spawn() { SpawnInvisibleBrushVolume(this); }

void CBombSuppressor::Activate()
{
	BaseClass::Activate();
	// CanBomb knows only the volumes in this list, so a volume has no effect before Activate or
	// after UpdateOnRemove.
	Suppressors().Add(this);
}

void CBombSuppressor::UpdateOnRemove()
{
	Suppressors().Remove(this);
	BaseClass::UpdateOnRemove();
}

bool CBombSuppressor::CanBomb(const Vector& point)
{
	// One volume holding the point is enough to forbid the drop; with no volumes at all bombing is
	// allowed. The point tested is where the bomb leaves the helicopter, not where it would land.
	bool allowed = true;
	Suppressors().ForEachNewestFirst([&](CBaseEntity* volume) {
		if (volume->CollisionProp()->IsPointInBounds(point))
			allowed = false;
	});
	return allowed;
}

// --- the helicopter's side -------------------------------------------------------------------------------------

bool CNPC_AttackHelicopter::IsDropFairFor(const Vector& dropPoint, const Vector& bombVelocity,
										  const Vector& playerTarget, const Vector& playerVelocity, float)
{
	// Compares where the player will be with where the bomb will land after the same fall time,
	// both at constant velocity. Height matters only for that time; the distance is measured in
	// the horizontal plane.
	const float fall = FallTime(dropPoint.z - playerTarget.z);
	const Vector predicted = playerTarget + playerVelocity * fall;
	const Vector landing = dropPoint + bombVelocity * fall;
	const float speed = std::clamp(playerVelocity.Length(), 200.0f, 500.0f);
	// The distance to keep grows with speed: at 200 units a second or less the factor is 0.3, or
	// 180 units; at 350 it is 0.65, or 390; from 500 up it is about 1, or 600.
	const float factor = (speed - 200.0f) * 0.0023333f + 0.3f;
	const float dx = predicted.x - landing.x, dy = predicted.y - landing.y;
	return std::sqrt(dx * dx + dy * dy) >= 600.0f * factor;
}

bool CNPC_AttackHelicopter::IsBombDropFair(const Vector& dropPoint, const Vector& bombVelocity)
{
	if (m_nAttackMode == ATTACK_MODE_BULLRUSH_VEHICLE && m_nSecondaryMode == BULLRUSH_MODE_SHOOT_IDLE_PLAYER)
		return true;
	CBaseEntity* enemy = GetEnemy();
	// Without an enemy a checked drop is refused, not waved through.
	if (!enemy)
		return false;
	const Vector velocity = enemy->GetSmoothedVelocity();
	// 62500 is 250 squared. A player slower than 250 units a second, and any enemy that isn't a
	// player, can be bombed without the distance test.
	if (velocity.LengthSqr() < 62500.0f || !enemy->IsPlayer())
		return true;
	return IsDropFairFor(dropPoint, bombVelocity, enemy->BodyTarget(GetAbsOrigin(), false), velocity, 0.0f);
}

CBaseEntity* CNPC_AttackHelicopter::CreateBomb(bool checkFairness, const Vector* velocity, bool mega)
{
	Vector drop;
	GunAttachmentOrOrigin(m_nBombAttachment, &drop);
	// Comes before anything visible, so a suppressed drop plays no gesture or sound.
	if (m_bBombingSuppressed || !CBombSuppressor::CanBomb(drop))
		return nullptr;
	Vector bombVelocity;
	if (velocity)
	{
		bombVelocity = *velocity;
	}
	else
	{
		bombVelocity = GetAbsVelocity();
		// The horizontal velocity turned by a quarter turn, so the random push of 10 to 30 units a
		// second goes to one side or the other and successive bombs don't fall in one exact line.
		Vector side(-bombVelocity.y, bombVelocity.x, 0.0f);
		NormalizeVector(side);
		const float push = EngineRandomFloat(10.0f, 30.0f);
		bombVelocity += side * (EngineRandomFloat(0.0f, 1.0f) < 0.5f ? -push : push);
		// A climbing helicopter must not toss its bomb upwards.
		if (bombVelocity.z > 0.0f)
			bombVelocity.z = 0.0f;
	}
	if (checkFairness && !IsBombDropFair(drop, bombVelocity))
		return nullptr;

	if (HelicopterDropBombActivity() >= 0)
		AddGesture(HelicopterDropBombActivity());
	EmitSound("NPC_AttackHelicopter.DropMine");
	CBaseEntity* bomb = CreateEntityByName("grenade_helicopter");
	if (!bomb)
		return nullptr;
	// The flag, origin and velocity must be in place before DispatchSpawn: Spawn picks the kind of
	// movement by the flag and passes the velocity on.
	if (mega)
		bomb->AddSpawnFlags(kMegaBomb);
	bomb->SetAbsOrigin(drop);
	bomb->SetOwnerEntity(this);
	bomb->SetAbsVelocity(bombVelocity);
	DispatchSpawn(bomb);
	return bomb;
}

void CNPC_AttackHelicopter::InputDropBomb(InputData&)
{
	if (m_flInputDropBombTime > Now())
		return;
	// Several drop inputs fired at the same moment yield one attempt. The gate closes even when
	// CreateBomb then refuses the bomb.
	m_flInputDropBombTime = Now() + 0.01f;
	CreateBomb(true, nullptr, false);
	// Pushes the helicopter's own next bomb 0.8 to 1.1 seconds back, so that a commanded drop and
	// one of the run don't come together.
	if (ShouldDropBombs())
		NetworkSet(m_flNextAttack, Now() + EngineRandomFloat(0.3f, 0.6f) + 0.5f);
}

void CNPC_AttackHelicopter::InputDropBombStraightDown(InputData&)
{
	if (m_flInputDropBombTime > Now())
		return;
	m_flInputDropBombTime = Now() + 0.01f;
	Vector drop;
	GunAttachmentOrOrigin(m_nBombAttachment, &drop);
	// Made without CreateBomb, so suppression and fairness are not consulted and no gesture or
	// drop sound plays.
	if (CBaseEntity* bomb = CreateEntityByName("grenade_helicopter"))
	{
		bomb->SetAbsOrigin(drop);
		bomb->SetOwnerEntity(this);
		bomb->SetAbsVelocity(Vector(0, 0, 0));
		DispatchSpawn(bomb);
	}
	if (ShouldDropBombs())
		NetworkSet(m_flNextAttack, Now() + EngineRandomFloat(0.3f, 0.6f) + 0.5f);
}

void CNPC_AttackHelicopter::DropBombAtTargetByName(InputData& data, bool checkFairness)
{
	if (m_flInputDropBombTime > Now())
		return;
	// Set before the target is looked up, so a failed lookup uses up the attempt too.
	m_flInputDropBombTime = Now() + 0.01f;
	const char* name = data.value.String();
	if (!name)
		name = "";
	CBaseEntity* target = gEntList.FindEntityByName(nullptr, name);
	if (!target)
	{
		const char* own = STRING(GetEntityName());
		Warning("%s: Could not find bomb drop target '%s'!\n", own ? own : "", name);
		return;
	}
	Vector drop;
	GunAttachmentOrOrigin(m_nBombAttachment, &drop);
	const Vector aim = target->BodyTarget(drop, false);
	const float height = drop.z - aim.z;
	if (height <= 0.0f)
	{
		Warning("Bomb target %s is above the chopper!\n", name);
		return;
	}
	// Without downward gravity the bomb gets no horizontal speed rather than an infinite one.
	const float fall = FallTime(height);
	// The horizontal offset divided by the fall time. A target 600 units away along x with a
	// 2-second fall gives 300 units a second. The helicopter's own velocity is not added, as the
	// bomb must cover just this offset.
	const Vector velocity =
		fall > 0.0f ? Vector((aim.x - drop.x) / fall, (aim.y - drop.y) / fall, 0.0f) : Vector(0, 0, 0);
	if (checkFairness && !IsBombDropFair(drop, velocity))
		return;
	if (CBaseEntity* bomb = CreateEntityByName("grenade_helicopter"))
	{
		bomb->SetAbsOrigin(drop);
		bomb->SetOwnerEntity(this);
		bomb->SetAbsVelocity(velocity);
		DispatchSpawn(bomb);
	}
	if (ShouldDropBombs())
		NetworkSet(m_flNextAttack, Now() + EngineRandomFloat(0.1f, 0.2f) + 1.5f);
}

void CNPC_AttackHelicopter::InputDropBombDelay(InputData& data)
{
	// A value that isn't a float counts as no delay. The new time replaces the old one, so a short
	// delay can also cut a longer one short.
	const float delay = data.value.FieldType() == FIELD_FLOAT ? data.value.Float() : 0.0f;
	m_flInputDropBombTime = Now() + delay;
	if (ShouldDropBombs())
		NetworkSet(m_flNextAttack, m_flInputDropBombTime);
}

void CNPC_AttackHelicopter::DropBombs()
{
	if (m_flNextAttack > Now())
		return;
	CBaseEntity* enemy = GetEnemy();
	if (m_nAttackMode == ATTACK_MODE_BULLRUSH_VEHICLE)
	{
		if (!enemy)
			return;
		const Vector delta = enemy->GetAbsOrigin() - GetAbsOrigin();
		// 9437184 is 3072 squared: during a bullrush no bomb falls until the enemy is within 3072
		// units horizontally. The timer is left alone, so the next call tries again.
		if (delta.x * delta.x + delta.y * delta.y > 9437184.0f)
			return;
	}
	else if (enemy && enemy->IsPlayer() && enemy->GetSmoothedVelocity().LengthSqr() > 62500.0f)
	{
		// Against a player faster than 250 units a second, bombs wait until the desired position
		// is horizontally within three quarters of the lead offset from the nearest point of the
		// path.
		Vector closest = ClosestPointOnCurrentPath();
		const Vector delta = closest - m_vecDesiredPosition;
		// A lead behind the player (negative) leaves no point within reach.
		const float reach = 0.75f * GetLeadOffset();
		if (std::sqrt(delta.x * delta.x + delta.y * delta.y) > reach)
			return;
	}
	CreateBomb(true, nullptr, false);
	// The pause starts and the count below goes down even if CreateBomb refused the drop.
	NetworkSet(m_flNextAttack, Now() + EngineRandomFloat(0.3f, 0.6f) + 0.5f);
	if (m_nAttackMode == ATTACK_MODE_BULLRUSH_VEHICLE)
		return;
	// After the last bomb of a series the count returns to 6 and the pause grows by 1.5 to 3
	// seconds, so 2.3 to 4.1 in all. Bullrush attacks leave the count alone.
	if (--m_nGrenadeCount <= 0)
	{
		m_nGrenadeCount = 6;
		NetworkSet(m_flNextAttack, m_flNextAttack + (EngineRandomFloat(1.5f, 3.0f)));
	}
}

void CNPC_AttackHelicopter::DropBullrushBombs()
{
	if (m_flNextBullrushBombTime > Now())
		return;
	Vector velocity = GetAbsVelocity();
	if (velocity.z > 0.0f)
		velocity.z = 0.0f;
	Vector side(-GetAbsVelocity().y, GetAbsVelocity().x, 0.0f);
	NormalizeVector(side);
	side *= EngineRandomFloat(300.0f, 500.0f);
	// Calls alternate between a pair thrown to both sides at the same 300 to 500 units a second
	// and a single bomb that takes CreateBomb's small random push. All are mega bombs, and none is
	// checked for fairness.
	if (!(m_nBullrushBombMode & 1))
	{
		const Vector left = velocity + side, right = velocity - side;
		CreateBomb(false, &left, true);
		CreateBomb(false, &right, true);
	}
	else
	{
		CreateBomb(false, nullptr, true);
	}
	m_nBullrushBombMode = !m_nBullrushBombMode;
	m_flNextBullrushBombTime = Now() + 0.2f;
}

// The bug bait: sensors, the thrown pod and the weapon in hand.
#include "server/weapons/weapon_bugbait.h"

#include <cmath>

#include "brodel1/convar/convar.h"
#include "brodel1/math/collision.h"
#include "brodel1/math/mathlib.h"
#include "platform/engine/globalvars.h"
#include "platform/engine/random.h"
#include "server/ai_behaviors/manhattan_distance.h"
#include "server/effects/particle_trails.h"
#include "server/effects/soundent.h"
#include "server/entity/entitylist.h"
#include "server/entity/eventqueue.h"
#include "server/entity/sendprop.h"
#include "server/entry/engine_interfaces.h"
#include "server/entry/entityfactory.h"
#include "server/entry/recipientfilter.h"
#include "server/entry/server_clock.h"
#include "server/entry/util.h"
#include "server/entry/util_trace.h"
#include "server/entry/util_world.h"
#include "server/player/player.h"
#include "server/npc_creatures/antlion_maker_manager.h"
#include "shared/animation/activities.h"
#include "shared/animation/studio_queries.h"
#include "shared/entry/usercmd.h"
#include "shared/physics/contents.h"

namespace
{
// Fallback for sensors that set no radius of their own.
ConVar bugbait_radius("bugbait_radius", "512");
ConVar bugbait_hear_radius("bugbait_hear_radius", "2500");
// Used twice: as the lifetime of the splash cloud and as the duration of the sound that draws the
// insects.
ConVar bugbait_distract_time("bugbait_distract_time", "5");
ConVar bugbait_grenade_radius("bugbait_grenade_radius", "150");

// Sensors enter this list in their constructor and leave it in their destructor, so a walk over it
// meets only living objects.
CEntityClassList<CBugBaitSensor> g_BugBaitSensorList;

// These are bits and may be combined: 5 marks a sensor that handles a thrown pod and ignores a
// squeeze.
constexpr int SF_BUGBAIT_SUPPRESS_CALL = 0x1;
constexpr int SF_BUGBAIT_NOT_THROWN = 0x2;
constexpr int SF_BUGBAIT_NOT_SQUEEZED = 0x4;
// Upper limit for one box query; the array on the stack has exactly this size.
constexpr int kMaxSoldiers = 100;
constexpr int kBugbaitCollisionGroupProjectile = 13;
constexpr int kEventThrow = 3005;
constexpr int kEventDrawBackFinished = 3900;
constexpr float kSplatAttenuation = 0.8f;
// The largest finite float, used as a time that never arrives.
constexpr float kMaxFloat = 3.402823466e+38f;

const char* const kPodModel = "models/weapons/w_bugbait.mdl";

// A spore cloud with the bait's own look.
SporeExplosion* SporeCloud(const Vector& origin, const QAngle& angles, float spawnRate, float particleLifetime,
						   float endSize, float spawnRadius, float lifetime)
{
	// Gives null when the cloud cannot be created, so callers must be ready to go without one.
	SporeExplosion* cloud = SporeExplosion::CreateSporeExplosion();
	if (!cloud)
		return nullptr;
	cloud->SetLocalOrigin(origin);
	cloud->SetLocalAngles(angles);
	cloud->SetSpawnRate(spawnRate);
	cloud->SetParticleLifetime(particleLifetime);
	cloud->SetRenderColorRGB(0, 0, 0);
	cloud->m_clrRender.a = 0;
	cloud->SetStartSize(32.0f);
	cloud->SetEndSize(endSize);
	cloud->SetSpawnRadius(spawnRadius);
	cloud->SetLifetime(lifetime);
	// Sent after every setting is in place, so the change notice covers the finished cloud.
	cloud->NetworkStateChanged();
	return cloud;
}

void Splat(CBaseEntity* source, const char* sound)
{
	CPASAttenuationFilter filter(source, kSplatAttenuation);
	CBaseEntity::EmitSound(filter, source->entindex(), sound);
}

// Soldiers close to a thrown pod who can see it react to it.
void AlertSoldiers(CBaseEntity* thrower, const Vector& position)
{
	const float radius = bugbait_grenade_radius.GetFloat();
	const Vector extent(radius, radius, radius);
	CBaseEntity* found[kMaxSoldiers];
	// The box is a cheap first pass. Its corners lie outside the real limit, so the loop measures
	// again: offsets of 100 and 60 fit a box of 150 but add up to 160 and are refused.
	const int count = UTIL_EntitiesInBox(found, kMaxSoldiers, position - extent, position + extent, 0);
	for (int i = 0; i < count; ++i)
	{
		CBaseEntity* soldier = found[i];
		if (UTIL_ManhattanDistance(soldier->WorldSpaceCenter(), position) >= radius ||
			!soldier->ClassMatches("npc_combine_s"))
			continue;
		TraceResult trace;
		// The line runs from the pod to the soldier's eyes and ignores the thrower. Sight is clear
		// if it arrives unhindered or if the first thing it meets is the soldier itself.
		UTIL_TraceLine(position, soldier->EyePosition(), 0xFFFFFFFF, thrower, 0, &trace);
		if (trace.fraction == 1.0f || TraceHitEntity(trace) == soldier)
		{
			// A random wait of up to half a second keeps a group from reacting in the same
			// instant; without a random stream the wait is zero.
			const float delay = enginerandom ? enginerandom->RandomFloat(0.0f, 0.5f) : 0.0f;
			g_EventQueue.AddEventForEntity(soldier, "HitByBugbait", delay, thrower, thrower);
		}
	}
}
} // namespace

// --- sensors ----------------------------------------------------------------------------------------

QV_ENTITY_FACTORY(point_bugbait, CBugBaitSensor);

// A sensor starts disabled, so the map has to set the Enabled key or send the Enable input before
// it answers bait.
DATA_BEGIN(CBugBaitSensor)
DATA_KEYFIELD(m_bEnabled, FIELD_BOOLEAN, "Enabled")
DATA_KEYFIELD(m_flRadius, FIELD_FLOAT, "radius")
DATA_INPUTFUNC(FIELD_VOID, "Enable", InputEnable)
DATA_INPUTFUNC(FIELD_VOID, "Disable", InputDisable)
DATA_INPUTFUNC(FIELD_VOID, "Toggle", InputToggle)
DATA_OUTPUT(m_OnBaited, "OnBaited")
DATA_END()

CBugBaitSensor::CBugBaitSensor() { g_BugBaitSensorList.Insert(this); }
// Without this the list would keep a pointer to freed memory.
CBugBaitSensor::~CBugBaitSensor() { g_BugBaitSensorList.Remove(this); }

float CBugBaitSensor::GetRadius() const
{
	// Zero means the shared default, read on each call, so a change to the variable reaches
	// existing sensors.
	return m_flRadius == 0.0f ? bugbait_radius.GetFloat() : m_flRadius;
}

bool CBugBaitSensor::Baited(CBaseEntity* activator)
{
	// The result tells the caller whether the output really fired; a disabled sensor can therefore
	// never count as having handled the bait.
	if (IsDisabled())
		return false;
	m_OnBaited.FireOutput(activator, this);
	return true;
}

bool ActivateBugbaitTargets(CBaseEntity* thrower, const Vector& position, bool squeezed)
{
	// A squeeze happens in the player's hand and alerts no soldiers.
	if (!squeezed)
		AlertSoldiers(thrower, position);

	// The loop does not stop at the first sensor that handles the bait: every other one in range
	// still fires its output.
	bool handled = false;
	for (CBugBaitSensor* sensor = g_BugBaitSensorList.m_pClassList; sensor; sensor = sensor->m_pNext)
	{
		if (sensor->IsDisabled())
			continue;
		const int flags = sensor->m_spawnflags;
		if ((squeezed && (flags & SF_BUGBAIT_NOT_SQUEEZED)) || (!squeezed && (flags & SF_BUGBAIT_NOT_THROWN)))
			continue;
		// The order of the tests matters. Distance comes first so that Baited, which fires the
		// output, runs only in range; the flag comes last so that a sensor without it still fires
		// but leaves the bait unhandled.
		if ((sensor->GetAbsOrigin() - position).Length() < sensor->GetRadius() && sensor->Baited(thrower) &&
			(flags & SF_BUGBAIT_SUPPRESS_CALL))
			handled = true;
	}
	return handled;
}

// --- the thrown pod ---------------------------------------------------------------------------------

QV_ENTITY_FACTORY(npc_grenade_bugbait, CGrenadeBugBait);

// Touch and think functions are registered here so that a pod saved in flight gets its callbacks
// back on load.
DATA_BEGIN(CGrenadeBugBait)
DATA_FIELD(m_flGracePeriodEndsAt, FIELD_TIME)
DATA_FIELD(m_pSporeTrail, FIELD_CLASSPTR)
DATA_ENTITYFUNC(BugBaitTouch)
DATA_THINKFUNC(ThinkBecomeSolid)
DATA_END()

void CGrenadeBugBait::Precache()
{
	PrecacheModel(kPodModel);
	PrecacheScriptSound("GrenadeBugBait.Splat");
	BaseClass::Precache();
}

void CGrenadeBugBait::Spawn()
{
	Precache();
	SetModel(kPodModel);
	SetCollisionGroup(kBugbaitCollisionGroupProjectile);
	// Flies in an arc under gravity until it touches something.
	SetMoveType(MOVETYPE_FLYGRAVITY);
	SetSolid(SHAPE_BBOX);
	UTIL_SetSize(this, Vector(-2.0f, -2.0f, -2.0f), Vector(2.0f, 2.0f, 2.0f));
	SetTouch(&CGrenadeBugBait::BugBaitTouch);
	// Shots and blasts cannot destroy it in the air.
	m_takedamage = DAMAGEABLE_NO;
	m_pSporeTrail = nullptr;
}

// Makes the pod pass through things for the given time. It takes over the think function, so
// another think set during that time would leave the pod not solid.
void CGrenadeBugBait::SetGracePeriod(float seconds)
{
	SetThink(&CGrenadeBugBait::ThinkBecomeSolid);
	SetNextThink(Now() + seconds);
	m_flGracePeriodEndsAt = Now() + seconds;
	AddSolidFlags(SOLIDF_NOT_SOLID);
}

void CGrenadeBugBait::ThinkBecomeSolid()
{
	SetThink(nullptr);
	RemoveSolidFlags(SOLIDF_NOT_SOLID);
}

void CGrenadeBugBait::BugBaitTouch(CBaseEntity* other)
{
	// A pod already marked for deletion can be touched again before it is gone, which would splash
	// twice. Things that do not block movement are passed by.
	if (IsMarkedForDeletion() || !other->IsSolid() || (other->GetSolidFlags() & SOLIDF_NOT_SOLID))
		return;
	if (m_pSporeTrail && m_pSporeTrail->m_bEmit)
		m_pSporeTrail->SetEmit(false);

	// The flight direction serves twice: reversed, it points the cloud back along the path;
	// forward, it finds the surface to stain.
	Vector direction = GetAbsVelocity();
	NormalizeVector(direction);
	QAngle angles;
	VectorToAngles(-direction, angles);
	SporeCloud(GetAbsOrigin(), angles, 8.0f, 2.0f, 64.0f, 32.0f, bugbait_distract_time.GetFloat());

	TraceResult trace;
	// The touch names only the other entity, so a short trace of 64 units ahead finds the exact
	// spot for the decal.
	UTIL_TraceLine(GetAbsOrigin(), GetAbsOrigin() + direction * 64.0f, HITS_SHOT, this, 0, &trace);
	if (trace.fraction < 1.0f)
	{
		if (CBaseEntity* hit = TraceHitEntity(trace))
			hit->DecalTrace(&trace, "BeerSplash");
	}
	Splat(this, "GrenadeBugBait.Splat");

	CBaseEntity* thrower = GetThrower();
	// When a sensor has handled the bait, no sound goes out for the insects. The spawners below
	// are sent to the spot either way.
	if (!ActivateBugbaitTargets(thrower, GetAbsOrigin(), false))
		CSoundEnt::InsertSound(SOUND_BUGBAIT, GetAbsOrigin(), bugbait_hear_radius.GetInt(),
							   bugbait_distract_time.GetFloat(), thrower);
	g_AntlionMakerManager.SendAllToFightPosition(GetAbsOrigin());
	// Comes last, since everything above still reads this pod's position and thrower.
	UTIL_Remove(this);
}

CGrenadeBugBait* CreateBugBaitGrenade(const Vector& position, const QAngle& angles, const Vector& velocity,
									  const QAngle& angularVelocity, CBaseEntity* owner)
{
	// The cast covers both a failed creation and an entity of another class; callers get null.
	auto* pod = dynamic_cast<CGrenadeBugBait*>(CBaseEntity::Create("npc_grenade_bugbait", position, angles, owner));
	if (!pod)
		return nullptr;
	pod->SetLocalAngularVelocity(angularVelocity);
	pod->SetAbsVelocity(velocity);
	pod->SetThrower(owner ? owner->GetCombatCharacter() : nullptr);
	return pod;
}

// --- the weapon -------------------------------------------------------------------------------------

QV_ENTITY_FACTORY(weapon_bugbait, CWeaponBugBait);
// Loaded at level start even if the map places none, because the weapon can also be handed out
// later.
QV_PRECACHE_AT_LEVEL_START(weapon_bugbait);

DATA_BEGIN(CWeaponBugBait)
DATA_FIELD(m_hSporeTrail, FIELD_EHANDLE)
DATA_FIELD(m_bRedraw, FIELD_BOOLEAN)
DATA_FIELD(m_bEmitSpores, FIELD_BOOLEAN)
DATA_FIELD(m_bDrawBackFinished, FIELD_BOOLEAN)
DATA_ENTITYFUNC(BugbaitStickyTouch)
DATA_END()

EXTERN_SEND_TABLE(DT_BaseKRCombatWeapon);
QV_SERVER_CLASS_IMPL(CWeaponBugBait, DT_WeaponBugBait)
SEND_TABLE_BEGIN(CWeaponBugBait, DT_WeaponBugBait)
SendPropDataTable("baseclass", 0, &REFERENCE_SEND_TABLE(DT_BaseKRCombatWeapon)), SEND_TABLE_END()

void CWeaponBugBait::Precache()
{
	BaseClass::Precache();
	UTIL_PrecacheOther("npc_grenade_bugbait");
	PrecacheScriptSound("Weapon_Bugbait.Splat");
}

void CWeaponBugBait::Spawn()
{
	BaseClass::Spawn();
	UTIL_SetSize(this, Vector(-4.0f, -4.0f, -4.0f), Vector(4.0f, 4.0f, 4.0f));
	// The pickup trigger reaches 100 units beyond the small 8-unit box, so the weapon need not be
	// touched exactly.
	CollisionProp()->UseTriggerBounds(true, 100.0f);
}

bool CWeaponBugBait::Deploy()
{
	CBaseCombatCharacter* owner = GetOwner();
	if (!owner || !owner->IsPlayer())
		return false;
	// A wind-up or redraw left over from before must not carry on, or the first frame after
	// drawing could play a throw nobody started.
	m_bRedraw = false;
	m_bDrawBackFinished = false;
	return BaseClass::Deploy();
}

bool CWeaponBugBait::Holster(CBaseCombatWeapon* switchingTo)
{
	m_bRedraw = false;
	m_bDrawBackFinished = false;
	return BaseClass::Holster(switchingTo);
}

// Replaces the base update entirely. An attack press starts the wind-up, an animation event marks
// it finished, letting go plays the throw, and a second event in that animation releases the pod.
// After that the redraw flag brings up the next one.
void CWeaponBugBait::ItemPostFrame()
{
	CBasePlayer* player = ToBasePlayer(GetOwner());
	if (!player)
		return;
	if (!m_bDrawBackFinished)
	{
		// With both buttons held the throw wins if it is ready; otherwise the squeeze gets its
		// chance.
		if ((player->m_nButtons & BUTTON_ATTACK) && m_flNextPrimaryAttack < Now())
			PrimaryAttack();
		else if ((player->m_nButtons & BUTTON_ATTACK2) && Now() > m_flNextSecondaryAttack)
			SecondaryAttack();
	}
	else if (!(player->m_nButtons & BUTTON_ATTACK))
	{
		// Released after the wind-up: the throw.
		SendWeaponAnim(ACT_VM_THROW);
		// Replaces the endless wait set by the wind-up with the length of the throw animation.
		NetworkSet(m_flNextPrimaryAttack, Now() + GetViewModelSequenceDuration());
		m_bDrawBackFinished = false;
	}
	// The next pod is drawn only after the throw animation has played out.
	if (m_bRedraw && IsViewModelSequenceFinished())
		Reload();
	WeaponIdle();
}

void CWeaponBugBait::PrimaryAttack()
{
	// While the redraw is pending the hand is empty, so there is nothing to wind up.
	if (m_bRedraw || !ToBasePlayer(GetOwner()))
		return;
	SendWeaponAnim(ACT_VM_HAULBACK);
	// The throw comes when the button is let go.
	NetworkSet(m_flTimeWeaponIdle, kMaxFloat);
	NetworkSet(m_flNextPrimaryAttack, kMaxFloat);
}

void CWeaponBugBait::SecondaryAttack()
{
	Splat(this, "Weapon_Bugbait.Splat");
	CBaseCombatCharacter* owner = GetOwner();
	// Unless a sensor handles the squeeze, the spawners' antlions are told to follow the owner.
	if (!ActivateBugbaitTargets(owner, GetAbsOrigin(), true))
		g_AntlionMakerManager.SendAllToFollow(owner);
	SendWeaponAnim(ACT_VM_SECONDARYATTACK);
	NetworkSet(m_flNextSecondaryAttack, Now() + GetViewModelSequenceDuration());
}

// Uses no ammo: it only draws the next pod once the throw's waiting time is over. Until then it
// leaves the flag set, and the frame update calls it again.
bool CWeaponBugBait::Reload()
{
	if (!m_bRedraw)
		return true;
	if (m_flNextPrimaryAttack <= Now())
	{
		SendWeaponAnim(ACT_VM_DRAW);
		NetworkSet(m_flNextPrimaryAttack, Now() + GetViewModelSequenceDuration());
		m_bRedraw = false;
	}
	return true;
}

void CWeaponBugBait::Operator_HandleAnimEvent(animevent_t* event, CBaseCombatCharacter* operatorCharacter)
{
	switch (event->event)
	{
	case kEventThrow:
		// A null player is allowed: no pod is made, but the redraw is still requested.
		ThrowGrenade(ToBasePlayer(GetOwner()));
		break;
	case kEventDrawBackFinished:
		m_bDrawBackFinished = true;
		break;
	default:
		BaseClass::Operator_HandleAnimEvent(event, operatorCharacter);
		break;
	}
}

void CWeaponBugBait::ThrowGrenade(CBasePlayer* player)
{
	if (player)
	{
		Vector forward, right, up;
		player->EyeVectors(&forward, &right, &up);
		const Vector eye = player->EyePosition();
		// Starts 18 units ahead and 12 to the right of the eyes, about where the hand is.
		const Vector source = eye + forward * 18.0f + right * 12.0f;
		// The pod keeps the player's own motion: running forward at 200 gives it 1200.
		const Vector velocity = player->GetAbsVelocity() + forward * 1000.0f;
		const int spin = enginerandom ? enginerandom->RandomInt(-1200, 1200) : 0;
		CGrenadeBugBait* pod = CreateBugBaitGrenade(source, QAngle(0.0f, 0.0f, 0.0f), velocity,
													QAngle(600.0f, static_cast<float>(spin), 0.0f), player);
		if (pod)
		{
			TraceResult trace;
			// The grace period needs free space ahead. At 1000 units per second, 0.1 seconds
			// covers 100 units, which with the 18-unit start is 118, inside the 128 checked. With
			// something closer the pod stays solid at once and cannot slip through it.
			UTIL_TraceLine(eye, eye + forward * 128.0f, HITS_SHOT, this, 0, &trace);
			// Not solid for a moment, so it cannot hit the thrower's own view.
			if (trace.fraction == 1.0f)
				pod->SetGracePeriod(0.1f);
		}
	}
	// Set even when no pod came out, so the weapon always returns to its drawn state.
	m_bRedraw = true;
}

void CWeaponBugBait::Drop(const Vector& velocity)
{
	BaseClass::Drop(velocity);
	// Think time and touch are set after the base drop, so they replace whatever it chose for
	// them.
	SetNextThink(Now() + 3.0f);
	SetTouch(&CWeaponBugBait::BugbaitStickyTouch);
	// The long lifetime lets the cloud last while the weapon lies there; picking the weapon up
	// removes it.
	SporeExplosion* cloud = SporeCloud(GetAbsOrigin(), QAngle(-90.0f, 0.0f, 0.0f), 16.0f, 0.5f, 48.0f, 4.0f, 9999.0f);
	m_hSporeTrail = cloud;
	if (cloud)
		cloud->SetParent(this);
}

void CWeaponBugBait::FallInit()
{
	if (GetWorldModel()[0])
		SetModel(GetWorldModel());
	// The physics object has to go, since the weapon now moves by simple gravity flight with a
	// box, which lets the sticky touch stop it where it lands.
	VPhysicsDestroyObject();
	SetMoveType(MOVETYPE_FLYGRAVITY);
	SetSolid(SHAPE_BBOX);
	AddSolidFlags(SOLIDF_TRIGGER);
	SetPickupTouch();
	SetThink(&CBaseCombatWeapon::FallThink);
	SetNextThink(Now() + 0.1f);
}

void CWeaponBugBait::BugbaitStickyTouch(CBaseEntity* other)
{
	// Only the world holds it.
	if (other->entindex() != 0)
		return;
	// Stops it in place, on a wall or ceiling as well as on the floor, and ends the falling think.
	// The pickup touch then replaces this one, so the weapon can be taken.
	SetMoveType(MOVETYPE_NONE);
	SetThink(nullptr);
	SetPickupTouch();
}

void CWeaponBugBait::OnPickedUp(CBaseCombatCharacter* newOwner)
{
	BaseClass::OnPickedUp(newOwner);
	// The handle gives null if the cloud is already gone, so it is not removed twice.
	if (CBaseEntity* cloud = m_hSporeTrail.Get())
		UTIL_Remove(cloud);
	m_hSporeTrail = nullptr;
}

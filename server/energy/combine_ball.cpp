// The energy ball's life: spawned in flight or in a field, bouncing at a kept
// speed, steering after counted bounces, held and thrown by the physics cannon,
// dissolving what it strikes, and exploding or fading away.
#include "server/energy/combine_ball.h"

#include <algorithm>
#include <cmath>
#include <functional>
#include <vector>

#include "brodel1/convar/convar.h"
#include "brodel1/math/mathlib.h"
#include "platform/engine/globalvars.h"
#include "platform/engine/physics_engine.h"
#include "platform/engine/random.h"
#include "server/effects/effect_dispatch.h"
#include "server/effects/sprite.h"
#include "server/effects/temp_entities.h"
#include "server/energy/ball_field.h"
#include "brodel1/math/collision.h"
#include "server/entry/createentity.h"
#include "server/entry/engine_interfaces.h"
#include "server/entry/entityfactory.h"
#include "server/entry/recipientfilter.h"
#include "server/entry/server_clock.h"
#include "server/entry/takedamageinfo.h"
#include "server/entry/util.h"
#include "server/entry/util_messages.h"
#include "server/entry/util_trace.h"
#include "server/entry/util_world.h"
#include "server/physics/physics_collision.h"
#include "server/physics/ragdoll_prop.h"
#include "server/player/player.h"
#include "shared/effects/effect_data.h"
#include "shared/entity/entity_consts.h"
#include "shared/physics/physics_setup.h"
#include "shared/sound/emitsound.h"
#include "shared/sound/soundenvelope.h"
#include "shared/sound/soundparams.h"

// The damage one hit by an NPC's ball deals. For other balls it still fills the damage info shown
// to the victim's filter, but the victim is dissolved instead of hurt.
ConVar sk_npc_dmg_combineball("sk_npc_dmg_combineball", "15", FCVAR_REAPPLY_DEFAULT);
ConVar sk_combine_ball_search_radius("sk_combine_ball_search_radius", "512", FCVAR_REAPPLY_DEFAULT);
// When not 0, cannon-thrown balls too search all around for a target after dissolving one.
// Weapon-launched balls do so whatever the value.
ConVar sk_combineball_seek_kill("sk_combineball_seek_kill", "0", FCVAR_REAPPLY_DEFAULT);
ConVar sk_combineball_guidefactor("sk_combineball_guidefactor", "0.5", FCVAR_REAPPLY_DEFAULT);
ConVar sk_combineball_seek_angle("sk_combineball_seek_angle", "15.0", FCVAR_REAPPLY_DEFAULT);

namespace
{
constexpr const char* kBallModel = "models/effects/combineball.mdl";
constexpr const char* kTrailSprite = "sprites/combineball_trail_black_1.vmt";
constexpr const char* kRingSprite = "sprites/lgtning.vmt";
// Each named context is a separate timer, so flight, whiz, holding and capture can run side by
// side. Setting a context again replaces its earlier time, and a null function cancels it.
constexpr const char* kWhizContext = "WhizThinkContext";
constexpr const char* kHoldDissolveContext = "HoldDissolveContext";
constexpr const char* kExplodeTimerContext = "ExplodeTimerContext";
constexpr const char* kAnimContext = "AnimThinkContext";
constexpr const char* kCaptureContext = "CaptureContext";
constexpr const char* kRemoveContext = "RemoveContext";

constexpr float kFlyingMass = 750.0f;
constexpr float kHeldMass = 20.0f;
// So large that contacts hardly turn a flying ball. A held one gets the small value below and
// LaunchFromCannon() puts this one back.
constexpr float kFlyingInertia = 1.0e30f;
constexpr float kHeldInertia = 100.0f;
constexpr float kRifleInertia = 500.0f;
constexpr float kThrowSpeed = 1500.0f;
constexpr float kThrownLifetime = 4.0f;
constexpr float kBounceSpacing = 0.25f;

// The physics object's game flags the impact damage reads.
constexpr uint16_t kPhysFlagNoNpcDamage = 0x0800;
constexpr uint16_t kPhysFlagDissolveOnImpact = 0x0220;
constexpr uint16_t kPhysFlagWeaponLaunched = 0x0100;

// Gameplay flags: players and NPCs are what steering looks for.
constexpr int kSeekFlags = 0x2080;
constexpr int kFlagNoTarget = 0x20;
constexpr int kDissolveDamage = 0x04000000;
constexpr unsigned int kSolidMask = 0x0200400B;
constexpr int kSurfaceSky = 0x4;
constexpr int kMaxCandidates = 1024;
constexpr int kHeldCollisionGroup = 1;

// Set by Precache(), which Spawn() runs, so the index is there before a spawned ball can reach
// BlowUp().
int g_ringSpriteIndex = -1;

bool IsStrider(const CBaseEntity* entity) { return entity && entity->ClassMatches("npc_strider"); }

// Works on a copy because NormalizeVector changes its argument in place.
Vector Direction(const Vector& v)
{
	Vector dir = v;
	NormalizeVector(dir);
	return dir;
}

} // namespace

QV_ENTITY_FACTORY(prop_combine_ball, CPropCombineBall);

EXTERN_SEND_TABLE(DT_BaseAnimating);
// These four members are shared with the client, so the code below writes them through NetworkSet
// and not by plain assignment.
QV_SERVER_CLASS_IMPL(CPropCombineBall, DT_PropCombineBall)
SEND_TABLE_BEGIN(CPropCombineBall, DT_PropCombineBall)
SendPropDataTable("baseclass", 0, &REFERENCE_SEND_TABLE(DT_BaseAnimating)),
	SendPropBool(SEND_MEMBER(m_bEmit)), SendPropFloat(SEND_MEMBER(m_flRadius), 0, PROPF_NOSCALE),
	SendPropBool(SEND_MEMBER(m_bHeld)), SendPropBool(SEND_MEMBER(m_bLaunched)),
SEND_TABLE_END()

DATA_BEGIN(CPropCombineBall)
DATA_FIELD(m_nBounceCount, FIELD_INTEGER)
DATA_FIELD(m_flLastBounceTime, FIELD_TIME)
DATA_FIELD(m_bFiredGrabbedOutput, FIELD_BOOLEAN)
DATA_FIELD(m_bStruckEntity, FIELD_BOOLEAN)
DATA_FIELD(m_bWeaponLaunched, FIELD_BOOLEAN)
DATA_FIELD(m_bForward, FIELD_BOOLEAN)
DATA_FIELD(m_nState, FIELD_CHARACTER)
DATA_FIELD(m_bCaptureInProgress, FIELD_BOOLEAN)
DATA_FIELD(m_flSpeed, FIELD_FLOAT)
DATA_FIELD(m_hGlowTrail, FIELD_EHANDLE)
DATA_CUSTOM_FIELD(m_pHoldingSound, GetSoundSaveRestoreOps())
DATA_FIELD(m_flNextDamageTime, FIELD_TIME)
DATA_FIELD(m_flLastCaptureTime, FIELD_TIME)
DATA_FIELD(m_hSpawner, FIELD_EHANDLE)
DATA_FIELD(m_bEmit, FIELD_BOOLEAN)
DATA_FIELD(m_bHeld, FIELD_BOOLEAN)
DATA_FIELD(m_bLaunched, FIELD_BOOLEAN)
DATA_FIELD(m_flRadius, FIELD_FLOAT)
DATA_INPUTFUNC(FIELD_VOID, "Explode", InputExplode)
DATA_INPUTFUNC(FIELD_VOID, "FadeAndRespawn", InputFadeAndRespawn)
DATA_THINKFUNC(ExplodeThink)
DATA_THINKFUNC(WhizSoundThink)
DATA_THINKFUNC(DieThink)
DATA_THINKFUNC(DissolveThink)
DATA_THINKFUNC(DissolveRampSoundThink)
DATA_THINKFUNC(AnimThink)
DATA_THINKFUNC(CaptureBySpawner)
DATA_END()

// --- small operations ------------------------------------------------------------------

void CPropCombineBall::SetBallRadius(float radius)
{
	// Kept within 1 to 12, so the 20 a field asks for becomes 12. Call it before spawning: the
	// collision box, physics sphere and trail width are all taken from the radius then.
	radius = radius < 1.0f ? 1.0f : (radius > 12.0f ? 12.0f : radius);
	NetworkSet(m_flRadius, radius);
}

void CPropCombineBall::ChangeState(int state)
{
	if (state == m_nState)
		return;
	// Leaving the field stamps the time from which the field judges whether the ball may be caught
	// again. Going from held to thrown leaves the stamp alone.
	if (m_nState == BALL_STATE_FIELD)
		m_flLastCaptureTime = Now();
	m_nState = static_cast<uint8_t>(state);
}

void CPropCombineBall::MarkWeaponFired(bool fired)
{
	// Both flags are written together, so passing false also clears m_bLaunched. A cannon launch
	// must therefore set m_bLaunched again after TakeOverByPlayer(), as LaunchFromCannon() does.
	m_bWeaponLaunched = fired;
	NetworkSet(m_bLaunched, fired);
}

bool CPropCombineBall::OwnerIsNPC() const
{
	const CBaseEntity* owner = GetOwnerEntity();
	return owner && owner->IsNPC();
}

float CPropCombineBall::CaptureTimeForSpawner() const
{
	// A ball that is in the field or being caught answers the present time, so its time outside is
	// always zero. Otherwise it answers when it last left.
	return (m_nState == BALL_STATE_FIELD || m_bCaptureInProgress) ? Now() : m_flLastCaptureTime;
}

CFuncCombineBallSpawner* CPropCombineBall::Spawner() const
{
	// Null when the field has been removed or the handle holds some other class, so callers must
	// test the result.
	return dynamic_cast<CFuncCombineBallSpawner*>(m_hSpawner.Get());
}

void CPropCombineBall::SetSpawner(CFuncCombineBallSpawner* spawner) { m_hSpawner = spawner; }

CSpriteTrail* CPropCombineBall::GlowTrail() const { return dynamic_cast<CSpriteTrail*>(m_hGlowTrail.Get()); }

CBasePlayer* CPropCombineBall::HasPhysicsAttacker(float)
{
	// The time window passed in is ignored: a player counts as the attacker for as long as he owns
	// the ball.
	CBaseEntity* owner = GetOwnerEntity();
	return owner && owner->IsPlayer() ? static_cast<CBasePlayer*>(owner) : nullptr;
}

void CPropCombineBall::QueueVelocity(const Vector& velocity)
{
	// Collision handlers use this instead of setting the velocity directly. One collision may ask
	// several times, a plain bounce first and then a rebound or a steered course, and relies on
	// the last request standing.
	if (IPhysicsObject* object = VPhysicsGetObject())
		PhysCallbackSetVelocity(object, velocity);
}

void CPropCombineBall::SetPhysicsVelocity(const Vector& velocity)
{
	// The zero second vector also stops any spin. The other direct velocity changes pass null
	// there and leave the spin as it is.
	const Vector still(0.0f, 0.0f, 0.0f);
	if (IPhysicsObject* object = VPhysicsGetObject())
		object->SetVelocity(&velocity, &still);
}

// --- spawning --------------------------------------------------------------------------

void CPropCombineBall::Precache()
{
	PrecacheModel(kBallModel);
	PrecacheModel(kTrailSprite);
	g_ringSpriteIndex = PrecacheModel(kRingSprite);
	for (const char* sound : {"NPC_CombineBall.WhizFlyby", "NPC_CombineBall.Launch", "NPC_CombineBall.Explosion",
							  "NPC_CombineBall.KillImpact", "NPC_CombineBall.Impact",
							  "NPC_CombineBall.HoldingInPhysCannon"})
		PrecacheScriptSound(sound);
}

void CPropCombineBall::Spawn()
{
	BaseClass::Spawn();
	Precache();
	SetModel(kBallModel);
	// The group depends on the owner, as do the physics flags in CreateVPhysics(), so the owner
	// has to be set before the ball is spawned.
	SetCollisionGroup(OwnerIsNPC() ? kNpcBallCollisionGroup : kBallCollisionGroup);
	if (CreateVPhysics())
	{
		// The entity's velocity, set before spawning, is handed to the new physics object. Without
		// this step the ball would hang where it was made.
		Vector velocity = GetAbsVelocity();
		VPhysicsGetObject()->SetVelocity(&velocity, nullptr);
	}
	// Every ball starts as a field ball. SpawnCombineBall() changes the state afterwards, which
	// also stamps the time of leaving.
	m_nState = BALL_STATE_FIELD;
	// Lets the first bounce count even at time 0, since 0 - (-1) is already more than the 0.25 s
	// spacing.
	m_flLastBounceTime = -1.0f;
	m_bFiredGrabbedOutput = false;
	m_bForward = true;
	m_bCaptureInProgress = false;
	AddEffects(EFFECTF_NOSHADOW);

	// The trail is an entity of its own, held by handle. It starts switched off and
	// OnPhysGunDrop() turns it on.
	if (CSpriteTrail* trail = CSpriteTrail::SpriteTrailCreate(kTrailSprite, GetAbsOrigin(), false))
	{
		m_hGlowTrail = trail;
		trail->FollowEntity(this);
		trail->SetTransparency(5, 0, 0, 0, 255, 0);
		trail->SetStartWidth(m_flRadius);
		trail->SetEndWidth(0.0f);
		trail->SetLifeTime(0.1f);
		trail->TurnOff();
	}

	NetworkSet(m_bEmit, true);
	NetworkSet(m_bHeld, false);
	NetworkSet(m_bLaunched, false);
	m_bStruckEntity = false;
	m_bWeaponLaunched = false;
	// An NPC's ball may hurt on its very first contact. The 0.1 s pause starts with that hit.
	m_flNextDamageTime = Now();
}

bool CPropCombineBall::CreateVPhysics()
{
	SetSolid(SHAPE_BBOX);
	SetCollisionBounds(Vector(-m_flRadius, -m_flRadius, -m_flRadius), Vector(m_flRadius, m_flRadius, m_flRadius));
	solid_t solid;
	strncpy(solid.surfaceprop, "metal_bouncy", sizeof(solid.surfaceprop) - 1);
	solid.params = g_PhysDefaultObjectParams;
	IPhysicsObject* object = PhysSphereCreate(this, m_flRadius, GetAbsOrigin(), GetAbsAngles(), solid);
	// On failure the ball stays without a physics object, which is why the methods that use the
	// object test for it first.
	if (!object)
		return false;
	VPhysicsSetObject(object);
	SetMoveType(MOVETYPE_VPHYSICS);
	object->Wake();
	object->SetMass(kFlyingMass);
	// No gravity, no drag and no linear damping: between contacts nothing here slows the ball or
	// bends its path.
	object->EnableGravity(false);
	object->EnableDrag(false);
	const float linear = 0.0f, angular = 0.5f;
	object->SetDamping(&linear, &angular);
	object->SetInertia(Vector(kFlyingInertia, kFlyingInertia, kFlyingInertia));
	// An NPC's ball is marked to leave impact damage to NPCs alone, any other to dissolve on
	// impact. TakeOverByPlayer() swaps the marks if a player takes the ball.
	object->SetGameFlags(object->GetGameFlags() | (OwnerIsNPC() ? kPhysFlagNoNpcDamage : kPhysFlagDissolveOnImpact));
	return true;
}

void CPropCombineBall::UpdateOnRemove()
{
	// The trail would outlive the ball otherwise, as it is a separate entity that merely follows
	// it.
	if (CBaseEntity* trail = m_hGlowTrail.Get())
		UTIL_Remove(trail);
	m_hGlowTrail = nullptr;
	BaseClass::UpdateOnRemove();
}

void CPropCombineBall::StopLoopingSounds()
{
	// Pickup, launch and explosion all call this, often with no sound playing. Clearing the
	// pointer after the patch is destroyed makes a repeated call do nothing.
	if (!m_pHoldingSound)
		return;
	CSoundEnvelopeController& controller = CSoundEnvelopeController::GetController();
	controller.StopPatch(m_pHoldingSound);
	controller.DestroyPatch(m_pHoldingSound);
	m_pHoldingSound = nullptr;
}

// --- collisions ------------------------------------------------------------------------

bool CPropCombineBall::CanStrikeEntity(CBaseEntity* entity) const
{
	// The world has index 0 and is bounced off, not struck. Moving brushes are treated the same
	// way unless a strider owns them, because its parts must count as the strider.
	if (!entity || entity->entindex() == 0)
		return false;
	if (entity->GetMoveType() == MOVETYPE_PUSH)
		return IsStrider(entity->GetOwnerEntity());
	return true;
}

void CPropCombineBall::VPhysicsCollision(int index, gamevcollisionevent_t* event)
{
	// Field balls skip the base handling of impacts. Held balls get it, but none of the bouncing
	// below.
	if (m_nState != BALL_STATE_FIELD)
		BaseClass::VPhysicsCollision(index, event);
	if (m_nState == BALL_STATE_HELD)
		return;

	const Vector preVelocity = event->preVelocity[index];
	const float speed = preVelocity.Length();
	// The kept speed can rise here but not fall. With 1500 kept, a ball arriving at 900 leaves at
	// 1500, and one arriving at 1600 leaves at 1600 from then on.
	if (speed > m_flSpeed)
		m_flSpeed = speed;
	// The plain bounce is requested first, so the paths below that return early still leave the
	// ball at its kept speed. The others replace it with a later request.
	QueueVelocity(Direction(event->postVelocity[index]) * m_flSpeed);

	CBaseEntity* other = event->pEntities[!index];
	// Striking an entity ends the handling here, so it neither counts as a bounce nor starts
	// steering.
	if (other && CanStrikeEntity(other))
	{
		HandleEntityHit(other, speed, index, event);
		return;
	}

	if (m_nState == BALL_STATE_FIELD)
	{
		// Spawner() is tested here because ReboundInsideSpawner() uses the field without testing
		// it again.
		if ((m_spawnflags & SF_COMBINE_BALL_BOUNCING_IN_SPAWNER) && Spawner())
			ReboundInsideSpawner(speed, index, event);
		else
		{
			QueueVelocity(vec3_origin);
			BeginFadeOut(0.1f);
		}
		return;
	}

	// A ball being braked by its field makes no bounce effects, isn't steered and counts no
	// bounces.
	if (m_bCaptureInProgress)
		return;
	BounceEffect(Direction(preVelocity), event, index);
	if (!m_bEmit)
		return; // the bounce hit the sky
	// Contacts close together count as one bounce. With hits at 10.0, 10.1 and 10.3 s the first
	// and third count: the spacing runs from the last counted bounce, not from the last contact.
	if (Now() - m_flLastBounceTime >= kBounceSpacing)
	{
		m_flLastBounceTime = Now();
		SetThink(&CPropCombineBall::WhizSoundThink, Now() + 0.01f, kWhizContext);
		SteerToTarget(speed, index, event);
		++m_nBounceCount;
	}
}

void CPropCombineBall::BounceEffect(const Vector& direction, gamevcollisionevent_t* event, int index)
{
	Vector contact, normal;
	event->GetContactPoint(contact);
	event->GetSurfaceNormal(normal, index);
	// For a surface at rest this is the contact point itself. Otherwise it is shifted by the other
	// body's velocity.
	const Vector start = contact - event->preVelocity[!index];
	TraceResult trace;
	// A trace of four units along the flight line, two on each side of the start, fetches the
	// surface's flags and normal. If it hits nothing, the bounce is just heard.
	UTIL_TraceLine(start - direction * 2.0f, start + direction * 2.0f, kSolidMask, this, 0, &trace);
	if (trace.fraction < 1.0f)
	{
		if (trace.surface.flags & kSurfaceSky)
		{
			// Clears m_bEmit, by which VPhysicsCollision() knows that it must not steer or count a
			// ball that has just ended.
			BlowUp();
			return;
		}
		CEffectData data;
		data.m_vOrigin = trace.endpos + trace.plane.normal;
		data.m_vNormal = trace.plane.normal;
		data.m_flRadius = 16.0f;
		DispatchEffect("cball_bounce", data);
	}
	EmitSound("NPC_CombineBall.Impact");
}

void CPropCombineBall::HandleEntityHit(CBaseEntity* other, float, int index, gamevcollisionevent_t* event)
{
	// Parts owned by a strider count as the strider. The ball blows up before any dissolving or
	// damage is tried.
	if (IsStrider(other) || IsStrider(other->GetOwnerEntity()))
	{
		BlowUp();
		return;
	}
	CTakeDamageInfo info(this, GetOwnerEntity(), GetAbsVelocity(), GetAbsOrigin(), sk_npc_dmg_combineball.GetFloat(),
						 kDissolveDamage);
	// A victim already dissolving, or one whose filter refuses the damage, is left alone, but the
	// ball still gets its velocity below.
	if (!(other->GetFlags() & FL_DISSOLVING) && other->PassesDamageFilter(info))
	{
		if (OwnerIsNPC())
		{
			// Contact may repeat tick after tick, so damage is dealt at most once per 0.1 s. The
			// limit belongs to the ball and is shared by all its victims.
			if (Now() >= m_flNextDamageTime)
			{
				other->TakeDamage(info);
				m_flNextDamageTime = Now() + 0.1f;
			}
		}
		else
		{
			if (m_nState == BALL_STATE_THROWN && (other->IsNPC() || dynamic_cast<CRagdollProp*>(other)))
				EmitSound("NPC_CombineBall.KillImpact");
			if (m_nState != BALL_STATE_HELD)
				DisintegrateVictim(other);
		}
	}
	// In the field the ball goes on as if it had met nothing, which keeps it on course for the
	// face it was heading to. Elsewhere it bounces off at its kept speed.
	if (m_nState == BALL_STATE_FIELD)
		QueueVelocity(event->preVelocity[index]);
	else
		QueueVelocity(Direction(event->postVelocity[index]) * m_flSpeed);
}

bool CPropCombineBall::DisintegrateVictim(CBaseEntity* victim)
{
	if (!victim || victim->IsEFlagSet(EFLAG_NO_DISSOLVE))
		return false;
	auto* ragdoll = dynamic_cast<CRagdollProp*>(victim);
	// Dissolving is for NPCs and ragdolls. Players, props and the rest answer false and are merely
	// bounced off.
	if (!victim->IsNPC() && !ragdoll)
		return false;
	if (ragdoll)
		ragdoll->Dissolve("", Now(), false, 0);
	else if (auto* animating = dynamic_cast<CBaseAnimating*>(victim))
		animating->Dissolve("", Now(), false, 0);
	// From now on SteerToTarget() may look all around the ball instead of just along its path.
	m_bStruckEntity = true;
	return true;
}

bool CPropCombineBall::IsSeekCandidate(CBaseEntity* entity)
{
	if (!entity || entity->GetLifeState() != LIFESTATE_ALIVE || (entity->GetFlags() & kFlagNoTarget) || IsStrider(entity))
		return false;
	CBaseEntity* owner = GetOwnerEntity();
	// An NPC's ball seeks players and NPCs of any class name but its owner's, and needs no clear
	// line to them. This branch returns, so the checks below are for other owners.
	if (OwnerIsNPC())
		return (entity->IsNPC() || entity->IsPlayer()) && strcmp(entity->GetClassname(), owner->GetClassname()) != 0;
	if (owner && owner->IsPlayer())
	{
		const int relation = entity->Classify();
		if (relation == 1 || relation == 2 || relation == 3)
			return false;
	}
	if (!entity->IsNPC())
		return false;
	TraceResult trace;
	UTIL_TraceLine(WorldSpaceCenter(), entity->BodyTarget(WorldSpaceCenter(), false), kSolidMask, this, 0, &trace);
	// Visible means that the trace got all the way through, or that what stopped it was the target
	// itself.
	return trace.fraction >= 1.0f || UTIL_EntityFromHandle(trace.m_pEnt) == entity;
}

void CPropCombineBall::SteerToTarget(float, int index, gamevcollisionevent_t* event)
{
	const Vector dir = Direction(event->postVelocity[index]);
	Vector start;
	event->GetContactPoint(start);
	CBaseEntity* list[kMaxCandidates];
	// A wide search needs a victim already dissolved, and besides that a weapon launch or the
	// console variable.
	const bool searchAround = m_bStruckEntity && (m_bWeaponLaunched || sk_combineball_seek_kill.GetInt() != 0);
	int count;
	if (searchAround)
		count = UTIL_EntitiesInSphere(list, kMaxCandidates, GetAbsOrigin(), sk_combine_ball_search_radius.GetFloat(),
									  kSeekFlags);
	else
	{
		Ray ray;
		// Sweeps a box 512 units on each side along 2048 units of the new course, so that targets
		// well beside the path are gathered and then sorted out by direction.
		ray.Init(start, start + dir * 2048.0f, Vector(-256, -256, -256), Vector(256, 256, 256));
		count = UTIL_EntitiesAlongRay(list, kMaxCandidates, ray, kSeekFlags);
	}

	// The nearest candidate in the right direction that passes the seek test wins. The
	// direction and distance are cheap and the seek test traces, so candidates are
	// tested nearest first (the earlier found first among equals) and the search stops
	// at the first that passes.
	struct Near
	{
		float distance;
		int order;
		CBaseEntity* entity;
		bool operator>(const Near& other) const
		{
			return distance != other.distance ? distance > other.distance : order > other.order;
		}
	};
	std::vector<Near> near;
	near.reserve(static_cast<size_t>(count));
	// The cosine of the widest angle allowed: 0 accepts the whole half space ahead, 0.966 a cone
	// of about 15 degrees around the course.
	const float minFacing = searchAround ? 0.0f : 0.966f;
	for (int i = 0; i < count; ++i)
	{
		const Vector toTarget = list[i]->WorldSpaceCenter() - start;
		const float distance = std::sqrt(toTarget.LengthSqr());
		// Multiplying by the distance avoids a division. In the narrow search a target 1000 units
		// away and 200 to the side gives about 980, above 966, and is taken. At 300 to the side it
		// gives about 954 and is dropped.
		if (distance < 16384.0f && distance > 0.0f && DotProduct(dir, toTarget) > minFacing * distance)
			near.push_back({distance, i, list[i]});
	}
	// The standard heap puts the largest element in front, so the reversed comparison brings the
	// nearest there. Building the heap costs less than a full sort when an early candidate wins.
	std::make_heap(near.begin(), near.end(), std::greater<Near>());
	while (!near.empty())
	{
		// Moves the nearest entry to the back, where it can be read and removed. The rest stays a
		// valid heap.
		std::pop_heap(near.begin(), near.end(), std::greater<Near>());
		CBaseEntity* candidate = near.back().entity;
		near.pop_back();
		if (IsSeekCandidate(candidate))
		{
			// Aims from the contact point and replaces the bounce requested earlier. If no
			// candidate passes, that plain bounce stands.
			QueueVelocity(Direction(candidate->WorldSpaceCenter() - start) * m_flSpeed);
			return;
		}
	}
}

// --- sounds and animation --------------------------------------------------------------

void CPropCombineBall::WhizSoundThink()
{
	IPhysicsObject* object = VPhysicsGetObject();
	CBasePlayer* player = UTIL_GetLocalPlayer();
	if (object && player)
	{
		Vector position, velocity;
		object->GetPosition(&position, nullptr);
		object->GetVelocity(&velocity, nullptr);
		const Vector toPlayer = Direction(player->GetAbsOrigin() - position);
		// The stretch tested covers two ticks of flight and the think repeats every two ticks, so
		// successive stretches join up and a fast ball can't slip past the player unheard.
		const Vector ahead = position + velocity * (2.0f * TickInterval());
		// The velocity isn't normalised, so 0.5 is a closing speed in units per second and not an
		// angle: nearly any approach passes. The 200 units from the path are the real limit.
		if (DotProduct(velocity, toPlayer) > 0.5f && DistanceToSegment(player->GetAbsOrigin(), position, ahead) <= 200.0f)
		{
			CPASAttenuationFilter filter(this, 0.8f);
			EmitSoundParams params;
			params.m_nChannel = kSoundChannelStatic;
			params.m_pSoundName = "NPC_CombineBall.WhizFlyby";
			params.m_flVolume = 1.0f;
			params.m_SoundLevel = 75;
			EmitSound(filter, entindex(), params);
			// Half a second of quiet after a whiz, so that one pass isn't heard several times.
			SetThink(&CPropCombineBall::WhizSoundThink, Now() + 0.5f, kWhizContext);
			return;
		}
	}
	SetThink(&CPropCombineBall::WhizSoundThink, Now() + 2.0f * TickInterval(), kWhizContext);
}

void CPropCombineBall::BeginIdleAnimation()
{
	// The random first delay keeps balls picked up together from all animating in the same tick.
	SetThink(&CPropCombineBall::AnimThink,
			 Now() + (enginerandom ? enginerandom->RandomFloat(0.0f, 0.1f) : 0.05f), kAnimContext);
	const int sequence = LookupSequence("idle");
	SetCycle(0.0f);
	NetworkSet(m_flAnimTime, Now());
	if (sequence >= 0)
		ResetSequence(sequence);
	ResetClientsideFrame();
}

void CPropCombineBall::AnimThink()
{
	StudioFrameAdvance();
	SetThink(&CPropCombineBall::AnimThink, Now() + 0.1f, kAnimContext);
}

// Needed because AnimThink() sets itself again each time and would otherwise go on after the ball
// is launched.
void CPropCombineBall::EndIdleAnimation() { SetThink(nullptr, -1.0f, kAnimContext); }

// --- the physics cannon ----------------------------------------------------------------

void CPropCombineBall::TakeOverByPlayer(CBasePlayer* player)
{
	// Owner, weapon mark and physics flags change together. From here on the ball chooses targets
	// and treats victims as a player's, even if an NPC or a rifle fired it.
	SetOwnerEntity(player);
	MarkWeaponFired(false);
	if (IPhysicsObject* object = VPhysicsGetObject())
		object->SetGameFlags(static_cast<uint16_t>((object->GetGameFlags() & ~kPhysFlagNoNpcDamage) |
												   kPhysFlagDissolveOnImpact));
}

// Reason 1 sends the ball straight off without its being held. The other reasons put it in the
// held state until OnPhysGunDrop().
void CPropCombineBall::OnPhysGunPickup(CBasePlayer* player, int reason)
{
	// Reports the grab once per stay outside the field. CaptureBySpawner() clears the flag, so a
	// ball caught and taken again is reported again.
	if (!m_bFiredGrabbedOutput)
	{
		if (CFuncCombineBallSpawner* spawner = Spawner())
			spawner->NoteBallGrabbed(this);
		m_bFiredGrabbedOutput = true;
	}
	if (CSpriteTrail* trail = GlowTrail())
	{
		trail->TurnOff();
		trail->SetRenderColorRGB(0, 0, 0);
		trail->SetBrightness(0);
	}
	if (reason == 1)
	{
		if (IPhysicsObject* object = VPhysicsGetObject())
		{
			Vector velocity;
			object->GetVelocity(&velocity, nullptr);
			// A punted ball keeps the speed it is flying at, where a dropped one gets the fixed
			// throw speed.
			m_flSpeed = velocity.Length();
		}
		TakeOverByPlayer(player);
		LaunchFromCannon();
		EndIdleAnimation();
		return;
	}

	ChangeState(BALL_STATE_HELD);
	TakeOverByPlayer(player);
	// Any older holding sound has to end before its pointer is overwritten below, or it could no
	// longer be stopped.
	StopLoopingSounds();
	CPASAttenuationFilter filter(this, 0.8f);
	filter.MakeReliable();
	CSoundEnvelopeController& controller = CSoundEnvelopeController::GetController();
	m_pHoldingSound =
		controller.CreatePatch(filter, entindex(), kSoundChannelStatic, "NPC_CombineBall.HoldingInPhysCannon", 75);
	if (m_pHoldingSound)
		controller.Play(m_pHoldingSound, 1.0f, 100.0f);
	SetCollisionGroup(kHeldCollisionGroup);
	if (IPhysicsObject* object = VPhysicsGetObject())
	{
		object->SetMass(kHeldMass);
		object->SetInertia(Vector(kHeldInertia, kHeldInertia, kHeldInertia));
	}
	// A held ball must not run out its flight time. The holding timer set below takes over: a
	// rising pitch after 7 s and the explosion at 8 s.
	SetThink(nullptr, -1.0f, kExplodeTimerContext);
	NetworkSet(m_bHeld, true);
	NetworkSet(m_bLaunched, false);
	SetThink(&CPropCombineBall::DissolveRampSoundThink, Now() + 7.0f, kHoldDissolveContext);
	BeginIdleAnimation();
}

void CPropCombineBall::OnPhysGunDrop(CBasePlayer* player, int reason)
{
	ChangeState(BALL_STATE_THROWN);
	WhizSoundThink();
	NetworkSet(m_bHeld, false);
	NetworkSet(m_bLaunched, true);
	// Stops the holding timer at whichever of its two steps it has reached, since both use this
	// one context.
	SetThink(nullptr, -1.0f, kHoldDissolveContext);
	SetCollisionGroup(kBallCollisionGroup);
	if (CSpriteTrail* trail = GlowTrail())
	{
		trail->TurnOn();
		trail->SetRenderColorRGB(255, 255, 255);
		trail->SetBrightness(255);
	}
	m_flSpeed = kThrowSpeed;
	TakeOverByPlayer(player);
	// With this reason the ball is let go at rest. Its kept speed is still 1500, so it leaves its
	// first bounce at that speed.
	if (reason == 3)
		SetPhysicsVelocity(vec3_origin);
	else
	{
		// The player's own facing, not his eyes'.
		Vector forward(1.0f, 0.0f, 0.0f);
		// Without a player the ball goes along the world's x axis.
		if (player)
			player->GetVectors(&forward, nullptr, nullptr);
		QAngle angles;
		VectorToAngles(forward, angles);
		if (enginerandom)
		{
			// Pitch and yaw are each turned by a whole number of degrees, up to 55 either way, so
			// the throw scatters widely around the facing.
			angles.x += static_cast<float>(enginerandom->RandomInt(-55, 55));
			angles.y += static_cast<float>(enginerandom->RandomInt(-55, 55));
		}
		AnglesToForward(angles, forward);
		SetPhysicsVelocity(forward * m_flSpeed);
	}
	LaunchFromCannon();
	EndIdleAnimation();
}

void CPropCombineBall::LaunchFromCannon()
{
	// Each launch starts the four seconds afresh, replacing what was left of an earlier flight.
	SetThink(&CPropCombineBall::ExplodeThink, Now() + kThrownLifetime, kExplodeTimerContext);
	NetworkSet(m_bHeld, false);
	NetworkSet(m_bLaunched, true);
	// For a punted field ball this stamps the time of leaving. After a drop the state is already
	// thrown and nothing changes.
	ChangeState(BALL_STATE_THROWN);
	if (IPhysicsObject* object = VPhysicsGetObject())
	{
		object->SetMass(kFlyingMass);
		object->SetInertia(Vector(kFlyingInertia, kFlyingInertia, kFlyingInertia));
	}
	StopLoopingSounds();
	EmitSound("NPC_CombineBall.Launch");
	WhizSoundThink();
}

void CPropCombineBall::DissolveRampSoundThink()
{
	if (m_pHoldingSound)
		CSoundEnvelopeController::GetController().ChangePitch(m_pHoldingSound, 150.0f, 1.0f);
	// Uses the same context as the ramp, so a single cancel in OnPhysGunDrop() covers both steps.
	SetThink(&CPropCombineBall::DissolveThink, Now() + 1.0f, kHoldDissolveContext);
}

void CPropCombineBall::DissolveThink() { BlowUp(); }

void CPropCombineBall::ExplodeThink() { BlowUp(); }

// --- the end ---------------------------------------------------------------------------

void CPropCombineBall::BlowUp()
{
	// Goes through the field's replacement rule, so the respawn time set for the field decides
	// when, or whether, a new ball comes. A ball without a field just explodes.
	if (CFuncCombineBallSpawner* spawner = Spawner())
		spawner->QueueBallReplacement();
	EmitSound("NPC_CombineBall.Explosion");
	UTIL_ScreenShake(GetAbsOrigin(), 20.0f, 150.0f, 1.0f, 1250.0f, SHAKE_START);

	CEffectData data;
	data.m_vOrigin = GetAbsOrigin();
	DispatchEffect("cball_explode", data);

	if (g_pTempEntsSystem)
	{
		CBroadcastRecipientFilter filter;
		// Two rings spread from the same point to the same size, but this one lasts 0.2 s and the
		// next 0.5 s, so they are seen separately.
		g_pTempEntsSystem->BeamRingPoint(filter, 0.0f, GetAbsOrigin(), m_flRadius, 1024.0f, g_ringSpriteIndex, 0, 0, 2,
										 0.2f, 64.0f, 0.0f, 0.0f, 255, 255, 225, 32, 0, 0x8);
		CBroadcastRecipientFilter filter2;
		g_pTempEntsSystem->BeamRingPoint(filter2, 0.0f, GetAbsOrigin(), m_flRadius, 1024.0f, g_ringSpriteIndex, 0, 0, 2,
										 0.5f, 64.0f, 0.0f, 0.0f, 255, 255, 225, 64, 0, 0x8);
	}

	SetAbsVelocity(vec3_origin);
	SetMoveType(MOVETYPE_NONE);
	AddSolidFlags(SOLIDF_NOT_SOLID);
	// The entity stays for another half second, still and not solid. This flag is how other code
	// tells such a spent ball from a live one.
	NetworkSet(m_bEmit, false);
	SetThink(&CBaseEntity::SUB_Remove, Now() + 0.5f, kRemoveContext);
	StopLoopingSounds();
}

void CPropCombineBall::BeginFadeOut(float duration)
{
	AddSolidFlags(SOLIDF_NOT_SOLID);
	if (CSpriteTrail* trail = GlowTrail())
		trail->SetBrightness(0, duration);
	// Uses the plain think and not a named context, so a further call during the fade starts the
	// time again.
	SetThink(&CPropCombineBall::DieThink);
	SetNextThink(Now() + duration);
}

void CPropCombineBall::DieThink()
{
	// A faded ball comes back 0.1 s after it is gone, whatever respawn time the field has. That is
	// how it differs from BlowUp().
	if (CFuncCombineBallSpawner* spawner = Spawner())
		spawner->QueueBallRespawn(0.1f);
	UTIL_Remove(this);
}

void CPropCombineBall::InputExplode(InputData&) { BlowUp(); }

void CPropCombineBall::InputFadeAndRespawn(InputData&) { BeginFadeOut(0.1f); }

// --- the field's side ------------------------------------------------------------------

void CPropCombineBall::CaptureBySpawner()
{
	// Set on every braking step, so the field sees the ball as not yet outside and contacts don't
	// steer it.
	m_bCaptureInProgress = true;
	m_bFiredGrabbedOutput = false;
	Vector velocity(0.0f, 0.0f, 0.0f);
	if (IPhysicsObject* object = VPhysicsGetObject())
		object->GetVelocity(&velocity, nullptr);
	const float length = velocity.Length();
	if (length > 25.0f)
	{
		// Each step keeps four fifths of the speed. From 1500 it takes 19 steps to get below 25:
		// 27.0 after 18, 21.6 after 19. A ball at rest skips the braking.
		const Vector slower = velocity * 0.8f;
		if (IPhysicsObject* object = VPhysicsGetObject())
			object->SetVelocity(&slower, nullptr);
		SetThink(&CPropCombineBall::CaptureBySpawner, Now() + 0.01f, kCaptureContext);
		return;
	}
	SetThink(nullptr, -1.0f, kCaptureContext);
	CFuncCombineBallSpawner* spawner = Spawner();
	float speed = 0.0f;
	if (spawner)
		speed = enginerandom ? enginerandom->RandomFloat(spawner->MinSpeed(), spawner->MaxSpeed()) : spawner->MinSpeed();
	ReturnToSpawner(speed);
	// Cleared after ReturnToSpawner() has set the field state, so there is no moment at which
	// CaptureTimeForSpawner() would answer with the old stamp.
	m_bCaptureInProgress = false;
}

void CPropCombineBall::ReturnToSpawner(float speed)
{
	m_bForward = true;
	m_nState = BALL_STATE_FIELD;
	// Without this a caught ball would still explode in the field when its flight time ran out.
	SetThink(nullptr, -1.0f, kExplodeTimerContext);
	SetThink(nullptr, -1.0f, kWhizContext);
	CFuncCombineBallSpawner* spawner = Spawner();
	if (!spawner)
		return;
	// Heads for a random point on the forward face, matching m_bForward, so the next hit reports
	// the right side.
	const Vector velocity = Direction(spawner->PickRandomPointOnFace(true) - GetAbsOrigin()) * speed;
	if (IPhysicsObject* object = VPhysicsGetObject())
		object->SetVelocity(&velocity, nullptr);
}

void CPropCombineBall::ReboundInsideSpawner(float speed, int, gamevcollisionevent_t*)
{
	CFuncCombineBallSpawner* spawner = Spawner();
	// The side is reported before the flip, because m_bForward still names the face the ball was
	// flying to: true gives top, false gives bottom.
	spawner->FireBallHitSide(m_bForward, this);
	m_bForward = !m_bForward;
	// Uses the speed at which the ball arrived and aims at a random point on the opposite face,
	// whatever angle the real bounce had.
	QueueVelocity(Direction(spawner->PickRandomPointOnFace(m_bForward) - GetAbsOrigin()) * speed);
}

// Asks the field for a new ball without ending this one.
void CPropCombineBall::TellSpawnerToReplace()
{
	if (CFuncCombineBallSpawner* spawner = Spawner())
		spawner->QueueBallReplacement();
}

// --- entry points ----------------------------------------------------------------------

CBaseEntity* SpawnCombineBall(const Vector& origin, const Vector& velocity, float radius, float mass, float lifetime,
							  CBaseEntity* owner)
{
	auto* ball = dynamic_cast<CPropCombineBall*>(CreateEntityByName("prop_combine_ball"));
	if (!ball)
		return nullptr;
	// Radius, owner and velocity must be in place before DispatchSpawn(), because Spawn() builds
	// the physics object from them.
	ball->SetBallRadius(radius);
	ball->SetAbsOrigin(origin);
	ball->SetOwnerEntity(owner);
	ball->SetAbsVelocity(velocity);
	DispatchSpawn(ball);
	// From here on the order is the reverse: Spawn() sets the field state, the flying mass and a
	// cleared weapon mark, so these must be changed after it.
	ball->ChangeState(BALL_STATE_THROWN);
	ball->m_flSpeed = velocity.Length();
	ball->EmitSound("NPC_CombineBall.Launch");
	const float now = Now();
	ball->SetThink(&CPropCombineBall::WhizSoundThink, now + 2.0f * TickInterval(), kWhizContext);
	if (IPhysicsObject* object = ball->VPhysicsGetObject())
	{
		object->SetGameFlags(object->GetGameFlags() | kPhysFlagWeaponLaunched);
		object->SetMass(mass);
		object->SetInertia(Vector(kRifleInertia, kRifleInertia, kRifleInertia));
	}
	ball->SetThink(&CPropCombineBall::ExplodeThink, now + lifetime, kExplodeTimerContext);
	ball->MarkWeaponFired(true);
	return ball;
}

// Judges by collision group alone, so a ball in the cannon's held group isn't recognised until the
// drop gives it the ball group again.
bool IsCombineBallEntity(CBaseEntity* entity) { return entity && entity->GetCollisionGroup() == kBallCollisionGroup; }

bool IsWeaponFiredCombineBall(CBaseEntity* entity)
{
	if (!IsCombineBallEntity(entity))
		return false;
	auto* ball = dynamic_cast<CPropCombineBall*>(entity);
	// False once a player has taken the ball with the cannon, since TakeOverByPlayer() clears the
	// mark.
	return ball && ball->WasWeaponLaunched();
}

// The collision-event handler the physics hook installs in every environment.
// The engine calls it from inside its step, so everything that would change the
// physics world is queued here and run by FrameUpdate once the step is over.
#include "server/physics/physics_collision.h"

#include <algorithm>
#include <cmath>

#include "brodel1/convar/convar.h"
#include "brodel1/math/mathlib.h"
#include "platform/brodel0/dbg.h"
#include "platform/engine/globalvars.h"
#include "platform/engine/convar_registry.h"
#include "platform/engine/random.h"
#include "brodel1/math/collision.h"
#include "platform/engine/modelinfo.h"
#include "platform/engine/debug_overlay.h"
#include "platform/engine/ienginesound.h"
#include "platform/engine/soundscripts.h"
#include "server/effects/effect_dispatch.h"
#include "server/effects/explosion_shake.h"
#include "server/entry/recipientfilter.h"
#include "server/entry/server_clock.h"
#include "server/sound/soundemittersystem.h"
#include "shared/sound/soundenvelope.h"
#include "shared/sound/soundparams.h"
#include "server/entity/baseentity.h"
#include "shared/entity/entity_consts.h"
#include "server/entity/hierarchy.h"
#include "server/entry/engine_interfaces.h"
#include "server/physics/physics_hook.h"
#include "server/physics/physics_impact.h"
#include "shared/physics/entity_links.h"
#include "server/physics/physics_solids.h"
#include "server/physics/physics_solver.h"
#include "server/player/gamerules.h"

// Turns what the physics engine reports about contacts, friction, triggers, fluids and overlaps
// into calls on the entities involved. Handlers run inside the step, so they hand damage, impulses
// and velocity changes back through the PhysCallback functions, which store them in this one
// shared object. FrameUpdate later drains those queues, with damage last so that it can put back
// the speed of an object that broke what it hit. PreCollision and PostCollision fill one event
// record between them and must come as a pair. Queued entities are held by handle and looked up
// again on use, while queued physics objects are raw pointers and must live until the drain.
CCollisionEvent g_Collisions;

ConVar phys_penetration_error_time("phys_penetration_error_time", "10", 0,
								   "Controls the duration of vphysics penetration error boxes.");
// PhysCollisionScreenShake divides this by 15000 and multiplies it by impact speed and mass, so it
// is a scale and not a final amplitude.
ConVar collision_shake_amp("collision_shake_amp", "0.2");
ConVar collision_shake_freq("collision_shake_freq", "0.5");
ConVar collision_shake_time("collision_shake_time", "0.5");

namespace
{
// The total for a tick, not the number of extra checks: AdditionalCollisionChecksThisTick grants
// the difference.
constexpr int kCollisionCheckLimit = 1200;

// Removes element i; the last element takes its place.
template <typename T> void FastRemove(std::vector<T>& v, int i)
{
	// Constant time, but order is lost. Callers that remove while looping must run from the end
	// down, so the element moved into slot i is one they have already visited.
	v[static_cast<size_t>(i)] = v.back();
	v.pop_back();
}

CBaseEntity* EntityOf(IPhysicsObject* object)
{
	// Game data is taken to be a CBaseEntity pointer or null, so whoever sets it on an object must
	// keep to that.
	return object ? static_cast<CBaseEntity*>(object->GetGameData()) : nullptr;
}

// Rescales v to at least the given length, keeping its direction (zero stays zero).
Vector AtLeast(const Vector& v, float length)
{
	float current = v.Length();
	// A vector of length 2 asked for 10 is multiplied by 5. Returning early on zero also keeps the
	// division below from dividing by zero.
	if (current <= 0.0f || current >= length)
		return v;
	return v * (length / current);
}

// True for pushers and for parented entities, except where the entity and the root of its
// hierarchy both move by VPhysics. ShouldCollide uses it to stop such movers from colliding with
// things that cannot give way.
bool IsAIMover(CBaseEntity* entity)
{
	if (entity->GetMoveType() == MOVETYPE_PUSH)
		return true;
	if (!entity->GetMoveParent())
		return false;
	CBaseEntity* root = GetRootMoveParent(entity);
	return !(entity->GetMoveType() == MOVETYPE_VPHYSICS && root && root->GetMoveType() == MOVETYPE_VPHYSICS);
}

} // namespace

// Every engine callback counts as one level of callback depth while it runs.
struct CCollisionEvent::CallbackScope
{
	// A counter and not a flag, because callbacks can nest: a handler may call PhysShouldCollide,
	// which enters ShouldCollide again. The destructor takes the level back on the early returns
	// too.
	explicit CallbackScope(CCollisionEvent& events) : m_events(events) { ++m_events.m_inCallback; }
	~CallbackScope() { --m_events.m_inCallback; }
	CCollisionEvent& m_events;
};

void gamevcollisionevent_t::GetSurfaceNormal(Vector& out, int index) const
{
	// Without internal data the result is the zero vector, so callers must not count on unit
	// length.
	out.Init();
	if (pInternalData)
		pInternalData->GetSurfaceNormal(out);
	// The stored normal is given from the side of object 0, so side 1 gets it reversed.
	if (index == 1)
		out = -out;
}

void gamevcollisionevent_t::GetContactPoint(Vector& out) const
{
	out.Init();
	if (pInternalData)
		pInternalData->GetContactPoint(out);
}

// --- collisions --------------------------------------------------------------------------------------------

void CCollisionEvent::PreCollision(vcollisionevent_t* event)
{
	// Runs before the solver changes anything, which makes it the only place where the incoming
	// velocities can be read. They stay in m_gameEvent for PostCollision and are what
	// PhysCallbackDamage later saves for restoring.
	CallbackScope scope(*this);
	m_gameEvent.Init(*event);
	for (int i = 0; i < 2; ++i)
	{
		IPhysicsObject* object = event->pObjects[i];
		if (!object)
			continue;
		Vector velocity, angular;
		object->GetVelocity(&velocity, &angular);
		CBaseEntity* other = EntityOf(event->pObjects[!i]);
		// Contact with a player is left out, as is an object on the other side that has no entity.
		if ((object->GetGameFlags() & PHYSF_PLAYER_HELD) && other && !other->IsPlayer())
		{
			// A held object hits as if it moved, so what it touches reacts.
			velocity = AtLeast(velocity, 10.0f);
			angular = AtLeast(angular, 1.0f);
			object->SetVelocity(&velocity, &angular);
		}
		// Stored after the held-object boost, so handlers see the raised speed and not the real
		// one.
		m_gameEvent.preVelocity[i] = velocity;
		m_gameEvent.preAngularVelocity[i] = angular;
	}
}

void CCollisionEvent::PostCollision(vcollisionevent_t* event)
{
	// Completes the record begun in PreCollision and passes it to both entities. If either object
	// has no entity, nobody is told.
	CallbackScope scope(*this);
	bool shadowFlags[2] = {false, false};
	for (int i = 0; i < 2; ++i)
	{
		IPhysicsObject* object = event->pObjects[i];
		CBaseEntity* entity = EntityOf(object);
		if (!entity)
			return;
		m_gameEvent.pEntities[i] = entity;
		object->GetVelocity(&m_gameEvent.postVelocity[i], nullptr);
		// Remembered per side, because the shadow notice below goes only to a side that asked for
		// it.
		shadowFlags[i] = (object->GetCallbackFlags() & CALLBACK_SHADOW_COLLISION) != 0;
	}
	m_gameEvent.collisionSpeed = event->collisionSpeed;
	// Refreshed here because contact point and normal are read through this pointer, and the one
	// stored in PreCollision belonged to the earlier event.
	m_gameEvent.pInternalData = event->pInternalData;

	// Two parts of one entity hit each other: it is told once, as side 0, instead of twice for the
	// same impact.
	if (m_gameEvent.pEntities[0] == m_gameEvent.pEntities[1])
	{
		if (event->isCollision)
			m_gameEvent.pEntities[0]->VPhysicsCollision(0, &m_gameEvent);
		return;
	}
	// Two shadow-controlled objects raise no ordinary collision, only the shadow notice where the
	// engine flagged one.
	if (shadowFlags[0] && shadowFlags[1])
		event->isCollision = false;
	m_gameEvent.isCollision = event->isCollision;
	for (int i = 0; i < 2; ++i)
	{
		if (event->isCollision)
			m_gameEvent.pEntities[i]->VPhysicsCollision(i, &m_gameEvent);
		if (event->isShadowCollision && shadowFlags[i])
			m_gameEvent.pEntities[i]->VPhysicsShadowCollision(i, &m_gameEvent);
	}
}

int CCollisionEvent::ShouldCollide(IPhysicsObject* object0, IPhysicsObject* object1, void* gameData0,
								   void* gameData1)
{
	// A chain of tests in which the first that applies decides, so their order is part of the
	// rules. Nonzero means the pair collides.
	CallbackScope scope(*this);
	// Objects with no entity behind them collide with everything. PhysShouldCollide answers the
	// opposite for them before it gets here.
	if (!gameData0 || !gameData1)
		return 1;
	auto* entity0 = static_cast<CBaseEntity*>(gameData0);
	auto* entity1 = static_cast<CBaseEntity*>(gameData1);

	if (entity0 == entity1)
	{
		if ((object0->GetGameFlags() | object1->GetGameFlags()) & PHYSF_NO_SELF_COLLISIONS)
			return 0;
		// Within one entity the model's collision set decides by the two objects' game indices. A
		// model with no set lets its parts collide.
		IPhysicsCollisionSet* set = physics ? physics->FindCollisionSet(entity0->GetModelIndex()) : nullptr;
		return set ? set->ShouldCollide(object0->GetGameIndex(), object1->GetGameIndex()) : 1;
	}
	if ((object0->GetGameFlags() & PHYSF_CONSTRAINT_STATIC) &&
		(object1->GetGameFlags() & PHYSF_CONSTRAINT_STATIC))
		return 0;
	// An object with this flag meets only pushers, VPhysics movers and static objects. The test is
	// made from both sides, since either object may carry the flag.
	auto onlyPushed = [](IPhysicsObject* object, CBaseEntity* otherEntity, IPhysicsObject* otherObject)
	{
		return (object->GetCallbackFlags() & CALLBACK_ONLY_COLLIDE_PUSHED) &&
			   otherEntity->GetMoveType() != MOVETYPE_PUSH && otherEntity->GetMoveType() != MOVETYPE_VPHYSICS &&
			   !otherObject->IsStatic();
	};
	if (onlyPushed(object0, entity1, object1) || onlyPushed(object1, entity0, object0))
		return 0;
	// Stands before ownership, hierarchy, solidity, game rules and contents, so an entity that
	// forces a collision overrides all of those, but not the tests above.
	if (entity0->ForceVPhysicsCollide(entity1) || entity1->ForceVPhysicsCollide(entity0))
		return 1;
	// An owner and what it owns pass through each other, for example a projectile and its shooter.
	// Both need an edict for this to apply.
	if (entity0->edict() && entity1->edict() &&
		(entity0->GetOwnerEntity() == entity1 || entity1->GetOwnerEntity() == entity0))
		return 0;
	if (entity0->GetMoveParent() || entity1->GetMoveParent())
	{
		CBaseEntity* root0 = GetRootMoveParent(entity0);
		CBaseEntity* root1 = GetRootMoveParent(entity1);
		// Members of one hierarchy move together and would otherwise push against each other
		// without end.
		if (root0 == root1)
			return 0;
		if (g_EntityCollisionHash)
		{
			// A pair disabled between two roots also holds for their children, so it need not be
			// registered for each child. The roots' physics objects are looked up as well, since
			// pairs may be entered either way.
			if (g_EntityCollisionHash->IsObjectPairInHash(root0, root1))
				return 0;
			IPhysicsObject* p0 = root0->VPhysicsGetObject();
			IPhysicsObject* p1 = root1->VPhysicsGetObject();
			if (p0 && p1 && g_EntityCollisionHash->IsObjectPairInHash(p0, p1))
				return 0;
		}
	}
	// A mover against something that cannot be moved, or against another mover, has no side that
	// could yield.
	bool mover0 = IsAIMover(entity0), mover1 = IsAIMover(entity1);
	if ((mover0 && !object1->IsMoveable()) || (mover1 && !object0->IsMoveable()) || (mover0 && mover1))
		return 0;
	if (entity0->GetSolid() == SHAPE_NONE || entity1->GetSolid() == SHAPE_NONE)
		return 0;
	bool notSolid0 = (entity0->GetSolidFlags() & SOLIDF_NOT_SOLID) != 0;
	bool notSolid1 = (entity1->GetSolidFlags() & SOLIDF_NOT_SOLID) != 0;
	// A non-solid entity still meets a solid one if its own object is a trigger, which is how
	// volumes notice what enters them. Two non-solid ones never meet. The answer is final, so game
	// rules, contents and disabled pairs are not asked.
	if (notSolid0 || notSolid1)
		return ((object0->IsTrigger() && !notSolid1) || (object1->IsTrigger() && !notSolid0)) ? 1 : 0;
	// An entity flagged as a trigger takes only others that are VPhysics or BSP solids or that
	// move by VPhysics.
	auto triggerRefuses = [](CBaseEntity* trigger, CBaseEntity* other)
	{
		return (trigger->GetSolidFlags() & SOLIDF_TRIGGER) && other->GetSolid() != SHAPE_VPHYSICS &&
			   other->GetSolid() != SHAPE_BSP && other->GetMoveType() != MOVETYPE_VPHYSICS;
	};
	if (triggerRefuses(entity0, entity1) || triggerRefuses(entity1, entity0))
		return 0;
	if (g_gameRules && !g_gameRules->ShouldCollide(entity0->GetCollisionGroup(), entity1->GetCollisionGroup()))
		return 0;
	// Both directions must agree: each object's contents have to be in the mask that the other
	// entity treats as solid.
	if (!(object0->GetContents() & entity1->PhysicsSolidMaskForEntity()) ||
		!(object1->GetContents() & entity0->PhysicsSolidMaskForEntity()))
		return 0;
	// Pairs disabled at run time are looked up by entity and by object, so one part of an entity
	// can be excluded while its other parts still collide.
	if (g_EntityCollisionHash && (g_EntityCollisionHash->IsObjectPairInHash(entity0, entity1) ||
								  g_EntityCollisionHash->IsObjectPairInHash(object0, object1)))
		return 0;
	return 1;
}

// Always answers 1. Its real work is to keep one record per overlapping pair, on which
// UpdatePenetrateEvents acts once the step is over.
int CCollisionEvent::ShouldSolvePenetration(IPhysicsObject* object0, IPhysicsObject* object1, void* gameData0,
											void* gameData1, float)
{
	CallbackScope scope(*this);
	if (!PhysShouldSimulate())
		return 1;
	auto* entity0 = static_cast<CBaseEntity*>(gameData0);
	auto* entity1 = static_cast<CBaseEntity*>(gameData1);
	// Puts the pair in a fixed order, lower address first and null last, so that A with B and B
	// with A find the same record. The objects are swapped along to stay matched to their
	// entities.
	if (entity1 && (!entity0 || entity1 < entity0))
	{
		std::swap(entity0, entity1);
		std::swap(object0, object1);
	}
	// Handles are compared and not pointers, so an old record cannot match a new entity that
	// happens to reuse a deleted one's address.
	EHANDLE handle0(entity0), handle1(entity1);
	int index = -1;
	for (int i = static_cast<int>(m_penetrateEvents.size()) - 1; i >= 0; --i)
	{
		if (m_penetrateEvents[i].hEntity0 == handle0 && m_penetrateEvents[i].hEntity1 == handle1)
		{
			index = i;
			break;
		}
	}
	if (index < 0)
	{
		index = (m_penetrateEvents.emplace_back(), static_cast<int>(m_penetrateEvents.size()) - 1);
		penetrateevent_t& added = m_penetrateEvents[index];
		added.hEntity0 = handle0;
		added.hEntity1 = handle1;
		added.startTime = Now();
		added.collisionState = COLLSTATE_ENABLED;
		PhysSetEntityPenetrationFlag(entity0, true);
		PhysSetEntityPenetrationFlag(entity1, true);
	}
	penetrateevent_t& record = m_penetrateEvents[index];
	// Renewed on each report. UpdatePenetrateEvents takes a time stamp more than one second old to
	// mean that the pair has come apart.
	record.timeStamp = Now();
	// An NPC stuck in a vehicle is handed to the solver at once, without the three seconds that
	// other pairs get to separate.
	if (entity0 && entity1 &&
		((entity0->IsNPC() && entity1->GetServerVehicle()) || (entity1->IsNPC() && entity0->GetServerVehicle())))
		record.collisionState = COLLSTATE_TRYNPCSOLVER;
	if (Now() - record.startTime > 3.0f)
	{
		bool player = (entity0 && entity0->IsPlayer()) || (entity1 && entity1->IsPlayer());
		// GetShadowPosition answers true for an object driven by a shadow controller. Those and
		// players are not put to sleep, since something else is steering them.
		bool shadow = (object0 && object0->GetShadowPosition(nullptr, nullptr)) ||
					  (object1 && object1->GetShadowPosition(nullptr, nullptr));
		if (!player && !shadow)
			record.collisionState = COLLSTATE_TRYDISABLE;
		if (ConVar* developer = cvar ? cvar->FindVar("developer") : nullptr; developer && developer->GetInt())
		{
			for (CBaseEntity* entity : {entity0, entity1})
			{
				if (!entity || entity->GetMoveType() != MOVETYPE_VPHYSICS)
					continue;
				entity->EntityText(0, "VPhysics Penetration Error!", static_cast<float>(phys_penetration_error_time.GetInt()));
				if (developer->GetInt() > 1)
					entity->m_debugOverlays |= 0x20;
			}
		}
		// Restarts the three seconds, so a pair that stays stuck is judged and reported again at
		// that interval and not on every call.
		record.startTime = Now();
	}
	return 1;
}

int CCollisionEvent::AdditionalCollisionChecksThisTick(int currentChecksDone)
{
	// With 1000 checks done, 200 more are granted; from 1200 on the answer is 0 and the tick gets
	// no more.
	if (currentChecksDone < kCollisionCheckLimit)
	{
		DevMsg(1, "VPhysics Collision detection getting expensive, check for too many convex pieces!\n");
		return kCollisionCheckLimit - currentChecksDone;
	}
	DevMsg(1, "VPhysics exceeded collision check limit (%d)!!!\nInterpenetration may result!\n", currentChecksDone);
	return 0;
}

// --- friction --------------------------------------------------------------------------------------------------

void CCollisionEvent::Friction(IPhysicsObject* object, float energy, int surfaceProps, int surfacePropsHit,
							   IPhysicsCollisionData* data)
{
	// Called over and over while two surfaces slide, so most of the work is skipped while a
	// scraping loop is already playing for the entity.
	CallbackScope scope(*this);
	Vector point, velocity;
	if (data)
		data->GetContactPoint(point);
	object->GetVelocityAtPoint(point, &velocity);
	if (CBaseEntity* entity = EntityOf(object))
	{
		friction_t* slot = FindFriction(entity);
		// Within half a second of the last effect only the update time is renewed. That keeps
		// UpdateFrictionSounds from stopping the loop, without paying for another effect.
		if (slot && slot->patch && slot->flLastEffectTime + 0.5f > Now())
		{
			slot->flLastUpdateTime = Now();
			return;
		}
		entity->VPhysicsFriction(object, energy, surfaceProps, surfacePropsHit);
	}
	PhysFrictionEffect(point, velocity, energy, surfaceProps, surfacePropsHit);
}

CCollisionEvent::friction_t* CCollisionEvent::FindFriction(CBaseEntity* entity)
{
	// Asking for null finds a free slot, because ShutdownFriction resets a slot to its default
	// state. AddFrictionSound relies on this.
	for (friction_t& slot : m_frictionSounds)
		if (slot.pObject == entity)
			return &slot;
	return nullptr;
}

void CCollisionEvent::AddFrictionSound(CBaseEntity* entity, IPhysicsObject*, const char* soundName, float volume)
{
	if (!entity)
		return;
	if (volume > 1.0f)
		volume = 1.0f;
	// Written as a negated comparison so that a volume that is not a number is refused as well.
	if (!(volume > 1.0f / 128.0f))
		return;
	// An entity has at most one loop, so its own slot is tried before a free one. With all slots
	// taken the sound is dropped.
	friction_t* slot = FindFriction(entity);
	if (!slot)
		slot = FindFriction(nullptr);
	SoundScriptParameters script;
	if (!slot || !soundName || !CBaseEntity::GetParametersForSound(soundName, script, nullptr))
		return;
	CSoundEnvelopeController& controller = CSoundEnvelopeController::GetController();
	const float loudness = volume * script.volume;
	if (slot->patch)
	{
		// Still scraping: the loop follows the new strength.
		controller.ChangeVolume(slot->patch, loudness, 0.1f);
		// Pitch follows strength across the script's range: with 90 to 110 and a volume of 0.5 it
		// glides to 100.
		controller.ChangePitch(slot->patch,
							   static_cast<float>(script.pitchlow) +
								   static_cast<float>(script.pitchhigh - script.pitchlow) * volume,
							   0.1f);
	}
	else
	{
		// Starting needs more than 0.1, but a running loop may fade below that. A scrape that
		// hovers around the limit therefore does not start and stop repeatedly.
		if (loudness <= 0.1f)
			return;
		slot->pObject = entity;
		CPASAttenuationFilter filter(entity, script.soundlevel);
		slot->patch = controller.CreatePatch(filter, entity->entindex(), 4, soundName, script.soundlevel);
		controller.Play(slot->patch, loudness, static_cast<float>(script.pitch));
	}
	slot->flLastUpdateTime = Now();
	slot->flLastEffectTime = Now();
}

void CCollisionEvent::ShutdownFriction(friction_t& slot)
{
	// The patch belongs to the slot and must be destroyed before the reset, which would lose the
	// only pointer to it here.
	if (slot.patch)
		CSoundEnvelopeController::GetController().DestroyPatch(slot.patch);
	slot = friction_t();
}

void CCollisionEvent::CleanupFrictionSounds(CBaseEntity* entity)
{
	if (friction_t* slot = entity ? FindFriction(entity) : nullptr)
		ShutdownFriction(*slot);
}

void CCollisionEvent::UpdateFrictionSounds()
{
	// Nothing reports the end of a scrape, so a loop ends when no update has come for a tenth of a
	// second.
	for (friction_t& slot : m_frictionSounds)
		if (slot.patch && Now() - slot.flLastUpdateTime > 0.1f)
			ShutdownFriction(slot);
}

// --- touches -----------------------------------------------------------------------------------------------

void CCollisionEvent::StartTouch(IPhysicsObject* object1, IPhysicsObject* object2, IPhysicsCollisionData* data)
{
	CallbackScope scope(*this);
	CBaseEntity* entity1 = EntityOf(object1);
	CBaseEntity* entity2 = EntityOf(object2);
	if (!entity1 || !entity2)
		return;
	Vector point, normal;
	if (data)
	{
		data->GetContactPoint(point);
		data->GetSurfaceNormal(normal);
	}
	// Unbuffered touches reach the entities from inside the engine's callback; buffered ones wait
	// for UpdateTouchEvents.
	if (m_bBufferTouchEvents)
		AddTouchEvent(entity1, entity2, 0, point, normal);
	else
		DispatchStartTouch(entity1, entity2, point, normal);
}

void CCollisionEvent::EndTouch(IPhysicsObject* object1, IPhysicsObject* object2, IPhysicsCollisionData*)
{
	CallbackScope scope(*this);
	CBaseEntity* entity1 = EntityOf(object1);
	CBaseEntity* entity2 = EntityOf(object2);
	if (!entity1 || !entity2)
		return;
	// Still touching through another pair of their objects: not an end yet.
	IPhysicsObject* list[32];
	// Looks at up to 32 objects of the first entity and counts their contacts with the second one.
	// Each snapshot has to be given back to the object that made it.
	int count = entity1->VPhysicsGetObjectList(list, 32);
	int contacts = 0;
	for (int i = 0; i < count; ++i)
	{
		IPhysicsContactWalk* snapshot = list[i]->CreateFrictionSnapshot();
		for (; snapshot && snapshot->IsValid(); snapshot->NextFrictionData())
			if (EntityOf(snapshot->GetObject(1)) == entity2)
				++contacts;
		if (snapshot)
			list[i]->DestroyFrictionSnapshot(snapshot);
	}
	// A count of one still ends the touch; only two or more keep it alive.
	if (contacts > 1)
		return;
	if (m_bBufferTouchEvents)
		AddTouchEvent(entity1, entity2, 1, Vector(), Vector());
	else
		DispatchEndTouch(entity1, entity2);
}

void CCollisionEvent::AddTouchEvent(CBaseEntity* entity0, CBaseEntity* entity1, int touchType, const Vector& point,
									const Vector& normal)
{
	EHANDLE handle0(entity0), handle1(entity1);
	// Several parts of the same pair can touch in one step. One event of each kind is kept, with
	// the point and normal of the first.
	for (const touchevent_t& queued : m_touchEvents)
		if (queued.hEntity0 == handle0 && queued.hEntity1 == handle1 && queued.touchType == touchType)
			return;
	touchevent_t& added = m_touchEvents.emplace_back();
	added.hEntity0 = handle0;
	added.hEntity1 = handle1;
	added.touchType = touchType;
	added.endPoint = point;
	added.normal = normal;
}

void CCollisionEvent::DispatchStartTouch(CBaseEntity* entity0, CBaseEntity* entity1, const Vector& point,
										 const Vector& normal)
{
	TraceResult trace;
	trace.endpos = point;
	trace.plane.normal = normal;
	// Plane distance is the point measured along the normal: a contact at height 64 on a floor
	// with normal (0, 0, 1) gives 64.
	trace.plane.dist = DotProduct(point, normal);
	entity0->PhysicsTouchPairEventDriven(entity1, trace);
}

void CCollisionEvent::DispatchEndTouch(CBaseEntity* entity0, CBaseEntity* entity1)
{
	// Both sides are told, since each keeps its own link to the other.
	PhysicsNotifyUntouch(entity0, entity1);
	PhysicsNotifyUntouch(entity1, entity0);
}

void CCollisionEvent::UpdateTouchEvents()
{
	// Dispatching may queue more; those go out at the next step.
	size_t count = m_touchEvents.size();
	for (size_t i = 0; i < count; ++i)
	{
		// Copied because a touch handler can queue another event, and the growing array may move
		// its elements.
		touchevent_t event = m_touchEvents[i];
		CBaseEntity* entity0 = event.hEntity0.Get();
		CBaseEntity* entity1 = event.hEntity1.Get();
		// A handler that ran earlier in this loop, or anything since the event was queued, may
		// have removed one of the two.
		if (!entity0 || !entity1)
			continue;
		if (event.touchType == 0)
			DispatchStartTouch(entity0, entity1, event.endPoint, event.normal);
		else
			DispatchEndTouch(entity0, entity1);
	}
	// Erases only the events counted at the start, so those added while dispatching stay queued.
	m_touchEvents.erase(m_touchEvents.begin(), m_touchEvents.begin() + count);
}

// --- triggers --------------------------------------------------------------------------------------------

void CCollisionEvent::ObjectEnterTrigger(IPhysicsObject* triggerObject, IPhysicsObject* object)
{
	TriggerTouch(triggerObject, object, true);
}

void CCollisionEvent::ObjectLeaveTrigger(IPhysicsObject* triggerObject, IPhysicsObject* object)
{
	TriggerTouch(triggerObject, object, false);
}

void CCollisionEvent::TriggerTouch(IPhysicsObject* triggerObject, IPhysicsObject* object, bool start)
{
	// Handlers run here at once, inside the callback, whether or not touches are being buffered.
	CallbackScope scope(*this);
	CBaseEntity* trigger = EntityOf(triggerObject);
	CBaseEntity* entity = EntityOf(object);
	if (!trigger || !entity)
		return;
	// The trigger may ask which objects are touching while its handler runs.
	m_currentTriggerEvent = {trigger, triggerObject, object};
	if (start)
		trigger->StartTouch(entity);
	else
		trigger->EndTouch(entity);
	// Cleared again because its physics pointers are only meant to be read while the handler runs.
	m_currentTriggerEvent = triggerevent_t();
}

void CCollisionEvent::GetTriggerEvent(triggerevent_t* out, CBaseEntity* triggerEntity) const
{
	// Leaves the output untouched when another trigger, or none, is being handled.
	if (out && triggerEntity && triggerEntity == m_currentTriggerEvent.pTriggerEntity)
		*out = m_currentTriggerEvent;
}

// --- fluids ----------------------------------------------------------------------------------------------------

bool CCollisionEvent::ShouldSplash(CBaseEntity* entity)
{
	// Limits effects for an entity bobbing at the surface: the first touch answers true and starts
	// a record, and one 0.3 seconds later is refused. Entering and leaving share the record.
	EHANDLE handle(entity);
	for (fluidevent_t& record : m_fluidEvents)
		if (record.hEntity == handle)
			return Now() - record.impactTime >= 0.5f;
	fluidevent_t& added = m_fluidEvents.emplace_back();
	added.hEntity = handle;
	added.impactTime = Now();
	return true;
}

void CCollisionEvent::FluidImpact(IPhysicsObject* object, IPhysicsFluidController* fluid, bool entering)
{
	// The splash belongs to both directions, but the slowing below is applied only on the way in.
	PhysWaterSplash(fluid, object, EntityOf(object));
	if (!entering)
		return;
	Vector normal;
	float dist = 0.0f;
	fluid->GetSurfacePlane(&normal, &dist);
	Vector velocity, angular;
	object->GetVelocity(&velocity, &angular);
	// Density times one step's length, so the drag stands for a single step. The fallback is used
	// when there is no environment.
	float dragScale = fluid->GetDensity() * (physenv ? physenv->GetSimulationTimestep() : 0.015f);
	Vector down = -normal;
	Vector unit = velocity;
	NormalizeVector(unit);
	// Scaled by how directly the object moves into the surface. With straight entry, a drag of
	// 0.04, density 1000 and a step of 0.015, this is 0.5 * 1 * 0.04 * 15 = 0.3, and the object
	// loses 30% of its speed.
	float linear = 0.5f * DotProduct(unit, down) * object->CalculateLinearDrag(down) * dragScale;
	float angularScale = 0.25f * object->CalculateAngularDrag(angular) * dragScale;
	// At most 1, so drag can stop the object but not throw it back; at least 0, so moving away
	// from the surface does not speed it up.
	linear = std::clamp(linear, 0.0f, 1.0f);
	angularScale = std::clamp(angularScale, 0.0f, 1.0f);
	Vector dv = velocity * -linear, da = angular * -angularScale;
	object->AddVelocity(&dv, &da);
}

void CCollisionEvent::FluidStartTouch(IPhysicsObject* object, IPhysicsFluidController* fluid)
{
	CallbackScope scope(*this);
	CBaseEntity* entity = EntityOf(object);
	if (!entity || !fluid)
		return;
	entity->AddEFlags(EFLAG_TOUCHING_FLUID);
	entity->TouchWaterContents(false, fluid->GetContents());
	if (ShouldSplash(entity))
		FluidImpact(object, fluid, true);
}

void CCollisionEvent::FluidEndTouch(IPhysicsObject* object, IPhysicsFluidController* fluid)
{
	CallbackScope scope(*this);
	CBaseEntity* entity = EntityOf(object);
	if (!entity || !fluid)
		return;
	if (ShouldSplash(entity))
		FluidImpact(object, fluid, false);
	entity->RemoveEFlags(EFLAG_TOUCHING_FLUID);
	entity->TouchWaterContents(true, fluid->GetContents());
}

void CCollisionEvent::UpdateFluidEvents()
{
	// Runs from the end because FastRemove fills the gap with the last record, which this loop has
	// already checked.
	for (int i = static_cast<int>(m_fluidEvents.size()) - 1; i >= 0; --i)
		if (Now() - m_fluidEvents[i].impactTime > 2.0f)
			FastRemove(m_fluidEvents, i);
}

// --- penetration -----------------------------------------------------------------------------------------

void CCollisionEvent::RemovePenetrationRecord(int index)
{
	// Copied first, because the removal overwrites or drops this slot while the handles are still
	// needed.
	penetrateevent_t record = m_penetrateEvents[index];
	FastRemove(m_penetrateEvents, index);
	PhysSetEntityPenetrationFlag(record.hEntity0.Get(), false);
	PhysSetEntityPenetrationFlag(record.hEntity1.Get(), false);
}

void CCollisionEvent::UpdatePenetrateEvents()
{
	for (int i = static_cast<int>(m_penetrateEvents.size()) - 1; i >= 0; --i)
	{
		penetrateevent_t& record = m_penetrateEvents[i];
		CBaseEntity* entity0 = record.hEntity0.Get();
		CBaseEntity* entity1 = record.hEntity1.Get();
		bool alive = entity0 && entity1;
		// Putting both entities to sleep is the way out for a pair that could not be separated.
		// The record stays, so the pair is not treated as new while it still overlaps.
		if (record.collisionState == COLLSTATE_TRYDISABLE && alive)
		{
			for (CBaseEntity* entity : {entity0, entity1})
				if (IPhysicsObject* object = entity->VPhysicsGetObject())
					PhysForceEntityToSleep(entity, object);
			record.collisionState = COLLSTATE_DISABLED;
			continue;
		}
		if (record.collisionState == COLLSTATE_TRYNPCSOLVER && alive)
		{
			// ShouldSolvePenetration orders the pair by address, so the NPC can be on either side.
			CBaseEntity* npc = entity0->IsNPC() ? entity0 : entity1;
			CBaseEntity* other = npc == entity0 ? entity1 : entity0;
			CreatePhysicsNPCSolver(npc, other, true, 1.0f);
			RemovePenetrationRecord(i);
			continue;
		}
		// A request whose entity has gone can no longer be carried out, so its record is dropped.
		if (record.collisionState == COLLSTATE_TRYDISABLE || record.collisionState == COLLSTATE_TRYNPCSOLVER)
		{
			RemovePenetrationRecord(i);
			continue;
		}
		if (Now() - record.timeStamp > 1.0f)
		{
			// A pair put to sleep goes back to enabled first. Its time stamp is still old, so the
			// next pass removes the record unless the overlap is reported again.
			if (record.collisionState == COLLSTATE_DISABLED && alive && entity0->VPhysicsGetObject() &&
				entity1->VPhysicsGetObject())
				record.collisionState = COLLSTATE_ENABLED;
			else
				RemovePenetrationRecord(i);
		}
	}
}

void CCollisionEvent::GetListOfPenetratingEntities(CBaseEntity* entity, CUtlVector<CBaseEntity*>& list) const
{
	EHANDLE handle(entity);
	for (const penetrateevent_t& record : m_penetrateEvents)
	{
		// The entity may be stored on either side of a record, so both are tried. A partner that
		// no longer exists comes out as null and is left out of the list.
		CBaseEntity* other = record.hEntity0 == handle ? record.hEntity1.Get()
							 : record.hEntity1 == handle ? record.hEntity0.Get()
														 : nullptr;
		if (other)
			list.AddToTail(other);
	}
}

// --- impulses and velocities --------------------------------------------------------------------------

void CCollisionEvent::AddImpulseEvent(IPhysicsObject* object, const Vector& force, const Vector& torque)
{
	// Kept as a raw pointer with no check for null here; PhysCallbackImpulse filters that out. The
	// object must still exist when the queue is drained.
	impulseevent_t& added = m_impulseEvents.emplace_back();
	added.pObject = object;
	added.vecCenterForce = force;
	added.vecCenterTorque = torque;
}

void CCollisionEvent::AddSetVelocityEvent(IPhysicsObject* object, const Vector& velocity)
{
	velocityevent_t& added = m_setVelocityEvents.emplace_back();
	added.pObject = object;
	added.vecVelocity = velocity;
}

void CCollisionEvent::UpdateImpulseEvents()
{
	for (const impulseevent_t& event : m_impulseEvents)
	{
		event.pObject->ApplyForceCenter(event.vecCenterForce);
		event.pObject->ApplyTorqueCenter(event.vecCenterTorque);
	}
	m_impulseEvents.clear();
}

void CCollisionEvent::UpdateSetVelocityEvents()
{
	// Only the linear velocity is passed. When two events name the same object, the later one
	// wins.
	for (const velocityevent_t& event : m_setVelocityEvents)
		event.pObject->SetVelocity(&event.vecVelocity, nullptr);
	m_setVelocityEvents.clear();
}

// --- damage ----------------------------------------------------------------------------------------------------

int CCollisionEvent::FindDamageInflictor(IPhysicsObject* inflictor) const
{
	for (int i = static_cast<int>(m_damageInflictors.size()) - 1; i >= 0; --i)
		if (m_damageInflictors[i].pInflictorPhysics == inflictor)
			return i;
	return -1;
}

// Saves an inflictor's speed so it can be given back if the victim breaks. With addList set, the
// entity's other objects are chained on through nextIndex, so that a ragdoll, for example, is
// restored as a whole.
void CCollisionEvent::AddDamageInflictor(IPhysicsObject* inflictor, float otherMass, const Vector& savedVelocity,
										 const Vector& savedAngularVelocity, bool addList)
{
	int head = static_cast<int>(m_damageInflictors.size());
	m_damageInflictors.emplace_back();
	inflictorstate_t& state = m_damageInflictors[head];
	state.pInflictorPhysics = inflictor;
	state.savedVelocity = savedVelocity;
	state.savedAngularVelocity = savedAngularVelocity;
	state.otherMassMax = otherMass;
	if (!addList)
		return;
	// The inflictor's other objects come back with it.
	CBaseEntity* entity = EntityOf(inflictor);
	IPhysicsObject* list[32];
	int count = entity ? entity->VPhysicsGetObjectList(list, 32) : 0;
	if (count <= 1)
		return;
	int previous = head;
	for (int i = 0; i < count; ++i)
	{
		if (list[i] == inflictor)
			continue;
		int index = static_cast<int>(m_damageInflictors.size());
		inflictorstate_t& other = m_damageInflictors.emplace_back();
		other.pInflictorPhysics = list[i];
		// The collision event holds only the striking object's earlier speed, so the other parts
		// are saved at their present one.
		list[i]->GetVelocity(&other.savedVelocity, &other.savedAngularVelocity);
		other.otherMassMax = otherMass;
		// Reached by index each time, because adding an element can move the array and leave an
		// older reference dangling.
		m_damageInflictors[previous].nextIndex = static_cast<int16_t>(index);
		previous = index;
	}
}

void CCollisionEvent::AddDamageEvent(CBaseEntity* entity, const CTakeDamageInfo& info,
									 IPhysicsObject* inflictorPhysics, bool restoreVelocity,
									 const Vector& savedVelocity, const Vector& savedAngularVelocity)
{
	if (!entity || entity->IsMarkedForDeletion())
		return;
	damageevent_t& event = m_damageEvents.emplace_back();
	event.hEntity = entity;
	event.pInflictorPhysics = inflictorPhysics;
	event.info = info;
	event.bRestoreVelocity = restoreVelocity;
	// Something that cannot move has no speed to give back, so the request is dropped.
	if (!inflictorPhysics || !inflictorPhysics->IsMoveable())
		event.bRestoreVelocity = false;
	if (!event.bRestoreVelocity)
		return;
	IPhysicsObject* victim = entity->VPhysicsGetObject();
	float otherMass = victim ? victim->GetMass() : 0.0f;
	int state = FindDamageInflictor(inflictorPhysics);
	// One object may hit several victims in a step. Its first saved velocity stands, and the
	// heaviest victim is kept for the blend.
	if (state >= 0)
	{
		if (otherMass > m_damageInflictors[state].otherMassMax)
			m_damageInflictors[state].otherMassMax = otherMass;
		return;
	}
	AddDamageInflictor(inflictorPhysics, otherMass, savedVelocity, savedAngularVelocity, true);
}

bool CCollisionEvent::GetInflictorVelocity(IPhysicsObject* inflictor, Vector& velocity,
										   Vector& angularVelocity) const
{
	int index = FindDamageInflictor(inflictor);
	if (index < 0)
		return false;
	velocity = m_damageInflictors[index].savedVelocity;
	angularVelocity = m_damageInflictors[index].savedAngularVelocity;
	return true;
}

void CCollisionEvent::RestoreDamageInflictorState(IPhysicsObject* inflictor)
{
	// Several victims can break under one inflictor; the restored mark makes sure it is given its
	// speed back once.
	int index = FindDamageInflictor(inflictor);
	if (index < 0 || m_damageInflictors[index].restored)
		return;
	float blend = 1.0f;
	float mass = inflictor->GetMass();
	// Heavy objects, from 500 up, and slicing ones keep a blend of 1 and go on as if nothing had
	// been hit.
	if (mass < 500.0f && !(inflictor->GetGameFlags() & PHYSF_DMG_SLICE))
	{
		float otherMass = m_damageInflictors[index].otherMassMax;
		float ratio = std::clamp(mass / (otherMass > 0.0f ? otherMass : 1.0f), 0.1f, 10.0f);
		// Two straight pieces that meet at 0.5 for equal masses. A mass of 50 against 100 gives
		// (0.5 - 0.1) * 0.5 / 0.9, about 0.22 of the old speed; 550 would need no blend, while 110
		// against 20 gives 0.5 + 4.5 * 0.5 / 9 = 0.75.
		blend = ratio < 1.0f ? (ratio - 0.1f) * 0.5f / 0.9f : 0.5f + (ratio - 1.0f) * 0.5f / 9.0f;
	}
	// Follows the chain made by AddDamageInflictor until an index is negative or out of range.
	// Starting from a part in the middle covers only the parts after it.
	for (int i = index; i >= 0 && i < static_cast<int>(m_damageInflictors.size()); i = m_damageInflictors[i].nextIndex)
	{
		inflictorstate_t& state = m_damageInflictors[i];
		if (state.restored)
			break;
		state.restored = 1;
		if (blend <= 0.0f)
			continue;
		Vector velocity, angular;
		state.pInflictorPhysics->GetVelocity(&velocity, &angular);
		// The present velocity is mixed with the saved one, so a light object is slowed by what it
		// broke and a heavier one hardly notices.
		state.savedVelocity = velocity * (1.0f - blend) + state.savedVelocity * blend;
		state.savedAngularVelocity = angular * (1.0f - blend) + state.savedAngularVelocity * blend;
		state.pInflictorPhysics->SetVelocity(&state.savedVelocity, &state.savedAngularVelocity);
	}
}

void CCollisionEvent::UpdateDamageEvents()
{
	// The size is read again on each turn, so damage queued by a victim's own handler is dealt
	// with in this same pass.
	for (size_t i = 0; i < m_damageEvents.size(); ++i)
	{
		// A copy: the damage may queue more and move the array.
		const damageevent_t event = m_damageEvents[i];
		CBaseEntity* victim = event.hEntity.Get();
		// An earlier record's damage may have removed this victim already.
		if (!victim)
			continue;
		// Packs alive, marked for deletion and non-solid into three bits, so one comparison shows
		// whether the damage killed, removed or opened up the victim.
		auto triple = [](CBaseEntity* e)
		{
			return (e->GetLifeState() == 0 ? 1 : 0) | (e->IsMarkedForDeletion() ? 2 : 0) |
				   ((e->GetSolidFlags() & SOLIDF_NOT_SOLID) ? 4 : 0);
		};
		int before = triple(victim);
		victim->TakeDamage(event.info);
		victim = event.hEntity.Get();
		// A victim that is gone gives -1, which no packed state from 0 to 7 can equal, so it
		// counts as changed. A living solid victim that is unaffected stays at 1, and the
		// inflictor keeps the bounce from the collision.
		int after = victim ? triple(victim) : -1;
		if (event.bRestoreVelocity && after != before)
			RestoreDamageInflictorState(event.pInflictorPhysics);
	}
	m_damageEvents.clear();
	// Cleared only after the whole loop, since later events may still look up an inflictor or
	// raise no new record for it.
	m_damageInflictors.clear();
}

// --- the frame -------------------------------------------------------------------------------------------

void CCollisionEvent::PostSimulationFrame()
{
	// Drains only the queues that change objects or deal damage; sounds, touches, overlaps and
	// fluids wait for FrameUpdate.
	UpdateImpulseEvents();
	UpdateSetVelocityEvents();
	UpdateDamageEvents();
}

void CCollisionEvent::FrameUpdate()
{
	UpdateFrictionSounds();
	UpdateTouchEvents();
	UpdatePenetrateEvents();
	UpdateFluidEvents();
	// Impulses go first, so a requested velocity has the last word over them. Damage follows,
	// because restoring an inflictor reads its present velocity and must see both.
	UpdateImpulseEvents();
	UpdateSetVelocityEvents();
	UpdateDamageEvents();
}

void CCollisionEvent::LevelShutdown()
{
	// Goes through ShutdownFriction so the sound patches are destroyed too. The queues are emptied
	// without being run, so no pointer into the old level is used later.
	for (friction_t& slot : m_frictionSounds)
		ShutdownFriction(slot);
	m_touchEvents.clear();
	m_damageEvents.clear();
	m_damageInflictors.clear();
	m_penetrateEvents.clear();
	m_fluidEvents.clear();
	m_impulseEvents.clear();
	m_setVelocityEvents.clear();
}

// --- game-facing ------------------------------------------------------------------------------------------

void PhysCallbackDamage(CBaseEntity* entity, const CTakeDamageInfo& info, gamevcollisionevent_t& event, int index)
{
	// The index is the victim's side, so the other side is the inflictor. Its velocities from
	// before the impact are passed along, which allows it to fly on through something it breaks.
	int other = !index;
	g_Collisions.AddDamageEvent(entity, info, event.pObjects[other], true, event.preVelocity[other],
								event.preAngularVelocity[other]);
}

void PhysCallbackDamage(CBaseEntity* entity, const CTakeDamageInfo& info)
{
	if (!entity)
		return;
	// Outside a callback the world may be changed, so the damage is dealt at once and has taken
	// effect when this returns. Inside one it is queued, and the caller must not expect a result
	// yet.
	if (!PhysIsInCallback())
	{
		entity->TakeDamage(info);
		return;
	}
	CBaseEntity* inflictor = info.GetInflictor();
	IPhysicsObject* inflictorPhysics = inflictor ? inflictor->VPhysicsGetObject() : nullptr;
	// No collision event is at hand here, so there is no earlier velocity to save and the
	// inflictor will not be restored.
	g_Collisions.AddDamageEvent(entity, info, inflictorPhysics, false, Vector(), Vector());
	if (inflictor)
		DevMsg(2, "Warning: Physics damage event with no recovery info!\nObjects: %s, %s\n", entity->GetClassname(),
			   inflictor->GetClassname());
}

void PhysCallbackImpulse(IPhysicsObject* object, const Vector& force, const Vector& torque)
{
	if (object)
		g_Collisions.AddImpulseEvent(object, force, torque);
}

void PhysSplitForceAtPoint(IPhysicsObject* object, const Vector& force, const Vector& point, Vector& linear,
						   Vector& angular)
{
	Vector centre;
	object->GetPosition(&centre, nullptr);
	linear = force;
	// The lever arm crossed with the force: a force of (100, 0, 0) applied 10 units along y from
	// the position gives (0, 0, -1000). A force through the position itself gives no turning part.
	angular = CrossProduct(point - centre, force);
}

void PhysCallbackSetVelocity(IPhysicsObject* object, const Vector& velocity)
{
	if (object)
		g_Collisions.AddSetVelocityEvent(object, velocity);
}

bool PhysShouldCollide(IPhysicsObject* object0, IPhysicsObject* object1)
{
	void* gameData0 = object0 ? object0->GetGameData() : nullptr;
	void* gameData1 = object1 ? object1->GetGameData() : nullptr;
	// Unlike the engine's own query, an object with no entity counts as not colliding here.
	if (!gameData0 || !gameData1)
		return false;
	return g_Collisions.ShouldCollide(object0, object1, gameData0, gameData1) != 0;
}

bool PhysGetTriggerEvent(CCollisionEvent::triggerevent_t* out, CBaseEntity* triggerEntity)
{
	// The output must arrive cleared: it is left alone when no event matches, and the test below
	// would then read whatever it held before.
	g_Collisions.GetTriggerEvent(out, triggerEntity);
	return out && out->pTriggerEntity != nullptr;
}

void PhysGetListOfPenetratingEntities(CBaseEntity* entity, CUtlVector<CBaseEntity*>& list)
{
	g_Collisions.GetListOfPenetratingEntities(entity, list);
}

// --- sounds and effects -----------------------------------------------------------------------------------

void PhysCollisionSound(CBaseEntity* entity, IPhysicsObject* object, int channel, int surfaceProps,
						int surfacePropsHit, float deltaTime, float speed)
{
	// Drops contacts that follow each other too closely and those too slow to be heard.
	if (deltaTime < 0.05f || speed < 70.0f)
		return;
	// Loudness grows with the square of speed and is full at 320: a speed of 160 gives 0.25.
	float volume = speed * speed * (1.0f / (320.0f * 320.0f));
	if (volume > 1.0f)
		volume = 1.0f;
	PhysicsImpactSound(entity, object, channel, surfaceProps, surfacePropsHit, volume, speed);
}

void PhysCollisionScreenShake(gamevcollisionevent_t* event, int index)
{
	IPhysicsObject* object = event->pObjects[index];
	IPhysicsObject* other = event->pObjects[!index];
	if (!object || !other)
		return;
	float mass = object->GetMass();
	// Only a heavy object landing on something static shakes the screen, and the time since the
	// last collision keeps a settling object from shaking it again and again.
	if (mass < 500.0f || !other->IsStatic() || (object->GetGameFlags() & PHYSF_PENETRATING) ||
		event->collisionSpeed <= 30.0f || event->deltaCollisionTime <= 0.25f)
		return;
	// With the default of 0.2, a mass of 1000 at speed 300 gives 0.2 / 15000 * 300 * 1000 = 4, and
	// a radius of 240 below. Mass counts up to 2000 so that very heavy objects do not shake the
	// whole level.
	float amplitude = collision_shake_amp.GetFloat() / 15000.0f * event->collisionSpeed * std::min(mass, 2000.0f);
	Vector point;
	event->GetContactPoint(point);
	UTIL_ScreenShake(point, amplitude, collision_shake_freq.GetFloat(), collision_shake_time.GetFloat(),
					 amplitude * 60.0f, 0, false);
}

void PhysCollisionDust(gamevcollisionevent_t* event, const surfacedata_t* hitSurface)
{
	if (!hitSurface)
		return;
	// The surface that was hit decides, not the object hitting it. Materials not named here raise
	// no dust at any speed.
	switch (hitSurface->game.material)
	{
	case 'C':
		if (event->collisionSpeed < 340.0f)
			return;
		break;
	case 'D':
	case 'N':
		if (event->collisionSpeed < 200.0f)
			return;
		break;
	default:
		return;
	}
	Vector direction(0.0f, 0.0f, 1.0f);
	if (enginerandom)
	{
		direction.x = enginerandom->RandomFloat(-1, 1);
		direction.y = enginerandom->RandomFloat(-1, 1);
		// Kept at 0.3 or more so the dust rises before the vector is scaled to unit length.
		// Without a random source it goes straight up.
		direction.z = enginerandom->RandomFloat(0.3f, 1);
	}
	NormalizeVector(direction);
	Vector point;
	event->GetContactPoint(point);
	g_pEffectsInterface->Dust(point, direction, 8.0f, event->collisionSpeed);
}

void PhysFrictionSound(CBaseEntity* entity, IPhysicsObject* object, const char* soundName, float volume)
{
	g_Collisions.AddFrictionSound(entity, object, soundName, volume);
}

void PhysCleanupFrictionSounds(CBaseEntity* entity) { g_Collisions.CleanupFrictionSounds(entity); }

void PhysBreakSound(CBaseEntity*, IPhysicsObject* object, const Vector& position)
{
	if (!object || !physprops)
		return;
	const surfacedata_t* surface = physprops->GetSurfaceData(object->GetMaterialIndex());
	if (!surface || !surface->sounds.breakSound)
		return;
	// The surface stores an index into a string table. The name found there has to be a known
	// sound script, or nothing is played.
	const char* name = physprops->GetString(surface->sounds.breakSound);
	SoundScriptParameters script;
	if (!name || !name[0] || !CBaseEntity::GetParametersForSound(name, script, nullptr))
		return;
	CPASFilter filter(position);
	EmitSoundParams params;
	params.m_nChannel = 6;
	params.m_pSoundName = script.soundname;
	params.m_flVolume = script.volume;
	params.m_SoundLevel = script.soundlevel;
	params.m_nPitch = script.pitch;
	params.m_pOrigin = &position;
	// Played from entity 0, the world, at the given position, so the sound does not depend on the
	// entity that has just broken.
	CBaseEntity::EmitSound(filter, 0, params);
}

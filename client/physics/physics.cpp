// The client's physics world: one environment per level for the objects only
// the client has, stepped once per rendered frame, and the collision events it
// answers. The client deals no impact damage: it only sounds impacts and
// scrapes, splashes water and keeps touch links, after the step.
#include "client/physics/physics.h"

#include "client/effects/fx_water.h"

#include <algorithm>
#include <cmath>
#include <vector>
#include <cstdarg>
#include <cstdio>

#include "brodel1/convar/convar.h"
#include "brodel1/math/collision.h"
#include "client/effects/effects.h"
#include "client/entry/c_baseentity.h"
#include "client/entry/c_gamerules.h"
#include "client/entry/c_shot_effects.h"
#include "client/entry/client_clock.h"
#include "client/entry/engine_interfaces.h"
#include "client/entry/saverestore.h"
#include "client/view/cliententitylist.h"
#include "platform/brodel0/dbg.h"
#include "platform/brodel0/profile.h"
#include "platform/engine/engine_client.h"
#include "platform/engine/enginetrace.h"
#include "platform/engine/iclientrender.h"
#include "platform/engine/modelinfo.h"
#include "platform/engine/physics_engine.h"
#include "platform/engine/random.h"
#include "client/effects/c_recipientfilter.h"
#include "shared/movement/movement_vars.h"
#include "shared/sound/emitsound.h"
#include "shared/sound/soundenvelope.h"
#include "shared/sound/soundparams.h"
#include "shared/physics/entity_links.h"
#include "shared/physics/physics_flags.h"
#include "shared/physics/physics_setup.h"
#include "shared/effects/ieffects.h"

// This and the next two are filled by BindPhysicsInterfaces and stay for the whole run.
// LevelInitPostEntity makes no environment while the engine is null.
IPhysics* g_PhysicsEngine = nullptr;
IPhysicsSurfaceTable* g_SurfaceProps = nullptr;
IPhysicsShapes* g_PhysicsCollision = nullptr;
// The environment, the pair set and the world object live for one level: made in
// LevelInitPostEntity, destroyed and set to null in LevelShutdownPostEntity. Code that can run
// between levels has to test them first.
IPhysicsEnvironment* g_PhysicsEnvironment = nullptr;
IPhysicsPairSet* g_PhysicsPairHash = nullptr;
IPhysicsObject* g_PhysicsWorldObject = nullptr;
CPhysicsSystem g_PhysicsSystem;

ConVar cl_phys_timescale("cl_phys_timescale", "1", 0x4000,
						 "Sets the scale of time for client-side physics (ragdolls)");
// Read in ShouldCollide, and only for parts of two different ragdolls; parts of the same one go by
// the collision set of their model.
ConVar cl_ragdoll_collide("cl_ragdoll_collide", "0", 0);

namespace
{
// The channel the friction loops play on.
constexpr int kFrictionChannel = 4;
// Asks the factory for an interface by its version string. A missing factory or an unknown version
// leaves the pointer null and gives false.
template <class T> bool Bind(T*& out, InterfaceFactoryFn factory, const char* version)
{
	out = static_cast<T*>(factory ? factory(version, nullptr) : nullptr);
	return out != nullptr;
}

// An object's game data must be null or a pointer stored as C_BaseEntity*, since the cast from
// void* checks nothing.
C_BaseEntity* EntityOf(IPhysicsObject* object)
{
	return object ? static_cast<C_BaseEntity*>(object->GetGameData()) : nullptr;
}

void PendingLine(const char* format, ...) QV_PRINTF(1, 2);
void PendingLine(const char* format, ...)
{
	va_list args;
	va_start(args, format);
	// Kept for the tests to read; nothing is printed.
	PhysicsPendingLog().AppendFormatV(format, args);
	va_end(args);
}

// The callbacks of the client's environments: the filter of colliding pairs,
// impacts, scrapes, touches and splashes.
class CCollisionEvent final : public IPhysicsCollisionEvent, public IPhysicsCollisionSolver
{
public:
	// --- solver ---
	int ShouldCollide(IPhysicsObject* object0, IPhysicsObject* object1, void* gameData0, void* gameData1) override;
	int ShouldSolvePenetration(IPhysicsObject*, IPhysicsObject*, void*, void*, float) override { return 1; }
	bool ShouldFreezeObject(IPhysicsObject*) override { return true; }
	int AdditionalCollisionChecksThisTick(int) override { return 0; }

	// --- events ---
	void PreCollision(vcollisionevent_t*) override {}
	void PostCollision(vcollisionevent_t* event) override;
	void Friction(IPhysicsObject* object, float energy, int surfaceProps, int surfacePropsHit,
				  IPhysicsCollisionData* data) override;
	void StartTouch(IPhysicsObject* object1, IPhysicsObject* object2, IPhysicsCollisionData*) override
	{
		Touch(object1, object2, 0);
	}
	void EndTouch(IPhysicsObject* object1, IPhysicsObject* object2, IPhysicsCollisionData*) override
	{
		Touch(object1, object2, 1);
	}
	void FluidStartTouch(IPhysicsObject* object, IPhysicsFluidController* fluid) override;
	void FluidEndTouch(IPhysicsObject*, IPhysicsFluidController*) override {}
	void PostSimulationFrame() override {}

	// PhysicsSimulate turns this on before the step and off before it delivers the queue, so
	// touches that arise during delivery are handled at once.
	void BufferTouchEvents(bool buffer) { m_bBufferTouchEvents = buffer; }
	void DeliverQueuedTouches();
	void StopStaleFrictionSounds();
	void ExpireSplashTimes();
	void UpdateFrictionSound(C_BaseEntity* entity, const char* soundName, float volume);
	void StopFrictionSound(C_BaseEntity* entity);
	float FrictionVolume(const C_BaseEntity* entity) const;

private:
	// A slot is free while its entity is null, and it holds an entity only together with a patch.
	// Release brings it back to that empty state.
	struct FrictionSound
	{
		CSoundPatch* patch; // the looping sound while the entity scrapes along
		float volume;
		C_BaseEntity* entity;
		// Moves on with each accepted scrape, even one whose sound is held unchanged;
		// StopStaleFrictionSounds goes by it. The next field moves only when the sound itself is
		// started or changed.
		float lastUpdateTime;
		float lastChangeTime;
	};
	static void Release(FrictionSound& slot);
	struct SplashTime
	{
		C_BaseEntity* entity;
		float time;
	};
	struct TouchEvent
	{
		C_BaseEntity* entity;
		C_BaseEntity* other;
		int kind; // 0 start, 1 end
	};

	void Touch(IPhysicsObject* object1, IPhysicsObject* object2, int kind);
	static void DeliverTouch(C_BaseEntity* entity, C_BaseEntity* other, int kind);
	FrictionSound* FindSlot(const C_BaseEntity* entity);

	// Eight slots, so at most eight entities can have a scrape sounding at a time; a ninth stays
	// silent until one is released.
	FrictionSound m_friction[8] = {};
	CUtlVector<SplashTime> m_splashTimes;
	CUtlVector<TouchEvent> m_touches;
	bool m_bBufferTouchEvents = false;
};

CCollisionEvent g_PhysicsCollisionEvents;

// Gives 1 to let the pair collide and 0 to drop it. Objects without an entity on either side
// collide. A pair of different entities must pass the game rules, the ragdoll setting, the
// contents of both sides and the pair set in turn.
int CCollisionEvent::ShouldCollide(IPhysicsObject* object0, IPhysicsObject* object1, void* gameData0, void* gameData1)
{
	auto* entity0 = static_cast<C_BaseEntity*>(gameData0);
	auto* entity1 = static_cast<C_BaseEntity*>(gameData1);
	if (!entity0 || !entity1)
		return 1;
	if (entity0 == entity1)
	{
		// The parts of one entity collide as its model's collision set says.
		if ((object0->GetGameFlags() | object1->GetGameFlags()) & PHYSF_NO_SELF_COLLISIONS)
			return 0;
		// This branch gives the whole answer for one entity's own parts, so the rules, contents
		// and pair set further down are not asked. A model without a collision set lets its parts
		// collide.
		IPhysicsCollisionSet* set =
			g_PhysicsEngine ? g_PhysicsEngine->FindCollisionSet(static_cast<unsigned int>(entity0->GetModelIndex()))
							: nullptr;
		return set ? set->ShouldCollide(object0->GetGameIndex(), object1->GetGameIndex()) : 1;
	}
	if (GameRules() && !GameRules()->ShouldCollide(entity0->GetCollisionGroup(), entity1->GetCollisionGroup()))
		return 0;
	if ((object0->GetGameFlags() & PHYSF_PART_OF_RAGDOLL) && (object1->GetGameFlags() & PHYSF_PART_OF_RAGDOLL) &&
		!cl_ragdoll_collide.GetBool())
		return 0;
	// Both directions must agree: what the first object is must be in the second entity's mask,
	// and the other way round.
	if (!(object0->GetContents() & entity1->PhysicsSolidMaskForEntity()) ||
		!(object1->GetContents() & entity0->PhysicsSolidMaskForEntity()))
		return 0;
	// The pair set holds entity pairs and object pairs under the same kind of key, so both are
	// looked up; either one is enough to stop the collision.
	if (PhysEntitiesCollisionDisabled(gameData0, gameData1) || PhysEntitiesCollisionDisabled(object0, object1))
		return 0;
	return 1;
}

void CCollisionEvent::PostCollision(vcollisionevent_t* event)
{
	// Pairs that struck each other within the last tenth of a second, and impacts at 70 units a
	// second or less, make no sound.
	if (event->deltaCollisionTime <= 0.1f || event->collisionSpeed <= 70.0f)
		return;
	const float speedSquared = event->collisionSpeed * event->collisionSpeed;
	// The factor is 1 / 320², so the volume grows with the square of the speed: 160 gives 0.25,
	// and 320 or more gives the full 1.
	float volume = speedSquared * 9.765625e-06f;
	if (volume > 1.0f)
		volume = 1.0f;
	for (int i = 0; i < 2; ++i)
	{
		IPhysicsObject* object = event->pObjects[i];
		C_BaseEntity* entity = EntityOf(object);
		if (!object || object->IsStatic() || !entity || event->surfaceProps[i] < 0)
			continue;
		// Each side that can move reports its own surface, with the other's as the one it hit. For
		// a prop on the static world that makes one sound, for two props two.
		g_PhysicsSystem.AddImpactSound(entity, object, event->surfaceProps[i], event->surfaceProps[!i], volume,
									   speedSquared);
	}
}

void CCollisionEvent::Friction(IPhysicsObject* object, float energy, int surfaceProps, int surfacePropsHit,
							   IPhysicsCollisionData* data)
{
	if (energy < 0.05f || surfaceProps < 0 || !object)
		return;
	Vector point;
	if (data)
		data->GetContactPoint(point);
	if (C_BaseEntity* entity = EntityOf(object))
	{
		// FindSlot may hand back a free slot or null, which is why the test below also compares
		// the slot's entity.
		FrictionSound* slot = FindSlot(entity);
		const int maxClients = g_engineGlobals ? g_engineGlobals->maxClients : 1;
		// In a game of many players a scrape's sound changes at most twice a second.
		if (maxClients > 1 && slot && slot->entity == entity && slot->lastChangeTime + 0.5f > ClientCurTime())
		{
			// The scrape is still going on, and without this refresh the loop would count as stale
			// after 0.1 s and be cut off. Returning here also leaves out the dust and sparks.
			slot->lastUpdateTime = ClientCurTime();
			return;
		}
		PhysPlayScrapeSound(entity, object, energy, surfaceProps, surfacePropsHit);
	}
	Vector velocity;
	object->GetVelocityAtPoint(point, &velocity);
	PhysScrapeEffect(point, velocity, energy, surfaceProps, surfacePropsHit);
}

// The whole table is searched for the entity before a free slot is considered. In a single pass a
// free slot ahead of the entity's own would be taken, and the entity would get a second loop. Null
// means that other entities hold all the slots.
CCollisionEvent::FrictionSound* CCollisionEvent::FindSlot(const C_BaseEntity* entity)
{
	for (FrictionSound& slot : m_friction)
	{
		if (slot.entity == entity)
			return &slot;
	}
	for (FrictionSound& slot : m_friction)
	{
		if (!slot.entity)
			return &slot;
	}
	return nullptr;
}

// Starts the entity's scrape loop or steers the one already playing. The volume is the scrape's
// own strength from 0 to 1; the sound script's volume is multiplied in only on the way to the
// controller.
void CCollisionEvent::UpdateFrictionSound(C_BaseEntity* entity, const char* soundName, float volume)
{
	if (!entity)
		return;
	if (volume > 1.0f)
		volume = 1.0f;
	// Leaving here does not refresh the slot's times, so a scrape that dies down to this level is
	// stopped as stale shortly after.
	if (volume <= 0.0078125f)
		return;
	FrictionSound* slot = FindSlot(entity);
	if (!slot || !soundName)
		return;
	// A scrape whose sound the scripts do not know stays silent.
	SoundScriptParameters script;
	if (!C_BaseEntity::GetParametersForSound(soundName, script, nullptr))
		return;
	CSoundEnvelopeController& controller = CSoundEnvelopeController::GetController();
	if (slot->patch)
	{
		controller.ChangeVolume(slot->patch, volume * script.volume, 0.1f);
		// The pitch runs from the script's low to its high end with the volume: between 80 and
		// 120, a volume of 0.5 gives 100. Both changes are spread over 0.1 s so that the loop does
		// not jump.
		controller.ChangePitch(slot->patch, script.pitchlow + volume * (script.pitchhigh - script.pitchlow), 0.1f);
		slot->volume = volume;
		PendingLine("friction %s vol=%.3f", soundName, static_cast<double>(volume));
	}
	else
	{
		// Starting a loop takes a louder scrape than keeping one: once it plays, it may drop below
		// this limit and still be updated.
		if (volume * script.volume <= 0.1f)
			return;
		CPASAttenuationFilter filter(entity, static_cast<float>(script.soundlevel));
		// A negative entity index is raised to 0 before it is passed on.
		slot->patch = controller.CreatePatch(filter, std::max(entity->entindex(), 0), kFrictionChannel, soundName,
											 script.soundlevel);
		// The entity is written to the slot only after the patch exists, so a failure here leaves
		// the slot free.
		if (!slot->patch)
			return;
		controller.Play(slot->patch, volume * script.volume, static_cast<float>(script.pitch));
		slot->entity = entity;
		slot->volume = volume;
		PendingLine("friction %s vol=%.3f start", soundName, static_cast<double>(volume));
	}
	slot->lastUpdateTime = ClientCurTime();
	slot->lastChangeTime = ClientCurTime();
}

void CCollisionEvent::Release(FrictionSound& slot)
{
	// The patch must go before the slot is cleared, because the slot holds the pointer needed to
	// destroy it.
	if (slot.patch)
		CSoundEnvelopeController::GetController().DestroyPatch(slot.patch);
	slot = FrictionSound{};
}

void CCollisionEvent::StopFrictionSound(C_BaseEntity* entity)
{
	FrictionSound* slot = FindSlot(entity);
	// With no loop for this entity FindSlot can return a free slot, so the entity and the patch
	// are both checked before anything is released.
	if (slot && slot->entity == entity && slot->patch)
		Release(*slot);
}

// The volume before the script's share is applied, or -1 when the entity has no loop, which sets
// silence apart from a volume of 0.
float CCollisionEvent::FrictionVolume(const C_BaseEntity* entity) const
{
	for (const FrictionSound& slot : m_friction)
	{
		if (slot.entity == entity && slot.patch)
			return slot.volume;
	}
	return -1.0f;
}

void CCollisionEvent::StopStaleFrictionSounds()
{
	for (FrictionSound& slot : m_friction)
	{
		// Friction reports stop when the contact does, so a loop not refreshed for over 0.1 s
		// belongs to a scrape that has ended.
		if (slot.patch && ClientCurTime() - slot.lastUpdateTime > 0.1f)
			Release(slot);
	}
}

void CCollisionEvent::Touch(IPhysicsObject* object1, IPhysicsObject* object2, int kind)
{
	// A touch needs an entity on both sides; contact with an object that has none is dropped.
	C_BaseEntity* entity = EntityOf(object1);
	C_BaseEntity* other = EntityOf(object2);
	if (!entity || !other)
		return;
	// Touch handlers may make or break physics objects: never inside the step.
	if (m_bBufferTouchEvents)
		m_touches.AddToTail(TouchEvent{entity, other, kind});
	else
		DeliverTouch(entity, other, kind);
}

// A start is handed to the first entity, which gets the other as its partner. An end is told to
// both, so that neither keeps a link to the other.
void CCollisionEvent::DeliverTouch(C_BaseEntity* entity, C_BaseEntity* other, int kind)
{
	if (kind == 0)
	{
		entity->PhysicsTouchPairEventDriven(other, C_BaseEntity::GetTouchTrace());
		return;
	}
	PhysicsNotifyUntouch(other, entity);
	PhysicsNotifyUntouch(entity, other);
}

void CCollisionEvent::DeliverQueuedTouches()
{
	// The queue is run in the order the touches came, so a start is handled before the end that
	// followed it in the same step.
	for (int i = 0; i < m_touches.Count(); ++i)
		DeliverTouch(m_touches[i].entity, m_touches[i].other, m_touches[i].kind);
	m_touches.RemoveAll();
}

void CCollisionEvent::ExpireSplashTimes()
{
	// Runs from the back so that removing an entry does not shift those still to be looked at. A
	// time later than now comes from a clock that was set back, and such an entry goes too.
	for (int i = m_splashTimes.Count() - 1; i >= 0; --i)
	{
		if (ClientCurTime() - m_splashTimes[i].time > 2.0f || m_splashTimes[i].time > ClientCurTime())
			m_splashTimes.Remove(i);
	}
}

// Draws splashes or ripples where a ragdoll part enters a fluid. The collision model's extent is
// measured along two directions in the surface, which gives a rectangle; effects are placed for
// its centre and then once for each corner.
void CCollisionEvent::FluidStartTouch(IPhysicsObject* object, IPhysicsFluidController* fluid)
{
	C_BaseEntity* entity = EntityOf(object);
	if (!object || !fluid || !entity)
		return;
	// An entity without a record keeps this value, which is past the half second asked for below,
	// so its first touch gets through.
	float elapsed = 2.0f;
	int i = m_splashTimes.Count() - 1;
	for (; i >= 0 && m_splashTimes[i].entity != entity; --i)
	{
	}
	if (i >= 0 && m_splashTimes[i].time <= ClientCurTime())
		elapsed = ClientCurTime() - m_splashTimes[i].time;
	else if (i >= 0)
		m_splashTimes[i].time = ClientCurTime(); // from a clock since set back (an earlier level): no gate
	else
		m_splashTimes.AddToTail(SplashTime{entity, ClientCurTime()});
	// The record is made before this test, so parts of other entities are noted as well even
	// though they make no splash.
	if (elapsed < 0.5f || !(object->GetGameFlags() & PHYSF_PART_OF_RAGDOLL))
		return;
	Vector velocity;
	object->GetVelocity(&velocity, nullptr);
	const float speed = velocity.Length();
	if (speed < 25.0f)
		return;

	Vector normal;
	float distance;
	fluid->GetSurfacePlane(&normal, &distance);
	// Two directions in the surface, from the entity's frame axis least like the normal's neighbour.
	Vector axes[3];
	AnglesToVectors(entity->GetAbsAngles(), &axes[0], &axes[1], &axes[2]);
	// Finds the axis that lies closest to the normal; the one after it cannot also be nearly
	// parallel, so the cross product below has a usable length. Normal, w and u end up at right
	// angles to each other.
	int aligned = 0;
	for (int i = 1; i < 3; ++i)
		if (fabsf(axes[i].Dot(normal)) > fabsf(axes[aligned].Dot(normal)))
			aligned = i;
	Vector w = normal.Cross(axes[(aligned + 1) % 3]);
	NormalizeVector(w);
	Vector u = w.Cross(normal);
	NormalizeVector(u);
	// The collision model's extreme points along the two; an object without a model is a point.
	const PhysicsShape* collide = object->GetCollide();
	auto extent = [&](const Vector& direction) {
		if (!collide || !g_PhysicsCollision)
			return entity->GetAbsOrigin();
		const Vector& origin = entity->GetAbsOrigin();
		const QAngle& angles = entity->GetAbsAngles();
		return g_PhysicsCollision->CollideGetExtent(collide, origin, angles, direction);
	};
	const Vector lowU = extent(-u);
	const Vector highU = extent(u);
	// The middle and half width along u: points at 10 and 30 give a middle of 20 and a half width
	// of 10. The same is done along w below.
	const float midU = (u.Dot(lowU) + u.Dot(highU)) * 0.5f;
	const float halfU = u.Dot(extent(u)) - midU;
	const Vector lowW = extent(-w);
	const Vector highW = extent(w);
	const float midW = (w.Dot(lowW) + w.Dot(highW)) * 0.5f;
	const float halfW = w.Dot(extent(w)) - midW;
	// The three directions are perpendicular unit vectors, so adding the plane's distance and the
	// two middles gives a point that lies on the surface.
	const Vector centre = normal * distance + u * midU + w * midW;
	const Vector corners[4] = {centre - u * halfU - w * halfW, centre + u * halfU - w * halfW,
							   centre - u * halfU + w * halfW, centre + u * halfU + w * halfW};

	// Looked up 2 units below the centre, so that the point is inside the fluid and not on its
	// boundary.
	const int contents = enginetrace ? enginetrace->GetPointContents(centre - Vector(0, 0, 2), nullptr) : 0;
	const bool slime = (contents & 0x10) != 0;
	Vector colour(1, 1, 1);
	float luminosity = 1.0f;
	if (!slime)
		GetWaterLighting(centre + normal * 8.0f, colour, luminosity);
	// Without the engine's random stream the low end is used, which keeps the effects fixed and
	// repeatable.
	auto random = [](float low, float high) { return enginerandom ? enginerandom->RandomFloat(low, high) : low; };
	const char* splash = slime ? "slimesplash" : "splash";
	const bool fast = speed > 150.0f;
	const auto d = [](float value) { return static_cast<double>(value); };
	auto splashAt = [&](float scale)
	{
		PendingLine("%s at %.1f %.1f %.1f scale %.1f", splash, d(centre.x), d(centre.y), d(centre.z), d(scale));
		if (slime)
			FX_GunshotSlimeSplash(centre, normal, scale);
		else
			FX_GunshotSplash(centre, normal, scale);
	};
	auto rippleAt = [&](const Vector& at, float scale, float lifetime, float alpha)
	{
		PendingLine("ripple at %.1f %.1f %.1f scale %.2f colour %.2f %.2f %.2f %.2f %.2f", d(at.x), d(at.y), d(at.z),
					d(scale), d(colour.x), d(colour.y), d(colour.z), d(lifetime), d(alpha));
		FX_WaterRipple(at, scale, &colour, lifetime, alpha);
	};
	// Above 150 units a second there are splashes; from 25 to 150 water gets ripples and slime
	// shows nothing.
	if (fast)
		splashAt(random(8.0f, 10.0f));
	else if (!slime)
		rippleAt(centre, 1.5f, 1.5f, luminosity);
	for (const Vector& corner : corners)
	{
		// Each corner wanders up to 32 units across the surface.
		const float jitterX = random(-32.0f, 32.0f);
		const float jitterY = random(-32.0f, 32.0f);
		const Vector jittered(corner.x + jitterX, corner.y + jitterY, corner.z);
		if (fast)
			splashAt(random(4.0f, 6.0f));
		else if (!slime)
		{
			// Drawn in a statement of its own because C++ does not fix the order in which a call's
			// arguments are evaluated; this keeps the order of the random draws the same
			// everywhere.
			const float scale = random(0.25f, 0.5f);
			rippleAt(jittered, scale, luminosity, random(0.5f, 1.0f));
		}
	}
}

// Material letters of the surface scripts.
constexpr int kConcrete = 'C', kDirt = 'D', kMetal = 'M', kGrate = 'G', kNoEffects = 'X';

} // namespace

// Picks the scrape sound from the two surfaces and passes it on with a volume. It gives up when
// either surface is unknown or carries the letter for no effects.
void PhysPlayScrapeSound(C_BaseEntity* entity, IPhysicsObject* object, float energy, int surfaceIndex,
						 int otherSurfaceIndex)
{
	if (!entity || energy < 75.0f || surfaceIndex < 0 || !g_SurfaceProps)
		return;
	const surfacedata_t* surface = g_SurfaceProps->GetSurfaceData(surfaceIndex);
	const surfacedata_t* other = g_SurfaceProps->GetSurfaceData(otherSurfaceIndex);
	if (!surface || !other || surface->game.material == kNoEffects || other->game.material == kNoEffects)
		return;
	// The square makes light scrapes very quiet: 15500 gives 1 and 7750 gives 0.25. An energy
	// below about 1370 falls under the smallest volume UpdateFrictionSound accepts, so it neither
	// starts nor refreshes a loop.
	const float volume = (energy / 15500.0f) * (energy / 15500.0f);
	uint16_t sound = surface->sounds.scrapeRough;
	// The smooth sound is used when the surface has one and the other side is less rough than this
	// surface's threshold; otherwise the rough one stays.
	if (surface->sounds.scrapeSmooth && other->audio.roughnessFactor < surface->audio.roughThreshold)
		sound = surface->sounds.scrapeSmooth;
	const char* name = g_SurfaceProps->GetString(sound);
	UpdateFrictionSound(entity, object, name ? name : "", volume);
}

void PhysScrapeEffect(const Vector& position, const Vector& velocity, float energy, int surfaceIndex,
					  int otherSurfaceIndex)
{
	const surfacedata_t* surface = g_SurfaceProps ? g_SurfaceProps->GetSurfaceData(surfaceIndex) : nullptr;
	const surfacedata_t* other = g_SurfaceProps ? g_SurfaceProps->GetSurfaceData(otherSurfaceIndex) : nullptr;
	if (!surface || !other)
		return;
	// Dust and sparks fly against the motion of the scraping object.
	Vector direction = -velocity;
	NormalizeVector(direction);
	const int hit = other->game.material;
	// The dust depends on what is scraped, and dirt gives it off at a much lower energy than
	// concrete.
	if ((hit == kConcrete && energy >= 7840.0f) || (hit == kDirt && energy >= 2250.0f))
		g_pEffects->Dust(position, direction, 1.0f, 16.0f);
	const int own = surface->game.material;
	// Sparks need a metal or grate object on concrete or metal, and more energy than dust does.
	if (energy > 25000.0f && (own == kMetal || own == kGrate) && (hit == kConcrete || hit == kMetal))
		g_pEffects->MetalSparks(position, direction);
}

CBoundedLog& PhysicsPendingLog()
{
	static CBoundedLog log;
	return log;
}

// Stops at the first interface that cannot be had and gives false. The surface table is
// initialised only when all three are there.
bool BindPhysicsInterfaces(InterfaceFactoryFn physicsFactory)
{
	if (!Bind(g_PhysicsEngine, physicsFactory, QV_VERSION_PHYSICS) ||
		!Bind(g_SurfaceProps, physicsFactory, QV_VERSION_PHYSICS_SURFACE_TABLE) ||
		!Bind(g_PhysicsCollision, physicsFactory, QV_VERSION_PHYSICS_SHAPES))
		return false;
	surfaceprops::Init(g_SurfaceProps, filesystem);
	return true;
}

namespace
{
// The level's environment, its pair set and the world's objects, in that order.
void CreatePhysicsEnvironment()
{
	g_PhysicsEnvironment = g_PhysicsEngine->CreateEnvironment();
	g_PhysicsPairHash = g_PhysicsEngine->CreateObjectPairHash();
	// Gravity is read once, as the environment is made, and points down, hence the minus sign.
	g_PhysicsEnvironment->SetGravity(Vector(0, 0, -sv_gravity.GetFloat()));
	g_PhysicsEnvironment->SetSimulationTimestep(0.015f);
	// The handler and solver are in place before the world and the static props are made, so no
	// object comes into being without the collision filter.
	g_PhysicsEnvironment->SetCollisionEventHandler(&g_PhysicsCollisionEvents);
	g_PhysicsEnvironment->SetCollisionSolver(&g_PhysicsCollisionEvents);
	g_PhysicsWorldObject = PhysCreateWorld_Shared(g_EntityList.GetBaseEntity(0),
												  modelinfo ? modelinfo->GetVCollide(1) : nullptr,
												  g_PhysDefaultObjectParams);
	if (staticpropmgr)
		staticpropmgr->CreateStaticPropPhysics(g_PhysicsEnvironment, &g_SolidSetDefaults, nullptr);
}
} // namespace

void CPhysicsSystem::LevelInitPostEntity()
{
	if (g_PhysicsEngine)
		CreatePhysicsEnvironment();
}

void CPhysicsSystem::LevelShutdownPreEntity()
{
	// The entities' objects go with them without the environment rechecking anything.
	if (g_PhysicsEnvironment)
		g_PhysicsEnvironment->SetQuickDelete(true);
}

void CPhysicsSystem::LevelShutdownPostEntity()
{
	if (g_PhysicsEngine)
	{
		// The environment goes before the pair set and the collision sets, because its collision
		// filter reads both. The other way round, a callback during the teardown would follow a
		// pointer to a destroyed set.
		if (g_PhysicsEnvironment)
			g_PhysicsEngine->DestroyEnvironment(g_PhysicsEnvironment);
		if (g_PhysicsPairHash)
			g_PhysicsEngine->DestroyObjectPairHash(g_PhysicsPairHash);
		g_PhysicsEngine->DestroyAllCollisionSets();
	}
	g_PhysicsPairHash = nullptr;
	g_PhysicsEnvironment = nullptr;
	g_PhysicsWorldObject = nullptr;
	// The objects went with the environment; what they were made from goes too.
	g_pPhysSaveRestoreManager->ForgetAllModels();
}

// Runs the frame in a fixed order: step the environment, let the entities take up their objects'
// new places, then, with queuing off, stop ended scrapes, deliver the touches and drop old splash
// times. Impact sounds are played last, and even without an environment, so the list is always
// emptied.
void CPhysicsSystem::PhysicsSimulate()
{
	QV_PROFILE_BUDGET("CPhysicsSystem::PhysicsSimulate", "Physics");
	if (g_PhysicsEnvironment)
	{
		g_PhysicsCollisionEvents.BufferTouchEvents(true);
		const float frameTime = g_engineGlobals ? g_engineGlobals->frametime : 0.0f;
		g_PhysicsEnvironment->Simulate(frameTime * cl_phys_timescale.GetFloat());
		const int active = g_PhysicsEnvironment->GetActiveObjectCount();
		if (active > 0)
		{
			// On the stack as a rule; only a count that could overflow it takes the heap.
			constexpr int kOnStack = 256;
			IPhysicsObject* onStack[kOnStack];
			// Stays empty for up to 256 active objects, in which case no memory is allocated;
			// GetActiveObjects needs an array with room for them all.
			std::vector<IPhysicsObject*> onHeap(active > kOnStack ? active : 0);
			IPhysicsObject** objects = active > kOnStack ? onHeap.data() : onStack;
			g_PhysicsEnvironment->GetActiveObjects(objects);
			for (int i = 0; i < active; ++i)
			{
				if (C_BaseEntity* entity = EntityOf(objects[i]))
				{
					// A box that follows the object moves with it: partition entry and shadow too.
					CCollisionProperty* collision = entity->CollisionProp();
					// Marked before the entity's update, so that what the update does already sees
					// the box as out of date.
					if (collision->PhysicsInvalidatesSurroundingBox())
						collision->MarkSurroundingBoundsDirty();
					entity->VPhysicsUpdate(objects[i]);
				}
			}
		}
		g_PhysicsCollisionEvents.BufferTouchEvents(false);
		// This must come after the step, since the step's friction callbacks are what refresh the
		// loops still in use.
		g_PhysicsCollisionEvents.StopStaleFrictionSounds();
		g_PhysicsCollisionEvents.DeliverQueuedTouches();
		g_PhysicsCollisionEvents.ExpireSplashTimes();
	}
	PlayImpactSounds();
}

// Keeps one record per surface and frame, so a heap of boxes landing together gives one sound and
// not dozens. The volumes are added up and the highest squared speed is kept.
void CPhysicsSystem::AddImpactSound(C_BaseEntity* entity, IPhysicsObject* object, int surface, int hitSurface,
									float volume, float speedSquared)
{
	Vector position;
	object->GetPosition(&position, nullptr);
	for (int i = m_impactSounds.Count() - 1; i >= 0; --i)
	{
		ImpactSoundRecord& record = m_impactSounds[i];
		if (record.surface != surface)
			continue;
		// The louder impact gives the sound its place.
		if (volume > record.volume)
		{
			record.entity = entity;
			record.source = 0;
			record.channel = 6;
			record.position = position;
			record.hitSurface = static_cast<uint16_t>(hitSurface);
		}
		record.volume += volume;
		if (speedSquared + 0.0001f > record.speedSquared)
			record.speedSquared = speedSquared + 0.0001f;
		return;
	}
	m_impactSounds.AddToTail(ImpactSoundRecord{entity, 0, 6, volume, speedSquared + 0.0001f,
											   static_cast<uint16_t>(surface), static_cast<uint16_t>(hitSurface),
											   position});
}

// Turns the frame's records into sounds, newest first. A surface without a hard impact sound is
// passed over, even if it has a soft one.
void CPhysicsSystem::PlayImpactSounds()
{
	for (int i = m_impactSounds.Count() - 1; i >= 0; --i)
	{
		const ImpactSoundRecord& record = m_impactSounds[i];
		const surfacedata_t* surface = g_SurfaceProps ? g_SurfaceProps->GetSurfaceData(record.surface) : nullptr;
		if (!surface || !surface->sounds.impactHard)
			continue;
		uint16_t sound = surface->sounds.impactHard;
		const surfacedata_t* hit = g_SurfaceProps->GetSurfaceData(record.hitSurface);
		// The soft sound needs data for the surface that was hit; without it the hard one is
		// played.
		if (surface->sounds.impactSoft && hit &&
			(hit->audio.hardnessFactor < surface->audio.hardThreshold ||
			 (surface->audio.hardVelocityThreshold > 0.0f &&
			  surface->audio.hardVelocityThreshold > record.speedSquared)))
			sound = surface->sounds.impactSoft;
		const char* name = g_SurfaceProps->GetString(sound);
		// A sound the scripts do not know ends the frame's impact sounds.
		SoundScriptParameters script;
		if (!name || !C_BaseEntity::GetParametersForSound(name, script, nullptr))
			break;
		EmitSoundParams params;
		params.m_nChannel = record.channel;
		params.m_pSoundName = script.soundname;
		// The summed volume may exceed 1, so it is capped here before the script's volume is
		// applied.
		params.m_flVolume = script.volume * (record.volume > 1.0f ? 1.0f : record.volume);
		params.m_SoundLevel = script.soundlevel;
		params.m_nPitch = script.pitch;
		params.m_nFlags = 0;
		params.m_pOrigin = &record.position;
		CPASFilter filter(record.position);
		C_BaseEntity::EmitSound(filter, record.source, params);
	}
	// Records that were passed over, or left when the loop ended early, are dropped as well and do
	// not sound in a later frame.
	m_impactSounds.RemoveAll();
}

// This and the next return the same object, seen through its two interfaces.
IPhysicsCollisionSolver* ClientCollisionSolver() { return &g_PhysicsCollisionEvents; }
IPhysicsCollisionEvent* ClientCollisionEvents() { return &g_PhysicsCollisionEvents; }

void PhysicsSimulateFrame() { g_PhysicsSystem.PhysicsSimulate(); }

void PhysicsReset()
{
	if (g_PhysicsEnvironment)
		g_PhysicsEnvironment->ResetSimulationClock();
}

IPhysicsObject* GetPhysicsWorldObject() { return g_PhysicsWorldObject; }

namespace
{
// Adds or removes the pair; false when a side is missing or there is no pair set.
bool SwitchPair(void* first, void* second, bool disable)
{
	if (!g_PhysicsPairHash || !first || !second)
		return false;
	if (disable)
		g_PhysicsPairHash->AddObjectPair(first, second);
	else
		g_PhysicsPairHash->RemoveObjectPair(first, second);
	return true;
}

// The keys that go into the pair set are separate from the objects to recheck, so one function
// serves object pairs and owner pairs.
void SwitchObjectsPair(void* first, void* second, IPhysicsObject* object0, IPhysicsObject* object1, bool disable)
{
	if (!object0 || !object1 || !SwitchPair(first, second, disable))
		return;
	for (IPhysicsObject* object : {object0, object1})
	{
		// Comes after the change to the pair set, so that the filter, when asked again, sees the
		// new state. Static objects are left out.
		if (!object->IsStatic())
			object->RecheckCollisionFilter();
	}
}
} // namespace

void PhysObjectsDisableCollisions(IPhysicsObject* object0, IPhysicsObject* object1)
{
	SwitchObjectsPair(object0, object1, object0, object1, true);
}

void PhysObjectsEnableCollisions(IPhysicsObject* object0, IPhysicsObject* object1)
{
	SwitchObjectsPair(object0, object1, object0, object1, false);
}

// The key is the two owners, so ShouldCollide refuses every object of one against every object of
// the other; just the two objects given are rechecked at once.
void PhysOwnersDisableCollisions(IPhysicsObject* object0, IPhysicsObject* object1)
{
	if (object0 && object1)
		SwitchObjectsPair(object0->GetGameData(), object1->GetGameData(), object0, object1, true);
}

void PhysOwnersEnableCollisions(IPhysicsObject* object0, IPhysicsObject* object1)
{
	if (object0 && object1)
		SwitchObjectsPair(object0->GetGameData(), object1->GetGameData(), object0, object1, false);
}

// Uses the same key as the owner functions, but has no objects at hand and so asks for no recheck.
void PhysEntitiesDisableCollisions(C_BaseEntity* entity0, C_BaseEntity* entity1) { SwitchPair(entity0, entity1, true); }

void PhysEntitiesEnableCollisions(C_BaseEntity* entity0, C_BaseEntity* entity1) { SwitchPair(entity0, entity1, false); }

// Takes entities or objects alike, since the set compares bare pointers. A missing side or no pair
// set counts as not disabled. The casts are there because the set's lookup takes non-const
// pointers.
bool PhysEntitiesCollisionDisabled(const void* first, const void* second)
{
	return g_PhysicsPairHash && first && second &&
		   g_PhysicsPairHash->IsObjectPairInHash(const_cast<void*>(first), const_cast<void*>(second));
}

// The object is not used; the loop belongs to the entity, so several parts of one ragdoll share a
// single scrape sound.
void UpdateFrictionSound(C_BaseEntity* entity, IPhysicsObject*, const char* soundName, float volume)
{
	g_PhysicsCollisionEvents.UpdateFrictionSound(entity, soundName, volume);
}

void StopFrictionSound(C_BaseEntity* entity) { g_PhysicsCollisionEvents.StopFrictionSound(entity); }

float FrictionSoundVolume(const C_BaseEntity* entity) { return g_PhysicsCollisionEvents.FrictionVolume(entity); }


#pragma once
// The game's side of the physics engine's callbacks: which pairs collide, the
// collision record handed to the two entities, friction sounds, touches,
// water, penetration, and the queues that hold every reaction that would change
// the physics world until the engine's step is over.
#include <vector>

#include "brodel1/containers/utlvector.h"
#include "brodel1/math/vector.h"
#include "platform/engine/physics_engine.h"
#include "server/entity/ehandle.h"
#include "server/entry/takedamageinfo.h"

class CBaseEntity;
class CSoundPatch;

// The engine's collision record with what the game adds: the velocities
// before and after the collision and the two entities.
struct gamevcollisionevent_t : public vcollisionevent_t
{
	Vector preVelocity[2];
	Vector postVelocity[2];
	Vector preAngularVelocity[2];
	CBaseEntity* pEntities[2] = {nullptr, nullptr};

	void Init(const vcollisionevent_t& event)
	{
		static_cast<vcollisionevent_t&>(*this) = event;
		pEntities[0] = pEntities[1] = nullptr;
	}
	// The contact normal pointing away from object index.
	void GetSurfaceNormal(Vector& out, int index = 0) const;
	void GetContactPoint(Vector& out) const;
};

class CCollisionEvent final : public IPhysicsCollisionEvent,
							  public IPhysicsCollisionSolver,
							  public IPhysicsObjectEvent
{
public:
	// IPhysicsCollisionEvent
	void PreCollision(vcollisionevent_t* event) override;
	void PostCollision(vcollisionevent_t* event) override;
	void Friction(IPhysicsObject* object, float energy, int surfaceProps, int surfacePropsHit,
				  IPhysicsCollisionData* data) override;
	void StartTouch(IPhysicsObject* object1, IPhysicsObject* object2, IPhysicsCollisionData* data) override;
	void EndTouch(IPhysicsObject* object1, IPhysicsObject* object2, IPhysicsCollisionData* data) override;
	void FluidStartTouch(IPhysicsObject* object, IPhysicsFluidController* fluid) override;
	void FluidEndTouch(IPhysicsObject* object, IPhysicsFluidController* fluid) override;
	void PostSimulationFrame() override;
	void ObjectEnterTrigger(IPhysicsObject* triggerObject, IPhysicsObject* object) override;
	void ObjectLeaveTrigger(IPhysicsObject* triggerObject, IPhysicsObject* object) override;

	// IPhysicsCollisionSolver
	int ShouldCollide(IPhysicsObject* object0, IPhysicsObject* object1, void* gameData0, void* gameData1) override;
	int ShouldSolvePenetration(IPhysicsObject* object0, IPhysicsObject* object1, void* gameData0, void* gameData1,
							   float dt) override;
	bool ShouldFreezeObject(IPhysicsObject*) override { return true; }
	int AdditionalCollisionChecksThisTick(int currentChecksDone) override;

	// IPhysicsObjectEvent
	void ObjectWake(IPhysicsObject*) override {}
	void ObjectSleep(IPhysicsObject*) override {}

	// Game-facing.
	void AddDamageEvent(CBaseEntity* entity, const CTakeDamageInfo& info, IPhysicsObject* inflictorPhysics,
						bool restoreVelocity, const Vector& savedVelocity, const Vector& savedAngularVelocity);
	void AddImpulseEvent(IPhysicsObject* object, const Vector& force, const Vector& torque);
	void AddSetVelocityEvent(IPhysicsObject* object, const Vector& velocity);
	bool GetInflictorVelocity(IPhysicsObject* inflictor, Vector& velocity, Vector& angularVelocity) const;
	struct triggerevent_t
	{
		CBaseEntity* pTriggerEntity = nullptr;
		IPhysicsObject* pTriggerPhysics = nullptr;
		IPhysicsObject* pObject = nullptr;
	};
	void GetTriggerEvent(triggerevent_t* out, CBaseEntity* triggerEntity) const;
	void GetListOfPenetratingEntities(CBaseEntity* entity, CUtlVector<CBaseEntity*>& list) const;
	void AddFrictionSound(CBaseEntity* entity, IPhysicsObject* object, const char* soundName, float volume);
	void CleanupFrictionSounds(CBaseEntity* entity);

	// The physics hook's side.
	void BufferTouchEvents(bool enable) { m_bBufferTouchEvents = enable; }
	bool IsInCallback() const { return m_inCallback > 0; }
	// After a step: friction sounds, touches, penetration, fluids, impulses, velocities, damage.
	void FrameUpdate();
	void LevelShutdown();

	int PendingDamageEvents() const { return static_cast<int>(m_damageEvents.size()); }
	int PenetrationRecords() const { return static_cast<int>(m_penetrateEvents.size()); }
	int PenetrationState(int index) const { return m_penetrateEvents[index].collisionState; }

	// Penetration record states.
	enum
	{
		COLLSTATE_ENABLED = 0,
		COLLSTATE_TRYDISABLE = 1,
		COLLSTATE_TRYNPCSOLVER = 2,
		COLLSTATE_DISABLED = 3,
	};

private:
	struct CallbackScope;
	struct friction_t
	{
		CSoundPatch* patch = nullptr; // the looping scrape sound while it plays
		CBaseEntity* pObject = nullptr;
		float flLastUpdateTime = 0.0f;
		float flLastEffectTime = 0.0f;
	};
	// Holds handles: "physics_budget" leaves its steps' records for the next physics frame, and before
	// it the frame's delete-list cleanups free what was removed (a leaving client's player at once).
	struct touchevent_t
	{
		EHANDLE hEntity0;
		EHANDLE hEntity1;
		int touchType = 0; // 0 start, 1 end
		Vector endPoint;
		Vector normal;
	};
	// Holds handles: a record's TakeDamage may remove another record's victim at once.
	struct damageevent_t
	{
		EHANDLE hEntity;
		IPhysicsObject* pInflictorPhysics = nullptr;
		CTakeDamageInfo info;
		bool bRestoreVelocity = false;
	};
	struct inflictorstate_t
	{
		Vector savedVelocity;
		Vector savedAngularVelocity;
		IPhysicsObject* pInflictorPhysics = nullptr;
		float otherMassMax = 0.0f;
		int16_t nextIndex = -1;
		int16_t restored = 0;
	};
	struct penetrateevent_t
	{
		EHANDLE hEntity0;
		EHANDLE hEntity1;
		float startTime = 0.0f;
		float timeStamp = 0.0f;
		int collisionState = COLLSTATE_ENABLED;
	};
	struct fluidevent_t
	{
		EHANDLE hEntity;
		float impactTime = 0.0f;
	};
	struct velocityevent_t
	{
		IPhysicsObject* pObject = nullptr;
		Vector vecVelocity;
	};
	struct impulseevent_t
	{
		IPhysicsObject* pObject = nullptr;
		Vector vecCenterForce;
		Vector vecCenterTorque;
	};

	void AddTouchEvent(CBaseEntity* entity0, CBaseEntity* entity1, int touchType, const Vector& point,
					   const Vector& normal);
	void DispatchStartTouch(CBaseEntity* entity0, CBaseEntity* entity1, const Vector& point, const Vector& normal);
	void DispatchEndTouch(CBaseEntity* entity0, CBaseEntity* entity1);
	void TriggerTouch(IPhysicsObject* triggerObject, IPhysicsObject* object, bool start);
	void UpdateFrictionSounds();
	void UpdateTouchEvents();
	void UpdatePenetrateEvents();
	void UpdateFluidEvents();
	void UpdateImpulseEvents();
	void UpdateSetVelocityEvents();
	void UpdateDamageEvents();
	void RestoreDamageInflictorState(IPhysicsObject* inflictor);
	int FindDamageInflictor(IPhysicsObject* inflictor) const;
	void AddDamageInflictor(IPhysicsObject* inflictor, float otherMass, const Vector& savedVelocity,
							const Vector& savedAngularVelocity, bool addList);
	void RemovePenetrationRecord(int index);
	bool ShouldSplash(CBaseEntity* entity);
	void FluidImpact(IPhysicsObject* object, IPhysicsFluidController* fluid, bool entering);
	friction_t* FindFriction(CBaseEntity* entity);
	// Stops the slot's sound and frees the slot.
	static void ShutdownFriction(friction_t& slot);

	friction_t m_frictionSounds[8];
	gamevcollisionevent_t m_gameEvent;
	triggerevent_t m_currentTriggerEvent;
	std::vector<touchevent_t> m_touchEvents;
	std::vector<damageevent_t> m_damageEvents;
	std::vector<inflictorstate_t> m_damageInflictors;
	std::vector<penetrateevent_t> m_penetrateEvents;
	std::vector<fluidevent_t> m_fluidEvents;
	std::vector<impulseevent_t> m_impulseEvents;
	std::vector<velocityevent_t> m_setVelocityEvents;
	int m_inCallback = 0;
	bool m_bBufferTouchEvents = false;
};

extern CCollisionEvent g_Collisions;

// Queues impact damage for the entity of object index of a collision record;
// the other object is the inflictor, whose velocities may come back when the hit kills.
void PhysCallbackDamage(CBaseEntity* entity, const CTakeDamageInfo& info, gamevcollisionevent_t& event, int index);
void PhysCallbackImpulse(IPhysicsObject* object, const Vector& force, const Vector& torque);
// A force at a world point split into the push on the object's centre and the turn about it.
void PhysSplitForceAtPoint(IPhysicsObject* object, const Vector& force, const Vector& point, Vector& linear,
						   Vector& angular);
void PhysCallbackSetVelocity(IPhysicsObject* object, const Vector& velocity);
bool PhysShouldCollide(IPhysicsObject* object0, IPhysicsObject* object1);
bool PhysGetTriggerEvent(CCollisionEvent::triggerevent_t* out, CBaseEntity* triggerEntity);
void PhysGetListOfPenetratingEntities(CBaseEntity* entity, CUtlVector<CBaseEntity*>& list);

// Sounds and effects of collisions and scraping.
void PhysCollisionSound(CBaseEntity* entity, IPhysicsObject* object, int channel, int surfaceProps,
						int surfacePropsHit, float deltaTime, float speed);
void PhysCollisionScreenShake(gamevcollisionevent_t* event, int index);
void PhysCollisionDust(gamevcollisionevent_t* event, const struct surfacedata_t* hitSurface);
void PhysFrictionSound(CBaseEntity* entity, IPhysicsObject* object, const char* soundName, float volume);
void PhysCleanupFrictionSounds(CBaseEntity* entity);
void PhysBreakSound(CBaseEntity* entity, IPhysicsObject* object, const Vector& position);

#pragma once
// The entity members whose bodies both libraries share (the moves in
// shared/physics/entity_move.cpp and entity_fly.cpp, the touch links and data
// objects in entity_links.cpp and entity_dataobjects.cpp), declared once: each
// library's entity class spells them out with these macros inside its body.
// EntityClass is the library's entity.

// Movement primitives. PhysicsClipVelocity answers the blocked bits: 0x1 a floor,
// 0x2 a wall or step. GetActualGravity is "sv_gravity", scaled by the gravity scale
// unless that is 0. PhysicsCheckWater: currents push the base velocity; true when the
// entity is deeper than its feet. PhysicsCheckWaterTransition: entering liquid halves
// the fall with "BaseEntity.EnterWater"; leaving plays "BaseEntity.ExitWater".
#define QV_SHARED_ENTITY_MOVES                                                                                     \
	void PhysicsCheckSweep(const Vector& start, const Vector& delta, TraceResult& trace);                          \
	void PhysicsPushEntity(const Vector& push, TraceResult& trace);                                                \
	static int PhysicsClipVelocity(const Vector& in, const Vector& normal, Vector& out, float overbounce);         \
	void SimulateAngles(float time);                                                                               \
	void PhysicsAddHalfGravity(float step);                                                                        \
	void PhysicsAddGravityMove(Vector& move);                                                                      \
	float GetActualGravity() const;                                                                                \
	bool PhysicsCheckWater();                                                                                      \
	void PhysicsCheckWaterTransition();

// Touch links and data objects. PhysicsCheckUntouch ends the links that the entity's
// latest touch pass did not refresh; PhysicsRemoveAllTouchLinks drops every touch link
// of the entity (the others end their touches with it); GetTouchTrace is the trace of
// the touch being reported, for touch callbacks. Data objects are optional records by
// type, 0 to 31.
#define QV_SHARED_ENTITY_TOUCH_LINKS(EntityClass)                                                                  \
	void PhysicsCheckUntouch();                                                                                    \
	static void PhysicsRemoveTouchLink(EntityClass* owner, touchlink_t* link);                                     \
	static void PhysicsRemoveAllTouchLinks(EntityClass* entity);                                                   \
	static const TraceResult& GetTouchTrace();                                                                     \
	bool IsCurrentlyTouching() const;                                                                              \
	void* GetDataObject(int type) const;                                                                           \
	bool HasDataObjectType(int type) const                                                                         \
	{                                                                                                              \
		return type >= 0 && type < 32 && (m_nDataObjectMask & (1u << type)) != 0;                                 \
	}                                                                                                              \
	void AddDataKind(int type)                                                                                     \
	{                                                                                                              \
		if (type >= 0 && type < 32)                                                                                \
			m_nDataObjectMask |= 1u << type;                                                                       \
	}                                                                                                              \
	void RemoveDataKind(int type)                                                                                  \
	{                                                                                                              \
		if (type >= 0 && type < 32)                                                                                \
			m_nDataObjectMask &= ~(1u << type);                                                                    \
	}                                                                                                              \
	void* CreateDataObject(int type);                                                                              \
	void DestroyDataObject(int type);                                                                              \
	void DestroyAllDataObjects();

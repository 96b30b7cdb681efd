#pragma once

// How a collision property makes its surrounding box, the same kinds in both libraries.
enum SurroundKind
{
	SURROUND_OBB = 0,
	SURROUND_BEST_COLLISION = 1,
	SURROUND_HITBOXES = 2,
	SURROUND_SPECIFIED = 3,
	SURROUND_GAME_CODE = 4,
	SURROUND_ROTATION_EXPANDED = 5,
	SURROUND_OBB_NO_PHYSICS = 6,
};

// The engine's collideable face of a collision property, as both libraries'
// properties declare it: the owner, the box in collision space, the trigger and
// surrounding boxes in the world, the collision tests, model, placement, solid
// type and flags, group, and the root parent's transform. Each library's
// property spells it out with QV_COLLIDEABLE_FACE inside its body, over its own
// fields m_vecMins, m_vecMaxs, m_Solid and m_usSolidFlags; what the face answers
// differently per library (GetIClientUnknown) stays beside it.
#define QV_COLLIDEABLE_FACE                                                                                        \
	IHandleEntity* GetEntityHandle() override;                                                                     \
	const Vector& OBBMins() const override { return m_vecMins; }                                                   \
	const Vector& OBBMaxs() const override { return m_vecMaxs; }                                                   \
	void WorldSpaceTriggerBounds(Vector* worldMins, Vector* worldMaxs) const override;                             \
	bool TestCollision(const Ray& ray, unsigned int contentsMask, TraceResult& trace) override;                    \
	bool TestHitboxes(const Ray& ray, unsigned int contentsMask, TraceResult& trace) override;                     \
	int GetCollisionModelIndex() override;                                                                         \
	const model_t* GetCollisionModel() override;                                                                   \
	const Vector& GetCollisionOrigin() const override;                                                             \
	const QAngle& GetCollisionAngles() const override;                                                             \
	const Matrix3x4& CollisionToWorldTransform() const override;                                                   \
	int GetSolid() const override { return m_Solid; }                                                              \
	int GetSolidFlags() const override { return m_usSolidFlags; }                                                  \
	int GetCollisionGroup() const override;                                                                        \
	void WorldSpaceSurroundingBounds(Vector* worldMins, Vector* worldMaxs) override;                               \
	bool CanTouchTriggers() const override;                                                                        \
	const Matrix3x4* GetRootParentToWorldTransform() const override;

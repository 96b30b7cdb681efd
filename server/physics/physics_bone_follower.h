#pragma once
// Bone followers: invisible physics bodies that follow chosen bones of an
// animated entity, so that objects and players collide with its moving parts
// and traces hit them. Each forwards what happens to it to its owner.
#include <memory>
#include <vector>

#include "server/entity/baseentity.h"
#include "server/entity/sendprop.h"

class CBaseAnimating;
struct solid_t;

class CBoneFollower : public CBaseEntity
{
public:
	QV_CLASS(CBoneFollower, CBaseEntity);
	DATA_DECLARE();
	QV_SERVER_CLASS();

	// Creates a follower of the owner's model solid at that place; the entity
	// even when its physics object could not be made (it then has none).
	static CBoneFollower* Create(CBaseEntity* owner, const char* modelName, solid_t& solid, const Vector& position,
								 const QAngle& angles);
	// False when no physics object could be made.
	bool Init(CBaseEntity* owner, const char* modelName, solid_t& solid, const Vector& position, const QAngle& angles);
	void SetTraceData(int physicsBone, int hitGroup);

	bool TestCollision(const Ray& ray, unsigned int mask, TraceResult& trace) override;
	int UpdateTransmitState() override;
	int ObjectCaps() override;
	void TraceAttack(const CTakeDamageInfo& info, const Vector& direction, TraceResult* trace) override;
	void Use(CBaseEntity* activator, CBaseEntity* caller, UseMode useType, float value) override;
	void Touch(CBaseEntity* other) override;
	void VPhysicsUpdate(IPhysicsObject* physics) override;
	void VPhysicsShadowCollision(int index, gamevcollisionevent_t* event) override;
	void VPhysicsCollision(int index, gamevcollisionevent_t* event) override;
	void VPhysicsFriction(IPhysicsObject* object, float energy, int surfaceProps, int surfacePropsHit) override;
	void DrawDebugGeometryOverlays() override;

	int m_modelIndex = 0;
	int m_solidIndex = 0;
	int m_physicsBone = 0;
	int m_hitGroup = 0;
};

struct physfollower_t
{
	int boneIndex = -1;
	CHandle<CBoneFollower> hFollower;
};

// Kept inside the owning entity: creates, moves and destroys its followers.
class CBoneFollowerManager
{
public:
	CBoneFollowerManager();
	~CBoneFollowerManager();

	void InitBoneFollowers(CBaseEntity* owner, int count, const char** boneNames);
	void AddBoneFollower(CBaseEntity* owner, const char* boneName);
	// Drives every live follower to its bone's current place.
	void UpdateBoneFollowers();
	void DestroyBoneFollowers();
	// The record, or null outside 0..count-1.
	physfollower_t* GetBoneFollower(int index);
	int GetNumBoneFollowers() const { return m_iNumBones; }

private:
	bool CreatePhysicsFollower(physfollower_t& follow, const char* boneName);

	CHandle<CBaseAnimating> m_hOuter;
	int m_iNumBones = 0;
	std::vector<physfollower_t> m_physBones;
};

// Gives the owner one follower for each bone its model's "bone_followers" section names (making the manager when
// needed); false when the model has no such section.
bool AddModelBoneFollowers(CBaseAnimating* owner, std::unique_ptr<CBoneFollowerManager>& manager);

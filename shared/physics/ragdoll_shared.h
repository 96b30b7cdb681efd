#pragma once
// A ragdoll: one physics object per simulated bone of a model, joined to its
// parent piece by a ragdoll joint, all joints in one constraint group. Built
// from the model's collision key text ("solid", "ragdollconstraint",
// "collisionrules", "animatedfriction" blocks), posed at the bones it is given.
#include "brodel1/math/vector.h"

class IHandleEntity;
class IPhysicsConstraint;
class IPhysicsConstraintGroup;
class IPhysicsEnvironment;
class IPhysicsObject;
struct Matrix3x4;
struct StudioHdr;
struct PhysModelCollide_t;

constexpr int RAGDOLL_ELEMENT_LIMIT = 24;

struct ragdollpiece_t
{
	Vector originParentSpace; // from the reference pose
	IPhysicsObject* pObject = nullptr;
	IPhysicsConstraint* pConstraint = nullptr;
	int parentIndex = -1;
};

struct ragdollbody_t
{
	int listCount = 0;
	IPhysicsConstraintGroup* pGroup = nullptr;
	ragdollpiece_t list[RAGDOLL_ELEMENT_LIMIT];
	int boneIndex[RAGDOLL_ELEMENT_LIMIT] = {};
	// From "animatedfriction"; read by the client alone.
	float m_flAnimFrictionTimeIn = 0.0f;
	float m_flAnimFrictionTimeOut = 0.0f;
	float m_flAnimFrictionTimeHold = 0.0f;
	int m_iAnimFrictionMin = 0;
	int m_iAnimFrictionMax = 0;
};

struct ragdollbuildparams_t
{
	void* pGameData = nullptr; // the entity that owns the objects
	PhysModelCollide_t* pCollide = nullptr;
	const StudioHdr* pStudioHdr = nullptr;
	int modelIndex = 0;
	Vector forcePosition;
	Vector forceVector;
	int forceBoneIndex = -1; // a piece index
	const Matrix3x4* pPrevBones = nullptr;
	const Matrix3x4* pCurrentBones = nullptr;
	float boneDt = 0.0f;
	float jointFrictionScale = 1.0f;
};

// Objects and joints only: nothing pushed, nothing moving, nothing switched on. One builder for both
// libraries, so a free function, not a member of the server's ragdoll prop (its messages keep that name).
void CreateRagdollObjects(IPhysicsEnvironment* environment, ragdollbody_t& ragdoll, const ragdollbuildparams_t& params);
// Objects and joints, the push and the animation's motion; false when no piece was built.
bool Ragdoll_Build(ragdollbody_t& ragdoll, const ragdollbuildparams_t& params, IPhysicsEnvironment* environment);
// Joins the elements of a ragdoll read back from a saved game again where the save did not, from
// the model's collision text: a group when it has none, a joint for every element that has none.
void Ragdoll_RestoreJoints(ragdollbody_t& ragdoll, const ragdollbuildparams_t& params, IPhysicsEnvironment* environment);
void Ragdoll_Enable(ragdollbody_t& ragdoll, PhysModelCollide_t* collide, int modelIndex, bool forceWake);
void Ragdoll_SetupSelfCollisions(ragdollbody_t& ragdoll, PhysModelCollide_t* collide, int modelIndex);
void Ragdoll_AddAnimationMotion(ragdollbody_t& ragdoll, const Matrix3x4* prevBones, const Matrix3x4* currentBones,
								float dt);
// Writes the bone matrix of the piece's bone into bones; false for a piece without a bone.
bool Ragdoll_PieceBoneMatrix(const ragdollbody_t& ragdoll, Matrix3x4* bones, int piece);
bool Ragdoll_AllAsleep(const ragdollbody_t& ragdoll);
// Widens mins and maxs, which start at origin, over every piece's world bounds.
void ComputeRagdollBounds(const ragdollbody_t& ragdoll, const Vector& origin, Vector& mins, Vector& maxs);
// Puts back pieces pulled off their parents through another entity's object.
void Ragdoll_FixSeparatedPieces(ragdollbody_t& ragdoll, const IHandleEntity* owner);
void Ragdoll_Release(ragdollbody_t& ragdoll);
// The bone of each "solid" block of the collision text whose index fits the set, in order, at most
// RAGDOLL_ELEMENT_LIMIT (-1 for a name that is no bone); the number written.
int CollectRagdollSolidBones(int* boneIndices, const StudioHdr* header, const PhysModelCollide_t* collide);
// The five "animatedfriction" settings again, for a ragdoll restored without them; nothing
// without a collide.
// The "animatedfriction" settings of the model's collision text again (they are not saved).
void ReadRagdollAnimatedFriction(IPhysicsEnvironment* environment, ragdollbody_t& ragdoll, int modelIndex);

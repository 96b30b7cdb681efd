#include "shared/physics/ragdoll_shared.h"

#include <cmath>
#include <cstdio>
#include <cstdlib>
#include <cstring>

#include "brodel1/math/collision.h"
#include "brodel1/math/mathlib.h"
#include "brodel1/studio/studio.h"
#include "physics_binding.h"
#include "platform/brodel0/dbg.h"
#include "platform/engine/modelinfo.h"
#include "platform/engine/physics_engine.h"
#include "platform/quenlib/qstrings.h"
#include "shared/animation/bone_setup.h"
#include "shared/physics/physics_setup.h"

namespace
{
// Self-collision rules of one model: "selfcollisions" turns them all off, each
// "collisionpair" "a,b" lets two pieces collide.
class CRagdollCollisionRules final : public IVPhysicsKeyHandler
{
public:
	CRagdollCollisionRules(IPhysicsCollisionSet* set, int pieceCount) : m_ruleSet(set), m_pieceCount(pieceCount) {}
	void ParseKeyValue(void*, const char* key, const char* value) override
	{
		if (!Q_strcasecmp(key, "selfcollisions"))
		{
			m_selfCollisionsOn = false;
			return;
		}
		if (Q_strcasecmp(key, "collisionpair") || !m_selfCollisionsOn || !m_ruleSet)
			return;
		// The text before the first comma, then the text after it up to the next;
		// a missing or empty number reads as 0.
		char token[256];
		Q_strncpy(token, value, sizeof(token));
		char* rest = std::strchr(token, ',');
		if (rest)
		{
			*rest++ = 0;
			if (char* end = std::strchr(rest, ','))
				*end = 0;
		}
		int a = atoi(token);
		int b = rest ? atoi(rest) : 0;
		// A pair naming a piece outside the set would mark someone else's memory.
		if (a < 0 || b < 0 || a >= m_pieceCount || b >= m_pieceCount)
		{
			DevWarning("ragdoll collision pair %d,%d names a piece outside 0..%d\n", a, b, m_pieceCount - 1);
			return;
		}
		m_ruleSet->EnableCollisions(a, b);
	}
	void SetDefaults(void*) override {}

	IPhysicsCollisionSet* m_ruleSet;
	int m_pieceCount;
	bool m_selfCollisionsOn = true;
};

class CRagdollAnimatedFriction final : public IVPhysicsKeyHandler
{
public:
	explicit CRagdollAnimatedFriction(ragdollbody_t* ragdoll) : m_body(ragdoll) {}
	void ParseKeyValue(void*, const char* key, const char* value) override
	{
		if (!Q_strcasecmp(key, "animfrictionmin"))
			m_body->m_iAnimFrictionMin = atoi(value);
		else if (!Q_strcasecmp(key, "animfrictionmax"))
			m_body->m_iAnimFrictionMax = atoi(value);
		else if (!Q_strcasecmp(key, "animfrictiontimein"))
			m_body->m_flAnimFrictionTimeIn = Seconds(value);
		else if (!Q_strcasecmp(key, "animfrictiontimeout"))
			m_body->m_flAnimFrictionTimeOut = Seconds(value);
		else if (!Q_strcasecmp(key, "animfrictiontimehold"))
			m_body->m_flAnimFrictionTimeHold = Seconds(value);
	}
	void SetDefaults(void*) override {}

	// A time the ramp can count with: text that reads as no finite number is none.
	static float Seconds(const char* value)
	{
		const float seconds = static_cast<float>(atof(value));
		return std::isfinite(seconds) ? seconds : 0.0f;
	}

	ragdollbody_t* m_body;
};

const char* ModelName(const StudioHdr* header)
{
	const char* name = header ? StudioHeader_ModelName(header) : nullptr;
	return name ? name : "";
}

void MatrixFromObject(const IPhysicsObject* object, Matrix3x4& out) { object->GetPositionMatrix(&out); }

void ParseConstraint(IPhysicsKeyParser* parser, ragdollbody_t& ragdoll, const ragdollbuildparams_t& params,
					 IPhysicsEnvironment* environment)
{
	constraint_ragdollparams_t constraint;
	parser->ParseRagdollConstraint(&constraint, nullptr);
	const int parent = constraint.parentIndex, child = constraint.childIndex;
	// Indices are into the pieces built so far: anything else would join objects
	// that do not exist or write past the list.
	if (parent == child || parent >= ragdoll.listCount || child >= ragdoll.listCount)
	{
		DevMsg(1, "Bogus constraint on ragdoll %s\n", ModelName(params.pStudioHdr));
		return;
	}
	if (parent < 0 || child < 0)
		return;
	ragdollpiece_t& piece = ragdoll.list[child];
	// One joint to a parent: a second block for the same element would leave the first unowned.
	if (piece.pConstraint)
		return;
	piece.parentIndex = parent;
	if (params.jointFrictionScale > 0.0f)
	{
		for (constraint_axislimit_t& axis : constraint.axes)
			axis.torque *= params.jointFrictionScale;
	}
	Matrix3x4 childToParent;
	StudioHdr_BoneRelativeTransform(params.pStudioHdr, ragdoll.boneIndex[child], ragdoll.boneIndex[parent],
									childToParent);
	MatrixGetColumn(childToParent, 3, piece.originParentSpace);
	// The child is the joint's reference, framed by itself; the parent holds it at the child's reference pose.
	Matrix3x4 identity;
	MatrixSetIdentity(identity);
	std::memcpy(constraint.constraintToReference, identity.m_flMatVal, sizeof(constraint.constraintToReference));
	std::memcpy(constraint.constraintToAttached, childToParent.m_flMatVal, sizeof(constraint.constraintToAttached));
	piece.pConstraint =
		environment->CreateRagdollConstraint(piece.pObject, ragdoll.list[parent].pObject, ragdoll.pGroup, constraint);
}

void ParseSolidPiece(IPhysicsKeyParser* parser, ragdollbody_t& ragdoll, const ragdollbuildparams_t& params,
					 IPhysicsEnvironment* environment)
{
	solid_t solid;
	parser->ParseSolid(&solid, &g_SolidSetDefaults);
	const PhysModelCollide_t* collide = params.pCollide;
	// More blocks than the list holds (the solid count is checked, not the blocks) stop here.
	if (solid.index < 0 || solid.index >= collide->solidCount || ragdoll.listCount >= RAGDOLL_ELEMENT_LIMIT)
		return;
	const int piece = ragdoll.listCount;
	const int bone = StudioHdr_FindBone(params.pStudioHdr, solid.name);
	ragdoll.boneIndex[piece] = bone;
	if (bone < 0)
	{
		Msg("CRagdollProp::CreateObjects:  Couldn't Lookup Bone %s\n", solid.name);
		return;
	}
	solid.params.pGameData = params.pGameData;
	solid.params.pName = ModelName(params.pStudioHdr);
	solid.params.rotInertiaLimit = 0.1f;
	IPhysicsSurfaceTable* surfaces = SharedSurfaceProps();
	int surface = surfaces ? surfaces->GetSurfaceIndex(solid.surfaceprop) : -1;
	if (surface < 0 && surfaces)
		surface = surfaces->GetSurfaceIndex("default");
	IPhysicsObject* object =
		environment->CreatePolyObject(collide->solids[solid.index], surface, vec3_origin, vec3_angle, &solid.params);
	if (!object)
		return;
	if (params.pCurrentBones)
		object->SetPositionMatrix(params.pCurrentBones[bone], true);
	ragdollpiece_t& entry = ragdoll.list[piece];
	entry.pObject = object;
	entry.parentIndex = -1;
	object->SetGameIndex(static_cast<uint16_t>(piece));
	++ragdoll.listCount;
}
} // namespace

namespace
{
IPhysicsConstraintGroup* CreateRagdollGroup(IPhysicsEnvironment* environment)
{
	constraint_groupparams_t group;
	group.additionalIterations = 0;
	group.minErrorTicks = 15;
	group.errorTolerance = 3.0f;
	return environment->CreateConstraintGroup(group);
}
} // namespace

void Ragdoll_RestoreJoints(ragdollbody_t& ragdoll, const ragdollbuildparams_t& params, IPhysicsEnvironment* environment)
{
	const PhysModelCollide_t* collide = params.pCollide;
	if (!environment || !collide || ragdoll.listCount < 1 || !SharedPhysicsCollision())
		return;
	if (!ragdoll.pGroup)
		ragdoll.pGroup = CreateRagdollGroup(environment);
	IPhysicsKeyParser* parser = SharedPhysicsCollision()->VPhysicsKeyParserCreate(collide->pKeyValues);
	while (!parser->Finished())
	{
		if (!Q_strcasecmp(parser->GetCurrentBlockName(), "ragdollconstraint"))
			ParseConstraint(parser, ragdoll, params, environment);
		else
			parser->SkipBlock();
	}
	SharedPhysicsCollision()->VPhysicsKeyParserDestroy(parser);
}

void CreateRagdollObjects(IPhysicsEnvironment* environment, ragdollbody_t& ragdoll, const ragdollbuildparams_t& params)
{
	// Cleared whole: every element zero, its parent index too; building fills the ones in use.
	ragdoll = ragdollbody_t();
	for (ragdollpiece_t& element : ragdoll.list)
		element.parentIndex = 0;
	PhysModelCollide_t* collide = params.pCollide;
	if (!environment || !collide || collide->solidCount > RAGDOLL_ELEMENT_LIMIT || !SharedPhysicsCollision())
		return;
	IPhysicsKeyParser* parser = SharedPhysicsCollision()->VPhysicsKeyParserCreate(collide->pKeyValues);
	ragdoll.pGroup = CreateRagdollGroup(environment);
	while (!parser->Finished())
	{
		const char* block = parser->GetCurrentBlockName();
		if (!Q_strcasecmp(block, "solid"))
			ParseSolidPiece(parser, ragdoll, params, environment);
		else if (!Q_strcasecmp(block, "ragdollconstraint"))
			ParseConstraint(parser, ragdoll, params, environment);
		else if (!Q_strcasecmp(block, "collisionrules"))
		{
			IPhysics* engine = SharedPhysicsEngine();
			IPhysicsCollisionSet* set =
				engine
					? engine->FindOrCreateCollisionSet(static_cast<unsigned int>(params.modelIndex), ragdoll.listCount)
					: nullptr;
			CRagdollCollisionRules rules(set, ragdoll.listCount);
			parser->ParseCustom(nullptr, &rules);
		}
		else if (!Q_strcasecmp(block, "animatedfriction"))
		{
			CRagdollAnimatedFriction friction(&ragdoll);
			parser->ParseCustom(&ragdoll, &friction);
		}
		else
			parser->SkipBlock();
	}
	SharedPhysicsCollision()->VPhysicsKeyParserDestroy(parser);
}

bool Ragdoll_Build(ragdollbody_t& ragdoll, const ragdollbuildparams_t& params, IPhysicsEnvironment* environment)
{
	CreateRagdollObjects(environment, ragdoll, params);
	if (ragdoll.listCount == 0)
		return false;
	float totalMass = 0.0f;
	for (int i = 0; i < ragdoll.listCount; ++i)
		totalMass += ragdoll.list[i].pObject->GetMass();
	if (totalMass < 1.0f)
		totalMass = 1.0f;
	Vector forcePosition = params.forcePosition;
	const int forceBone = params.forceBoneIndex;
	if (forceBone >= 0 && forceBone < ragdoll.listCount)
	{
		IPhysicsObject* object = ragdoll.list[forceBone].pObject;
		object->ApplyForceCenter(params.forceVector);
		object->GetPosition(&forcePosition, nullptr);
	}
	if (forcePosition != vec3_origin)
	{
		for (int i = 0; i < ragdoll.listCount; ++i)
		{
			IPhysicsObject* object = ragdoll.list[i].pObject;
			object->SetGameFlags(object->GetGameFlags() | 0x08);
			if (i == forceBone)
				continue;
			object->ApplyForceOffset(params.forceVector * (object->GetMass() / totalMass), forcePosition);
		}
	}
	if (params.pPrevBones && params.pCurrentBones)
		Ragdoll_AddAnimationMotion(ragdoll, params.pPrevBones, params.pCurrentBones, params.boneDt);
	return true;
}

void Ragdoll_AddAnimationMotion(ragdollbody_t& ragdoll, const Matrix3x4* prevBones, const Matrix3x4* currentBones,
								float dt)
{
	for (int i = 0; i < ragdoll.listCount; ++i)
	{
		const int bone = ragdoll.boneIndex[i];
		IPhysicsObject* object = ragdoll.list[i].pObject;
		if (bone < 0 || !object)
			continue;
		Vector velocity, angular;
		ComputeTransformVelocity(prevBones[bone], currentBones[bone], dt, velocity, angular);
		// Into the bone's frame, then out through the object's own, which the bone pose placed.
		Vector localVelocity, localAngular;
		MatrixInverseRotateVector(velocity, currentBones[bone], localVelocity);
		MatrixInverseRotateVector(angular, currentBones[bone], localAngular);
		object->LocalToWorldVector(&velocity, localVelocity);
		object->LocalToWorldVector(&angular, localAngular);
		object->AddVelocity(&velocity, &angular);
	}
}

void Ragdoll_SetupSelfCollisions(ragdollbody_t& ragdoll, PhysModelCollide_t* collide, int modelIndex)
{
	if (!collide || !SharedPhysicsEngine() || !SharedPhysicsCollision())
		return;
	if (SharedPhysicsEngine()->FindCollisionSet(static_cast<unsigned int>(modelIndex)))
		return;
	IPhysicsCollisionSet* set =
		SharedPhysicsEngine()->FindOrCreateCollisionSet(static_cast<unsigned int>(modelIndex), ragdoll.listCount);
	if (!set)
		return;
	bool anyRules = false;
	IPhysicsKeyParser* parser = SharedPhysicsCollision()->VPhysicsKeyParserCreate(collide->pKeyValues);
	while (!parser->Finished())
	{
		if (!Q_strcasecmp(parser->GetCurrentBlockName(), "collisionrules"))
		{
			anyRules = true;
			CRagdollCollisionRules rules(set, ragdoll.listCount);
			parser->ParseCustom(nullptr, &rules);
		}
		else
			parser->SkipBlock();
	}
	SharedPhysicsCollision()->VPhysicsKeyParserDestroy(parser);
	if (anyRules)
		return;
	for (int i = 0; i < ragdoll.listCount; ++i)
	{
		for (int j = i + 1; j < ragdoll.listCount; ++j)
			set->EnableCollisions(i, j);
	}
	for (int i = 0; i < ragdoll.listCount; ++i)
	{
		if (ragdoll.list[i].parentIndex >= 0)
			set->DisableCollisions(i, ragdoll.list[i].parentIndex);
	}
}

void Ragdoll_Enable(ragdollbody_t& ragdoll, PhysModelCollide_t* collide, int modelIndex, bool forceWake)
{
	Ragdoll_SetupSelfCollisions(ragdoll, collide, modelIndex);
	for (int i = 0; i < ragdoll.listCount; ++i)
	{
		IPhysicsObject* object = ragdoll.list[i].pObject;
		object->SetGameIndex(static_cast<uint16_t>(i));
		object->SetGameFlags(object->GetGameFlags() | 0x10);
		SharedSwitchOnRagdollElement(object);
		if (forceWake)
			object->Wake();
	}
	if (ragdoll.pGroup)
	{
		ragdoll.pGroup->Activate();
		for (int i = 0; SharedRagdollGroupWakesElements() && i < ragdoll.listCount; ++i)
			ragdoll.list[i].pObject->Wake();
	}
}

bool Ragdoll_PieceBoneMatrix(const ragdollbody_t& ragdoll, Matrix3x4* bones, int piece)
{
	if (piece < 0 || piece >= ragdoll.listCount)
		return false;
	const int bone = ragdoll.boneIndex[piece];
	const ragdollpiece_t& entry = ragdoll.list[piece];
	if (bone < 0 || !entry.pObject)
		return false;
	MatrixFromObject(entry.pObject, bones[bone]);
	if (entry.parentIndex >= 0)
	{
		const int parentBone = ragdoll.boneIndex[entry.parentIndex];
		Vector position;
		MatrixTransformPoint(entry.originParentSpace, bones[parentBone], position);
		MatrixSetColumn(position, 3, bones[bone]);
	}
	return true;
}

bool Ragdoll_AllAsleep(const ragdollbody_t& ragdoll)
{
	for (int i = 0; i < ragdoll.listCount; ++i)
	{
		if (ragdoll.list[i].pObject && !ragdoll.list[i].pObject->IsAsleep())
			return false;
	}
	return true;
}

void ComputeRagdollBounds(const ragdollbody_t& ragdoll, const Vector& origin, Vector& mins, Vector& maxs)
{
	mins = origin;
	maxs = origin;
	IPhysicsShapes* collision = SharedPhysicsCollision();
	if (!collision)
		return;
	for (int i = 0; i < ragdoll.listCount; ++i)
	{
		const IPhysicsObject* object = ragdoll.list[i].pObject;
		if (!object)
			continue;
		Vector position, pieceMins, pieceMaxs;
		QAngle angles;
		object->GetPosition(&position, &angles);
		collision->CollideGetAABB(&pieceMins, &pieceMaxs, object->GetCollide(), position, angles);
		for (int axis = 0; axis < 3; ++axis)
		{
			mins[axis] = pieceMins[axis] < mins[axis] ? pieceMins[axis] : mins[axis];
			maxs[axis] = pieceMaxs[axis] > maxs[axis] ? pieceMaxs[axis] : maxs[axis];
		}
	}
}

void Ragdoll_FixSeparatedPieces(ragdollbody_t& ragdoll, const IHandleEntity* owner)
{
	long flags = 1;
	bool moved = false;
	for (int i = 0; i < ragdoll.listCount; ++i)
	{
		ragdollpiece_t& piece = ragdoll.list[i];
		if (!piece.pConstraint || piece.parentIndex < 0 || !piece.pObject)
			continue;
		IPhysicsObject* parent = ragdoll.list[piece.parentIndex].pObject;
		Vector child, target;
		piece.pObject->GetPosition(&child, nullptr);
		parent->LocalToWorld(&target, piece.originParentSpace);
		flags |= 2;
		if ((target - child).LengthSqr() <= 1.0f)
			continue;
		// Pulled off through something that belongs to another entity?
		if (!PhysHasContactWithOtherInDirection(piece.pObject, target - child))
			continue;
		flags |= 4;
		if (RagdollRayBlocked(target, child, owner))
		{
			Matrix3x4 placement;
			piece.pObject->GetPositionMatrix(&placement);
			MatrixSetColumn(target, 3, placement);
			piece.pObject->SetPositionMatrix(placement, true);
			flags |= 8;
			moved = true;
		}
	}
	if ((!moved || ragdoll.listCount == 0) && ragdoll.pGroup)
		ragdoll.pGroup->ClearErrorState();
	DevMsg(2, "Ragdoll separation flags: %04lx (%d)\n", flags, RagdollTickCount());
}

int CollectRagdollSolidBones(int* boneIndices, const StudioHdr* header, const PhysModelCollide_t* collide)
{
	if (!collide || !SharedPhysicsCollision())
		return 0;
	int count = 0;
	IPhysicsKeyParser* parser = SharedPhysicsCollision()->VPhysicsKeyParserCreate(collide->pKeyValues);
	while (!parser->Finished())
	{
		if (Q_strcasecmp(parser->GetCurrentBlockName(), "solid"))
		{
			parser->SkipBlock();
			continue;
		}
		solid_t solid;
		parser->ParseSolid(&solid, nullptr);
		if (solid.index >= 0 && solid.index < collide->solidCount && count < RAGDOLL_ELEMENT_LIMIT)
			boneIndices[count++] = StudioHdr_FindBone(header, solid.name);
	}
	SharedPhysicsCollision()->VPhysicsKeyParserDestroy(parser);
	return count;
}

void ReadRagdollAnimatedFriction(IPhysicsEnvironment*, ragdollbody_t& ragdoll, int modelIndex)
{
	PhysModelCollide_t* collide = modelinfo ? modelinfo->GetVCollide(modelIndex) : nullptr;
	if (!collide || !SharedPhysicsCollision())
		return;
	IPhysicsKeyParser* parser = SharedPhysicsCollision()->VPhysicsKeyParserCreate(collide->pKeyValues);
	while (!parser->Finished())
	{
		if (!Q_strcasecmp(parser->GetCurrentBlockName(), "animatedfriction"))
		{
			CRagdollAnimatedFriction friction(&ragdoll);
			parser->ParseCustom(&ragdoll, &friction);
		}
		else
			parser->SkipBlock();
	}
	SharedPhysicsCollision()->VPhysicsKeyParserDestroy(parser);
}

void Ragdoll_Release(ragdollbody_t& ragdoll)
{
	IPhysicsEnvironment* environment = SharedPhysicsEnvironment();
	for (int i = 0; i < ragdoll.listCount; ++i)
	{
		if (ragdoll.list[i].pConstraint && environment)
			environment->DestroyConstraint(ragdoll.list[i].pConstraint);
		ragdoll.list[i].pConstraint = nullptr;
	}
	for (int i = 0; i < ragdoll.listCount; ++i)
	{
		if (ragdoll.list[i].pObject && environment)
			environment->DestroyObject(ragdoll.list[i].pObject);
		ragdoll.list[i].pObject = nullptr;
	}
	if (ragdoll.pGroup && environment)
		environment->DestroyConstraintGroup(ragdoll.pGroup);
	ragdoll.pGroup = nullptr;
	ragdoll.listCount = 0;
}

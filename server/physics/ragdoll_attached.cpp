// Attached ragdolls: one piece pinned to a carrier object by an extra ragdoll
// joint, heavily damped, following the carrier's entity until asked to let go.
#include "brodel1/math/mathlib.h"
#include "platform/engine/globalvars.h"
#include "platform/engine/modelinfo.h"
#include "platform/engine/physics_engine.h"
#include "server/entity/sendprop.h"
#include "server/entry/engine_interfaces.h"
#include "server/entry/entityfactory.h"
#include "server/physics/physics_hook.h"
#include "server/physics/ragdoll_prop.h"
#include "shared/animation/bone_setup.h"
#include "shared/entity/entity_consts.h"
#include "shared/physics/physics_saverestore.h"

namespace
{
constexpr int kBoneUsedByAnything = 0x7FF00;
constexpr int kColGroupDebris = 1;

void ScaleDamping(const ragdollbody_t& ragdoll, float scale)
{
	for (int i = 0; i < ragdoll.listCount; ++i)
	{
		float speed = 0.0f, rot = 0.0f;
		ragdoll.list[i].pObject->GetDamping(&speed, &rot);
		speed *= scale;
		rot *= scale;
		ragdoll.list[i].pObject->SetDamping(&speed, &rot);
	}
}

void CopyMatrix(const Matrix3x4& in, float out[3][4])
{
	for (int r = 0; r < 3; ++r)
		for (int c = 0; c < 4; ++c)
			out[r][c] = in[r][c];
}
} // namespace

DATA_BEGIN(CRagdollPropAttached)
DATA_FIELD(m_boneIndexAttached, FIELD_INTEGER)
DATA_FIELD(m_ragdollAttachedObjectIndex, FIELD_INTEGER)
DATA_FIELD(m_attachmentPointBoneSpace, FIELD_VECTOR)
DATA_FIELD(m_attachmentPointRagdollSpace, FIELD_VECTOR)
DATA_FIELD(m_bShouldDetach, FIELD_BOOLEAN)
DATA_CUSTOM_FIELD(m_pAttachConstraint, GetPhysObjSaveRestoreOps(PIID_IPHYSICSCONSTRAINT))
DATA_END()

EXTERN_SEND_TABLE(DT_Ragdoll);

QV_SERVER_CLASS_IMPL(CRagdollPropAttached, DT_Ragdoll_Attached)
SEND_TABLE_BEGIN(CRagdollPropAttached, DT_Ragdoll_Attached)
SendPropDataTable("baseclass", 0, &REFERENCE_SEND_TABLE(DT_Ragdoll)),
	SendPropInt(SEND_MEMBER(m_boneIndexAttached), 7, PROPF_UNSIGNED),
	SendPropInt(SEND_MEMBER(m_ragdollAttachedObjectIndex), 5, PROPF_UNSIGNED),
	SendPropVector(SEND_MEMBER(m_attachmentPointBoneSpace), -1, PROPF_COORD),
	SendPropVector(SEND_MEMBER(m_attachmentPointRagdollSpace), -1, PROPF_COORD),
SEND_TABLE_END()

QV_ENTITY_FACTORY(prop_ragdoll_attached, CRagdollPropAttached);

// The pointer is null if UpdateOnRemove has already run, so the joint is destroyed once whichever
// of the two comes first.
CRagdollPropAttached::~CRagdollPropAttached()
{
	if (m_pAttachConstraint && physenv)
		physenv->DestroyConstraint(m_pAttachConstraint);
	m_pAttachConstraint = nullptr;
}

void CRagdollPropAttached::UpdateOnRemove()
{
	if (m_pAttachConstraint && physenv)
		physenv->DestroyConstraint(m_pAttachConstraint);
	m_pAttachConstraint = nullptr;
	BaseClass::UpdateOnRemove();
}

// Builds the ragdoll, then describes one upright world frame in the spaces of both the chosen
// piece and the carrier; the joint holds those two descriptions together.
void CRagdollPropAttached::Attach(const Vector& forceVector, int forceBone, int collisionGroup,
								  IPhysicsObject* carrier, CBaseEntity* follow, int rootBone,
								  const Vector& boneLocalAttach, int carrierBone, const Vector& worldAttach,
								  const Matrix3x4* bones)
{
	BuildRagdoll(forceVector, forceBone, vec3_origin, bones, bones, 0.1f, collisionGroup, false);
	// Piece 0 stands in when rootBone is below 1 or no piece has that bone. With piece bones 0, 4
	// and 9, rootBone 9 picks piece 2 and rootBone 5 stays at piece 0.
	int piece = 0;
	if (rootBone >= 1)
	{
		for (int i = 0; i < m_ragdoll.listCount; ++i)
		{
			if (m_ragdoll.boneIndex[i] == rootBone)
				piece = i;
		}
	}
	// Leaving here keeps the ragdoll built but free: no joint, no parent and no raised damping.
	if (m_ragdoll.listCount == 0 || !carrier || !physenv)
		return;
	IPhysicsObject* attached = m_ragdoll.list[piece].pObject;
	Vector ragdollSpace, carrierWorld;
	// The two points go opposite ways: worldAttach is taken into the piece's space, and the
	// carrier's local point out into the world.
	attached->WorldToLocal(&ragdollSpace, worldAttach);
	carrier->LocalToWorld(&carrierWorld, boneLocalAttach);
	Matrix3x4 frame, pieceMatrix, carrierMatrix, inverse, inPiece, inCarrier;
	// Only the followed entity's yaw is used, so the frame stays upright however that entity is
	// pitched or rolled; without an entity to follow the yaw is 0.
	AnglesToMatrixWithPosition(QAngle(0, follow ? follow->GetAbsAngles().y : 0.0f, 0), carrierWorld, frame);
	attached->GetPositionMatrix(&pieceMatrix);
	carrier->GetPositionMatrix(&carrierMatrix);
	// The inverse of a body's matrix times the world frame gives the frame in that body's space.
	// The variable is reused for the carrier below, so the piece's product has to be taken first.
	MatrixInvertRigid(pieceMatrix, inverse);
	ConcatTransforms(inverse, frame, inPiece);
	// The piece-space point goes into the piece's frame: in the carrier's it would pin the body off the carrier.
	MatrixSetColumn(ragdollSpace, 3, inPiece);
	MatrixInvertRigid(carrierMatrix, inverse);
	// The carrier's frame keeps its own translation, which comes back to boneLocalAttach because
	// carrierWorld was made from that point.
	ConcatTransforms(inverse, frame, inCarrier);

	constraint_ragdollparams_t joint;
	joint.axes[0] = {-2.0f, 2.0f, 0.0f, 20.0f};
	joint.axes[1] = {0.0f, 0.0f, 0.0f, 0.0f};
	joint.axes[2] = {-15.0f, 15.0f, 0.0f, 20.0f};
	joint.constraint.bodyMassScale[1] = 50.0f;
	// The piece is the reference body and the carrier the attached one, in the same order as the
	// bodies are passed to CreateRagdollConstraint; change one and the other must follow.
	CopyMatrix(inPiece, joint.constraintToReference);
	CopyMatrix(inCarrier, joint.constraintToAttached);
	PhysDisableEntityCollisions(carrier, m_ragdoll.list[0].pObject);
	m_pAttachConstraint = physenv->CreateRagdollConstraint(attached, carrier, m_ragdoll.pGroup, joint);

	SetParent(follow);
	SetOwnerEntity(follow);
	PhysModelCollide_t* collide = modelinfo ? modelinfo->GetVCollide(GetModelIndex()) : nullptr;
	Ragdoll_Enable(m_ragdoll, collide, GetModelIndex(), true);
	ScaleDamping(m_ragdoll, 50.0f);

	// These are the values the send table carries, in 7 and 5 unsigned bits: the carrier bone has
	// to lie in 0 to 127 and the piece in 0 to 31.
	m_boneIndexAttached = carrierBone;
	m_ragdollAttachedObjectIndex = piece;
	m_attachmentPointBoneSpace = boneLocalAttach;
	m_attachmentPointRagdollSpace = ragdollSpace;
	NetworkStateChanged();
}

// Undoes what Attach set up and leaves the body as loose debris that moves by its own physics.
void CRagdollPropAttached::Detach()
{
	SetParent(nullptr);
	SetOwnerEntity(nullptr);
	SetAbsAngles(vec3_angle);
	SetMoveType(MOVETYPE_VPHYSICS);
	RemoveSolidFlags(SOLIDF_NOT_SOLID);
	if (m_pAttachConstraint && physenv)
		physenv->DestroyConstraint(m_pAttachConstraint);
	m_pAttachConstraint = nullptr;
	// 0.02 is one fiftieth, the inverse of the factor in Attach; the two numbers must change
	// together.
	ScaleDamping(m_ragdoll, 0.02f);
	SetCollisionGroup(kColGroupDebris);
	// The pieces look at their collision filter again only after the group has changed, so that
	// they are judged by the new group.
	for (int i = 0; i < m_ragdoll.listCount; ++i)
		m_ragdoll.list[i].pObject->RecheckCollisionFilter();
	// Left set, the flag would run Detach at each update and cut the damping fiftyfold every time.
	m_bShouldDetach = false;
}

void CRagdollPropAttached::VPhysicsUpdate(IPhysicsObject* physics)
{
	// Letting go waits for this update, and comes before the base class's, which then already
	// works on the freed ragdoll.
	if (m_bShouldDetach)
		Detach();
	BaseClass::VPhysicsUpdate(physics);
}

CRagdollPropAttached* CreateAttachedRagdoll(CBaseAnimating* character, const Vector& forceVector, int forceBone,
											int collisionGroup, IPhysicsObject* carrier, CBaseEntity* follow,
											int rootBone, const Vector& boneLocalAttach, int carrierBone,
											const Vector& worldAttach)
{
	if (!character)
		return nullptr;
	auto* ragdoll = dynamic_cast<CRagdollPropAttached*>(
		CBaseEntity::CreateNoSpawn("prop_ragdoll_attached", character->GetAbsOrigin(), vec3_angle, nullptr));
	if (!ragdoll)
		return nullptr;
	// The animation data is copied before Attach, which looks up the collision model by this
	// entity's own model index.
	ragdoll->CopyAnimationDataFrom(character);
	ragdoll->StartRagdollAnimation();
	// Static keeps a large array off the stack; each call overwrites it, so the matrices are good
	// only until the next one.
	static Matrix3x4 bones[STUDIO_MAX_BONES];
	character->SetupBones(bones, kBoneUsedByAnything);
	ragdoll->Attach(forceVector, forceBone, collisionGroup, carrier, follow, rootBone, boneLocalAttach, carrierBone,
					worldAttach, bones);
	return ragdoll;
}

void RequestRagdollDetach(CBaseEntity* entity)
{
	// The cast turns away null and entities of other classes, so callers may pass whatever they
	// have.
	if (auto* attached = dynamic_cast<CRagdollPropAttached*>(entity))
		attached->DetachOnNextUpdate();
}

void RequestChildRagdollsDetach(CBaseEntity* entity)
{
	// Goes through direct children only, not their children. Detach unparents a ragdoll, which
	// would break this walk if it ran here; it runs from VPhysicsUpdate instead.
	for (CBaseEntity* child = entity ? entity->FirstMoveChild() : nullptr; child; child = child->NextMovePeer())
		RequestRagdollDetach(child);
}

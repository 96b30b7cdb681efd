// A client-side prop breaking: the pieces its model lists, placed by offset,
// bone or attachment, or random chunks of its chunk set, each a new client-side
// prop thrown outwards.
#include <cstring>
#include <vector>

#include "brodel1/convar/convar.h"
#include "brodel1/math/mathlib.h"
#include "brodel1/studio/studio.h"
#include "client/entry/engine_interfaces.h"
#include "client/entry/gamesystems.h"
#include "client/physics/c_props.h"
#include "platform/brodel0/dbg.h"
#include "platform/engine/engine_client.h"
#include "platform/engine/modelinfo.h"
#include "platform/engine/physics_engine.h"
#include "platform/engine/random.h"
#include "platform/quenlib/qstrings.h"
#include "shared/animation/bone_setup.h"

extern ConVar props_break_max_pieces;

namespace
{
float Random(float low, float high) { return enginerandom ? enginerandom->RandomFloat(low, high) : low; }

// The model's "placementOrigin" attachment's place on its bone, if it has one.
bool PlacementOrigin(int modelIndex, Vector& out)
{
	const model_t* model = modelinfo ? modelinfo->GetModel(modelIndex) : nullptr;
	const StudioHdr* header = model ? modelinfo->GetStudiomodel(model) : nullptr;
	int attachment = header ? StudioHdr_FindAttachment(header, "placementOrigin") : -1;
	if (attachment < 0)
		return false;
	Matrix3x4 local;
	StudioAttachment_Local(StudioHeader_GetAttachmentDesc(header, attachment), local);
	out = Vector(local[0][3], local[1][3], local[2][3]);
	return true;
}

// Where a piece placed at a bone or attachment of the owner goes; false when the owner has no such.
bool PlaceAtOwner(C_BaseAnimating* owner, const breakpiece_t& piece, Matrix3x4& transform, Vector& position,
				  QAngle& angles)
{
	if (piece.placementIsBone)
	{
		const StudioHdr* header = owner->GetModelPtr();
		int bone = header ? StudioHdr_FindBone(header, piece.placementName) : -1;
		Matrix3x4 bones[STUDIO_MAX_BONES];
		if (bone < 0 || bone >= STUDIO_MAX_BONES ||
			!owner->SetupBones(bones, STUDIO_MAX_BONES, BONE_USED_BY_ANYTHING,
							   g_engineGlobals ? g_engineGlobals->curtime : 0.0f))
			return false;
		transform = bones[bone];
		MatrixGetColumn(transform, 3, position);
		MatrixToAngles(transform, angles);
		AnglesToMatrixWithPosition(angles, position, transform);
		return true;
	}
	int attachment = owner->LookupAttachment(piece.placementName);
	if (attachment <= 0 || !owner->GetAttachment(attachment, position, angles))
		return false;
	AnglesToMatrixWithPosition(angles, position, transform);
	return true;
}

Vector WorldCenter(C_BaseEntity* entity)
{
	const CCollisionProperty* box = entity->CollisionProp();
	Vector center;
	MatrixTransformPoint((box->m_vecMins + box->m_vecMaxs) * 0.5f, entity->EntityToWorldTransform(), center);
	return center;
}

constexpr int kMaxChunkTries = 1024;

void CreateChunks(C_BaseEntity* entity, IBreakableWithPropData* propData, int maxPieces,
				  const breakpieceparams_t& params)
{
	const CCollisionProperty* box = entity->CollisionProp();
	Vector size = box->m_vecMaxs - box->m_vecMins;
	int fixed = PropSmallestAxis(size);
	// Every chunk is tried, a refused one too; only a count far past any prop list
	// (a typo in the model's data) is cut, so that breaking cannot spin for minutes.
	for (int i = 0; i < propData->GetBreakableCount() && (maxPieces == -1 || i < maxPieces) && i < kMaxChunkTries; ++i)
	{
		breakpiece_t chunk;
		string_t model = g_PropData.PickChunkModel(STRING(propData->GetBreakableModel()),
														 propData->GetMaxBreakableSize());
		Q_strncpy(chunk.modelName, STRING(model), sizeof(chunk.modelName));
		chunk.health = 1.0f;
		chunk.fadeTime = Random(5.0f, 10.0f);
		chunk.burstScale = params.defaultBurstScale;
		chunk.collisionGroup = 1;
		Vector local;
		for (int k = 0; k < 3; ++k)
			local[k] = box->m_vecMins[k] + size[k] * (k == fixed ? 0.5f : Random(0.0f, 1.0f));
		Vector position;
		MatrixTransformPoint(local, entity->EntityToWorldTransform(), position);
		Vector direction = position - params.origin;
		NormalizeVector(direction);
		C_PhysPropClientside* created =
			BreakModelCreateSingle(entity, chunk, position, entity->GetAbsAngles(), direction * params.defaultBurstScale,
								   Vector(), propData->GetBreakableSkin(), params);
		if (!created)
		{
			DevWarning("PropBreakableCreateAll: Could not create model %s\n", chunk.modelName);
			continue;
		}
		PropAlignChunk(created, entity);
	}
}
} // namespace

void PropBreakableCreateAll(int modelIndex, IPhysicsObject* physics, const breakpieceparams_t& params,
							C_BaseEntity* entity, int maxPieces, bool ignoreGibLimit)
{
	int limit = ignoreGibLimit ? -1 : props_break_max_pieces.GetInt();
	if (limit != -1 && (maxPieces == -1 || maxPieces > limit))
		maxPieces = limit;
	if (!modelinfo || !modelinfo->GetVCollide(modelIndex))
		return;
	C_BaseEntity* owner = physics ? static_cast<C_BaseEntity*>(physics->GetGameData()) : entity;
	C_BaseAnimating* animating = owner ? owner->GetBaseAnimating() : nullptr;
	const int defaultSkin = animating ? animating->GetSkin() : 0;
	Vector modelPlacement;
	PlacementOrigin(modelIndex, modelPlacement);

	std::vector<breakpiece_t> list;
	BuildBreakPieceList(list, modelIndex, params.defaultBurstScale, params.defaultCollisionGroup);
	for (size_t i = 0; i < list.size(); ++i)
	{
		const breakpiece_t& piece = list[i];
		int pieceModel = modelinfo->GetModelIndex(piece.modelName);
		if (pieceModel <= 0)
			continue;
		if (maxPieces != -1 && static_cast<int>(i) >= maxPieces)
			break;
		Matrix3x4 transform;
		AnglesToMatrixWithPosition(params.angles, params.origin, transform);
		Vector position;
		QAngle angles = params.angles;
		if (!animating || !piece.placementName[0] || !PlaceAtOwner(animating, piece, transform, position, angles))
		{
			Vector objectOffset = modelPlacement;
			Vector piecePlacement;
			if (PlacementOrigin(pieceModel, piecePlacement))
				objectOffset = piecePlacement - modelPlacement;
			MatrixTransformPoint(piece.offset - objectOffset, transform, position);
		}
		Vector velocity = params.velocity;
		if (physics)
			physics->GetVelocityAtPoint(position, &velocity);
		// A piece without as many skins as the owner shows its first.
		const model_t* pieceRecord = modelinfo->GetModel(pieceModel);
		const StudioHdr* pieceHeader = pieceRecord ? modelinfo->GetStudiomodel(pieceRecord) : nullptr;
		const int skin = defaultSkin <= StudioHeader_SkinCount(pieceHeader) ? defaultSkin : 0;
		C_PhysPropClientside* created = BreakModelCreateSingle(owner, piece, position, angles, velocity,
															   params.angularVelocity, skin, params);
		if (created && piece.burstScale != 0.0f)
		{
			Vector direction = position - params.origin;
			if (direction == Vector(0, 0, 0))
				direction = WorldCenter(created) - params.origin;
			NormalizeVector(direction);
			created->AddVelocityImpulse(direction * piece.burstScale);
		}
	}
	if (list.empty() && entity)
	{
		IBreakableWithPropData* propData = dynamic_cast<IBreakableWithPropData*>(entity);
		if (propData && propData->GetBreakableModel() != STRING_NONE && propData->GetBreakableCount() > 0)
			CreateChunks(entity, propData, maxPieces, params);
	}
}

int CountBreakPieces(int modelIndex)
{
	std::vector<breakpiece_t> list;
	BuildBreakPieceList(list, modelIndex, 0.0f, 0);
	return static_cast<int>(list.size());
}

void PropBreakableCreateAllAt(int modelIndex, IPhysicsObject* physics, const Vector& origin, const QAngle& angles,
							  const Vector& velocity, const Vector& angularVelocity, float impactEnergyScale,
							  float defaultBurstScale, int defaultCollisionGroup, C_BaseEntity* entity)
{
	breakpieceparams_t params(origin, angles, velocity, angularVelocity);
	params.impactEnergyScale = impactEnergyScale;
	params.defaultBurstScale = defaultBurstScale;
	params.defaultCollisionGroup = defaultCollisionGroup;
	PropBreakableCreateAll(modelIndex, physics, params, entity, -1, false);
}

C_PhysPropClientside* BreakModelCreateSingle(C_BaseEntity* owner, const breakpiece_t& piece, const Vector& position,
											 const QAngle& angles, const Vector& velocity,
											 const Vector& angularVelocity, int skin,
											 const breakpieceparams_t&)
{
	C_PhysPropClientside* prop = C_PhysPropClientside::CreateNew();
	if (!prop)
		return nullptr;
	if (auto* parent = dynamic_cast<C_PhysPropClientside*>(owner))
	{
		prop->m_spawnflags = parent->m_spawnflags & ~0x8;
		prop->m_flDmgModBullet = parent->m_flDmgModBullet;
		prop->m_flDmgModClub = parent->m_flDmgModClub;
		prop->m_flDmgModExplosive = parent->m_flDmgModExplosive;
		prop->CopyFadeFrom(*parent);
	}
	prop->SetModelName(GetGameStringPool()->AllocPooledString(piece.modelName));
	prop->SetLocalOrigin(position);
	prop->SetLocalAngles(angles);
	if (owner)
		prop->m_hOwnerEntity = owner->GetRefEHandle();
	prop->SetPhysicsMode(PHYSICS_MULTIPLAYER_CLIENTSIDE);
	if (!prop->Initialize())
	{
		prop->Release();
		return nullptr;
	}
	prop->SetSkin(skin);
	prop->SetHealth(static_cast<int>(piece.health));
	if (prop->GetHealth() == 0)
	{
		prop->SetTakeDamage(0);
		prop->SetCollisionGroup(0);
	}
	if (piece.fadeTime > 0.0f)
		prop->StartFadeOut(piece.fadeTime);
	if (piece.fadeMinDist > 0.0f && piece.fadeMaxDist >= piece.fadeMinDist)
	{
		prop->m_fadeMinDist = piece.fadeMinDist;
		prop->m_fadeMaxDist = piece.fadeMaxDist;
	}
	if (piece.isRagdoll)
		DevMsg("BreakModelCreateSingle: clientside doesn't support ragdoll breakmodels.\n");
	IPhysicsObject* physics = prop->VPhysicsGetObject();
	if (!physics)
	{
		prop->Release();
		return nullptr;
	}
	Vector thrown = velocity * (1.0f + Random(-0.1f, 0.1f));
	physics->AddVelocity(&thrown, &angularVelocity);
	return prop;
}

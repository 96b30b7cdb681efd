/*
 * Turns a breaking model into pieces, and scales the damage that leads there.
 * PropBreakableCreateAll caps the number of pieces, checks that the entity limit leaves room, then
 * places each piece the model lists and hands it to CreateBreakPiece, which spawns it and sets it
 * moving. A model that lists no pieces gets random chunks from the owner's prop data instead,
 * through the same CreateBreakPiece. PrecacheBreakPieces walks the same piece lists ahead of time
 * and keeps its counts in a map that lasts until the level shuts down.
 */
#include "server/physics/props_break.h"
#include "shared/animation/bone_setup.h"
#include "brodel1/studio/studio.h"

#include <cmath>
#include <cstdio>
#include <cstring>
#include <map>
#include <strings.h>

#include "brodel1/convar/convar.h"
#include "brodel1/math/mathlib.h"
#include "platform/brodel0/dbg.h"
#include "platform/engine/engine_server.h"
#include "platform/engine/globalvars.h"
#include "platform/engine/modelinfo.h"
#include "platform/engine/physics_engine.h"
#include "platform/engine/random.h"
#include "platform/quenlib/qstrings.h"
#include "server/animation/baseanimating.h"
#include "server/entity/baseentity.h"
#include "server/entry/createentity.h"
#include "server/entry/engine_interfaces.h"
#include "server/entry/gamestringpool.h"
#include "server/entry/server_clock.h"
#include "shared/entry/gamesystem.h"
#include "server/entry/takedamageinfo.h"
#include "server/entry/util.h"
#include "server/physics/physics_hook.h"
#include "server/physics/ragdoll_prop.h"
#include "server/physics/props.h"

extern ConVar props_break_max_pieces;
ConVar breakable_disable_gib_limit("breakable_disable_gib_limit", "0");
ConVar breakable_multiplayer("breakable_multiplayer", "1");
ConVar func_breakdmg_bullet("func_breakdmg_bullet", "0.5");
ConVar func_breakdmg_club("func_breakdmg_club", "1.5");
ConVar func_breakdmg_explosive("func_breakdmg_explosive", "1.25");

namespace
{
// Entity slots kept free below the engine's limit when a prop breaks.
constexpr int kEdictReserve = 64;
constexpr int kMaxEdicts = 2048;

// Null for a null entity as well as for one without prop data, so callers test just the result.
IBreakableWithPropData* PropDataOf(CBaseEntity* entity) { return dynamic_cast<IBreakableWithPropData*>(entity); }

// Break pieces found per model in this level.
class CBreakModelsPrecached final : public CAutoGameSystem
{
public:
	void LevelShutdownPostEntity() override { m_counts.clear(); }
	// Keys compare as pointers, not as text, so a name has to go through AllocPooledString before
	// it is looked up or stored.
	std::map<const char*, int> m_counts; // by pooled name
};
CBreakModelsPrecached g_BreakModelsPrecached;

} // namespace

// The factors multiply when several damage types are set. Without prop data and at the default
// convars, 10 points of bullet and club damage together give 10 * 0.5 * 1.5 = 7.5.
float ScaleBreakableDamage(const CTakeDamageInfo& info, IBreakableWithPropData* propData)
{
	float damage = info.GetDamage();
	int type = info.GetDamageType();
	if (type & DMG_BULLET)
	{
		float scale = propData ? propData->GetDmgModBullet() : func_breakdmg_bullet.GetFloat();
		// The extra bit doubles the bullet factor: 20 points at a factor of 0.5 become 20 instead
		// of 10.
		damage *= (type & 0x20000000) ? scale * 2.0f : scale;
	}
	if (type & DMG_CLUB)
		damage *= propData ? propData->GetDmgModClub() : func_breakdmg_club.GetFloat();
	if (type & DMG_BLAST)
		damage *= propData ? propData->GetDmgModExplosive() : func_breakdmg_explosive.GetFloat();
	// Both bits are needed; slash or crush alone leaves the damage as it is.
	if ((type & DMG_SLASH) && (type & DMG_CRUSH))
		damage *= 10.0f;
	// Comes last because one of these bits cancels the damage whatever the factors above made of
	// it.
	if (type & 0x3F8000)
		damage = 0.0f;
	return damage;
}

int PrecacheBreakPieces(const char* modelName)
{
	if (!modelName || !modelName[0])
	{
		Msg("Trying to precache breakable prop, but has no model name\n");
		return 0;
	}
	string_t name = AllocPooledString(modelName);
	auto found = g_BreakModelsPrecached.m_counts.find(name.pszValue);
	// A stored zero counts as found too, so a model without pieces, or one that failed to load, is
	// not tried again in this level.
	if (found != g_BreakModelsPrecached.m_counts.end())
		return found->second;
	int modelIndex = CBaseEntity::PrecacheModel(modelName);
	std::vector<breakpiece_t> list;
	// Burst scale and collision group can be zero here, since just the piece names and their
	// number are used.
	if (modelIndex > 0)
		BuildBreakPieceList(list, modelIndex, 0.0f, 0);
	// Stored before the recursion below: a model that lists itself, directly or through its
	// pieces, then finds its own entry and the recursion ends.
	g_BreakModelsPrecached.m_counts[name.pszValue] = static_cast<int>(list.size());
	for (const breakpiece_t& piece : list)
		PrecacheBreakPieces(piece.modelName);
	return static_cast<int>(list.size());
}

// Returns null when no usable piece came about, and in that case nothing is left behind for the
// caller to remove.
CBaseEntity* CreateBreakPiece(CBaseEntity* owner, const breakpiece_t& piece, const Vector& position,
							  const QAngle& angles, const Vector& velocity, const Vector& angularVelocity, int skin,
							  const breakpieceparams_t& params)
{
	CBaseEntity* entity = nullptr;
	if (piece.isRagdoll)
	{
		entity = SpawnRagdollFromModelName(owner && owner->GetBaseAnimating() ? owner : nullptr, piece.modelName,
										   position, angles, piece.collisionGroup);
	}
	else
	{
		// Created without spawning, so that flags, damage factors, model and fade are in place
		// when DispatchSpawn runs below.
		entity = CBaseEntity::CreateNoSpawn("prop_physics", position, angles, owner);
		auto* prop = dynamic_cast<CBreakableProp*>(entity);
		if (prop)
		{
			if (owner)
			{
				prop->AddSpawnFlags(owner->m_spawnflags);
				prop->RemoveSpawnFlags(0x8);
			}
			prop->m_impactEnergyScale = params.impactEnergyScale;
			if (auto* breakable = dynamic_cast<CBreakableProp*>(owner))
			{
				prop->SetDmgModBullet(breakable->GetDmgModBullet());
				prop->SetDmgModClub(breakable->GetDmgModClub());
				prop->SetDmgModExplosive(breakable->GetDmgModExplosive());
				prop->CopyFadeFrom(breakable);
			}
			prop->m_ModelName = AllocPooledString(piece.modelName);
			prop->UpdateTransmitState();
			prop->SetModel(piece.modelName);
			prop->SetCollisionGroup(piece.collisionGroup);
			// Runs after CopyFadeFrom so that the piece's own distances win over the owner's. A
			// zero minimum, or one above the maximum, keeps the copied values.
			if (piece.fadeMinDist > 0.0f && piece.fadeMinDist <= piece.fadeMaxDist)
				prop->SetFadeDistance(piece.fadeMinDist, piece.fadeMaxDist);
			DispatchSpawn(prop);
			auto* breakable = dynamic_cast<CBreakableProp*>(owner);
			// The spawn may have marked the piece for deletion, so that is checked before it
			// catches fire from a burning owner.
			if (breakable && (breakable->GetFlags() & FL_ONFIRE) && !prop->IsMarkedForDeletion())
				prop->Ignite(EngineRandomFloat(5.0f, 10.0f), false);
		}
		else if (entity)
		{
			UTIL_Remove(entity);
			entity = nullptr;
		}
	}
	if (!entity || entity->IsMarkedForDeletion())
		return nullptr;
	if (auto* animating = entity->GetBaseAnimating())
		animating->SetSkin(skin);
	// Set after the spawn so that the piece's value replaces what the spawn chose. The fraction is
	// cut off: 1.9 becomes 1.
	entity->SetHealth(static_cast<int>(piece.health));
	if (piece.fadeTime != 0.0f)
	{
		entity->SUB_StartFadeOut(piece.fadeTime, false);
		auto* breakable = dynamic_cast<CBreakableProp*>(entity);
		if (breakable && breakable->m_iNumBreakableChunks == 0 && breakable->GetTakeDamage() == 2)
			breakable->SetTakeDamage(1);
	}
	IPhysicsObject* objects[32];
	int count = entity->VPhysicsGetObjectList(objects, 32);
	// A piece without a physics object could not be thrown, so it is removed rather than left
	// hanging in place.
	if (count == 0)
	{
		UTIL_Remove(entity);
		return nullptr;
	}
	// A ragdoll has several objects; giving each the same velocity starts the whole body moving
	// together.
	for (int i = 0; i < count; ++i)
		objects[i]->SetVelocity(&velocity, &angularVelocity);
	return entity;
}

namespace
{
int PieceModelIndex(const breakpiece_t& piece) { return modelinfo ? modelinfo->GetModelIndex(piece.modelName) : -1; }

const StudioHdr* ModelHeader(int modelIndex)
{
	const model_t* model = modelinfo ? modelinfo->GetModel(modelIndex) : nullptr;
	return model ? modelinfo->GetStudiomodel(model) : nullptr;
}

// Where a model's attachment of that name lies in the model's own space, at rest; false without one.
bool ModelSpaceAttachment(const StudioHdr* header, const char* name, Vector& position)
{
	const int attachment = header ? StudioHdr_FindAttachment(header, name) : -1;
	// On failure position keeps the caller's value, which PropBreakableCreateAll relies on for its
	// default placement.
	if (attachment < 0)
		return false;
	Matrix3x4 local, poseToBone, boneToPose, modelSpace;
	StudioAttachment_Local(StudioHeader_GetAttachmentDesc(header, attachment), local);
	const int bone = StudioHeader_AttachmentBone(header, attachment);
	if (bone >= 0 && bone < StudioHeader_BoneCount(header))
	{
		StudioBone_PoseToBone(StudioHeader_Bone(header, bone), poseToBone);
		// The model stores pose-to-bone; its inverse carries the attachment from bone space to
		// model space at rest.
		MatrixInvertRigid(poseToBone, boneToPose);
		ConcatTransforms(boneToPose, local, modelSpace);
	}
	else
	{
		modelSpace = local;
	}
	MatrixGetColumn(modelSpace, 3, position);
	return true;
}

void CreateChunks(CBaseEntity* entity, IBreakableWithPropData* propData, int cap,
				  const breakpieceparams_t& params)
{
	Vector mins = entity->CollisionProp()->OBBMins();
	Vector size = entity->CollisionProp()->OBBMaxs() - mins;
	// Chunks sit midway through the thinnest axis and at random along the others. A 40 x 2 x 60
	// panel puts each one 1 unit deep, anywhere across its face.
	int smallest = PropSmallestAxis(size);
	for (int j = 0; (cap == -1 || j < cap) && j < propData->GetBreakableCount(); ++j)
	{
		string_t model = g_PropData.PickChunkModel(STRING(propData->GetBreakableModel()),
														 propData->GetMaxBreakableSize());
		// A failed pick still uses up its turn, so fewer chunks than the prop data's count can
		// appear.
		if (model == STRING_NONE)
			continue;
		breakpiece_t chunk;
		Q_strncpy(chunk.modelName, STRING(model), sizeof(chunk.modelName));
		chunk.health = 1.0f;
		chunk.fadeTime = EngineRandomFloat(5.0f, 10.0f);
		chunk.burstScale = params.defaultBurstScale;
		chunk.collisionGroup = 1;
		Vector local;
		for (int k = 0; k < 3; ++k)
			local[k] = mins[k] + size[k] * (k == smallest ? 0.5f : EngineRandomFloat(0.0f, 1.0f));
		Vector position;
		entity->CollisionProp()->CollisionToWorldSpace(local, &position);
		Vector direction = position - params.origin;
		NormalizeVector(direction);
		// The burst is part of the starting velocity here, while listed pieces receive theirs as
		// an impulse after creation.
		Vector velocity = direction * params.defaultBurstScale;
		CBaseEntity* created = CreateBreakPiece(entity, chunk, position, entity->GetAbsAngles(), velocity, Vector(),
												propData->GetBreakableSkin(), params);
		if (!created)
		{
			DevMsg("PropBreakableCreateAll: Could not create model %s\n", chunk.modelName);
			continue;
		}
		PropAlignChunk(created, entity);
	}
}
} // namespace

void PropBreakableCreateAll(int modelIndex, IPhysicsObject* physics, const breakpieceparams_t& params,
							CBaseEntity* entity, int maxPieces, bool ignoreGibLimit)
{
	// A cap of -1 means no limit. With props_break_max_pieces at 10, a maxPieces of -1 or 25
	// becomes 10 and 4 stays 4; ignoreGibLimit keeps maxPieces as given.
	int cap = maxPieces;
	if (!ignoreGibLimit && props_break_max_pieces.GetInt() != -1 &&
		(maxPieces == -1 || maxPieces > props_break_max_pieces.GetInt()))
		cap = props_break_max_pieces.GetInt();

	std::vector<breakpiece_t> list;
	BuildBreakPieceList(list, modelIndex, params.defaultBurstScale, params.defaultCollisionGroup);
	IBreakableWithPropData* propData = entity ? PropDataOf(entity) : nullptr;
	int expected = 0;
	if (cap != -1)
	{
		expected = cap;
	}
	else if (!list.empty())
	{
		for (const breakpiece_t& piece : list)
			expected += PieceModelIndex(piece) > 0 ? 1 : 0;
	}
	else if (propData && propData->GetBreakableModel() != STRING_NONE)
	{
		expected = propData->GetBreakableCount();
	}
	// All or nothing: with 10 pieces expected, breaking is refused from 1974 entities on, since
	// 1974 + 10 + 64 reaches 2048.
	if (expected != 0 && engine && engine->GetEntityCount() + expected + kEdictReserve >= kMaxEdicts)
	{
		DevMsg("Failed to create PropBreakable: would exceed MAX_EDICTS\n");
		return;
	}
	const model_t* model = modelinfo ? modelinfo->GetModel(modelIndex) : nullptr;
	if (!model)
		return;
	// The physics object's own entity is preferred as the owner; entity steps in when there is no
	// physics object or it carries no game data.
	CBaseEntity* owner = physics ? static_cast<CBaseEntity*>(physics->GetGameData()) : entity;
	if (!owner)
		owner = entity;
	CBaseAnimating* animating = owner ? owner->GetBaseAnimating() : nullptr;
	int parentSkin = animating ? animating->m_nSkin : 0;
	Vector parentPlacement;
	ModelSpaceAttachment(ModelHeader(modelIndex), "placementOrigin", parentPlacement);

	for (size_t i = 0; i < list.size(); ++i)
	{
		const breakpiece_t& piece = list[i];
		if (PieceModelIndex(piece) <= 0)
			continue;
		// The cap is compared with the place in the list, so pieces skipped above for lack of a
		// model count towards it.
		if (cap != -1 && static_cast<int>(i) >= cap)
			break;
		Matrix3x4 transform;
		AnglesToMatrixWithPosition(params.angles, params.origin, transform);
		Vector position;
		QAngle angles = params.angles;
		bool placed = false;
		if (animating && piece.placementName[0])
		{
			if (piece.placementIsBone)
			{
				int bone = animating->LookupBone(piece.placementName);
				if (bone >= 0)
				{
					animating->GetBonePosition(bone, position, angles);
					AnglesToMatrixWithPosition(angles, position, transform);
					placed = true;
				}
			}
			else
			{
				// The attachment's number is the piece model's; the owner's attachment of that number places it.
				const int attachment = StudioHdr_FindAttachment(ModelHeader(PieceModelIndex(piece)), piece.placementName);
				// GetAttachment numbers attachments from one, StudioHdr_FindAttachment from zero,
				// hence the added one.
				if (attachment >= 0 && animating->GetAttachment(attachment + 1, position, angles))
				{
					AnglesToMatrixWithPosition(angles, position, transform);
					placed = true;
				}
			}
		}
		// A placement name not found places the piece by its offset too, not at the world's origin.
		if (!placed)
		{
			Vector placement = parentPlacement;
			Vector own;
			// Lines up the two placement points. With the parent's at height 10, the piece's at 4
			// and no offset, the piece goes to height 6, so its point lands at 10.
			if (ModelSpaceAttachment(ModelHeader(PieceModelIndex(piece)), "placementOrigin", own))
				placement = own - parentPlacement;
			MatrixTransformPoint(piece.offset - placement, transform, position);
		}
		Vector velocity = params.velocity;
		// The velocity at the piece's own position includes the parent's spin, so pieces far from
		// the axis leave faster. It replaces params.velocity.
		if (physics)
			physics->GetVelocityAtPoint(position, &velocity);
		// A piece model with fewer skins than the parent's number takes its first.
		const int skin = parentSkin > StudioHeader_SkinCount(ModelHeader(PieceModelIndex(piece))) ? 0 : parentSkin;
		CBaseEntity* created =
			CreateBreakPiece(owner, piece, position, angles, velocity, params.angularVelocity, skin, params);
		if (created && piece.burstScale != 0.0f)
		{
			Vector direction = position - params.origin;
			// A piece placed exactly at the origin has no direction to burst in, so its centre
			// supplies one.
			if (direction == Vector(0, 0, 0))
				direction = created->WorldSpaceCenter() - params.origin;
			NormalizeVector(direction);
			created->ApplyAbsVelocityImpulse(direction * piece.burstScale);
		}
	}
	// Tests the list, not the pieces created: a model that lists pieces gets no chunks even if
	// none of them could be made.
	if (list.empty() && propData && propData->GetBreakableModel() != STRING_NONE &&
		propData->GetBreakableCount() != 0)
		CreateChunks(entity, propData, cap, params);
}

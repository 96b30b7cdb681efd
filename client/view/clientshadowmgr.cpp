/*
 * Keeps a record for each entity shadow and flashlight, works out its projection, and hands the
 * result to the engine's shadow manager and the client leaf system. Casters that move are marked
 * in a dirty set; PreRender walks that set in id order, and UpdateShadow or UpdateFlashlight
 * rebuilds what is needed. An entity's shadow goes through BuildProjection to a blobby or a
 * texture projection, as m_bRenderToTextureActive and the record's flags decide, then through
 * ProjectRecord and ProjectIntoLeaves in that order. AttachShadowToReceiver later tests what a
 * projection may fall on. While m_bUpdatingDirtyShadows is set new marks are ignored, so an update
 * cannot queue itself again.
 */
#include "client/view/clientshadowmgr.h"

#include <algorithm>
#include <cfloat>
#include <cmath>
#include <cstdlib>

#include "brodel1/convar/convar.h"
#include "brodel1/math/collision.h"
#include "brodel1/math/mathlib.h"
#include "brodel1/mempool/libraryowned.h"
#include "client/entry/client_util.h"
#include "client/entry/c_baseentity.h"
#include "client/entry/engine_interfaces.h"
#include "client/view/clientleafsystem.h"
#include "platform/brodel0/dbg.h"
#include "platform/brodel0/profile.h"
#include "platform/engine/debug_overlay.h"
#include "platform/engine/engine_client.h"
#include "platform/engine/material_system.h"
#include "platform/engine/modelinfo.h"

// Init reads this once, and PreRender compares it with the running mode every frame, so a change
// takes effect at the next frame.
ConVar r_shadowrendertotexture("r_shadowrendertotexture", "1", 0);
ConVar r_shadows("r_shadows", "1", 0);
ConVar r_shadowmaxrendered("r_shadowmaxrendered", "32", 0);
ConVar r_flashlightdrawfrustum("r_flashlightdrawfrustum", "0", 0);
ConVar r_flashlightmodels("r_flashlightmodels", "1", 0);

namespace
{
constexpr int kBrushModel = 1;
constexpr int kStudioModel = 3;

// 0 without a model or without modelinfo. That equals neither constant above, so UpdateShadow
// builds no projection for it.
int ModelTypeOf(const model_t* model) { return model && modelinfo ? modelinfo->GetModelType(model) : 0; }

C_BaseEntity* EntityOf(IClientRenderable* renderable)
{
	IClientUnknown* unknown = renderable ? renderable->GetIClientUnknown() : nullptr;
	return unknown ? unknown->GetBaseEntity() : nullptr;
}


// The local box's centre in the world and half its diagonal.
void BoundingSphere(IClientRenderable* renderable, const Vector& mins, const Vector& maxs, Vector& centre,
					float& radius)
{
	// The box need not be centred on the render origin, so its centre is rotated before the origin
	// is added. The radius does not depend on rotation: a box from (0,0,0) to (6,8,0) has local
	// centre (3,4,0) and radius 5.
	Matrix3x4 toWorld;
	PlacementAnglesToMatrix(renderable->GetRenderAngles(), toWorld);
	Vector rotated;
	MatrixRotateVector((mins + maxs) * 0.5f, toWorld, rotated);
	centre = renderable->GetRenderOrigin() + rotated;
	radius = (maxs - mins).Length() * 0.5f;
}

// The origin a shadow is projected from, set back against the cast direction from the box's centre,
// and the distance its falloff starts at.
Vector ComputeLocalShadowOrigin(const Vector& mins, const Vector& maxs, const Vector& direction, float scale,
								float& falloffStart)
{
	// Everything here is in the caster's own axes. A box from (-10,-10,0) to (10,10,40) cast along
	// (0,0,-1) with scale 1 has centre (0,0,20) and x = -20, so the origin is (0,0,40), the top
	// face, and the falloff starts at 24.5 + 20 = 44.5. With scale 2 the origin goes up to
	// (0,0,60).
	const Vector centre = (mins + maxs) * 0.5f;
	Vector corner;
	// Picks the box corner that lies farthest back against the direction, so for a proper box x
	// below is zero or negative and the origin moves backwards.
	for (int i = 0; i < 3; ++i)
		corner[i] = direction[i] > 0.0f ? mins[i] : maxs[i];
	const float x = scale * (DotProduct(direction, corner) - DotProduct(direction, centre));
	falloffStart = (maxs - mins).Length() * 0.5f - x;
	return centre + direction * x;
}

Vector Normalised(Vector v)
{
	NormalizeVector(v);
	return v;
}

float AbsDot(const Vector& a, const Vector& b) { return std::fabs(DotProduct(a, b)); }

// Scale by (1/width, 1/height, 1) and move the two texture coordinates by 0.5.
VMatrix ShadowToTexture(float width, float height)
{
	// Shadow space is centred on the origin while texture coordinates run from 0 to 1: with width
	// 20, x = -10 gives 0 and x = 10 gives 1. Depth passes through unchanged. Neither size may be
	// zero.
	VMatrix m;
	m.Identity();
	m[0][0] = 1.0f / width;
	m[1][1] = 1.0f / height;
	m[0][3] = 0.5f;
	m[1][3] = 0.5f;
	return m;
}
} // namespace

CClientShadowMgr::CClientShadowMgr() = default;

CClientShadowMgr* CClientShadowMgr::s_pManager = nullptr;

CClientShadowMgr* CClientShadowMgr::Make()
{
	// Freed only as the library unloads: entities released then still take their shadows back.
	static CClientShadowMgr* const manager = LibraryOwned(new CClientShadowMgr);
	// The constructor runs on the first call only; later calls store the same pointer again.
	s_pManager = manager;
	return manager;
}

namespace
{
// Made before any entity can ask for a shadow.
struct ShadowMgrMaker
{
	ShadowMgrMaker() { ClientShadowMgr(); }
} g_ShadowMgrMaker;

// A plain function, because Shutdown must pass RemoveRestoreFunc the same address that Init
// registered.
void RestoreShadows() { ClientShadowMgr()->RestoreRenderState(); }
} // namespace

// --- game system ---------------------------------------------------------------------------

bool CClientShadowMgr::Init()
{
	m_bRenderTargetNeedsClear = false;
	// Looked up before any record of this run is made, since CreateRecord hands this material to
	// the engine. The reference taken here is held until Shutdown.
	m_SimpleShadow = materials ? materials->LookupMaterial("decals/simpleshadow", "Decal textures") : nullptr;
	if (m_SimpleShadow)
		m_SimpleShadow->AddReference();
	// The direction is normalised when stored, so this becomes about (0.099, 0.099, -0.990).
	SetShadowDirection(Vector(0.1f, 0.1f, -1.0f));
	SetShadowDistance(50.0f);
	SetBlobbyCutoffArea(0.005f);
	m_nMaxShadowTexturesPerFrame = 8;
	if (r_shadowrendertotexture.GetInt() != 0)
		StartRenderToTexture();
	if (materials)
		materials->AddRestoreFunc(RestoreShadows);
	m_bInitialised = true;
	return true;
}

void CClientShadowMgr::Shutdown()
{
	if (m_SimpleShadow)
		m_SimpleShadow->ReleaseReference();
	m_SimpleShadow = nullptr;
	// The records go before render-to-texture is stopped: DestroyShadow gives a texture back to
	// the allocator only while that mode is active.
	RemoveAllShadows();
	StopRenderToTexture();
	if (materials)
		materials->RemoveRestoreFunc(RestoreShadows);
	m_bInitialised = false;
}

void CClientShadowMgr::LevelInitPreEntity()
{
	m_bUpdatingDirtyShadows = false;
	// Used as it stands when there is no engine to ask.
	Vector ambient(0.1f, 0.1f, 0.1f);
	if (engine)
		engine->GetAmbientLightColor(ambient);
	uint8_t colour[3];
	for (int i = 0; i < 3; ++i)
	{
		// Brightens the ambient light and keeps the shadow from going fully black. An ambient of
		// 0.2 gives 0.9 and the byte 229 (229.5 cut down); anything above about 0.233 passes 1 and
		// is held at 255, which also keeps the cast within a byte.
		const float c = 3.0f * ambient[i] + 0.3f;
		colour[i] = c > 1.0f ? 255 : static_cast<uint8_t>(c * 255.0f);
	}
	SetShadowColor(colour[0], colour[1], colour[2]);
	if (m_bRenderToTextureActive)
	{
		m_ShadowAllocator.Reset();
		m_bRenderTargetNeedsClear = true;
	}
}

void CClientShadowMgr::LevelShutdownPostEntity()
{
	// Each record returns its own texture first; only then does the allocator drop the rest.
	RemoveAllShadows();
	if (m_bRenderToTextureActive)
		m_ShadowAllocator.FreeAll();
}

void CClientShadowMgr::RemoveAllShadows()
{
	// DestroyShadow blanks a slot and never shrinks the vector, so the ids still to be visited do
	// not shift.
	for (ShadowId id = 0; id < m_Shadows.size(); ++id)
		if (m_Shadows[id].m_bLive)
			DestroyShadow(id);
	m_DirtyShadows.clear();
}

size_t CDirtyShadowSet::erase(ShadowId id)
{
	// The mark is looked at first, so an absent id costs no search of the list. The return value
	// tells DestroyShadow whether the shadow was waiting for an update.
	if (!count(id))
		return 0;
	m_marked[id] = 0;
	// Closes the gap without reordering, so a sorted list stays sorted and m_ordered needs no
	// change.
	m_ids.erase(std::find(m_ids.begin(), m_ids.end(), id));
	return 1;
}

void CDirtyShadowSet::clear()
{
	// Unmarks just the ids it holds, so the cost follows the dirty count and not the highest id.
	// Both vectors keep their capacity, which PreRender relies on when it swaps the set back.
	for (ShadowId id : m_ids)
		m_marked[id] = 0;
	m_ids.clear();
	m_ordered = true;
}

void CDirtyShadowSet::swap(CDirtyShadowSet& other)
{
	// The ids, their marks and the order flag describe one another and must change hands together.
	m_ids.swap(other.m_ids);
	m_marked.swap(other.m_marked);
	std::swap(m_ordered, other.m_ordered);
}

const std::vector<ShadowId>& CDirtyShadowSet::Ordered()
{
	// Sorting waits until someone walks the set. The result refers to the set's own list, so the
	// set must not be changed during the walk; PreRender ensures this by walking a set it has
	// swapped out of the member.
	if (!m_ordered)
	{
		std::sort(m_ids.begin(), m_ids.end());
		m_ordered = true;
	}
	return m_ids;
}

void CClientShadowMgr::PreRender()
{
	QV_PROFILE_BUDGET("CClientShadowMgr::PreRender", "Unaccounted");
	// A change of mode turns texture shadows into blobby ones or back, so every live shadow is
	// projected again and the dirty set needs no separate walk.
	if (m_bRenderToTextureActive != (r_shadowrendertotexture.GetInt() != 0))
	{
		if (m_bRenderToTextureActive)
			StopRenderToTexture();
		else
			StartRenderToTexture();
		UpdateAllShadows();
		return;
	}
	// Entity calls made during the updates may try to mark shadows; both marking methods return at
	// once while this is set.
	m_bUpdatingDirtyShadows = true;
	// An update may destroy a shadow whose entity is gone, which takes it off the dirty set:
	// walk the set as it was.
	CDirtyShadowSet dirty;
	dirty.swap(m_DirtyShadows);
	for (ShadowId id : dirty.Ordered())
	{
		// An earlier update in this same walk may have destroyed the shadow.
		if (!Find(id))
			continue;
		// A flashlight is created with an empty entity handle, so it must not go through
		// UpdateShadow, which destroys a record that has no entity.
		if (m_Shadows[id].m_Flags & SHADOW_FLAG_FLASH_LIGHT)
			UpdateFlashlight(id);
		else
			UpdateShadow(id, false);
	}
	// The member is emptied before the swap below, so the set that goes away with this frame
	// leaves no marks behind.
	m_DirtyShadows.clear();
	// The walked set's room comes back emptied: the next frame marks about as many again, and a
	// set grown anew reallocated its marks and ids every frame.
	dirty.clear();
	m_DirtyShadows.swap(dirty);
	m_bUpdatingDirtyShadows = false;
}

void CClientShadowMgr::UpdateAllShadows()
{
	m_bUpdatingDirtyShadows = true;
	for (ShadowId id = 0; id < m_Shadows.size(); ++id)
	{
		// Freed slots stay in the vector and are skipped.
		if (!m_Shadows[id].m_bLive)
			continue;
		// Shadows are forced here: their casters may not have moved, but the direction, distance
		// or mode that shapes the projection has changed.
		if (m_Shadows[id].m_Flags & SHADOW_FLAG_FLASH_LIGHT)
			UpdateFlashlight(id);
		else
			UpdateShadow(id, true);
	}
	m_DirtyShadows.clear();
	m_bUpdatingDirtyShadows = false;
}

int CClientShadowMgr::LiveCount() const
{
	// The vector's size would also count the freed slots waiting for reuse.
	int count = 0;
	for (const ShadowRecord& record : m_Shadows)
		count += record.m_bLive ? 1 : 0;
	return count;
}

// --- records -------------------------------------------------------------------------------

ShadowId CClientShadowMgr::CreateRecord(CHandleBase entityHandle, int flags)
{
	// Found out before RegisterShadow below, so that the leaf system receives the brush flag too.
	if (!(flags & SHADOW_FLAG_FLASH_LIGHT))
		if (C_BaseEntity* entity = ClientEntityFromHandle(entityHandle))
			if (ModelTypeOf(entity->GetModel()) == kBrushModel)
				flags |= SHADOW_FLAG_BRUSH_MODEL;
	ShadowId id;
	// The slot freed last is reused first; the vector grows only when no slot is free.
	if (!m_FreeShadows.empty())
	{
		id = m_FreeShadows.back();
		m_FreeShadows.pop_back();
	}
	else
	{
		// SHADOW_HANDLE_INVALID stands for no shadow, so it must never become the id of a real
		// record.
		if (m_Shadows.size() >= SHADOW_HANDLE_INVALID)
			Error("CUtlLinkedList overflow!\n");
		m_Shadows.emplace_back();
		id = static_cast<ShadowId>(m_Shadows.size() - 1);
	}
	// Taken only after the vector has grown, because growing may move the records and leave an
	// older reference dangling. The slot is then blanked, so nothing of a former shadow is left.
	ShadowRecord& record = m_Shadows[id];
	record = ShadowRecord();
	record.m_bLive = true;
	record.m_Entity = entityHandle;
	if (CClientLeafSystem* leaves = ClientLeafSystem())
		record.m_ClientLeafShadowHandle = leaves->RegisterShadow(id, flags);
	record.m_Flags = static_cast<uint16_t>(flags);
	record.m_nLastListedFrame = -1;
	// No real origin or angle equals this, so the first UpdateShadow projects the shadow even
	// without force.
	record.m_LastOrigin.Init(FLT_MAX, FLT_MAX, FLT_MAX);
	record.m_LastAngles.Init(FLT_MAX, FLT_MAX, FLT_MAX);

	IMaterial* material = m_SimpleShadow;
	IMaterial* modelMaterial = m_SimpleShadow;
	// The engine gets the record's id as user data just for a shadow with a texture; the others
	// carry the invalid id and use the simple material.
	void* userData = reinterpret_cast<void*>(static_cast<uintptr_t>(SHADOW_HANDLE_INVALID));
	if (m_bRenderToTextureActive && (flags & SHADOW_FLAG_USE_TEXTURE))
	{
		AllocateShadowTexture(id, ClientEntityFromHandle(entityHandle));
		material = m_RenderShadow;
		modelMaterial = m_RenderModelShadow;
		userData = reinterpret_cast<void*>(static_cast<uintptr_t>(id));
	}
	if (shadowmgr)
		record.m_ShadowHandle = shadowmgr->CreateShadow(material, modelMaterial, userData,
														(flags & SHADOW_FLAG_FLASH_LIGHT) ? 2 : 1);
	return id;
}

ShadowId CClientShadowMgr::CreateShadow(CHandleBase entity, int flags)
{
	// The flashlight bit is stripped whatever the caller passes, since it would send the record
	// down the flashlight path. The texture starts dirty because nothing has been drawn into it
	// yet.
	flags = (flags & ~SHADOW_FLAG_FLASH_LIGHT) | SHADOW_FLAG_SHADOW | SHADOW_FLAG_TEXTURE_DIRTY;
	const ShadowId id = CreateRecord(entity, flags);
	// Flag and mark are set one by one here instead of through MarkEntityShadowDirty, which reads
	// the entity's own shadow handle: the caller only learns the new id when this returns.
	if (C_BaseEntity* caster = ClientEntityFromHandle(entity))
		caster->AddEFlags(EFLAG_DIRTY_SHADOWUPDATE);
	MarkShadowDirty(id, true);
	return id;
}

void CClientShadowMgr::DestroyShadow(ShadowId id)
{
	if (!Find(id))
		return;
	ShadowRecord& record = m_Shadows[id];
	// If the entity kept its flag after the mark was gone, MarkEntityShadowDirty would take it as
	// already queued and ignore its later moves.
	if (m_DirtyShadows.erase(id) != 0)
		if (C_BaseEntity* entity = ClientEntityFromHandle(record.m_Entity))
			entity->RemoveEFlags(EFLAG_DIRTY_SHADOWUPDATE);
	if (shadowmgr && record.m_ShadowHandle != SHADOW_HANDLE_NONE)
		shadowmgr->DestroyShadow(record.m_ShadowHandle);
	if (CClientLeafSystem* leaves = ClientLeafSystem())
		leaves->UnregisterShadow(record.m_ClientLeafShadowHandle);
	if (m_bRenderToTextureActive && (record.m_Flags & SHADOW_FLAG_USE_TEXTURE))
		m_ShadowAllocator.Free(record.m_ShadowTexture);
	// Blanked last, as the calls above need its handles and flags. The id may go to the next
	// shadow created, so a holder must forget it once it is destroyed.
	record = ShadowRecord();
	m_FreeShadows.push_back(id);
}

ShadowId CClientShadowMgr::CreateFlashlight(const FlashlightState& state)
{
	// The state comes before the refresh, because UpdateFlashlight projects with the matrix that
	// SetFlashlightState writes.
	const ShadowId id = CreateRecord(CHandleBase(), SHADOW_FLAG_FLASH_LIGHT);
	SetFlashlightState(id, state);
	RefreshShadow(id, true);
	return id;
}

void CClientShadowMgr::SetFlashlightState(ShadowId id, const FlashlightState& state)
{
	if (!Find(id))
		return;
	ShadowRecord& record = m_Shadows[id];
	const Vector forward = Normalised(state.direction);
	// The right vector comes from a cross product with world up, which shrinks to nothing when the
	// light points nearly straight up or down. Within about 26 degrees of vertical the y axis is
	// used instead: for (0,0,-1) the right is (-1,0,0) and the up (0,1,0).
	Vector aux(0.0f, 0.0f, 1.0f);
	if (std::fabs(DotProduct(forward, aux)) > 0.9f)
		aux.Init(0.0f, 1.0f, 0.0f);
	Vector right = Normalised(CrossProduct(aux, forward));
	Vector up = Normalised(CrossProduct(forward, right));
	// The inverse of the frame (right, up, forward, origin).
	VMatrix worldToLight(right.x, right.y, right.z, -DotProduct(right, state.origin), up.x, up.y, up.z,
						 -DotProduct(up, state.origin), forward.x, forward.y, forward.z,
						 -DotProduct(forward, state.origin), 0.0f, 0.0f, 0.0f, 1.0f);
	// The light's one field of view spans it both ways: the state's other angle is the engine's.
	VMatrix perspective;
	MatrixBuildPerspectiveUnitCube(perspective, state.verticalFOV, state.verticalFOV, state.nearZ, state.farZ);
	// A world point goes into the light's frame first and through the perspective second, ending
	// in the unit cube when the light's frustum holds it.
	MatrixMultiply4x4(perspective, worldToLight, record.m_WorldToShadow);
	if (shadowmgr)
		shadowmgr->UpdateFlashlightState(record.m_ShadowHandle, state);
}

void CClientShadowMgr::UpdateFlashlight(ShadowId id)
{
	// There is no check of the id here; PreRender, UpdateAllShadows and RefreshShadow each make
	// sure the record is live first.
	ShadowRecord& record = m_Shadows[id];
	if (!shadowmgr)
		return;
	shadowmgr->EnableShadow(record.m_ShadowHandle, true);
	if (r_flashlightdrawfrustum.GetInt() && debugoverlay)
	{
		VMatrix inverse;
		// Takes the unit cube's corners back through the inverse to find the frustum in the world.
		// Each corner's bits choose its coordinates: corner 5 is (1,0,1).
		if (MatrixInvertGeneral(record.m_WorldToShadow, inverse))
		{
			Vector corners[8];
			for (int i = 0; i < 8; ++i)
			{
				MatrixTransformPointProjective(
					inverse, Vector((i & 1) ? 1.0f : 0.0f, (i & 2) ? 1.0f : 0.0f, (i & 4) ? 1.0f : 0.0f), corners[i]);
				corners[i].z += 1.0f;
			}
			// Each edge joins two corners whose numbers differ in one bit: four edges along x,
			// then four along y, then four along z.
			static const int edges[12][2] = {{0, 1}, {2, 3}, {4, 5}, {6, 7}, {0, 2}, {1, 3},
											 {4, 6}, {5, 7}, {0, 4}, {1, 5}, {2, 6}, {3, 7}};
			for (const auto& edge : edges)
				debugoverlay->OverlayLine(&corners[edge[0]].x, &corners[edge[1]].x, 255, 0, 0, false, 0.0f);
		}
	}
	shadowmgr->ProjectFlashlight(record.m_ShadowHandle, record.m_WorldToShadow.Base());
	// Turning the variable off skips the leaf system's share only; the engine's projection above
	// is made either way.
	if (r_flashlightmodels.GetInt())
		if (CClientLeafSystem* leaves = ClientLeafSystem())
			leaves->ProjectFlashlightIntoLeaves(record.m_ClientLeafShadowHandle, record.m_WorldToShadow.Base());
}

void CClientShadowMgr::RefreshShadow(ShadowId id, bool force)
{
	if (!Find(id))
		return;
	if (m_Shadows[id].m_Flags & SHADOW_FLAG_FLASH_LIGHT)
		UpdateFlashlight(id);
	else
		UpdateShadow(id, force);
	// Already up to date, so PreRender need not do it again. If UpdateShadow destroyed the record,
	// its mark is gone and this does nothing.
	m_DirtyShadows.erase(id);
}

// --- dirty marks ---------------------------------------------------------------------------

C_BaseEntity* CClientShadowMgr::ShadowedAncestor(C_BaseEntity* entity) const
{
	// Starts at the parent, so an entity is never its own ancestor, and stops at the nearest one
	// with a live shadow of either type.
	for (C_BaseEntity* parent = entity ? entity->GetMoveParent() : nullptr; parent; parent = parent->GetMoveParent())
		if (GetActualShadowCastType(parent->GetShadowHandle()) != SHADOW_CAST_NONE)
			return parent;
	return nullptr;
}

void CClientShadowMgr::MarkEntityShadowDirty(C_BaseEntity* entity, bool force)
{
	// The entity's flag means it is already queued. It saves repeated work when one entity is
	// marked many times in a frame, and it also stops the climb through parents that are queued
	// already.
	if (m_bUpdatingDirtyShadows || !entity || entity->IsEFlagSet(EFLAG_DIRTY_SHADOWUPDATE))
		return;
	if (entity->GetShadowHandle() == SHADOW_HANDLE_INVALID)
		return;
	// Set before MarkShadowDirty, which climbs the hierarchy by calling back into this method for
	// the ancestor.
	entity->AddEFlags(EFLAG_DIRTY_SHADOWUPDATE);
	MarkShadowDirty(entity->GetShadowHandle(), force);
}

void CClientShadowMgr::MarkShadowDirty(ShadowId id, bool force)
{
	if (m_bUpdatingDirtyShadows || !Find(id))
		return;
	m_DirtyShadows.insert(id);
	// PreRender updates without force, so the wish is left in the record: angles that match
	// nothing make UpdateShadow project even if the caster stood still.
	if (force)
		m_Shadows[id].m_LastAngles.Init(FLT_MAX, FLT_MAX, FLT_MAX);
	// A texture shadow's bounds take in its descendants, so a child that moves changes the
	// ancestor's projection. A blobby shadow ignores children and needs no mark.
	C_BaseEntity* ancestor = ShadowedAncestor(ClientEntityFromHandle(m_Shadows[id].m_Entity));
	if (ancestor && GetActualShadowCastType(ancestor->GetShadowHandle()) == SHADOW_CAST_RENDER_TO_TEXTURE)
		MarkEntityShadowDirty(ancestor, force);
}

void CClientShadowMgr::MarkTextureDirty(ShadowId id)
{
	if (!Find(id))
		return;
	// Asks for the texture to be drawn again and queues no new projection; MarkShadowDirty does
	// that.
	m_Shadows[id].m_Flags |= SHADOW_FLAG_TEXTURE_DIRTY;
	C_BaseEntity* ancestor = ShadowedAncestor(ClientEntityFromHandle(m_Shadows[id].m_Entity));
	// The ancestor's handle is a valid index here, because the render-to-texture type is returned
	// only for a live record.
	if (ancestor && GetActualShadowCastType(ancestor->GetShadowHandle()) == SHADOW_CAST_RENDER_TO_TEXTURE)
		m_Shadows[ancestor->GetShadowHandle()].m_Flags |= SHADOW_FLAG_TEXTURE_DIRTY;
}

int CClientShadowMgr::GetActualShadowCastType(ShadowId id) const
{
	const ShadowRecord* record = Find(id);
	if (!record)
		return SHADOW_CAST_NONE;
	// The type in force now, not the one asked for: a texture shadow counts as blobby while
	// render-to-texture is off. Flashlights, created without the texture flag, also come back as
	// blobby, so callers that care must test the flashlight flag.
	return (record->m_Flags & SHADOW_FLAG_USE_TEXTURE) && m_bRenderToTextureActive ? SHADOW_CAST_RENDER_TO_TEXTURE
																				   : SHADOW_CAST_BLOBBY;
}

// --- settings ------------------------------------------------------------------------------

void CClientShadowMgr::SetShadowDirection(const Vector& direction)
{
	m_SimpleShadowDir = Normalised(direction);
	// Stored in either mode, but blobby shadows use the fixed downward direction, so without
	// render-to-texture there is nothing to rebuild.
	if (m_bRenderToTextureActive)
		UpdateAllShadows();
}

const Vector& CClientShadowMgr::GetShadowDirection() const
{
	// Blobby shadows alone always fall straight down.
	static const Vector down(0.0f, 0.0f, -1.0f);
	return m_bRenderToTextureActive ? m_SimpleShadowDir : down;
}

void CClientShadowMgr::SetShadowColor(uint8_t r, uint8_t g, uint8_t b)
{
	const float rf = r / 255.0f, gf = g / 255.0f, bf = b / 255.0f;
	if (m_SimpleShadow)
		m_SimpleShadow->ColorModulate(rf, gf, bf);
	if (m_bRenderToTextureActive)
	{
		if (m_RenderShadow)
			m_RenderShadow->ColorModulate(rf, gf, bf);
		if (m_RenderModelShadow)
			m_RenderModelShadow->ColorModulate(rf, gf, bf);
	}
	m_AmbientLightColor[0] = r;
	m_AmbientLightColor[1] = g;
	m_AmbientLightColor[2] = b;
}

void CClientShadowMgr::SetShadowDistance(float distance)
{
	m_flShadowCastDist = distance;
	// The distance goes into the height limit of each entity shadow's projection, in both modes,
	// so all are rebuilt.
	UpdateAllShadows();
}

void CClientShadowMgr::SetShadowFalloffBias(ShadowId id, uint8_t bias)
{
	if (Find(id) && shadowmgr)
		shadowmgr->SetFalloffBias(m_Shadows[id].m_ShadowHandle, bias);
}

// --- projections ---------------------------------------------------------------------------

void CClientShadowMgr::UpdateShadow(ShadowId id, bool force)
{
	ShadowRecord& record = m_Shadows[id];
	C_BaseEntity* entity = ClientEntityFromHandle(record.m_Entity);
	if (!entity)
	{
		// Blanks the record that the reference above points to, so nothing may use it afterwards.
		DestroyShadow(id);
		return;
	}
	if (!entity->GetModel())
	{
		// The flag is cleared though nothing was projected; otherwise the entity could not be
		// marked again once it has a model.
		entity->RemoveEFlags(EFLAG_DIRTY_SHADOWUPDATE);
		return;
	}
	// A caster below a shadowed ancestor shows no shadow of its own. Its last origin and angles
	// stay as they were, so when it is detached a changed placement is noticed.
	if (ShadowedAncestor(entity))
	{
		if (shadowmgr)
			shadowmgr->EnableShadow(record.m_ShadowHandle, false);
	}
	else
	{
		if (shadowmgr)
			shadowmgr->EnableShadow(record.m_ShadowHandle, true);
		const Vector& origin = entity->GetRenderOrigin();
		const QAngle& angles = entity->GetRenderAngles();
		// Being marked is not enough: a caster back at its last projected placement costs nothing
		// more. A forced mark passes this test through the FLT_MAX angles.
		if (force || origin != record.m_LastOrigin || angles != record.m_LastAngles)
		{
			record.m_LastOrigin = origin;
			record.m_LastAngles = angles;
			// Fog is off while the projection is built, and the mode found here is put back
			// afterwards.
			const int fog = materials ? materials->GetFogMode() : 0;
			if (materials)
				materials->FogMode(0);
			const int type = ModelTypeOf(entity->GetModel());
			if (type == kBrushModel || type == kStudioModel)
				BuildProjection(id, entity, entity);
			if (materials)
				materials->FogMode(fog);
		}
	}
	entity->RemoveEFlags(EFLAG_DIRTY_SHADOWUPDATE);
}

void CClientShadowMgr::BuildProjection(ShadowId id, IClientRenderable*, C_BaseEntity* entity)
{
	Vector mins, maxs;
	ComputeHierarchicalBounds(entity, mins, maxs);
	if (m_bRenderToTextureActive && (m_Shadows[id].m_Flags & SHADOW_FLAG_USE_TEXTURE))
		BuildTextureProjection(id, entity, mins, maxs);
	else
		BuildBlobbyProjection(id, entity, mins, maxs);
}

void CClientShadowMgr::ComputeHierarchicalBounds(C_BaseEntity* entity, Vector& mins, Vector& maxs)
{
	const int type = GetActualShadowCastType(entity->GetShadowHandle());
	entity->GetShadowRenderBounds(mins, maxs, static_cast<ShadowKind>(type));
	// A blobby shadow covers the caster's own box alone; a texture shadow goes on to take in the
	// whole hierarchy below it.
	if (type == SHADOW_CAST_BLOBBY || !entity->FirstMoveChild())
		return;
	Matrix3x4 parentToWorld, worldToParent;
	const QAngle& parentAngles = entity->GetRenderAngles();
	const Vector& parentOrigin = entity->GetRenderOrigin();
	AnglesToMatrixWithPosition(parentAngles, parentOrigin, parentToWorld);
	// The matrix holds only a rotation and a translation, so the cheaper rigid inverse is enough.
	MatrixInvertRigid(parentToWorld, worldToParent);
	// Every descendant is visited; those with shadows widen the box.
	std::vector<C_BaseEntity*> pending;
	for (C_BaseEntity* child = entity->FirstMoveChild(); child; child = child->NextMovePeer())
		pending.push_back(child);
	while (!pending.empty())
	{
		C_BaseEntity* child = pending.back();
		pending.pop_back();
		// The grandchildren are queued before the child's own shadow is tested, so a child without
		// a shadow does not hide descendants that have one.
		for (C_BaseEntity* grandchild = child->FirstMoveChild(); grandchild; grandchild = grandchild->NextMovePeer())
			pending.push_back(grandchild);
		if (child->GetShadowHandle() == SHADOW_HANDLE_INVALID)
			continue;
		Vector childMins, childMaxs;
		child->GetShadowRenderBounds(childMins, childMaxs, SHADOW_CAST_RENDER_TO_TEXTURE);
		Matrix3x4 childToWorld, childToParent;
		const QAngle& childAngles = child->GetRenderAngles();
		const Vector& childOrigin = child->GetRenderOrigin();
		AnglesToMatrixWithPosition(childAngles, childOrigin, childToWorld);
		// Child space to world, then world to the caster's space, where mins and maxs are kept.
		ConcatTransforms(worldToParent, childToWorld, childToParent);
		// A turned box can reach farthest with any of its corners, so all eight are carried over.
		// The bits choose each side: corner 5 takes max x, min y and max z.
		for (int corner = 0; corner < 8; ++corner)
		{
			const Vector local((corner & 1) ? childMaxs.x : childMins.x, (corner & 2) ? childMaxs.y : childMins.y,
							   (corner & 4) ? childMaxs.z : childMins.z);
			Vector p;
			MatrixTransformPoint(local, childToParent, p);
			for (int i = 0; i < 3; ++i)
			{
				mins[i] = std::min(mins[i], p[i]);
				maxs[i] = std::max(maxs[i], p[i]);
			}
		}
	}
}

const Vector& CClientShadowMgr::GetShadowCastDirection(C_BaseEntity* entity, int type)
{
	// Returned by reference from a ring of 128 slots, so a result holds until 128 further calls
	// have been made; both builders copy it at once. The slot also gives the entity a copy to
	// change, leaving the manager's own direction alone.
	Vector& direction = m_ScratchDirections[m_nNextScratch];
	m_nNextScratch = (m_nNextScratch + 1) % 128;
	direction = GetShadowDirection();
	if (entity)
		entity->QueryShadowDirection(&direction, static_cast<ShadowKind>(type));
	return direction;
}

float CClientShadowMgr::GetShadowCastDistance(C_BaseEntity* entity, int type) const
{
	// The manager's distance is the default, which the entity may replace.
	float distance = m_flShadowCastDist;
	if (entity)
		entity->GetShadowCastDistance(&distance, static_cast<ShadowKind>(type));
	return distance;
}

namespace
{
// The caster's axes (forward, left, up), the cast direction in them, and the axes ordered so that
// the one most along the direction comes third.
struct ShadowFrame
{
	ShadowFrame(const QAngle& angles, const Vector& direction)
	{
		Vector right;
		PlacementAnglesToVectors(angles, &axes[0], &right, &axes[2]);
		// The angle routine gives the right vector, and the box's y extents run to the left.
		axes[1] = -right;
		local.Init(DotProduct(direction, axes[0]), DotProduct(direction, axes[1]), DotProduct(direction, axes[2]));
		// Finds the axis most along the cast direction; the other two follow in cyclic order. For
		// an upright caster lit from above, local is (0,0,-1), so third is 2, first 0 and second
		// 1. On a tie the lower index stays.
		for (int i = 1; i < 3; ++i)
			if (std::fabs(local[i]) > std::fabs(local[third]))
				third = i;
		first = (third + 1) % 3;
		second = (third + 2) % 3;
	}
	Vector ToWorld(const Vector& origin, const Vector& offset) const
	{
		return origin + axes[0] * offset.x + axes[1] * offset.y + axes[2] * offset.z;
	}
	Vector axes[3];
	Vector local;
	int first = 0, second = 0, third = 0;
};
} // namespace

void CClientShadowMgr::ProjectRecord(ShadowId id, C_BaseEntity* entity, const Vector& origin,
									 const Vector& direction, float falloffStart, int type)
{
	// The builder must already have written the record's size and world-to-shadow matrix, since
	// the texture matrix is made from both.
	ShadowRecord& record = m_Shadows[id];
	VMatrix worldToTexture;
	MatrixMultiply4x4(ShadowToTexture(record.m_WorldSize[0], record.m_WorldSize[1]), record.m_WorldToShadow,
					  worldToTexture);
	// The cast distance counts from where the falloff starts: a distance of 50 with a falloff
	// start of 44.5 reaches 94.5 from the origin.
	const float maxHeight = GetShadowCastDistance(entity, type) + falloffStart;
	if (shadowmgr)
		shadowmgr->ProjectShadow(record.m_ShadowHandle, origin, direction, worldToTexture.Base(), record.m_WorldSize,
								 maxHeight, falloffStart, 240.0f, entity->GetRenderOrigin());
	// Kept for ProjectIntoLeaves, which must follow for the same id before another record is
	// projected.
	m_LastProjection = {origin, direction, maxHeight};
}

void CClientShadowMgr::ProjectIntoLeaves(ShadowId id)
{
	if (CClientLeafSystem* leaves = ClientLeafSystem())
		leaves->ProjectShadowIntoLeaves(m_Shadows[id].m_ClientLeafShadowHandle, m_LastProjection.origin,
										m_LastProjection.direction, m_Shadows[id].m_WorldSize,
										m_LastProjection.maxHeight);
}

void CClientShadowMgr::BuildBlobbyProjection(ShadowId id, C_BaseEntity* entity, const Vector& mins,
											 const Vector& maxs)
{
	ShadowRecord& record = m_Shadows[id];
	const Vector direction = GetShadowCastDirection(entity, SHADOW_CAST_BLOBBY);
	const ShadowFrame frame(entity->GetRenderAngles(), direction);
	const Vector* axes = frame.axes;
	const int first = frame.first, second = frame.second, third = frame.third;
	// Each axis loses its part along the cast direction, which lays it flat across the shadow. The
	// dominant axis is left out because this could leave almost nothing of it to normalise.
	const Vector xvec = Normalised(axes[first] - direction * DotProduct(axes[first], direction));
	const Vector yvec = Normalised(axes[second] - direction * DotProduct(axes[second], direction));
	const Vector size = maxs - mins;
	// The extent of the box across the shadow, plus 10 units of margin. A box of 20 by 20 by 40
	// lit from straight above gives 20 + 0 + 10 = 30, as its height does not show from there.
	const float width = size[first] * AbsDot(axes[first], xvec) + size[third] * AbsDot(axes[third], xvec) + 10.0f;
	const float height =
		size[second] * AbsDot(axes[second], yvec) + size[third] * AbsDot(axes[third], yvec) + 10.0f;
	record.m_WorldSize[0] = std::max(width, 10.0f);
	record.m_WorldSize[1] = std::max(height, 10.0f);

	float falloffStart = 0.0f;
	// Scale 2 sets the origin twice as far back as the box's rearmost corner. The result is then
	// cut towards zero on the grid: 10.3 becomes 10.0 and -10.3 becomes -10.0.
	Vector origin = frame.ToWorld(entity->GetRenderOrigin(),
								  ComputeLocalShadowOrigin(mins, maxs, frame.local, 2.0f, falloffStart));
	// On a half-unit grid, so a shadow does not shimmer as its caster creeps.
	for (int i = 0; i < 3; ++i)
		origin[i] = std::trunc(origin[i] * 2.0f) * 0.5f;
	// The columns are the two flat axes, the direction and the origin. The flat axes need not be
	// at right angles to each other, so the general inverse is needed, with the identity standing
	// in when there is none.
	const VMatrix shadowToWorld(xvec.x, yvec.x, direction.x, origin.x, xvec.y, yvec.y, direction.y, origin.y, xvec.z,
								yvec.z, direction.z, origin.z, 0.0f, 0.0f, 0.0f, 1.0f);
	if (!MatrixInvertGeneral(shadowToWorld, record.m_WorldToShadow))
		record.m_WorldToShadow.Identity();
	ProjectRecord(id, entity, origin, direction, falloffStart, SHADOW_CAST_BLOBBY);
	ProjectIntoLeaves(id);
}

void CClientShadowMgr::BuildTextureProjection(ShadowId id, C_BaseEntity* entity, const Vector& mins,
											  const Vector& maxs)
{
	ShadowRecord& record = m_Shadows[id];
	const Vector direction = GetShadowCastDirection(entity, SHADOW_CAST_RENDER_TO_TEXTURE);
	const ShadowFrame frame(entity->GetRenderAngles(), direction);
	const Vector* axes = frame.axes;
	const Vector xvec = Normalised(axes[frame.first] - direction * DotProduct(axes[frame.first], direction));
	// Taken as a cross product, not from a second caster axis, so that the three vectors are at
	// right angles and the matrix below can be inverted by transposing.
	const Vector yvec = CrossProduct(xvec, direction);
	const Vector size = maxs - mins;
	// The first size goes with yvec and the second with xvec, matching the rows of the matrix
	// below. Summing all three box axes gives the full width seen along the direction: 20 by 20 by
	// 40 from straight above gives 24 by 24 with the margin of 4.
	record.m_WorldSize[0] = record.m_WorldSize[1] = 4.0f;
	for (int i = 0; i < 3; ++i)
	{
		record.m_WorldSize[0] += size[i] * AbsDot(axes[i], yvec);
		record.m_WorldSize[1] += size[i] * AbsDot(axes[i], xvec);
	}
	float falloffStart = 0.0f;
	const Vector origin = frame.ToWorld(entity->GetRenderOrigin(),
										ComputeLocalShadowOrigin(mins, maxs, frame.local, 1.0f, falloffStart));
	// An orthonormal basis: the inverse is its transpose with the translation carried across.
	record.m_WorldToShadow.Init(yvec.x, yvec.y, yvec.z, -DotProduct(yvec, origin), xvec.x, xvec.y, xvec.z,
								-DotProduct(xvec, origin), direction.x, direction.y, direction.z,
								-DotProduct(direction, origin), 0.0f, 0.0f, 0.0f, 1.0f);
	ProjectRecord(id, entity, origin, direction, falloffStart, SHADOW_CAST_RENDER_TO_TEXTURE);
	if (shadowmgr)
	{
		// Nothing on the near side of the caster's own box takes its shadow.
		shadowmgr->ClearExtraClipPlanes(record.m_ShadowHandle);
		const Vector& at = entity->GetRenderOrigin();
		// One plane for each axis, on the face where the light enters. With light from above, a
		// caster at height 100 whose box reaches 40 up gets a plane facing up at 140. A component
		// of exactly zero takes the mins face.
		for (int i = 0; i < 3; ++i)
		{
			if (frame.local[i] >= 0.0f)
				shadowmgr->AddExtraClipPlane(record.m_ShadowHandle, -axes[i], -(DotProduct(axes[i], at) + mins[i]));
			else
				shadowmgr->AddExtraClipPlane(record.m_ShadowHandle, axes[i], DotProduct(axes[i], at) + maxs[i]);
		}
	}
	ProjectIntoLeaves(id);
}

// --- receivers -----------------------------------------------------------------------------

bool CClientShadowMgr::CullReceiver(ShadowId id, IClientRenderable* receiver, IClientRenderable* caster)
{
	// True means the receiver stays without this shadow. The id must be live;
	// AttachShadowToReceiver has checked it.
	const ShadowRecord& record = m_Shadows[id];
	Vector mins, maxs;
	if (record.m_Flags & SHADOW_FLAG_FLASH_LIGHT)
	{
		if (!shadowmgr)
			return false;
		receiver->GetRenderBoundsWorldspace(mins, maxs);
		return shadowmgr->GetFlashlightFrustum(record.m_ShadowHandle).CullBox(mins, maxs);
	}
	receiver->GetShadowRenderBounds(mins, maxs, SHADOW_CAST_RENDER_TO_TEXTURE);
	Vector receiverCentre;
	float receiverRadius = 0.0f;
	BoundingSphere(receiver, mins, maxs, receiverCentre, receiverRadius);
	float maxDist = 0.0f, falloffOffset = 0.0f;
	if (shadowmgr)
	{
		const ShadowProjection& info = shadowmgr->GetInfo(record.m_ShadowHandle);
		maxDist = info.maxDist;
		falloffOffset = info.falloffOffset;
	}
	Vector inShadow;
	MatrixTransformPointProjective(record.m_WorldToShadow, receiverCentre, inShadow);
	// Shadow space is centred across the shadow, but its depth begins at the origin, so the box
	// runs from 0 to the farthest depth the projection reaches.
	const Vector boxMins(-record.m_WorldSize[0] * 0.5f, -record.m_WorldSize[1] * 0.5f, 0.0f);
	const Vector boxMaxs(record.m_WorldSize[0] * 0.5f, record.m_WorldSize[1] * 0.5f, maxDist + falloffOffset);
	if (!IsSphereTouchingBox(inShadow, receiverRadius, boxMins, boxMaxs))
		return true;
	// Without a caster, touching the projection's box is enough to receive.
	if (!caster)
		return false;

	Vector casterMins, casterMaxs, casterCentre;
	float casterRadius = 0.0f;
	caster->GetShadowRenderBounds(casterMins, casterMaxs, SHADOW_CAST_RENDER_TO_TEXTURE);
	BoundingSphere(caster, casterMins, casterMaxs, casterCentre, casterRadius);
	// Points from caster to receiver and is left at full length, since below only signs and
	// comparisons along it matter.
	Vector normal = receiverCentre - casterCentre;
	const float gap = normal.Length();
	if (gap <= casterRadius + receiverRadius)
	{
		// Overlapping spheres: a plane between the two boxes decides, when there is one.
		const Vector& casterOrigin = caster->GetRenderOrigin();
		const QAngle& casterAngles = caster->GetRenderAngles();
		const Vector& receiverOrigin = receiver->GetRenderOrigin();
		const QAngle& receiverAngles = receiver->GetRenderAngles();
		// Writes the separating axis over normal. Boxes that cannot be separated leave no front or
		// back to judge by, so the receiver is kept.
		if (!FindSeparatingAxisOBB(casterOrigin, casterAngles, casterMins, casterMaxs, receiverOrigin, receiverAngles,
								   mins, maxs, 3.0f, normal))
			return false;
	}
	const Vector& direction = GetShadowCastDirection(EntityOf(caster), GetActualShadowCastType(id));
	const float receiverAlong = DotProduct(normal, receiverCentre);
	const float casterAlong = DotProduct(normal, casterCentre);
	// The receiver is kept only if it lies beyond the caster in the cast direction. With light
	// straight down and the caster at height 100, a receiver at height 0 is kept and one at 200 is
	// culled. Both signs are handled because a separating axis may point either way.
	if (DotProduct(direction, normal) > 0.0f)
		return !(receiverAlong > casterAlong);
	return !(receiverAlong < casterAlong);
}

void CClientShadowMgr::AttachShadowToReceiver(ShadowId id, IClientRenderable* receiver, int type)
{
	const ShadowRecord* record = Find(id);
	if (!record || !receiver)
		return;
	C_BaseEntity* casterEntity = ClientEntityFromHandle(record->m_Entity);
	IClientRenderable* caster = casterEntity;
	// A caster never takes its own shadow through this path.
	if (caster == receiver)
		return;
	if (!receiver->ShouldReceiveProjectedTextures(3))
		return;
	if (CullReceiver(id, receiver, caster))
		return;
	const bool flashlight = (record->m_Flags & SHADOW_FLAG_FLASH_LIGHT) != 0;
	switch (type)
	{
	case SHADOW_RECEIVER_BRUSH:
		if (shadowmgr)
		{
			const Vector& origin = receiver->GetRenderOrigin();
			const QAngle& angles = receiver->GetRenderAngles();
			shadowmgr->AddShadowToBrushModel(record->m_ShadowHandle, receiver->GetModel(), origin, angles);
		}
		break;
	// Static props take texture shadows from marked casters, and flashlights, but no blobby
	// shadows. A flashlight also reports the blobby type, hence the separate test.
	case SHADOW_RECEIVER_PROP:
		if (GetActualShadowCastType(id) == SHADOW_CAST_RENDER_TO_TEXTURE)
		{
			// Only casters marked for it darken static props (bit 0x80 or 0x2000 of their flags).
			if (!casterEntity || !(casterEntity->GetFlags() & (0x80 | 0x2000)))
				return;
		}
		else if (!flashlight)
			return;
		if (staticpropmgr)
			staticpropmgr->AddShadowToStaticProp(record->m_ShadowHandle, receiver);
		break;
	case SHADOW_RECEIVER_STUDIO:
		if (!flashlight)
			return;
		if (C_BaseEntity* entity = EntityOf(receiver))
		{
			// The engine attaches light to a model instance, which is made here on first need.
			// 0xFFFF means there is none, and it is tested again because creation may not have
			// produced one.
			if (entity->GetModelInstance() == 0xFFFF)
				entity->CreateModelInstance();
			if (shadowmgr && entity->GetModelInstance() != 0xFFFF)
				shadowmgr->AddShadowToModel(record->m_ShadowHandle, entity->GetModelInstance());
		}
		break;
	default:
		break;
	}
}

void CClientShadowMgr::DetachShadowsFromReceiver(IClientRenderable* receiver, int type)
{
	// The same test as when attaching, so receivers that never take projected textures are left
	// alone.
	if (!receiver || !receiver->ShouldReceiveProjectedTextures(3))
		return;
	switch (type)
	{
	case SHADOW_RECEIVER_BRUSH:
		if (shadowmgr)
			shadowmgr->RemoveAllShadowsFromBrushModel(receiver->GetModel());
		break;
	case SHADOW_RECEIVER_PROP:
		if (staticpropmgr)
			staticpropmgr->RemoveAllShadowsFromStaticProp(receiver);
		break;
	case SHADOW_RECEIVER_STUDIO:
		// Unlike attaching, this makes no instance: without one there is nothing to remove.
		if (C_BaseEntity* entity = EntityOf(receiver))
			if (shadowmgr && entity->GetModelInstance() != 0xFFFF)
				shadowmgr->RemoveAllShadowsFromModel(entity->GetModelInstance());
		break;
	default:
		break;
	}
}

// --- console -------------------------------------------------------------------------------

namespace
{
// 0 without an engine, which matches none of the counts the commands test for, so they never reach
// the engine's arguments through a null pointer.
int Argc() { return engine ? engine->Cmd_Argc() : 0; }
float ArgFloat(int i) { return static_cast<float>(std::atof(engine->Cmd_Argv(i))); }

void CC_ShadowDir()
{
	CClientShadowMgr* shadows = ClientShadowMgr();
	// The count includes the command's own name: 1 prints the value and 4 sets it from three
	// numbers. Other counts do nothing.
	if (Argc() == 1)
	{
		// Prints the direction in force, so while render-to-texture is off it shows straight down
		// whatever was set.
		const Vector& d = shadows->GetShadowDirection();
		Msg("%.2f %.2f %.2f\n", d.x, d.y, d.z);
		return;
	}
	if (Argc() == 4)
		shadows->SetShadowDirection(Vector(ArgFloat(1), ArgFloat(2), ArgFloat(3)));
}

void CC_ShadowAngles()
{
	CClientShadowMgr* shadows = ClientShadowMgr();
	if (Argc() == 1)
	{
		QAngle angles;
		VectorToAngles(shadows->GetShadowDirection(), angles);
		Msg("%.2f %.2f %.2f\n", angles.x, angles.y, angles.z);
		return;
	}
	if (Argc() == 4)
	{
		const float toRadians = 3.14159265358979f / 180.0f;
		const float pitch = ArgFloat(1) * toRadians, yaw = ArgFloat(2) * toRadians;
		// A positive pitch points down: pitch 90 gives (0,0,-1) apart from rounding, and pitch 0
		// with yaw 90 gives (0,1,0).
		shadows->SetShadowDirection(
			Vector(std::cos(pitch) * std::cos(yaw), std::cos(pitch) * std::sin(yaw), -std::sin(pitch)));
	}
}

void CC_ShadowColor()
{
	CClientShadowMgr* shadows = ClientShadowMgr();
	if (Argc() == 1)
	{
		const uint8_t* c = shadows->ShadowColor();
		Msg("Shadow color %d %d %d\n", c[0], c[1], c[2]);
		return;
	}
	if (Argc() == 4)
		shadows->SetShadowColor(static_cast<uint8_t>(std::atoi(engine->Cmd_Argv(1))),
								static_cast<uint8_t>(std::atoi(engine->Cmd_Argv(2))),
								static_cast<uint8_t>(std::atoi(engine->Cmd_Argv(3))));
}

void CC_ShadowDist()
{
	CClientShadowMgr* shadows = ClientShadowMgr();
	if (Argc() == 1)
	{
		Msg("Shadow distance %.2f\n", shadows->ShadowDistance());
		return;
	}
	if (Argc() == 2)
		shadows->SetShadowDistance(ArgFloat(1));
}

void CC_ShadowBlobbyCutoff()
{
	CClientShadowMgr* shadows = ClientShadowMgr();
	if (Argc() == 1)
	{
		// Two decimals are shown, so the 0.005 that Init sets prints as 0.00.
		Msg("Cutoff area %.2f\n", shadows->BlobbyCutoffArea());
		return;
	}
	if (Argc() == 2)
		shadows->SetBlobbyCutoffArea(ArgFloat(1));
}

ConCommand r_shadowdir("r_shadowdir", CC_ShadowDir, "Set shadow direction", 0x4000);
ConCommand r_shadowangles("r_shadowangles", CC_ShadowAngles, "Set shadow angles", 0x4000);
ConCommand r_shadowcolor("r_shadowcolor", CC_ShadowColor, "Set shadow color", 0x4000);
ConCommand r_shadowdist("r_shadowdist", CC_ShadowDist, "Set shadow distance", 0x4000);
ConCommand r_shadowblobbycutoff("r_shadowblobbycutoff", CC_ShadowBlobbyCutoff, "some shadow stuff", 0x4000);
} // namespace

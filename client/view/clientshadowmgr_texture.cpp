// Render-to-texture shadows: the page's life, the per-frame pass that lists
// the texture shadows in view and redraws the cells that need it, and the two
// material proxies through which the engine's shadow materials read the page.
#include <algorithm>
#include <cmath>
#include <vector>

#include "brodel1/convar/convar.h"
#include "client/entry/client_util.h"
#include "client/entry/c_baseentity.h"
#include "client/effects/meshbuilder.h"
#include "client/entry/engine_interfaces.h"
#include "client/materialproxies/proxybase.h"
#include "client/view/clientleafsystem.h"
#include "client/view/clientshadowmgr.h"
#include "platform/brodel0/profile.h"
#include "platform/engine/engine_client.h"
#include "platform/engine/material_system.h"
#include "platform/engine/modelinfo.h"

// Gives texture-casting shadows cells in one shared render target and keeps those cells drawn.
// StartRenderToTexture creates the page and enrols the live texture shadows; StopRenderToTexture
// returns them to the simple material before the page goes. In between, ComputeShadowTextures
// gathers the shadows in view through a leaf walk, ranks them by screen area and, with the page as
// render target, redraws the cells that are new or dirty. A shadow without a cell, or past the
// drawing limit, wears the simple material until a later pass. The shadow id travels as material
// user data, from which the model proxy finds the record again.
extern ConVar r_shadows;
extern ConVar r_shadowmaxrendered;

namespace
{
constexpr int kClientshadowmgrTextureBrushModel = 1;
constexpr int kClientshadowmgrTextureStudioModel = 3;
// A model draw into a shadow texture: its silhouette only.
constexpr int kDrawShadowSilhouette = 0x40000000;

int ClientshadowmgrTextureFrameCount() { return g_engineGlobals ? g_engineGlobals->framecount : 0; }

// Packs the id itself into the pointer's bits; there is no object behind it.
// CShadowModelProxy::OnBind reverses the cast, so the result must not be dereferenced.
void* UserData(ShadowId id) { return reinterpret_cast<void*>(static_cast<uintptr_t>(id)); }

// The texture shadows in view this frame: id, screen area and bounding sphere. The arrays of one
// pass are handed on to the next, so a frame's list grows into storage it already has.
class CVisibleShadowList final : public IClientLeafShadowEnum
{
public:
	struct Entry
	{
		ShadowId id;
		float area;
		Vector centre;
		float radius;
	};
	explicit CVisibleShadowList(CClientShadowMgr& manager) : m_Manager(manager)
	{
		m_Storage.Take(Kept());
		m_Storage.entries.clear();
	}
	// Hands the arrays back with their grown capacity. The next list takes them in its constructor
	// and clears the old entries.
	~CVisibleShadowList() { Kept().Take(m_Storage); }
	CVisibleShadowList(const CVisibleShadowList&) = delete;
	CVisibleShadowList& operator=(const CVisibleShadowList&) = delete;
	bool EnumShadow(ClientShadowRef id) override;
	// Largest area first; equal areas keep their listed order (with a limit on the shadows
	// drawn, that order decides which of them are).
	void Sort();
	int Count() const { return static_cast<int>(m_Storage.entries.size()); }
	// Goes through the order array, so it is valid only after Sort and until another entry is
	// added; i runs from 0 to Count() - 1.
	const Entry& Sorted(int i) const { return m_Storage.entries[m_Storage.order[i].index]; }
	// Must be set before the leaf walk starts, because EnumShadow compares it with the frame
	// stamped on the record to reject repeats.
	int m_nFrame = 0;

private:
	// Sorting moves these small pairs instead of whole entries; index leads back to the entry.
	struct Ranked
	{
		float key;
		int index;
	};
	struct Storage
	{
		std::vector<Entry> entries;
		std::vector<Ranked> order;
		void Take(Storage& from)
		{
			entries.swap(from.entries);
			order.swap(from.order);
		}
	};
	// A pass inside another (none is known) starts from empty arrays and the outer one's come back last.
	static Storage& Kept()
	{
		static Storage kept;
		return kept;
	}
	CClientShadowMgr& m_Manager;
	Storage m_Storage;
};

void CVisibleShadowList::Sort()
{
	std::vector<Ranked>& order = m_Storage.order;
	const size_t count = m_Storage.entries.size();
	order.resize(count);
	// An area that is not a number ranks last rather than breaking the ordering.
	for (size_t i = 0; i < count; ++i)
	{
		const float area = m_Storage.entries[i].area;
		// Comparisons with a NaN are all false, which would break the strict ordering that
		// stable_sort requires. Keys 4, NaN, 9 become 4, -infinity, 9, and the order comes out as
		// entries 2, 0, 1.
		order[i] = {std::isnan(area) ? -INFINITY : area, static_cast<int>(i)};
	}
	// Stable: of two equal keys the one listed first stays first.
	std::stable_sort(order.begin(), order.end(), [](const Ranked& a, const Ranked& b) { return a.key > b.key; });
}

// Adds a shadow at most once per frame, and only if it uses a texture, has an entity, has no
// casting ancestor and may be visible. Every path returns true, so a rejected shadow gives the
// same answer as a listed one.
bool CVisibleShadowList::EnumShadow(ClientShadowRef id)
{
	const CClientShadowMgr::ShadowRecord* record = m_Manager.Find(id);
	// One shadow can be reported by several leaves; the frame stamp set at the end of this method
	// drops the repeats.
	if (!record || !(record->m_Flags & SHADOW_FLAG_USE_TEXTURE) || record->m_nLastListedFrame == m_nFrame)
		return true;
	C_BaseEntity* entity = ClientEntityFromHandle(record->m_Entity);
	if (!entity)
		return true;
	// A child of a casting parent gets no entry of its own, since DrawShadowHierarchy draws the
	// move children into the cell of the root. The whole chain is climbed, so a casting
	// grandparent counts even when the parent casts nothing.
	for (C_BaseEntity* parent = entity->GetMoveParent(); parent; parent = parent->GetMoveParent())
		if (m_Manager.GetActualShadowCastType(parent->GetShadowHandle()) != SHADOW_CAST_NONE)
			return true;
	Vector mins, maxs;
	entity->GetShadowRenderBounds(mins, maxs, SHADOW_CAST_RENDER_TO_TEXTURE);
	Matrix3x4 toWorld;
	PlacementAnglesToMatrix(entity->GetRenderAngles(), toWorld);
	Vector rotated;
	// The centre of the bounds is turned with the entity before its origin is added. For bounds
	// (-16,-16,0) to (16,16,72) the local centre is (0,0,36) and the radius half the diagonal,
	// about 42.5, which encloses the box at whatever angle it stands.
	MatrixRotateVector((mins + maxs) * 0.5f, toWorld, rotated);
	const Vector centre = entity->GetRenderOrigin() + rotated;
	const float radius = (maxs - mins).Length() * 0.5f;
	// The sphere and the stretch of ground its shadow may reach.
	const Vector direction = m_Manager.GetShadowCastDirection(entity, SHADOW_CAST_RENDER_TO_TEXTURE);
	const float distance = m_Manager.GetShadowCastDistance(entity, SHADOW_CAST_RENDER_TO_TEXTURE);
	Vector boxMins = centre - Vector(radius, radius, radius);
	Vector boxMaxs = centre + Vector(radius, radius, radius);
	for (int i = 0; i < 3; ++i)
	{
		// Stretches just the side the shadow falls towards. With direction (0,0,-1), distance 100
		// and radius 10, the low z moves from centre - 10 to centre - 110 while the high z stays,
		// so a caster outside the view is still listed when its shadow may reach into it.
		if (direction[i] > 0.0f)
			boxMaxs[i] += distance * direction[i];
		else
			boxMins[i] += distance * direction[i];
	}
	if (engine && engine->CullBox(boxMins, boxMaxs))
		return true;
	const float width = materials ? materials->SphereScreenWidth(&centre.x, radius) : 0.0f;
	// The squared screen width serves as the area, both as the sort key here and as the size given
	// to the allocator. Without a material system it is 0.
	m_Storage.entries.push_back({id, width * width, centre, radius});
	// Stamped only once the entry is really listed; Find hands out a const record, hence the cast.
	const_cast<CClientShadowMgr::ShadowRecord*>(record)->m_nLastListedFrame = m_nFrame;
	return true;
}
} // namespace

// --- the page's life -----------------------------------------------------------------------

void CClientShadowMgr::StartRenderToTexture()
{
	if (m_bRenderToTextureActive || !materials)
		return;
	// Set before the loop below, so the manager already counts as active while the existing
	// shadows are set up.
	m_bRenderToTextureActive = true;
	m_RenderShadow = materials->LookupMaterial("decals/rendershadow", "Decal textures");
	m_RenderModelShadow = materials->LookupMaterial("decals/rendermodelshadow", "Decal textures");
	// These references are held until StopRenderToTexture, which releases both materials without a
	// null check and so relies on this method having run.
	m_RenderShadow->AddReference();
	m_RenderModelShadow->AddReference();
	m_ShadowPage = materials->CreateRenderTargetTexture(ShadowTextureAllocator::PAGE_SIZE,
														ShadowTextureAllocator::PAGE_SIZE, 0, 11, 2);
	if (m_ShadowPage)
		m_ShadowPage->AddReference();
	m_ShadowAllocator.Reset();
	m_bRenderTargetNeedsClear = true;
	const float r = m_AmbientLightColor[0] / 255.0f, g = m_AmbientLightColor[1] / 255.0f,
				b = m_AmbientLightColor[2] / 255.0f;
	m_RenderShadow->ColorModulate(r, g, b);
	m_RenderModelShadow->ColorModulate(r, g, b);
	// Shadows created before this point have no cell yet. Ids are indices into m_Shadows, and
	// slots that are not live are passed over.
	for (ShadowId id = 0; id < m_Shadows.size(); ++id)
		if (m_Shadows[id].m_bLive && (m_Shadows[id].m_Flags & SHADOW_FLAG_USE_TEXTURE))
			SetupRenderToTextureShadow(id);
}

void CClientShadowMgr::SetupRenderToTextureShadow(ShadowId id)
{
	ShadowRecord& record = m_Shadows[id];
	AllocateShadowTexture(id, ClientEntityFromHandle(record.m_Entity));
	// A fresh texture handle has nothing drawn behind it, so the first pass that sees this shadow
	// must render it.
	MarkTextureDirty(id);
	if (shadowmgr)
		shadowmgr->SetShadowMaterial(record.m_ShadowHandle, m_RenderShadow, m_RenderModelShadow, UserData(id));
}

void CClientShadowMgr::StopRenderToTexture()
{
	if (!m_bRenderToTextureActive)
		return;
	// Must come before the releases below: it takes each live shadow off the render materials and
	// frees its handle while the allocator still knows it.
	for (ShadowId id = 0; id < m_Shadows.size(); ++id)
		if (m_Shadows[id].m_bLive)
			CleanUpRenderToTextureShadow(id);
	m_RenderShadow->ReleaseReference();
	m_RenderModelShadow->ReleaseReference();
	m_RenderShadow = m_RenderModelShadow = nullptr;
	m_ShadowAllocator.FreeAll();
	if (m_ShadowPage)
	{
		m_ShadowPage->ReleaseReference();
		// Our own reference is dropped first, then the material system is told to give up the
		// target it created.
		if (materials)
			materials->ReleaseRenderTargetTexture(m_ShadowPage);
	}
	m_ShadowPage = nullptr;
	m_bRenderToTextureActive = false;
}

void CClientShadowMgr::CleanUpRenderToTextureShadow(ShadowId id)
{
	ShadowRecord& record = m_Shadows[id];
	// Only texture shadows own an allocator handle. It is overwritten after the free so that it
	// cannot be used or freed again, whereas the material reset below applies to any shadow.
	if (record.m_Flags & SHADOW_FLAG_USE_TEXTURE)
	{
		m_ShadowAllocator.Free(record.m_ShadowTexture);
		record.m_ShadowTexture = INVALID_SHADOW_TEXTURE_HANDLE;
	}
	if (!shadowmgr)
		return;
	shadowmgr->SetShadowMaterial(record.m_ShadowHandle, m_SimpleShadow, m_SimpleShadow, UserData(SHADOW_HANDLE_INVALID));
	// Texture coordinates from a page cell would pick out a small piece of the simple texture, so
	// they go back to the full 0 to 1 range.
	shadowmgr->SetShadowTexCoord(record.m_ShadowHandle, 0.0f, 0.0f, 1.0f, 1.0f);
	shadowmgr->ClearExtraClipPlanes(record.m_ShadowHandle);
}

// Asks for a cell of twice the largest side of the bounds, rounded up to a power of two and capped
// at 65536. A largest side of 72 doubles to 144 and yields 256. Without an entity, or with empty
// bounds, the request is 1.
void CClientShadowMgr::AllocateShadowTexture(ShadowId id, C_BaseEntity* entity)
{
	int size = 1;
	if (entity)
	{
		Vector mins, maxs;
		entity->GetShadowRenderBounds(mins, maxs, SHADOW_CAST_RENDER_TO_TEXTURE);
		const Vector extent = maxs - mins;
		const int doubled = static_cast<int>(2.0f * std::max(extent.x, std::max(extent.y, extent.z)));
		while (size < doubled && size < (1 << 16))
			size *= 2;
	}
	m_Shadows[id].m_ShadowTexture = m_ShadowAllocator.Allocate(size);
}

// Treats everything on the page as lost: all live shadows are marked dirty, the colour is applied
// again, and the next pass that lists a shadow clears the whole page before drawing.
void CClientShadowMgr::RestoreRenderState()
{
	for (ShadowId id = 0; id < m_Shadows.size(); ++id)
		if (m_Shadows[id].m_bLive)
			MarkTextureDirty(id);
	SetShadowColor(m_AmbientLightColor[0], m_AmbientLightColor[1], m_AmbientLightColor[2]);
	m_bRenderTargetNeedsClear = true;
}

// --- the pass ------------------------------------------------------------------------------

void CClientShadowMgr::ComputeShadowTextures(int leafCount, const uint16_t* leaves)
{
	QV_PROFILE_BUDGET("CClientShadowMgr::ComputeShadowTextures", "Shadow Rendering");
	if (!m_bRenderToTextureActive || r_shadows.GetInt() == 0 || !materials)
		return;
	CVisibleShadowList visible(*this);
	CVisibleShadowList* list = &visible;
	list->m_nFrame = ClientshadowmgrTextureFrameCount();
	if (CClientLeafSystem* leafSystem = ClientLeafSystem())
		leafSystem->VisitShadowsInLeaves(leafCount, leaves, list);
	// Returning here leaves the render state untouched and a pending page clear still pending.
	if (list->Count() == 0)
		return;
	list->Sort();
	m_nMaxShadowTexturesPerFrame = r_shadowmaxrendered.GetInt();
	// The allocator must know the frame before DrawShadowTexture makes its first UseTexture call.
	m_ShadowAllocator.SetCurrentFrame(ClientshadowmgrTextureFrameCount());
	m_nLastTexturePassFrame = ClientshadowmgrTextureFrameCount();

	int viewport[4];
	// Viewport, render target and both matrices are saved because the cell drawing overwrites
	// them; the end of this method restores them for whatever is rendered next.
	materials->GetViewport(viewport[0], viewport[1], viewport[2], viewport[3]);
	// White with zero alpha is the empty state of the page and of a cell. The clear colour goes
	// back to black after the loop.
	materials->ClearColor4ub(255, 255, 255, 0);
	materials->MatrixMode(MATERIAL_PROJECTION);
	materials->PushMatrix();
	materials->LoadIdentity();
	const float flip[16] = {1, 0, 0, 0, 0, -1, 0, 0, 0, 0, 1, 0, 0, 0, 0, 1};
	materials->LoadMatrix(flip);
	materials->Ortho(0, 0, 1, 1, -9999, 0);
	materials->MatrixMode(MATERIAL_VIEW);
	// The view matrix is pushed just once, since DrawShadowTexture loads a new one over it for
	// each cell it renders.
	materials->PushMatrix();
	ITexture* previousTarget = materials->GetRenderTarget();
	materials->SetRenderTarget(m_ShadowPage);
	if (m_bRenderTargetNeedsClear)
	{
		materials->Viewport(0, 0, ShadowTextureAllocator::PAGE_SIZE, ShadowTextureAllocator::PAGE_SIZE);
		materials->ClearBuffers(true, false);
		m_bRenderTargetNeedsClear = false;
	}
	int drawn = 0;
	for (int i = 0; i < list->Count(); ++i)
	{
		const CVisibleShadowList::Entry& entry = list->Sorted(i);
		// The limit counts redraws that put something into a cell, not shadows shown. With a limit
		// of 2, cells that are still current cost nothing until two others have been drawn; from
		// then on the rest of the list, which has the smaller areas, goes to the simple material.
		if (drawn < m_nMaxShadowTexturesPerFrame)
		{
			if (DrawShadowTexture(entry.id, entry.area))
				++drawn;
		}
		else
			ShowWithSimpleMaterial(entry.id);
	}
	materials->SetRenderTarget(previousTarget);
	// Each matrix mode has its own stack, so the mode must be selected before its pop.
	materials->MatrixMode(MATERIAL_PROJECTION);
	materials->PopMatrix();
	materials->MatrixMode(MATERIAL_VIEW);
	materials->PopMatrix();
	materials->Viewport(viewport[0], viewport[1], viewport[2], viewport[3]);
	materials->ClearColor4ub(0, 0, 0, 0);
}

void CClientShadowMgr::SetShadowTexCoordsFromCell(const ShadowRecord& record)
{
	int x, y, w, h;
	if (!shadowmgr || !m_ShadowAllocator.GetCellRect(record.m_ShadowTexture, x, y, w, h))
		return;
	constexpr float page = ShadowTextureAllocator::PAGE_SIZE;
	// Insets the cell by half a texel on each side so that filtering does not pull in the
	// neighbouring cell. A cell at x 64 with width 64 starts at 64.5 and spans 63 texels, ending
	// at 127.5; all values are then divided by the page size.
	shadowmgr->SetShadowTexCoord(record.m_ShadowHandle, (x + 0.5f) / page, (y + 0.5f) / page, (w - 1) / page,
								 (h - 1) / page);
}

// Makes the shadow's cell current and returns true only if a model was drawn, which is what the
// caller charges against its limit. A reused cell, a missing cell and a dead entity all return
// false.
bool CClientShadowMgr::DrawShadowTexture(ShadowId id, float area)
{
	if (!Find(id))
		return false;
	ShadowRecord& record = m_Shadows[id];
	const bool wasSimple = (record.m_Flags & SHADOW_FLAG_USING_SIMPLE) != 0;
	// The simple material replaced both the materials and the user data, so they are put back
	// before the cell is looked at.
	if (wasSimple && shadowmgr)
		shadowmgr->SetShadowMaterial(record.m_ShadowHandle, m_RenderShadow, m_RenderModelShadow, UserData(id));
	const bool dirty = (record.m_Flags & SHADOW_FLAG_TEXTURE_DIRTY) != 0;
	const bool newCell = m_ShadowAllocator.UseTexture(record.m_ShadowTexture, dirty, area);
	// No cell free this frame: the simple material stands in until one is.
	if (!m_ShadowAllocator.HasValidTexture(record.m_ShadowTexture))
	{
		// The render materials may just have been set above while the flag still says simple.
		// ShowWithSimpleMaterial returns early on that flag, so it is cleared first to make the
		// switch really happen.
		record.m_Flags &= ~SHADOW_FLAG_USING_SIMPLE;
		ShowWithSimpleMaterial(id);
		return false;
	}
	if (!newCell && !dirty)
	{
		// The cell's contents are still good, but the switch to the simple material had reset the
		// coordinates to the full range.
		if (wasSimple)
			SetShadowTexCoordsFromCell(record);
		record.m_Flags &= ~SHADOW_FLAG_USING_SIMPLE;
		return false;
	}
	int x, y, w, h;
	m_ShadowAllocator.GetCellRect(record.m_ShadowTexture, x, y, w, h);
	materials->Viewport(x, y, w, h);
	materials->ClearBuffers(true, false);
	materials->MatrixMode(MATERIAL_VIEW);
	if (shadowmgr)
		materials->LoadMatrix(shadowmgr->GetInfo(record.m_ShadowHandle).worldToShadow);
	bool drew = false;
	if (C_BaseEntity* entity = ClientEntityFromHandle(record.m_Entity))
		drew = DrawShadowHierarchy(entity, record, false);
	// An animating shadow keeps its dirty flag and is therefore rendered again on the next pass;
	// others wait for MarkTextureDirty or a new cell.
	if (!(record.m_Flags & SHADOW_FLAG_ANIMATING))
		record.m_Flags &= ~SHADOW_FLAG_TEXTURE_DIRTY;
	SetShadowTexCoordsFromCell(record);
	record.m_Flags &= ~SHADOW_FLAG_USING_SIMPLE;
	return drew;
}

// Draws the entity and, recursively, its move children into the current cell. The root's kind
// comes from the record's flag, a child's from its model type. A blobby caster ends its branch,
// children included, while a child that casts nothing is passed over but its own children are
// still visited.
bool CClientShadowMgr::DrawShadowHierarchy(C_BaseEntity* entity, const ShadowRecord& record, bool child)
{
	const int type = GetActualShadowCastType(entity->GetShadowHandle());
	if (type == SHADOW_CAST_BLOBBY)
		return false;
	bool drew = false;
	if (type != SHADOW_CAST_NONE || !child)
	{
		const int modelType = entity->GetModel() && modelinfo ? modelinfo->GetModelType(entity->GetModel()) : 0;
		const bool brush = child ? modelType == kClientshadowmgrTextureBrushModel : (record.m_Flags & SHADOW_FLAG_BRUSH_MODEL) != 0;
		const bool studio = child ? modelType == kClientshadowmgrTextureStudioModel : !brush;
		if (brush && render)
		{
			render->DrawBrushModelShadow(entity);
			drew = true;
		}
		else if (studio && modelrender && entity->GetModel())
		{
			ModelDrawInfo info;
			info.flags = kDrawShadowSilhouette;
			info.renderable = entity;
			info.instance = entity->GetModelInstance();
			info.entityIndex = entity->entindex();
			info.model = entity->GetModel();
			info.origin = &entity->GetRenderOrigin();
			info.angles = &entity->GetRenderAngles();
			info.body = entity->GetBody();
			drew = modelrender->DrawModel(info) != 0;
		}
	}
	for (C_BaseEntity* next = entity->FirstMoveChild(); next; next = next->NextMovePeer())
		drew = DrawShadowHierarchy(next, record, true) || drew;
	return drew;
}

void CClientShadowMgr::ShowWithSimpleMaterial(ShadowId id)
{
	// The flag makes repeated calls free: a shadow that stays past the limit for many frames
	// changes its material once.
	if (!Find(id) || (m_Shadows[id].m_Flags & SHADOW_FLAG_USING_SIMPLE))
		return;
	ShadowRecord& record = m_Shadows[id];
	if (shadowmgr)
	{
		shadowmgr->SetShadowMaterial(record.m_ShadowHandle, m_SimpleShadow, m_SimpleShadow,
									 UserData(SHADOW_HANDLE_INVALID));
		shadowmgr->SetShadowTexCoord(record.m_ShadowHandle, 0.0f, 0.0f, 1.0f, 1.0f);
		shadowmgr->ClearExtraClipPlanes(record.m_ShadowHandle);
	}
	record.m_Flags |= SHADOW_FLAG_USING_SIMPLE;
}

void CClientShadowMgr::DrawShadowTexturePage(int width, int height)
{
	if (!m_bRenderToTextureActive || !materials || !m_RenderShadow)
		return;
	materials->Bind(m_RenderShadow);
	IMesh* mesh = materials->DynamicMeshFor(true);
	if (!mesh)
		return;
	const float w = static_cast<float>(width), h = static_cast<float>(height);
	// Each corner is x, y, u, v, so the page fills a width by height rectangle from the origin
	// with u and v running from 0 to 1.
	const float corners[4][4] = {{0, 0, 0, 0}, {w, 0, 1, 0}, {w, h, 1, 1}, {0, h, 0, 1}};
	CMeshBuilder builder;
	builder.Begin(mesh, MATERIAL_QUADS, 1);
	for (const auto& corner : corners)
	{
		builder.Position3f(corner[0], corner[1], 0.0f);
		builder.Color4ub(255, 255, 255, 255);
		builder.TexCoord2f(0, corner[2], corner[3]);
		builder.AdvanceVertex();
	}
	builder.End(false, true);
}

// --- proxies -------------------------------------------------------------------------------

namespace
{
// The page as the shadow material's base texture.
class CShadowProxy final : public IMaterialProxy
{
public:
	bool Init(IMaterial* material, KeyValues*) override
	{
		bool found = false;
		m_BaseTextureVar = material->FindMaterialVariable("$basetexture", &found, false);
		return found;
	}
	void OnBind(void*) override
	{
		ITexture* page = ClientShadowMgr()->ShadowPage();
		// The variable is written only when it does not already hold the page, which also catches
		// a page recreated since the last bind.
		if (m_BaseTextureVar &&
			(m_BaseTextureVar->GetType() != MATERIAL_VAR_TYPE_TEXTURE || m_BaseTextureVar->GetTexture() != page))
			m_BaseTextureVar->SetTexture(page);
	}
	void Release() override { delete this; }

private:
	IMaterialVar* m_BaseTextureVar = nullptr;
};

// The page, and the projection and falloff of the shadow being drawn on a model.
class CShadowModelProxy final : public IMaterialProxy
{
public:
	bool Init(IMaterial* material, KeyValues*) override
	{
		// The order is fixed by OnBind, which addresses the variables by index: 3 is the
		// transform, 4 to 6 the falloff.
		static const char* const names[7] = {"$basetexture",	"$basetextureoffset", "$basetexturescale",
											 "$basetexturetransform", "$falloffoffset", "$falloffdistance",
											 "$falloffamount"};
		for (int i = 0; i < 7; ++i)
		{
			bool found = false;
			m_Vars[i] = material->FindMaterialVariable(names[i], &found, false);
			// A single missing variable fails the whole proxy, so OnBind can use all seven
			// pointers unchecked.
			if (!found)
				return false;
		}
		return true;
	}
	void OnBind(void* data) override
	{
		const ShadowId id = static_cast<ShadowId>(reinterpret_cast<uintptr_t>(data));
		// The record is looked up at each bind because the id may no longer name a shadow; the
		// variables then keep their previous values.
		const CClientShadowMgr::ShadowRecord* record = ClientShadowMgr()->Find(id);
		if (!record || !shadowmgr)
			return;
		m_Vars[0]->SetTexture(ClientShadowMgr()->ShadowPage());
		const ShadowProjection& info = shadowmgr->GetInfo(record->m_ShadowHandle);
		m_Vars[3]->SetMatrix(info.worldToShadow);
		m_Vars[1]->SetVector(info.texOrigin, 2);
		m_Vars[2]->SetVector(info.texSize, 2);
		m_Vars[4]->SetFloat(info.falloffOffset);
		m_Vars[5]->SetFloat(info.maxDist);
		m_Vars[6]->SetFloat(info.falloffAmount);
	}
	void Release() override { delete this; }

private:
	IMaterialVar* m_Vars[7] = {};
};
} // namespace

QV_MATERIAL_PROXY(CShadowProxy, "Shadow");
QV_MATERIAL_PROXY(CShadowModelProxy, "ShadowModel");

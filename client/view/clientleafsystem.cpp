/*
 * Tracks which leaves of the world each renderable and each projected shadow touches, and fills a
 * view's render lists from that. New and moved renderables wait in m_PendingReinsert until
 * PreRender places them; ComputeTranslucentRenderLeaf must run before CollectRenderablesInLeaf,
 * which takes a translucent renderable only from the leaf chosen there. Three link tables tie
 * leaves to renderables, leaves to shadows and renderables to shadows, and a link sits in a chain
 * at both of its ends, so either end can drop it. The shared m_nEnumStamp keeps a shadow and a
 * renderable that meet in several leaves from being paired more than once.
 */
#include "client/view/clientleafsystem.h"

#include <algorithm>

#include "brodel1/interface/interface.h"
#include "brodel1/math/mathlib.h"
#include "brodel1/math/vmatrix.h"
#include "brodel1/convar/convar.h"
#include "client/entry/engine_interfaces.h"
#include "client/view/clientshadowmgr.h"
#include "client/view/view_systems.h"
#include "platform/brodel0/dbg.h"
#include "platform/brodel0/profile.h"
#include "platform/engine/engine_client.h"
#include "platform/engine/iclientnetworkable.h"
#include "platform/engine/iclientrender.h"
#include "platform/engine/modelinfo.h"

namespace
{
// Takes effect only while r_portalsopenall is 0; with both defaults at 1, the area test in
// CollectRenderablesInLeaf is off.
ConVar r_PortalTestEnts("r_PortalTestEnts", "1", 0x4000, "Clip entities against portal frustums.");
ConVar r_portalsopenall("r_portalsopenall", "1", 0x4000, "Open all portals");
ConVar cl_drawleaf("cl_drawleaf", "-1", 0x4000);

// Ends every chain and stands for "no link". Tables indexed by 16 bits therefore stop at index
// 65534, so that no real entry can equal it.
constexpr uint16_t kNone = 0xFFFF;
// Must agree with the array size in GetRenderableLeaves. A renderable may be linked to more
// leaves, but the ones past 128 are not reported.
constexpr int kMaxLeavesPerRenderable = 128;
// Receiver types the shadow manager tells apart.
constexpr int kReceiverBrushModel = 0;
constexpr int kReceiverStaticProp = 1;
constexpr int kReceiverStudioModel = 2;
// A renderable with none of these flags is linked to its leaves but never receives a shadow.
constexpr int kReceiverFlags = CClientLeafSystem::RENDER_FLAGS_STATIC_PROP |
							   CClientLeafSystem::RENDER_FLAGS_BRUSH_MODEL |
							   CClientLeafSystem::RENDER_FLAGS_STUDIO_MODEL;
// This and the next must match the numbers modelinfo->GetModelType returns; any other type sets no
// model flag.
constexpr int kModelBrush = 1;
constexpr int kModelStudio = 3;

} // namespace

CClientLeafSystem CClientLeafSystem::s_System;

static void* CreateClientLeafSystemInterface()
{
	// The cast comes before the pointer becomes a void*, so that casting it back to
	// IClientLeafSystem finds the right part of the object.
	return static_cast<IClientLeafSystem*>(&CClientLeafSystem::s_System);
}
static CInterfaceRegistration g_ClientLeafSystemRegistration(CreateClientLeafSystemInterface,
															 QV_VERSION_CLIENT_LEAF_SYSTEM);

// Without rotation the local box is only shifted. Otherwise the result is the axis-aligned box
// around the turned one, which can be larger: a box from -1 to 1 turned 45 degrees about z reaches
// about 1.41 in x and y.
void RenderBoundsToWorld(IClientRenderable* renderable, Vector& mins, Vector& maxs)
{
	Vector localMins, localMaxs;
	renderable->GetRenderBounds(localMins, localMaxs);
	const Vector& origin = renderable->GetRenderOrigin();
	const QAngle& angles = renderable->GetRenderAngles();
	if (angles.x == 0.0f && angles.y == 0.0f && angles.z == 0.0f)
	{
		mins = localMins + origin;
		maxs = localMaxs + origin;
		return;
	}
	Matrix3x4 toWorld;
	AnglesToMatrixWithPosition(angles, origin, toWorld);
	TransformBoundingBox(toWorld, localMins, localMaxs, mins, maxs);
}

// --- the two-way relations ---

uint16_t CClientLeafSystem::CRelation::NewLink()
{
	// Checked before growing, because a link with index 65535 would read as the end of a chain.
	if (m_Links.size() >= kNone)
		Error("CClientLeafSystem: more than %d links in one relation\n", kNone - 1);
	// Growing may move all links in memory, so a Link reference must not be held across this call;
	// an index stays good.
	m_Links.emplace_back();
	return static_cast<uint16_t>(m_Links.size() - 1);
}

// The chain heads live in the leaf, renderable and shadow records, so the caller passes the two
// that belong to this very link. Taking A out of the chain A, B, C makes B the head; taking B out
// joins A and C and leaves the head alone.
void CClientLeafSystem::CRelation::Remove(uint16_t link, uint16_t& bucketHead, uint16_t& elementHead)
{
	Link& l = m_Links[link];
	if (l.prevInBucket != kNone)
		m_Links[l.prevInBucket].nextInBucket = l.nextInBucket;
	else
		bucketHead = l.nextInBucket;
	if (l.nextInBucket != kNone)
		m_Links[l.nextInBucket].prevInBucket = l.prevInBucket;
	if (l.prevOfElement != kNone)
		m_Links[l.prevOfElement].nextOfElement = l.nextOfElement;
	else
		elementHead = l.nextOfElement;
	if (l.nextOfElement != kNone)
		m_Links[l.nextOfElement].prevOfElement = l.prevOfElement;
	// Only now that neither chain reaches the link may its index be handed out again.
	m_Free.push_back(link);
}

// --- records ---

CClientLeafSystem::CClientLeafSystem() = default;

CClientLeafSystem::~CClientLeafSystem()
{
	Purge();
	// Only the end of the global object sets the flag; another instance may come and go without
	// it.
	if (this == &s_System)
		s_bDestroyed = true;
}

// Takes the most recently freed handle first and grows the table only when none is free. The
// handle is written back into the renderable, which must not be null.
RenderableHandle CClientLeafSystem::NewRenderable(IClientRenderable* renderable, RenderGroup_t group, int flags)
{
	RenderableHandle handle;
	if (!m_FreeRenderables.empty())
	{
		handle = m_FreeRenderables.back();
		m_FreeRenderables.pop_back();
	}
	else
	{
		if (m_Renderables.size() >= kNone)
			Error("CClientLeafSystem: more than %d renderables\n", kNone - 1);
		handle = static_cast<RenderableHandle>(m_Renderables.size());
		m_Renderables.emplace_back();
	}
	RenderableRecord_t& record = m_Renderables[handle];
	record = RenderableRecord_t();
	record.m_bLive = true;
	record.m_pRenderable = renderable;
	record.m_Flags = static_cast<uint8_t>(flags);
	record.m_RenderGroup = static_cast<uint8_t>(group);
	if (modelinfo)
	{
		// The model type decides how the renderable later takes shadows. A static prop with a
		// studio model ends up with both flags, which AddShadowToRenderable sorts out.
		const int type = modelinfo->GetModelType(renderable->GetModel());
		if (type == kModelBrush)
			record.m_Flags |= RENDER_FLAGS_BRUSH_MODEL;
		else if (type == kModelStudio)
			record.m_Flags |= RENDER_FLAGS_STUDIO_MODEL;
	}
	// View models are also kept in a list of their own, so CollectViewModelRenderables finds them
	// without walking leaves.
	if (group == RENDER_GROUP_VIEWMODEL_OPAQUE || group == RENDER_GROUP_VIEWMODEL_TRANSLUCENT)
		m_ViewModelHandles.push_back(handle);
	renderable->RenderHandle() = handle;
	return handle;
}

// Not queued, so PreRender leaves it alone until MarkRenderableDirty is called;
// InsertRenderableInLeaves can give it leaves directly.
void CClientLeafSystem::CreateEngineRenderable(IClientRenderable* renderable, bool isStaticProp)
{
	const bool transparent = renderable->IsTransparent();
	int flags = isStaticProp ? RENDER_FLAGS_STATIC_PROP : 0;
	if (transparent && modelinfo && modelinfo->IsTranslucentTwoPass(renderable->GetModel()))
		flags |= RENDER_FLAGS_TWOPASS;
	NewRenderable(renderable, transparent ? RENDER_GROUP_TRANSLUCENT : RENDER_GROUP_OPAQUE, flags);
}

void CClientLeafSystem::CreateRenderable(IClientRenderable* renderable, RenderGroup_t group)
{
	// The flag and the entry in m_PendingReinsert go together: the flag tells MarkRenderableDirty
	// that the handle is already queued.
	int flags = RENDER_FLAGS_HASCHANGED;
	if (group == RENDER_GROUP_TWOPASS)
	{
		// Two-pass is never stored as a group. It is kept as translucent plus a flag, and
		// CollectRenderablesInLeaf splits it into two entries.
		group = RENDER_GROUP_TRANSLUCENT;
		flags |= RENDER_FLAGS_TWOPASS;
	}
	m_PendingReinsert.push_back(NewRenderable(renderable, group, flags));
}

namespace
{
// Removes one entry by moving the last into its place.
void RemoveMovingLast(std::vector<RenderableHandle>& list, RenderableHandle handle)
{
	// Order is not kept: taking 4 out of 4, 7, 9 leaves 9, 7. A handle that is not in the list
	// changes nothing.
	auto found = std::find(list.begin(), list.end(), handle);
	if (found == list.end())
		return;
	*found = list.back();
	list.pop_back();
}
} // namespace

void CClientLeafSystem::DestroyRenderable(RenderableHandle handle)
{
	if (!IsLive(handle))
		return;
	RenderableRecord_t& record = m_Renderables[handle];
	record.m_pRenderable->RenderHandle() = INVALID_CLIENT_RENDER_HANDLE;
	// An entry left in the queue would pass to whichever renderable takes this handle next and
	// have it placed without being marked.
	if (record.m_Flags & RENDER_FLAGS_HASCHANGED)
		RemoveMovingLast(m_PendingReinsert, handle);
	if (record.m_RenderGroup == RENDER_GROUP_VIEWMODEL_OPAQUE ||
		record.m_RenderGroup == RENDER_GROUP_VIEWMODEL_TRANSLUCENT)
		RemoveMovingLast(m_ViewModelHandles, handle);
	// Must come before the record is cleared: the chain heads are in it, and without them the
	// leaves would keep links to a dead record.
	RemoveRenderableFromLeaves(handle);
	record = RenderableRecord_t();
	m_FreeRenderables.push_back(handle);
}

void CClientLeafSystem::RemoveReceiverShadowLinks(RenderableHandle handle)
{
	RenderableRecord_t& record = m_Renderables[handle];
	// Remove moves m_FirstShadow on through the reference, which is what ends the loop. The link
	// is copied first because the head changes during the call.
	while (record.m_FirstShadow != kNone)
	{
		const uint16_t link = record.m_FirstShadow;
		m_ReceiverShadowLinks.Remove(link, record.m_FirstShadow,
									 m_Shadows[m_ReceiverShadowLinks[link].element].m_FirstReceiver);
	}
	// The loop undid only this class's links; the shadow manager was told of the shadows through
	// AttachShadowToReceiver and has to be told again here.
	if (record.m_Flags & RENDER_FLAGS_BRUSH_MODEL)
		ClientShadowMgr()->DetachShadowsFromReceiver(record.m_pRenderable, kReceiverBrushModel);
	else if (record.m_Flags & RENDER_FLAGS_STUDIO_MODEL)
		ClientShadowMgr()->DetachShadowsFromReceiver(record.m_pRenderable, kReceiverStudioModel);
}

// The shadows go along with the leaves, since they were found through them; placing the renderable
// again finds the current ones.
void CClientLeafSystem::RemoveRenderableFromLeaves(RenderableHandle handle)
{
	RenderableRecord_t& record = m_Renderables[handle];
	while (record.m_FirstLeaf != kNone)
	{
		const uint16_t link = record.m_FirstLeaf;
		m_LeafOccupancy.Remove(link, m_Leaf[m_LeafOccupancy[link].bucket].m_FirstElement, record.m_FirstLeaf);
	}
	RemoveReceiverShadowLinks(handle);
}

// Only the stored group changes. The two-pass flag and the view-model list stay as they are,
// unlike in ChangeRenderGroup.
void CClientLeafSystem::SetEngineRenderGroup(RenderableHandle handle, RenderGroup_t group)
{
	if (IsLive(handle))
		m_Renderables[handle].m_RenderGroup = static_cast<uint8_t>(group);
}

void CClientLeafSystem::ChangeRenderGroup(RenderableHandle handle, RenderGroup_t group)
{
	if (!IsLive(handle))
		return;
	RenderableRecord_t& record = m_Renderables[handle];
	const bool twoPass = group == RENDER_GROUP_TWOPASS;
	// Set before the early return below, because a change from translucent to two-pass keeps the
	// same stored group and would otherwise be lost.
	record.m_Flags = static_cast<uint8_t>(twoPass ? record.m_Flags | RENDER_FLAGS_TWOPASS
												  : record.m_Flags & ~RENDER_FLAGS_TWOPASS);
	const uint8_t stored = static_cast<uint8_t>(twoPass ? RENDER_GROUP_TRANSLUCENT : group);
	// Asked for every drawn renderable every frame; a group kept as it was keeps its view-model place too.
	if (stored == record.m_RenderGroup)
		return;
	auto isViewModel = [](int g) { return g == RENDER_GROUP_VIEWMODEL_OPAQUE || g == RENDER_GROUP_VIEWMODEL_TRANSLUCENT; };
	const bool was = isViewModel(record.m_RenderGroup);
	const bool now = isViewModel(group);
	if (was && !now)
		RemoveMovingLast(m_ViewModelHandles, handle);
	else if (now && !was)
		m_ViewModelHandles.push_back(handle);
	record.m_RenderGroup = stored;
}

void CClientLeafSystem::MarkRenderableDirty(RenderableHandle handle)
{
	if (!IsLive(handle))
		return;
	RenderableRecord_t& record = m_Renderables[handle];
	// However often a renderable moves before the next PreRender, it is queued and placed once.
	if (record.m_Flags & RENDER_FLAGS_HASCHANGED)
		return;
	record.m_Flags |= RENDER_FLAGS_HASCHANGED;
	m_PendingReinsert.push_back(handle);
}

// --- placing renderables ---

class CLeafEnumerator final : public ISpatialLeafEnumerator
{
public:
	explicit CLeafEnumerator(CClientLeafSystem& system) : m_System(system) {}
	// The context is the handle that ReplaceRenderableInLeaves gave to the query. Answering true
	// asks for the next leaf.
	bool EnumerateLeaf(int leaf, intptr_t context) override
	{
		m_System.AddRenderableToLeaf(leaf, static_cast<RenderableHandle>(context));
		return true;
	}

private:
	CClientLeafSystem& m_System;
};

void CClientLeafSystem::PreRender()
{
	QV_PROFILE("CClientLeafSystem::PreRender");
	for (size_t i = m_PendingReinsert.size(); i-- > 0;)
	{
		const RenderableHandle handle = m_PendingReinsert[i];
		if (!IsLive(handle))
			continue;
		// The old links must go first, or a leaf touched before and after the move would hold the
		// renderable twice.
		RemoveRenderableFromLeaves(handle);
		ReplaceRenderableInLeaves(handle);
		// Cleared only after placing: if the renderable marks itself dirty while its bounds are
		// asked, the flag is still set and the queue does not grow during the walk.
		m_Renderables[handle].m_Flags &= ~RENDER_FLAGS_HASCHANGED;
	}
	m_PendingReinsert.clear();
}

void CClientLeafSystem::ReplaceRenderableInLeaves(RenderableHandle handle)
{
	// A new stamp makes every shadow count as not yet seen by this renderable.
	++m_nEnumStamp;
	Vector mins, maxs;
	m_Renderables[handle].m_pRenderable->GetRenderBoundsWorldspace(mins, maxs);
	if (engine)
	{
		if (ISpatialQuery* query = engine->GetBSPTreeQuery())
		{
			CLeafEnumerator enumerator(*this);
			query->EnumerateLeavesInBox(mins, maxs, &enumerator, handle);
		}
	}
	ComputeArea(handle);
}

// Adds to the leaves already held instead of replacing them, and skips indices out of range. The
// answer is the area, or 0 for a dead handle.
int CClientLeafSystem::InsertRenderableInLeaves(RenderableHandle handle, int count, const uint16_t* leaves)
{
	if (!IsLive(handle))
		return 0;
	for (int i = 0; i < count; ++i)
		AddRenderableToLeaf(leaves[i], handle);
	ComputeArea(handle);
	return m_Renderables[handle].m_Area;
}

void CClientLeafSystem::ComputeArea(RenderableHandle handle)
{
	int leaves[kMaxLeavesPerRenderable];
	const int count = GetRenderableLeaves(handle, leaves);
	// No leaves (a count of -1) or no engine gives area 0. An area of -1 is different: it makes
	// CollectRenderablesInLeaf use CullBox instead of the area test.
	m_Renderables[handle].m_Area =
		static_cast<int16_t>(count > 0 && engine ? engine->GetLeavesArea(leaves, count) : 0);
}

void CClientLeafSystem::AddRenderableToLeaf(int leaf, RenderableHandle handle)
{
	if (leaf < 0 || leaf >= LeafCount())
		return;
	RenderableRecord_t& record = m_Renderables[handle];
	// In this table the leaf is the bucket and the renderable the element, so the link joins the
	// leaf's chain and the renderable's own chain.
	m_LeafOccupancy.Add(static_cast<uint16_t>(leaf), handle, m_Leaf[leaf].m_FirstElement, record.m_FirstLeaf);
	if (!(record.m_Flags & kReceiverFlags) || !record.m_pRenderable->ShouldReceiveProjectedTextures(3))
		return;
	for (uint16_t link = m_Leaf[leaf].m_FirstShadow; link != kNone;)
	{
		const uint16_t next = m_LeafShadowLinks[link].nextInBucket;
		LeafShadowRecord_t& shadow = m_Shadows[m_LeafShadowLinks[link].element];
		// With shadow 2 in leaves 5 and 6, a renderable placed in both is paired with it at leaf
		// 5, which stamps the shadow, and leaf 6 skips it.
		if (shadow.m_EnumCount != m_nEnumStamp)
		{
			AddShadowToRenderable(handle, m_LeafShadowLinks[link].element);
			shadow.m_EnumCount = m_nEnumStamp;
		}
		link = next;
	}
}

// Reached from both sides, when a renderable enters a leaf with shadows and when a shadow enters a
// leaf with renderables. The renderable is asked again here with this shadow's own flags.
void CClientLeafSystem::AddShadowToRenderable(RenderableHandle handle, LeafShadowRef shadow)
{
	RenderableRecord_t& record = m_Renderables[handle];
	LeafShadowRecord_t& shadowRecord = m_Shadows[shadow];
	if (!(record.m_Flags & kReceiverFlags) || !record.m_pRenderable->ShouldReceiveProjectedTextures(shadowRecord.m_Flags))
		return;
	m_ReceiverShadowLinks.Add(handle, shadow, record.m_FirstShadow, shadowRecord.m_FirstReceiver);
	// The order settles a renderable with two flags: a static prop with a studio model counts as a
	// static prop.
	const int type = (record.m_Flags & RENDER_FLAGS_BRUSH_MODEL)   ? kReceiverBrushModel
					 : (record.m_Flags & RENDER_FLAGS_STATIC_PROP) ? kReceiverStaticProp
																   : kReceiverStudioModel;
	ClientShadowMgr()->AttachShadowToReceiver(shadowRecord.m_Shadow, record.m_pRenderable, type);
}

// Answers -1, not 0, for a dead handle or a renderable in no leaf, so callers must test for a
// count above 0.
int CClientLeafSystem::GetRenderableLeaves(RenderableHandle handle, int leaves[128]) const
{
	if (!IsLive(handle) || m_Renderables[handle].m_FirstLeaf == kNone)
		return -1;
	int count = 0;
	for (uint16_t link = m_Renderables[handle].m_FirstLeaf; link != kNone && count < kMaxLeavesPerRenderable;
		 link = m_LeafOccupancy[link].nextOfElement)
		leaves[count++] = m_LeafOccupancy[link].bucket;
	return count;
}

bool CClientLeafSystem::TestRenderableInPVS(IClientRenderable* renderable)
{
	if (!renderable)
		return false;
	int leaves[kMaxLeavesPerRenderable];
	const int count = GetRenderableLeaves(renderable->RenderHandle(), leaves);
	if (count <= 0)
		return false;
	// With no render interface to ask, a renderable that has leaves counts as visible.
	return render ? render->AreAnyLeavesVisible(leaves, count) : true;
}

// --- detail objects per leaf ---

void CClientLeafSystem::SetLeafDetailObjects(int leaf, int firstDetailObject, int count)
{
	if (leaf < 0 || leaf >= LeafCount())
		return;
	// Both numbers are kept in 16 bits, so neither may exceed 65535.
	m_Leaf[leaf].m_FirstDetailProp = static_cast<uint16_t>(firstDetailObject);
	m_Leaf[leaf].m_DetailPropCount = static_cast<uint16_t>(count);
}

void CClientLeafSystem::GetLeafDetailObjects(int leaf, int& firstDetailObject, int& count) const
{
	firstDetailObject = count = 0;
	if (leaf < 0 || leaf >= LeafCount())
		return;
	firstDetailObject = m_Leaf[leaf].m_FirstDetailProp;
	count = m_Leaf[leaf].m_DetailPropCount;
}

// Stamps the leaf with the frame while reading its range; ShouldDrawLeafDetailObjects later
// accepts only a leaf with the same stamp.
void CClientLeafSystem::MarkLeafDetailObjects(int leaf, int detailFrame, int& firstDetailObject, int& count)
{
	GetLeafDetailObjects(leaf, firstDetailObject, count);
	if (leaf >= 0 && leaf < LeafCount())
		m_Leaf[leaf].m_DetailPropRenderFrame = detailFrame;
}

bool CClientLeafSystem::ShouldDrawLeafDetailObjects(int leaf, int detailFrame) const
{
	return leaf >= 0 && leaf < LeafCount() && m_Leaf[leaf].m_DetailPropRenderFrame == detailFrame &&
		   m_Leaf[leaf].m_DetailPropCount != 0;
}

// --- collecting a view ---

void CClientLeafSystem::ComputeTranslucentRenderLeaf(int count, const uint16_t* leaves, const uint8_t*, int frameKey)
{
	QV_PROFILE("CClientLeafSystem::ComputeTranslucentRenderLeaf");
	for (int i = 0; i < count; ++i)
	{
		const int leaf = leaves[i];
		if (leaf >= LeafCount())
			continue;
		for (uint16_t link = m_Leaf[leaf].m_FirstElement; link != kNone; link = m_LeafOccupancy[link].nextInBucket)
		{
			RenderableRecord_t& record = m_Renderables[m_LeafOccupancy[link].element];
			// The first leaf in the caller's list wins: for leaves 8 and 3 in that order, a
			// translucent renderable in both gets 8. A view that needs its own choice needs its
			// own key, or the earlier leaf stays.
			if (record.m_TranslucencyCalculated == frameKey)
				continue;
			// Done for every group, not just the translucent one, as CollectRenderablesInLeaf
			// reads the blend of each renderable.
			record.m_pRenderable->ComputeFxBlend();
			if (record.m_RenderGroup == RENDER_GROUP_TRANSLUCENT)
				record.m_RenderLeaf = static_cast<uint16_t>(leaf);
			record.m_TranslucencyCalculated = frameKey;
		}
	}
}

void CClientLeafSystem::AddToRenderList(CRenderList& list, int group, IClientRenderable* renderable, int leafIndex,
										bool twoPass, RenderableHandle handle)
{
	int& count = list.m_RenderGroupCounts[group];
	// A full group drops the entry and warns on screen; what is already in the list stays.
	if (count >= CRenderList::MAX_GROUP_ENTITIES)
	{
		if (engine)
			engine->Con_NPrintf(10, "Warning: overflowed CRenderList group %d", group);
		return;
	}
	RenderListEntry_t& entry = list.m_RenderGroups[group][count++];
	entry.m_pRenderable = renderable;
	// This is the position in the view's world list, not the number of the leaf.
	entry.m_iWorldListInfoLeaf = static_cast<uint16_t>(leafIndex);
	entry.m_TwoPass = twoPass ? 1 : 0;
	entry.m_RenderHandle = handle;
}

void CClientLeafSystem::CollectRenderablesInLeaf(int leaf, int worldListLeafIndex, const LeafRenderSetup_t& setup)
{
	if (leaf < 0 || leaf >= LeafCount() || !setup.m_pRenderList)
		return;
	CRenderList& list = *setup.m_pRenderList;
	const bool areaTest = r_PortalTestEnts.GetInt() != 0 && r_portalsopenall.GetInt() == 0;
	for (uint16_t link = m_Leaf[leaf].m_FirstElement; link != kNone; link = m_LeafOccupancy[link].nextInBucket)
	{
		const RenderableHandle handle = m_LeafOccupancy[link].element;
		RenderableRecord_t& record = m_Renderables[handle];
		if (!m_bCollectStaticProps && (record.m_Flags & RENDER_FLAGS_STATIC_PROP))
			continue;
		if (record.m_RenderGroup == RENDER_GROUP_TRANSLUCENT)
		{
			// Being in one chosen leaf gives the renderable one place in the back-to-front order,
			// and keeps it from being listed once per leaf.
			if (record.m_RenderLeaf != leaf)
				continue;
		}
		else
		{
			if (record.m_RenderFrame == setup.m_nRenderFrame)
				continue;
			// Marked before the tests below, so a renderable culled in one leaf is not tested
			// again in the next ones this frame.
			record.m_RenderFrame = setup.m_nRenderFrame;
		}
		IClientRenderable* renderable = record.m_pRenderable;
		const int blend = renderable->GetFxBlend();
		// A blend of 0 is fully invisible, so the costlier bounds and culling tests are spared.
		if (blend == 0)
			continue;
		Vector mins, maxs;
		renderable->GetRenderBoundsWorldspace(mins, maxs);
		if (engine)
		{
			// The area test takes the place of CullBox; only one of the two runs for a renderable.
			if (areaTest && record.m_Area != -1)
			{
				QV_PROFILE("r_PortalTestEnts");
				if (!engine->DoesBoxTouchAreaFrustum(mins, maxs, record.m_Area))
					continue;
			}
			else if (engine->CullBox(mins, maxs))
				continue;
			if ((record.m_Flags & RENDER_FLAGS_STUDIO_MODEL) && engine->IsOccluded(mins, maxs))
				continue;
		}
		if (!renderable->PassesLODTest())
			continue;
		if (record.m_RenderGroup == RENDER_GROUP_TRANSLUCENT)
		{
			// The opaque pass is right only at full blend. At 255 the renderable goes into both
			// lists; at 254 it goes into the translucent one alone, so it fades as a whole.
			const bool twoPass = (record.m_Flags & RENDER_FLAGS_TWOPASS) && blend == 255;
			AddToRenderList(list, RENDER_GROUP_TRANSLUCENT, renderable, worldListLeafIndex, twoPass, handle);
			if (twoPass)
				AddToRenderList(list, RENDER_GROUP_OPAQUE, renderable, worldListLeafIndex, true, handle);
		}
		else
		{
			AddToRenderList(list, record.m_RenderGroup, renderable, worldListLeafIndex, false, handle);
		}
	}
	// Detail objects are listed only if MarkLeafDetailObjects stamped this leaf with the same
	// build frame. They have no record here and share one special handle.
	if (setup.m_bDrawDetailProps && ShouldDrawLeafDetailObjects(leaf, setup.m_nDetailBuildFrame))
	{
		const int first = m_Leaf[leaf].m_FirstDetailProp;
		const int last = first + m_Leaf[leaf].m_DetailPropCount;
		for (int i = first; i < last; ++i)
		{
			IClientRenderable* detail = DetailObjectSystem()->GetDetailRenderable(i);
			if (!detail)
				continue;
			if (detail->IsTransparent())
			{
				if (detail->GetFxBlend() > 0)
					AddToRenderList(list, RENDER_GROUP_TRANSLUCENT, detail, worldListLeafIndex, false,
									DETAIL_PROP_RENDER_HANDLE);
			}
			else
			{
				AddToRenderList(list, RENDER_GROUP_OPAQUE, detail, worldListLeafIndex, false, DETAIL_PROP_RENDER_HANDLE);
			}
		}
	}
}

void CClientLeafSystem::CollectViewModelRenderables(std::vector<IClientRenderable*>& opaque,
													std::vector<IClientRenderable*>& translucent)
{
	for (size_t i = m_ViewModelHandles.size(); i-- > 0;)
	{
		RenderableRecord_t& record = m_Renderables[m_ViewModelHandles[i]];
		record.m_pRenderable->ComputeFxBlend();
		// Plain opaque is tested too, since SetEngineRenderGroup can change the group without
		// taking the handle off this list.
		if (record.m_RenderGroup == RENDER_GROUP_VIEWMODEL_OPAQUE || record.m_RenderGroup == RENDER_GROUP_OPAQUE)
			opaque.push_back(record.m_pRenderable);
		else
			translucent.push_back(record.m_pRenderable);
	}
}

// --- shadows ---

LeafShadowRef CClientLeafSystem::RegisterShadow(ClientShadowRef shadow, int flags)
{
	LeafShadowRef handle;
	if (!m_FreeShadows.empty())
	{
		handle = m_FreeShadows.back();
		m_FreeShadows.pop_back();
	}
	else
	{
		if (m_Shadows.size() >= kNone)
			Error("CClientLeafSystem: more than %d shadows\n", kNone - 1);
		handle = static_cast<LeafShadowRef>(m_Shadows.size());
		m_Shadows.emplace_back();
	}
	LeafShadowRecord_t& record = m_Shadows[handle];
	// A new shadow touches no leaf and no receiver until one of the two Project methods places it.
	record = LeafShadowRecord_t();
	record.m_bLive = true;
	record.m_Shadow = shadow;
	record.m_Flags = static_cast<uint16_t>(flags);
	return handle;
}

void CClientLeafSystem::RemoveShadowFromLeaves(LeafShadowRef shadow)
{
	LeafShadowRecord_t& record = m_Shadows[shadow];
	while (record.m_FirstLeaf != kNone)
	{
		const uint16_t link = record.m_FirstLeaf;
		m_LeafShadowLinks.Remove(link, m_Leaf[m_LeafShadowLinks[link].bucket].m_FirstShadow, record.m_FirstLeaf);
	}
}

// Takes away only this class's links; the shadow manager is not called here.
void CClientLeafSystem::RemoveShadowFromRenderables(LeafShadowRef shadow)
{
	LeafShadowRecord_t& record = m_Shadows[shadow];
	while (record.m_FirstReceiver != kNone)
	{
		const uint16_t link = record.m_FirstReceiver;
		m_ReceiverShadowLinks.Remove(link, m_Renderables[m_ReceiverShadowLinks[link].bucket].m_FirstShadow,
									 record.m_FirstReceiver);
	}
}

void CClientLeafSystem::UnregisterShadow(LeafShadowRef shadow)
{
	if (shadow >= m_Shadows.size() || !m_Shadows[shadow].m_bLive)
		return;
	// Both chains start in the record, so they are emptied before it is cleared and its handle
	// handed out again.
	RemoveShadowFromLeaves(shadow);
	RemoveShadowFromRenderables(shadow);
	m_Shadows[shadow] = LeafShadowRecord_t();
	m_FreeShadows.push_back(shadow);
}

void CClientLeafSystem::AddShadowToLeaf(int leaf, LeafShadowRef shadow)
{
	if (leaf < 0 || leaf >= LeafCount())
		return;
	m_LeafShadowLinks.Add(static_cast<uint16_t>(leaf), shadow, m_Leaf[leaf].m_FirstShadow, m_Shadows[shadow].m_FirstLeaf);
	for (uint16_t link = m_Leaf[leaf].m_FirstElement; link != kNone; link = m_LeafOccupancy[link].nextInBucket)
	{
		RenderableRecord_t& record = m_Renderables[m_LeafOccupancy[link].element];
		// The mirror of AddRenderableToLeaf: one shadow meets many renderables here, so the stamp
		// is on the renderable. One that spans leaves 5 and 6 gets the shadow at leaf 5 only.
		if (record.m_EnumCount == m_nEnumStamp)
			continue;
		AddShadowToRenderable(m_LeafOccupancy[link].element, shadow);
		record.m_EnumCount = m_nEnumStamp;
	}
}

namespace
{
class CShadowLeafEnum final : public ISpatialLeafEnumerator
{
public:
	explicit CShadowLeafEnum(std::vector<int>& leaves) : m_Leaves(leaves) {}
	bool EnumerateLeaf(int leaf, intptr_t) override
	{
		// Leaves are only gathered here and linked after the query has returned, so no receiver is
		// attached in the middle of it.
		m_Leaves.push_back(leaf);
		return true;
	}

private:
	std::vector<int>& m_Leaves;
};
} // namespace

void CClientLeafSystem::ProjectShadowIntoLeaves(LeafShadowRef shadow, const Vector& origin,
												const Vector& direction, const float* size, float maxDist)
{
	if (shadow >= m_Shadows.size() || !m_Shadows[shadow].m_bLive)
		return;
	// A projection replaces the earlier one, so links from the old position go before new ones are
	// made.
	RemoveShadowFromLeaves(shadow);
	RemoveShadowFromRenderables(shadow);
	++m_nEnumStamp;
	// Half the larger side, used in all three directions: a shadow of 40 by 64 sweeps a box with
	// half extents of 32.
	const float half = std::max(size[0], size[1]) * 0.5f;
	std::vector<int> leaves;
	// Borrows the memory of the last projection instead of allocating anew, and the swap at the
	// end gives it back. A nested call would find an empty scratch list, not the one being walked.
	leaves.swap(m_ShadowLeafScratch);
	leaves.clear();
	if (engine)
		if (ISpatialQuery* query = engine->GetBSPTreeQuery())
		{
			CShadowLeafEnum enumerator(leaves);
			// The sweep covers exactly maxDist only if direction has unit length.
			query->EnumerateLeavesAlongRay(origin, origin + direction * maxDist, Vector(half, half, half), &enumerator,
										   shadow);
		}
	for (int leaf : leaves)
		AddShadowToLeaf(leaf, shadow);
	leaves.swap(m_ShadowLeafScratch);
}

void CClientLeafSystem::ProjectFlashlightIntoLeaves(LeafShadowRef shadow, const float* worldToShadow)
{
	if (shadow >= m_Shadows.size() || !m_Shadows[shadow].m_bLive)
		return;
	RemoveShadowFromLeaves(shadow);
	RemoveShadowFromRenderables(shadow);
	++m_nEnumStamp;
	Vector mins, maxs;
	const float* m = worldToShadow;
	// Reads sixteen floats, row by row, so the pointer must lead to a full 4 by 4 matrix.
	const VMatrix toShadow(m[0], m[1], m[2], m[3], m[4], m[5], m[6], m[7], m[8], m[9], m[10], m[11], m[12], m[13],
						   m[14], m[15]);
	// The box around the unit cube of the shadow's space, back in the world.
	BoundsFromProjection(toShadow, mins, maxs);
	std::vector<int> leaves;
	leaves.swap(m_ShadowLeafScratch);
	leaves.clear();
	if (engine)
		if (ISpatialQuery* query = engine->GetBSPTreeQuery())
		{
			CShadowLeafEnum enumerator(leaves);
			query->EnumerateLeavesInBox(mins, maxs, &enumerator, shadow);
		}
	for (int leaf : leaves)
		AddShadowToLeaf(leaf, shadow);
	leaves.swap(m_ShadowLeafScratch);
}

void CClientLeafSystem::VisitShadowsInLeaves(int count, const uint16_t* leaves, IClientLeafShadowEnum* visitor)
{
	// The visitor must not start a projection: that would raise the stamp during the walk, and
	// shadows already visited would come up again.
	++m_nEnumStamp;
	for (int i = 0; i < count; ++i)
	{
		const int leaf = leaves[i];
		if (leaf >= LeafCount())
			continue;
		for (uint16_t link = m_Leaf[leaf].m_FirstShadow; link != kNone; link = m_LeafShadowLinks[link].nextInBucket)
		{
			LeafShadowRecord_t& shadow = m_Shadows[m_LeafShadowLinks[link].element];
			if (shadow.m_EnumCount == m_nEnumStamp)
				continue;
			// A false answer ends the whole visit, not just this leaf.
			if (!visitor->EnumShadow(shadow.m_Shadow))
				return;
			shadow.m_EnumCount = m_nEnumStamp;
		}
	}
}

// --- the level ---

void CClientLeafSystem::LevelInitPreEntity()
{
	m_Renderables.reserve(1024);
	m_LeafOccupancy.Reserve(1024);
	m_LeafShadowLinks.Reserve(256);
	m_ReceiverShadowLinks.Reserve(256);
	m_PendingReinsert.reserve(256);
	// Without an engine or a world query there are 0 leaves; the range checks then turn every leaf
	// away and nothing is placed.
	const int leaves = engine && engine->GetBSPTreeQuery() ? engine->GetBSPTreeQuery()->LeafCount() : 0;
	// Every leaf starts with empty chains, which fits only if no links remain from before;
	// LevelShutdownPostEntity purges them.
	m_Leaf.assign(static_cast<size_t>(std::max(leaves, 0)), LeafRecord_t());
}

void CClientLeafSystem::LevelShutdownPostEntity()
{
	// What outlives the level (effects, beams) holds no handle that a later record could take.
	for (RenderableRecord_t& record : m_Renderables)
		if (record.m_bLive)
			record.m_pRenderable->RenderHandle() = INVALID_CLIENT_RENDER_HANDLE;
	// Comes after the loop, as it throws away the records through which the renderables are
	// reached.
	Purge();
}

void CClientLeafSystem::Purge()
{
	// Swapping with an empty vector gives the memory back, where clear() would keep the capacity.
	std::vector<RenderableHandle>().swap(m_ViewModelHandles);
	std::vector<RenderableRecord_t>().swap(m_Renderables);
	std::vector<RenderableHandle>().swap(m_FreeRenderables);
	m_LeafOccupancy.Purge();
	m_LeafShadowLinks.Purge();
	m_ReceiverShadowLinks.Purge();
	std::vector<LeafShadowRecord_t>().swap(m_Shadows);
	std::vector<LeafShadowRef>().swap(m_FreeShadows);
	std::vector<LeafRecord_t>().swap(m_Leaf);
	std::vector<RenderableHandle>().swap(m_PendingReinsert);
	std::vector<int>().swap(m_ShadowLeafScratch);
}

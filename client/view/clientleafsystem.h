#pragma once
// The leaf system: for every drawable thing on the client, the leaves of the
// world it touches, and for every projected shadow the leaves it falls into
// and the drawables that receive it. The view renderer asks it, leaf by leaf,
// for what to draw, culled and split into render groups. One global object,
// a game system, exported to the engine as "ClientLeafSystem001".
#include <cstddef>
#include <cstdint>
#include <vector>

#include "brodel1/math/vector.h"
#include "shared/entry/gamesystem.h"

class IClientRenderable;
class ConVar;

typedef unsigned short RenderableHandle;
constexpr RenderableHandle INVALID_CLIENT_RENDER_HANDLE = 0xFFFF;
typedef unsigned short LeafShadowRef;
constexpr LeafShadowRef CLIENT_LEAF_SHADOW_INVALID_HANDLE = 0xFFFF;
// The shadow manager's own handle of a shadow.
typedef unsigned short ClientShadowRef;
// The render handle a render-list entry of a detail object carries.
constexpr RenderableHandle DETAIL_PROP_RENDER_HANDLE = 0xFFFE;

#define QV_VERSION_CLIENT_LEAF_SYSTEM "ClientLeafSystem001"

enum RenderGroup_t
{
	RENDER_GROUP_OPAQUE = 0,
	RENDER_GROUP_TRANSLUCENT = 1,
	// Accepted from callers only: kept as translucent with the two-pass flag.
	RENDER_GROUP_TWOPASS = 2,
	RENDER_GROUP_VIEWMODEL_OPAQUE = 3,
	RENDER_GROUP_VIEWMODEL_TRANSLUCENT = 4,
	RENDER_GROUP_OTHER = 5,
	RENDER_GROUP_COUNT = 6,
};

// One entry of a view's render list. 16-bit fields after the pointer.
struct RenderListEntry_t
{
	IClientRenderable* m_pRenderable = nullptr;
	uint16_t m_iWorldListInfoLeaf = 0; // the position of its leaf in the view's leaf list
	uint16_t m_TwoPass = 0;
	RenderableHandle m_RenderHandle = INVALID_CLIENT_RENDER_HANDLE;
};

// What one view collects: 6 groups of 4096 entries and a count each. About
// 400 KB: it lives on the heap, never on the stack.
class CRenderList
{
public:
	static constexpr int MAX_GROUP_ENTITIES = 4096;
	RenderListEntry_t m_RenderGroups[RENDER_GROUP_COUNT][MAX_GROUP_ENTITIES];
	int32_t m_RenderGroupCounts[RENDER_GROUP_COUNT] = {};
};

// What the view renderer passes for each leaf it collects.
struct LeafRenderSetup_t
{
	CRenderList* m_pRenderList = nullptr;
	Vector m_vecRenderOrigin;
	int m_nRenderFrame = 0;
	int m_nDetailBuildFrame = 0;
	float m_flRenderDistSq = 0.0f;
	bool m_bDrawDetailProps = false;
};

// Told of each shadow linked to the leaves visited; false ends the visit.
class IClientLeafShadowEnum
{
public:
	virtual bool EnumShadow(ClientShadowRef shadow) = 0;

protected:
	~IClientLeafShadowEnum() = default;
};

// The four operations the engine's static props use.
class IClientLeafSystemEngine
{
public:
	virtual void CreateEngineRenderable(IClientRenderable* renderable, bool isStaticProp) = 0;
	virtual void DestroyRenderable(RenderableHandle handle) = 0;
	// Answers the area of the leaves.
	virtual int InsertRenderableInLeaves(RenderableHandle handle, int count, const uint16_t* leaves) = 0;
	virtual void SetEngineRenderGroup(RenderableHandle handle, RenderGroup_t group) = 0;

protected:
	~IClientLeafSystemEngine() = default;
};

class IClientLeafSystem : public IClientLeafSystemEngine
{
public:
	virtual void CreateRenderable(IClientRenderable* renderable, RenderGroup_t group) = 0;
	virtual bool TestRenderableInPVS(IClientRenderable* renderable) = 0;
	virtual void SetLeafDetailObjects(int leaf, int firstDetailObject, int count) = 0;
	virtual void GetLeafDetailObjects(int leaf, int& firstDetailObject, int& count) const = 0;
	virtual void MarkLeafDetailObjects(int leaf, int detailFrame, int& firstDetailObject, int& count) = 0;
	virtual bool ShouldDrawLeafDetailObjects(int leaf, int detailFrame) const = 0;
	virtual void MarkRenderableDirty(RenderableHandle handle) = 0;
	virtual void ChangeRenderGroup(RenderableHandle handle, RenderGroup_t group) = 0;
	// The flags are not read.
	virtual void ComputeTranslucentRenderLeaf(int count, const uint16_t* leaves, const uint8_t* leafFlags,
											  int frameKey) = 0;
	virtual void CollectRenderablesInLeaf(int leaf, int worldListLeafIndex, const LeafRenderSetup_t& setup) = 0;
	virtual void CollectViewModelRenderables(std::vector<IClientRenderable*>& opaque,
											 std::vector<IClientRenderable*>& translucent) = 0;
	virtual void SetDrawStaticProps(bool enable) = 0;
	virtual void SetDrawSmallObjects(bool enable) = 0;
	virtual LeafShadowRef RegisterShadow(ClientShadowRef shadow, int flags) = 0;
	virtual void UnregisterShadow(LeafShadowRef shadow) = 0;
	virtual void ProjectShadowIntoLeaves(LeafShadowRef shadow, const Vector& origin,
										 const Vector& direction, const float* size, float maxDist) = 0;
	// The matrix is 4x4, row after row.
	virtual void ProjectFlashlightIntoLeaves(LeafShadowRef shadow, const float* worldToShadow) = 0;
	virtual void VisitShadowsInLeaves(int count, const uint16_t* leaves, IClientLeafShadowEnum* visitor) = 0;

protected:
	~IClientLeafSystem() = default;
};

class CClientLeafSystem final : public IClientLeafSystem, public CBaseGameSystem
{
public:
	CClientLeafSystem();
	// Entities and effects that outlive the system at library unload find nothing left to leave.
	~CClientLeafSystem() override;
	static bool IsDestroyed() { return s_bDestroyed; }
	// The one system (its interface and ClientLeafSystem(), asked hundreds of times a frame, answer it).
	static CClientLeafSystem s_System;
	CClientLeafSystem(const CClientLeafSystem&) = delete;
	CClientLeafSystem& operator=(const CClientLeafSystem&) = delete;

	// --- IClientLeafSystem ---
	void CreateEngineRenderable(IClientRenderable* renderable, bool isStaticProp) override;
	void DestroyRenderable(RenderableHandle handle) override;
	int InsertRenderableInLeaves(RenderableHandle handle, int count, const uint16_t* leaves) override;
	void SetEngineRenderGroup(RenderableHandle handle, RenderGroup_t group) override;
	void CreateRenderable(IClientRenderable* renderable, RenderGroup_t group) override;
	bool TestRenderableInPVS(IClientRenderable* renderable) override;
	void SetLeafDetailObjects(int leaf, int firstDetailObject, int count) override;
	void GetLeafDetailObjects(int leaf, int& firstDetailObject, int& count) const override;
	void MarkLeafDetailObjects(int leaf, int detailFrame, int& firstDetailObject, int& count) override;
	bool ShouldDrawLeafDetailObjects(int leaf, int detailFrame) const override;
	void MarkRenderableDirty(RenderableHandle handle) override;
	void ChangeRenderGroup(RenderableHandle handle, RenderGroup_t group) override;
	void ComputeTranslucentRenderLeaf(int count, const uint16_t* leaves, const uint8_t* leafFlags,
									  int frameKey) override;
	void CollectRenderablesInLeaf(int leaf, int worldListLeafIndex, const LeafRenderSetup_t& setup) override;
	void CollectViewModelRenderables(std::vector<IClientRenderable*>& opaque,
									 std::vector<IClientRenderable*>& translucent) override;
	void SetDrawStaticProps(bool enable) override { m_bCollectStaticProps = enable; }
	void SetDrawSmallObjects(bool enable) override { m_bCollectSmallObjects = enable; }
	LeafShadowRef RegisterShadow(ClientShadowRef shadow, int flags) override;
	void UnregisterShadow(LeafShadowRef shadow) override;
	void ProjectShadowIntoLeaves(LeafShadowRef shadow, const Vector& origin, const Vector& direction,
								 const float* size, float maxDist) override;
	void ProjectFlashlightIntoLeaves(LeafShadowRef shadow, const float* worldToShadow) override;
	void VisitShadowsInLeaves(int count, const uint16_t* leaves, IClientLeafShadowEnum* visitor) override;

	// --- game system ---
	bool Init() override { return true; }
	void LevelInitPreEntity() override;
	void LevelShutdownPostEntity() override;
	void PreRender() override;

	// Up to 128 leaves of a live record, in list order; -1 for a handle that is none or has no leaves.
	int GetRenderableLeaves(RenderableHandle handle, int leaves[128]) const;
	RenderGroup_t Group(RenderableHandle handle) const { return RenderGroup_t(m_Renderables[handle].m_RenderGroup); }
	int Flags(RenderableHandle handle) const { return m_Renderables[handle].m_Flags; }
	int Area(RenderableHandle handle) const { return m_Renderables[handle].m_Area; }
	bool IsDirty(RenderableHandle handle) const { return (m_Renderables[handle].m_Flags & RENDER_FLAGS_HASCHANGED) != 0; }
	const std::vector<RenderableHandle>& PendingReinsert() const { return m_PendingReinsert; }
	int LeafCount() const { return static_cast<int>(m_Leaf.size()); }

	// Record flags.
	enum
	{
		RENDER_FLAGS_TWOPASS = 0x01,
		RENDER_FLAGS_STATIC_PROP = 0x02,
		RENDER_FLAGS_BRUSH_MODEL = 0x04,
		RENDER_FLAGS_STUDIO_MODEL = 0x08,
		RENDER_FLAGS_HASCHANGED = 0x10,
	};

	// 32 bytes on a 32-byte boundary: the collection's tests of a record read one cache line.
	struct alignas(32) RenderableRecord_t
	{
		IClientRenderable* m_pRenderable = nullptr;
		int32_t m_TranslucencyCalculated = -1;
		int32_t m_RenderFrame = -1;
		int32_t m_EnumCount = 0;
		uint16_t m_FirstLeaf = 0xFFFF;
		uint16_t m_RenderLeaf = 0xFFFF;
		uint8_t m_Flags = 0;
		uint8_t m_RenderGroup = 0;
		uint16_t m_FirstShadow = 0xFFFF;
		int16_t m_Area = -1;
		bool m_bLive = false;
	};
	static_assert(sizeof(RenderableRecord_t) == 32, "a record fills half a cache line");
	struct LeafRecord_t
	{
		uint16_t m_FirstElement = 0xFFFF;
		uint16_t m_FirstShadow = 0xFFFF;
		uint16_t m_FirstDetailProp = 0;
		uint16_t m_DetailPropCount = 0;
		int32_t m_DetailPropRenderFrame = -1;
	};
	struct LeafShadowRecord_t
	{
		uint16_t m_FirstLeaf = 0xFFFF;
		uint16_t m_FirstReceiver = 0xFFFF;
		int32_t m_EnumCount = 0;
		ClientShadowRef m_Shadow = 0;
		uint16_t m_Flags = 0;
		bool m_bLive = false;
	};

	// A many-to-many relation kept as two-way lists: each link sits in one list of each side, new
	// links at the head of both. The heads live in the records of the two sides.
	struct Link
	{
		uint16_t bucket, element;
		uint16_t nextInBucket, prevInBucket, nextOfElement, prevOfElement;
	};
	class CRelation
	{
	public:
		// Inline: a placement adds hundreds of links a frame; a new node (not a freed one) is made apart.
		uint16_t Add(uint16_t bucket, uint16_t element, uint16_t& bucketHead, uint16_t& elementHead)
		{
			uint16_t link;
			if (!m_Free.empty())
			{
				link = m_Free.back();
				m_Free.pop_back();
			}
			else
				link = NewLink();
			Link& l = m_Links[link];
			l.bucket = bucket;
			l.element = element;
			l.prevInBucket = kNoLink;
			l.nextInBucket = bucketHead;
			if (bucketHead != kNoLink)
				m_Links[bucketHead].prevInBucket = link;
			bucketHead = link;
			l.prevOfElement = kNoLink;
			l.nextOfElement = elementHead;
			if (elementHead != kNoLink)
				m_Links[elementHead].prevOfElement = link;
			elementHead = link;
			return link;
		}
		// Fixes whichever heads point at it.
		void Remove(uint16_t link, uint16_t& bucketHead, uint16_t& elementHead);
		const Link& operator[](uint16_t link) const { return m_Links[link]; }
		void Reserve(size_t count) { m_Links.reserve(count); }
		void Purge()
		{
			std::vector<Link>().swap(m_Links);
			std::vector<uint16_t>().swap(m_Free);
		}
		int Count() const { return static_cast<int>(m_Links.size() - m_Free.size()); }

	private:
		static constexpr uint16_t kNoLink = 0xFFFF;
		// Appends a node; fatal past 65534.
		uint16_t NewLink();
		std::vector<Link> m_Links;
		std::vector<uint16_t> m_Free;
	};

private:
	RenderableHandle NewRenderable(IClientRenderable* renderable, RenderGroup_t group, int flags);
	void RemoveRenderableFromLeaves(RenderableHandle handle);
	void RemoveReceiverShadowLinks(RenderableHandle handle);
	void ReplaceRenderableInLeaves(RenderableHandle handle);
	void ComputeArea(RenderableHandle handle);
	void AddRenderableToLeaf(int leaf, RenderableHandle handle);
	void AddShadowToRenderable(RenderableHandle handle, LeafShadowRef shadow);
	void AddShadowToLeaf(int leaf, LeafShadowRef shadow);
	void RemoveShadowFromLeaves(LeafShadowRef shadow);
	void RemoveShadowFromRenderables(LeafShadowRef shadow);
	void AddToRenderList(CRenderList& list, int group, IClientRenderable* renderable, int leafIndex, bool twoPass,
						 RenderableHandle handle);
	bool IsLive(RenderableHandle handle) const
	{
		return handle < m_Renderables.size() && m_Renderables[handle].m_bLive;
	}
	void Purge();
	friend class CLeafEnumerator;

	std::vector<RenderableRecord_t> m_Renderables;
	std::vector<RenderableHandle> m_FreeRenderables;
	std::vector<LeafRecord_t> m_Leaf;
	std::vector<LeafShadowRecord_t> m_Shadows;
	std::vector<LeafShadowRef> m_FreeShadows;
	CRelation m_LeafOccupancy;		  // leaf -> renderable
	CRelation m_LeafShadowLinks;	  // leaf -> shadow
	CRelation m_ReceiverShadowLinks; // renderable -> shadow
	std::vector<RenderableHandle> m_PendingReinsert;
	std::vector<RenderableHandle> m_ViewModelHandles;
	// The leaves a shadow's placement found, kept between placements for their storage; a placement
	// inside another's (none is known) starts with empty storage of its own.
	std::vector<int> m_ShadowLeafScratch;
	bool m_bCollectStaticProps = true;
	bool m_bCollectSmallObjects = true;
	int32_t m_nEnumStamp = 0;
	static inline bool s_bDestroyed = false;
};

// Null once the system is gone at library unload.
inline CClientLeafSystem* ClientLeafSystem()
{
	return CClientLeafSystem::IsDestroyed() ? nullptr : &CClientLeafSystem::s_System;
}

// A renderable's world box from its render bounds, origin and angles.
void RenderBoundsToWorld(IClientRenderable* renderable, Vector& mins, Vector& maxs);

#pragma once
// The client's shadow manager: one record per shadow-casting entity and per
// flashlight. Each shadow is either blobby (the simple shadow material
// stretched under its caster) or drawn from a cell of the shared shadow
// texture page, and follows its caster: the manager builds each projection,
// hands it to the engine's shadow manager and the leaf system, and decides
// which receivers a shadow falls on. A game system: its pre-render hook
// rebuilds the shadows marked dirty since the last scene.
#include <cstdint>
#include <vector>

#include "brodel1/math/vector.h"
#include "brodel1/math/vmatrix.h"
#include "client/view/shadowtexture.h"
#include "platform/engine/handle_base.h"
#include "platform/engine/iclientrender.h"
#include "shared/entry/gamesystem.h"

class C_BaseEntity;
class IClientRenderable;
class IMaterial;
class ITexture;
struct viewsetup_t;

typedef uint16_t ShadowId;

// The shadows marked dirty since the last update: each once, handed out in ascending id
// order as an ordered set would give them, without a node for each mark.
class CDirtyShadowSet
{
public:
	void insert(ShadowId id)
	{
		if (id >= m_marked.size())
			m_marked.resize(static_cast<size_t>(id) + 1, 0);
		if (m_marked[id])
			return;
		m_marked[id] = 1;
		m_ordered = m_ordered && (m_ids.empty() || m_ids.back() < id);
		m_ids.push_back(id);
	}
	size_t erase(ShadowId id);
	size_t count(ShadowId id) const { return id < m_marked.size() && m_marked[id] ? 1 : 0; }
	size_t size() const { return m_ids.size(); }
	bool empty() const { return m_ids.empty(); }
	void clear();
	void swap(CDirtyShadowSet& other);
	// The marked ids, ascending.
	const std::vector<ShadowId>& Ordered();

private:
	std::vector<ShadowId> m_ids;
	std::vector<uint8_t> m_marked; // by id
	bool m_ordered = true;
};
constexpr ShadowId SHADOW_HANDLE_INVALID = 0xFFFF;
typedef uint16_t ClientShadowRef;
constexpr ClientShadowRef CLIENTSHADOW_INVALID_HANDLE = 0xFFFF;

enum ShadowFlags_t : uint16_t
{
	SHADOW_FLAG_FLASH_LIGHT = 0x01,
	SHADOW_FLAG_SHADOW = 0x02,
	SHADOW_FLAG_USE_TEXTURE = 0x04,
	SHADOW_FLAG_ANIMATING = 0x08,
	SHADOW_FLAG_TEXTURE_DIRTY = 0x10,
	SHADOW_FLAG_BRUSH_MODEL = 0x20,
	SHADOW_FLAG_USING_SIMPLE = 0x40,
};

enum ShadowReceiver_t
{
	SHADOW_RECEIVER_BRUSH = 0,
	SHADOW_RECEIVER_PROP = 1,
	SHADOW_RECEIVER_STUDIO = 2,
};

class IClientShadowMgr : public CBaseGameSystem
{
public:
	virtual ShadowId CreateShadow(CHandleBase entity, int flags) = 0;
	virtual void DestroyShadow(ShadowId id) = 0;
	virtual ShadowId CreateFlashlight(const FlashlightState& state) = 0;
	virtual void SetFlashlightState(ShadowId id, const FlashlightState& state) = 0;
	virtual void DestroyFlashlight(ShadowId id) = 0;
	virtual void RefreshShadow(ShadowId id, bool force) = 0;
	virtual void MarkEntityShadowDirty(C_BaseEntity* entity, bool force) = 0;
	virtual void MarkShadowDirty(ShadowId id, bool force) = 0;
	virtual void AttachShadowToReceiver(ShadowId id, IClientRenderable* receiver, int type) = 0;
	virtual void DetachShadowsFromReceiver(IClientRenderable* receiver, int type) = 0;
	virtual void ComputeShadowTextures(int leafCount, const uint16_t* leaves) = 0;
	virtual void DrawShadowTexturePage(int width, int height) = 0;
	virtual void SetShadowDirection(const Vector& direction) = 0;
	virtual const Vector& GetShadowDirection() const = 0;
	virtual void SetShadowColor(uint8_t r, uint8_t g, uint8_t b) = 0;
	virtual void SetShadowDistance(float distance) = 0;
	virtual void SetBlobbyCutoffArea(float area) = 0;
	virtual void SetShadowFalloffBias(ShadowId id, uint8_t bias) = 0;
	virtual void MarkTextureDirty(ShadowId id) = 0;
};

class CClientShadowMgr final : public IClientShadowMgr
{
public:
	CClientShadowMgr();

	// --- game system ---
	bool Init() override;
	void Shutdown() override;
	void LevelInitPreEntity() override;
	void LevelShutdownPostEntity() override;
	void PreRender() override;

	// --- shadows ---
	ShadowId CreateShadow(CHandleBase entity, int flags) override;
	void DestroyShadow(ShadowId id) override;
	ShadowId CreateFlashlight(const FlashlightState& state) override;
	void SetFlashlightState(ShadowId id, const FlashlightState& state) override;
	void DestroyFlashlight(ShadowId id) override { DestroyShadow(id); }
	void RefreshShadow(ShadowId id, bool force) override;
	void MarkEntityShadowDirty(C_BaseEntity* entity, bool force) override;
	void MarkShadowDirty(ShadowId id, bool force) override;
	void AttachShadowToReceiver(ShadowId id, IClientRenderable* receiver, int type) override;
	void DetachShadowsFromReceiver(IClientRenderable* receiver, int type) override;
	void ComputeShadowTextures(int leafCount, const uint16_t* leaves) override;
	void DrawShadowTexturePage(int width, int height) override;
	void SetShadowDirection(const Vector& direction) override;
	const Vector& GetShadowDirection() const override;
	void SetShadowColor(uint8_t r, uint8_t g, uint8_t b) override;
	void SetShadowDistance(float distance) override;
	void SetBlobbyCutoffArea(float area) override { m_flBlobbyCutoffArea = area; }
	void SetShadowFalloffBias(ShadowId id, uint8_t bias) override;
	void MarkTextureDirty(ShadowId id) override;

	// Whether the receiver, seen from the shadow, lies beyond its caster (true: no shadow on it).
	bool CullReceiver(ShadowId id, IClientRenderable* receiver, IClientRenderable* caster);
	// 0 none, 1 blobby, 2 render to texture.
	int GetActualShadowCastType(ShadowId id) const;
	void UpdateAllShadows();
	// After the device's textures came back: every texture dirty, the page cleared.
	void RestoreRenderState();

	// What a shadow's record holds, for the host's view lines, tests and the page picture.
	// The fields every pass tests first (live, flags, caster, the frame last listed) lead, so a
	// record passed over costs one cache line.
	struct ShadowRecord
	{
		CHandleBase m_Entity;
		ShadowHandle_t m_ShadowHandle = SHADOW_HANDLE_NONE;
		uint16_t m_ClientLeafShadowHandle = 0xFFFF;
		uint16_t m_Flags = 0;
		bool m_bLive = false;
		int32_t m_nLastListedFrame = -1;
		ShadowTextureRef m_ShadowTexture = INVALID_SHADOW_TEXTURE_HANDLE;
		VMatrix m_WorldToShadow;
		float m_WorldSize[2] = {0.0f, 0.0f};
		Vector m_LastOrigin;
		QAngle m_LastAngles;
	};
	const ShadowRecord* Find(ShadowId id) const
	{
		return id < m_Shadows.size() && m_Shadows[id].m_bLive ? &m_Shadows[id] : nullptr;
	}
	int LiveCount() const;
	int MaxId() const { return static_cast<int>(m_Shadows.size()); }
	bool IsRenderToTextureActive() const { return m_bRenderToTextureActive; }
	const ShadowTextureAllocator& Allocator() const { return m_ShadowAllocator; }
	const uint8_t* ShadowColor() const { return m_AmbientLightColor; }
	float ShadowDistance() const { return m_flShadowCastDist; }
	float BlobbyCutoffArea() const { return m_flBlobbyCutoffArea; }
	const CDirtyShadowSet& DirtyShadows() const { return m_DirtyShadows; }
	ITexture* ShadowPage() const { return m_ShadowPage; }

	// The direction and reach of a caster's shadow: the manager's, unless the caster answers its own.
	const Vector& GetShadowCastDirection(C_BaseEntity* entity, int type);
	float GetShadowCastDistance(C_BaseEntity* entity, int type) const;

	// The texture pass's steps, public for the material proxies and tests.
	bool DrawShadowTexture(ShadowId id, float area);
	void ShowWithSimpleMaterial(ShadowId id);
	IMaterial* SimpleMaterial() const { return m_SimpleShadow; }

private:
	ShadowId CreateRecord(CHandleBase entity, int flags);
	void UpdateShadow(ShadowId id, bool force);
	void UpdateFlashlight(ShadowId id);
	void BuildProjection(ShadowId id, IClientRenderable* renderable, C_BaseEntity* entity);
	void BuildBlobbyProjection(ShadowId id, C_BaseEntity* entity, const Vector& mins, const Vector& maxs);
	void BuildTextureProjection(ShadowId id, C_BaseEntity* entity, const Vector& mins, const Vector& maxs);
	// Hands the record's projection to the engine (and keeps it for the leaves).
	void ProjectRecord(ShadowId id, C_BaseEntity* entity, const Vector& origin, const Vector& direction,
					   float falloffStart, int type);
	void ProjectIntoLeaves(ShadowId id);
	void ComputeHierarchicalBounds(C_BaseEntity* entity, Vector& mins, Vector& maxs);
	void StartRenderToTexture();
	void StopRenderToTexture();
	void SetupRenderToTextureShadow(ShadowId id);
	void CleanUpRenderToTextureShadow(ShadowId id);
	void AllocateShadowTexture(ShadowId id, C_BaseEntity* entity);
	bool DrawShadowHierarchy(C_BaseEntity* entity, const ShadowRecord& record, bool child);
	C_BaseEntity* ShadowedAncestor(C_BaseEntity* entity) const;
	void SetShadowTexCoordsFromCell(const ShadowRecord& record);
	void RemoveAllShadows();

	std::vector<ShadowRecord> m_Shadows;
	std::vector<ShadowId> m_FreeShadows;
	CDirtyShadowSet m_DirtyShadows;
	Vector m_SimpleShadowDir{0.0f, 0.0f, -1.0f};
	uint8_t m_AmbientLightColor[3] = {0, 0, 0};
	IMaterial* m_SimpleShadow = nullptr;
	IMaterial* m_RenderShadow = nullptr;
	IMaterial* m_RenderModelShadow = nullptr;
	ITexture* m_ShadowPage = nullptr;
	ShadowTextureAllocator m_ShadowAllocator;
	int m_nLastTexturePassFrame = -1;
	bool m_bRenderToTextureActive = false;
	bool m_bRenderTargetNeedsClear = false;
	bool m_bUpdatingDirtyShadows = false;
	bool m_bInitialised = false;
	float m_flShadowCastDist = 50.0f;
	float m_flBlobbyCutoffArea = 0.005f;
	int m_nMaxShadowTexturesPerFrame = 8;
	struct
	{
		Vector origin, direction;
		float maxHeight = 0.0f;
	} m_LastProjection;
	Vector m_ScratchDirections[128];
	int m_nNextScratch = 0;

	// The one manager once made (a constant-initialised pointer, so any static object may ask),
	// asked hundreds of times a frame through ClientShadowMgr().
	static CClientShadowMgr* s_pManager;
	static CClientShadowMgr* Make();
	friend CClientShadowMgr* ClientShadowMgr();
};

// Never destroyed: entities still alive when the library unloads release their shadows after
// every static object may have gone.
inline CClientShadowMgr* ClientShadowMgr()
{
	CClientShadowMgr* manager = CClientShadowMgr::s_pManager;
	return manager ? manager : CClientShadowMgr::Make();
}

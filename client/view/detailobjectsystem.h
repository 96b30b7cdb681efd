#pragma once
// The map's detail objects: small props (pebbles, tufts) and camera-facing
// grass sprites read from the map's detail lumps at level start. They are not
// entities: one array of them, grouped by the world leaf they stand in, faded
// with their distance from the view, the props handed to the leaf system as
// renderables and the sprites drawn back to front by the translucent passes.
#include <cstdint>
#include <vector>

#include "brodel1/math/vector.h"
#include "client/view/detaillump.h"
#include "platform/engine/engine_client.h"
#include "platform/engine/iclientnetworkable.h"
#include "shared/entry/gamesystem.h"

class IMaterial;
class CMeshBuilder;
class ConVar;

// "r_DrawDetailProps": detail objects are listed and drawn while it is on.
extern ConVar r_DrawDetailProps;

// A static model placed by the map: a renderable with no entity behind it.
class CBaseStaticModel : public IClientUnknown, public IClientRenderable
{
public:
	CBaseStaticModel() = default;
	~CBaseStaticModel() override;
	CBaseStaticModel(const CBaseStaticModel&) = delete;
	CBaseStaticModel& operator=(const CBaseStaticModel&) = delete;
	CBaseStaticModel(CBaseStaticModel&& other) noexcept;

	// IClientUnknown: its own renderable and nothing else.
	void SetRefHandle(const CHandleBase&) override {}
	const CHandleBase& GetRefHandle() const override;
	ICollideable* GetCollideable() override { return nullptr; }
	IClientNetworkable* GetClientNetworkable() override { return nullptr; }
	IClientRenderable* GetClientRenderable() override { return this; }
	IClientEntity* GetIClientEntity() override { return nullptr; }
	C_BaseEntity* GetBaseEntity() override { return nullptr; }
	IClientThinkable* GetClientThinkable() override { return nullptr; }

	// IClientRenderable.
	IClientUnknown* GetIClientUnknown() override { return this; }
	const Vector& GetRenderOrigin() override { return m_Origin; }
	const QAngle& GetRenderAngles() override { return m_Angles; }
	bool ShouldDraw() override;
	IPVSNotifier* GetVisibilityNotifier() override { return nullptr; }
	unsigned short& RenderHandle() override { return m_RenderHandle; }
	int DrawModel(int flags) override;
	bool SetupBones(Matrix3x4* boneToWorld, int maxBones, int boneMask, float currentTime) override;
	bool IsTransparent() override;
	void ComputeFxBlend() override {}
	int GetFxBlend() override { return m_Alpha; }
	void GetRenderBounds(Vector& mins, Vector& maxs) override;
	const model_t* GetModel() const override { return m_pModel; }
	bool ShouldReceiveProjectedTextures(int) override { return false; }

	Vector m_Origin;
	QAngle m_Angles;
	const model_t* m_pModel = nullptr;
	unsigned short m_ModelInstance = 0xFFFF;
	unsigned short m_RenderHandle = 0xFFFF;
	uint8_t m_Alpha = 255;
};

// One element of the detail array. A sprite keeps, where a model keeps its model, the mirror flag:
// its index in the array modulo 2, so neighbouring sprites look different.
class CDetailModel final : public CBaseStaticModel
{
public:
	CDetailModel() = default;
	CDetailModel(CDetailModel&&) noexcept = default;

	bool IsTransparent() override;
	int DrawModel(int flags) override;
	// The object's lighting (see CDetailObjectSystem::ComputeLighting).
	void GetColorModulation(float* color) const override;
	bool IsSprite() const { return m_Type == DETAIL_TYPE_SPRITE; }
	bool Mirrored() const { return m_bMirror; }

	uint8_t m_Lighting[3] = {0, 0, 0};
	int8_t m_LightingExponent = 0;
	uint8_t m_LightStyleCount = 0;
	uint8_t m_Orientation = 0;
	uint8_t m_Type = 0;
	bool m_bMirror = false;
	int32_t m_LightStyles = 0;
	uint16_t m_SpriteIndex = 0;
	float m_SpriteScale = 1.0f;
};

class IDetailObjectSystem : public CBaseGameSystem
{
public:
	virtual IClientRenderable* GetDetailRenderable(int index) = 0;
	virtual void BuildDetailObjectRenderLists() = 0;
	virtual void DetailNoOperation(int, int) = 0;
	virtual void BeginTranslucentDetailRendering() = 0;
	virtual void RenderTranslucentDetailObjects(const Vector& viewOrigin, const Vector& viewForward, int leafCount,
												const int* leaves) = 0;
	virtual void RenderTranslucentDetailObjectsInLeaf(const Vector& viewOrigin, const Vector& viewForward, int leaf,
													  const Vector* point) = 0;
};

class CDetailObjectSystem final : public IDetailObjectSystem, public ISpatialLeafEnumerator
{
public:
	CDetailObjectSystem();

	// --- game system ---
	bool Init() override;
	void LevelInitPreEntity() override;
	void LevelInitPostEntity() override;
	void LevelShutdownPreEntity() override;
	void LevelShutdownPostEntity() override;

	// --- detail objects ---
	IClientRenderable* GetDetailRenderable(int index) override;
	void BuildDetailObjectRenderLists() override;
	void DetailNoOperation(int, int) override {}
	void BeginTranslucentDetailRendering() override { m_CachedLeaf = -1; }
	void RenderTranslucentDetailObjects(const Vector& viewOrigin, const Vector& viewForward, int leafCount,
										const int* leaves) override;
	void RenderTranslucentDetailObjectsInLeaf(const Vector& viewOrigin, const Vector& viewForward, int leaf,
											  const Vector* point) override;
	bool EnumerateLeaf(int leaf, intptr_t context) override;

	// The linear colour (0..1 each) an object is drawn with.
	void ComputeLighting(const CDetailModel& model, float* colour) const;
	// A sprite's four corners and texture coordinates, in drawing order.
	struct SpriteQuad
	{
		Vector corners[4];
		float u[4], v[4];
	};
	bool BuildSpriteQuad(int index, SpriteQuad& quad) const;
	// Loads from lump bytes as LevelInitPreEntity does from the engine (for tests and the fuzzer).
	void LoadFromLumps(int version, const uint8_t* props, size_t propsSize, const uint8_t* lighting,
					   size_t lightingSize);

	// For tests and pictures.
	int Count() const { return static_cast<int>(m_DetailObjects.size()); }
	const CDetailModel& Object(int index) const { return m_DetailObjects[static_cast<size_t>(index)]; }
	CDetailModel& Object(int index) { return m_DetailObjects[static_cast<size_t>(index)]; }
	const std::vector<const model_t*>& ModelDictionary() const { return m_DetailObjectDict; }
	const std::vector<DetailSpriteEntry>& SpriteDictionary() const { return m_DetailSpriteDict; }
	const std::vector<DetailLightStyleRecord>& LightStyles() const { return m_DetailLighting; }
	float SavedFadeDist() const { return m_flDefaultFadeStart; }
	float SavedMaxDist() const { return m_flDefaultFadeEnd; }
	// The sprites of the leaf's sorted cache, farthest first.
	struct SortInfo
	{
		int index;
		float distanceSquared;
	};
	int SortSpritesBackToFront(int leaf, const Vector& viewOrigin, std::vector<SortInfo>& out) const;
	int SpritesDrawn() const { return m_nSpritesDrawn; }

private:
	struct EnumContext
	{
		Vector viewOrigin;
		float maxDistSq, fadeDistSq, falloffFactor;
		int buildWorldListNumber;
	};
	void UnserializeModelDictionary(const std::vector<std::string>& names);
	int CountSpritesInLeafList(int leafCount, const int* leaves) const;
	void AddSpriteQuad(CMeshBuilder& builder, int index) const;
	IMaterial* SpriteMaterial() const;
	// Draws sorted[from..to) in batches of at most 4096 quads; each batch is begun for the
	// lesser of 4096 and what is still planned (planned 0: the sprites themselves).
	void DrawSprites(const std::vector<SortInfo>& sorted, size_t from, size_t to, size_t planned = 0);

	std::vector<const model_t*> m_DetailObjectDict;
	std::vector<CDetailModel> m_DetailObjects;
	std::vector<DetailSpriteEntry> m_DetailSpriteDict;
	std::vector<DetailLightStyleRecord> m_DetailLighting;
	IMaterial* m_DetailSpriteMaterial = nullptr;
	IMaterial* m_DetailWireframeMaterial = nullptr;
	float m_flDefaultFadeStart = 0.0f;
	float m_flDefaultFadeEnd = 0.0f;
	// The per-leaf translucent pass: the leaf sorted last and how far its sprites are drawn.
	int m_CachedLeaf = -1;
	size_t m_CachedCursor = 0;
	std::vector<SortInfo> m_CachedSort;
	int m_nSpritesDrawn = 0;
};

CDetailObjectSystem* DetailObjectSystem();

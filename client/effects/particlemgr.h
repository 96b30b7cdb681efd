#pragma once
// Every particle effect of the client lives in one manager, g_ParticleMgr: it
// owns a fixed pool of particle blocks, the particle materials by name and the
// list of live effects. Each effect meets the manager and the leaf system
// through its binding, which holds the effect's particles grouped by material
// page, its bounds and flags, and is the renderable that draws them.
#include <cstdint>
#include <unordered_map>

#include "brodel1/containers/utllinkedlist.h"
#include "brodel1/containers/utlsymbol.h"
#include "brodel1/containers/utlvector.h"
#include "brodel1/math/vector.h"
#include "brodel1/math/vmatrix.h"
#include "client/effects/defaultclientrenderable.h"

class IMaterial;
class IMaterialSystem;
class CMemoryPool;
class CParticleMgr;
class CParticleEffectBinding;
class CParticleRenderIterator;
class CParticleSimulateIterator;
struct Particle;

// Room in the pool for every particle record, whatever the pointer size.
constexpr int MAX_PARTICLE_SIZE = 96;
constexpr int MAX_TOTAL_PARTICLES = 2048;

// The material a page's particles are drawn with: one cell per page, shared by
// every material of the page.
struct CPageCell
{
	IMaterial* m_pMaterial = nullptr;
};

// One distinct particle material: where its rectangle lies in its page.
struct PMaterialRecord
{
	float m_flUMin = 0.0f, m_flVMin = 0.0f, m_flUMax = 1.0f, m_flVMax = 1.0f;
	CPageCell* m_pPageCell = &m_EmbeddedCell;
	CPageCell m_EmbeddedCell;
	IMaterial* m_pMaterial = nullptr;
};
typedef PMaterialRecord* PMaterialHandle;

// The head of every particle record; effects extend it.
struct Particle
{
	Particle* m_pPrev;
	Particle* m_pNext;
	PMaterialHandle m_pSubTexture;
	Vector m_Pos;
};

// What an effect is to the manager: it moves and draws its particles.
class IParticleEffect
{
public:
	virtual ~IParticleEffect() = default;
	virtual void Update(float) {}
	virtual void StartRender(VMatrix&) {}
	virtual void SimulateParticles(CParticleSimulateIterator* iterator) = 0;
	virtual void RenderParticles(CParticleRenderIterator* iterator) = 0;
	virtual void NotifyRemove() {}
	virtual void NotifyDestroyParticle(Particle*) {}
	virtual const Vector& GetSortOrigin() = 0;
	virtual const Vector* GetParticlePosition(Particle* particle) { return &particle->m_Pos; }
};

// The particles of one page in one binding, a ring headed by a sentinel.
struct CEffectMaterial
{
	CPageCell* m_pPageCell = nullptr;
	Particle m_Particles;
	CEffectMaterial* m_pHashedNext = nullptr;
};

enum : uint32_t
{
	EFFECT_REMOVE_PENDING = 0x001,
	EFFECT_REMOVED = 0x002,
	EFFECT_FIRST_BOUNDS = 0x004,
	EFFECT_AUTO_BOUNDS = 0x008,
	// Never read by the manager: an effect may use it as its own marker.
	EFFECT_OWN_MARKER = 0x010,
	EFFECT_DRAWN_THIS_FRAME = 0x020,
	EFFECT_DRAWN_LAST_FRAME = 0x040,
	EFFECT_DRAW_IN_VIEW_SPACE = 0x080,
	EFFECT_DRAW_THROUGH_LEAF_SYSTEM = 0x100,
	EFFECT_DRAW_AFTER_WORLD = 0x200,
	EFFECT_LOCAL_TRANSFORM_IN_VIEW = 0x400,
	EFFECT_SKIP_NEXT_SIMULATION = 0x800,
};

class CParticleEffectBinding final : public CDefaultClientRenderable
{
public:
	CParticleEffectBinding();
	~CParticleEffectBinding() override;

	// Null when refused: larger than a block, the stress test, no manager or no block left.
	Particle* AddParticle(int sizeInBytes, PMaterialHandle material);
	void RemoveParticle(Particle* particle);
	// Every particle goes back to the pool (kept while the manager is gone, at unload).
	void RemoveAllParticles();
	PMaterialHandle FindOrAddMaterial(const char* name);
	CEffectMaterial* GetMaterialList(CPageCell* pageCell);

	void SetBBox(const Vector& mins, const Vector& maxs, bool disableAutoBounds = true);
	void GetWorldspaceBounds(Vector* mins, Vector* maxs) const
	{
		*mins = m_Min;
		*maxs = m_Max;
	}
	bool EnlargeBBoxToContain(const Vector& point);
	void SetLocalSpaceTransform(const Matrix3x4& transform);
	const VMatrix& GetLocalSpaceTransform() const { return m_LocalSpaceTransform; }
	void SetBloat(float bloat);
	int GetNumActiveParticles() const { return m_nActiveParticles; }
	int GetParticles(int maxParticles, Particle** particles);
	CParticleMgr* GetParticleMgr() const { return m_pParticleMgr; }
	IParticleEffect* GetEffect() const { return m_pSim; }

	uint32_t GetFlags() const { return m_Flags; }
	bool HasFlag(uint32_t flag) const { return (m_Flags & flag) != 0; }
	void SetFlag(uint32_t flag, bool on);
	void SetDrawAfterWorld(bool on) { SetFlag(EFFECT_DRAW_AFTER_WORLD, on); }
	uint16_t FrameCode() const { return m_FrameCode; }
	void SetFrameCode(uint16_t code) { m_FrameCode = code; }

	void SimulateParticles(float timeDelta);
	bool RecalculateBoundingBox();
	void UpdateLeafBounds();
	const Vector& LastLeafMin() const { return m_LastMin; }
	const Vector& LastLeafMax() const { return m_LastMax; }
	void GetRenderBounds(Vector& mins, Vector& maxs) override;

	// The renderable.
	const Vector& GetRenderOrigin() override;
	const QAngle& GetRenderAngles() override;
	bool ShouldDraw() override { return HasFlag(EFFECT_DRAW_THROUGH_LEAF_SYSTEM); }
	int DrawModel(int flags) override;
	// Draws one material list; the binding's particle count.
	int DrawMaterialParticles(bool sortFrame, CEffectMaterial* material, float frameTime, bool wireframe);

private:
	friend class CParticleMgr;
	void StartDrawMaterial(CEffectMaterial* material, float frameTime, class CMeshBuilder& builder,
									struct ParticleDraw& draw, bool wireframe);
	void SetupDrawMatrices(VMatrix& savedModel, VMatrix& savedView);
	void RestoreDrawMatrices(const VMatrix& savedModel, const VMatrix& savedView);
	void GrowBox(Vector& mins, Vector& maxs, CEffectMaterial* material, bool everyParticle, bool& seen);

	VMatrix m_LocalSpaceTransform;
	bool m_bLocalSpaceTransformIdentity = true;
	Vector m_Min{-50.0f, -50.0f, -50.0f};
	Vector m_Max{50.0f, 50.0f, 50.0f};
	Vector m_LastMin{-50.0f, -50.0f, -50.0f};
	Vector m_LastMax{50.0f, 50.0f, 50.0f};
	float m_flBloat = 0.0f;
	uint16_t m_nActiveParticles = 0;
	uint16_t m_FrameCode = 0;
	uint16_t m_ListIndex = 0xFFFF;
	IParticleEffect* m_pSim = nullptr;
	CParticleMgr* m_pParticleMgr = nullptr;
	uint32_t m_Flags;
	CEffectMaterial* m_MaterialHash[8] = {};
	CUtlLinkedList<CEffectMaterial*, unsigned short> m_Materials;
};

class CParticleMgr
{
public:
	CParticleMgr();
	~CParticleMgr();
	CParticleMgr(const CParticleMgr&) = delete;
	CParticleMgr& operator=(const CParticleMgr&) = delete;

	// False when the pool cannot be made.
	bool Init(int maxParticles, IMaterialSystem* materialSystem);
	void Term();
	bool AddEffect(CParticleEffectBinding* binding, IParticleEffect* effect);
	void RemoveEffect(CParticleEffectBinding* binding);
	void RemoveAllEffects();
	void Simulate(float frameTime);
	void IncrementFrameCode();
	void SimulateUndrawnEffects();
	void DrawAfterWorldEffects();
	PMaterialHandle GetPMaterial(const char* name);
	CPageCell* FindOrAddPage(IMaterial* pageMaterial);

	IMaterialSystem* GetMaterialSystem() const { return m_pMaterialSystem; }
	CMemoryPool* Pool() const { return m_pParticleBucket; }
	uint16_t FrameCode() const { return m_FrameCode; }
	void SetFrameCode(uint16_t code) { m_FrameCode = code; }
	int EffectCount() const { return m_Effects.Count(); }
	template <typename F> void ForEachBinding(F&& visit)
	{
		for (unsigned short i = m_Effects.Head(); i != m_Effects.InvalidIndex(); i = m_Effects.Next(i))
			visit(m_Effects[i]);
	}

	// Particle space to view space for the binding being drawn.
	VMatrix m_mModelView;
	// The light the lit smoke being drawn publishes, for materials that light
	// particles in their shader; zero until one draws.
	Vector m_vDirectionalLightPos{0.0f, 0.0f, 0.0f};
	Vector m_vDirectionalLightColor{0.0f, 0.0f, 0.0f};
	float m_flDirectionalLightIntensity = 0.0f;
	PMaterialRecord m_DefaultMaterial;

private:
	friend class CParticleEffectBinding;
	uint16_t m_FrameCode = 1;
	CUtlLinkedList<CParticleEffectBinding*, unsigned short> m_Effects;
	IMaterialSystem* m_pMaterialSystem = nullptr;
	CMemoryPool* m_pParticleBucket = nullptr;
	CUtlVector<CPageCell*> m_PageCells;
	CUtlSymbolTable m_MaterialNames{0, 32, true};
	std::unordered_map<SymbolId, PMaterialHandle> m_MaterialDict;
};

extern CParticleMgr g_ParticleMgr;

// --- simulation and drawing of one material list ----------------------------------------

class CParticleSimulateIterator
{
public:
	CParticleSimulateIterator(CParticleEffectBinding* binding, CEffectMaterial* material, float timeDelta)
		: m_pBinding(binding), m_pMaterial(material), m_flTimeDelta(timeDelta)
	{
	}
	Particle* GetFirst();
	Particle* GetNext();
	void RemoveParticle(Particle* particle) { m_pBinding->RemoveParticle(particle); }
	float GetTimeDelta() const { return m_flTimeDelta; }
	CParticleEffectBinding* GetBinding() const { return m_pBinding; }

private:
	CParticleEffectBinding* m_pBinding;
	CEffectMaterial* m_pMaterial;
	float m_flTimeDelta;
	Particle* m_pNextParticle = nullptr;
};

class CMeshBuilder;
class IMesh;

// What the quad operations need of the draw in progress.
struct ParticleDraw
{
	PMaterialHandle m_pSubTexture = nullptr;
	CMeshBuilder* m_pMeshBuilder = nullptr;
	IMaterial* m_pPageMaterial = nullptr;
	float m_flFrameTime = 0.0f;
	float GetTimeDelta() const { return m_flFrameTime; }
};

class CParticleRenderIterator
{
public:
	static constexpr int kBatchSize = 200;
	static constexpr int kLockedQuads = 800;

	CParticleRenderIterator(CParticleEffectBinding* binding, CEffectMaterial* material, ParticleDraw* draw,
							CMeshBuilder* builder, IMesh* mesh, bool sortFrame);
	// Call GetFirst once, then GetNext with each particle's sort key after drawing it.
	const Particle* GetFirst();
	const Particle* GetNext(float sortKey);
	ParticleDraw* GetParticleDraw() const { return m_pDraw; }
	CParticleEffectBinding* GetBinding() const { return m_pBinding; }

	// What a full-sort frame recorded.
	int SortKeyCount() const { return m_nSortKeys; }
	const float* SortKeys() const { return m_SortKeys; }
	float MinSortKey() const { return m_flMinSortKey; }
	float MaxSortKey() const { return m_flMaxSortKey; }

private:
	CParticleEffectBinding* m_pBinding;
	CEffectMaterial* m_pMaterialList;
	ParticleDraw* m_pDraw;
	CMeshBuilder* m_pMeshBuilder;
	IMesh* m_pMesh;
	bool m_bSortFrame;
	float m_flMinSortKey = 1e24f;
	float m_flMaxSortKey = -1e24f;
	float m_SortKeys[MAX_TOTAL_PARTICLES];
	int m_nSortKeys = 0;
	Particle* m_pCurParticle = nullptr;
	float m_flLastSortKey = 0.0f;
	int m_nBatchedParticles = 0;
};

// The sort key of a view-space depth (truncated to a whole number unless
// asked otherwise), and 0 for what is no number at all (bad data's position).
float ParticleSortKey(float viewZ, bool whole = true);

// Orders a list by the keys recorded for its first keyCount particles: the
// smallest (farthest) first, in 32 buckets.
void SortParticles(CEffectMaterial* material, const float* keys, int keyCount, float minKey, float maxKey);

// Quads around a view-space centre; colour 0..1, nothing below alpha 0.001.
void RenderParticle_ColorSize(ParticleDraw* draw, const Vector& pos, const Vector& color, float alpha, float size);
void RenderParticle_ColorSizeAngle(ParticleDraw* draw, const Vector& pos, const Vector& color, float alpha,
								   float size, float roll);
// Colour and alpha 0..255; nothing below alpha 0.5.
void RenderParticle_Color255Size(ParticleDraw* draw, const Vector& pos, const Vector& color, float alpha, float size);
// The position through the top three rows of the matrix.
void TransformParticle(const VMatrix& matrix, const Vector& in, Vector& out);
float GetAlphaDistanceFade(const Vector& viewPos, float nearDistance, float farDistance);

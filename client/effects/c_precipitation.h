#pragma once
// Rain and snow: a brush volume fills the part of itself around the local
// player with falling streaks, blown sideways by one wind all volumes share,
// and draws them as camera-facing quads in one batch after the world.
#include "brodel1/containers/utllinkedlist.h"
#include "brodel1/containers/utlvector.h"
#include "client/entry/c_baseentity.h"

class CMeshBuilder;
class IMaterial;
class VMatrix;

enum PrecipitationType_t
{
	PRECIPITATION_TYPE_RAIN = 0,
	PRECIPITATION_TYPE_SNOW,
};

struct PrecipDrop
{
	Vector m_Pos;
	Vector m_Velocity;
	float m_SpawnTime;
	// 0.5 to 1.5: heavier drops turn into the wind more slowly.
	float m_Mass;
	// The streak length factor.
	float m_Ramp;
};

class CClient_Precipitation : public C_BaseEntity
{
public:
	QV_CLIENT_CLASS();
	const char* GetNetworkClassName() const override { return "CClient_Precipitation"; }
	CClient_Precipitation();
	~CClient_Precipitation() override;

	void OnDataChanged(DataUpdateKind updateType) override;
	void ClientThink() override;

	// Fixes the material and speeds on the first simulation; later type changes keep them.
	void PrepareMaterial();
	// The drops' step; the entity's per-frame simulation is another.
	using C_BaseEntity::Simulate;
	void Simulate(float dt);
	void EmitParticles(float dt);
	// The square around the player, shifted upwind and cut to the bounds; false when none.
	bool ComputeEmissionArea(Vector& origin, Vector& size);
	bool SimulateRain(PrecipDrop& drop, float dt);
	bool SimulateSnow(PrecipDrop& drop, float dt);
	void CreateWaterSplashes();
	void Render();
	void RenderParticle(const PrecipDrop& drop, CMeshBuilder& builder);

	// The box the precipitation falls in: the world's with "r_RainHack" on, else the volume's.
	void GetPrecipitationBounds(Vector& mins, Vector& maxs);
	int DropCount() const { return m_DropList.Count(); }

	int m_nPrecipType = 0;
	IMaterial* m_hPrecipMaterial = nullptr;
	float m_flFallTime = 0.0f;
	float m_flStartStreakFactor = 0.0f;
	float m_flFallSpeed = 0.0f;
	float m_flEmitCarry = 0.0f;
	float m_flHalfViewWidth = 1.0f;
	// Indexed by int: a world-wide rain can hold more drops than a short index counts.
	CUtlLinkedList<PrecipDrop, int> m_DropList;
	CUtlVector<Vector> m_SplashPoints;

private:
	// A drop that fell into something between the points: now and then a splash where it crossed water.
	void Land(const Vector& from, const Vector& to);
	// What every streak of the batch being built shares: the world-to-view matrix it was made
	// for and the frame's settings.
	struct StreakSettings
	{
		const VMatrix* worldToView = nullptr;
		float now = 0.0f;
		float length = 0.0f;
		float width = 0.0f;
		float alpha = 0.0f;
		float alphaPower = 1.0f;
		float fullAlpha = 0.0f; // alpha raised to the power
	};
	StreakSettings m_Streak;
};

// Splash points kept per frame and volume.
constexpr int kMaxPrecipSplashPoints = 20;
// Streaks drawn in one lock of the dynamic mesh: its 16-bit indices reach no further.
constexpr int kMaxPrecipQuadsPerBatch = 8192;

// Every live volume, in the order made.
const CUtlVector<CClient_Precipitation*>& PrecipitationEntities();
// Once per rendered view after the world: every volume draws.
void DrawPrecipitation();
// The wind every volume blows its drops with: "cl_winddir" and "cl_windspeed" with a little wobble.
void UpdateWindVector();
const Vector& PrecipitationWindVector();
// The volume "r_RainHack" made over the whole world; null when there is none.
CClient_Precipitation* PrecipHackEntity();

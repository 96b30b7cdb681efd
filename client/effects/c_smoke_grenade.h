#pragma once
// A smoke grenade's smoke: a trail while it flies, then a cube of large puffs
// that swell over 5.5 s, swap places with their neighbours, take the world's and
// nearby dynamic lights' colour, fade out at the end of the grenade's life and fog
// the player's view while the player's eyes are inside the cloud.
#include <cstdint>

#include "brodel1/math/vector.h"
#include "client/effects/c_smoketrail.h"

struct SmokeGrenadeParticle : public Particle
{
	Vector m_vRelative; // from the cloud's centre
	float m_flRollRate;
	float m_flRoll;
	float m_flOpacity;
	unsigned char m_uchShade;
	unsigned char m_Color[3];
};

// The cloud's strength at view depth viewZ (negative ahead): nothing within 100 units,
// full beyond 200.
float SmokeCloudDepthFade(float viewZ);
// The fade over the grenade's life t (seconds since it was made).
float SmokeCloudLifeFade(float t, float fadeStart, float fadeEnd);
// The fog a cloud of radius R adds for eyes at distance e from its centre.
float SmokeCloudFogAmount(float eyeDistance, float radius, float fade);

class C_ParticleSmokeGrenade : public C_BaseParticleEntity, public IPrototypeAppEffect
{
public:
	QV_CLIENT_CLASS();
	const char* GetNetworkClassName() const override { return "C_ParticleSmokeGrenade"; }
	static constexpr int kGrid = 6;
	static constexpr int kCells = kGrid * kGrid * kGrid;
	static constexpr int kMaxLights = 32;
	static constexpr float kSpacing = 165.0f;
	static constexpr float kExpandTime = 5.5f;

	C_ParticleSmokeGrenade();
	~C_ParticleSmokeGrenade() override;

	void OnDataChanged(DataUpdateKind updateType) override;
	void Start(CParticleMgr* particleMgr, IPrototypeArgAccess* args) override;
	void Update(float timeDelta) override;
	void SimulateParticles(CParticleSimulateIterator* iterator) override;
	void RenderParticles(CParticleRenderIterator* iterator) override;
	void NotifyRemove() override;
	void ClientThink() override;
	void FillVolume();
	// What the stage sent from the server does: only the first change to the cloud counts.
	void ReceiveStage(int stage);

	struct Cell
	{
		SmokeGrenadeParticle* m_pParticle = nullptr;
		int32_t m_iPartner = -1;
		float m_flElapsed = 0.0f;
		float m_flDuration = 0.0f;
		float m_flOpacity = 1.0f;
		unsigned char m_Color[3] = {0, 0, 0};
	};
	struct Light
	{
		Vector m_vColor;
		Vector m_vPos;
		float m_flReachSqr;
	};
	static int32_t CellIndex(int x, int y, int z) { return x + (y + z * kGrid) * kGrid; }
	// A grid point relative to the centre, spaced by the filled cloud's spacing.
	Vector CellOffset(int32_t index) const;
	Cell& GetCell(int32_t index) { return m_Cells[index]; }
	bool Started() const { return m_bStarted; }
	C_SmokeTrail& Trail() { return m_SmokeTrail; }

	// Received.
	float m_flSpawnTime = 0.0f;
	float m_FadeStartTime = 0.0f;
	float m_FadeEndTime = 0.0f;
	uint8_t m_CurrentStage = 0;

	// Client side.
	PMaterialHandle m_hMaterial = nullptr;
	Vector m_vSmokePos{0.0f, 0.0f, 0.0f};
	int m_nGridX = 0, m_nGridY = 0, m_nGridZ = 0;
	// Half the cube's side, set when the cloud fills.
	float m_flSpacing = 0.0f;
	float m_flExpandTime = 0.0f;
	float m_flCurrentRadius = 0.0f;
	float m_flCloudAlpha = 0.0f;
	Vector m_vShadeLow{0.5f, 0.5f, 0.5f};
	Vector m_vShadeHigh{0.6f, 0.6f, 0.6f};
	Light m_Lights[kMaxLights] = {};
	int m_nLights = 0;

private:
	void StartTransition(int32_t index);
	void AdvanceTransition(int32_t index, float timeDelta);
	void CollectLights();

	bool m_bStarted = false;
	C_SmokeTrail m_SmokeTrail;
	Cell m_Cells[kCells];
};

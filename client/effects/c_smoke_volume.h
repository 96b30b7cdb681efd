#pragma once
// A brush volume filled with a regular grid of slowly turning smoke puffs: one
// puff per cell, neighbours now and then gliding past each other so the smoke
// churns while keeping the brush's shape. Cells are lit once, at the start, and
// darkened near walls; the whole volume's density ramps to the server's value.
#include <cstdint>
#include <vector>

#include "brodel1/math/vector.h"
#include "client/effects/c_baseparticleentity.h"
#include "shared/entity/entity_consts.h"

struct SmokeVolumeParticle : public Particle
{
	float m_flSpin;	 // -1..1
	float m_flRoll;
	float m_flAlpha;
	unsigned char m_uchBlend; // 0..255 between the two colours
	unsigned char m_Color[3]; // the light it carries
};

// Cells along one axis: the extent over the spacing, to the nearest whole number;
// 0 for a spacing or extent that makes no grid.
int32_t SmokeVolumeAxisCount(float extent, float spacing);
// A cell's light factor after a wall at signed distance d (behind it: dark; nearer than the
// puff's radius: by the cube of the share).
float SmokeVolumeWallAlpha(float alpha, float distance, float radius);
// How far along its swap a puff is: 0 at the start, 1 at the end, eased at both.
float SmokeVolumeSwapShare(float time, float duration);

class C_FuncSmokeVolume : public C_BaseParticleEntity, public IPrototypeAppEffect
{
public:
	QV_CLIENT_CLASS();
	C_FuncSmokeVolume();
	~C_FuncSmokeVolume() override;

	void OnDataChanged(DataUpdateKind updateType) override;
	void Start(CParticleMgr* particleMgr, IPrototypeArgAccess* args) override;
	void Update(float timeDelta) override;
	void SimulateParticles(CParticleSimulateIterator* iterator) override;
	void RenderParticles(CParticleRenderIterator* iterator) override;

	struct Cell
	{
		SmokeVolumeParticle* m_pParticle = nullptr;
		int32_t m_iTarget = -1; // the cell this one swaps with
		float m_flTime = 0.0f;
		float m_flDuration = 0.0f;
		float m_flAlpha = 1.0f;
		unsigned char m_Color[3] = {0, 0, 0};
	};

	int32_t CellIndex(int32_t x, int32_t y, int32_t z) const { return x + (y + z * m_yCount) * m_xCount; }
	Vector CellCentre(int32_t x, int32_t y, int32_t z) const;
	Vector CellCentre(int32_t index) const;
	int32_t CellCount() const { return static_cast<int32_t>(m_Cells.size()); }
	Cell& GetCell(int32_t index) { return m_Cells[static_cast<size_t>(index)]; }
	bool Started() const { return m_bStarted; }

	// Received.
	color32 m_Color1;
	color32 m_Color2;
	static constexpr int kMaterialNameSize = 256;
	char m_MaterialName[kMaterialNameSize] = {};
	float m_ParticleDrawWidth = 0.0f;
	float m_ParticleSpacingDistance = 0.0f;
	float m_DensityRampSpeed = 0.0f;
	float m_RotationSpeed = 0.0f;
	float m_MovementSpeed = 0.0f;
	float m_Density = 0.0f;
	int m_spawnflags = 0;

	// Client side.
	Vector m_vColor1{0.0f, 0.0f, 0.0f};
	Vector m_vColor2{0.0f, 0.0f, 0.0f};
	float m_ParticleRadius = 0.0f;
	float m_SpacingRadius = 0.0f;
	float m_CurrentDensity = 0.0f;
	int32_t m_xCount = 0, m_yCount = 0, m_zCount = 0;
	PMaterialHandle m_hMaterial = nullptr;

private:
	void FillVolume();
	// Pairs a resting cell with the first resting neighbour that holds a puff, tried in an order
	// turned at random per axis.
	void StartSwap(int32_t index);
	void AdvanceSwap(int32_t index, float timeDelta);
	Vector GridMins() const;

	std::vector<Cell> m_Cells;
	bool m_bStarted = false;
	bool m_bBoundsDirty = true;
	Vector m_vLastOrigin{0.0f, 0.0f, 0.0f};
	QAngle m_vLastAngles{0.0f, 0.0f, 0.0f};
};

#pragma once
// A fire that creeps over surfaces: from where a ray from the entity meets the
// world it grows up to 128 fire nodes, each at a neighbouring corner point that
// lies on the boundary between solid and open space, and every node sends up
// flames that rise, swell and fade over two seconds.
#include "client/effects/c_baseparticleentity.h"

constexpr int MAX_FIRE_NODES = 128;

struct FireParticle : public Particle
{
	Vector m_StartPos;
	Vector m_Direction;
	float m_Lifetime;
	unsigned char m_iRamp;
};

class C_ParticleFire : public C_BaseParticleEntity, public IPrototypeAppEffect
{
public:
	QV_CLIENT_CLASS();
	const char* GetNetworkClassName() const override { return "C_ParticleFire"; }
	C_ParticleFire();
	~C_ParticleFire() override;

	struct FireNode
	{
		Vector m_Pos;
		float m_flEmitInterval = -1.0f;
		float m_flEmitTimer = 0.0f;
		unsigned char m_OctantsTried = 0;
	};

	void OnDataChanged(DataUpdateKind updateType) override;
	void Start(CParticleMgr* particleMgr, IPrototypeArgAccess* args) override;
	void Update(float timeDelta) override;
	void SimulateParticles(CParticleSimulateIterator* iterator) override;
	void RenderParticles(CParticleRenderIterator* iterator) override;

	// One step of spreading: the first node where the ray meets the world, else at most one more.
	void SpreadStep();
	int NodeCount() const { return m_nNodes; }
	const FireNode& Node(int i) const { return m_Nodes[i]; }
	PMaterialHandle Material() const { return m_hMaterial; }

	// How far through its rise a flame of that age is (0 at birth, 1 at two seconds), and how
	// opaque it is (0 at birth, 1 at one second, 0 at two).
	static float RiseFraction(float age);
	static float FlameAlpha(float age);
	static Vector FlameColour(int ramp, float age);

	// Networked.
	Vector m_vOrigin;
	Vector m_vDirection;

private:
	CParticleMgr* m_pParticleMgr = nullptr;
	PMaterialHandle m_hMaterial = nullptr;
	float m_flSpreadInterval = 1.0f / 15.0f;
	float m_flSpreadTimer = 0.0f;
	FireNode m_Nodes[MAX_FIRE_NODES];
	int m_nNodes = 0;
};

#pragma once
// A column of lit smoke placed by the map: particles born on a half disc rise
// along the entity's up axis, drift with a wind, may twist about the vertical and
// take the colour of two lights as lit smoke does.
#include "client/effects/c_baseparticleentity.h"
#include "client/effects/particles_litsmoke.h"

struct StackParticle : public Particle
{
	Vector m_Velocity;
	Vector m_vAccel;
	float m_Lifetime; // seconds lived
};

// The column's alpha share at t (0 at birth, 1 at death): (1 - cos 2 pi t) / 2 from the sine
// table, squared past the middle so it falls faster than it rose.
float SmokeStackAlphaShare(float t);
// The particle material a model names: its name up to ".vmt", or "unset_material" without one.
void SmokeStackMaterialName(const char* modelName, char* out, int outSize);

class C_SmokeStack : public C_BaseParticleEntity, public IPrototypeAppEffect
{
public:
	QV_CLIENT_CLASS();
	C_SmokeStack();
	~C_SmokeStack() override;

	void OnDataChanged(DataUpdateKind updateType) override;
	void ClientThink() override;
	void Start(CParticleMgr* particleMgr, IPrototypeArgAccess* args) override;
	bool GetEditableFields(RecvTable** table, void** object) override;
	void Update(float timeDelta) override;
	void StartRender(VMatrix& modelView) override;
	void SimulateParticles(CParticleSimulateIterator* iterator) override;
	void RenderParticles(CParticleRenderIterator* iterator) override;
	void RefreshLighting();

	// Received.
	float m_SpreadSpeed = 15.0f;
	float m_Speed = 30.0f;
	float m_StartSize = 10.0f;
	float m_EndSize = 15.0f;
	float m_Rate = 80.0f;
	float m_JetLength = 180.0f;
	int m_bEmit = 1;
	float m_flBaseSpread = 20.0f;
	float m_flTwist = 0.0f;
	int m_iMaterialModel = -1;
	ParticleLight m_AmbientLight;
	ParticleLight m_DirLight;
	Vector m_vWind{0.0f, 0.0f, 0.0f};

	// Client side.
	ParticleLightInfo m_Lighting;
	float m_flRenderAlpha = 255.0f; // 0..255
	float m_TwistRotation[2][2] = {{1.0f, 0.0f}, {0.0f, 1.0f}};
	bool m_bTwisting = false;
	float m_flLifetimeReciprocal = 0.0f;
	CParticleMgr* m_pParticleMgr = nullptr;
	PMaterialHandle m_hMaterial = nullptr;
	char m_szMaterialName[256] = {};
	float m_flParticleSpawnInterval = 0.0f;
	float m_flTimeUntilNextParticle = 0.0f;
};

#pragma once
// The client's effect services as the client entry drives them through a
// level and a frame. There is nothing to make, update, draw or clear.
// Stand-in: waits for CParticleMgr, C_LocalTempEntity.
class IMaterialSystem;

class CParticleMgr
{
public:
	// False when the particle budget cannot be had.
	bool Init(int maxParticles, IMaterialSystem* materialSystem);
	void Term() {}
	void LevelShutdown() {}
	void Update(float frameTime) {}
	int MaxParticles() const { return m_maxParticles; }

private:
	int m_maxParticles = 0;
};

extern CParticleMgr* g_pParticleMgr;

class CTempEnts
{
public:
	void Init() {}
	void Shutdown() {}
	void LevelInit() {}
	void LevelShutdown() {}
	void Update() {}
};

extern CTempEnts* tempents;

// The temporary-entity classes' shared steps.
class C_BaseTempEntity
{
public:
	// Every temporary-entity class loads what it draws.
	static void PrecacheTempEnts() {}
	static void ClearDynamicTempEnts() {}
	// Destroys the dynamic ones whose lifetime is over; the others keep their order.
	static void CheckDynamicTempEnts() {}
};

class CEffectsList
{
public:
	void RemoveAllEffects() {}
	void DrawEffects(double frameTime) {}
};

extern CEffectsList* g_pEffectsList;

class CViewRenderBeams
{
public:
	void InitBeams() {}
	void ShutdownBeams() {}
	// A new level starts without beams.
	void ClearBeams() {}
	void UpdateTempEntBeams() {}
};

extern CViewRenderBeams* beams;

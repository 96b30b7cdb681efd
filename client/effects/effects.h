#pragma once
// The client's effect services as the client entry drives them through a
// level and a frame: the particle manager, and temporary entities, effects
// and beams that have nothing to make, update, draw or clear.
#include "client/effects/particlemgr.h"

// Stand-in: waits for C_LocalTempEntity.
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

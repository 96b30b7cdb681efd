#pragma once
// The client's world and the world's services the client entry calls. The
// world entity learns the shared effect sprites and runs the registered
// precaches.
#include "client/entities/c_soundscape.h"
#include "client/entry/c_baseentity.h"
#include "client/entry/precacheregistration.h"
#include "shared/entry/gamesystem.h"

class C_World final : public C_BaseEntity
{
public:
	QV_CLIENT_CLASS();

	bool Init(int entityIndex, int serialNumber) override;
	void Release() override;
	void Spawn() override { Precache(); }
	// The shared effect sprites, then what static definitions registered for precaching.
	void Precache() override;
	// When the world first arrives: the fade in from black of a level that starts
	// dark, the engine's occlusion limits and the props' screen-fade range.
	void OnDataChanged(DataUpdateKind updateType) override;
	// Never in the partition's solid list.
	int GetPartitionCategory() override { return 0; }

	float m_flWaveHeight = 0.0f;
	Vector m_WorldMins;
	Vector m_WorldMaxs;
	bool m_bStartDark = false;
	float m_flMaxOccludeeArea = 0.0f;
	float m_flMinOccluderArea = 0.0f;
	float m_flMinPropScreenSpaceWidth = 0.0f;
	float m_flMaxPropScreenSpaceWidth = 0.0f;
};

// The model indices of the sprites the effects share; 0 until the world has precached.
extern int g_nFireballSprite;
extern int g_nWaterExplosionSprite;
extern int g_nSmokeSprite;
extern int g_nBubblesSprite;
extern int g_nBloodSpraySprite;
extern int g_nBloodDropSprite;
extern int g_nLaserBeamSprite;
extern int g_nLaserDotSprite;

// Made at the end of start-up, gone first at shutdown.
C_World* ClientWorldFactoryInit();
void ClientWorldFactoryShutdown();
C_World* GetClientWorldEntity();



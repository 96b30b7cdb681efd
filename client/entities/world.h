#pragma once
// The client's world and the world's services the client entry calls. The
// world entity learns the shared effect sprites and runs the registered
// precaches.
#include "client/entities/c_panexscreen.h"
#include "client/entities/c_soundscape.h"
#include "client/entry/c_baseentity.h"
#include "client/entry/precacheregistration.h"
#include "shared/entry/gamesystem.h"

class C_World final : public C_BaseEntity
{
public:
	// The shared effect sprites, then what static definitions registered for precaching.
	void Precache() override;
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
C_World* CreateWorldEntity();
void DestroyWorldEntity();
C_World* GetClientWorldEntity();



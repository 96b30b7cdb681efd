#include "client/entities/world.h"

#include "client/entry/engine_interfaces.h"
#include "platform/engine/modelinfo.h"

int g_nFireballSprite = 0;
int g_nWaterExplosionSprite = 0;
int g_nSmokeSprite = 0;
int g_nBubblesSprite = 0;
int g_nBloodSpraySprite = 0;
int g_nBloodDropSprite = 0;
int g_nLaserBeamSprite = 0;
int g_nLaserDotSprite = 0;

namespace
{
C_World* g_pClientWorld = nullptr;
} // namespace

C_World* CreateWorldEntity()
{
	if (!g_pClientWorld)
		g_pClientWorld = new C_World;
	return g_pClientWorld;
}

void DestroyWorldEntity()
{
	delete g_pClientWorld;
	g_pClientWorld = nullptr;
}

C_World* GetClientWorldEntity() { return g_pClientWorld; }

void C_World::Precache()
{
	// The server precached these; the client only learns their indices.
	const struct
	{
		int* index;
		const char* name;
	} sprites[] = {
		{&g_nFireballSprite, "sprites/zerogxplode.vmt"}, {&g_nWaterExplosionSprite, "sprites/WXplo1.vmt"},
		{&g_nSmokeSprite, "sprites/steam1.vmt"},		 {&g_nBubblesSprite, "sprites/bubble.vmt"},
		{&g_nBloodSpraySprite, "sprites/bloodspray.vmt"}, {&g_nBloodDropSprite, "sprites/blood.vmt"},
		{&g_nLaserBeamSprite, "sprites/laserbeam.vmt"},	 {&g_nLaserDotSprite, "sprites/laserdot.vmt"},
	};
	for (const auto& sprite : sprites)
		*sprite.index = modelinfo ? modelinfo->GetModelIndex(sprite.name) : 0;
	RunPrecacheRegistrations();
}

#include "client/entities/world.h"

namespace
{
C_World* g_pClientWorld = nullptr;
CRopeManager g_RopeManager;
C_SoundscapeSystem g_SoundscapeSystem;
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
CRopeManager* RopeManager() { return &g_RopeManager; }
C_SoundscapeSystem* ClientSoundscapeSystem() { return &g_SoundscapeSystem; }

#pragma once
// The client's world and the world's services the client entry calls. The
// world entity precaches nothing, there are no ropes to draw and no
// soundscapes to play.
// Stand-in: waits for C_RopeKeyframe, CEnvSoundscape.
#include "client/entities/c_panexscreen.h"
#include "client/entry/c_baseentity.h"
#include "client/entry/precacheregistration.h"
#include "shared/entry/gamesystem.h"

class C_World final : public C_BaseEntity
{
public:
	// What static definitions registered for precaching.
	void Precache() override { RunPrecacheRegistrations(); }
};

// Made at the end of start-up, gone first at shutdown.
C_World* CreateWorldEntity();
void DestroyWorldEntity();
C_World* GetClientWorldEntity();

class CRopeManager
{
public:
	// The counters of ropes drawn this frame start again at 0.
	void ResetRenderCache() {}
	void BeginBatch() {}
	void EndBatch() {}
};

CRopeManager* RopeManager();

// Plays the map's soundscapes; the map name comes from the game systems.
class C_SoundscapeSystem final : public CBaseGameSystem
{
};

C_SoundscapeSystem* ClientSoundscapeSystem();


#pragma once
// The view's game systems that the client entry adds at start-up. Each is a
// game system with nothing to do.
// Stand-in: waits for CDetailObjectSystem::BuildDetailObjectRenderLists,
// CClientShadowMgr::ComputeShadowTextures.
#include "client/view/clientleafsystem.h"
#include "client/view/clientthinklist.h"
#include "client/view/perfvisualbenchmark.h"
#include "shared/entry/gamesystem.h"

class CDetailObjectSystem final : public CBaseGameSystem
{
};

class CClientShadowMgr final : public CBaseGameSystem
{
};

CDetailObjectSystem* DetailObjectSystem();
CClientShadowMgr* ClientShadowMgr();
CPerfVisualBenchmark* PerfVisualBenchmark();

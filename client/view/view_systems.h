#pragma once
// The view's game systems that the client entry adds at start-up. Until their
// own work lands (detail props, projected shadows, the visual benchmark) each
// is a game system with nothing to do.
#include "client/view/clientleafsystem.h"
#include "client/view/clientthinklist.h"
#include "shared/entry/gamesystem.h"

class CDetailObjectSystem final : public CBaseGameSystem
{
};

class CClientShadowMgr final : public CBaseGameSystem
{
};

class CPerfVisualBenchmark final : public CBaseGameSystem
{
};

CDetailObjectSystem* DetailObjectSystem();
CClientShadowMgr* ClientShadowMgr();
CPerfVisualBenchmark* PerfVisualBenchmark();

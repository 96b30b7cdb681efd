#pragma once
// The view's game systems that the client entry adds at start-up. Until their
// own work lands (sorting renderables into leaves, detail props, projected
// shadows, client think functions, the visual benchmark) each is a game system
// with nothing to do.
#include "client/entry/igamesystem.h"

class CClientLeafSystem final : public CBaseGameSystem
{
};

class CDetailObjectSystem final : public CBaseGameSystem
{
};

class CClientShadowMgr final : public CBaseGameSystem
{
};

class CClientThinkList final : public CBaseGameSystem
{
public:
	// Runs the think functions that are due; none until client entities think.
	void PerformThinkFunctions() {}
};

class CPerfVisualBenchmark final : public CBaseGameSystem
{
};

CClientLeafSystem* ClientLeafSystem();
CDetailObjectSystem* DetailObjectSystem();
CClientShadowMgr* ClientShadowMgr();
CClientThinkList* ClientThinkList();
CPerfVisualBenchmark* PerfVisualBenchmark();

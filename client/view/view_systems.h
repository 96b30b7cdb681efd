#pragma once
// The view's game systems that the client entry adds at start-up. Each is a
// game system with nothing to do.
// The detail objects give the view renderer what its passes call, and do nothing.
// Stand-in: waits for IDetailObjectSystem.
#include <cstdint>

#include "client/view/clientleafsystem.h"
#include "client/view/clientshadowmgr.h"
#include "client/view/clientthinklist.h"
#include "client/view/perfvisualbenchmark.h"
#include "shared/entry/gamesystem.h"

class IClientRenderable;
struct Vector;
struct viewsetup_t;

// No detail objects: no leaf holds any, nothing is built or drawn.
class CDetailObjectSystem final : public CBaseGameSystem
{
public:
	IClientRenderable* GetDetailRenderable(int) { return nullptr; }
	void BuildDetailObjectRenderLists() {}
	void BeginTranslucentDetailRendering() {}
	void RenderTranslucentDetailObjects(const Vector&, const Vector&, int, const int*) {}
	void RenderTranslucentDetailObjectsInLeaf(const Vector&, const Vector&, int, const Vector*) {}
};


CDetailObjectSystem* DetailObjectSystem();
CPerfVisualBenchmark* PerfVisualBenchmark();

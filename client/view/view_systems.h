#pragma once
// The view's game systems that the client entry adds at start-up: the detail
// objects, the shadow manager, the think list and the visual benchmark.
#include <cstdint>

#include "client/view/clientleafsystem.h"
#include "client/view/clientshadowmgr.h"
#include "client/view/detailobjectsystem.h"
#include "client/view/clientthinklist.h"
#include "client/view/perfvisualbenchmark.h"
#include "shared/entry/gamesystem.h"

CPerfVisualBenchmark* PerfVisualBenchmark();

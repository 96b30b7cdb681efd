#pragma once
// The server's physics under the names the shared ragdoll code uses: the bound
// physics interfaces and environment, the solid defaults, its traces and clock.
#include "brodel1/math/collision.h"
#include "platform/engine/globalvars.h"
#include "server/entry/engine_interfaces.h"
#include "server/entry/util_trace.h"
#include "server/physics/physics_hook.h"
#include "server/physics/physics_solids.h"

inline IVPhysicsKeyHandler* RagdollSolidDefaults() { return &g_SolidSetDefaults; }

// Whether something other than owner lies on the line (the movement mask of an entity).
inline bool RagdollRayBlocked(const Vector& start, const Vector& end, const IHandleEntity* owner)
{
	TraceResult trace;
	UTIL_TraceLine(start, end, 0x0200400B, owner, 0, &trace);
	return trace.fraction < 1.0f || trace.startsolid || trace.allsolid;
}

inline int RagdollTickCount() { return g_engineGlobals ? g_engineGlobals->tickcount : 0; }

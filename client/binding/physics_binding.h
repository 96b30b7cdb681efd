#pragma once
// The client's physics under the names the shared ragdoll code uses: the bound
// physics interfaces and environment, the solid defaults, its traces and clock.
#include "brodel1/math/collision.h"
#include "client/entry/c_tracefilters.h"
#include "client/entry/engine_interfaces.h"
#include "client/physics/physics.h"
#include "platform/engine/engine_client.h"
#include "platform/engine/physics_engine.h"

// The client's solids keep the engine's own defaults.
// Stand-in: waits for C_ClientRagdoll.
inline IVPhysicsKeyHandler* RagdollSolidDefaults() { return nullptr; }

// Whether something other than owner lies on the line (the movement mask of an entity).
inline bool RagdollRayBlocked(const Vector& start, const Vector& end, const IHandleEntity* owner)
{
	if (!enginetrace)
		return false;
	Ray ray;
	ray.Init(start, end);
	CTraceFilterSimple filter(owner, 0);
	TraceResult trace;
	enginetrace->TraceRay(ray, 0x0200400B, &filter, &trace);
	return trace.fraction < 1.0f || trace.startsolid || trace.allsolid;
}

inline int RagdollTickCount() { return g_engineGlobals ? g_engineGlobals->tickcount : 0; }

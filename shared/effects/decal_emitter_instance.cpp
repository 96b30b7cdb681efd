// The library's one decal emitter, registered as a game system when the library loads.
#include "shared/effects/decal_emitter.h"

namespace
{
CDecalEmitterSystem g_DecalEmitterSystem;
} // namespace

IDecalEmitterSystem* g_pDecalEmitterSystem = &g_DecalEmitterSystem;

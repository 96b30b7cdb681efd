#pragma once
// The client's temporary-entity system: game code shared with the server
// raises temporary entities through it while the client predicts the local
// player, and each operation performs the kind's effect at once, unless the
// filter holds nobody or the prediction is holding effects back.
#include "shared/effects/itempentssystem.h"

class C_TempEntsSystem : public ITempEntsSystem
{
public:
	// Whether an event for this filter is dropped: filtering switched off, the
	// events of a re-run command held back, or nobody to show it to.
	bool IsTempEntSuppressed(const IRecipientFilter& filter) const { return SuppressTempEnt(filter); }

	// DispatchEffect: the origin is the record's; the named effect runs through the client's registry.
	QV_TEMPENT_SYSTEM_OVERRIDES
};

extern C_TempEntsSystem* g_pTempEntsSystem;

#pragma once
// The one way the server sends temporary entities: one operation per kind.
// Each drops the predicting player from the filter (that player's client has
// shown the effect already), copies its arguments into the kind's instance
// and sends it; fields an operation does not name keep the previous send's
// values.
#include "brodel1/math/vector.h"
#include "shared/effects/itempentssystem.h"

class CBaseEntity;
class CEffectData;
class IRecipientFilter;

class CTempEntsSystem : public ITempEntsSystem
{
public:
	QV_TEMPENT_SYSTEM_OVERRIDES

	// False when nobody is left to send to: the host is dropped unless the filter keeps it.
	bool FilterOutPredictingPlayer(IRecipientFilter& filter);
};

extern CTempEntsSystem* g_pTempEntsSystem;

// The prediction rule every sender shares: drops host (when set) from the filter
// unless the filter keeps the predicting player; false when nobody is left.
bool FilterOutPredictingHost(IRecipientFilter& filter, CBaseEntity* host);

// Entity index in the low 12 bits with 1 above, as the beams carry an entity.
inline int EncodedTempEntEntity(int entity) { return (entity & 0xFFF) | 0x1000; }

#pragma once
// The one way game code raises temporary entities, whichever library it runs
// in: one operation per kind. The server sends each to the players in the
// filter; the client performs it at once while it predicts the local player,
// unless that command's effects were shown already.
#include "brodel1/math/vector.h"
#include "shared/effects/predictionsystem.h"
#include "shared/effects/tempents_operations.h"

class CEffectData;
class IRecipientFilter;

class ITempEntsSystem : public IPredictionSystem
{
public:
	~ITempEntsSystem() override = default;

#define QV_TEMPENT_DECLARE_PURE(name, arguments) virtual void name arguments = 0;
	QV_TEMPENT_OPERATIONS(QV_TEMPENT_DECLARE_PURE)
#undef QV_TEMPENT_DECLARE_PURE
};

#pragma once
// How the client receives an effect record inside the effect-dispatch
// temporary entity.
#include "client/entry/dt_recv.h"
#include "shared/effects/effect_data.h"

EXTERN_RECV_TABLE(DT_EffectData);

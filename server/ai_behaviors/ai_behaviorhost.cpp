#include "server/ai_behaviors/ai_behaviorhost_impl.h"
#include "server/ai_behaviors/ai_blendednpc.h"

template class CAI_BehaviorHost<CAI_BaseNPC>;
// The insect-like creatures carry their behaviors over the blended-movement base.
template class CAI_BehaviorHost<CAI_BlendedNPC>;

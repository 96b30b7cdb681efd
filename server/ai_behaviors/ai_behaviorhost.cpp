#include "server/ai_behaviors/ai_behaviorhost_impl.h"

template class CAI_BehaviorHost<CAI_BaseNPC>;

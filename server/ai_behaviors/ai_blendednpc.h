#pragma once
// The blended-movement NPC base of the antlion and the antlion guard: an NPC
// whose motor blends its movement, with the behavior host stacked on it by
// the NPC classes that carry behaviors.
#include "server/ai/ai_basenpc.h"
#include "server/ai_behaviors/ai_blendinghost.h"

class CAI_BlendedNPC : public CAI_BlendingHost<CAI_BaseNPC>
{
public:
	QV_CLASS(CAI_BlendedNPC, CAI_BlendingHost<CAI_BaseNPC>);
};

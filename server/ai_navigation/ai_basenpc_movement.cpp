// The NPC's own answers to its movement components.
#include "server/ai/ai_basenpc.h"

bool CAI_BaseNPC::IsJumpLegal(const Vector& start, const Vector& apex, const Vector& end) const
{
	constexpr float kMaxRise = 80.0f;
	constexpr float kMaxDrop = 192.0f;
	constexpr float kMaxDistance = 250.0f;
	if (end.z - start.z > kMaxRise + 0.1f || start.z - end.z > kMaxDrop + 0.1f)
		return false;
	if (apex.z - start.z > kMaxRise * 1.25f)
		return false;
	return (end - start).Length() <= kMaxDistance + 0.1f;
}

// The NPC's own answers to its movement components.
#include <cfloat>

#include "platform/engine/globalvars.h"
#include "server/ai/ai_basenpc.h"
#include "server/ai/ai_default_ids.h"
#include "server/ai_navigation/ai_hull.h"
#include "server/ai_navigation/ai_navigator.h"
#include "server/entry/engine_interfaces.h"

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

bool CAI_BaseNPC::IsFreeOfMoveConditions(bool movementFailure) const
{
	if (!movementFailure)
		return true;
	// Hearing no danger is an NPC's usual state, not a passing one like these: held back for it, a
	// blocked route would never fail for as long as the world stays quiet.
	return !HasCondition(COND_HEAR_PHYSICS_DANGER) && !HasCondition(COND_HEAR_MOVE_AWAY) &&
		   !HasCondition(COND_PLAYER_ADDED_TO_SQUAD);
}

float CAI_BaseNPC::GetReasonableDistance() const { return AI_HullLength(GetHullType()) * 2.0f; }

// Doors come with their own classes; until then an NPC opens one by using it.
void CAI_BaseNPC::OpenDoor(CBaseEntity* door)
{
	if (door)
		door->Use(this, this, USE_ON, 0.0f);
}

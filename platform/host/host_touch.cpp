// The engine's touch notices. When the game moves a solid or a trigger, the
// host looks through its partition for what the moved box now overlaps and
// reports each pair to the game, which keeps the touch links. Boxes only: an
// entity is the box of its collision bounds at its collision origin.
#include <chrono>

#include "brodel1/math/collision.h"
#include "platform/engine/icollideable.h"
#include "platform/engine/iserverentity.h"
#include "platform/engine/server_game_entities.h"
#include "platform/engine/iservernetworkable.h"
#include "platform/host/host_services.h"

namespace
{
EdictSlot* EdictOf(IHandleEntity* entity)
{
	IServerNetworkable* networkable = entity ? static_cast<IServerUnknown*>(entity)->GetNetworkable() : nullptr;
	return networkable ? networkable->GetEdict() : nullptr;
}

// The world box of an element: trigger bounds for a trigger, else the collision box.
bool ElementBox(IHandleEntity* entity, bool trigger, Vector& mins, Vector& maxs)
{
	ICollideable* collideable = static_cast<IServerUnknown*>(entity)->GetCollideable();
	if (!collideable)
		return false;
	if (trigger)
	{
		collideable->WorldSpaceTriggerBounds(&mins, &maxs);
		return true;
	}
	return CHostCollideableClipper::EntityBox(entity, mins, maxs);
}

// Calls report with the edict of every element of the list (triggers or
// solids) whose box overlaps mins..maxs; the moved entity is not its own pair.
template <class Report>
int ForEachOverlap(CHostSpatialPartition& partition, PartitionListMask list, const Vector& mins,
				   const Vector& maxs, IHandleEntity* self, const Report& report)
{
	CHostCollectEnumerator found;
	partition.EnumerateElementsInBox(list, mins, maxs, false, &found);
	int pairs = 0;
	for (IHandleEntity* element : found.m_found)
	{
		Vector elementMins, elementMaxs;
		EdictSlot* edict = EdictOf(element);
		if (element == self || !edict ||
			!ElementBox(element, list == SPATIAL_SERVER_TRIGGER_EDICTS, elementMins, elementMaxs) ||
			!BoxesOverlap(mins, maxs, elementMins, elementMaxs))
			continue;
		++pairs;
		report(edict);
	}
	return pairs;
}
} // namespace

float CHostEngineServer::Time()
{
	using Clock = std::chrono::steady_clock;
	static const Clock::time_point start = Clock::now();
	return std::chrono::duration<float>(Clock::now() - start).count();
}

void CHostEngineServer::SolidMoved(EdictSlot* solid, ICollideable* collideable, const Vector* prevAbsOrigin, bool)
{
	if (!m_partition || !m_gameEnts || !solid || !collideable)
		return;
	// The swept box: the box at the new origin grown back to the old one.
	const Vector& origin = collideable->GetCollisionOrigin();
	Vector mins = origin + collideable->OBBMins();
	Vector maxs = origin + collideable->OBBMaxs();
	if (prevAbsOrigin)
	{
		Vector delta = *prevAbsOrigin - origin;
		for (int i = 0; i < 3; ++i)
		{
			mins[i] += delta[i] < 0.0f ? delta[i] : 0.0f;
			maxs[i] += delta[i] > 0.0f ? delta[i] : 0.0f;
		}
	}
	m_touchNotices +=
		ForEachOverlap(*m_partition, SPATIAL_SERVER_TRIGGER_EDICTS, mins, maxs, collideable->GetEntityHandle(),
					   [&](EdictSlot* trigger) { m_gameEnts->MarkEntitiesAsTouching(trigger, solid); });
}

void CHostEngineServer::TriggerMoved(EdictSlot* trigger, bool)
{
	if (!m_partition || !m_gameEnts || !trigger || !trigger->m_pUnk)
		return;
	IHandleEntity* self = static_cast<IServerUnknown*>(trigger->m_pUnk);
	Vector mins, maxs;
	if (!ElementBox(self, true, mins, maxs))
		return;
	m_touchNotices += ForEachOverlap(*m_partition, SPATIAL_SERVER_SOLID_EDICTS, mins, maxs, self,
									 [&](EdictSlot* solid) { m_gameEnts->MarkEntitiesAsTouching(trigger, solid); });
}

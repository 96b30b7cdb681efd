// The engine's touch notices. When the game moves a solid or a trigger, the
// host looks through its partition for what the moved box now overlaps and
// reports each pair to the game, which keeps the touch links. Boxes only: an
// entity is the box of its collision bounds at its collision origin.
#include <chrono>
#include <vector>

#include "brodel1/math/collision.h"
#include "platform/engine/icollideable.h"
#include "platform/engine/iserverentity.h"
#include "platform/engine/iservergameents.h"
#include "platform/engine/iservernetworkable.h"
#include "platform/host/host_services.h"

namespace
{
class CCollectEnumerator final : public IPartitionEnumerator
{
public:
	IterationRetval_t EnumElement(IHandleEntity* handleEntity) override
	{
		m_found.push_back(handleEntity);
		return ITERATION_CONTINUE;
	}
	std::vector<IHandleEntity*> m_found;
};

edict_t* EdictOf(IHandleEntity* entity)
{
	IServerNetworkable* networkable = entity ? static_cast<IServerUnknown*>(entity)->GetNetworkable() : nullptr;
	return networkable ? networkable->GetEdict() : nullptr;
}

// The world box of an element: trigger bounds for a trigger list, else the collision box.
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
} // namespace

float CHostEngineServer::Time()
{
	using Clock = std::chrono::steady_clock;
	static const Clock::time_point start = Clock::now();
	return std::chrono::duration<float>(Clock::now() - start).count();
}

void CHostEngineServer::SolidMoved(edict_t* solid, ICollideable* collideable, const Vector* prevAbsOrigin, bool)
{
	if (!m_partition || !m_gameEnts || !solid || !collideable)
		return;
	IHandleEntity* self = collideable->GetEntityHandle();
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
	CCollectEnumerator triggers;
	m_partition->EnumerateElementsInBox(PARTITION_SERVER_TRIGGER_EDICTS, mins, maxs, false, &triggers);
	for (IHandleEntity* trigger : triggers.m_found)
	{
		Vector triggerMins, triggerMaxs;
		edict_t* triggerEdict = EdictOf(trigger);
		if (trigger == self || !triggerEdict || !ElementBox(trigger, true, triggerMins, triggerMaxs) ||
			!BoxesOverlap(mins, maxs, triggerMins, triggerMaxs))
			continue;
		++m_touchNotices;
		m_gameEnts->MarkEntitiesAsTouching(triggerEdict, solid);
	}
}

void CHostEngineServer::TriggerMoved(edict_t* trigger, bool)
{
	if (!m_partition || !m_gameEnts || !trigger || !trigger->m_pUnk)
		return;
	IHandleEntity* self = static_cast<IServerUnknown*>(trigger->m_pUnk);
	Vector mins, maxs;
	if (!ElementBox(self, true, mins, maxs))
		return;
	CCollectEnumerator solids;
	m_partition->EnumerateElementsInBox(PARTITION_SERVER_SOLID_EDICTS, mins, maxs, false, &solids);
	for (IHandleEntity* solid : solids.m_found)
	{
		Vector solidMins, solidMaxs;
		edict_t* solidEdict = EdictOf(solid);
		if (solid == self || !solidEdict || !ElementBox(solid, false, solidMins, solidMaxs) ||
			!BoxesOverlap(mins, maxs, solidMins, solidMaxs))
			continue;
		++m_touchNotices;
		m_gameEnts->MarkEntitiesAsTouching(trigger, solidEdict);
	}
}

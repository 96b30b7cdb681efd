// Damage from inside the physics step. An entity hurt while the simulation
// runs could be removed or moved under the physics engine's feet; the hit is
// kept until the step has ended.
#include <vector>

#include "platform/brodel0/dbg.h"
#include "server/entity/baseentity.h"
#include "server/entry/takedamageinfo.h"
#include "server/physics/physics_hook.h"

namespace
{
struct QueuedDamage
{
	EHANDLE target;
	CTakeDamageInfo info;
};
std::vector<QueuedDamage> g_QueuedDamage;
} // namespace

void PhysCallbackDamage(CBaseEntity* entity, const CTakeDamageInfo& info)
{
	if (!entity)
		return;
	if (!PhysIsInCallback())
	{
		entity->TakeDamage(info);
		return;
	}
	if (CBaseEntity* inflictor = info.GetInflictor())
		DevMsg(2, "Warning: Physics damage event with no recovery info!\nObjects: %s, %s\n", entity->GetClassname(),
			   inflictor->GetClassname());
	QueuedDamage queued;
	queued.target = entity;
	queued.info = info;
	g_QueuedDamage.push_back(queued);
}

void PhysApplyQueuedDamage()
{
	// Damage may queue more damage; take the list over first.
	std::vector<QueuedDamage> pending;
	pending.swap(g_QueuedDamage);
	for (const QueuedDamage& queued : pending)
		if (CBaseEntity* target = queued.target.Get())
			target->TakeDamage(queued.info);
}

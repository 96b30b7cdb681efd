/*
 * Gathers handles of nearby players and NPCs while a spatial query passes it elements one at a
 * time, filtering each by kind, avoidance, collision group and distance. The local player is
 * looked up once, at construction, so an enumerator should serve one query and be dropped. Results
 * are resolved again on each read.
 */
#include "client/physics/c_playerandobjectenumerator.h"

#include "client/player/c_ai_basenpc.h"
#include "client/player/c_baseplayer.h"
#include "client/view/cliententitylist.h"

namespace
{
// Debris the player walks through.
constexpr int kCollisionGroupDebrisTrigger = 7;
} // namespace

CPlayerAndObjectEnumerator::CPlayerAndObjectEnumerator(float radius)
	: m_flRadiusSquared(radius * radius), m_pLocal(C_BasePlayer::GetLocalPlayer())
{
}

IterationReply CPlayerAndObjectEnumerator::EnumElement(IHandleEntity* handleEntity)
{
	if (!m_pLocal)
		return ITERATION_STOP;
	C_BaseEntity* entity =
		handleEntity ? ClientEntityList().GetBaseEntityFromHandle(handleEntity->GetRefHandle()) : nullptr;
	if (!entity || entity == m_pLocal || (!entity->IsPlayer() && !entity->IsNPC()))
		return ITERATION_CONTINUE;
	if (const C_AI_BaseNPC* npc = dynamic_cast<const C_AI_BaseNPC*>(entity))
	{
		if (!npc->m_bPerformAvoidance)
			return ITERATION_CONTINUE;
	}
	if (entity->m_CollisionGroup == kCollisionGroupDebrisTrigger)
		return ITERATION_CONTINUE;
	// Both sides are squared, which spares a square root; an entity exactly on the radius is kept.
	if (entity->GetAbsOrigin().DistToSqr(m_pLocal->GetAbsOrigin()) > m_flRadiusSquared)
		return ITERATION_CONTINUE;
	m_Objects.AddToTail(entity->GetRefEHandle());
	return ITERATION_CONTINUE;
}

C_BaseEntity* CPlayerAndObjectEnumerator::GetObject(int index) const
{
	if (index < 0 || index >= m_Objects.Count())
		return nullptr;
	return ClientEntityFromHandle(m_Objects[index]);
}

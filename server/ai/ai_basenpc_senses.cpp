// The NPC's side of its senses and enemy memory: what it reports into the
// memory, how quickly it reacts, and the shortcuts for its current enemy.
#include "brodel1/convar/convar.h"
#include "platform/engine/globalvars.h"
#include "server/ai/ai_basenpc.h"
#include "server/ai/ai_memory.h"
#include "server/entry/engine_interfaces.h"

namespace
{
ConVar ai_reaction_delay_idle("ai_reaction_delay_idle", "0.3");
ConVar ai_reaction_delay_alert("ai_reaction_delay_alert", "0.1");
} // namespace

float CAI_BaseNPC::GetReactionDelay(CBaseEntity*)
{
	return m_NPCState == NPC_STATE_ALERT || m_NPCState == NPC_STATE_COMBAT ? ai_reaction_delay_alert.GetFloat()
																		   : ai_reaction_delay_idle.GetFloat();
}

bool CAI_BaseNPC::UpdateEnemyMemory(CBaseEntity* enemy, const Vector& position, CBaseEntity* informer)
{
	if (!m_pEnemies)
		return true;
	if (m_pEnemies->IsEluded(enemy))
		FoundEnemySound();
	const bool firstHand = !informer || informer == this;
	const bool isNew = m_pEnemies->UpdateMemory(enemy, position, firstHand ? GetReactionDelay(enemy) : 0.0f, firstHand);
	// Squads spread first-hand reports once squads exist.
	if (!firstHand && isNew && m_NPCState == NPC_STATE_IDLE)
	{
		// Told of someone new while idle: react at the next think.
		m_flNextDecisionTime = 0.0f;
		m_Efficiency = AIE_NORMAL;
	}
	return isNew;
}

void CAI_BaseNPC::DestroyEnemies()
{
	delete m_pEnemies;
	m_pEnemies = nullptr;
}

Vector CAI_BaseNPC::GetEnemyLKP() const
{
	return m_pEnemies ? m_pEnemies->LastKnownPosition(m_hEnemy.Get()) : Vector(0, 0, 0);
}

float CAI_BaseNPC::GetEnemyLastTimeSeen() const
{
	return m_pEnemies ? m_pEnemies->LastTimeSeen(m_hEnemy.Get()) : 0.0f;
}

void CAI_BaseNPC::MarkEnemyAsEluded()
{
	if (m_pEnemies)
		m_pEnemies->MarkAsEluded(m_hEnemy.Get());
}

bool CAI_BaseNPC::HasEnemyEludedMe() const { return m_pEnemies && m_pEnemies->IsEluded(m_hEnemy.Get()); }

void CAI_BaseNPC::ClearEnemyMemory()
{
	if (m_pEnemies)
		m_pEnemies->ClearMemory(m_hEnemy.Get());
}

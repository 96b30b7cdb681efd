// What a summed hit and the skill settings do on the server.
#include "shared/gameplay/takedamageinfo.h"

#include "server/effects/temp_entities.h"
#include "server/entity/baseentity.h"
#include "server/player/gamerules.h"

void CTakeDamageInfo::ApplySkillToInflictedDamage()
{
	m_flBaseDamage = m_flDamage;
	if (g_gameRules)
		m_flDamage = g_gameRules->AdjustPlayerDamageInflicted(m_flDamage);
}

void CTakeDamageInfo::ApplySkillToTakenDamage()
{
	m_flBaseDamage = m_flDamage;
	if (g_gameRules)
		g_gameRules->AdjustPlayerDamageTaken(this);
}

void ApplyMultiDamage()
{
	CBaseEntity* target = g_MultiDamage.GetTarget();
	if (!target)
		return;
	// The combined hit's effects also go to the client of the player who fired:
	// its own prediction never showed the sum.
	CBaseEntity* host = g_pTempEntsSystem->GetSuppressHost();
	g_pTempEntsSystem->SetSuppressHost(nullptr);
	target->TakeDamage(g_MultiDamage);
	g_pTempEntsSystem->SetSuppressHost(host);
	ClearMultiDamage();
}

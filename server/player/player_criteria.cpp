// The player's facts as the response system reads them.
#include <cstdio>

#include "server/ai/ai_basenpc.h"
#include "server/ai_behaviors/speech/ai_criteria.h"
#include "server/animation/basecombatweapon.h"
#include "server/player/kr2_player.h"
#include "server/player/player.h"

// Turns the player's present state into name and text pairs that response rules can match. The
// derived class runs the base version first, then fills in one criterion if it is still absent.
void CBasePlayer::ModifyOrAppendPlayerCriteria(AI_CriteriaSet& set)
{
	char text[64];
	snprintf(text, sizeof(text), "%i", GetHealth());
	set.AppendCriteria("playerhealth", text);
	// 45 of 60 health gives 0.750; a maximum below 1 gives 0 instead of a division by zero.
	const float fraction = GetMaxHealth() >= 1 ? static_cast<float>(GetHealth()) / static_cast<float>(GetMaxHealth()) : 0.0f;
	snprintf(text, sizeof(text), "%.3f", fraction);
	set.AppendCriteria("playerhealthfrac", text);
	CBaseCombatWeapon* weapon = GetActiveWeapon();
	set.AppendCriteria("playerweapon", weapon ? weapon->GetClassname() : "none");
	const char* activity = CAI_BaseNPC::GetActivityName(m_nPlayerActivity);
	set.AppendCriteria("playeractivity", activity ? activity : "");
	snprintf(text, sizeof(text), "%.3f", GetAbsVelocity().Length());
	set.AppendCriteria("playerspeed", text);
	AppendContextToCriteria(set, "player");
}

void CKR2_Player::ModifyOrAppendPlayerCriteria(AI_CriteriaSet& set)
{
	BaseClass::ModifyOrAppendPlayerCriteria(set);
	// Added only when absent, so a value set earlier stands.
	if (set.IndexOfCriterion("tamber_precriminal") == -1)
		set.AppendCriteria("tamber_precriminal", "0");
}

/*
 * Loads a post's settings from the map, finds its target by name and judges what the target's
 * position calls for. A found target is kept in a handle for later lookups, while a failed lookup
 * is not remembered. The distance and knock-out checks only answer; announcing a warning is a
 * separate call.
 */
#include "server/ai_behaviors/ai_goal_police.h"

#include <cmath>

#include "brodel1/math/mathlib.h"
#include "platform/brodel0/dbg.h"
#include "server/entity/entitylist.h"
#include "server/entry/entityfactory.h"

DATA_BEGIN(CAI_PoliceGoal)
DATA_KEYFIELD(m_flRadius, FIELD_FLOAT, "PoliceRadius")
DATA_KEYFIELD(m_iszTarget, FIELD_STRING, "PoliceTarget")
DATA_FIELD(m_bOverrideKnockOut, FIELD_BOOLEAN)
DATA_OUTPUT(m_OnKnockOut, "OnKnockOut")
DATA_OUTPUT(m_OnFirstWarning, "OnFirstWarning")
DATA_OUTPUT(m_OnSecondWarning, "OnSecondWarning")
DATA_OUTPUT(m_OnLastWarning, "OnLastWarning")
DATA_OUTPUT(m_OnSupressingTarget, "OnSupressingTarget")
DATA_INPUTFUNC(FIELD_VOID, "EnableKnockOut", InputEnableKnockOut)
DATA_INPUTFUNC(FIELD_VOID, "DisableKnockOut", InputDisableKnockOut)
DATA_END()

QV_ENTITY_FACTORY(ai_goal_police, CAI_PoliceGoal);

CBaseEntity* CAI_PoliceGoal::GetTarget()
{
	if (CBaseEntity* cached = m_hTarget.Get())
		return cached;
	CBaseEntity* found = gEntList.FindEntityByName(nullptr, m_iszTarget);
	if (!found)
	{
		DevMsg("Unable to find ai_goal_police target: %s\n", STRING(m_iszTarget));
		return nullptr;
	}
	m_hTarget = found;
	return found;
}

void CAI_PoliceGoal::FireWarningOutput(int level)
{
	switch (level)
	{
	case 1:
		m_OnFirstWarning.FireOutput(this, this, 0.0f);
		break;
	case 2:
		m_OnSecondWarning.FireOutput(this, this, 0.0f);
		break;
	case 3:
		m_OnLastWarning.FireOutput(this, this, 0.0f);
		break;
	default:
		m_OnSupressingTarget.FireOutput(this, this, 0.0f);
		break;
	}
}

bool CAI_PoliceGoal::ShouldKnockOutTarget(const Vector& targetPos, bool targetVisible)
{
	if (m_bOverrideKnockOut)
		return true;
	// The spawn flag and sight are both required here, while the override above needs neither.
	if (!(m_spawnflags & SF_POLICE_GOAL_KNOCKOUT_BEHIND) || !targetVisible)
		return false;
	Vector forward;
	AnglesToForward(GetAbsAngles(), forward);
	// Facing +x from the origin, a target at (-50, 0, 0) gives -50 and counts as behind; one at
	// (0, 50, 0) gives 0 and does not.
	return DotProduct(targetPos - GetAbsOrigin(), forward) < 0.0f;
}

void CAI_PoliceGoal::TargetProximity(const Vector& targetCenter, bool* harass, bool* suppress) const
{
	const Vector d = WorldSpaceCenter() - targetCenter;
	// With a radius of 128, an offset of (90, 90) is about 127.3 away and suppresses; exactly 128
	// only warns.
	const float flat = std::sqrt(d.x * d.x + d.y * d.y);
	*harass = flat < 2.0f * m_flRadius && std::fabs(d.z) < 32.0f;
	*suppress = *harass && flat < m_flRadius;
}

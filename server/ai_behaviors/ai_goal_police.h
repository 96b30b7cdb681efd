#pragma once
// A post for a police NPC: the zone around it that the officer guards against
// one target entity, the warnings it announces to the map, and when the target
// is to be knocked out.
#include "server/entity/baseentity.h"
#include "server/entity/ehandle.h"
#include "server/entity/entityoutput.h"

class CAI_PoliceGoal : public CBaseEntity
{
public:
	QV_CLASS(CAI_PoliceGoal, CBaseEntity);
	DATA_DECLARE();

	enum
	{
		// A visible target that crosses behind the post is knocked out.
		SF_POLICE_GOAL_KNOCKOUT_BEHIND = 0x2,
		// The officer holds its post: no chasing, no walking up to warn.
		SF_POLICE_GOAL_DO_NOT_LEAVE_POST = 0x4,
	};

	float GetRadius() const { return m_flRadius; }
	// The entity guarded against, looked up by name again whenever the one found before is gone.
	CBaseEntity* GetTarget();
	// Level 1 to 3 are the three warnings; any other level means the officer now suppresses the target.
	void FireWarningOutput(int level);
	bool ShouldKnockOutTarget(const Vector& targetPos, bool targetVisible);
	// Whether a target centred here is close enough to warn (within twice the radius) and to suppress (within
	// the radius), both only within 32 units of height.
	void TargetProximity(const Vector& targetCenter, bool* harass, bool* suppress) const;
	void KnockOut(CBaseEntity* target) { m_OnKnockOut.FireOutput(target, this, 0.0f); }

	void InputEnableKnockOut(InputData&) { m_bOverrideKnockOut = true; }
	void InputDisableKnockOut(InputData&) { m_bOverrideKnockOut = false; }

	float m_flRadius = 0.0f;
	EHANDLE m_hTarget;
	string_t m_iszTarget = STRING_NONE;
	bool m_bOverrideKnockOut = false;
	COutputEvent m_OnKnockOut;
	COutputEvent m_OnFirstWarning;
	COutputEvent m_OnSecondWarning;
	COutputEvent m_OnLastWarning;
	COutputEvent m_OnSupressingTarget;
};

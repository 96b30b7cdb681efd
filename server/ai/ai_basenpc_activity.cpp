// How an NPC turns the activity it asks for into a model sequence: its own and its
// weapon's translations with fallbacks, the way from the playing activity to the
// ideal one through transition sequences, and the "ai_sequence_debug" lines of
// each step.
#include <set>

#include "brodel1/convar/convar.h"
#include "platform/brodel0/dbg.h"
#include "platform/engine/globalvars.h"
#include "server/entry/server_clock.h"
#include "shared/animation/activities.h"
#include "server/ai/ai_basenpc.h"
#include "server/ai_navigation/ai_motor.h"
#include "server/animation/basecombatweapon.h"
#include "server/entry/engine_interfaces.h"
#include "server/entry/util.h"

extern ConVar ai_sequence_debug;

namespace
{
constexpr int kMaxTranslationPasses = 5;
// The same NPC's missing sequence for the same activity is reported again only after this long.
constexpr float kNoSequenceWarningInterval = 5.0f;

// What the last "has no sequence" warning was about.
struct NoSequenceWarning
{
	EHANDLE npc;
	int activity = ACT_INVALID;
	float time = 0.0f;
};
NoSequenceWarning g_lastNoSequence;

// Activities already reported as missing for a weapon, once each while the server runs.
std::set<int>& ReportedWeaponActivities()
{
	static std::set<int> reported;
	return reported;
}
} // namespace

bool CAI_BaseNPC::ShowsSequenceDebug() const
{
	return ai_sequence_debug.GetBool() && (m_debugOverlays & OVERLAY_NPC_SELECTED_BIT);
}

int CAI_BaseNPC::TranslateActivity(int activity, int* weaponActivityOut)
{
	bool required = false;
	const int weaponActivity = Weapon_TranslateActivity(activity, &required);
	if (weaponActivityOut)
		*weaponActivityOut = weaponActivity;

	// The NPC's and the weapon's overrides may chain; a few passes settle any sane pair.
	int current = activity;
	int npcForm = activity;
	for (int pass = 0; pass < kMaxTranslationPasses; ++pass)
	{
		const int translated = NPC_TranslateActivity(current);
		if (translated != current)
			npcForm = translated;
		const int weaponForm = Weapon_TranslateActivity(translated);
		if (weaponForm == current)
			break;
		current = weaponForm;
	}

	if (current == ACT_SCRIPT_CUSTOM_MOVE || HaveSequenceForActivity(current))
		return current;

	if (required && ReportedWeaponActivities().insert(current).second)
	{
		CBaseCombatWeapon* weapon = GetActiveWeapon();
		DevWarning("%s missing activity \"%s\" needed by weapon\"%s\"\n", GetClassname(), GetActivityName(current),
				   weapon ? weapon->GetClassname() : "");
	}

	if (npcForm != current && HaveSequenceForActivity(npcForm))
		return npcForm;
	if (weaponActivity != npcForm && HaveSequenceForActivity(weaponActivity))
		return weaponActivity;
	if (activity != weaponActivity && HaveSequenceForActivity(activity))
		return activity;
	if (activity == ACT_RUN)
		return ACT_WALK;
	if (activity == ACT_WALK)
		return ACT_RUN;
	return activity;
}

bool CAI_BaseNPC::HaveSequenceForActivity(int activity)
{
	return GetStudioHeader() && SelectWeightedSequence(activity) >= 0;
}

int CAI_BaseNPC::ResolveActivityToSequence(int activity, int* translated, int* weaponActivity)
{
	*translated = TranslateActivity(activity, weaponActivity);
	if (activity == ACT_SCRIPT_CUSTOM_MOVE)
		return GetScriptCustomMoveSequence();

	int sequence = SelectWeightedSequence(*translated);
	if (sequence < 0)
	{
		const bool repeated = g_lastNoSequence.npc.Get() == this && g_lastNoSequence.activity == *translated &&
							  Now() - g_lastNoSequence.time < kNoSequenceWarningInterval;
		if (!repeated)
		{
			DevWarning("%s has no sequence for act:%s\n", GetClassname(), GetActivityName(*translated));
			g_lastNoSequence.npc = this;
			g_lastNoSequence.activity = *translated;
			g_lastNoSequence.time = Now();
		}
		if (*translated == ACT_RUN)
		{
			*translated = ACT_WALK;
			sequence = SelectWeightedSequence(*translated);
		}
	}
	return sequence < 0 ? 0 : sequence;
}

void CAI_BaseNPC::SetActivity(int activity)
{
	if (!GetStudioHeader() || activity == m_Activity)
		return;
	// A transition plays to its end unless a script or scene has taken the NPC.
	if (m_Activity == ACT_TRANSITION && activity != ACT_RESET && m_IdealActivity != ACT_DO_NOT_DISTURB)
		return;
	if (ShowsSequenceDebug())
		DevMsg("SetActivity : %s: %s -> %s\n", GetClassname(), GetActivityName(m_Activity), GetActivityName(activity));

	m_IdealActivity = activity;
	m_nIdealSequence = ResolveActivityToSequence(activity, &m_IdealTranslatedActivity, &m_IdealWeaponActivity);
	SetActivityAndSequence(activity, m_nIdealSequence, m_IdealTranslatedActivity, m_IdealWeaponActivity);
}

void CAI_BaseNPC::SetIdealActivity(int activity)
{
	if (activity == ACT_TRANSITION)
		return;
	if (ShowsSequenceDebug())
		DevMsg("SetIdealActivity : %s: %s -> %s\n", GetClassname(), GetActivityName(m_Activity),
			   GetActivityName(activity));
	if (activity == ACT_RESET)
	{
		SetActivity(activity);
		return;
	}
	m_IdealActivity = activity;
	if (activity == ACT_DO_NOT_DISTURB || !GetStudioHeader())
		return;
	m_nIdealSequence = ResolveActivityToSequence(activity, &m_IdealTranslatedActivity, &m_IdealWeaponActivity);
}

void CAI_BaseNPC::ResetIdealActivity(int activity)
{
	m_Activity = ACT_RESET;
	SetIdealActivity(activity);
}

bool CAI_BaseNPC::IsTransitionFinished()
{
	// The animation's own flag: set when a one-shot sequence ends and also when a looping one wraps, so a
	// looping transition ends with its first cycle instead of holding the NPC for good.
	return CBaseAnimating::IsSequenceFinished();
}

void CAI_BaseNPC::MaintainActivity()
{
	if (GetLifeState() == LIFESTATE_DEAD)
		return;
	if (m_NPCState == NPC_STATE_SCRIPT && m_Activity != ACT_TRANSITION)
		return;
	if (m_IdealActivity == ACT_DO_NOT_DISTURB || !GetStudioHeader())
		return;
	if (m_Activity == m_IdealActivity && GetSequence() == m_nIdealSequence)
		return;
	if (ShowsSequenceDebug())
		DevMsg("MaintainActivity %s : %s:%s -> %s:%s\n", GetClassname(), GetActivityName(m_Activity),
			   GetSequenceName(GetSequence()), GetActivityName(m_IdealActivity), GetSequenceName(m_nIdealSequence));

	if (m_Activity != ACT_TRANSITION)
	{
		m_nIdealSequence =
			ResolveActivityToSequence(m_IdealActivity, &m_IdealTranslatedActivity, &m_IdealWeaponActivity);
		AdvanceToIdealActivity();
	}
	else if (IsTransitionFinished())
	{
		AdvanceToIdealActivity();
	}
}

void CAI_BaseNPC::AdvanceToIdealActivity()
{
	const int next = FindTransitionSequence(GetSequence(), m_nIdealSequence);
	if (next < 0)
	{
		SetActivity(m_IdealActivity);
		return;
	}
	if (next == m_nIdealSequence)
	{
		SetActivityAndSequence(m_IdealActivity, m_nIdealSequence, m_IdealTranslatedActivity, m_IdealWeaponActivity);
		return;
	}
	int translated = ACT_TRANSITION;
	int weaponActivity = ACT_TRANSITION;
	const int sequenceActivity = GetSequenceActivity(next);
	if (sequenceActivity != ACT_INVALID)
		ResolveActivityToSequence(sequenceActivity, &translated, &weaponActivity);
	SetActivityAndSequence(ACT_TRANSITION, next, translated, weaponActivity);
}

void CAI_BaseNPC::SetActivityAndSequence(int activity, int sequence, int translated, int weaponActivity)
{
	m_translatedActivity = translated;
	if (ShowsSequenceDebug())
		DevMsg("SetActivityAndSequence : %s: %s:%s -> %s:%s / %s:%s\n", GetClassname(), GetActivityName(m_Activity),
			   GetSequenceName(GetSequence()), GetActivityName(activity), GetSequenceName(sequence),
			   GetActivityName(translated), GetActivityName(weaponActivity));

	if (sequence < 0)
	{
		ResetSequence(0);
	}
	else
	{
		if (GetSequence() != sequence || !m_bSequenceLoops)
		{
			// A walk that becomes a run keeps its stride; anything else starts the new sequence afresh.
			if (!IsActivityInMoveRange(m_Activity) || !IsActivityInMoveRange(activity))
				SetCycle(0.0f);
		}
		ResetSequence(sequence);
		Weapon_SetActivity(weaponActivity, SequenceDuration(sequence));
	}

	SetViewOffset(GetShootOffset(translated));

	if (activity != m_Activity)
		OnChangeActivity(activity);
	m_Activity = activity;
	if (m_pMotor)
		m_pMotor->RecalculateYawSpeed();
}

void CAI_BaseNPC::SetSequenceByIndex(int sequence)
{
	if (sequence < 0)
	{
		DevWarning(2, "%s invalid sequence requested\n", GetClassname());
		sequence = 0;
	}
	if (GetSequence() != sequence || !m_bSequenceLoops)
		SetCycle(0.0f);
	ResetSequence(sequence);
	if (m_pMotor)
		m_pMotor->RecalculateYawSpeed();
}

void CAI_BaseNPC::SetSequenceByName(const char* name)
{
	const int sequence = LookupSequence(name);
	if (sequence >= 0)
	{
		SetSequenceByIndex(sequence);
		return;
	}
	DevWarning(2, "%s has no sequence to match request\n", GetClassname());
	SetSequenceByIndex(0);
}

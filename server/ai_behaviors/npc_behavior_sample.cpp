// A plain talking ally that carries every staged behavior at once, so the behaviors'
// maps and tests show each one without a game NPC's own schedule choices in the way
// (soldiers and citizens carry only some of them, each with its own rules on top).
#include "server/ai_behaviors/ai_behavior_actbusy.h"
#include "server/ai_behaviors/ai_behavior_assault.h"
#include "server/ai_behaviors/ai_behavior_follow.h"
#include "server/ai_behaviors/ai_behavior_functank.h"
#include "server/ai_behaviors/ai_behavior_holster.h"
#include "server/ai_behaviors/ai_behavior_lead.h"
#include "server/ai_behaviors/ai_behavior_police.h"
#include "server/ai_behaviors/ai_behavior_rappel.h"
#include "server/ai_behaviors/ai_goal_police.h"
#include "server/ai_behaviors/ai_playerally.h"
#include "server/ai_behaviors/speech/ai_sentence.h"
#include "server/ai_behaviors/ai_spotlight.h"
#include "server/ai_behaviors/ai_behavior_standoff.h"
#include <cstdlib>

#include "brodel1/math/mathlib.h"

#include "platform/quenlib/qstrings.h"
#include "server/animation/basecombatweapon.h"
#include "server/entity/entitylist.h"
#include "shared/animation/studio_queries.h"
#include "server/entry/entityfactory.h"
#include "server/entry/util.h"
#include "server/player/player.h"

class CNPC_BehaviorSample : public CAI_PlayerAlly
{
public:
	QV_CLASS(CNPC_BehaviorSample, CAI_PlayerAlly);
	DATA_DECLARE();

	CNPC_BehaviorSample() { m_PolicingBehavior.SetSentences(&m_Sentences); }
	static float SentenceVolume() { return 0.35f; }
	static int SentenceSoundLevel() { return 80; }

	void Precache() override
	{
		PrecacheModel(GetModelName() != STRING_NONE ? STRING(GetModelName()) : "models/npc_sample.mdl");
		BaseClass::Precache();
	}
	void Spawn() override
	{
		Precache();
		SetModel(GetModelName() != STRING_NONE ? STRING(GetModelName()) : "models/npc_sample.mdl");
		UTIL_SetSize(this, Vector(-16, -16, 0), Vector(16, 16, 72));
		SetSolid(SHAPE_BBOX);
		SetMoveType(MOVETYPE_STEP);
		SetHealth(100);
		// Walks, opens doors, carries a weapon, fights in squads and crouches.
		CapabilitiesAdd(0x801 | bits_CAP_USE_WEAPONS | bits_CAP_SQUAD | bits_CAP_DUCK);
		InitializeNPC();
		if (m_bCarriesSpotlight)
		{
			// Flags 0: the spot it lights glows.
			m_Spotlight.Init(this, 0, 45.0f, 500.0f);
			Vector forward;
			AnglesToForward(GetAbsAngles(), forward);
			m_Spotlight.SpotlightCreate(m_iSpotlightAttachment, forward);
		}
	}
	void UpdateOnRemove() override
	{
		m_Spotlight.SpotlightDestroy();
		BaseClass::UpdateOnRemove();
	}
	// A searchlight sweeps after the player.
	void PrescheduleThink() override
	{
		BaseClass::PrescheduleThink();
		if (!m_bCarriesSpotlight)
			return;
		if (CBasePlayer* player = UTIL_GetLocalPlayer())
			m_Spotlight.SetSpotlightTargetPos(player->GetAbsOrigin());
		m_Spotlight.Update();
	}
	int Classify() override { return 0; }
	// An officer that has turned on the target it polices hates it until it calms
	// down, whatever its own relationships say: without that it would drop the
	// enemy policing gave it and fight no one.
	int GetRelationshipDisposition(CBaseEntity* target) override
	{
		if (target && m_PolicingBehavior.IsEnabled() && m_PolicingBehavior.TargetIsHostile() &&
			target == m_PolicingBehavior.GetGoalTarget())
			return D_HT;
		return BaseClass::GetRelationshipDisposition(target);
	}
	bool CreateBehaviors() override
	{
		// A hanging NPC comes down before anything else.
		AddBehavior(&m_RappelBehavior);
		// Mans a mounted gun when one picks it.
		AddBehavior(&m_FuncTankBehavior);
		AddBehavior(&m_AssaultBehavior);
		AddBehavior(&m_StandoffBehavior);
		// Leading the player comes before keeping near him.
		AddBehavior(&m_LeadBehavior);
		AddBehavior(&m_FollowBehavior);
		AddBehavior(&m_PolicingBehavior);
		AddBehavior(&m_ActBusyBehavior);
		// Chooses nothing of its own, so it comes after every behavior that does.
		AddBehavior(&m_HolsterBehavior);
		return BaseClass::CreateBehaviors();
	}
	bool KeyValue(const char* key, const char* value) override
	{
		if (Q_strcasecmp(key, "spotlight") == 0)
		{
			// The attachment the beam starts from; 0 is the NPC's origin, below 0 carries none.
			m_iSpotlightAttachment = std::atoi(value);
			m_bCarriesSpotlight = m_iSpotlightAttachment >= 0;
			return true;
		}
		if (Q_strcasecmp(key, "holster") == 0)
		{
			m_bCarriesHolster = std::atoi(value) != 0;
			return true;
		}
		return BaseClass::KeyValue(key, value);
	}
	// Hangs in the air until the rappel brings it down.
	bool IsWaitingToRappel() override { return m_RappelBehavior.m_bWaitingToRappel; }
	void BeginRappel() override { m_RappelBehavior.BeginRappel(); }
	// Holstering runs only on request: it claims every NPC with an enemy, which changes how the other
	// behaviors hand the NPC back.
	bool ShouldBehaviorsRun(CAI_BehaviorBase* behavior) override
	{
		return (behavior != &m_HolsterBehavior || m_bCarriesHolster) && BaseClass::ShouldBehaviorsRun(behavior);
	}
	// Posts the NPC at the police goal of that name.
	void InputSetPoliceGoal(InputData& data)
	{
		if (auto* goal = dynamic_cast<CAI_PoliceGoal*>(gEntList.FindEntityByName(nullptr, data.value.String())))
			m_PolicingBehavior.Enable(goal);
	}
	// The weapon events of its own animations (3000-3999) go to the weapon in its hand, all but
	// the reload events, which the NPC handles itself.
	void HandleAnimEvent(animevent_t* event) override
	{
		const int number = event->event;
		const bool reload = number == 3015 || number == 3017 || number == 3018;
		CBaseCombatWeapon* weapon = GetActiveWeapon();
		if (weapon && number >= 3000 && number < 4000 && !reload)
			weapon->Operator_HandleAnimEvent(event, this);
		else
			BaseClass::HandleAnimEvent(event);
	}
	int SelectSchedule() override
	{
		BehaviorSelectSchedule();
		return BaseClass::SelectSchedule();
	}

	CAI_AssaultBehavior m_AssaultBehavior;
	CAI_StandoffBehavior m_StandoffBehavior;
	CAI_RappelBehavior m_RappelBehavior;
	CAI_LeadBehavior m_LeadBehavior;
	CAI_FollowBehavior m_FollowBehavior;
	CAI_PolicingBehavior m_PolicingBehavior;
	CAI_Sentence<CNPC_BehaviorSample> m_Sentences{this};
	CAI_ActBusyBehavior m_ActBusyBehavior;
	CAI_HolsterBehavior m_HolsterBehavior;
	CAI_FuncTankBehavior m_FuncTankBehavior;
	bool m_bCarriesHolster = false;
	CAI_Spotlight m_Spotlight;
	bool m_bCarriesSpotlight = false;
	int m_iSpotlightAttachment = 0;
};

DATA_BEGIN(CNPC_BehaviorSample)
DATA_FIELD(m_bCarriesHolster, FIELD_BOOLEAN)
DATA_EMBEDDED(m_Spotlight)
DATA_FIELD(m_bCarriesSpotlight, FIELD_BOOLEAN)
DATA_FIELD(m_iSpotlightAttachment, FIELD_INTEGER)
DATA_INPUTFUNC(FIELD_STRING, "SetPoliceGoal", InputSetPoliceGoal)
DATA_END()

QV_ENTITY_FACTORY(npc_behavior_sample, CNPC_BehaviorSample);

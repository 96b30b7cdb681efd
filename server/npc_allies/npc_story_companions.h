#pragma once
// The two story companions: Ilvane, who carries her EMP tool as a separate prop
// her animations move and animate, and Dorvin, with his own sounds, faces and
// networked class.
#include "server/ai_behaviors/ai_behavior_holster.h"
#include "server/npc_allies/npc_playercompanion.h"

class CNPC_Ilvane : public CNPC_PlayerCompanion
{
public:
	QV_CLASS(CNPC_Ilvane, CNPC_PlayerCompanion);
	DATA_DECLARE();

	static constexpr const char* kModel = "models/ilvane.mdl";
	static constexpr const char* kToolModel = "models/ilvane_emptool_prop.mdl";

	CNPC_Ilvane();

	void Spawn() override;
	void Precache() override;
	int Classify() override { return CLASS_VITAL_ALLY; }
	// Bullets never leave decals on her.
	void TraceAttack(const CTakeDamageInfo& info, const Vector& direction, TraceResult* trace) override;
	void HandleAnimEvent(animevent_t* event) override;
	int NPC_TranslateActivity(int activity) override;
	void PrescheduleThink() override;
	const char* GetSchedulingClassName() override { return "CNPC_Ilvane"; }
	bool AreClassSchedulesLoaded() override;
	CAI_ClassScheduleIdSpace* GetClassScheduleIdSpace() override;
	// No squad slots of its own: the names come through the class's space from its parent's.
	const char* SquadSlotName(int slot) const override { return BaseClass::SquadSlotName(slot); }
	void DeathSound(const CTakeDamageInfo* info) override;
	bool ShouldLookForBetterWeapon() override { return false; }
	bool CreateBehaviors() override;
	void ChooseModel() override;
	// She never takes the relaxed or agitated stances.
	bool CanAimStimulated() override { return false; }

	CBaseEntity* GetEmpTool() const { return m_hEmpTool.Get(); }
	static int AE_ILVANE_EMPTOOL_ATTACHMENT;
	static int AE_ILVANE_EMPTOOL_SEQUENCE;

private:
	void CreateEmpTool();

	EHANDLE m_hEmpTool;
	CAI_HolsterBehavior m_HolsterBehavior;
};

class CNPC_Dorvin : public CNPC_PlayerCompanion
{
public:
	QV_CLASS(CNPC_Dorvin, CNPC_PlayerCompanion);
	DATA_DECLARE();
	QV_SERVER_CLASS();

	static constexpr const char* kModel = "models/dorvin.mdl";
	static constexpr int HEALTH = 80;

	CNPC_Dorvin();

	void Spawn() override;
	void Precache() override;
	int Classify() override { return CLASS_VITAL_ALLY; }
	void HandleAnimEvent(animevent_t* event) override;
	void DeathSound(const CTakeDamageInfo* info) override;
	const char* GetSchedulingClassName() override { return "CNPC_Dorvin"; }
	bool AreClassSchedulesLoaded() override;
	CAI_ClassScheduleIdSpace* GetClassScheduleIdSpace() override;
	// No squad slots of its own: the names come through the class's space from its parent's.
	const char* SquadSlotName(int slot) const override { return BaseClass::SquadSlotName(slot); }
	bool ShouldLookForBetterWeapon() override { return false; }
	// Whatever the map sets, he wears his own model.
	void ChooseModel() override;
};

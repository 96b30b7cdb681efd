// "npc_furniture": an animated prop that scripted sequences can play, with
// physics followers on the bones its model names. It has no AI of its own:
// outside a script it stands still.
#include <memory>

#include "platform/brodel0/dbg.h"
#include "server/ai/ai_basenpc.h"
#include "server/ai/ai_default_ids.h"
#include "server/ai_navigation/ai_navigator.h"
#include "server/entry/entityfactory.h"
#include "server/physics/physics_bone_follower.h"
#include "shared/entity/entity_consts.h"

// Stands in a wait-for-script schedule until a script takes over, while its bone followers track
// the animated model. Spawn sets up a non-solid body and CreateVPhysics fills the follower
// manager, which each think updates after the base class has run. Restoring builds the followers
// again, and removal destroys them before the base class cleans up. Efficiency is either normal or
// dormant, so the prop never drops to the slower think rates in between.
class CNPC_Furniture : public CAI_BaseNPC
{
public:
	QV_CLASS(CNPC_Furniture, CAI_BaseNPC);
	DATA_DECLARE();

	void Precache() override
	{
		if (GetModelName() != STRING_NONE)
			PrecacheModel(STRING(GetModelName()));
	}
	void Spawn() override;
	int Classify() override { return 0; }
	float MaxYawSpeed() override { return 0.0f; }
	bool CreateVPhysics() override;
	void OnRestore() override
	{
		CreateVPhysics();
		BaseClass::OnRestore();
	}
	void NPCThink() override
	{
		BaseClass::NPCThink();
		if (m_pBoneFollowerManager)
			m_pBoneFollowerManager->UpdateBoneFollowers();
	}
	int SelectSchedule() override;
	void UpdateEfficiency(bool) override
	{
		m_Efficiency = GetSleepState() > AISS_AWAKE ? AIE_DORMANT : AIE_NORMAL;
		m_MoveEfficiency = AIME_NORMAL;
	}
	void UpdateOnRemove() override
	{
		if (m_pBoneFollowerManager)
			m_pBoneFollowerManager->DestroyBoneFollowers();
		m_pBoneFollowerManager.reset();
		BaseClass::UpdateOnRemove();
	}
	int ObjectCaps() override { return CBaseEntity::ObjectCaps(); }
	CBoneFollowerManager* GetBoneFollowerManager() const { return m_pBoneFollowerManager.get(); }

private:
	// Rebuilt on restore, never saved.
	std::unique_ptr<CBoneFollowerManager> m_pBoneFollowerManager;
};
QV_ENTITY_FACTORY(npc_furniture, CNPC_Furniture);

DATA_BEGIN(CNPC_Furniture)
DATA_END()

void CNPC_Furniture::Spawn()
{
	Precache();
	if (GetModelName() != STRING_NONE)
		SetModel(STRING(GetModelName()));
	SetMoveType(MOVETYPE_STEP);
	SetSolid(SHAPE_BBOX);
	// The entity's own box does not collide, which leaves contact to the bone followers.
	AddSolidFlags(SOLIDF_NOT_SOLID);
	SetBloodColor(-1);
	SetHealth(80000);
	m_takedamage = 3;
	// The sequence has to be chosen before ResetSequenceInfo below, which works from the current
	// one.
	SetSequence(0);
	SetCycle(0.0f);
	if (GetNavigator())
		SetNavType(NAV_FLY);
	AddFlag(0x400);
	CapabilitiesAdd(0x4);
	ResetSequenceInfo();
	SetCycle(0.0f);
	InitializeNPC();
	SetBlocksLineOfSight(true);
}

bool CNPC_Furniture::CreateVPhysics()
{
	// The manager is passed by reference for the call to fill. It can still be null elsewhere,
	// which is why thinking and removal test it.
	AddModelBoneFollowers(this, m_pBoneFollowerManager);
	return true;
}

int CNPC_Furniture::SelectSchedule()
{
	switch (GetState())
	{
	// In these states, death included, the prop only waits. The base class picks a schedule in the
	// script state alone.
	case NPC_STATE_NONE:
	case NPC_STATE_IDLE:
	case NPC_STATE_ALERT:
	case NPC_STATE_COMBAT:
	case NPC_STATE_PRONE:
	case NPC_STATE_DEAD:
		return SCHED_WAIT_FOR_SCRIPT;
	case NPC_STATE_SCRIPT:
		return BaseClass::SelectSchedule();
	default:
		DevWarning(2, "Invalid State for SelectSchedule!\n");
		return SCHED_FAIL;
	}
}

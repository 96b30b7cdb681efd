// "npc_sample": the samples' plain NPC, a "monster_generic" that also walks a
// chain of scripted targets. It takes any target that offers itself, walks to
// it, and on arrival asks it each think whether it may go on.
#include "server/ai/ai_scriptedtarget.h"
#include "server/ai/ai_default_ids.h"
#include "server/ai/npc_generic.h"
#include "server/entry/entityfactory.h"
#include "shared/animation/activities.h"

namespace
{
// How near the NPC must come to count as arrived.
constexpr float kArrivalDistance = 32.0f;
} // namespace

class CNPC_Sample : public CGenericNPC
{
public:
	QV_CLASS(CNPC_Sample, CGenericNPC);
	DATA_DECLARE();

	bool HandleInteraction(int interaction, void* data, CBaseCombatCharacter* source) override
	{
		if (interaction != g_interactionScriptedTarget || g_interactionScriptedTarget == 0)
			return BaseClass::HandleInteraction(interaction, data, source);
		// Busy in a script, it takes no target; told to let go, it forgets the one it held.
		if (source && GetScriptedSequence())
			return false;
		m_hScriptedTarget = source;
		m_bWalking = false;
		return true;
	}

	void PrescheduleThink() override
	{
		BaseClass::PrescheduleThink();
		auto* target = dynamic_cast<CScriptedTarget*>(m_hScriptedTarget.Get());
		if (!target || GetScriptedSequence())
			return;
		if ((target->GetAbsOrigin() - GetAbsOrigin()).Length2D() > kArrivalDistance)
		{
			if (!m_bWalking || !IsMoving())
				m_bWalking = ScheduledMoveToGoalEntity(SCHED_IDLE_WALK, target, ACT_WALK);
			return;
		}
		m_bWalking = false;
		CBaseEntity* next = target->NextScriptedTarget();
		if (next != target)
			m_hScriptedTarget = next;
	}

private:
	EHANDLE m_hScriptedTarget;
	bool m_bWalking = false;
};

DATA_BEGIN(CNPC_Sample)
DATA_FIELD(m_hScriptedTarget, FIELD_EHANDLE)
DATA_FIELD(m_bWalking, FIELD_BOOLEAN)
DATA_END()

QV_ENTITY_FACTORY(npc_sample, CNPC_Sample);

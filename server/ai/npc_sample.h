#pragma once
// "npc_sample": the samples' and tests' plain NPC. It shows its model in a
// 32 x 32 x 72 box that steps, runs the base schedules, and, given equipment,
// carries it and lets the weapon it holds handle the weapon events (3000 to
// 3999) of its animation. It also walks chains of scripted targets: it takes
// any target that offers itself, walks to it, and on arrival asks it each think
// whether it may go on.
#include "server/ai/ai_basenpc.h"

class CNPC_Sample : public CAI_BaseNPC
{
public:
	QV_CLASS(CNPC_Sample, CAI_BaseNPC);
	DATA_DECLARE();

	void Spawn() override;
	void Precache() override;
	void HandleAnimEvent(animevent_t* event) override;
	int Classify() override { return 0; }
	bool HandleInteraction(int interaction, void* data, CBaseCombatCharacter* source) override;
	void PrescheduleThink() override;

private:
	EHANDLE m_hScriptedTarget;
	bool m_bWalking = false;
};

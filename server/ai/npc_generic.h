#pragma once
// "generic_actor": an actor with a face, a voice and head look, for scenes and
// scripted speech; it has no AI of its own.
#include "server/ai/ai_baseactor.h"

// "monster_generic": an NPC that only shows its model and runs the base
// schedules; what the samples place. Given equipment, it carries it, and the
// weapon it holds handles the weapon events (3000 to 3999) of its animation.
class CGenericNPC : public CAI_BaseNPC
{
public:
	QV_CLASS(CGenericNPC, CAI_BaseNPC);
	void Spawn() override;
	void Precache() override;
	void HandleAnimEvent(animevent_t* event) override;
	int Classify() override { return 0; }
};

class CGenericActor : public CAI_BaseActor
{
public:
	QV_CLASS(CGenericActor, CAI_BaseActor);
	DATA_DECLARE();

	void Spawn() override;
	void Precache() override;
	int Classify() override { return 0; }
	float MaxYawSpeed() override { return 90.0f; }
	int GetSoundInterests() override { return 0; }

	string_t m_strHullName;
};

#pragma once
// "generic_actor": an actor with a face, a voice and head look, for scenes and
// scripted speech; it has no AI of its own.
#include "server/ai/ai_baseactor.h"

// "monster_generic": a plain NPC body for scenes and scripted sequences to
// drive; it hears nothing and, on its animation's event 1, fires a tracer from
// its gun attachments.
class CGenericNPC : public CAI_BaseNPC
{
public:
	QV_CLASS(CGenericNPC, CAI_BaseNPC);
	void Spawn() override;
	void Precache() override;
	void HandleAnimEvent(animevent_t* event) override;
	int Classify() override { return 0; }
	float MaxYawSpeed() override { return 90.0f; }
	int GetSoundInterests() override { return 0; }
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

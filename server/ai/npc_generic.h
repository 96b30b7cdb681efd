#pragma once
// "generic_actor": an actor with a face, a voice and head look, for scenes and
// scripted speech; it has no AI of its own.
#include "server/ai/ai_baseactor.h"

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

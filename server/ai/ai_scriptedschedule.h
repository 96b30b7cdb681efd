#pragma once
// Two map entities that make an NPC do one thing on cue without taking it over:
// "aiscripted_schedule" sends NPCs to a goal or along a path, forces their state
// or gives them an enemy; "scripted_sentence" has an NPC say a sentence,
// optionally to a listener.
#include <cstdint>

#include "server/entity/baseentity.h"
#include "server/entity/entityoutput.h"
#include "server/entity/pointentity.h"

class CAI_BaseNPC;

class CAI_ScriptedSchedule : public CBaseEntity
{
public:
	QV_CLASS(CAI_ScriptedSchedule, CBaseEntity);
	DATA_DECLARE();

	void InputStartSchedule(InputData& data);
	void ScriptThink();
	CAI_BaseNPC* FindScriptEntity(bool cyclic);
	void StartSchedule(CAI_BaseNPC* npc);

	EHANDLE m_hLastFoundEntity;
	string_t m_iszEntity;
	float m_flRadius = 0.0f;
	string_t m_sGoalEnt;
	int32_t m_nSchedule = 0;
	int32_t m_nForceState = 0;
	bool m_bGrabAll = false;
	int32_t m_Interruptability = 0;
	bool m_bDidFireOnce = false;
};

class CAI_ScriptedSentence : public CPointEntity
{
public:
	QV_CLASS(CAI_ScriptedSentence, CPointEntity);
	DATA_DECLARE();

	bool KeyValue(const char* key, const char* value) override;
	void Spawn() override;
	void InputBeginSentence(InputData& data);
	void FindThink();
	void DelayThink();
	CAI_BaseNPC* FindEntity();
	bool AcceptableSpeaker(CAI_BaseNPC* npc);
	int StartSentence(CAI_BaseNPC* npc);

	string_t m_iszSentence;
	string_t m_iszEntity;
	float m_flRadius = 0.0f;
	float m_flDelay = 0.0f;
	float m_flRepeat = 0.0f;
	int32_t m_iSoundLevel = 0;
	int32_t m_TempAttenuation = 0;
	float m_flVolume = 1.0f;
	bool m_active = false;
	string_t m_iszListener;
	EHANDLE m_pActivator;
	COutputEvent m_OnBeginSentence;
	COutputEvent m_OnEndSentence;
};

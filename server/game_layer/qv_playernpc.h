#pragma once
// The player's double ("qv_PlayerNPC"): an actor that wears the player's model
// and follows him unseen; while a scripted sequence drives it, it takes his
// place and he rides along hidden. "qv_PlayerModelSwitch" changes the player's
// model from the map, and "QV_playerScripted" is the scripted sequence maps
// use to drive the double.
#include "server/ai/ai_baseactor.h"
#include "server/ai/ai_scriptedsequence.h"
#include "server/entity/pointentity.h"

class QVplayerNPC : public CAI_BaseActor
{
public:
	QV_CLASS(QVplayerNPC, CAI_BaseActor);
	DATA_DECLARE();

	QVplayerNPC();
	~QVplayerNPC() override;

	void Spawn() override;
	void Precache() override;
	void OnRestore() override;
	int Classify() override { return 0; }
	void HandleAnimEvent(animevent_t* event) override;
	// The double hears nothing.
	int GetSoundInterests() override { return 0; }
	bool CineCleanup() override;
	void SetGoalEnt(CBaseEntity* goal) override;
	bool UsesTalkSemaphore() override;
};

class QVplayerModelSwitch : public CPointEntity
{
public:
	QV_CLASS(QVplayerModelSwitch, CPointEntity);
	DATA_DECLARE();

	void Spawn() override;
	void InputEnable(InputData& data);

	bool m_bEnabled = false;
};

// A scripted sequence under the name the maps give the double's scenes.
class QVplayerScriptedSequence : public CAI_ScriptedSequence
{
public:
	QV_CLASS(QVplayerScriptedSequence, CAI_ScriptedSequence);
};

#pragma once
// "scripted_target": one point of a chain that an NPC (its user) aims at or
// moves through. The target finds its user around itself, hands itself over
// by an interaction, holds the user for a pause when it arrives and then
// passes it on to the next target of the chain.
#include <cstdint>

#include "brodel1/math/vector.h"
#include "server/ai/ai_basenpc.h"
#include "server/entity/entityoutput.h"

// The interaction by which targets and their users talk; 0 until the first target draws it.
extern int g_interactionScriptedTarget;

class CScriptedTarget : public CAI_BaseNPC
{
public:
	QV_CLASS(CScriptedTarget, CAI_BaseNPC);
	DATA_DECLARE();

	void Spawn() override;
	void OnRestore() override;
	int ObjectCaps() override;
	void DrawDebugGeometryOverlays() override;
	int DrawDebugTextOverlays() override;

	void TurnOn();
	void TurnOff();
	void InputEnable(InputData& data);
	void InputDisable(InputData& data);
	void ScriptThink();
	CBaseEntity* FindEntity();
	// Called by the user each time it asks whether it may go on: this target while the pause runs,
	// then the next target (or none at the end of the chain).
	CBaseEntity* NextScriptedTarget();

	bool IsOn() const { return m_iDisabled == 0; }
	CBaseEntity* GetUser() const { return m_hTargetEnt.Get(); }

	Vector m_vLastPosition;
	int32_t m_iDisabled = 0;
	string_t m_iszEntity;
	float m_flRadius = 0.0f;
	int32_t m_nMoveSpeed = 0;
	float m_flPauseDuration = 0.0f;
	float m_flPauseDoneTime = 0.0f;
	float m_flEffectDuration = 0.0f;
	COutputEvent m_AtTarget;
	COutputEvent m_LeaveTarget;

private:
	static void DrawInteractionId();
};

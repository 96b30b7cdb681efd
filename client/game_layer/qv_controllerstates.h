#pragma once
// The UI controller's own input states: none of them moves the player or turns
// the view. They differ in which panels may show, whether the cursor is drawn
// and who sees a mouse press first.
#include "client/game_layer/qv_inputstate.h"

// Takes input away; no panel shows. Registered as "nouserinput".
class CQVNoInputState : public CQVInputState
{
public:
	CQVNoInputState()
	{
		m_iPanelMask = 0;
		m_bPressesFirst = false;
	}
	void AddMoveFromKeys(CUserCmd*, QAngle&) override {}
	void AdjustView(float) override {}
};

// A scripted scene: no panel and no cursor. Registered as "ScriptedInputState".
class CQVScriptedInputState : public CQVNoInputState
{
public:
	CQVScriptedInputState() { m_bAllowDefaultInput = false; }
};

// The player held still; panels stay and the cursor shows, clicks on the world
// do nothing. Registered as "FrozenInputState".
class CQVFreezeInputState : public CQVNoInputState
{
public:
	CQVFreezeInputState() { m_iPanelMask = -1; }
};

// A conversation: the view leaves third person while it lasts. Registered as
// "dialoginput" by the dialogue panel.
class CQVDialogState : public CQVInputState
{
public:
	CQVDialogState() { m_iPanelMask = 0; }
	void Enter() override;
	void Exit() override;
	bool IsModal(int) override { return true; }
	void AddMoveFromKeys(CUserCmd*, QAngle&) override {}
	void AdjustView(float) override {}
	const char* GetCursorImage() override { return "UI/talk"; }
};

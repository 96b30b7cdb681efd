#pragma once
// The game layer's input states. One state at a time decides what the keys and
// the mouse do: it turns the view and adds movement to each user command, says
// which game-layer panels may show (its panel mask), whether the cursor shows,
// whether the mouse steers the view and whether it sees mouse presses before
// the UI controller's own click handling. States are registered by name; the
// registry only points to them, their owners keep them alive.
#include <map>
#include <string>

#include "brodel1/math/vector.h"

class ConVar;
class CUserCmd;

class CQVInputState
{
public:
	// Finds the input system's console variables by name through the engine's console.
	CQVInputState();
	virtual ~CQVInputState() = default;
	CQVInputState(const CQVInputState&) = delete;
	CQVInputState& operator=(const CQVInputState&) = delete;

	virtual void Enter() {}
	virtual void Exit() {}
	virtual void OnMousePressed(int code) {}
	virtual void OnMouseReleased(int code) {}
	// Whether the state keeps the mouse wheel (asked with the wheel's delta).
	virtual bool IsModal(int wheelDelta) { return false; }
	// The frame's filtered and scaled mouse deltas.
	virtual void SetInputContext(float x, float y)
	{
		m_flMouseX = x;
		m_flMouseY = y;
	}
	// Adds the state's movement to the command; may turn the angles handed in,
	// which become the command's and the engine's view angles.
	virtual void AddMoveFromKeys(CUserCmd* cmd, QAngle& viewAngles) = 0;
	// Turns the engine's view before the command is built.
	virtual void AdjustView(float frameTime) = 0;
	// At the end of each paint of the UI controller.
	virtual void OnPaint() {}
	// The state's own cursor image, null for none.
	virtual const char* GetCursorImage() { return nullptr; }
	// False hides the cursor.
	virtual bool AllowsDefaultInput() { return m_bAllowDefaultInput; }

	// Panel bits that may show while the state is current (-1 all, 0 none).
	int PanelMask() const { return m_iPanelMask; }
	// While false, a press no panel takes goes to the state before the controller's click handling.
	bool PressesFirst() const { return m_bPressesFirst; }
	// The input system lets the mouse run with the cursor visible and leaves the view to the state.
	bool MouseSteersView() const { return m_bMouseSteersView; }
	float MouseX() const { return m_flMouseX; }
	float MouseY() const { return m_flMouseY; }

protected:
	float m_flMouseX = 0.0f;
	float m_flMouseY = 0.0f;
	bool m_bPressesFirst = true;
	bool m_bMouseSteersView = false;
	bool m_bAllowDefaultInput = true;
	int m_iPanelMask = -1;

	// The input system's settings, as the engine's console holds them (null when
	// the console has no such variable).
	ConVar* m_pAngleSpeedKey;
	ConVar* m_pYawSpeed;
	ConVar* m_pPitchSpeed;
	ConVar* m_pPitchDown;
	ConVar* m_pPitchUp;
	ConVar* m_pSideSpeed;
	ConVar* m_pUpSpeed;
	ConVar* m_pForwardSpeed;
	ConVar* m_pBackSpeed;
	ConVar* m_pLookSpring;
	ConVar* m_pLookStrafe;
	ConVar* m_pJoystick;
	ConVar* m_pMouseYaw;
	ConVar* m_pMousePitch;
	// A variable's value, 0 for one the console lacks.
	static float ValueOf(const ConVar* var);
};

// The named registry and the current state.
class QVInputStateManager
{
public:
	// False when the name is taken: the first registration stays.
	bool RegisterState(const char* name, CQVInputState* state);
	// False, and nothing exited or entered, for a name not registered.
	bool SetState(const char* name);
	// Null before the first SetState.
	CQVInputState* GetCurrentState() const { return m_pCurrent; }
	// The name the current state was set by, "" before the first SetState.
	const std::string& GetCurrentName() const { return m_CurrentName; }
	CQVInputState* FindState(const char* name) const;
	// Forgets a state going away; the current one too, without exiting it.
	void UnregisterState(CQVInputState* state);

private:
	std::map<std::string, CQVInputState*> m_States;
	CQVInputState* m_pCurrent = nullptr;
	std::string m_CurrentName;
};

QVInputStateManager* GetInputStateManager();

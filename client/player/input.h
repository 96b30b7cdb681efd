#pragma once
// The client's input system: keys, mouse and joystick into user commands.
// Until the keyboard, mouse and movement code land, it knows no buttons,
// consumes no keys, and each command it makes is an empty one.
class CBitBufferReader;
class CBitBufferWriter;

// A button's state word: bit 0 held, bit 1 went down this frame, bit 2 went up.
struct kbutton_t
{
	int down[2];
	int state;
};

class CInput
{
public:
	virtual ~CInput() = default;
	virtual void Init_All() {}
	virtual void Shutdown_All() {}
	// The map's level start; the game layer reads its camera file here.
	virtual void LevelInit(const char* mapName);
	// The game layer writes the map's camera file here when it was edited.
	virtual void LevelShutdown();
	virtual void JoystickButtonStep() {}
	virtual void ActivateMouse() {}
	virtual void DeactivateMouse() {}
	virtual void AccumulateMouse() {}
	virtual void MouseSample(float frameTime, bool active) {}
	virtual void ClearStates() {}
	// 0 when the key was consumed, 1 when the engine should handle it.
	virtual int KeyEvent(int eventCode, int keyNumber, const char* currentBinding) { return 1; }
	// Null for a button the input system does not know.
	virtual kbutton_t* FindKey(const char* name) { return nullptr; }
	virtual void CreateMove(int sequenceNumber, float inputSampleFrameTime, bool active);
	virtual void ExtraMouseSample(float frameTime, bool active) {}
	virtual bool WriteUsercmdDeltaToBuffer(CBitBufferWriter* buffer, int from, int to, bool isNewCommand)
	{
		return false;
	}
	virtual void EncodeUserCmdToBuffer(CBitBufferWriter& buffer, int slot) {}
	virtual void DecodeUserCmdFromBuffer(CBitBufferReader& buffer, int slot) {}
	// The game layer's movement scheme, once a frame.
	virtual void RunMovementScheme() {}
	// Whether the player's input reaches commands; switched on at every level start.
	void SetInputEnabled(bool enabled) { m_bInputEnabled = enabled; }
	bool IsInputEnabled() const { return m_bInputEnabled; }

	// The sequence number of the last command made, -1 before the first.
	int LastCommandNumber() const { return m_lastCommandNumber; }

private:
	bool m_bInputEnabled = false;
	int m_lastCommandNumber = -1;
};

class CKRInput final : public CInput
{
};

extern CInput* input;

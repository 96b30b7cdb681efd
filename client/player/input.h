#pragma once
// The client's input system: keys, mouse and joystick into user commands.
// Until the keyboard, mouse and movement code land, it knows no buttons and
// consumes no keys, and each command it makes is an empty one: its number and
// tick, nothing pressed.
#include "client/game_layer/qv_camerainfo.h"
#include "shared/usercmd.h"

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
	CInput();
	virtual ~CInput() = default;
	virtual void Init_All() {}
	virtual void Shutdown_All() {}
	// The map's level start; the game layer reads its camera file here.
	virtual void LevelInit(const char* mapName);
	// The game layer writes the map's camera file here when a camera was replaced.
	virtual void LevelShutdown();
	// The game layer's cameras: the map's camera file and the view they compute.
	void LoadCameraFile(const char* mapName) { m_CameraInfo.Load(mapName); }
	bool SaveCameraFile() { return m_CameraInfo.Save(); }
	QVCameraInfo& GetCameraInfo() { return m_CameraInfo; }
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
	// Command to against command from (-1: against an empty one); false when to was
	// never made or the buffer is full.
	virtual bool WriteUsercmdDeltaToBuffer(CBitBufferWriter* buffer, int from, int to, bool isNewCommand);
	// The command in a slot, whole (against an empty one), out and in.
	virtual void EncodeUserCmdToBuffer(CBitBufferWriter& buffer, int slot);
	virtual void DecodeUserCmdFromBuffer(CBitBufferReader& buffer, int slot);
	// The game layer's movement scheme, once a frame.
	virtual void RunMovementScheme() {}
	// Whether the player's input reaches commands; switched on at every level start.
	void SetInputEnabled(bool enabled) { m_bInputEnabled = enabled; }
	bool IsInputEnabled() const { return m_bInputEnabled; }

	// The command of that sequence number while its slot still holds it, else null.
	CUserCmd* GetUserCmd(int sequenceNumber);

	// Commands kept, by sequence number modulo this.
	static constexpr int kCommandSlots = 90;

private:
	bool m_bInputEnabled = false;
	CUserCmd m_commands[kCommandSlots];
	QVCameraInfo m_CameraInfo;
};

class CKRInput final : public CInput
{
};

extern CInput* input;

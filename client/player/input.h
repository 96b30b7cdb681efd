#pragma once
// The client's input system: the console's button commands, the mouse and the
// joystick sampled into one user command per input frame, a ring of the recent
// commands, their encoding for the engine, and the game layer's cameras.
// Movement and view from keys are the game layer's input scheme's work; the
// input system calls it at fixed points of command creation.
#include <cstdint>

#include "brodel1/containers/utlvector.h"
#include "brodel1/math/vector.h"
#include "client/game_layer/qv_camerainfo.h"
#include "platform/engine/handle_base.h"
#include "shared/entry/usercmd.h"

class CBitBufferReader;
class CBitBufferWriter;
class C_BaseEntity;

// A button's state word: bit 0 held, bit 1 went down since last sampled, bit 2
// went up since last sampled. down[] holds the two keys holding it (0 free, -1
// typed at the console).
struct kbutton
{
	int down[2];
	int state;
};

// The input system as the rest of the client sees it.
class IInput
{
public:
	enum class ClickResult
	{
		None,    // no local player or nothing picked (or it is gone): the input state's click
		Refused, // out of reach; the message is shown
		Entity,  // within reach; the view turned to it
	};

	virtual ~IInput() = default;
	virtual void Init_All() = 0;
	virtual void Shutdown_All() = 0;
	virtual int GetButtonBits(bool reset) = 0;
	virtual void CreateMove(int sequenceNumber, float inputSampleFrameTime, bool active) = 0;
	virtual void ExtraMouseSample(float frameTime, bool active) = 0;
	virtual bool WriteUsercmdDeltaToBuffer(CBitBufferWriter* buffer, int from, int to, bool isNewCommand) = 0;
	virtual void EncodeUserCmdToBuffer(CBitBufferWriter& buffer, int sequenceNumber) = 0;
	virtual void DecodeUserCmdFromBuffer(CBitBufferReader& buffer, int sequenceNumber) = 0;
	virtual CUserCmd* GetUserCmd(int sequenceNumber) = 0;
	virtual void MakeWeaponSelection(C_BaseEntity* weapon) = 0;
	virtual float KeyState(kbutton* key) = 0;
	virtual int KeyEvent(int down, int keyNumber, const char* currentBinding) = 0;
	virtual kbutton* FindKey(const char* name) = 0;
	virtual void ControllerCommands() = 0;
	virtual void Joystick_Advanced() = 0;
	virtual void AccumulateMouse() = 0;
	virtual void MouseEvent(int mouseButtons, bool down) = 0;
	virtual void ActivateMouse() = 0;
	virtual void DeactivateMouse() = 0;
	virtual void ClearStates() = 0;
	virtual float GetLookSpring() = 0;
	virtual void GetFullscreenMousePos(int* x, int* y, int* unclampedX = nullptr, int* unclampedY = nullptr) = 0;
	virtual void SetFullscreenMousePos(int x, int y) = 0;
	virtual void ResetMouse() = 0;
	virtual float GetLastForwardMove() = 0;
	virtual void CAM_Think() = 0;
	virtual void CAM_GetCameraOffset(Vector& offset) = 0;
	virtual void CAM_StartMouseMove() = 0;
	virtual void CAM_EndMouseMove() = 0;
	virtual void CAM_StartDistance() = 0;
	virtual void CAM_EndDistance() = 0;
	virtual int CAM_InterceptingMouse() = 0;
	virtual const Vector& GetCameraOrigin() = 0;
	virtual const QAngle& GetCameraAngles() = 0;
	virtual float GetCameraFOV() = 0;
	virtual bool IsThirdPerson() = 0;
	virtual void LoadCameraFile(const char* mapName) = 0;
	virtual bool SaveCameraFile() = 0;
	// Acts on the last picked entity; out gets it for an Entity answer.
	virtual ClickResult ClickPickedEntity(C_BaseEntity** out) = 0;
	// The entity under the screen point, null for none. Also keeps the point where
	// the ray hit it and, when the ray hit the world, the world point under the cursor.
	virtual C_BaseEntity* PickEntityUnderCursor(int x, int y) = 0;
	virtual QVCameraRecord GetCurrentCamera() = 0;
	virtual void ReplaceCamera(const QVCameraRecord& record) = 0;
	virtual QVCameraRecord GetCamera(int32_t id) = 0;
	virtual void SetThirdPerson(bool thirdPerson) = 0;
	virtual void SetCameraOverride(float x, float y, float z, float pitch, float yaw, float roll, float fov) = 0;
	virtual void ClearCameraOverride() = 0;
	// The game layer's fixed camera: placed (the view looks from it) and released.
	virtual void SetCamera(const Vector& position, const QAngle& angles, float fov) = 0;
	virtual void ReleaseCamera() = 0;
	// Whether the view looks at the player from a chase camera; the view model then hides.
	virtual bool CAM_IsThirdPerson() = 0;
	virtual void AdjustAngles(float frameTime) = 0;
	virtual void ClampAngles(QAngle& viewAngles) = 0;
	virtual void AdjustPitch(float speed, QAngle& viewAngles) = 0;
	virtual void AdjustYaw(float speed, QAngle& viewAngles) = 0;
	virtual float GetAngleSpeed(float frameTime) = 0;
	// The last world point under the cursor.
	virtual const Vector& GetCursorWorldPoint() const = 0;
	virtual void AddIKGroundContactInfo(int entityIndex, float minHeight, float maxHeight) = 0;
	virtual void ClearInputButton(int bits) = 0;
};

class CInput : public IInput
{
public:
	CInput();
	~CInput() override;

	void Init_All() override;
	void Shutdown_All() override;
	int GetButtonBits(bool reset) override;
	void CreateMove(int sequenceNumber, float inputSampleFrameTime, bool active) override;
	void ExtraMouseSample(float frameTime, bool active) override;
	// Command to against command from (-1, or one no longer kept: against an empty
	// one); a command no longer kept goes as the empty one. False with a warning
	// when the buffer overflowed.
	bool WriteUsercmdDeltaToBuffer(CBitBufferWriter* buffer, int from, int to, bool isNewCommand) override;
	void EncodeUserCmdToBuffer(CBitBufferWriter& buffer, int sequenceNumber) override;
	void DecodeUserCmdFromBuffer(CBitBufferReader& buffer, int sequenceNumber) override;
	// The command of that number while its slot still holds it, else null.
	CUserCmd* GetUserCmd(int sequenceNumber) override;
	void MakeWeaponSelection(C_BaseEntity* weapon) override;
	float KeyState(kbutton* key) override;
	// 0 when the key was consumed, 1 when the engine should run its binding.
	int KeyEvent(int down, int keyNumber, const char* currentBinding) override;
	// Null for a name not registered.
	kbutton* FindKey(const char* name) override;
	void ControllerCommands() override;
	void Joystick_Advanced() override;
	void AccumulateMouse() override;
	void MouseEvent(int mouseButtons, bool down) override;
	void ActivateMouse() override;
	void DeactivateMouse() override;
	void ClearStates() override;
	float GetLookSpring() override;
	void GetFullscreenMousePos(int* x, int* y, int* unclampedX = nullptr, int* unclampedY = nullptr) override;
	void SetFullscreenMousePos(int x, int y) override;
	void ResetMouse() override;
	float GetLastForwardMove() override { return m_flLastForwardMove; }
	void CAM_Think() override;
	void CAM_GetCameraOffset(Vector& offset) override { offset = m_vecCameraOffset; }
	void CAM_StartMouseMove() override;
	void CAM_EndMouseMove() override;
	void CAM_StartDistance() override;
	void CAM_EndDistance() override;
	int CAM_InterceptingMouse() override { return m_fCameraInterceptingMouse ? 1 : 0; }
	const Vector& GetCameraOrigin() override { return m_CameraInfo.GetViewOrigin(); }
	const QAngle& GetCameraAngles() override { return m_CameraInfo.GetViewAngles(); }
	// 75 when the camera's value is below 0 or above 200.
	float GetCameraFOV() override;
	bool IsThirdPerson() override { return m_bThirdPerson; }
	void LoadCameraFile(const char* mapName) override { m_CameraInfo.Load(mapName); }
	bool SaveCameraFile() override { return m_CameraInfo.Save(); }
	QVCameraRecord GetCurrentCamera() override { return m_CameraInfo.GetCurrentCamera(); }
	void ReplaceCamera(const QVCameraRecord& record) override { m_CameraInfo.ReplaceCamera(record); }
	QVCameraRecord GetCamera(int32_t id) override { return m_CameraInfo.GetCamera(id); }
	void SetThirdPerson(bool thirdPerson) override { m_bThirdPerson = thirdPerson; }
	void SetCameraOverride(float x, float y, float z, float pitch, float yaw, float roll, float fov) override;
	void ClearCameraOverride() override { m_CameraInfo.ClearOverride(); }
	void SetCamera(const Vector& position, const QAngle& angles, float fov) override
	{
		m_CameraInfo.SetOverride(position, angles, fov);
	}
	void ReleaseCamera() override { m_CameraInfo.ClearOverride(); }
	// This game's camera never leaves the player's eyes for a chase view.
	bool CAM_IsThirdPerson() override { return false; }
	void AdjustAngles(float frameTime) override;
	void ClampAngles(QAngle& viewAngles) override;
	void AdjustPitch(float speed, QAngle& viewAngles) override;
	void AdjustYaw(float, QAngle&) override {}
	float GetAngleSpeed(float frameTime) override;
	void AddIKGroundContactInfo(int entityIndex, float minHeight, float maxHeight) override;
	void ClearInputButton(int bits) override;

	QVCameraInfo& GetCameraInfo() { return m_CameraInfo; }

	// --- pointing at things, from the current fixed camera ---
	// The client's entity of the engine's local player, null without one.
	C_BaseEntity* GetLocalPlayer() const;
	C_BaseEntity* PickEntityUnderCursor(int x, int y) override;
	ClickResult ClickPickedEntity(C_BaseEntity** out) override;
	const Vector& GetCursorWorldPoint() const override { return m_vecCursorWorldPoint; }
	// The pick ray through screen point (x, y) of a wide x tall viewport, 10000 units
	// long. False, and no ray, for an empty viewport or a field of view outside (0, 180).
	static bool PickRay(const QAngle& cameraAngles, float fov, int wide, int tall, int x, int y, Vector& direction);
	// The last picked entity while it still exists, else null.
	C_BaseEntity* GetPickedEntity() const;
	// Whether the camera changed in the last CAM_Think, for the next command.
	int GroundContactQueueCount() const { return m_GroundContacts.Count(); }
	bool IsMouseInitialized() const { return m_fMouseInitialized; }
	bool IsMouseActive() const { return m_fMouseActive; }
	bool IsJoystickAvailable() const { return m_fJoystickAvailable; }

	// Commands kept, by sequence number modulo this.
	static constexpr int kCommandSlots = 90;

	// The joystick's axes, in the order X, Y, Z, R, U, V.
	enum JoyAxisMap
	{
		AxisNada = 0,
		AxisForward,
		AxisLook,
		AxisSide,
		AxisTurn
	};
	struct JoyAxis
	{
		int axisMap = AxisNada;
		bool relative = false;
		int positionField = 0; // which position of the query, 0..5
	};
	const JoyAxis& GetJoyAxis(int axis) const { return m_rgAxes[axis]; }
	uint32_t JoystickRequestFlags() const { return m_dwJoyFlags; }

	// The mouse step of a command: accumulated motion, filtered and scaled, to the input state.
	void MouseMove(CUserCmd* cmd);
	// The joystick's axes into the command and the view.
	void JoyStickMove(float frameTime, CUserCmd* cmd);

private:
	static int Slot(int sequenceNumber);
	// The mouse and joystick steps of a command, as an active frame runs them.
	void ControllerMove(float frameTime, CUserCmd* cmd);
	void InitButtonNames();
	void ClearButtonNames();
	void AddButtonName(const char* name, kbutton* button);

	void Init_Mouse();
	void Init_Joystick();
	void CheckMouseParameters();
	bool GuiShowsCursor() const;
	bool GuiLocksCursor() const;
	void GetMousePos(int& x, int& y) const;
	void SetMousePos(int x, int y);
	void ScaleMouse(float& x, float& y);

	struct ButtonName
	{
		char name[32];
		kbutton* button;
		ButtonName* next;
	};

	CUserCmd* m_pCommands = nullptr; // kCommandSlots of them while initialised
	CHandleBase m_hSelectedWeapon;
	QAngle m_angPreviousViewAngles;
	float m_flLastForwardMove = 0.0f;
	CUtlVector<GroundContact> m_GroundContacts;
	ButtonName* m_pButtonNames = nullptr;

	bool m_fCameraInterceptingMouse = false;
	bool m_fCameraMovingWithMouse = false;
	bool m_fCameraDistanceMove = false;
	int m_nCameraOldX = 0, m_nCameraOldY = 0;
	Vector m_vecCameraOffset;
	bool m_bThirdPerson = true;
	float m_flLastCameraThinkTime = 0.0f;
	QVCameraInfo m_CameraInfo;

	// Picked by handle: the server may delete the entity before the click uses it.
	CHandleBase m_hPickedEntity;
	Vector m_vecPickPoint;
	Vector m_vecCursorWorldPoint;

	// Mouse.
	bool m_fMouseInitialized = false;
	bool m_fMouseActive = false;
	int m_nMouseButtons = 0;
	int m_nMouseOldButtons = 0;
	float m_flAccumulatedMouseX = 0.0f, m_flAccumulatedMouseY = 0.0f;
	float m_flPreviousMouseX = 0.0f, m_flPreviousMouseY = 0.0f;
	int32_t m_rgOrigMouseParms[3] = {0, 0, 0};
	int32_t m_rgNewMouseParms[3] = {0, 0, 1};
	bool m_rgCheckMouseParam[3] = {false, false, false};
	bool m_fMouseParmsValid = false;
	bool m_fRestoreSPI = false;

	// Joystick.
	bool m_fJoystickAvailable = false;
	bool m_fJoystickAdvancedInit = false;
	bool m_fJoystickHasPOVControl = false;
	uint32_t m_nJoystickID = 0;
	uint32_t m_nJoystickButtons = 0;
	uint32_t m_nJoystickOldButtons = 0;
	uint32_t m_nJoystickOldPOVState = 0;
	uint32_t m_dwJoyFlags = 0;
	JoyAxis m_rgAxes[6];
};

// The client's one input system: a CInput that changes nothing.
class CKRInput final : public CInput
{
};

extern CInput* input;

// The pending impulse ("impulse N") and the buttons ClearInputButton suppresses.
extern uint8_t in_impulse;
extern int in_cancel;


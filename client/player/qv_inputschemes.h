#pragma once
// The game layer's movement schemes: keys turned into movement relative to the
// fixed camera (plain, blended and snapped to the world's axes), tank-style
// rotation with a quick turn, click-to-walk, and plain first-person keys. They
// reach the input system, the engine's view angles and the local player through
// CQVSchemeServices, which tests replace.
#include "brodel1/math/vector.h"
#include "client/game_layer/qv_inputstate.h"

struct kbutton;

class CQVSchemeServices
{
public:
	virtual ~CQVSchemeServices() = default;
	virtual kbutton* FindKey(const char* name);
	// Consumes the button's transition bits (0.5 in the frame it went down, then 1.0).
	virtual float KeyState(kbutton* key);
	virtual float GetAngleSpeed(float frameTime);
	virtual void AdjustPitch(float speed, QAngle& viewAngles);
	virtual void ClampAngles(QAngle& viewAngles);
	// The current fixed camera's angles.
	virtual QAngle GetCameraAngles();
	virtual void GetViewAngles(QAngle& angles);
	virtual void SetViewAngles(const QAngle& angles);
	// The client's frame time.
	virtual float FrameTime();
	// False without a local player.
	virtual bool GetLocalPlayerOrigin(Vector& origin);
	// The last world point found under the cursor.
	virtual Vector GetCursorWorldPoint();
	virtual float RotateSpeed();

	// The services in use; tests install their own (null puts the default back).
	static CQVSchemeServices& Get();
	static void Install(CQVSchemeServices* services);
};

// The four movement buttons every scheme reads, each with its latch.
class CQVKeyScheme : public CQVInputState
{
public:
	CQVKeyScheme();
	void OnMousePressed(int) override {}

protected:
	enum
	{
		kForward,
		kBack,
		kMoveRight,
		kMoveLeft,
		kKeyCount
	};
	// "Held": a whole-frame read.
	static bool Held(float value) { return static_cast<int>(value) != 0; }
	float Read(int key);
	// forwardMove gains every key's read times "cl_forwardspeed": the player always
	// walks along the view the scheme has just turned.
	void AddForwardFromAllKeys(CUserCmd* cmd);
	// The view faces the sum when it is long enough. True when it turned v.
	static bool FaceSum(const Vector& sum, QAngle& v);
	// The camera's forward and right laid flat on the floor, for the four keys.
	static void CameraFloorDirections(Vector directions[kKeyCount]);
	// Latches each held key's direction when it first reads held; without weights
	// a released key forgets it, with them its weight grows and shrinks by the
	// frame time. Answers the (weighted) sum.
	Vector LatchKeys(const Vector directions[kKeyCount], float frameTime, float* weights);
	// The engine's view turned to face the keys' sum, with key pitch when asked.
	void TurnByKeys(float frameTime, const Vector directions[kKeyCount], float* weights, bool keyPitch);
	// The engine's view with key pitch only.
	static void PitchOnly(float frameTime);

	kbutton* m_pKeys[kKeyCount];
	bool m_bLatched[kKeyCount] = {};
	Vector m_Directions[kKeyCount];
};

class CQVNormalInput : public CQVKeyScheme
{
public:
	void AdjustView(float frameTime) override;
	void AddMoveFromKeys(CUserCmd* cmd, QAngle& viewAngles) override { AddForwardFromAllKeys(cmd); }
};

class CQVAnalogInput : public CQVKeyScheme
{
public:
	void AdjustView(float frameTime) override;
	void AddMoveFromKeys(CUserCmd* cmd, QAngle& viewAngles) override { AddForwardFromAllKeys(cmd); }
	float Weight(int key) const { return m_flWeights[key]; }

private:
	float m_flWeights[kKeyCount] = {};
};

class CQVCardinalInput : public CQVKeyScheme
{
public:
	void AdjustView(float frameTime) override;
	void AddMoveFromKeys(CUserCmd* cmd, QAngle& viewAngles) override { AddForwardFromAllKeys(cmd); }
	// The world axis (+X, +Y, -X, -Y: 0..3) closest to a horizontal forward; the earlier wins a tie.
	static int ClosestAxis(const Vector& forward);
};

class CQVRotateInput : public CQVKeyScheme
{
public:
	// Sets "qv_rotatespeed" to 3.
	CQVRotateInput();
	void AdjustView(float frameTime) override;
	void AddMoveFromKeys(CUserCmd* cmd, QAngle& viewAngles) override;

private:
	bool m_bBackHeld = false;
	bool m_bQuickTurnArmed = false;
	bool m_bTurning = false;
	float m_flWindow = 0.0f;
};

class CQVMouseClickInput : public CQVKeyScheme
{
public:
	// Any press walks to the world point under the cursor.
	void OnMousePressed(int code) override;
	void AdjustView(float frameTime) override;
	void AddMoveFromKeys(CUserCmd* cmd, QAngle& viewAngles) override;
	bool IsWalking() const { return m_bWalking; }

private:
	bool m_bWalking = false;
	Vector m_Target;
};

// Never made by the controller ("qv_keyfps" does nothing); kept for its key rules.
class CQVFPSInput : public CQVKeyScheme
{
public:
	void AdjustView(float frameTime) override;
	void AddMoveFromKeys(CUserCmd* cmd, QAngle& viewAngles) override;
};

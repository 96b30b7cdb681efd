#pragma once
// Turns a player's eye angles and velocity into body animation: the main
// sequence from an activity, aim layers over it, feet that lag behind the upper
// body, and the body and movement pose parameters. A game's player class
// completes it with its activities, aim sequences and ground speed.
#include <vector>

#include "brodel1/math/vector.h"
#include "client/animation/c_baseanimating.h"
#include "client/entry/interpolatedvar.h"

class C_BaseAnimatingOverlay;

class IPlayerAnimState
{
public:
	virtual void Release() = 0;
	virtual void Update(float eyeYaw, float eyePitch) = 0;
	virtual void ClearState() = 0;
	virtual const QAngle& GetRenderAngles() = 0;

protected:
	virtual ~IPlayerAnimState() = default;
};

enum LegAnimType_t
{
	LEGS_MOVE_XY = 0,
	LEGS_MOVE_YAW = 1,
	LEGS_GAIT = 2,
};

struct AnimStateConfig
{
	float m_flMaxBodyYawDegrees = 0.0f;
	LegAnimType_t m_LegAnimType = LEGS_MOVE_XY;
	bool m_bUseAimSequences = false;
};

// Layers the state owns while it runs.
enum
{
	kIdleLayer = 0,
	kAimLayerFirst = 1, // two for standing aim, two for moving aim
	kAnimStateLayers = 5,
};

class CBasePlayerAnimState : public virtual IPlayerAnimState
{
public:
	CBasePlayerAnimState();
	~CBasePlayerAnimState() override;

	void Init(C_BaseAnimatingOverlay* entity, const AnimStateConfig& config);

	// IPlayerAnimState
	void Release() override { delete this; }
	void Update(float eyeYaw, float eyePitch) override;
	void ClearState() override;
	const QAngle& GetRenderAngles() override { return m_angRender; }

	virtual void ResetLayers();
	virtual bool ShouldAnimate();
	virtual void UpdateSequences();
	virtual int ChooseMainActivity() = 0;
	// The sequence for an aim pair, or -1; may change the cycle and the weight.
	virtual int ChooseAimSequence(float& cycle, float& aimWeight, bool forceIdle) = 0;
	virtual bool IsMovingActivity();
	virtual float ApplyBodyYaw(float yaw);
	virtual bool ScalesPlaybackRate() { return true; }
	virtual float GetMaxGroundSpeed() = 0;
	virtual void ShowDebugState(int firstLine);
	virtual float GetMovePlaybackRate(bool& valid);
	virtual int MapActivity(int activity) { return activity; }
	virtual void UpdateMoveDirection();
	virtual void UpdateBodyPitch();
	virtual void UpdateBodyYaw();

	void UpdateMainPlaybackRate();
	void RestartMainSequence();
	float TimeSinceLastClear() const;
	int GetCurrentMainActivity() const { return m_eCurrentMainSequenceActivity; }

	C_BaseAnimatingOverlay* GetOuter() const { return m_pOuter; }
	const Vector& GetOuterVelocity() const;
	float GetOuterXYSpeed() const;
	float CurrentMaxGroundSpeed() const { return m_flMaxGroundSpeed; }
	float GoalFeetYaw() const { return m_flGoalFeetYaw; }
	float CurrentFeetYaw() const { return m_flCurrentFeetYaw; }
	float GaitYaw() const { return m_flGaitYaw; }

	// The entity's sequence of a formatted name; 0, with one warning per name, when it has none.
	int CalcSequenceIndex(const char* format, ...) __attribute__((format(printf, 2, 3)));

	// Moves current toward goal at rate degrees a second, slowing within 45 degrees
	// and never lagging more than maxLag: 0 when it arrived, 1 turning up, 2 down.
	static int TurnTowards(float goal, float rate, float maxLag, float timeStep, float& current);

protected:
	void UpdateMainSequence();
	void UpdateGroundSpeed();
	void UpdateAimLayers();
	void FillAimLayers(float cycle, int firstLayer, bool forceIdle, std::vector<CSequenceTransition>& transitions,
					   float weightScale);
	void DropHiddenLayers(int firstLayer, int count);
	void EstimateGaitYaw();
	void SetOuterPoseParameter(int index, float value);
	void AnimStatePrintLine(int line, const char* format, ...) __attribute__((format(printf, 3, 4)));

	AnimStateConfig m_AnimConfig;
	C_BaseAnimatingOverlay* m_pOuter = nullptr;
	float m_flEyeYaw = 0.0f;
	float m_flEyePitch = 0.0f;
	float m_flGoalFeetYaw = 0.0f;
	float m_flCurrentFeetYaw = 0.0f;
	bool m_bCurrentFeetYawInitialized = false;
	float m_flLastTurnTime = 0.0f;
	QAngle m_angRender;
	float m_flLastMaxGroundSpeedUpdateTime = 0.0f;
	CInterpolatedVar<float> m_iv_flMaxGroundSpeed{"m_iv_flMaxGroundSpeed"};
	float m_flMaxGroundSpeed = 0.0f;
	float m_flLastAnimationStateClearTime = 0.0f;
	int m_iIdleSequence = -1;
	int m_iCrouchIdleSequence = -1;
	int m_eCurrentMainSequenceActivity;
	float m_flGaitYaw = 0.0f;
	float m_flLastMoveX = 0.0f;
	float m_flLastMoveY = 0.0f;
	std::vector<CSequenceTransition> m_IdleSequenceTransitioner;
	std::vector<CSequenceTransition> m_SequenceTransitioner;
};

// What the debug display writes: the log line with "%s\n" through Msg
// ("cl_showanimstate_log" 1 or 3) and to "AnimState.log" (2 or more).
void AnimStateLog(const char* format, ...) __attribute__((format(printf, 1, 2)));

#pragma once
// The player's movement: one user command's worth of walking, jumping,
// crouching, climbing, swimming and free flight for one player, through the
// world's traces. The record PlayerMoveData carries the command in and the
// result out; the player-move glue fills it from the player and copies it back.
//
// The client's prediction knows some names here by others, one for one:
//   GetPlayerEyeOffset  -> GetPlayerViewOffset   CheckIntervalTicks -> GetCheckInterval
//   LadderMoveTypeStep  -> FullLadderMove        FindHullBlocker    -> TestPlayerPosition
//   ChangeGroundEntity  -> SetGroundEntity
//   m_iStartWaterLevel  -> m_nOldWaterLevel      m_bMovesCropped    -> m_bSpeedCropped
//   m_vecViewForward/Right/Up -> m_vecForward/Right/Up
//   m_flStuckNudgeTime  -> m_flStuckCheckTime
// and in the record:
//   m_hMovingPlayer     -> m_hPlayer             m_iImpulse         -> m_nCmdImpulse
//   m_angView           -> m_angCmdView          m_angAbsView       -> m_angAbsCmdView
//   m_flMoveForward/Side/Up -> m_flForwardMove/SideMove/UpMove
//   m_flSpeedLimit      -> m_flMaxSpeed          m_flPlayerSpeedLimit -> m_flClientMaxSpeed
//   m_vecMoveVelocity   -> m_vecVelocity         m_angResult        -> m_angView
//   m_angPrevious       -> m_angOldView          m_vecPosition      -> m_vecAbsOrigin
//   m_flStepClimbed     -> m_flOutStepHeight     m_vecWishVelocity  -> m_vecOutWishVel
//   m_vecJumpVelocity   -> m_vecOutJumpVel       m_bSprinting       -> m_bIsSprinting
#include "brodel1/math/vector.h"
#include "shared/movement/movement_types.h"

struct TraceResult;

// Contents the player's hull stops at, and those under it that make a ground surface.
constexpr unsigned int PLAYER_SOLID_MASK = 0x0201400B;
constexpr unsigned int PLAYER_GROUND_MASK = 0x1400B;
// The collision group of every movement trace.
constexpr int COLGROUP_PLAYER_MOVEMENT = 8;

class IHandleEntity;
// Sweeps the box from start to end skipping the pass entity and the group's exceptions; with
// "r_visualizetraces" on, the sweep is drawn in red for the frame.
void TraceRayWithSimpleFilter(const Vector& start, const Vector& end, const Vector& mins, const Vector& maxs,
							  unsigned int mask, const IHandleEntity* pass, int group, TraceResult& trace);

class PlayerMoveData
{
public:
	bool m_bFirstRun = false;
	CMoveHandle m_hPlayer;
	int m_nCmdImpulse = 0;
	QAngle m_angCmdView;
	QAngle m_angAbsCmdView;
	int m_nButtons = 0;
	int m_nOldButtons = 0;
	float m_flForwardMove = 0.0f;
	float m_flSideMove = 0.0f;
	float m_flUpMove = 0.0f;
	float m_flMaxSpeed = 0.0f;
	float m_flClientMaxSpeed = 0.0f;
	Vector m_vecVelocity;
	QAngle m_angView;
	QAngle m_angOldView;
	Vector m_vecAbsOrigin;
	float m_flOutStepHeight = 0.0f;
	Vector m_vecOutWishVel;
	Vector m_vecOutJumpVel;
	Vector m_vecConstraintCenter;
	float m_flConstraintRadius = 0.0f;
	float m_flConstraintWidth = 0.0f;
	float m_flConstraintSpeedFactor = 0.0f;
	// The base game's extension: the player sprints (a jump then gives less forward boost).
	bool m_bIsSprinting = false;
};

class IGameMovement
{
public:
	virtual ~IGameMovement() = default;
	virtual void ProcessMovement(CMovePlayer* player, PlayerMoveData* move) = 0;
	virtual const Vector& GetPlayerMins(bool ducked) const = 0;
	virtual const Vector& GetPlayerMaxs(bool ducked) const = 0;
	virtual const Vector& GetPlayerViewOffset(bool ducked) const = 0;
};

#define INTERFACENAME_GAMEMOVEMENT "GameMovement001"

class CGameMovement : public IGameMovement
{
public:
	CGameMovement();
	~CGameMovement() override;

	void ProcessMovement(CMovePlayer* player, PlayerMoveData* move) override;
	const Vector& GetPlayerMins(bool ducked) const override;
	const Vector& GetPlayerMaxs(bool ducked) const override;
	const Vector& GetPlayerViewOffset(bool ducked) const override;

	// Check types of GetCheckInterval.
	enum
	{
		GROUND = 0,
		STUCK = 1,
		LADDER = 2,
	};

	// The hull the player has now: observer, crouched or standing.
	virtual const Vector& GetPlayerMinsCurrent() const;
	virtual const Vector& GetPlayerMaxsCurrent() const;

	// Blocked bits of a slide move.
	enum
	{
		BLOCKED_FLOOR = 1,
		BLOCKED_WALL = 2,
		BLOCKED_ALLSOLID = 4,
	};
	static int ClipVelocity(const Vector& in, const Vector& normal, Vector& out, float overbounce);
	// The 54 small offsets tried, one per retry, to free a stuck player.
	static const Vector& StuckOffset(int index);
	// The view's lean into sideways motion: rollAngle at rollSpeed and above, in proportion below.
	static float RollForVelocity(const QAngle& angles, const Vector& velocity, float rollAngle, float rollSpeed);

protected:
	virtual void PlayerMove();
	virtual float CalcRoll(const QAngle& angles, const Vector& velocity, float rollAngle, float rollSpeed);
	virtual void DecayPunchAngle();
	virtual void AirMove();
	virtual bool CanAccelerate();
	virtual void Accelerate(const Vector& wishDir, float wishSpeed, float accel);
	virtual void WalkMove();
	virtual void FullWalkMove();
	// A hook of one value that does nothing; nothing calls it.
	virtual void EmptyHook(int) {}

public:
	// Commands between two checks of that type; at least 1.
	virtual int GetCheckInterval(int type);

protected:
	virtual bool CheckJumpButton();
	virtual void FullLadderMove();
	virtual int TryPlayerMove(const Vector* firstDest = nullptr, const TraceResult* firstTrace = nullptr);
	virtual bool LadderMove();
	virtual bool OnLadder(const TraceResult& trace);
	virtual float LadderDistance() const { return 2.0f; }
	virtual unsigned int PlayerSolidMask() const { return PLAYER_SOLID_MASK; }
	virtual void CategorizePosition();
	virtual void CheckParameters();
	virtual void ReduceTimers();
	virtual void CheckFalling();
	virtual void Duck();
	virtual void HandleDuckingSpeedCrop();
	virtual void FinishUnDuck();
	virtual void FinishDuck();
	virtual bool CanUnduck();

	bool CheckInterval(int type);
	float ConstraintSpeedFactor();
	void StartGravity();
	void FinishGravity();
	void AddGravity();
	void CheckVelocity();
	void Friction();
	void AirAccelerate(const Vector& wishDir, float wishSpeed, float accel);
	bool CheckWater();
	int CachedPointContents(const Vector& point);
	void SetGroundEntity(CMoveEntity* ground);
	void CategorizeGroundSurface();

	// Collision.
	void TracePlayerBBox(const Vector& start, const Vector& end, unsigned int mask, int group, TraceResult& trace);
	void TracePlayerBBoxForGround(const Vector& start, const Vector& end, const Vector& mins, const Vector& maxs,
								  const IHandleEntity* pass, unsigned int mask, int group, TraceResult& trace);
	// The handle of what blocks the hull there, or the empty handle.
	CMoveHandle TestPlayerPosition(const Vector& position, int group, TraceResult& trace);
	void StepMove(const Vector& dest, const TraceResult& trace);
	void PushEntity(const Vector& push, TraceResult& trace);
	bool CheckStuck();
	void FixPlayerCrouchStuck(bool upward);
	void FullNoClipMove(float factor, float maxAccel);
	void FullObserverMove();
	void FullTossMove();

	// Posture.
	void SetDuckedEyeOffset(float fraction);
	void UpdateDuckJumpEyeOffset();
	void StartUnDuckJump();
	bool CanUnDuckJump(TraceResult& trace);
	void FinishUnDuckJump(const TraceResult& trace);
	void CheckWaterJump();
	void WaterJump();
	void WaterMove();

	PlayerMoveData* mv = nullptr;
	CMovePlayer* player = nullptr;
	int m_nOldWaterLevel = 0;
	// Cleared every command; nothing here reads it.
	int m_iLadderState = 0;
	Vector m_vecForward, m_vecRight, m_vecUp;
	int m_CachedGetPointContents = -9999;
	Vector m_CachedGetPointContentsPoint;
	bool m_bSpeedCropped = false;
	// Per entity index 1..32: the last time a stuck retry ran (column 0 the server's).
	float m_flStuckCheckTime[33][2] = {};
};

// The library's one movement object.
IGameMovement* GameMovement();

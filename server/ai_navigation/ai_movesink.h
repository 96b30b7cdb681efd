#pragma once
// The nine callbacks the local navigator and the motor make while an NPC moves,
// and the proxy that passes them on to another sink.
struct AILocalMoveGoal_t;
struct AIMoveTrace_t;
using AIMoveOutcome = int;

// A move blocked by another NPC.
constexpr AIMoveOutcome AIMR_BLOCKED_NPC = -3;

class IAI_MovementSink
{
public:
	virtual ~IAI_MovementSink() = default;
	virtual float CalcYawSpeed() = 0;
	virtual bool OnCalcBaseMove(AILocalMoveGoal_t* moveGoal, float distClear, AIMoveOutcome* result) = 0;
	virtual bool OnObstructionPreSteer(AILocalMoveGoal_t* moveGoal, float distClear, AIMoveOutcome* result) = 0;
	virtual bool OnFailedSteer(AILocalMoveGoal_t* moveGoal, float distClear, AIMoveOutcome* result) = 0;
	virtual bool OnFailedLocalNavigation(AILocalMoveGoal_t* moveGoal, float distClear, AIMoveOutcome* result) = 0;
	virtual bool OnInsufficientStopDist(AILocalMoveGoal_t* moveGoal, float distClear, AIMoveOutcome* result) = 0;
	virtual bool OnMoveBlocked(AIMoveOutcome* result) = 0;
	virtual bool OnMoveStalled(const AILocalMoveGoal_t& moveGoal) = 0;
	// The motor's result (MotorMoveOutcome) and the move status it became, which the sink may change.
	virtual bool OnMoveExecuteFailed(const AILocalMoveGoal_t& moveGoal, const AIMoveTrace_t& trace, int motorResult,
									 AIMoveOutcome* status) = 0;
};

// A sink that handles nothing: the default yaw speed, every event not taken.
class CAI_DefMovementSink : public IAI_MovementSink
{
public:
	float CalcYawSpeed() override { return -1.0f; }
	bool OnCalcBaseMove(AILocalMoveGoal_t*, float, AIMoveOutcome*) override { return false; }
	bool OnObstructionPreSteer(AILocalMoveGoal_t*, float, AIMoveOutcome*) override { return false; }
	bool OnFailedSteer(AILocalMoveGoal_t*, float, AIMoveOutcome*) override { return false; }
	bool OnFailedLocalNavigation(AILocalMoveGoal_t*, float, AIMoveOutcome*) override { return false; }
	bool OnInsufficientStopDist(AILocalMoveGoal_t*, float, AIMoveOutcome*) override { return false; }
	bool OnMoveBlocked(AIMoveOutcome*) override { return false; }
	bool OnMoveStalled(const AILocalMoveGoal_t&) override { return false; }
	bool OnMoveExecuteFailed(const AILocalMoveGoal_t&, const AIMoveTrace_t&, int, AIMoveOutcome*) override
	{
		return false;
	}
};

// Passes every callback on to the sink it proxies; with none it answers as the default sink does.
class CAI_ProxyMovementSink : public CAI_DefMovementSink
{
public:
	void Init(IAI_MovementSink* target) { m_pProxied = target; }
	IAI_MovementSink* GetProxied() const { return m_pProxied; }

	float CalcYawSpeed() override
	{
		const float speed = m_pProxied ? m_pProxied->CalcYawSpeed() : -1.0f;
		return speed == -1.0f ? -1.0f : speed;
	}
	bool OnCalcBaseMove(AILocalMoveGoal_t* g, float d, AIMoveOutcome* r) override
	{
		return m_pProxied && m_pProxied->OnCalcBaseMove(g, d, r);
	}
	bool OnObstructionPreSteer(AILocalMoveGoal_t* g, float d, AIMoveOutcome* r) override
	{
		return m_pProxied && m_pProxied->OnObstructionPreSteer(g, d, r);
	}
	bool OnFailedSteer(AILocalMoveGoal_t* g, float d, AIMoveOutcome* r) override
	{
		return m_pProxied && m_pProxied->OnFailedSteer(g, d, r);
	}
	bool OnFailedLocalNavigation(AILocalMoveGoal_t* g, float d, AIMoveOutcome* r) override
	{
		return m_pProxied && m_pProxied->OnFailedLocalNavigation(g, d, r);
	}
	bool OnInsufficientStopDist(AILocalMoveGoal_t* g, float d, AIMoveOutcome* r) override
	{
		return m_pProxied && m_pProxied->OnInsufficientStopDist(g, d, r);
	}
	bool OnMoveBlocked(AIMoveOutcome* r) override { return m_pProxied && m_pProxied->OnMoveBlocked(r); }
	bool OnMoveStalled(const AILocalMoveGoal_t& g) override { return m_pProxied && m_pProxied->OnMoveStalled(g); }
	bool OnMoveExecuteFailed(const AILocalMoveGoal_t& g, const AIMoveTrace_t& t, int r, AIMoveOutcome* s) override
	{
		return m_pProxied && m_pProxied->OnMoveExecuteFailed(g, t, r, s);
	}

private:
	IAI_MovementSink* m_pProxied = nullptr;
};

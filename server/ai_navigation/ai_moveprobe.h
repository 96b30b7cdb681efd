#pragma once
// Can an NPC get from one point to another by a given way of moving, and if
// not, how far does it get and what stops it. Every answer comes from
// collision traces; the probe never moves anything.
#include "brodel1/math/vector.h"
#include "platform/engine/tracelist.h"
#include "server/ai/ai_component.h"
#include "server/ai_navigation/ai_navtype.h"
#include "server/entry/util_trace.h"
#include "shared/entity/datadesc.h"

class CAI_BaseNPC;
class CBaseEntity;
struct TraceResult;

enum AIMoveStatus_t
{
	MOVE_STATUS_CHANGE_TYPE = 1,
	MOVE_STATUS_OK = 0,
	MOVE_STATUS_BLOCKED_ENTITY = -1,
	MOVE_STATUS_BLOCKED_WORLD = -2,
	MOVE_STATUS_BLOCKED_NPC = -3,
	MOVE_STATUS_ILLEGAL = -4,
};

inline bool IsMoveBlocked(int status) { return status < MOVE_STATUS_OK; }

// Solid, window, grate, NPC clip, moveable and NPC: what an NPC's own moves are tested against.
constexpr unsigned int HITS_NPCSOLID_NAV = 0x202400B;

struct AIMoveTrace_t
{
	int status = MOVE_STATUS_OK;
	Vector vecEndPosition;
	Vector vecHitNormal;
	CBaseEntity* pObstruction = nullptr;
	float flTotalDist = 0.0f;
	float flDistObstructed = 0.0f;
	Vector vecJumpVelocity;
	float flStepUpDistance = 0.0f;
};

enum
{
	PROBE_2D = 0x01,
	PROBE_DRAW_RESULTS = 0x02,
	PROBE_IGNORE_TRANSIENTS = 0x04,
	PROBE_QUICK_REJECT = 0x08,
};

enum
{
	GROUND_TEST_SKIP_STAND_CHECKS = 0x01,
	GROUND_TEST_ASSUME_START_STANDABLE = 0x02,
	GROUND_TEST_2D = 0x04,
	GROUND_TEST_DRAW = 0x08,
};

// What the navigation's traces skip: the NPC, brushes that exclude its class,
// players and NPCs while it ignores them, players while it is scripted, and
// whatever is told to stay out of the way of navigation for a while.
class CTraceFilterNav : public CTraceFilterSimple
{
public:
	CTraceFilterNav(CAI_BaseNPC* npc, bool ignoreTransients, int collisionGroup);
	bool ShouldHitEntity(IHandleEntity* handle, int contentsMask) override;

private:
	CAI_BaseNPC* m_pProber;
	bool m_bIgnoreTransients;
	// Whether the physics table of pairs that do not collide holds the NPC at all; only then is it asked.
	bool m_bCheckCollisionTable;
};

// The height ground tests lift their traces off the floor by; "ai_set_move_height_epsilon" sets it.
extern float g_AIMoveHeightEpsilon;
// Lets NPCs that ask for it skip the stand-position checks of their moves.
extern class ConVar test_nav_opt;

class CAI_MoveProbe : public CAI_Component
{
public:
	DATA_DECLARE_PLAIN();
	explicit CAI_MoveProbe(CAI_BaseNPC* outer);

	bool TestMoveByNavType(NavigationKind navType, const Vector& start, const Vector& end, unsigned int mask,
						   CBaseEntity* target, float pctToCheckStandPositions, unsigned int flags,
						   AIMoveTrace_t* trace) const;
	bool TestMoveByNavType(NavigationKind navType, const Vector& start, const Vector& end, unsigned int mask,
						   CBaseEntity* target, AIMoveTrace_t* trace) const
	{
		return TestMoveByNavType(navType, start, end, mask, target, 100.0f, 0, trace);
	}

	void GroundMoveLimit(const Vector& start, const Vector& end, unsigned int mask, CBaseEntity* target,
						 unsigned int groundFlags, float pctToCheckStandPositions, AIMoveTrace_t* trace) const;
	void JumpMoveLimit(const Vector& start, const Vector& end, unsigned int mask, CBaseEntity* target,
					   AIMoveTrace_t* trace) const;
	void FlyMoveLimit(const Vector& start, const Vector& end, unsigned int mask, CBaseEntity* target,
					  AIMoveTrace_t* trace) const;
	void ClimbMoveLimit(const Vector& start, const Vector& end, CBaseEntity* target, AIMoveTrace_t* trace) const;
	bool TestGroundMove(const Vector& start, const Vector& end, unsigned int mask, float pctToCheckStandPositions,
						unsigned int groundFlags, AIMoveTrace_t* trace) const;

	bool CheckStandPosition(const Vector& point, unsigned int mask) const;
	bool FloorPoint(const Vector& point, unsigned int mask, float stepUp, float drop, Vector* out) const;
	bool FloorPointAtStepHeight(const Vector& point, unsigned int mask, Vector* out) const
	{
		return FloorPoint(point, mask, StepHeight(), -720.0f, out);
	}

	void TraceLine(const Vector& start, const Vector& end, unsigned int mask, bool useCollisionGroup,
				   TraceResult* trace) const;
	void TraceHull(const Vector& start, const Vector& end, const Vector& mins, const Vector& maxs, unsigned int mask,
				   TraceResult* trace) const;
	void TraceHullWithOuterBounds(const Vector& start, const Vector& end, unsigned int mask, TraceResult* trace) const
	{
		TraceHull(start, end, WorldAlignMins(), WorldAlignMaxs(), mask, trace);
	}

	static float ComputeMoveDistance(NavigationKind navType, const Vector& start, const Vector& end);
	static float ComputeMoveDirection(NavigationKind navType, const Vector& start, const Vector& end, Vector* direction);
	// The launch velocity of a jump whose apex is at least minHeight above the start (the height used is written back).
	static Vector CalcJumpLaunchVelocity(const Vector& start, const Vector& end, float gravity, float* minHeight,
										 float maxHorizontalSpeed, Vector* apex);
	static int ComputeBlockerMoveStatus(CBaseEntity* blocker);

	const Vector& GetHullMins() const;
	const Vector& GetHullMaxs() const;
	// The NPC's step height, and that height times the factor a big step up onto something allows.
	float NPCStepHeight() const;
	float StepHeightFactor() const;
	float StepHeight() const { return NPCStepHeight() * StepHeightFactor(); }

	bool IgnoresTransientEntities() const { return m_bIgnoreTransientEntities; }

private:
	struct StepRecord;
	struct StepResult;
	bool CheckStep(const StepRecord& step, StepResult* result) const;
	void SetupTraceList(const StepRecord& step) const;
	const Vector& WorldAlignMins() const;
	const Vector& WorldAlignMaxs() const;

	mutable bool m_bIgnoreTransientEntities = false;
	// The world and entities along the current ground step, when "ai_moveprobe_usetracelist" gathers them;
	// empty otherwise, and then hull traces look at the whole world.
	mutable CTraceListData m_TraceListData;
};

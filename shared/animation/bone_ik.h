#pragma once
// Inverse kinematics: animations carry rules that pin a limb's end (a foot on
// the ground, a hand on a prop) for part of a sequence; sequences and models
// carry locks that keep a limb's end where the plain animation put it. The
// rules of every accumulated sequence become per-slot goals that persist from
// frame to frame (a planted foot stays planted while it is latched); the chains
// (hip, knee, foot) are then bent so that their ends reach the goals.
// This file holds no entity types: the client builds the same code.
#include <vector>

#include "brodel1/math/mathlib.h"

struct StudioHdr;
struct StudioIKChain;
struct BonesDoneBits;

enum
{
	IK_SELF = 1,
	IK_WORLD = 2,
	IK_GROUND = 3,
	IK_RELEASE = 4,
	IK_ATTACHMENT = 5,
	IK_UNLATCH = 6,
};

constexpr int IK_GOAL_SLOTS = 12;

// One rule (or lock record) at one cycle.
struct IKRuleInstance
{
	int type = 0;
	int chain = 0;
	int bone = -1;
	int slot = 0;
	float height = 0.0f, radius = 0.0f, floor = 0.0f;
	Vector pos;
	Quaternion q{0, 0, 0, 0};
	float start = 0.0f, peak = 0.0f, tail = 0.0f, end = 0.0f;
	float hold = 0.0f;
	float tailProgress = 0.0f;
	float weight = 0.0f;
	float ruleWeight = 0.0f;
	float holdWeight = 0.0f;
	const char* attachment = nullptr;
	Vector kneeDir, kneePos;
};

class CIKGoal
{
public:
	void SetPosition(const Vector& position) { idealPos = position; }
	void SetAngles(const QAngle& angles);
	void SetNormal(const Vector& normal);
	void SetPositionOnSlope(const Vector& position, const Vector& normal);
	bool IsActive() const { return weight > 0.0f; }
	// Nothing to lock onto: the goal bends no chain this frame.
	void SetFailed() { weight = 0.0f; }
	void ResetLatch();

	int chain = 0, type = 0;
	const char* attachment = nullptr;
	Vector estimatePos;
	Quaternion estimateQ{0, 0, 0, 0};
	Vector offsetPos;
	Quaternion offsetQ{0, 0, 0, 1};
	float latch = 0.0f;
	float release = 0.0f;
	float height = 0.0f, floor = 0.0f, radius = 0.0f;
	float weight = 0.0f;
	Vector idealPos;
	Quaternion idealQ{0, 0, 0, 1};
	Vector traceClosest, traceFarthest, traceLowest;
	bool needsLatch = false, isLatched = false;
	float latchInfluence = 0.0f;
	int lastFrame = -9999;
	Vector latchedPos;
	Quaternion latchedQ{0, 0, 0, 1};
	Vector deltaPos;
	Quaternion deltaQ{0, 0, 0, 1};
};

class CIKState
{
public:
	CIKState();

	void Init(const StudioHdr* header, const QAngle& angles, const Vector& origin, float time, int frameCounter,
			  int boneMask);
	// Init of a state kept for reuse as a short-lived one: it starts as a newly made state
	// would (no goals), keeping the room its arrays already have.
	void InitAsNew(const StudioHdr* header, const QAngle& angles, const Vector& origin, float time, int frameCounter,
				   int boneMask)
	{
		m_goals.clear();
		Init(header, angles, origin, time, frameCounter, boneMask);
	}
	void AddSequenceRules(int sequence, float cycle, const float poseParameters[], float weight);
	void UpdateGoals(Vector pos[], Quaternion q[], Matrix3x4 boneToWorld[], BonesDoneBits& computed);
	void SolveChains(Vector pos[], Quaternion q[], Matrix3x4 boneToWorld[], BonesDoneBits& computed);
	void RecordAutoplayLocks(Vector pos[], Quaternion q[]);
	void SolveAutoplayLocks(Vector pos[], Quaternion q[]);
	void RecordSequenceLocks(int sequence, Vector pos[], Quaternion q[]);
	void SolveSequenceLocks(int sequence, Vector pos[], Quaternion q[]);
	void ClearGoals();

	int GoalCount() const { return static_cast<int>(m_goals.size()); }
	CIKGoal& Goal(int i) { return m_goals[i]; }
	const StudioHdr* Header() const { return m_header; }
	float Time() const { return m_time; }
	int FrameCounter() const { return m_frameCounter; }
	const std::vector<IKRuleInstance>& ChainRules(int chain) const { return m_chainRules[chain]; }

private:
	// The model's lock i (automatic or of a sequence) recorded or solved on the pose.
	void RecordLock(int chain, Vector pos[], Quaternion q[]);
	void SolveLock(const IKRuleInstance& lock, float posWeight, float localQWeight, Vector pos[], Quaternion q[]);
	bool ChainFootSelected(int chain) const;

	std::vector<CIKGoal> m_goals;
	const StudioHdr* m_header = nullptr;
	std::vector<std::vector<IKRuleInstance>> m_chainRules;
	std::vector<IKRuleInstance> m_locks;
	// Where each chain's foot should go, gathered by one SolveChains.
	struct ChainResult
	{
		int goal = -1;
		Vector pos;
		Quaternion q{0, 0, 0, 1};
		float weight = 0.0f;
		bool selected = false;
	};
	std::vector<ChainResult> m_results;
	// The entity's placement, made into a matrix only when a chain or lock needs it: most
	// models have neither, and every bone set-up initialises a state.
	const Matrix3x4& RootTransform()
	{
		if (!m_bRootTransformBuilt)
		{
			AnglesToMatrixWithPosition(m_rootAngles, m_rootOrigin, m_rootTransform);
			m_bRootTransformBuilt = true;
		}
		return m_rootTransform;
	}
	QAngle m_rootAngles;
	Vector m_rootOrigin;
	bool m_bRootTransformBuilt = false;
	Matrix3x4 m_rootTransform;
	int m_frameCounter = -1;
	float m_time = -1.0f;
	int m_boneMask = 0;
};

// The ramp of a rule over its start, peak, tail and end at a cycle (smoothed).
float IKRuleRampWeight(float start, float peak, float tail, float end, float cycle);
// Rule n of the sequence at the cycle, blended over the sequence's corners; false when it cannot be evaluated.
bool StudioHdr_IKRuleAtCycle(const StudioHdr* header, int sequence, int rule, float cycle,
							 const float poseParameters[], IKRuleInstance& out);
// The number of rules the sequence's animations carry (those of its first corner).
int StudioHdr_IKRuleCount(const StudioHdr* header, int sequence);

bool SolveIKChain(const StudioHdr* header, int chain, const Vector& goal, Matrix3x4 boneToWorld[]);
bool SolveIKChainWithKnee(int hip, int knee, int foot, const Vector& goal, const Vector& kneePos, const Vector& kneeDir,
						  Matrix3x4 boneToWorld[]);
bool SolveIKChainFromPose(int hip, int knee, int foot, const Vector& goal, Matrix3x4 boneToWorld[]);
bool SolveTwoBoneKnee(float a, float b, const Vector& footVector, const Vector& kneeHint, Vector& kneeOut);
void AlignMatrixToDirection(Matrix3x4& matrix, const Vector& direction);
// The bone's local position and rotation from its world matrix and its parent's.
void LocalizeBoneFromWorld(const StudioHdr* header, int bone, const Matrix3x4 boneToWorld[],
						   const Matrix3x4& rootTransform, Vector& pos, Quaternion& q);

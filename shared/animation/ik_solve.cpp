// Bending the three-bone chains (hip, knee, foot) so that their feet reach the
// goals, and the locks that pull a limb's end back to where it was recorded.
#include <cmath>

#include "brodel1/studio/studio.h"
#include "shared/animation/bone_ik.h"
#include "shared/animation/bone_setup.h"

using namespace studio;

namespace
{
// Scratch matrices of the lock steps, which are not reentrant.
Matrix3x4 g_lockMatrices[STUDIO_MAX_BONES];

Vector Translation(const Matrix3x4& m)
{
	Vector v;
	MatrixGetColumn(m, 3, v);
	return v;
}

// Only the first three links count, and longer chains are accepted. The indices may be used only
// after a true result: on failure they can be unset or out of range.
bool ChainBones(const StudioHdr* header, int chain, int& hip, int& knee, int& foot)
{
	const StudioIKChain* desc = StudioHeader_IKChain(header, chain);
	if (!desc || StudioIKChain_LinkCount(desc) < 3)
		return false;
	int count = StudioHeader_BoneCount(header);
	hip = StudioIKChain_LinkBone(desc, 0);
	knee = StudioIKChain_LinkBone(desc, 1);
	foot = StudioIKChain_LinkBone(desc, 2);
	return hip >= 0 && hip < count && knee >= 0 && knee < count && foot >= 0 && foot < count;
}

// Compares exactly, because an all-zero knee direction means the chain gives none; even a tiny
// vector counts as a direction.
bool IsZero(const Vector& v) { return v.x == 0.0f && v.y == 0.0f && v.z == 0.0f; }

// A t of 0 leaves the pose alone and 1 puts it on the goal; repeated calls each start from where
// the last one ended.
void MoveToward(Vector& pos, Quaternion& q, const Vector& goalPos, const Quaternion& goalQ, float t)
{
	pos = pos * (1.0f - t) + goalPos * t;
	QuaternionSlerp(q, goalQ, t, q);
}

// A matrix from a rotation and position by way of Euler angles.
void EulerMatrix(const Quaternion& q, const Vector& pos, Matrix3x4& out)
{
	RadianEuler angles;
	QuaternionToRadianEuler(q, angles);
	RadianEulerToMatrixWithPosition(angles, pos, out);
}
} // namespace

// Works relative to the hip: a is the hip-knee length, b the knee-foot length, and kneeHint picks
// the side to bend to. The knee lies p along the line to the foot and q off it. With a = b = 5 and
// a foot 8 away, p is 4 and q is 3.
bool SolveTwoBoneKnee(float a, float b, const Vector& footVector, const Vector& kneeHint, Vector& kneeOut)
{
	float r = footVector.Length();
	// A foot on the hip gives no direction to bend in.
	if (r == 0.0f)
		return false;
	Vector x = footVector / r;
	// Removing the hint's part along the foot line leaves the bend direction, so the hint must lie
	// off that line.
	Vector y = kneeHint - x * kneeHint.Dot(x);
	NormalizeVector(y);
	// Follows from a² = p² + q² and b² = (r - p)² + q², solved for p.
	float p = (r + (a * a - b * b) / r) * 0.5f;
	float square = a * a - p * p;
	// Out of reach the square is negative, as with a = b = 5 and r = 12, where it is 25 - 36.
	// Clamping keeps the root defined and puts the knee on the line.
	float q = square > 0.0f ? std::sqrt(square) : 0.0f;
	kneeOut = x * p + y * q;
	// True only when both bones are longer than their share of the line, so a fully straight leg
	// is refused too. kneeOut has been written by then either way.
	return p > r - b && a > p;
}

// Column 0 takes the direction, and the old column 2 decides the twist around it, so the bone
// turns without spinning. Column 2 is then rebuilt to be perpendicular to both. The direction must
// not be zero or parallel to the old column 2; the position column is untouched.
void AlignMatrixToDirection(Matrix3x4& matrix, const Vector& direction)
{
	Vector column0 = direction, column2;
	NormalizeVector(column0);
	MatrixGetColumn(matrix, 2, column2);
	Vector column1 = CrossProduct(column2, column0);
	NormalizeVector(column1);
	column2 = CrossProduct(column0, column1);
	MatrixSetColumn(column0, 0, matrix);
	MatrixSetColumn(column1, 1, matrix);
	MatrixSetColumn(column2, 2, matrix);
}

// Takes the bone lengths from the present matrices, which must already be built for all three
// bones. On failure no matrix has changed. On success the foot has only been moved; its rotation
// is left to the caller.
bool SolveIKChainWithKnee(int hip, int knee, int foot, const Vector& goal, const Vector& kneePos, const Vector& kneeDir,
						  Matrix3x4 boneToWorld[])
{
	Vector hipPos = Translation(boneToWorld[hip]);
	float l1 = (Translation(boneToWorld[knee]) - hipPos).Length();
	float l2 = (Translation(boneToWorld[foot]) - Translation(boneToWorld[knee])).Length();
	Vector footVector = goal - hipPos;
	float length = footVector.Length();
	// Pushes the hint far out along kneeDir so that the direction outweighs the knee's present
	// position: two bones of 10 and a goal 15 away move it 2000 units.
	Vector kneeHint = (kneePos - hipPos) + kneeDir * (100.0f * std::fmax(l1 + l2, length - std::fmin(l1, l2)));
	if (length > 0.0f)
	{
		// Keeps the foot strictly within reach, since the solver refuses a straight leg. With
		// bones of 20 and 20 a goal 50 away is pulled in to 39.992, so the foot may end short of
		// the goal.
		float longest = 0.9998f * (l1 + l2), shortest = 1.05f * std::fabs(l1 - l2);
		if (length > longest)
			footVector *= longest / length;
		else if (length < shortest)
			footVector *= shortest / length;
	}
	Vector kneeVector;
	if (!SolveTwoBoneKnee(l1, l2, footVector, kneeHint, kneeVector))
		return false;
	// Each bone's column 0 is turned toward the next joint. The hip keeps its position, and the
	// knee and foot are placed from it.
	AlignMatrixToDirection(boneToWorld[hip], kneeVector);
	AlignMatrixToDirection(boneToWorld[knee], footVector - kneeVector);
	MatrixSetColumn(hipPos + kneeVector, 3, boneToWorld[knee]);
	MatrixSetColumn(hipPos + footVector, 3, boneToWorld[foot]);
	return true;
}

bool SolveIKChainFromPose(int hip, int knee, int foot, const Vector& goal, Matrix3x4 boneToWorld[])
{
	Vector hipPos = Translation(boneToWorld[hip]), kneePos = Translation(boneToWorld[knee]);
	Vector footPos = Translation(boneToWorld[foot]);
	float a = (kneePos - hipPos).Length(), b = (footPos - kneePos).Length(), c = (footPos - hipPos).Length();
	// A straight leg (or a foot on the hip) says nothing about which way the knee bends.
	if (c == 0.0f || c > 0.9998f * (a + b))
		return false;
	// Subtracts the point at thigh length along the hip-foot line, leaving a vector toward the
	// bend. With the hip at (0, 0), knee at (4, 3) and foot at (8, 0), a is 5, the point is (5, 0)
	// and the direction (-1, 3).
	Vector kneeDir = (kneePos - hipPos) - (footPos - hipPos) * (a / c);
	NormalizeVector(kneeDir);
	return SolveIKChainWithKnee(hip, knee, foot, goal, kneePos, kneeDir, boneToWorld);
}

// Prefers the chain's own knee direction, held in the hip bone's space and so turned to world by
// the hip matrix, and falls back on the bend in the present pose. The matrices of the three bones
// must be built before the call.
bool SolveIKChain(const StudioHdr* header, int chain, const Vector& goal, Matrix3x4 boneToWorld[])
{
	int hip, knee, foot;
	if (!ChainBones(header, chain, hip, knee, foot))
		return false;
	Vector kneeDir = StudioIKChain_KneeDir(StudioHeader_IKChain(header, chain), 0);
	if (IsZero(kneeDir))
		return SolveIKChainFromPose(hip, knee, foot, goal, boneToWorld);
	Vector worldDir;
	MatrixRotateVector(kneeDir, boneToWorld[hip], worldDir);
	return SolveIKChainWithKnee(hip, knee, foot, goal, Translation(boneToWorld[knee]), worldDir, boneToWorld);
}

// Expresses a world matrix relative to its parent, so the parent's matrix must be final first. A
// parent that does not come before the bone counts as none, and the root transform is used. The
// inverse holds only for matrices without scale.
void LocalizeBoneFromWorld(const StudioHdr* header, int bone, const Matrix3x4 boneToWorld[],
						   const Matrix3x4& rootTransform, Vector& pos, Quaternion& q)
{
	int parent = StudioBone_Parent(StudioHeader_Bone(header, bone));
	Matrix3x4 parentInverse, local;
	MatrixInvertRigid(parent >= 0 && parent < bone ? boneToWorld[parent] : rootTransform, parentInverse);
	ConcatTransforms(parentInverse, boneToWorld[bone], local);
	MatrixToQuaternionPosition(local, q, pos);
}

// Runs in four passes: take each selected foot from the pose, blend it through the chain's rules,
// blend it toward the goals, then bend the legs. No leg is bent before the last pass, so rules and
// goals work from the unsolved pose.
void CIKState::SolveChains(Vector pos[], Quaternion q[], Matrix3x4 boneToWorld[], BonesDoneBits& computed)
{
	int chainCount = static_cast<int>(m_chainRules.size());
	m_results.assign(m_chainRules.size(), ChainResult());
	std::vector<ChainResult>& results = m_results;
	for (int c = 0; c < chainCount; ++c)
	{
		int hip, knee, foot;
		if (!ChainFootSelected(c) || !ChainBones(m_header, c, hip, knee, foot))
			continue;
		BuildBoneChainToWorld(m_header, RootTransform(), pos, q, foot, boneToWorld, computed);
		MatrixToQuaternionPosition(boneToWorld[foot], results[c].q, results[c].pos);
		results[c].selected = true;
	}
	for (int c = 0; c < chainCount; ++c)
	{
		int hip, knee, foot;
		if (!results[c].selected || !ChainBones(m_header, c, hip, knee, foot))
			continue;
		ChainResult& result = results[c];
		// Rules apply in order, each moving the foot from where the one before left it.
		for (const IKRuleInstance& rule : m_chainRules[c])
		{
			result.goal = -1;
			float w = rule.weight * rule.ruleWeight;
			if (rule.type == IK_SELF)
			{
				Matrix3x4 frame, ruleMatrix, goal;
				if (rule.bone != -1)
					BuildBoneChainToWorld(m_header, RootTransform(), pos, q, rule.bone, boneToWorld, computed);
				QuaternionToMatrixWithPosition(rule.q, rule.pos, ruleMatrix);
				// A rule without a bone (-1) is placed relative to the root transform.
				frame = rule.bone != -1 ? boneToWorld[rule.bone] : RootTransform();
				ConcatTransforms(frame, ruleMatrix, goal);
				Vector goalPos;
				Quaternion goalQ;
				MatrixToQuaternionPosition(goal, goalQ, goalPos);
				// Weights combine without passing 1 as long as each lies between 0 and 1: 0.5
				// followed by 0.5 gives 0.75.
				result.weight = w + (1.0f - w) * result.weight;
				MoveToward(result.pos, result.q, goalPos, goalQ, w);
			}
			else if (rule.type == IK_RELEASE)
			{
				if (rule.bone != -1)
					BuildBoneChainToWorld(m_header, RootTransform(), pos, q, rule.bone, boneToWorld, computed);
				// The foot matrix still holds the animated pose here, so a release draws the
				// target back toward it. The chain's weight is not raised.
				Vector footPos;
				Quaternion footQ;
				MatrixToQuaternionPosition(boneToWorld[foot], footQ, footPos);
				MoveToward(result.pos, result.q, footPos, footQ, w);
			}
		}
	}
	for (int i = 0; i < GoalCount(); ++i)
	{
		CIKGoal& goal = m_goals[i];
		if (goal.weight > 0.0f && goal.chain >= 0 && goal.chain < chainCount && results[goal.chain].selected)
		{
			Matrix3x4 ideal, estimate, frame;
			EulerMatrix(goal.idealQ, goal.idealPos, ideal);
			EulerMatrix(goal.estimateQ, goal.estimatePos, estimate);
			// The estimate is held relative to the ideal, so their product is the frame to reach.
			ConcatTransforms(ideal, estimate, frame);
			Vector framePos;
			Quaternion frameQ;
			MatrixToQuaternionPosition(frame, frameQ, framePos);
			ChainResult& result = results[goal.chain];
			// A goal replaces the weight the rules built up. When several goals name one chain,
			// their moves add up in order but the last sets the weight and index.
			result.weight = goal.weight;
			result.goal = i;
			MoveToward(result.pos, result.q, framePos, frameQ, goal.weight);
		}
		// Latching does not depend on the goal's weight or on its chain being selected.
		if (goal.needsLatch)
		{
			goal.latchedPos = goal.idealPos;
			goal.latchedQ = goal.idealQ;
			goal.isLatched = true;
		}
	}
	for (int c = 0; c < chainCount; ++c)
	{
		int hip, knee, foot;
		if (results[c].weight <= 0.0f || !ChainBones(m_header, c, hip, knee, foot))
			continue;
		if (SolveIKChain(m_header, c, results[c].pos, boneToWorld))
		{
			// The solver only moved the foot, so the blended rotation is set here at the position
			// really reached, which can be short of the goal.
			QuaternionToMatrixWithPosition(results[c].q, Translation(boneToWorld[foot]), boneToWorld[foot]);
			// All three world matrices are final by now, so each bone can be localized against its
			// solved parent.
			for (int bone : {foot, knee, hip})
				LocalizeBoneFromWorld(m_header, bone, boneToWorld, RootTransform(), pos[bone], q[bone]);
		}
		else if (results[c].goal >= 0)
		{
			// The pose stays as it was when the leg cannot be solved. The goal's offset shrinks by
			// a fifth each time, so repeated failures leave 0.8, then 0.64 of it.
			CIKGoal& goal = m_goals[results[c].goal];
			goal.deltaPos *= 0.8f;
			QuaternionScale(goal.deltaQ, 0.8f, goal.deltaQ);
		}
	}
}

// --- locks --------------------------------------------------------------------------------------------

void CIKState::RecordLock(int chain, Vector pos[], Quaternion q[])
{
	// An entry is added even when the chain cannot be recorded, because solving pairs lock i with
	// m_locks[i] and a gap would shift the ones after it.
	m_locks.push_back(IKRuleInstance());
	IKRuleInstance& lock = m_locks.back();
	int hip, knee, foot;
	if (!ChainFootSelected(chain) || !ChainBones(m_header, chain, hip, knee, foot))
		return;
	lock.chain = chain;
	// Starts empty so that the scratch matrices are built from this pose and not left over from an
	// earlier lock.
	BonesDoneBits computed;
	BuildBoneChainToWorld(m_header, RootTransform(), pos, q, foot, g_lockMatrices, computed);
	MatrixToQuaternionPosition(g_lockMatrices[foot], lock.q, lock.pos);
	Vector kneeDir = StudioIKChain_KneeDir(StudioHeader_IKChain(m_header, chain), 0);
	// Without a direction lock.kneeDir is not written here, and SolveLock lets SolveIKChain choose
	// the bend.
	if (!IsZero(kneeDir))
	{
		MatrixRotateVector(kneeDir, g_lockMatrices[hip], lock.kneeDir);
		lock.kneePos = Translation(g_lockMatrices[knee]);
	}
	lock.weight = 1.0f; // recorded
}

void CIKState::SolveLock(const IKRuleInstance& lock, float posWeight, float localQWeight, Vector pos[], Quaternion q[])
{
	int hip, knee, foot;
	if (lock.weight == 0.0f || !ChainBones(m_header, lock.chain, hip, knee, foot))
		return;
	BonesDoneBits computed;
	BuildBoneChainToWorld(m_header, RootTransform(), pos, q, foot, g_lockMatrices, computed);
	// A posWeight of 1 pulls the foot to its recorded place, 0 leaves it where the present pose
	// has it.
	Vector target = lock.pos * posWeight + Translation(g_lockMatrices[foot]) * (1.0f - posWeight);
	if (!IsZero(lock.kneeDir))
		SolveIKChainWithKnee(hip, knee, foot, target, lock.kneePos, lock.kneeDir, g_lockMatrices);
	else
		SolveIKChain(m_header, lock.chain, target, g_lockMatrices);
	QuaternionToMatrixWithPosition(lock.q, Translation(g_lockMatrices[foot]), g_lockMatrices[foot]);
	// Kept because the next call overwrites q[foot]. A localQWeight of 1 then restores this local
	// rotation, while 0 keeps the recorded world rotation.
	Quaternion before = q[foot];
	LocalizeBoneFromWorld(m_header, foot, g_lockMatrices, RootTransform(), pos[foot], q[foot]);
	QuaternionSlerp(q[foot], before, localQWeight, q[foot]);
	LocalizeBoneFromWorld(m_header, knee, g_lockMatrices, RootTransform(), pos[knee], q[knee]);
	LocalizeBoneFromWorld(m_header, hip, g_lockMatrices, RootTransform(), pos[hip], q[hip]);
}

// Solving counts from the front of m_locks, so the list must be empty when recording starts.
void CIKState::RecordAutoplayLocks(Vector pos[], Quaternion q[])
{
	for (int i = 0; i < StudioHeader_IKAutoplayLockCount(m_header); ++i)
		RecordLock(StudioIKLock_Chain(StudioHeader_GetIKAutoplayLock(m_header, i)), pos, q);
}

void CIKState::SolveAutoplayLocks(Vector pos[], Quaternion q[])
{
	// The second bound makes solving without a recording do nothing.
	for (int i = 0; i < StudioHeader_IKAutoplayLockCount(m_header) && i < static_cast<int>(m_locks.size()); ++i)
	{
		const StudioIKLock* lock = StudioHeader_GetIKAutoplayLock(m_header, i);
		SolveLock(m_locks[i], StudioIKLock_PosWeight(lock), StudioIKLock_LocalQWeight(lock), pos, q);
	}
}

void CIKState::RecordSequenceLocks(int sequence, Vector pos[], Quaternion q[])
{
	const StudioSeqDesc* desc = StudioHeader_GetSequenceDesc(m_header, sequence);
	// A sequence the header does not give records nothing, as the null test is part of the loop
	// condition.
	for (int i = 0; desc && i < StudioSeq_IKLockCount(desc); ++i)
		RecordLock(StudioIKLock_Chain(StudioSeq_IKLock(desc, i)), pos, q);
}

void CIKState::SolveSequenceLocks(int sequence, Vector pos[], Quaternion q[])
{
	const StudioSeqDesc* desc = StudioHeader_GetSequenceDesc(m_header, sequence);
	// Locks are solved in the order they were recorded, each from the pose the previous one left
	// in pos and q.
	for (int i = 0; desc && i < StudioSeq_IKLockCount(desc) && i < static_cast<int>(m_locks.size()); ++i)
	{
		const StudioIKLock* lock = StudioSeq_IKLock(desc, i);
		SolveLock(m_locks[i], StudioIKLock_PosWeight(lock), StudioIKLock_LocalQWeight(lock), pos, q);
	}
}

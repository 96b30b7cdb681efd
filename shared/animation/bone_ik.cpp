// Inverse-kinematics rules and goals: rules are evaluated at the cycle of each
// accumulated sequence and gathered per chain; the goals they drive persist per
// slot and latch, so that a planted foot stays where it was planted.
#include <cmath>

#include "brodel1/studio/studio.h"
#include "shared/animation/bone_ik.h"
#include "shared/animation/bone_setup.h"

using namespace studio;

namespace
{
const Quaternion kIdentity(0, 0, 0, 1);

float Clamp01(float v) { return v < 0.0f ? 0.0f : (v > 1.0f ? 1.0f : v); }

// The position and rotation an animation's rule carries at a cycle (its error
// data); false when the rule has none or the frame lies outside its table.
bool RuleErrorAt(const StudioAnimDesc* anim, const StudioIKRule* rule, float cycle, float start, float end,
				 Vector& pos, Quaternion& q)
{
	// Frame 0 sits at cycle 0 and the last frame at cycle 1, so 31 frames at cycle 0.25 give p
	// 7.5: frame 7 with fraction 0.5.
	int frames = StudioAnim_FrameCount(anim);
	float p = frames < 2 ? 0.0f : static_cast<float>(frames - 1) * cycle;
	int frame = static_cast<int>(p);
	float fraction = p - static_cast<float>(frame);
	// A rule whose end passes 1 runs on into the next cycle, and a cycle before its start lies in
	// that second part. With 31 frames, start 0.8, end 1.2 and cycle 0.1, frame 3 becomes 33,
	// counted on from the first pass.
	if (end > 1.0f && cycle < start)
		frame += frames - 1;
	if (const unsigned char* table = StudioIKRule_ErrorTable(rule))
	{
		int entries = frames - StudioIKRule_FirstFrame(rule);
		int entry = frame - StudioIKRule_FirstFrame(rule);
		if (entry < 0 || entry >= entries)
			return false;
		const unsigned char* e0 = table + entry * kIKErrorSize;
		pos = ReadVector(e0, 0);
		q = ReadQuaternion(e0, 12);
		// The last entry has no successor to read, so it is returned as it stands, as is a frame
		// hit almost exactly.
		if (fraction >= 0.001f && entry + 1 < entries)
		{
			const unsigned char* e1 = e0 + kIKErrorSize;
			pos = pos * (1.0f - fraction) + ReadVector(e1, 0) * fraction;
			QuaternionBlend(q, ReadQuaternion(e1, 12), fraction, q);
		}
		return true;
	}
	if (const unsigned char* block = StudioIKRule_Compressed(rule))
	{
		// The offsets count from the block's start: three position axes, then three angles. Zero
		// or a negative offset marks an axis without a stream, which DecodeAnimValue turns into
		// zeros.
		auto stream = [&](int k)
		{
			int16_t offset = ReadShort(block, kIKCompressedOffsets + 2 * k);
			return offset > 0 ? block + offset : nullptr;
		};
		RadianEuler a1, a2;
		for (int axis = 0; axis < 3; ++axis)
		{
			float v1, v2;
			DecodeAnimValue(frame, stream(axis), ReadFloat(block, kIKCompressedScales + 4 * axis), v1, v2);
			pos[axis] = v1 * (1.0f - fraction) + v2 * fraction;
			// The angles of the two frames are kept apart, because they are blended as quaternions
			// below and not per axis as the position is.
			DecodeAnimValue(frame, stream(3 + axis), ReadFloat(block, kIKCompressedScales + 4 * (3 + axis)), v1, v2);
			a1[axis] = v1;
			a2[axis] = v2;
		}
		RadianEulerToQuaternion(a1, q);
		// Equal angles at both frames need no second conversion and no blend.
		if (a1.x != a2.x || a1.y != a2.y || a1.z != a2.z)
		{
			Quaternion q2;
			RadianEulerToQuaternion(a2, q2);
			QuaternionBlend(q, q2, fraction, q);
		}
		return true;
	}
	return false;
}

const StudioAnimDesc* CornerAnim(const StudioHdr* header, int animation)
{
	return StudioHeader_GetAnimDesc(header, animation);
}
} // namespace

// The linear ramp t is smoothed by 3t^2 - 2t^3, so it starts and stops without a jerk: start 0.2,
// peak 0.4 and cycle 0.25 give t 0.25 and weight 0.156. No division here can be by zero, since a
// branch is entered only when its own span is longer than nothing.
float IKRuleRampWeight(float start, float peak, float tail, float end, float cycle)
{
	// A window of 0.9 to 1.2 also covers the start of the next cycle: cycle 0.1 is tested as 1.1.
	if (end > 1.0f && cycle < start)
		cycle += 1.0f;
	float t;
	if (cycle < start)
		return 0.0f;
	if (cycle < peak)
		t = (cycle - start) / (peak - start);
	else if (cycle < tail)
		t = 1.0f;
	else if (cycle < end)
		t = 1.0f - (cycle - tail) / (end - tail);
	else
		return 0.0f;
	return 3.0f * t * t - 2.0f * t * t * t;
}

int StudioHdr_IKRuleCount(const StudioHdr* header, int sequence)
{
	const StudioSeqDesc* desc = StudioHeader_GetSequenceDesc(header, sequence);
	if (!desc)
		return 0;
	const StudioAnimDesc* anim =
		CornerAnim(header, StudioHeader_MapAnimIndex(header, sequence, StudioSeq_AnimIndexAt(desc, 0, 0)));
	return anim ? StudioAnim_IKRuleCount(anim) : 0;
}

// Works in two passes: the corners' times are blended first, since the ramp weight and the wrap
// depend on the blended window, and only a rule with some weight has its error data decoded. On
// false, out may be partly filled and must not be used.
bool StudioHdr_IKRuleAtCycle(const StudioHdr* header, int sequence, int rule, float cycle,
							 const float poseParameters[], IKRuleInstance& out)
{
	out = IKRuleInstance();
	int animations[4];
	float weights[4];
	StudioHdr_SequenceBlendCorners(header, sequence, poseParameters, animations, weights);
	const StudioAnimDesc* first = CornerAnim(header, animations[0]);
	// Rules are matched between corners by index alone, so each corner with weight must carry as
	// many rules as corner 0; otherwise the rule cannot be evaluated.
	int count = first ? StudioAnim_IKRuleCount(first) : 0;

	const StudioIKRule* rules[4] = {};
	float firstStart = 0.0f;
	bool haveFirst = false;
	for (int i = 0; i < 4; ++i)
	{
		// A skipped corner leaves its entry in rules null, which the second pass skips in turn.
		if (weights[i] == 0.0f)
			continue;
		const StudioAnimDesc* anim = CornerAnim(header, animations[i]);
		if (!anim || rule >= StudioAnim_IKRuleCount(anim) || StudioAnim_IKRuleCount(anim) != count || rule < 0)
			return false;
		rules[i] = StudioAnim_IKRule(anim, rule);
		float shift = 0.0f;
		// Starts are compared with the first weighted corner's, and one more than half a cycle
		// away is moved by a whole cycle. Starts of 0.9 and 0.1 at equal weights thus blend as 0.9
		// and 1.1 to 1.0, not to 0.5 on the far side of the cycle.
		if (!haveFirst)
		{
			haveFirst = true;
			firstStart = StudioIKRule_Start(rules[i]);
		}
		else if (StudioIKRule_Start(rules[i]) - firstStart > 0.5f)
		{
			shift = -1.0f;
		}
		else if (firstStart - StudioIKRule_Start(rules[i]) > 0.5f)
		{
			shift = 1.0f;
		}
		out.start += weights[i] * (StudioIKRule_Start(rules[i]) + shift);
		out.peak += weights[i] * (StudioIKRule_Peak(rules[i]) + shift);
		out.tail += weights[i] * (StudioIKRule_Tail(rules[i]) + shift);
		out.end += weights[i] * (StudioIKRule_End(rules[i]) + shift);
	}
	if (!haveFirst)
		return false;
	// The shifts above can carry the blended start out of 0..1. All four times move together, so
	// the window keeps its length: a start of -0.05 becomes 0.95.
	if (out.start > 1.0f || out.start < 0.0f)
	{
		float shift = out.start > 1.0f ? -1.0f : 1.0f;
		out.start += shift;
		out.peak += shift;
		out.tail += shift;
		out.end += shift;
	}
	out.weight = IKRuleRampWeight(out.start, out.peak, out.tail, out.end, cycle);
	if (out.weight == 0.0f)
		return false;
	// The same wrap as in IKRuleRampWeight, so that hold and tail progress are measured on the
	// same time line as the weight.
	float shifted = out.end > 1.0f && cycle < out.start ? cycle + 1.0f : cycle;
	// The hold lasts from the peak to the end, fade-out included; holdWeight below then falls with
	// the ramp.
	out.hold = out.peak <= shifted && shifted < out.end ? 1.0f : 0.0f;

	for (int i = 0; i < 4; ++i)
	{
		if (!rules[i])
			continue;
		const StudioIKRule* r = rules[i];
		float w = weights[i];
		// Numbers that cannot be blended come from the last weighted corner; heights, radii and
		// positions are weighted sums.
		out.chain = StudioIKRule_Chain(r);
		out.bone = StudioIKRule_Bone(r);
		out.type = StudioIKRule_Type(r);
		out.slot = StudioIKRule_Slot(r);
		out.height += w * StudioIKRule_Height(r);
		out.floor += w * StudioIKRule_Floor(r);
		out.radius += w * StudioIKRule_Radius(r);
		// Runs from 0 at the tail to 1 at the end: tail 0.6, end 0.8 and cycle 0.65 give 0.25,
		// each corner adding its share.
		if (out.tail < shifted && shifted < out.end)
			out.tailProgress += w * (shifted - out.tail) / (out.end - out.tail);
		if (out.type == IK_SELF || out.type == IK_WORLD || out.type == IK_GROUND || out.type == IK_ATTACHMENT)
		{
			Vector pos;
			Quaternion q;
			// The cycle goes in unshifted, because RuleErrorAt does its own wrap from start and
			// end.
			if (RuleErrorAt(CornerAnim(header, animations[i]), r, cycle, out.start, out.end, pos, q))
			{
				out.pos += pos * w;
				// q and -q are the same rotation but would cancel in a sum, so each is first put
				// in the hemisphere of what has been gathered.
				QuaternionAlign(out.q, q, q);
				for (int k = 0; k < 4; ++k)
					out.q[k] += w * q[k];
			}
		}
		if (out.type == IK_ATTACHMENT)
			out.attachment = StudioIKRule_Attachment(r);
	}
	out.holdWeight = out.hold * out.weight;
	if (out.bone != -1)
	{
		// The rule numbers bones as its sequence does; callers index the header's bones, so a bone
		// without a counterpart there fails the rule. -1 means no bone and passes through.
		out.bone = StudioHeader_SequenceBoneToRoot(header, sequence, out.bone);
		if (out.bone < 0 || out.bone >= StudioHeader_BoneCount(header))
			return false;
	}
	QuaternionNormalize(out.q);
	return true;
}

// --- goals --------------------------------------------------------------------------------------------

void CIKGoal::SetAngles(const QAngle& angles) { AnglesToQuaternion(angles, idealQ); }

// Turns idealQ so that its third axis is the normal, taking the heading from the old second axis.
// The normal must not be parallel to that axis, or the cross product is zero. idealPos is left
// alone.
void CIKGoal::SetNormal(const Vector& normal)
{
	Matrix3x4 m;
	QuaternionToMatrix(idealQ, m);
	Vector column1;
	MatrixGetColumn(m, 1, column1);
	Vector column0 = CrossProduct(column1, normal);
	column1 = CrossProduct(normal, column0);
	MatrixSetColumn(column0, 0, m);
	MatrixSetColumn(column1, 1, m);
	MatrixSetColumn(normal, 2, m);
	Vector unused;
	MatrixToQuaternionPosition(m, idealQ, unused);
}

void CIKGoal::SetPositionOnSlope(const Vector& position, const Vector& normal)
{
	idealPos = position;
	if (normal.z <= 0.9999f)
	{
		// The drop is radius times the tangent of the slope: normal.z 0.8 and radius 4 give 4 *
		// 0.6 / 0.8 = 3. Past about 45 degrees it stays at one radius, as the tangent would grow
		// without bound. The normal must be of unit length.
		if (normal.z > 0.707f)
			idealPos.z -= radius * std::sqrt(1.0f - normal.z * normal.z) / normal.z;
		else
			idealPos.z -= radius;
	}
}

void CIKGoal::ResetLatch()
{
	// offsetPos and offsetQ are the animated placement from the last UpdateGoals, so the latch
	// restarts from there with no correction carried over. Weight 0 keeps the goal inactive until
	// UpdateGoals gives it weight again.
	latchedPos = offsetPos;
	latchedQ = offsetQ;
	deltaPos = Vector(0, 0, 0);
	deltaQ = kIdentity;
	latch = 0.0f;
	weight = 0.0f;
}

// --- the state ----------------------------------------------------------------------------------------

CIKState::CIKState() { m_goals.reserve(IK_GOAL_SLOTS); }

// Must run before rules are added for a frame. The goals are deliberately not touched, since their
// latches have to survive from one frame to the next.
void CIKState::Init(const StudioHdr* header, const QAngle& angles, const Vector& origin, float time, int frameCounter,
					int boneMask)
{
	m_header = header;
	m_time = time;
	m_frameCounter = frameCounter;
	m_boneMask = boneMask;
	m_chainRules.resize(static_cast<size_t>(StudioHeader_IKChainCount(header)));
	// Clearing keeps each list's storage, so a reused state need not allocate again.
	for (auto& rules : m_chainRules)
		rules.clear();
	m_locks.clear();
	m_rootAngles = angles;
	m_rootOrigin = origin;
	m_bRootTransformBuilt = false;
}

void CIKState::ClearGoals()
{
	// A frame this far back is never consecutive, so the next UpdateGoals drops the latch; the
	// other fields stay until then.
	for (CIKGoal& goal : m_goals)
		goal.lastFrame = -9999;
}

bool CIKState::ChainFootSelected(int chain) const
{
	const StudioIKChain* desc = StudioHeader_IKChain(m_header, chain);
	// The third link is the foot; a chain without hip, knee and foot cannot be bent and is not
	// selected.
	if (!desc || StudioIKChain_LinkCount(desc) < 3)
		return false;
	const StudioBone* foot = StudioHeader_Bone(m_header, StudioIKChain_LinkBone(desc, 2));
	return foot && (StudioBone_Flags(foot) & m_boneMask);
}

// Call it once for each sequence in the order they are accumulated: later rules blend over, or
// replace, those already gathered for their chain.
void CIKState::AddSequenceRules(int sequence, float cycle, const float poseParameters[], float weight)
{
	int count = StudioHdr_IKRuleCount(m_header, sequence);
	if (count <= 0)
		return;
	weight = Clamp01(weight);
	cycle = StudioHdr_PoseCycle(m_header, sequence, cycle, poseParameters, m_time);
	for (int n = 0; n < count; ++n)
	{
		IKRuleInstance rule;
		if (!StudioHdr_IKRuleAtCycle(m_header, sequence, n, cycle, poseParameters, rule))
			continue;
		// Rules naming a slot or chain the model does not have are model faults: skipped.
		if (rule.slot < 0 || rule.slot >= IK_GOAL_SLOTS || rule.chain < 0 ||
			rule.chain >= static_cast<int>(m_chainRules.size()) || !ChainFootSelected(rule.chain))
			continue;
		if (rule.bone != -1 && !(StudioBone_Flags(StudioHeader_Bone(m_header, rule.bone)) & m_boneMask))
			continue;
		// All slots are made at once on the first usable rule, so a rule's slot indexes m_goals
		// directly and models without rules carry no goals.
		if (m_goals.empty())
		{
			m_goals.resize(IK_GOAL_SLOTS);
			ClearGoals();
		}
		rule.ruleWeight = weight;
		std::vector<IKRuleInstance>& rules = m_chainRules[rule.chain];
		// A rule at full strength hides what came before it on the chain, so the earlier ones are
		// dropped. An unlatch rule sets no position and therefore hides nothing. A full release
		// leaves nothing to drive, so it is not stored either.
		if (rule.ruleWeight * rule.weight > 0.999f && rule.type != IK_UNLATCH)
		{
			rules.clear();
			if (rule.type == IK_RELEASE)
				continue;
		}
		rules.push_back(rule);
	}
}

void CIKState::UpdateGoals(Vector pos[], Quaternion q[], Matrix3x4 boneToWorld[], BonesDoneBits& computed)
{
	for (CIKGoal& goal : m_goals)
	{
		// Only what the rules supply anew each frame is reset. isLatched, the latched placement,
		// the deltas, latchInfluence and lastFrame carry over, since they hold the planted foot.
		goal.weight = 0.0f;
		goal.latch = 1.0f;
		goal.release = 1.0f;
		goal.height = goal.floor = goal.radius = 0.0f;
		goal.estimatePos = Vector(0, 0, 0);
		goal.estimateQ = Quaternion(0, 0, 0, 0);
	}
	if (m_goals.empty())
		return;
	for (const auto& rules : m_chainRules)
	{
		for (const IKRuleInstance& rule : rules)
		{
			CIKGoal& goal = m_goals[rule.slot];
			switch (rule.type)
			{
			case IK_GROUND:
			case IK_ATTACHMENT:
				goal.chain = rule.chain;
				goal.type = rule.type;
				goal.attachment = rule.type == IK_ATTACHMENT ? rule.attachment : nullptr;
				// The first rule of a slot, or one at full weight, sets the goal outright;
				// blending with the zeros set above would pull it toward the origin.
				if (rule.ruleWeight == 1.0f || goal.weight == 0.0f)
				{
					goal.estimateQ = rule.q;
					goal.estimatePos = rule.pos;
					goal.height = rule.height;
					goal.floor = rule.floor;
					goal.radius = rule.radius;
					// Reaches exactly 1 only when the rule is fully ramped in, held and at full
					// sequence weight, which is what needsLatch asks for.
					goal.latch = rule.holdWeight * rule.ruleWeight;
					goal.release = rule.tailProgress;
					goal.weight = rule.weight * rule.ruleWeight;
				}
				else
				{
					float t = rule.ruleWeight;
					QuaternionSlerp(goal.estimateQ, rule.q, t, goal.estimateQ);
					goal.estimatePos = goal.estimatePos * (1.0f - t) + rule.pos * t;
					goal.height = goal.height * (1.0f - t) + rule.height * t;
					goal.floor = goal.floor * (1.0f - t) + rule.floor * t;
					goal.radius = goal.radius * (1.0f - t) + rule.radius * t;
					goal.release = goal.release * (1.0f - t) + rule.tailProgress * t;
					// With goal weight 0.8, rule weight 1 and t 0.5 the result is 0.4 + 0.5 = 0.9.
					goal.weight = goal.weight * (1.0f - t) + rule.weight * t;
					// A blended rule can loosen the latch but not tighten it.
					goal.latch = std::fmin(goal.latch, rule.holdWeight);
				}
				// A ground goal carries only its horizontal correction onward. Under a full latch
				// the delta is computed anew below, height included.
				if (rule.type == IK_GROUND)
					goal.deltaPos.z = 0.0f;
				break;
			case IK_RELEASE:
				// Before its peak the release loosens the latch by its ramp (0.3 allows at most
				// 0.7); from the peak on it breaks it. Unlike an unlatch rule it also takes weight
				// from the goal.
				goal.latch = rule.holdWeight > 0.0f ? 0.0f : std::fmin(goal.latch, 1.0f - rule.weight);
				goal.weight *= 1.0f - rule.ruleWeight * rule.weight;
				break;
			case IK_UNLATCH:
				goal.latch = rule.holdWeight > 0.0f ? 0.0f : std::fmin(goal.latch, 1.0f - rule.weight);
				break;
			default:
				break;
			}
		}
	}

	for (CIKGoal& goal : m_goals)
	{
		// A skipped goal keeps its old lastFrame, so one that misses a frame comes back unlatched.
		if (goal.weight <= 0.0f)
			continue;
		const StudioIKChain* chain = StudioHeader_IKChain(m_header, goal.chain);
		if (!chain || StudioIKChain_LinkCount(chain) < 3)
			continue;
		int hip = StudioIKChain_LinkBone(chain, 0), knee = StudioIKChain_LinkBone(chain, 1);
		int foot = StudioIKChain_LinkBone(chain, 2);
		// The foot's world matrix, and those of its parents, must be built before the columns
		// below are read.
		BuildBoneChainToWorld(m_header, RootTransform(), pos, q, foot, boneToWorld, computed);
		Vector hipPos, kneePos, footPos;
		MatrixGetColumn(boneToWorld[hip], 3, hipPos);
		MatrixGetColumn(boneToWorld[knee], 3, kneePos);
		MatrixGetColumn(boneToWorld[foot], 3, footPos);
		float a = (kneePos - hipPos).Length(), b = (footPos - kneePos).Length();

		// Goes round again with a weaker latch while a latched foot is out of reach; otherwise one
		// pass is enough.
		for (;;)
		{
			Matrix3x4 estimate, estimateInverse, offset;
			QuaternionToMatrixWithPosition(goal.estimateQ, goal.estimatePos, estimate);
			MatrixInvertRigid(estimate, estimateInverse);
			// offset is the placement that, composed with the rule's estimate, gives the animated
			// foot back: the spot the animation wants for the goal.
			ConcatTransforms(boneToWorld[foot], estimateInverse, offset);
			MatrixToQuaternionPosition(offset, goal.offsetQ, goal.offsetPos);
			goal.needsLatch = goal.latch == 1.0f;
			// Latching holds over consecutive frames only.
			if (m_frameCounter < 0 || goal.lastFrame < m_frameCounter - 1 || goal.lastFrame > m_frameCounter)
			{
				goal.isLatched = false;
				goal.latchInfluence = 0.0f;
			}
			goal.lastFrame = m_frameCounter;
			goal.idealPos = goal.offsetPos;
			goal.idealQ = goal.offsetQ;
			if (goal.isLatched)
			{
				float latch = goal.latch;
				if (latch == 1.0f)
				{
					Quaternion inverse, product;
					// The goal stays at the latched placement. Its distance from the animated one
					// is stored, so that a weaker latch can later fade it out without a jump.
					goal.deltaPos = goal.latchedPos - goal.idealPos;
					QuaternionScale(goal.idealQ, -1.0f, inverse);
					QuaternionMultiply(inverse, goal.latchedQ, product);
					QuaternionNormalize(product);
					goal.deltaQ = product;
					goal.idealPos = goal.latchedPos;
					goal.idealQ = goal.latchedQ;
				}
				else if (latch > 0.0f)
				{
					if (latch < goal.latchInfluence)
					{
						// The correction shrinks with the latch: from influence 1.0 to latch 0.6
						// the scale is 0.6. The test above ensures that the divisor is greater
						// than zero. A rising latch leaves the correction as it is.
						float scale = 1.0f - (goal.latchInfluence - latch) / goal.latchInfluence;
						goal.deltaPos = goal.deltaPos * scale;
						QuaternionScale(goal.deltaQ, scale, goal.deltaQ);
					}
					Quaternion scaled, product;
					goal.idealPos += goal.deltaPos;
					QuaternionScale(goal.deltaQ, 1.0f, scaled);
					QuaternionMultiply(goal.idealQ, scaled, product);
					QuaternionNormalize(product);
					goal.idealQ = product;
					// The latched placement follows the fading goal, so a latch that grows back to
					// 1 holds the foot where it is now.
					goal.latchedPos = goal.idealPos;
					goal.latchedQ = goal.idealQ;
				}
				else
				{
					goal.isLatched = false;
					goal.latchedPos = goal.idealPos;
					goal.latchedQ = goal.idealQ;
					goal.deltaPos = Vector(0, 0, 0);
					goal.deltaQ = kIdentity;
				}
				goal.latchInfluence = latch;
			}
			// A held foot the leg can no longer reach lets go, a fifth at a time.
			if (goal.isLatched && goal.latch > 0.2f)
			{
				float d = (footPos + goal.deltaPos - hipPos).Length();
				// The leg cannot fold shorter than |a - b|, and is let go once overstretched: with
				// a and b of 10, beyond about 21.05. The last test lets go of a foot turned more
				// than about 63 degrees from the animation.
				if (d < std::fabs(a - b) || a + b < 0.95f * d || 2.0f * std::fabs(goal.deltaQ.w) - 1.0f < 0.707f)
				{
					// The next pass takes the partial branch and scales the deltas down. It ends
					// because the latch is no longer tested at 0.2 or below: from 1 that takes at
					// most eight rounds.
					goal.latch *= 0.8f;
					continue;
				}
			}
			break;
		}
		// The trace points stay just inside what the leg can reach: with a 18 and b 16 they lie
		// 2.02 and 33.66 from the hip toward the goal, and traceLowest is 34 straight below the
		// hip.
		Vector toward = goal.idealPos - hipPos;
		NormalizeVector(toward);
		goal.traceClosest = hipPos + toward * (1.01f * std::fabs(a - b));
		goal.traceFarthest = hipPos + toward * (0.99f * (a + b));
		goal.traceLowest = hipPos - Vector(0, 0, a + b);
	}
}

/*
 * Drives one model through the animation code in the order an entity would: pose, layers,
 * controllers, inverse kinematics, then bone matrices. The queries on movement, events and
 * transitions follow for each sequence walked. The matrices left by that work feed the later
 * procedural bones, hitbox traces and bone cache. Nothing is returned or compared, so a bad access
 * shows only as a crash or a memory checker's report. Several arguments lie outside the ordinary
 * range on purpose, to reach wrapping, clamping and lookups of things a model may lack.
 */
#include "server/animation/modelwalk_test_util.h"

#include "brodel1/math/collision.h"
#include "brodel1/studio/studio.h"
#include "shared/animation/bone_cache.h"
#include "shared/animation/bone_ik.h"
#include "shared/animation/bone_setup.h"
#include "shared/animation/hitbox_trace.h"
#include "shared/animation/studio_queries.h"

void WalkModel(const StudioHdr* model)
{
	float poses[STUDIO_MAX_POSE_PARAMS] = {0.3f, 0.7f, 1.0f, 0.0f, 0.5f};
	const float controllers[STUDIO_MAX_BONE_CTRLS] = {0.5f, 1.0f, 0.0f, 0.25f};
	Vector pos[STUDIO_MAX_BONES];
	Quaternion q[STUDIO_MAX_BONES];
	Matrix3x4 bones[STUDIO_MAX_BONES];
	CIKState ik;
	int sequences = StudioHeader_SequenceCount(model);
	// At most six sequences are walked, which bounds the time spent on a mutated model that has
	// many.
	for (int s = 0; s < sequences && s < 6; ++s)
	{
		// 0.999 falls just short of the end of the cycle and 1.5 lies beyond it, so both the last
		// frames and the handling of an overlong cycle are reached.
		for (float cycle : {0.0f, 0.37f, 0.999f, 1.5f})
		{
			// Made anew for each cycle, so no bone counts as done because of an earlier pass.
			BonesDoneBits computed;
			// The state has to be initialised before the poses are accumulated, because the
			// sequences are given it to work with. Its goals are then updated before the chains
			// are solved.
			ik.Init(model, QAngle(0, 30, 0), Vector(1, 2, 3), cycle, s + 1, BONE_USED_BY_ANYTHING);
			InitBonePose(model, pos, q);
			AccumulateSequencePose(model, &ik, pos, q, s, cycle, poses, BONE_USED_BY_ANYTHING, 1.0f, cycle);
			AddAutoplaySequences(model, &ik, pos, q, poses, BONE_USED_BY_ANYTHING, cycle);
			ApplyBoneControllers(model, pos, q, controllers, BONE_USED_BY_ANYTHING);
			ik.UpdateGoals(pos, q, bones, computed);
			ik.SolveChains(pos, q, bones, computed);
			// Comes last because the controllers and the chain solving still change the local
			// positions and rotations it turns into matrices.
			BuildBoneToWorld(model, QAngle(0, 30, 0), Vector(1, 2, 3), pos, q, -1, bones, BONE_USED_BY_ANYTHING);
		}
		Vector delta, velocity;
		QAngle turn;
		StudioHdr_SequenceDuration(model, s, poses);
		StudioHdr_SequenceMaxFrame(model, s, poses);
		// The span runs from before the start of the cycle to two and a half cycles on, so it
		// crosses several loop boundaries.
		StudioHdr_SequenceMovement(model, s, -0.5f, 2.5f, poses, delta, turn);
		StudioHdr_SequenceVelocity(model, s, 0.6f, poses, velocity);
		StudioHdr_SequenceCycleAtDistance(model, s, poses, 12.0f);
		GetSequenceLinearMotion(model, s, poses, &delta);
		animevent_t event;
		// Each call returns the index to resume from, and 0 ends the search. The interval starts
		// at 0.9 and ends at 0.1, so it wraps past the end of the cycle. The guard stops the loop
		// after 1000 events if the index never comes back to 0.
		for (int index = 0, guard = 0;
			 (index = NextAnimationEvent(model, s, &event, 0.9f, 0.1f, index, 0.0f)) != 0 && guard < 1000; ++guard)
		{
		}
		int direction = 1;
		// The last sequence is paired with sequence 0, and a lone sequence with itself. The
		// remainder is never taken by zero, since the loop body runs only when there is a
		// sequence.
		StudioHdr_FindTransitionSequence(model, s, (s + 1) % sequences, &direction);
		SelectWeightedSequence(model, StudioHdr_GetSequenceActivity(model, s), s);
		ComputeSequenceBoneTransform(model, s, 3, 0, bones[0]);
		StudioHdr_SequenceKeyValues(model, s, nullptr);
	}
	for (int b = 0; b < StudioHeader_BoneCount(model); ++b)
		ComputeProceduralBone(model, b, bones);
	Matrix3x4* pointers[STUDIO_MAX_BONES];
	// Filled up to the limit rather than the model's bone count, so the traces below meet no null
	// pointer.
	for (int b = 0; b < STUDIO_MAX_BONES; ++b)
		pointers[b] = &bones[b];
	for (int set = 0; set < StudioHeader_HitboxSetCount(model); ++set)
	{
		Ray ray;
		ray.Init(Vector(-50, 0, 30), Vector(50, 0, 30));
		TraceResult trace;
		TraceToHitboxes(ray, model, StudioHeader_HitboxSet(model, set), pointers, ~0u, trace);
		ray.Init(Vector(-50, 0, 30), Vector(50, 0, 30), Vector(-2, -2, -2), Vector(2, 2, 2));
		TraceToHitboxes(ray, model, StudioHeader_HitboxSet(model, set), pointers, ~0u, trace);
	}
	bonecacheparams_t params;
	params.pStudioHdr = model;
	params.pBoneToWorld = bones;
	params.boneMask = BONE_USED_BY_HITBOX;
	BoneCache_Destroy(BoneCache_Create(params));
	int body = 0;
	for (int g = 0; g < StudioHdr_GetNumBodyGroups(model); ++g)
		StudioHdr_SetBodygroup(model, body, g, 1);
	for (int i = 0; i < StudioHeader_AttachmentCount(model); ++i)
		StudioHeader_AttachmentBone(model, i);
	float fraction = 0.0f;
	// Runs over the limits rather than the model's own counts, so controllers and pose parameters
	// the model does not define are asked for too.
	for (int i = 0; i < STUDIO_MAX_BONE_CTRLS; ++i)
		EncodeBoneControllerValue(model, i, 400.0f, fraction);
	for (int i = 0; i < STUDIO_MAX_POSE_PARAMS; ++i)
		EncodePoseParameterValue(model, i, -400.0f, fraction);
}

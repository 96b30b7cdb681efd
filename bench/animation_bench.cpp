// Bone setup of an animated entity and hitbox rays from its bone cache.
#include <benchmark/benchmark.h>

#include <cmath>
#include <string>
#include <vector>

#include "bench/bench_target.h"
#include "brodel1/math/collision.h"
#include "brodel1/studio/studio.h"
#include "platform/host/host_studiomodel.h"
#include "shared/animation/bone_cache.h"
#include "shared/animation/bone_setup.h"
#include "shared/animation/hitbox_trace.h"

namespace
{
using Model = CHostStudioModelBuilder;

// A 64-bone body: a spine of 16 with four limbs of 12, animated in four
// blend-corner animations and one automatic layer. As compiled models are,
// every bone turns and only the root moves; 'everyChannel' moves every bone too.
std::vector<unsigned char> BodyModel(bool everyChannel)
{
	Model model("models/bench.mdl");
	for (int i = 0; i < 64; ++i)
	{
		Model::Bone bone;
		bone.name = "bone" + std::to_string(i);
		// Bones 1 to 15 chain up the spine. Bones 16, 28, 40 and 52 leave remainder 4 and hang
		// from bone 15, each starting a limb; bone 17 hangs from 16, and so on to 63. A parent's
		// index is always below its child's.
		bone.parent = i == 0 ? -1 : (i < 16 ? i - 1 : (i % 12 == 4 ? 15 : i - 1));
		bone.position = Vector(4, 0, 0);
		model.m_bones.push_back(bone);
	}
	model.m_poseParameters = {{"aim_yaw", -45, 45, 0, 0}, {"aim_pitch", -45, 45, 0, 0}};
	for (int a = 0; a < 5; ++a)
	{
		Model::Animation anim;
		anim.name = "anim" + std::to_string(a);
		anim.frames = 30;
		for (int b = 0; b < 64; ++b)
		{
			Model::Track track;
			track.bone = b;
			for (int f = 0; f < anim.frames; ++f)
			{
				// The bone and animation numbers shift the phase, so no two bones or blend corners
				// share a curve.
				float t = 0.2f * std::sin(0.2f * f + 0.1f * b + a);
				// The fixed value equals the bone's rest position set above, so such a track adds
				// no movement.
				track.positions.push_back(b == 0 || everyChannel ? Vector(4 + t, t, -t) : Vector(4, 0, 0));
				track.rotations.push_back(RadianEuler(t, 0.5f * t, -t));
			}
			anim.tracks.push_back(track);
		}
		model.m_animations.push_back(anim);
	}
	Model::Sequence grid;
	grid.label = "grid";
	grid.flags = 0x1;
	grid.groupSize[0] = grid.groupSize[1] = 2;
	grid.blend = {0, 1, 2, 3};
	grid.paramIndex[0] = 0;
	grid.paramIndex[1] = 1;
	grid.paramStart[0] = grid.paramStart[1] = -45;
	grid.paramEnd[0] = grid.paramEnd[1] = 45;
	grid.autoLayers.push_back(Model::AutoLayer{1, 0, 0, 0, 0, 0});
	Model::Sequence layer;
	layer.label = "layer";
	layer.blend = {4};
	// The order matters: the benchmark plays sequence 0, which must be the grid, and the grid's
	// automatic layer refers to sequence 1.
	model.m_sequences = {grid, layer};
	return model.Build();
}

void BM_SetupBones64Bones4Corners1Layer(benchmark::State& state)
{
	BenchTarget(state, "time < 20 us");
	std::vector<unsigned char> image = BodyModel(state.range(0) != 0);
	// The header points into the image's bytes, so the vector must outlive every use of the model.
	const StudioHdr* model = reinterpret_cast<const StudioHdr*>(image.data());
	// Neither value lies on an edge of the grid, so all four corner animations carry weight.
	const float poses[STUDIO_MAX_POSE_PARAMS] = {0.4f, 0.6f};
	const float controllers[STUDIO_MAX_BONE_CTRLS] = {};
	static Vector pos[STUDIO_MAX_BONES];
	static Quaternion q[STUDIO_MAX_BONES];
	static Matrix3x4 bones[STUDIO_MAX_BONES];
	float cycle = 0.0f;
	for (auto _ : state)
	{
		// The animated entity's bone setup without inverse kinematics.
		InitBonePose(model, pos, q);
		// The world matrices are built from pos and q, so the sequence, the layers and the
		// controllers must all have been applied before that last step.
		AccumulateSequencePose(model, nullptr, pos, q, 0, cycle, poses, BONE_USED_BY_ANYTHING, 1.0f, 0.0f);
		AddAutoplaySequences(model, nullptr, pos, q, poses, BONE_USED_BY_ANYTHING, 0.0f);
		ApplyBoneControllers(model, pos, q, controllers, BONE_USED_BY_ANYTHING);
		BuildBoneToWorld(model, QAngle(0, 30, 0), Vector(10, 20, 0), pos, q, -1, bones, BONE_USED_BY_ANYTHING);
		benchmark::DoNotOptimize(bones[63]);
		// A step is well under half of one of the 30 frames, so rounds mostly sample between
		// frames. The cycle wraps after about 77 rounds and stays below 1.
		cycle += 0.013f;
		if (cycle >= 1.0f)
			cycle -= 1.0f;
	}
}
// Argument 0 moves only the root; 1 gives every bone a moving position track.
BENCHMARK(BM_SetupBones64Bones4Corners1Layer)->Arg(0)->Arg(1);

// 20 bones in a row, a hitbox on each; a ray crossing the set near its middle.
void BM_RayAgainst20HitboxesFromTheCache(benchmark::State& state)
{
	BenchTarget(state, "time < 1 us");
	Model model("models/hitboxes.mdl");
	Model::HitboxSet set{"default", {}};
	for (int i = 0; i < 20; ++i)
	{
		Model::Bone bone;
		bone.name = "b" + std::to_string(i);
		bone.parent = i - 1;
		// Each bone sits 6 units past its parent, so bone i stands at x = 6i and the 6-unit boxes
		// touch without gaps, from x = -3 to 117.
		bone.position = Vector(i == 0 ? 0.0f : 6.0f, 0, 0);
		model.m_bones.push_back(bone);
		set.hitboxes.push_back(Model::Hitbox{i, i % 8, Vector(-3, -3, -3), Vector(3, 3, 3), ""});
	}
	model.m_hitboxSets.push_back(set);
	std::vector<unsigned char> image = model.Build();
	const StudioHdr* header = reinterpret_cast<const StudioHdr*>(image.data());
	Vector pos[STUDIO_MAX_BONES];
	Quaternion q[STUDIO_MAX_BONES];
	Matrix3x4 world[STUDIO_MAX_BONES];
	// The pose never changes, so it is built once, outside the timed loop.
	InitBonePose(header, pos, q);
	BuildBoneToWorld(header, QAngle(0, 0, 0), Vector(0, 0, 0), pos, q, -1, world, BONE_USED_BY_ANYTHING);
	bonecacheparams_t params;
	params.pStudioHdr = header;
	params.pBoneToWorld = world;
	params.boneMask = BONE_USED_BY_HITBOX | BONE_USED_BY_ATTACHMENT;
	uint32_t handle = BoneCache_Create(params);
	const StudioHitboxSet* hitboxes = StudioHeader_HitboxSet(header, 0);
	Ray ray;
	// At x = 60 the ray meets the box of bone 10, which spans 57 to 63, entering at y = -3, 47 of
	// its 100 units along.
	ray.Init(Vector(60, -50, 1), Vector(60, 50, 1));
	for (auto _ : state)
	{
		Matrix3x4* bones[STUDIO_MAX_BONES];
		CBoneCache* cache = BoneCache_Lookup(handle);
		// The count must cover every bone a hitbox names, here 0 to 19.
		cache->ReadCachedBonePointers(bones, 20);
		TraceResult trace;
		benchmark::DoNotOptimize(TraceToHitboxes(ray, header, hitboxes, bones, 1, trace));
		benchmark::DoNotOptimize(trace.hitbox);
	}
	// The function may run several times, and each run creates its own cache entry.
	BoneCache_Destroy(handle);
}
BENCHMARK(BM_RayAgainst20HitboxesFromTheCache);
} // namespace

// Animated models on the client: every bone of a 64-bone model set up while two
// older sequences fade out under the current one, one frame's client-side
// animation and interpolation of 500 animated entities, and one frame's
// client-side events of 100 entities whose sequences carry 8 each, and 15
// networked layers blended over a 64-bone model.
#include <benchmark/benchmark.h>

#include <string>
#include <vector>

#include "bench/bench_model_info.h"
#include "bench/bench_target.h"
#include "client/animation/bone_setup.h"
#include "client/animation/c_baseanimating.h"
#include "client/animation/c_baseanimatingoverlay.h"
#include "client/effects/effects.h"
#include "client/entry/engine_interfaces.h"
#include "platform/engine/engine_client.h"
#include "platform/engine/modelinfo.h"
#include "platform/host/host_studiomodel.h"

namespace client_animation_bench
{
constexpr int kBones = 64;
constexpr int kEntities = 500;
ClientGlobals g_globals;

// A chain of 64 bones; each of three looping sequences turns every bone.
std::vector<unsigned char> BuildModel()
{
	CHostStudioModelBuilder model("models/bench/chain.mdl");
	for (int i = 0; i < kBones; ++i)
	{
		CHostStudioModelBuilder::Bone bone;
		bone.name = "bone" + std::to_string(i);
		bone.parent = i - 1;
		bone.position = Vector(i ? 2.0f : 0.0f, 0, 0);
		model.m_bones.push_back(bone);
	}
	CHostStudioModelBuilder::Attachment muzzle;
	muzzle.name = "muzzle";
	muzzle.bone = kBones - 1;
	muzzle.origin = Vector(2, 0, 0);
	model.m_attachments.push_back(muzzle);
	for (int a = 0; a < 3; ++a)
	{
		CHostStudioModelBuilder::Animation anim;
		anim.name = "turn" + std::to_string(a);
		anim.frames = 31;
		for (int i = 0; i < kBones; ++i)
		{
			CHostStudioModelBuilder::Track track;
			track.bone = i;
			for (int f = 0; f < anim.frames; ++f)
				track.rotations.push_back(RadianEuler(0.01f * f * (a + 1), 0.02f * i, 0.0f));
			anim.tracks.push_back(track);
		}
		model.m_animations.push_back(anim);
		int sequence = model.AddSequence(("seq" + std::to_string(a)).c_str(), 0x1);
		model.m_sequences[static_cast<size_t>(sequence)].blend = {a};
		// Eight client events, footsteps and named effects at the first attachment in turn, one every
		// eighth of the loop.
		for (int e = 0; e < 8; ++e)
			model.AddEvent(sequence, e % 2 ? 9001 : 6004, 0, e % 2 ? "bench_effect" : "Bench",
						   0.125f * static_cast<float>(e) + 0.0625f);
	}
	return model.Build();
}

class CBenchAnimating final : public C_BaseAnimating
{
public:
	explicit CBenchAnimating(int sequence)
	{
		InitializeAsClientEntity(nullptr, 0);
		SetModelIndex(1);
		m_nSequence = sequence;
	}
	void Play(int sequence) { SetSequence(sequence); }
	void Draw(float cycle)
	{
		RenderHandle() = 0; // as if in the leaf system
		m_flCycle = cycle;
	}

	void ClientSide(float animTime)
	{
		SetAnimTime(animTime);
		// As an update from a server that asks for client-side animation would.
		m_bClientSideAnimation = 1;
		AddToClientSideAnimationList();
	}
};

CBenchModelInfo& ModelInfo()
{
	static CBenchModelInfo info("models/bench/chain.mdl", BuildModel());
	modelinfo = &info;
	g_engineGlobals = &g_globals;
	AllowBoneAccess(true, false);
	return info;
}

void BM_SetupBonesTwoFading(benchmark::State& state)
{
	BenchTarget(state, "time < 25 us");
	ModelInfo();
	CBenchAnimating entity(0);
	Matrix3x4 bones[128];
	// Two changes 10 ms apart: both older sequences are still fading at 30 ms.
	for (int step = 0; step < 3; ++step)
	{
		entity.Play(step);
		InvalidateAllBoneCaches();
		entity.SetupBones(bones, 128, BONE_USED_BY_ANYTHING, 1.0f + 0.01f * static_cast<float>(step));
	}
	if (entity.SequenceTransitions().size() != 3)
		state.SkipWithError("the transitions did not build up");
	for (auto _ : state)
	{
		InvalidateAllBoneCaches();
		benchmark::DoNotOptimize(entity.SetupBones(bones, 128, BONE_USED_BY_ANYTHING, 1.03f));
	}
}
BENCHMARK(BM_SetupBonesTwoFading)->Unit(benchmark::kMicrosecond);

void BM_ClientSideAnimationFrame(benchmark::State& state)
{
	BenchTarget(state, "time < 1 ms");
	ModelInfo();
	std::vector<CBenchAnimating*> entities;
	for (int i = 0; i < kEntities; ++i)
	{
		entities.push_back(new CBenchAnimating(i % 3));
		entities.back()->ClientSide(1.0f);
	}
	g_globals.curtime = 1.0f;
	g_globals.frametime = 0.015f;
	for (auto _ : state)
	{
		g_globals.curtime += g_globals.frametime;
		UpdateClientSideAnimations();
		for (CBenchAnimating* entity : entities)
			entity->Interpolate(g_globals.curtime);
	}
	for (CBenchAnimating* entity : entities)
		entity->Release();
}
BENCHMARK(BM_ClientSideAnimationFrame)->Unit(benchmark::kMillisecond);

void BM_FireAnimationEvents100Entities(benchmark::State& state)
{
	BenchTarget(state, "time < 200 us");
	ModelInfo();
	constexpr int kEventEntities = 100;
	std::vector<CBenchAnimating*> entities;
	for (int i = 0; i < kEventEntities; ++i)
		entities.push_back(new CBenchAnimating(i % 3));
	g_globals.frametime = 0.015f;
	// A first frame starts each entity's cursor on its sequence.
	for (CBenchAnimating* entity : entities)
	{
		entity->Draw(0.0f);
		entity->FireAnimationEvents();
	}
	float cycle = 0.0f;
	int frames = 0;
	size_t effects = 0;
	for (auto _ : state)
	{
		// The named effects keep their lines until they draw: a long run empties the record now and then.
		if (++frames % 1000 == 0)
		{
			state.PauseTiming();
			effects += TempEntsLog().size();
			TempEntsLog().clear();
			state.ResumeTiming();
		}
		// A tenth of the loop a frame: about one event an entity, and a wrap every tenth frame.
		cycle += 0.1f;
		if (cycle >= 1.0f)
			cycle -= 1.0f;
		for (int i = 0; i < kEventEntities; ++i)
		{
			float own = cycle + 0.01f * static_cast<float>(i % 10);
			entities[static_cast<size_t>(i)]->Draw(own >= 1.0f ? own - 1.0f : own);
			entities[static_cast<size_t>(i)]->FireAnimationEvents();
		}
	}
	effects += TempEntsLog().size();
	TempEntsLog().clear();
	for (CBenchAnimating* entity : entities)
		entity->Release();
	if (effects == 0)
		state.SkipWithError("no event fired");
	// Half the events are named effects.
	state.counters["events/frame"] = 2.0 * static_cast<double>(effects) / static_cast<double>(state.iterations());
}
BENCHMARK(BM_FireAnimationEvents100Entities)->Unit(benchmark::kMicrosecond);
class CBenchLayered final : public C_BaseAnimatingOverlay
{
public:
	CBenchLayered()
	{
		InitializeAsClientEntity(nullptr, 0);
		SetModelIndex(1);
	}
};

void BM_AccumulateLayers15On64Bones(benchmark::State& state)
{
	BenchTarget(state, "time < 40 us");
	ModelInfo();
	CBenchLayered entity;
	entity.ResizeAnimationLayers(kMaxOverlays);
	// Each layer's history holds two network samples, so every frame repairs and interpolates it.
	for (int i = 0; i < kMaxOverlays; ++i)
	{
		C_AnimationLayer sample{i % 3, 0.1f, 0.5f, i, 1.0f, 0.2f, 0.0f, 0.0f};
		entity.LayerHistory(i)->AddToHead(0.9f, &sample, false);
		sample.m_flCycle = 0.3f;
		entity.LayerHistory(i)->AddToHead(1.0f, &sample, false);
	}
	const StudioHdr* header = entity.GetModelPtr();
	if (!header)
	{
		state.SkipWithError("no model");
		return;
	}
	static Vector pos[STUDIO_MAX_BONES];
	static Quaternion q[STUDIO_MAX_BONES];
	const float poses[STUDIO_MAX_POSE_PARAMS] = {};
	for (auto _ : state)
	{
		for (int b = 0; b < kBones; ++b)
		{
			pos[b] = Vector(0, 0, 0);
			q[b] = Quaternion(0, 0, 0, 1);
		}
		entity.AccumulateLayers(header, pos, q, poses, 1.05f, BONE_USED_BY_ANYTHING);
		benchmark::DoNotOptimize(pos[kBones - 1]);
	}
}
BENCHMARK(BM_AccumulateLayers15On64Bones)->Unit(benchmark::kMicrosecond);
} // namespace client_animation_bench

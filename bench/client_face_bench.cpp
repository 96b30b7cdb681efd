// A client face of 64 flex controllers and 64 descriptors (each descriptor a
// rule over two controllers) speaking the sample's "hello there": one frame's
// ComputeFlexWeights, controllers, blink, visemes through the sample's phoneme
// file, the rules, the eyes and the smoothing.
#include <benchmark/benchmark.h>

#include <string>
#include <vector>

#include "bench/bench_model_info.h"
#include "bench/bench_target.h"
#include "client/animation/bone_setup.h"
#include "client/animation/c_baseflex.h"
#include "client/animation/c_flexscenefile.h"
#include "client/entry/engine_interfaces.h"
#include "platform/engine/engine_client.h"
#include "platform/engine/modelinfo.h"
#include "platform/engine/mouthinfo.h"
#include "platform/host/filesystem/host_filesystem.h"
#include "platform/host/gui/host_gui.h"
#include "platform/host/host_client_services.h"
#include "platform/host/host_studiomodel.h"
#include "platform/host/host_voices.h"

namespace
{
constexpr int kControllers = 64;

std::vector<unsigned char> BuildFace()
{
	CHostStudioModelBuilder model("models/bench/face.mdl");
	CHostStudioModelBuilder::Bone head;
	head.name = "head";
	model.m_bones.push_back(head);
	CHostStudioModelBuilder::Attachment eyes;
	eyes.name = "eyes";
	eyes.origin = Vector(4, 0, 60);
	model.m_attachments.push_back(eyes);
	// The sample phoneme file's controllers first, then the rest of the face.
	const char* const named[] = {"jaw_drop", "ah", "right_corner_puller", "left_corner_puller", "chin_raiser", "blink"};
	for (int i = 0; i < kControllers; ++i)
	{
		const std::string name = i < 6 ? named[i] : "face_" + std::to_string(i);
		model.m_flexControllers.push_back({"face", name, 0.0f, 1.0f});
		model.m_flexDescs.push_back(name);
		// Each descriptor the mean of its controller and the next one.
		model.m_flexRules.push_back(
			{i, {{2, i, 0.0f}, {2, (i + 1) % kControllers, 0.0f}, {4, 0, 0.0f}, {1, 0, 2.0f}, {7, 0, 0.0f}}});
	}
	CHostStudioModelBuilder::Animation still;
	still.name = "still";
	model.m_animations.push_back(still);
	model.AddSequence("idle", 0x1);
	return model.Build();
}

class CBenchFace final : public C_BaseFlex
{
public:
	CBenchFace()
	{
		InitializeAsClientEntity(nullptr, 0);
		SetModelIndex(1);
		for (int i = 0; i < kMaxFlexWeights; ++i)
			m_flexWeight[i] = 0.01f * static_cast<float>(i);
		m_viewtarget = Vector(100, 30, 60);
	}
};

void BM_ComputeFlexWeights64ControllersSpeaking(benchmark::State& state)
{
	BenchTarget(state, "time < 30 us");
	HostFileSystem().RemoveAllSearchPaths();
	HostFileSystem().AddSearchPath((std::string(QV_DEFAULT_SOURCE_DIR) + "/game").c_str(), "GAME");
	ClientGlobals globals;
	CBenchModelInfo models("models/bench/face.mdl", BuildFace());
	CHostGui gui;
	CHostEngineClient engineClient{gui};
	CHostVoices voices;
	CHostModelRender render;
	engineClient.m_voices = &voices;
	g_engineGlobals = &globals;
	modelinfo = &models;
	filesystem = &HostFileSystem();
	engine = &engineClient;
	modelrender = &render;
	AllowBoneAccess(true, false);
	ClientFlexSceneFileManager().Init();

	CBenchFace face;
	CMouthInfo* mouth = face.GetMouth();
	mouth->m_nVoiceSources = 1;
	mouth->m_VoiceSources[0].source = voices.AudioSource("face/hello_there.wav");
	if (!engineClient.GetSentence(mouth->m_VoiceSources[0].source))
		state.SkipWithError("no sentence data for face/hello_there.wav");
	globals.frametime = 1.0f / 60.0f;
	int frame = 0;
	for (auto _ : state)
	{
		// Through the sentence's 1.5 s, a sixtieth of a second a frame.
		const float t = static_cast<float>(frame++ % 90) / 60.0f;
		globals.curtime = 10.0f + t;
		mouth->m_VoiceSources[0].value = t;
		face.ComputeFlexWeights();
		benchmark::DoNotOptimize(face.SmoothedFlexValues().data());
	}
	ClientFlexSceneFileManager().Shutdown();
	modelrender = nullptr;
	engine = nullptr;
	filesystem = nullptr;
	modelinfo = nullptr;
	g_engineGlobals = nullptr;
	AllowBoneAccess(false, false);
}
BENCHMARK(BM_ComputeFlexWeights64ControllersSpeaking)->Unit(benchmark::kMicrosecond);
} // namespace

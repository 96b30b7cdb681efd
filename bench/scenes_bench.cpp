// Scene text reading and writing, and flex curve evaluation.

#include <benchmark/benchmark.h>

#include <memory>
#include <string>

#include "bench/bench_target.h"
#include "platform/host/host_services.h"
#include "server/scenes/choreoactor.h"
#include "server/scenes/choreochannel.h"
#include "server/scenes/choreoevent.h"
#include "server/scenes/choreoscene.h"
#include "server/scenes/flexanimationtrack.h"
#include "server/scenes/scenetokenprocessor.h"

namespace
{

// The host's engine services: scene text is cut by their token reader.
IEngineServer* HostServices()
{
	static CHostEngineServer services;
	return &services;
}

// 1,000 events: ten actors of two channels, speech with captions, gestures
// with tags and flex animations with three tracks of eight samples.
std::string MakeSceneText()
{
	CChoreoScene scene(nullptr);
	int made = 0;
	for (int a = 0; a < 10; ++a)
	{
		CChoreoActor* actor = scene.AllocActor();
		actor->SetName(("actor" + std::to_string(a)).c_str());
		for (int c = 0; c < 2; ++c)
		{
			CChoreoChannel* channel = scene.AllocChannel();
			channel->SetName(c == 0 ? "audio" : "face");
			channel->SetActor(actor);
			actor->AddChannel(channel);
			for (int e = 0; e < 50; ++e, ++made)
			{
				CChoreoEvent* event = scene.AllocEvent();
				const float start = e * 1.5f;
				event->SetStartTime(start);
				event->SetEndTime(start + 1.25f);
				event->SetName(("event" + std::to_string(made)).c_str());
				event->SetActor(actor);
				event->SetChannel(channel);
				channel->AddEvent(event);
				if (c == 0)
				{
					event->SetType(CChoreoEvent::SPEAK);
					event->SetParameters(("vo.line" + std::to_string(made)).c_str());
					event->SetCloseCaptionToken(("line" + std::to_string(made / 3)).c_str());
					event->AddRelativeTag("mid", 0.5f);
				}
				else if (e % 2)
				{
					event->SetType(CChoreoEvent::GESTURE);
					event->SetParameters("g_wave");
					event->AddAbsoluteTag(CChoreoEvent::PLAYBACK, "apex", 0.4f);
					event->AddAbsoluteTag(CChoreoEvent::SHIFTED, "apex", 0.3f);
				}
				else
				{
					event->SetType(CChoreoEvent::FLEXANIMATION);
					for (const char* name : {"jaw_drop", "smile", "blink"})
					{
						CFlexAnimationTrack* track = event->AddFlexAnimationTrack(name);
						track->SetTrackActive(true);
						track->SetMax(1.0f);
						for (int s = 0; s < 8; ++s)
							track->AddSample(s * 0.15f, (s % 3) * 0.4f);
					}
				}
			}
		}
	}
	std::string text;
	scene.WriteToText(text);
	return text;
}

const std::string& SceneText()
{
	static const std::string text = MakeSceneText();
	return text;
}

void BM_ParseScene1000Events(benchmark::State& state)
{
	// A scene not yet cached is read during play: the hitch stays within a third of the tick.
	BenchTarget(state, "time < 5 ms");
	const std::string& text = SceneText();
	for (auto _ : state)
	{
		CSceneTokenProcessor tokenizer;
		tokenizer.SetBuffer(HostServices(), text.data(), text.size());
		std::unique_ptr<CChoreoScene> scene(ChoreoLoadScene("scenes/bench.vcd", nullptr, &tokenizer, nullptr));
		benchmark::DoNotOptimize(scene.get());
	}
	state.SetBytesProcessed(state.iterations() * (int64_t)text.size());
}
BENCHMARK(BM_ParseScene1000Events)->Unit(benchmark::kMillisecond);

void BM_WriteScene1000Events(benchmark::State& state)
{
	// Written from the editor; twice the read's budget.
	BenchTarget(state, "time < 10 ms");
	const std::string& text = SceneText();
	CSceneTokenProcessor tokenizer;
	tokenizer.SetBuffer(HostServices(), text.data(), text.size());
	std::unique_ptr<CChoreoScene> scene(ChoreoLoadScene("scenes/bench.vcd", nullptr, &tokenizer, nullptr));
	std::string out;
	for (auto _ : state)
	{
		scene->WriteToText(out);
		benchmark::DoNotOptimize(out.data());
	}
	state.SetBytesProcessed(state.iterations() * (int64_t)out.size());
}
BENCHMARK(BM_WriteScene1000Events)->Unit(benchmark::kMillisecond);

// 100,000 evaluations of a combo track of 16 samples per iteration.
void BM_FlexTrackSamples100k(benchmark::State& state)
{
	// 200 ns a sample: a frame's thousand tracks of ten talking faces within 0.2 ms.
	BenchTarget(state, "items_per_second >= 5e6");
	CChoreoEvent event(nullptr, CChoreoEvent::FLEXANIMATION, "flex");
	event.SetStartTime(0.0f);
	event.SetEndTime(4.0f);
	CFlexAnimationTrack* track = event.AddFlexAnimationTrack("inner_raiser");
	track->SetComboType(true);
	track->SetMin(-1.0f);
	track->SetMax(1.0f);
	for (int s = 0; s < 16; ++s)
	{
		track->AddSample(s * 0.25f, (s % 4) * 0.3f, 0);
		track->AddSample(s * 0.25f, 0.25f + (s % 2) * 0.5f, 1);
	}
	for (auto _ : state)
	{
		float sum = 0.0f;
		for (int i = 0; i < 100000; ++i)
			sum += track->GetFlexControllerValue((i % 4000) * 0.001f, i & 1);
		benchmark::DoNotOptimize(sum);
	}
	state.SetItemsProcessed(state.iterations() * 100000);
}
BENCHMARK(BM_FlexTrackSamples100k)->Unit(benchmark::kMillisecond);

} // namespace

// The HUD's words: laying out and painting a 400-character caption with colour
// and style tags, and a frame of sixteen scan-out titles, painted into the host's
// recording surface.
#include <benchmark/benchmark.h>

#include <string>

#include "bench/bench_host.h"
#include "bench/bench_target.h"
#include "client/entry/engine_interfaces.h"
#include "client/hud/hud_closecaption.h"
#include "client/hud/hud_message.h"
#include "brodel1/convar/convar.h"
#include "platform/engine/convar_registry.h"
#include "platform/engine/engine_client.h"
#include "platform/host/gui/gui_surface.h"
#include "platform/host/gui/host_gui.h"
#include "platform/host/qvhost.h"

namespace
{
// Caption layout and title painting are timed by driving the HUD elements directly, with no host
// ticks inside the timed loops. Both benchmarks take the live element from the client host, set
// its state by hand, and paint into the host's surface. They stop with an error if the element is
// missing, and reset it afterwards because the host is shared.
std::u16string TaggedCaption()
{
	std::u16string text = u"<clr:255,200,80><B>Receptionist:<B><clr> ";
	const std::u16string words[] = {u"Welcome ", u"<I>to<I> ", u"the ", u"<clr:120,200,255>office<clr> ", u"on ",
									u"a ", u"<B>busy<B> ", u"Monday. "};
	for (size_t i = 0; text.size() < 400; ++i)
		text += words[i % 8];
	// The opening is 41 characters and a round of eight words 74, so four rounds reach 337 and
	// seven more words 403; the trim makes it exactly 400.
	text.resize(400);
	return text;
}

void BM_CaptionLayoutAndPaint400Characters(benchmark::State& state)
{
	BenchTarget(state, "time < 100 us");
	CQvHost* host = ClientBenchHost();
	CHudCloseCaption* caption = host ? GetCloseCaption() : nullptr;
	ConVar* enabled = cvar ? cvar->FindVar("closecaption") : nullptr;
	if (!caption || !enabled)
	{
		state.SkipWithError("no caption element under the host");
		return;
	}
	enabled->SetValueInt(1);
	caption->LevelInit();
	caption->SetBounds(0, 0, 600, 300);
	const std::u16string text = TaggedCaption();
	CGuiSurface& surface = host->Gui().Surface();
	size_t units = 0;
	for (auto _ : state)
	{
		surface.BeginFrame();
		// Without this reset captions would pile up over the passes, and item 0 below would not be
		// the one just added.
		caption->Reset();
		caption->ProcessCaptionText(text.c_str(), 5.0f, "bench", false);
		// No lead-in delay is left, so the caption is due for the Paint that follows.
		caption->m_Items[0]->m_flPreDisplayTime = 0.0f;
		caption->Paint();
		units = caption->m_Items[0]->m_WorkUnits.size();
	}
	state.counters["runs"] = static_cast<double>(units);
	caption->Reset();
	enabled->SetValueInt(0);
}
BENCHMARK(BM_CaptionLayoutAndPaint400Characters);

void BM_FrameOf16ScanOutTitles(benchmark::State& state)
{
	BenchTarget(state, "time < 200 us");
	CQvHost* host = ClientBenchHost();
	// A missing host, a missing element and one of another type all end as null, so one check
	// covers them.
	auto* message = host ? dynamic_cast<CHudMessage*>(gHUD.FindElement("CHudMessage")) : nullptr;
	if (!message)
	{
		state.SkipWithError("no message element under the host");
		return;
	}
	client_textmessage_t title{};
	title.effect = 2;
	title.r1 = 100, title.g1 = 220, title.b1 = 255, title.a1 = 255;
	title.r2 = title.g2 = title.b2 = title.a2 = 255;
	title.x = -1.0f;
	title.y = 0.3f;
	title.fadein = 0.05f;
	title.fadeout = 1.0f;
	title.holdtime = 30.0f;
	title.fxtime = 0.25f;
	title.pName = "BENCH";
	title.pMessage = "Monday morning at Quorvane Ltd.\nThe printer is out of paper again.";
	message->Reset();
	const float now = g_engineGlobals->curtime;
	for (int i = 0; i < CHudMessage::kMaxMessages; ++i)
	{
		// Every slot points at the same local title, so none may still be in use once this
		// function returns.
		message->m_pMessages[i] = &title;
		message->m_startTime[i] = now - 1.0f; // half typed
	}
	// The slots were filled directly, so the flag that says there is something to paint is set by
	// hand too.
	message->m_bHaveMessage = true;
	CGuiSurface& surface = host->Gui().Surface();
	for (auto _ : state)
	{
		surface.BeginFrame();
		message->Paint();
	}
	state.counters["draws"] = static_cast<double>(surface.DrawLog().size());
	message->Reset();
}
BENCHMARK(BM_FrameOf16ScanOutTitles);
} // namespace

/*
 * Steps through a table of console variables, one row at a time, driven by PreRender once Start
 * has run. Each row first settles for 1.5 seconds and is then measured for 2, so a full run of 22
 * rows takes at least 77 seconds. Commands go out through the engine, while the mouse setting is
 * changed directly and put back by Finish, which also prints the table.
 */
#include "client/view/perfvisualbenchmark.h"

#include "brodel1/convar/convar.h"
#include "client/entry/engine_interfaces.h"
#include "client/view/view_systems.h"
#include "platform/brodel0/dbg.h"
#include "platform/engine/convar_registry.h"
#include "platform/engine/engine_client.h"

namespace
{
constexpr float kSettleSeconds = 1.5f;
constexpr float kMeasureSeconds = 2.0f;

float RealTime() { return g_engineGlobals ? g_engineGlobals->realtime : 0.0f; }
int FrameCount() { return g_engineGlobals ? g_engineGlobals->framecount : 0; }
ConVar* MouseEnable() { return cvar ? cvar->FindVar("cl_mouseenable") : nullptr; }

ConCommand perfvisualbenchmark("perfvisualbenchmark", [] { PerfVisualBenchmark()->Start(); });
ConCommand perfvisualbenchmark_abort("perfvisualbenchmark_abort", [] { PerfVisualBenchmark()->Abort(); });
} // namespace

bool CPerfVisualBenchmark::Init()
{
	m_Tests = {
		{"", "", "", "Default"},
		{"r_drawdetailprops", "0", "1", "detail props"},
		{"r_drawworld", "0", "1", "world geometry"},
		{"r_drawentities", "0", "1", "entities"},
		{"r_3dsky", "0", "1", "3D skybox"},
		{"r_drawdecals", "0", "1", "decals"},
		{"mat_stub", "1", "0", "material system and below"},
		{"mat_viewportscale", ".2", "1.0", "fillrate"},
		{"r_drawstaticprops", "0", "1", "fillrate"},
		{"r_drawbrushmodels", "0", "1", "brush models"},
		{"r_renderoverlayfragment", "0", "1", "overlays"},
		{"r_drawdisp", "0", "1", "displacements"},
		{"r_drawviewmodel", "0", "1", "viewmodel"},
		{"cl_drawhud", "0", "1", "hud"},
		{"r_drawparticles", "0", "1", "particles"},
		{"r_drawsprites", "0", "1", "sprites"},
		{"mat_bumpmap", "0", "1", "bump mapping"},
		{"mat_specular", "0", "1", "specularity"},
		{"mat_drawwater", "0", "1", "water"},
		{"r_dynamic", "0", "1", "dynamic lighting"},
		{"r_shadows", "0", "1", "shadows"},
		{"r_drawropes", "0", "1", "ropes"},
	};
	m_bIsOn = false;
	return true;
}

void CPerfVisualBenchmark::Send(const std::string& command)
{
	if (engine)
		engine->ClientCmd(command.c_str());
}

void CPerfVisualBenchmark::Start()
{
	ConVar* mouse = MouseEnable();
	// The setting is read before it is zeroed, so that Finish can put it back.
	m_bSavedMouseEnable = mouse && mouse->GetInt() != 0;
	if (mouse)
		mouse->SetValueInt(0);
	// The last run's printing left every row at -1: an aborted run would print those as rates.
	for (BenchmarkTest& test : m_Tests)
		test.fps = 0.0f;
	// No variable is sent for row 0: it is measured with the settings as they stand, as the
	// baseline.
	m_nCurrentTest = 0;
	m_bWaiting = true;
	m_bIsOn = true;
	m_flNextStep = RealTime() + kSettleSeconds;
	Send("cancelselect\n");
	Send("host_timescale 0.0001\n");
}

void CPerfVisualBenchmark::Abort() { Finish(); }

void CPerfVisualBenchmark::PreRender()
{
	if (!m_bIsOn || RealTime() < m_flNextStep)
		return;
	// The first call after the settling time only records the starting time and frame; the next
	// one past the deadline takes the rate, so 120 frames in 2 seconds give 60.
	if (m_bWaiting)
	{
		m_flStartTime = RealTime();
		m_nStartFrame = FrameCount();
		m_flNextStep = RealTime() + kMeasureSeconds;
		m_bWaiting = false;
		return;
	}
	float elapsed = RealTime() - m_flStartTime;
	if (elapsed == 0.0f)
		elapsed = 1.0f;
	BenchmarkTest& test = m_Tests[m_nCurrentTest];
	test.fps = static_cast<float>(FrameCount() - m_nStartFrame) / elapsed;
	m_bWaiting = true;
	m_flNextStep = RealTime() + kSettleSeconds;
	// The old row is restored before the next is set, so two features are not off together, and
	// the last row is restored before Finish.
	Send(test.variable + " " + test.restoreValue + "\n");
	++m_nCurrentTest;
	if (m_nCurrentTest >= static_cast<int>(m_Tests.size()))
	{
		Finish();
		return;
	}
	const BenchmarkTest& next = m_Tests[m_nCurrentTest];
	Send(next.variable + " " + next.testValue + "\n");
}

void CPerfVisualBenchmark::Finish()
{
	if (ConVar* mouse = MouseEnable())
		mouse->SetValueInt(m_bSavedMouseEnable ? 1 : 0);
	m_bIsOn = false;
	Print();
	Send("host_timescale 0\n");
	Send("toggleconsole\n");
}

void CPerfVisualBenchmark::Print()
{
	// Picks the highest remaining rate on each pass and marks it -1, below any measured rate, so
	// no row prints twice. Equal rates keep table order, and rows an aborted run never reached
	// print last as 0.
	for (size_t printed = 0; printed < m_Tests.size(); ++printed)
	{
		size_t best = 0;
		for (size_t i = 1; i < m_Tests.size(); ++i)
			if (m_Tests[i].fps > m_Tests[best].fps)
				best = i;
		Msg("%.0f fps - %s\n", m_Tests[best].fps, m_Tests[best].description.c_str());
		m_Tests[best].fps = -1.0f;
	}
}

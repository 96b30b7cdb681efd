/*
 * Draws a live graph of network traffic from the engine's channel statistics. OnTick shows or
 * hides the panel by GraphMode. Paint has GetFrameData copy the channel's figures into two rings
 * indexed by sequence number, one for incoming packets and one for outgoing commands, and the
 * drawing methods then read those rings. Lines are queued in m_Lines and sent together by
 * DrawQueuedLines, while text is drawn at once, so text meant to lie over the graph comes after
 * that call.
 */
#include "client/view/netgraphpanel.h"

#include <algorithm>
#include <cmath>
#include <cstdio>

#include "brodel1/convar/convar.h"
#include "client/effects/meshbuilder.h"
#include "client/entry/client_util.h"
#include "client/entry/engine_interfaces.h"
#include "client/panex/toolkit.h"
#include "client/player/input.h"
#include "client/view/globalpanels.h"
#include "platform/brodel0/profile.h"
#include "platform/engine/convar_registry.h"
#include "platform/engine/engine_client.h"
#include "platform/engine/material_system.h"
#include "platform/engine/panex/ischeme.h"
#include "platform/engine/panex/isurface.h"

namespace
{
constexpr int kNetGraphFlags = 0x80;
ConVar net_graph("net_graph", "0", kNetGraphFlags, "Draw the network usage graph");
ConVar net_scale("net_scale", "5", kNetGraphFlags);
ConVar net_graphpos("net_graphpos", "1", kNetGraphFlags);
ConVar net_graphsolid("net_graphsolid", "1", kNetGraphFlags);
ConVar net_graphheight("net_graphheight", "64");

// The stacked groups from the bottom up, with their colours.
struct StackedGroup
{
	int group;
	uint8_t r, g, b;
};
// Groups 0, 10 and 12 have no entry, so no bar is drawn for their bytes. The order here is the
// stacking order in PaintLineArt.
const StackedGroup kStack[] = {{1, 0, 0, 255},   {2, 0, 255, 0},   {3, 255, 0, 0},  {4, 255, 255, 0}, {5, 0, 255, 255},
							   {6, 128, 128, 0}, {7, 0, 128, 128}, {11, 128, 0, 0}, {9, 0, 128, 0},   {8, 0, 0, 128}};

int RateOf(ConVar* rate) { return rate ? rate->GetInt() : 0; }

void SetColor(uint8_t* color, int r, int g, int b, int a)
{
	color[0] = static_cast<uint8_t>(r);
	color[1] = static_cast<uint8_t>(g);
	color[2] = static_cast<uint8_t>(b);
	color[3] = static_cast<uint8_t>(a);
}
} // namespace

CNetGraphPanel::CNetGraphPanel(panex::PanelHandle parent) : panex::Panel(nullptr, "CNetGraphPanel")
{
	panex::RegisterPanelClass<CNetGraphPanel>();
	SetParent(parent);
	SetBounds(0, 0, ScreenWidth(), ScreenHeight());
	SetVisible(false);
	SetCursor(0);
	SetFgColor(Color(0, 0, 0, 255));
	SetPaintBackgroundEnabled(false);
	UseClientScheme(this);
	// Dividing by 8 rather than 7 stops the ramp one step short of its end colour: entry 0 is 63,
	// 0, 100 and entry 7 is 7, 55, 235.
	for (int i = 0; i < 8; ++i)
		SetColor(m_Colors[i], static_cast<int>(63 + (0 - 63) * (i / 8.0f)), static_cast<int>(0 + (63 - 0) * (i / 8.0f)),
				 static_cast<int>(100 + (255 - 100) * (i / 8.0f)), 255);
	for (int i = 0; i < 16; ++i)
		SetColor(m_Colors[8 + i], static_cast<int>(255 + (250 - 255) * (i / 16.0f)),
				 static_cast<int>(127 + (0 - 127) * (i / 16.0f)), 0, 255);
	SetColor(m_SendColor, 0, 0, 0, 255);
	SetColor(m_HoldColor, 0, 0, 0, 255);
	SetColor(m_BaseColor, 255, 255, 255, 255);
	SetColor(m_PacketColor, 63, 255, 63, 150);
	for (CommandInfo& command : m_Cmdinfo)
		command = CommandInfo{0.0f, 0, false};
	for (NetGraphFrame& frame : m_Graph)
		frame = NetGraphFrame{};
	if (materials)
	{
		m_WhiteMaterial = materials->LookupMaterial("panex/white", TEXTURE_GROUP_OTHER);
		// The panel keeps its own reference until the destructor gives it back. Without the
		// material no lines are drawn, but the text still is.
		if (m_WhiteMaterial)
			m_WhiteMaterial->AddReference();
	}
	if (cvar)
	{
		m_pUpdateRate = cvar->FindVar("cl_updaterate");
		m_pCmdRate = cvar->FindVar("cl_cmdrate");
	}
	RequestTicks(this, 500);
}

CNetGraphPanel::~CNetGraphPanel()
{
	if (m_WhiteMaterial)
		m_WhiteMaterial->ReleaseReference();
}

// The graph is as wide as a sample text line in the scheme's font, and one column stands for one
// packet, so the font also decides how many packets fit. A width given to SetGraphWidth is
// overwritten here.
void CNetGraphPanel::ApplySchemeSettings(panex::ISchemeData* scheme)
{
	BaseClass::ApplySchemeSettings(scheme);
	m_hFont = scheme->GetFont("DefaultFixedOutline", true);
	int wide = 0, tall = 0;
	NarrowTextSize(m_hFont, "fps:  435  ping: 533 ms       0/0", wide, tall);
	m_nGraphWidth = std::max(1, wide);
}

bool CNetGraphPanel::ShouldDraw() { return GraphMode() != 0; }

// The variable wins over the button: with net_graph at 1, holding the button stays in mode 1. A
// missing input or button counts as not held.
int CNetGraphPanel::GraphMode()
{
	if (net_graph.GetInt() != 0)
		return net_graph.GetInt();
	kbutton* graphButton = input ? input->FindKey("in_graph") : nullptr;
	return graphButton && (graphButton->state & 1) ? 2 : 0;
}

void CNetGraphPanel::OnTick() { SetVisible(ShouldDraw()); }

int CNetGraphPanel::GraphX(int screenWide, int graphWide)
{
	switch (net_graphpos.GetInt())
	{
	case 0:
		return 5;
	case 1:
		return screenWide - graphWide - 5;
	case 2:
		return (screenWide - graphWide - 10) / 2;
	default:
	{
		// Any setting but 0, 1 and 2 is a position on a 640-wide screen: 320 gives 640 on a screen
		// of 1280. The 64-bit product cannot overflow on a large setting, and applying the lower
		// bound last makes 5 win when the graph is too wide for both margins.
		const long long x = static_cast<long long>(screenWide) * net_graphpos.GetInt() / 640;
		return static_cast<int>(std::max(5LL, std::min<long long>(x, screenWide - graphWide - 5)));
	}
	}
}

// Width 1 is tested first, so a 1 by 1 dot becomes a vertical line from y to y + 1. Nothing
// reaches the screen before DrawQueuedLines runs.
void CNetGraphPanel::DrawLine(int x, int y, int wide, int tall, int r, int g, int b, int a)
{
	QV_PROFILE_BUDGET("CNetGraphPanel::DrawLine", QV_BUDGET_OTHER);
	NetGraphLine line;
	if (wide == 1)
		line = NetGraphLine{x, y, x, y + tall, 0, 0, 0, 0};
	else if (tall == 1)
		line = NetGraphLine{x, y, x + wide, y, 0, 0, 0, 0};
	else
		return;
	line.r = static_cast<uint8_t>(r);
	line.g = static_cast<uint8_t>(g);
	line.b = static_cast<uint8_t>(b);
	line.a = static_cast<uint8_t>(a);
	m_Lines.AddToTail(line);
}

void CNetGraphPanel::GetFrameData(IConnectionStats* channel)
{
	m_nIncomingSequence = channel->GetSequenceNr(IConnectionStats::FLOW_INCOMING);
	m_nOutgoingSequence = channel->GetSequenceNr(IConnectionStats::FLOW_OUTGOING);
	// A window longer than the ring would write the same slots twice.
	m_nKeptPackets = std::clamp(channel->GetBufferSize(IConnectionStats::FLOW_INCOMING), 0, kTimings);
	m_flAvgLoss = channel->GetAvgLoss(IConnectionStats::FLOW_INCOMING);
	m_flAvgChoke = channel->GetAvgChoke(IConnectionStats::FLOW_INCOMING);
	const float latency = channel->GetLatency(IConnectionStats::FLOW_OUTGOING);
	m_flIncomingData = channel->GetAvgData(IConnectionStats::FLOW_INCOMING) / 1024.0f;
	m_flOutgoingData = channel->GetAvgData(IConnectionStats::FLOW_OUTGOING) / 1024.0f;
	m_flIncomingPackets = channel->GetAvgPackets(IConnectionStats::FLOW_INCOMING);
	m_flOutgoingPackets = channel->GetAvgPackets(IConnectionStats::FLOW_OUTGOING);
	for (int flow = 0; flow < 2; ++flow)
	{
		// Cleared first, so that a call reporting nothing leaves a total of 0 and
		// DrawStreamProgress draws no bar.
		m_nStreamReceived[flow] = m_nStreamTotal[flow] = 0;
		channel->GetStreamProgress(flow, &m_nStreamReceived[flow], &m_nStreamTotal[flow]);
	}
	const float updateRate = m_pUpdateRate ? m_pUpdateRate->GetFloat() : 0.0f;
	// Half an update interval comes off the latency: at 20 updates a second, 60 ms becomes 35 ms.
	// The test avoids dividing by a zero rate, and the next line stops the result at zero.
	m_flPing = updateRate > 0.001f ? latency - 0.5f / updateRate : latency;
	m_flPing = std::max(0.0f, m_flPing);

	m_nMaxBytesInFrame = 0;
	double sum = 0.0, sumOfSquares = 0.0;
	int count = 0;
	for (int sequence = m_nIncomingSequence - m_nKeptPackets + 1; sequence <= m_nIncomingSequence; ++sequence)
	{
		NetGraphFrame& frame = m_Graph[Slot(sequence)];
		// Counts are kept in 16 bits; without the clamp, 65536 bytes would be stored as 0.
		for (int group = 0; group < kGroups; ++group)
			frame.msgbytes[group] = static_cast<uint16_t>(
				std::clamp(channel->GetPacketBytes(IConnectionStats::FLOW_INCOMING, sequence, group), 0, 0xFFFF));
		const int total = frame.msgbytes[kTotal];
		m_nMaxBytesInFrame = std::min(1000, std::max(m_nMaxBytesInFrame, total));
		sum += total;
		sumOfSquares += static_cast<double>(total) * total;
		++count;
	}
	// With fewer than two packets there is no spread to add to the average.
	const double average = count > 0 ? sum / count : 0.0;
	m_flLabelThreshold =
		static_cast<float>(count >= 2 ? average + 2.0 * std::sqrt(sumOfSquares / (count - 1)) : average);

	for (int sequence = m_nOutgoingSequence - m_nKeptPackets + 1; sequence <= m_nOutgoingSequence; ++sequence)
	{
		CommandInfo& command = m_Cmdinfo[Slot(sequence)];
		command.cmd_lerp = 0.0f;
		command.size = channel->GetPacketBytes(IConnectionStats::FLOW_OUTGOING, sequence, kTotal);
		command.sent = channel->IsValidPacket(IConnectionStats::FLOW_OUTGOING, sequence);
	}
}

void CNetGraphPanel::Paint()
{
	QV_PROFILE_BUDGET("CNetGraphPanel::Paint", QV_BUDGET_OTHER);
	// Emptied here rather than after drawing, so QueuedLines still answers for the last painted
	// frame.
	m_Lines.RemoveAll();
	const int mode = GraphMode();
	if (mode == 0)
		return;
	// Byte counts are divided by the scale, so a zero or negative value is replaced before any
	// drawing reads it.
	if (net_scale.GetFloat() <= 0.0f)
		net_scale.SetValueFloat(0.1f);
	const int screenWide = ScreenWidth(), screenTall = ScreenHeight();
	// One column is one ring slot, so more than 1024 columns would repeat packets. The 10 leaves a
	// margin of 5 pixels on both sides.
	const int wide = std::max(0, std::min({m_nGraphWidth, kTimings, screenWide - 10}));
	IConnectionStats* channel = engine ? engine->GetNetChannelInfo() : nullptr;
	if (channel)
		GetFrameData(channel);
	const int x = GraphX(screenWide, wide);
	const int y = screenTall - 29;
	if (mode == 1 || mode == 2)
	{
		PaintLineArt(x, y, wide, mode);
		DrawCommandRow(x, wide);
		// One mesh a frame, after the command row's lines are queued with the graph's; the
		// labels and rate texts are drawn after it so that they lie over the bars and ticks.
		DrawQueuedLines();
		DrawLargePacketSizes(x, wide, mode);
		DrawCommandRate(x, wide);
		char text[32];
		snprintf(text, sizeof(text), "%i/s", RateOf(m_pUpdateRate));
		const int textX = x + wide - 25 > 0 ? x + wide - 25 : 1;
		Text(textX, std::max(1, y - net_graphheight.GetInt() - 1), text);
	}
	DrawTextFields(mode, x, y);
}

// The newest packet is in the rightmost column, and each column to the left goes back one sequence
// number.
void CNetGraphPanel::PaintLineArt(int x, int y, int wide, int mode)
{
	QV_PROFILE_BUDGET("CNetGraphPanel::PaintLineArt", QV_BUDGET_OTHER);
	const float scale = net_scale.GetFloat();
	const int graphHeight = net_graphheight.GetInt();
	const int top = y - graphHeight - 1;
	for (int i = 0; i < wide; ++i)
	{
		const int column = x + wide - 1 - i;
		NetGraphFrame& frame = m_Graph[Slot(m_nIncomingSequence - i)];
		// The graph keeps no latency per packet: the packet row stays flat.
		DrawLine(column, y - std::min(0, graphHeight - 26), 1, 1, m_PacketColor[0], m_PacketColor[1], m_PacketColor[2],
				 m_PacketColor[3]);
		DrawLine(column, y, 1, 1, 0, 255, 0, 160);
		if (mode != 2)
			continue;
		// DrawLargePacketSizes reads these later in the same Paint; a leftover position would
		// label a column that has no marker this time.
		frame.sampleY = frame.sampleHeight = 0;
		DrawLine(column, top, 1, 1, 255, 255, 255, 255);
		// The stack grows upwards from here. With top at 626 and a scale of 5, 50 bytes give a
		// height of 10 and a barTop of 616, and the next group's bottom is 615.
		int bottom = top - 1;
		bool complete = true;
		for (const StackedGroup& bar : kStack)
		{
			const int height = static_cast<int>(frame.msgbytes[bar.group] / scale);
			if (height <= 0)
				continue;
			const int barTop = bottom - height + 1;
			// A bar that would pass the top of the screen ends the stack, and the column then gets
			// no total marker and no size label.
			if (barTop < 2)
			{
				complete = false;
				break;
			}
			DrawLine(column, barTop, 1, height, bar.r, bar.g, bar.b, 255);
			bottom = barTop - 1;
		}
		if (!complete)
			continue;
		// Placed by the packet's total, not the stack's height: 400 bytes at scale 5 put it 80
		// rows above top.
		const int marker = top - static_cast<int>(frame.msgbytes[kTotal] / scale);
		if (marker > 1)
		{
			DrawLine(column, marker, 1, 1, 240, 240, 240, 128);
			frame.sampleY = marker;
			frame.sampleHeight = 1;
		}
	}
	if (mode == 2)
	{
		DrawHatches(x, top);
		DrawStreamProgress(x, y, wide);
	}
}

void CNetGraphPanel::DrawHatches(int x, int y)
{
	const float scale = net_scale.GetFloat();
	// The floor of 1 matters: a scale above 10 would round the step to 0 and the loop would never
	// advance.
	const int step = std::max(1, static_cast<int>(10.0f / scale));
	for (int distance = 0; y - distance >= 0; distance += step)
	{
		const float value = distance * scale;
		if (value >= m_nMaxBytesInFrame + 50)
			break;
		// At scale 5 the step is 2 pixels and just the green hatches at 0, 50, 100 and so on are
		// drawn; at scale 1 it is 10 and the dimmer ones between them appear too.
		if (static_cast<int>(value) % 50 == 0)
			DrawLine(x, y - distance, 4, 1, 0, 200, 0, 255);
		else if (step > 5)
			DrawLine(x, y - distance, 4, 1, 63, 63, 0, 200);
	}
}

void CNetGraphPanel::DrawStreamProgress(int x, int y, int wide)
{
	const int graphHeight = net_graphheight.GetInt();
	const int offsets[2] = {44, 29}; // outgoing, incoming
	for (int flow = 1; flow >= 0; --flow)
	{
		if (m_nStreamTotal[flow] <= 0)
			continue;
		// The 64-bit type carries the product below: 512000 of 2048000 in a graph 300 wide gives
		// 75 pixels.
		const long long received = std::clamp(m_nStreamReceived[flow], 0, m_nStreamTotal[flow]);
		const int length = static_cast<int>(wide * received / m_nStreamTotal[flow]);
		DrawLine(x, y - graphHeight + offsets[flow], length, 1, 0, 200, 0, 255);
	}
}

void CNetGraphPanel::DrawLargePacketSizes(int x, int wide, int mode)
{
	if (mode != 2)
		return;
	char text[16];
	for (int i = 0; i < wide; ++i)
	{
		const NetGraphFrame& frame = m_Graph[Slot(m_nIncomingSequence - i)];
		const int total = frame.msgbytes[kTotal];
		// The label goes 11 pixels above the marker, so a marker within 11 rows of the screen's
		// top leaves it no room. A column without a marker has sampleY 0 and falls to the same
		// test.
		if (total <= 300 || total < m_flLabelThreshold || frame.sampleY <= 11)
			continue;
		snprintf(text, sizeof(text), "%i", total);
		int textWide = 0, textTall = 0;
		NarrowTextSize(m_hFont, text, textWide, textTall);
		Text(x + wide - 1 - i - textWide / 2, frame.sampleY - 11, text, 255, 255, 255);
	}
}

// Rows are counted from the screen's bottom: with 720 rows a solid run starts at 709, the base dot
// is at 708 and the mark at 717.
void CNetGraphPanel::DrawCommandRow(int x, int wide)
{
	const int bottom = ScreenHeight();
	const int run = net_graphsolid.GetInt() != 0 ? 8 : 1;
	for (int i = 0; i < wide; ++i)
	{
		const int column = x + wide - 1 - i;
		const CommandInfo& command = m_Cmdinfo[Slot(m_nOutgoingSequence - i)];
		const int shade = std::clamp(static_cast<int>(command.cmd_lerp * 23), 0, 23);
		DrawLine(column, bottom - 4 - run + 1, 1, run, m_Colors[shade][0], m_Colors[shade][1], m_Colors[shade][2], 255);
		DrawLine(column, bottom - 12, 1, 1, m_BaseColor[0], m_BaseColor[1], m_BaseColor[2], 255);
		// Both colours are set to black, so a sent command differs from one not sent by its alpha
		// alone.
		const uint8_t* mark = command.sent ? m_SendColor : m_HoldColor;
		DrawLine(column, bottom - 3, 1, 1, mark[0], mark[1], mark[2], command.sent ? 255 : 200);
	}
}

void CNetGraphPanel::DrawCommandRate(int x, int wide)
{
	const int bottom = ScreenHeight();
	char text[32];
	snprintf(text, sizeof(text), "%i/s", RateOf(m_pCmdRate));
	Text(std::max(1, x + wide - 26), std::max(1, bottom - 27), text);
}

void CNetGraphPanel::DrawTextFields(int mode, int x, int y)
{
	int lineWide = 0, lineTall = 0;
	NarrowTextSize(m_hFont, "text", lineWide, lineTall);
	int textY = y - net_graphheight.GetInt();
	char text[128];

	const float frameTime = g_engineGlobals ? g_engineGlobals->absoluteframetime : 0.0f;
	// A running average in which the new frame weighs a tenth. It starts at 0, so the first
	// readings run high: frames of 10 ms first show about 1000 fps and then settle towards 100. A
	// missing or zero frame time counts as a full second.
	m_flFrameTime = 0.9f * m_flFrameTime + 0.1f * (frameTime > 0.0f ? frameTime : 1.0f);
	const bool demo = engine && engine->IsPlayingDemo();
	const int fpsShown = m_flFrameTime > 0.0f ? static_cast<int>(1.0f / m_flFrameTime) : 0;
	snprintf(text, sizeof(text), "fps: %3i   ping: %i ms", fpsShown, demo ? 0 : static_cast<int>(m_flPing * 1000.0f));
	Text(x, textY, text);
	textY += lineTall;

	// Without a channel the rings still hold what was gathered last.
	const int incoming = Frame(m_nIncomingSequence).msgbytes[kTotal];
	snprintf(text, sizeof(text), "in :%4i   %2.2f k/s  %3.1f/s", incoming, m_flIncomingData, m_flIncomingPackets);
	Text(x, textY, text);
	textY += lineTall;

	const int outgoing = m_Cmdinfo[Slot(m_nOutgoingSequence)].size;
	// When the newest slot has no size, the last size above 0 stays on display.
	if (outgoing > 0)
		m_nLastOutgoingSize = outgoing;
	snprintf(text, sizeof(text), "out:%4i   %2.2f k/s  %3.1f/s", m_nLastOutgoingSize, m_flOutgoingData,
			 m_flOutgoingPackets);
	Text(x, textY, text);
	textY += lineTall;

	// Averages are fractions shown as percent: 0.25 reads 25.
	if (mode >= 3)
	{
		snprintf(text, sizeof(text), "loss:%3i   choke: %i", static_cast<int>(m_flAvgLoss * 100.0f),
				 static_cast<int>(m_flAvgChoke * 100.0f));
		Text(x, textY, text);
	}
}

void CNetGraphPanel::Text(int x, int y, const char* text, uint8_t r, uint8_t g, uint8_t b)
{
	DrawNarrowText(m_hFont, x, y, Color(r, g, b, 255), text);
}

void CNetGraphPanel::DrawQueuedLines()
{
	if (!materials || !m_WhiteMaterial || m_Lines.Count() == 0)
		return;
	materials->Bind(m_WhiteMaterial);
	IMesh* mesh = materials->DynamicMeshFor(false, nullptr, nullptr, m_WhiteMaterial);
	// One mesh; a frame with more lines than one lock holds is drawn in several locks of it.
	constexpr int kLinesPerLock = 8192;
	for (int first = 0; first < m_Lines.Count(); first += kLinesPerLock)
	{
		// A frame of 17000 lines goes out as 8192, 8192 and 616.
		const int count = std::min(kLinesPerLock, m_Lines.Count() - first);
		CMeshBuilder builder;
		builder.Begin(mesh, MATERIAL_LINES, count);
		for (int i = first; i < first + count; ++i)
		{
			const NetGraphLine& line = m_Lines[i];
			builder.Color4ub(line.r, line.g, line.b, line.a);
			builder.Position3f(static_cast<float>(line.x0), static_cast<float>(line.y0), 0.0f);
			builder.AdvanceVertex();
			builder.Color4ub(line.r, line.g, line.b, line.a);
			builder.Position3f(static_cast<float>(line.x1), static_cast<float>(line.y1), 0.0f);
			builder.AdvanceVertex();
		}
		builder.End(false, true);
	}
}

// --- the service ---------------------------------------------------------------------------------

namespace
{
class CNetGraphPanelInterface final : public INetGraphPanel
{
public:
	void Create(panex::PanelHandle parent) override { m_panel.Create(parent); }
	void Destroy() override { m_panel.Destroy(); }

private:
	CGlobalPanelHolder<CNetGraphPanel> m_panel;
};
CNetGraphPanelInterface g_NetGraphPanel;
} // namespace

// Initialised with a constant address, so it is set before any constructor at program start runs.
INetGraphPanel* netgraphpanel = &g_NetGraphPanel;

#pragma once
// The network usage graph near the bottom of the screen: a packet row, the
// stacked bytes of each incoming packet by message group with scale hatches,
// download progress, the outgoing command row and lines of frame rate, ping,
// traffic and loss; read from the engine's channel information every frame.
#include <cstdint>

#include "brodel1/containers/utlvector.h"
#include "client/panex/panel.h"

class IConnectionStats;
class IMaterial;
class ConVar;

class INetGraphPanel
{
public:
	virtual void Create(panex::PanelHandle parent) = 0;
	virtual void Destroy() = 0;

protected:
	~INetGraphPanel() = default;
};

struct NetGraphLine
{
	int x0, y0, x1, y1;
	uint8_t r, g, b, a;
};

class CNetGraphPanel : public panex::Panel
{
	PANEX_DECLARE_CLASS(CNetGraphPanel, panex::Panel);

public:
	static constexpr int kTimings = 1024; // ring slots, taken from sequence numbers
	static constexpr int kGroups = 14;    // message groups 0 to 12 and the total in 13
	static constexpr int kTotal = 13;

	explicit CNetGraphPanel(panex::PanelHandle parent);
	~CNetGraphPanel() override;
	void ApplySchemeSettings(panex::ISchemeData* scheme) override;
	void OnTick() override;
	void Paint() override;

	// Shown while "net_graph" is set or the graph button is held.
	bool ShouldDraw();
	// "net_graph", or 2 when it is 0 and the graph button is held.
	int GraphMode();
	// The graph's left edge for the screen's width and the graph's width, by "net_graphpos".
	static int GraphX(int screenWide, int graphWide);
	// Queues a 1-wide or 1-tall rectangle as a line; any other is dropped.
	void DrawLine(int x, int y, int wide, int tall, int r, int g, int b, int a);
	const CUtlVector<NetGraphLine>& QueuedLines() const { return m_Lines; }
	int GraphWidth() const { return m_nGraphWidth; }
	// The width is what its widest line measures in the scheme's font; a test or benchmark
	// may set another.
	void SetGraphWidth(int wide) { m_nGraphWidth = wide > 1 ? wide : 1; }
	float LabelThreshold() const { return m_flLabelThreshold; }
	int LargestTotal() const { return m_nMaxBytesInFrame; }

	struct NetGraphFrame
	{
		uint16_t msgbytes[kGroups];
		int sampleY;
		int sampleHeight;
	};
	struct CommandInfo
	{
		float cmd_lerp;
		int size;
		bool sent;
	};
	const NetGraphFrame& Frame(int sequence) const { return m_Graph[Slot(sequence)]; }
	// A ring slot for any sequence number, never negative.
	static int Slot(int sequence) { return ((sequence % kTimings) + kTimings) % kTimings; }

private:
	void GetFrameData(IConnectionStats* channel);
	void PaintLineArt(int x, int y, int wide, int mode);
	void DrawLargePacketSizes(int x, int wide, int mode);
	void DrawHatches(int x, int y);
	void DrawStreamProgress(int x, int y, int wide);
	void DrawCommandRow(int x, int wide);
	// The command row's "%i/s" text, drawn once the queued lines are.
	void DrawCommandRate(int x, int wide);
	void DrawTextFields(int mode, int x, int y);
	void DrawQueuedLines();
	void Text(int x, int y, const char* text, uint8_t r = 229, uint8_t g = 229, uint8_t b = 178);

	panex::HFont m_hFont = 0;
	int m_nGraphWidth = 1;
	float m_flFrameTime = 0.0f;
	float m_flPing = 0.0f;
	float m_flAvgLoss = 0.0f, m_flAvgChoke = 0.0f;
	float m_flIncomingData = 0.0f, m_flOutgoingData = 0.0f; // kilobytes per second
	float m_flIncomingPackets = 0.0f, m_flOutgoingPackets = 0.0f;
	int m_nStreamReceived[2] = {0, 0};
	int m_nStreamTotal[2] = {0, 0};
	int m_nIncomingSequence = 0;
	int m_nOutgoingSequence = 0;
	int m_nKeptPackets = 0;
	int m_nMaxBytesInFrame = 0;
	float m_flLabelThreshold = 0.0f;
	int m_nLastOutgoingSize = 0;
	CommandInfo m_Cmdinfo[kTimings];
	NetGraphFrame m_Graph[kTimings];
	CUtlVector<NetGraphLine> m_Lines;
	IMaterial* m_WhiteMaterial = nullptr;
	uint8_t m_Colors[24][4];
	uint8_t m_SendColor[4], m_HoldColor[4], m_BaseColor[4], m_PacketColor[4];
	ConVar* m_pUpdateRate = nullptr;
	ConVar* m_pCmdRate = nullptr;
};

#pragma once
// The host's network channel as client 1 sees it: the host's own traffic between
// the server and the client library, packet by packet in each direction.
#include <array>
#include <cstdint>

#include "platform/engine/engine_client.h"

class CHostNetChannel final : public IConnectionStats
{
public:
	static constexpr int kKeptPackets = 64;
	using GroupBytes = std::array<int, TOTAL>; // every group but the total, which is their sum

	// A packet sent at the time; its sequence number is the next one.
	void AddPacket(int flow, float time, const GroupBytes& bytes);
	// The level's channel starts afresh.
	void Reset();
	// The latency each way, in seconds (the host's lag).
	float m_latency = 0.0f;

	int GetSequenceNr(int flow) override;
	// How many packets it says it keeps (at most kKeptPackets); tests lower it.
	int GetBufferSize(int) override { return m_keptCount; }
	int m_keptCount = kKeptPackets;
	float GetLatency(int flow) override { return ValidFlow(flow) ? m_latency : 0.0f; }
	// The host loses and holds back nothing.
	float GetAvgLoss(int) override { return 0.0f; }
	float GetAvgChoke(int) override { return 0.0f; }
	// Over the packets of the last second before the newest.
	float GetAvgData(int flow) override;
	float GetAvgPackets(int flow) override;
	// The host downloads nothing.
	bool GetStreamProgress(int flow, int* received, int* total) override;
	bool IsValidPacket(int flow, int sequence) override { return Kept(flow, sequence) != nullptr; }
	float GetPacketTime(int flow, int sequence) override;
	int GetPacketBytes(int flow, int sequence, int group) override;

private:
	struct Packet
	{
		int sequence = -1;
		float time = 0.0f;
		uint16_t bytes[TOTAL + 1] = {};
	};
	struct Flow
	{
		int sequence = 0;
		Packet packets[kKeptPackets];
	};
	static bool ValidFlow(int flow) { return flow == FLOW_OUTGOING || flow == FLOW_INCOMING; }
	const Packet* Kept(int flow, int sequence) const;
	Flow m_flows[2];
};

/*
 * Keeps a record of recent packets for each flow and answers questions about their times, sizes
 * and rates. Each flow numbers its packets and stores them in a ring, where a new packet
 * overwrites the one kKeptPackets before it. Lookups by number go through one check that the
 * packet is still held, and answer zero when it is not.
 */
#include "platform/host/host_netchannel.h"

#include <algorithm>

void CHostNetChannel::AddPacket(int flow, float time, const GroupBytes& bytes)
{
	if (!ValidFlow(flow))
		return;
	Flow& kept = m_flows[flow];
	const int sequence = ++kept.sequence;
	Packet& packet = kept.packets[sequence % kKeptPackets];
	packet.sequence = sequence;
	packet.time = time;
	int total = 0;
	for (int group = 0; group < TOTAL; ++group)
	{
		// Sizes are stored in 16 bits, so each is limited to 0 to 65535 first.
		const int count = std::clamp(bytes[group], 0, 0xFFFF);
		packet.bytes[group] = static_cast<uint16_t>(count);
		total += count;
	}
	// Summed as int and then limited: two groups of 40000 store 65535, where a plain cast of 80000
	// would wrap to 14464.
	packet.bytes[TOTAL] = static_cast<uint16_t>(std::min(total, 0xFFFF));
}

void CHostNetChannel::Reset()
{
	for (Flow& kept : m_flows)
		kept = Flow{};
}

int CHostNetChannel::GetSequenceNr(int flow) { return ValidFlow(flow) ? m_flows[flow].sequence : 0; }

const CHostNetChannel::Packet* CHostNetChannel::Kept(int flow, int sequence) const
{
	if (!ValidFlow(flow) || sequence < 0)
		return nullptr;
	const Packet& packet = m_flows[flow].packets[sequence % kKeptPackets];
	// The slot may hold a newer packet, so its number must match. m_keptCount narrows the window
	// further: with newest 100 and a count of 10, only 91 to 100 are found.
	return packet.sequence == sequence && sequence > m_flows[flow].sequence - m_keptCount ? &packet : nullptr;
}

float CHostNetChannel::GetPacketTime(int flow, int sequence)
{
	const Packet* packet = Kept(flow, sequence);
	return packet ? packet->time : 0.0f;
}

int CHostNetChannel::GetPacketBytes(int flow, int sequence, int group)
{
	const Packet* packet = Kept(flow, sequence);
	return packet && group >= 0 && group <= TOTAL ? packet->bytes[group] : 0;
}

// Sums the second that ends at the newest packet, not at the present time, so the figure stays put
// when traffic stops. With the newest at 10.0, a packet at 9.0 is left out.
float CHostNetChannel::GetAvgData(int flow)
{
	const Packet* newest = Kept(flow, GetSequenceNr(flow));
	// An invalid flow also ends here, before it is used as an index below.
	if (!newest)
		return 0.0f;
	float bytes = 0.0f;
	for (const Packet& packet : m_flows[flow].packets)
		if (packet.sequence >= 0 && packet.time > newest->time - 1.0f)
			bytes += packet.bytes[TOTAL];
	return bytes;
}

float CHostNetChannel::GetAvgPackets(int flow)
{
	const Packet* newest = Kept(flow, GetSequenceNr(flow));
	if (!newest)
		return 0.0f;
	float count = 0.0f;
	for (const Packet& packet : m_flows[flow].packets)
		if (packet.sequence >= 0 && packet.time > newest->time - 1.0f)
			count += 1.0f;
	return count;
}

// No stream is ever in progress; either pointer may be null.
bool CHostNetChannel::GetStreamProgress(int, int* received, int* total)
{
	if (received)
		*received = 0;
	if (total)
		*total = 0;
	return false;
}

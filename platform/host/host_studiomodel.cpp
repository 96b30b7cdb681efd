#include "platform/host/host_studiomodel.h"

#include <cstdint>
#include <cstring>

#include "platform/engine/studio.h"

namespace
{
void PutInt(std::vector<unsigned char>& data, size_t at, int32_t value) { memcpy(&data[at], &value, sizeof(value)); }

// Appends a NUL-terminated string and answers where it starts.
size_t PutString(std::vector<unsigned char>& data, const std::string& text)
{
	size_t at = data.size();
	data.insert(data.end(), text.begin(), text.end());
	data.push_back(0);
	return at;
}
} // namespace

int CHostStudioModelBuilder::AddSequence(const char* label, int flags)
{
	m_sequences.push_back(Sequence{label ? label : "", flags, {}});
	return static_cast<int>(m_sequences.size()) - 1;
}

void CHostStudioModelBuilder::AddEvent(int sequence, int event, int type, const char* options, float cycle,
									   const char* name)
{
	if (sequence < 0 || sequence >= static_cast<int>(m_sequences.size()))
		return;
	m_sequences[sequence].events.push_back(Event{event, type, cycle, options ? options : "", name ? name : ""});
}

std::vector<unsigned char> CHostStudioModelBuilder::Build() const
{
	using namespace studio;
	size_t eventCount = 0;
	for (const Sequence& s : m_sequences)
		eventCount += s.events.size();
	const size_t seqTable = kHdrSize;
	const size_t eventTable = seqTable + m_sequences.size() * kSeqSize;
	std::vector<unsigned char> data(eventTable + eventCount * kEventSize, 0);

	strncpy(reinterpret_cast<char*>(&data[kHdrName]), m_name.c_str(), kHdrNameLength - 1);
	PutInt(data, kHdrLocalSeqCount, static_cast<int32_t>(m_sequences.size()));
	PutInt(data, kHdrLocalSeqIndex, static_cast<int32_t>(seqTable));

	size_t nextEvent = eventTable;
	for (size_t i = 0; i < m_sequences.size(); ++i)
	{
		const Sequence& s = m_sequences[i];
		size_t seq = seqTable + i * kSeqSize;
		PutInt(data, seq + kSeqBasePtr, -static_cast<int32_t>(seq));
		PutInt(data, seq + kSeqLabel, static_cast<int32_t>(PutString(data, s.label) - seq));
		PutInt(data, seq + kSeqActivityName, static_cast<int32_t>(PutString(data, "") - seq));
		PutInt(data, seq + kSeqFlags, s.flags);
		PutInt(data, seq + kSeqActivity, -1);
		PutInt(data, seq + kSeqEventCount, static_cast<int32_t>(s.events.size()));
		PutInt(data, seq + kSeqEventIndex, static_cast<int32_t>(nextEvent - seq));
		for (const Event& e : s.events)
		{
			memcpy(&data[nextEvent + kEventCycle], &e.cycle, sizeof(float));
			PutInt(data, nextEvent + kEventNumber, e.event);
			PutInt(data, nextEvent + kEventType, e.type);
			strncpy(reinterpret_cast<char*>(&data[nextEvent + kEventOptions]), e.options.c_str(),
					kEventOptionsLength - 1);
			PutInt(data, nextEvent + kEventName, static_cast<int32_t>(PutString(data, e.name) - nextEvent));
			nextEvent += kEventSize;
		}
	}
	return data;
}

#pragma once
// The id both sides stamp on an entity that a player's command creates and the
// player's own client may create ahead of the server, so the client can match
// its early copy with the server's entity. Zero means no id.
//   bit 0 acknowledged, bits 1-5 player slot, 6-15 command number (low bits),
//   16-27 hash of where and what was created, 28-31 instance in that command.
#include <cstdint>

class CPredictableId
{
public:
	CPredictableId() = default;

	// Keeps the acknowledged bit.
	void Init(int player, int commandNumber, const char* className, const char* module, int line);
	static uint32_t Hash(const char* className, const char* module, int line);
	static void ResetInstanceCounters();

	bool IsActive() const { return m_Value != 0; }
	int GetPlayer() const { return static_cast<int>((m_Value >> 1) & 0x1F); }
	void SetPlayer(int player) { SetBits(1, 5, static_cast<uint32_t>(player)); }
	int GetCommandNumber() const { return static_cast<int>((m_Value >> 6) & 0x3FF); }
	void SetCommandNumber(int commandNumber) { SetBits(6, 10, static_cast<uint32_t>(commandNumber)); }
	int GetHash() const { return static_cast<int>((m_Value >> 16) & 0xFFF); }
	int GetInstanceNumber() const { return static_cast<int>(m_Value >> 28); }
	void SetInstanceNumber(int instance) { SetBits(28, 4, static_cast<uint32_t>(instance)); }
	bool GetAcknowledged() const { return (m_Value & 1u) != 0; }
	void SetAcknowledged(bool acknowledged) { SetBits(0, 1, acknowledged ? 1u : 0u); }
	uint32_t GetRaw() const { return m_Value; }
	void SetRaw(uint32_t value) { m_Value = value; }

	// Equal ids name the same creation; the acknowledged bit does not count.
	bool operator==(const CPredictableId& other) const;
	bool operator!=(const CPredictableId& other) const { return !(*this == other); }

	// "pl(%i) cmd(%i) hash(%i) inst(%i) ack(%s)" in a buffer each call reuses.
	const char* Describe() const;

private:
	void SetBits(int first, int count, uint32_t value)
	{
		uint32_t mask = ((count == 32 ? 0u : (1u << count)) - 1u) << first;
		m_Value = (m_Value & ~mask) | ((value << first) & mask);
	}

	uint32_t m_Value = 0;
};

/*
 * Builds an id by packing player, command number, creation-place hash and instance number into one
 * 32-bit value. Init gets the hash from a CRC over names and line, then asks a counter table
 * shared by all ids how often that place has already created something in the command.
 */
#include "shared/entity/predictableid.h"

#include <cctype>
#include <cstdio>

#include "brodel1/checksum/checksum_crc.h"

namespace
{
constexpr int kMaxHashedName = 511;
constexpr int kMaxCountedHashes = 256;

// How many entities each creation place made in the current command.
struct PredictableIdCounters
{
	int commandNumber = -1;
	int used = 0;
	struct Entry
	{
		uint32_t hash;
		int count;
	} entries[kMaxCountedHashes] = {};

	void Reset(int command)
	{
		commandNumber = command;
		used = 0;
		for (Entry& e : entries)
			e = Entry{0, 0};
	}
	// How many entities this place made in the command so far, counting this one; 0 when the
	// table has no room for another place.
	int NextInstance(int command, uint32_t hash)
	{
		if (commandNumber != command)
			Reset(command);
		for (int i = 0; i < used; ++i)
		{
			// The count before this creation is returned: the first call stores 1 and answers 0,
			// the second answers 1.
			if (entries[i].hash == hash)
				return entries[i].count++;
		}
		if (used >= kMaxCountedHashes)
			return 0;
		entries[used] = Entry{hash, 1};
		++used;
		return 0;
	}
};

PredictableIdCounters g_Counters;

void CrcLowerCased(CrcValue* crc, const char* text)
{
	char lower[kMaxHashedName + 1];
	int length = 0;
	// A null text adds nothing to the CRC, just like an empty one; longer names count only up to
	// 511 characters.
	for (; text && text[length] && length < kMaxHashedName; ++length)
		lower[length] = static_cast<char>(tolower(static_cast<unsigned char>(text[length])));
	Crc32_Update(crc, lower, length);
}
} // namespace

uint32_t CPredictableId::Hash(const char* className, const char* module, int line)
{
	CrcValue crc;
	Crc32_Begin(&crc);
	CrcLowerCased(&crc, className);
	CrcLowerCased(&crc, module);
	const uint32_t value = static_cast<uint32_t>(line);
	const unsigned char bytes[4] = {static_cast<unsigned char>(value), static_cast<unsigned char>(value >> 8),
									static_cast<unsigned char>(value >> 16), static_cast<unsigned char>(value >> 24)};
	Crc32_Update(&crc, bytes, sizeof(bytes));
	Crc32_Finish(&crc);
	return crc;
}

void CPredictableId::ResetInstanceCounters() { g_Counters.Reset(-1); }

void CPredictableId::Init(int player, int commandNumber, const char* className, const char* module, int line)
{
	SetPlayer(player);
	SetCommandNumber(commandNumber);
	// Cut to 12 bits before counting, so two places whose stored hashes collide share a counter
	// and still get different instance numbers.
	const uint32_t hash = Hash(className, module, line) & 0xFFF;
	SetBits(16, 12, hash);
	SetInstanceNumber(g_Counters.NextInstance(commandNumber, hash));
}

bool CPredictableId::operator==(const CPredictableId& other) const
{
	if (this == &other)
		return true;
	// Only the low ten bits of the command number are compared, so commands 5 and 1029 look the
	// same here.
	return GetPlayer() == other.GetPlayer() && GetCommandNumber() == other.GetCommandNumber() &&
		   GetHash() == other.GetHash() && GetInstanceNumber() == other.GetInstanceNumber();
}

const char* CPredictableId::Describe() const
{
	static char text[128];
	snprintf(text, sizeof(text), "pl(%i) cmd(%i) hash(%i) inst(%i) ack(%s)", GetPlayer(), GetCommandNumber(), GetHash(),
			 GetInstanceNumber(), GetAcknowledged() ? "true" : "false");
	return text;
}

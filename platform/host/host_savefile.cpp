/*
 * Turns a HostSaveFile into the bytes of a save and back. Writing appends the fields in file order
 * and puts in the checksum last; reading checks the magic, version and checksum, then takes the
 * fields in the same order, the version deciding which sections are there. The reader moves one
 * position through the bytes, and its failure calls fill the caller's message and byte, so a
 * helper that gets false just passes it on. Counts and lengths are held against the bytes left
 * before they are used. A change to the order on one side needs the same change on the other.
 */
#include "platform/host/host_savefile.h"

#include <algorithm>
#include <cstdio>
#include <cstring>
#include <initializer_list>

#include "brodel1/checksum/checksum_crc.h"
#include "platform/engine/saverestoredata.h"
#include "platform/host/host_filewarning.h"
#include "platform/host/host_materialfile.h"

namespace
{
constexpr size_t kMaxMapName = 64;
constexpr size_t kMaxComment = 256;
constexpr size_t kMaxSymbolText = 256;
constexpr uint32_t kMaxModels = 1024; // the engine's model precache table holds no more
constexpr size_t kMaxModelName = 259;

class CSaveFileWriter
{
public:
	// Shifts the value out lowest byte first, so the file does not depend on the machine's byte
	// order: 0x01020304 becomes 04 03 02 01.
	void U32(uint32_t value)
	{
		for (int i = 0; i < 4; ++i)
			m_bytes.push_back(static_cast<uint8_t>(value >> (8 * i)));
	}
	void U16(uint16_t value)
	{
		m_bytes.push_back(static_cast<uint8_t>(value));
		m_bytes.push_back(static_cast<uint8_t>(value >> 8));
	}
	void I32(int32_t value) { U32(static_cast<uint32_t>(value)); }
	void F32(float value)
	{
		uint32_t bits;
		memcpy(&bits, &value, sizeof(bits));
		U32(bits);
	}
	// The zero is the only mark of the end, so a text with a zero inside it would read back
	// shorter and shift every field after it.
	void Text(const std::string& text)
	{
		m_bytes.insert(m_bytes.end(), text.begin(), text.end());
		m_bytes.push_back(0);
	}
	void Bytes(const char* data, size_t size) { m_bytes.insert(m_bytes.end(), data, data + size); }
	std::vector<uint8_t>& Result() { return m_bytes; }

private:
	std::vector<uint8_t> m_bytes;
};

// Keeps references to the bytes, the message and the failure position, so all three must outlive
// it. The position must never pass the end, or Left would wrap round to a huge number.
class CSaveFileReader
{
public:
	CSaveFileReader(const std::vector<uint8_t>& bytes, std::string& what, size_t& at) : m_bytes(bytes), m_what(what), m_at(at)
	{
	}

	size_t Left() const { return m_bytes.size() - m_pos; }

	bool U32(uint32_t& value, const char* what)
	{
		if (Left() < 4)
			return RanOut(std::string(what) + " cut short");
		value = 0;
		for (int i = 0; i < 4; ++i)
			value |= static_cast<uint32_t>(m_bytes[m_pos + i]) << (8 * i);
		m_pos += 4;
		return true;
	}
	bool U16(uint16_t& value, const char* what)
	{
		if (Left() < 2)
			return RanOut(std::string(what) + " cut short");
		value = static_cast<uint16_t>(m_bytes[m_pos] | (m_bytes[m_pos + 1] << 8));
		m_pos += 2;
		return true;
	}
	bool I32(int32_t& value, const char* what)
	{
		uint32_t bits;
		if (!U32(bits, what))
			return false;
		value = static_cast<int32_t>(bits);
		return true;
	}
	// Takes any bit pattern, NaN and infinity included; the range is ReadClock's to check.
	bool F32(float& value, const char* what)
	{
		uint32_t bits;
		if (!U32(bits, what))
			return false;
		memcpy(&value, &bits, sizeof(value));
		return true;
	}
	bool Text(std::string& text, size_t maxLength, const char* what)
	{
		size_t start = m_pos;
		// The search stops at the end of the bytes. The position moves only once the text is
		// accepted, so both failures are reported at the text's first byte.
		const void* end = memchr(m_bytes.data() + m_pos, 0, Left());
		if (!end)
			return RanOut(std::string(what) + " has no terminating zero");
		size_t length = static_cast<const uint8_t*>(end) - (m_bytes.data() + m_pos);
		if (length > maxLength)
			return Fail(std::string(what) + " is longer than " + std::to_string(maxLength) + " characters");
		text.assign(reinterpret_cast<const char*>(m_bytes.data() + start), length);
		m_pos += length + 1;
		return true;
	}
	// Does not check size itself: the caller must have compared it with what is left, as
	// ReadBuffer does.
	bool Bytes(std::vector<char>& out, size_t size)
	{
		out.assign(reinterpret_cast<const char*>(m_bytes.data() + m_pos),
				   reinterpret_cast<const char*>(m_bytes.data() + m_pos + size));
		m_pos += size;
		return true;
	}
	// Reports at the start of the item just read.
	bool FailAt(size_t position, const std::string& what)
	{
		m_pos = position;
		return Fail(what);
	}
	// Records the current position and always gives false, so that a caller can report and leave
	// in one return.
	bool Fail(const std::string& what)
	{
		m_what = what;
		m_at = m_pos;
		return false;
	}
	// A failure because the bytes end before what the file holds, as they do in a file cut short.
	bool RanOut(const std::string& what)
	{
		// Stays set, so that ReadHostSaveFile can ask afterwards whether the failure was one of
		// missing bytes or of a bad value.
		m_ranOut = true;
		return Fail(what);
	}
	bool RanOutAt(size_t position, const std::string& what)
	{
		m_pos = position;
		return RanOut(what);
	}
	bool RanOut() const { return m_ranOut; }
	size_t Position() const { return m_pos; }
	// Stops at the end, which keeps Left from wrapping round.
	void Skip(size_t bytes) { m_pos = std::min(m_pos + bytes, m_bytes.size()); }

private:
	const std::vector<uint8_t>& m_bytes;
	std::string& m_what;
	size_t& m_at;
	size_t m_pos = 0;
	bool m_ranOut = false;
};

// A level's clock starts at 0 and runs for less than a year; the game turns it into ticks.
constexpr float kMaxClock = 31536000.0f;

std::string ClockText(float time)
{
	char text[48];
	snprintf(text, sizeof(text), "%g", static_cast<double>(time));
	return text;
}

// A time of the level's clock (a number of seconds, not a NaN among them).
bool ReadClock(CSaveFileReader& in, float& time, const char* what)
{
	const size_t at = in.Position();
	if (!in.F32(time, what))
		return false;
	// Both comparisons are false for a NaN, so it falls through to the failure. Asking whether the
	// time is below 0 or above the limit would let it pass.
	if (time >= 0.0f && time <= kMaxClock)
		return true;
	return in.FailAt(at, std::string(what) + " " + ClockText(time) + " lies outside a level's clock (0 to " +
							 ClockText(kMaxClock) + " s)");
}

std::string CountOfBytes(size_t count) { return std::to_string(count) + (count == 1 ? " byte" : " bytes"); }

bool IsNameCharacter(char c)
{
	// Plain ranges do not depend on the locale, and a byte above 0x7F, such as 0xC3, matches none
	// of them.
	return (c >= 'a' && c <= 'z') || (c >= 'A' && c <= 'Z') || (c >= '0' && c <= '9') || c == '_' || c == '-';
}

// A map name from a file opens maps/NAME.ent of the game folder: names whose parts are save-name words only.
bool IsValidMapName(const std::string& map)
{
	// Together these leave no empty part between slashes. A dot is not a name character, so
	// "tests/spawnorder" passes and "../x" does not.
	if (map.empty() || map.size() > kMaxMapName || map.front() == '/' || map.back() == '/' ||
		map.find("//") != std::string::npos)
		return false;
	for (char c : map)
	{
		if (!IsNameCharacter(c) && c != '/')
			return false;
	}
	return true;
}
// Writes slots and texts as given; it is ReadSymbols that refuses a slot given twice or out of
// range.
void WriteSymbols(CSaveFileWriter& out, const std::vector<std::pair<uint16_t, std::string>>& symbols)
{
	out.U32(static_cast<uint32_t>(symbols.size()));
	for (const auto& symbol : symbols)
	{
		out.U16(symbol.first);
		out.Text(symbol.second);
	}
}

bool ReadSymbols(CSaveFileReader& in, std::vector<std::pair<uint16_t, std::string>>& symbols)
{
	uint32_t symbolCount = 0;
	// Kept so that a bad count is reported at its own first byte rather than at the byte after it.
	size_t countAt = in.Position();
	if (!in.U32(symbolCount, "the symbol count"))
		return false;
	// Each symbol takes at least its slot and a terminating zero.
	if (symbolCount > static_cast<uint32_t>(SAVE_SYMBOL_SLOTS) || symbolCount * 3ull > in.Left())
		return in.RanOutAt(countAt, std::to_string(symbolCount) + " symbols do not fit in the file");
	// One flag for each slot. The range check below has to come before the flag is looked up, as
	// the slot is the index.
	std::vector<bool> used(SAVE_SYMBOL_SLOTS, false);
	for (uint32_t i = 0; i < symbolCount; ++i)
	{
		uint16_t slot = 0;
		std::string text;
		size_t slotAt = in.Position();
		if (!in.U16(slot, "a symbol's slot"))
			return false;
		if (slot >= SAVE_SYMBOL_SLOTS)
			return in.FailAt(slotAt, "symbol slot " + std::to_string(slot) + " (slots end at " +
										 std::to_string(SAVE_SYMBOL_SLOTS - 1) + ")");
		if (used[slot])
			return in.FailAt(slotAt, "symbol slot " + std::to_string(slot) + " given twice");
		used[slot] = true;
		if (!in.Text(text, kMaxSymbolText, "a symbol's text"))
			return false;
		// Appends, so the list must come in empty; ReadHostSaveFile sees to that by starting from
		// a fresh save.
		symbols.emplace_back(slot, std::move(text));
	}
	return true;
}

// A model name the game could have precached: none, a brush model ("*N") or a path inside the
// game folder; a load hands it to the engine as the game would.
bool IsGameModelName(const std::string& name) { return name.empty() || !HostMaterial_IsUnsafeName(name); }

bool ReadModels(CSaveFileReader& in, std::vector<std::string>& models)
{
	uint32_t count = 0;
	size_t countAt = in.Position();
	if (!in.U32(count, "the model count"))
		return false;
	// Each name takes at least its terminating zero.
	if (count > kMaxModels || count > in.Left())
		return in.RanOutAt(countAt, std::to_string(count) + " models do not fit in the file");
	for (uint32_t i = 0; i < count; ++i)
	{
		std::string name;
		size_t nameAt = in.Position();
		if (!in.Text(name, kMaxModelName, "a model's name"))
			return false;
		if (!IsGameModelName(name))
			return in.FailAt(nameAt, "the model name \"" + HostPrintable(name) + "\" lies outside the game folder");
		// The place in the list is the model's index, so the empty name of index 0 is kept like
		// any other.
		models.push_back(std::move(name));
	}
	return true;
}

// A buffer's length and bytes, every position given lying inside it.
bool ReadBuffer(CSaveFileReader& in, std::vector<char>& buffer, size_t* bufferAt, size_t offsetsAt,
				std::initializer_list<int32_t> offsets, const char* whose)
{
	// The positions come before the length in the file and can be checked only now. offsetsAt is
	// where the first of them began, and any bad one is reported there: in the test's sample a bad
	// third position at byte 45 is reported at byte 37.
	uint32_t length = 0;
	size_t lengthAt = in.Position();
	if (!in.U32(length, (std::string(whose) + " length").c_str()))
		return false;
	// Positions in the buffer are signed 32-bit numbers. This counts as a bad value, not as a file
	// cut short.
	if (length > static_cast<uint32_t>(INT32_MAX))
		return in.FailAt(lengthAt, "a buffer of " + CountOfBytes(length) + " is larger than a save holds");
	if (length > in.Left())
		return in.RanOutAt(lengthAt, "a buffer of " + CountOfBytes(length) + " does not fit in the " +
									   CountOfBytes(in.Left()) + " left");
	// A position equal to the length is allowed, as the end of the buffer; an empty buffer
	// therefore takes only 0. The test for a negative one comes first because the cast would make
	// it a large positive number.
	for (int32_t offset : offsets)
	{
		if (offset < 0 || static_cast<uint32_t>(offset) > length)
			return in.FailAt(offsetsAt, "position " + std::to_string(offset) + " lies outside the " +
											std::to_string(length) + "-byte buffer");
	}
	*bufferAt = in.Position();
	return in.Bytes(buffer, length);
}
} // namespace

bool IsValidSaveName(const std::string& name)
{
	if (name.empty() || name.size() > 64)
		return false;
	for (char c : name)
	{
		if (!IsNameCharacter(c))
			return false;
	}
	return true;
}

std::vector<uint8_t> WriteHostSaveFile(const HostSaveFile& save)
{
	CSaveFileWriter out;
	out.Bytes("QVSV", 4);
	out.U32(HOST_SAVE_VERSION);
	out.U32(0); // the checksum, once every byte it covers is written
	out.Text(save.map);
	out.F32(save.time);
	out.I32(save.tick);
	out.Text(save.comment);
	out.F32(save.baseTime);
	WriteSymbols(out, save.symbols);
	out.I32(save.globalStateAt);
	out.I32(save.bodiesAt);
	out.I32(save.headersAt);
	out.U32(static_cast<uint32_t>(save.buffer.size()));
	out.Bytes(save.buffer.data(), save.buffer.size());
	out.U32(static_cast<uint32_t>(save.models.size()));
	for (const std::string& model : save.models)
		out.Text(model);
	// The client's share is written even when there is none, as zero counts and an empty buffer,
	// since the reader expects the section from version 2 on. The present flag itself is not
	// stored.
	WriteSymbols(out, save.client.symbols);
	out.I32(save.client.bodiesAt);
	out.I32(save.client.headersAt);
	out.U32(static_cast<uint32_t>(save.client.buffer.size()));
	out.Bytes(save.client.buffer.data(), save.client.buffer.size());
	std::vector<uint8_t>& bytes = out.Result();
	// Has to come after the last field: the checksum covers everything from byte 12 to the end.
	SealHostSaveFile(bytes);
	// bytes is a reference into the writer, so without the move the whole file would be copied.
	return std::move(bytes);
}

uint32_t HostSaveChecksum(const std::vector<uint8_t>& bytes)
{
	CrcValue crc;
	Crc32_Begin(&crc);
	// Crc32_Update gets its length as an int, so the bytes go in pieces of at most 1 MiB, which
	// gives the same checksum as one pass. A file of 12 bytes or fewer has nothing to cover and
	// gets the checksum of no bytes.
	for (size_t at = HOST_SAVE_CHECKED_FROM; at < bytes.size();)
	{
		const size_t piece = std::min<size_t>(bytes.size() - at, 1u << 20);
		Crc32_Update(&crc, bytes.data() + at, static_cast<int>(piece));
		at += piece;
	}
	Crc32_Finish(&crc);
	return crc;
}

void SealHostSaveFile(std::vector<uint8_t>& bytes)
{
	// Bytes too short to hold the checksum field, or without the magic, are left as they are, so
	// the reader still reports that damage.
	if (bytes.size() < HOST_SAVE_CHECKED_FROM || memcmp(bytes.data(), "QVSV", 4) != 0)
		return;
	// The top byte is widened first, because shifting a value of 128 or more by 24 would not fit a
	// signed int.
	const uint32_t version = bytes[4] | (bytes[5] << 8) | (bytes[6] << 16) | (static_cast<uint32_t>(bytes[7]) << 24);
	// Before version 4 the map name begins at byte 8, and a checksum written there would overwrite
	// it.
	if (version < 4)
		return;
	const uint32_t crc = HostSaveChecksum(bytes);
	for (int i = 0; i < 4; ++i)
		bytes[HOST_SAVE_CHECKSUM_AT + i] = static_cast<uint8_t>(crc >> (8 * i));
}

namespace
{
// What follows the checksum, read into save.
bool ReadHostSaveBody(CSaveFileReader& in, uint32_t version, HostSaveFile& save);
} // namespace

bool ReadHostSaveFile(const std::vector<uint8_t>& bytes, HostSaveFile& save, std::string& what, size_t& at)
{
	CSaveFileReader in(bytes, what, at);
	// Clears what an earlier load left, such as a client share that a version-1 file would not
	// replace.
	save = HostSaveFile{};
	if (bytes.size() < 4 || memcmp(bytes.data(), "QVSV", 4) != 0)
		return in.Fail("not a saved game (no \"QVSV\" at the start)");
	std::vector<char> magic;
	in.Bytes(magic, 4);
	uint32_t version = 0;
	size_t versionAt = in.Position();
	if (!in.U32(version, "the version"))
		return false;
	// Checked before anything else is read, since the version decides whether a checksum or a map
	// name comes next.
	if (version < 1 || version > HOST_SAVE_VERSION)
		return in.FailAt(versionAt, "version " + std::to_string(version) + " (this host reads version " +
										std::to_string(HOST_SAVE_VERSION) + ")");
	// A file whose bytes changed after it was written may still read as a save, yet load another game.
	if (version >= 4)
	{
		uint32_t checksum = 0;
		if (!in.U32(checksum, "the checksum"))
			return false;
		if (checksum != HostSaveChecksum(bytes))
		{
			// Read on as though it matched, to say whether the file looks cut short: its bytes then
			// end before what it says it holds (a changed length can say the same).
			HostSaveFile partial;
			std::string partWhat;
			size_t partAt = 0;
			// The second reader has a message and position of its own, and its result goes into
			// partial, so save stays empty after a mismatch.
			CSaveFileReader rest(bytes, partWhat, partAt);
			rest.Skip(in.Position());
			what = "its checksum does not match";
			// Only a failure for want of bytes adds the longer text; any other leaves the plain
			// mismatch. The test's sample cut to 51 bytes runs out in the buffer's length at byte
			// 49.
			if (!ReadHostSaveBody(rest, version, partial) && rest.RanOut())
				what = "it ends before what it holds, as a file cut short does (it ends after " +
					   CountOfBytes(bytes.size()) + ", and " + partWhat + " at byte " + std::to_string(partAt) + "); " +
					   what;
			at = HOST_SAVE_NO_BYTE;
			return false;
		}
	}
	// The reader now stands at the map name: byte 12 with a checksum, byte 8 without one.
	return ReadHostSaveBody(in, version, save);
}

namespace
{
bool ReadHostSaveBody(CSaveFileReader& in, uint32_t version, HostSaveFile& save)
{
	size_t mapAt = in.Position();
	if (!in.Text(save.map, kMaxMapName, "the map name"))
		return false;
	if (!IsValidMapName(save.map))
		return in.FailAt(mapAt, "the map name \"" + HostPrintable(save.map) + "\" is not a map of the game folder");
	// Worked out ahead, because the reader is past the tick when it is found to be bad. The time
	// before it takes 4 bytes, so with the time at byte 14 the tick is at 18.
	const size_t tickAt = in.Position() + 4;
	if (!ReadClock(in, save.time, "the time") || !in.I32(save.tick, "the tick"))
		return false;
	if (save.tick < 0)
		return in.FailAt(tickAt, "the tick " + std::to_string(save.tick) + " is below 0");
	if (!in.Text(save.comment, kMaxComment, "the comment") || !ReadClock(in, save.baseTime, "the base time"))
		return false;

	if (!ReadSymbols(in, save.symbols))
		return false;
	size_t offsetsAt = in.Position();
	if (!in.I32(save.globalStateAt, "the global state's position") ||
		!in.I32(save.bodiesAt, "the block bodies' position") || !in.I32(save.headersAt, "the block headers' position"))
		return false;
	if (!ReadBuffer(in, save.buffer, &save.bufferAt, offsetsAt, {save.globalStateAt, save.bodiesAt, save.headersAt}, "the buffer's"))
		return false;
	// The models stand before the client's share although they came with a later version, so this
	// order must stay; a version-2 file goes straight to the share.
	if (version >= 3 && !ReadModels(in, save.models))
		return false;
	if (version >= 2)
	{
		HostSaveShare& client = save.client;
		if (!ReadSymbols(in, client.symbols))
			return false;
		size_t clientOffsetsAt = in.Position();
		if (!in.I32(client.bodiesAt, "the client's block bodies' position") ||
			!in.I32(client.headersAt, "the client's block headers' position"))
			return false;
		if (!ReadBuffer(in, client.buffer, &client.bufferAt, clientOffsetsAt, {client.bodiesAt, client.headersAt},
						"the client buffer's"))
			return false;
		// Worked out from the buffer, as the file has no flag for it: a share with an empty buffer
		// reads as absent even if it lists symbols.
		client.present = !client.buffer.empty();
	}

	// Comes after every section the version has, so a version-1 file that still carries a client's
	// share is refused here. The failure names the first byte left over.
	if (in.Left())
		return in.Fail("the file goes on for " + CountOfBytes(in.Left()) + " after the buffer");
	return true;
}
} // namespace

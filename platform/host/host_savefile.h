#pragma once
// The host's saved-game file: what the engine keeps of a save besides the
// game's own buffer. Little-endian, field by field:
//   "QVSV", version (u32), map (text), time (f32), tick (i32), comment (text),
//   base time (f32), symbol count (u32) then per symbol its slot (u16) and text,
//   the buffer positions of the global state, the block bodies and the block
//   headers (i32 each), the buffer's length (u32) and its bytes; then (version 3)
//   the engine's model precache list: its count (u32) and each name (text) by
//   index, the first the empty name of index 0; then (version 2) the client's
//   share: its symbol count (u32) and symbols as above, the positions of its
//   block bodies and block headers (i32 each), its buffer's length (u32) and its
//   bytes. A version-1 file has no client share, a version-2 file no model list,
//   a file before version 4 no checksum.
// A text is its bytes and a terminating zero.
#include <cstddef>
#include <cstdint>
#include <string>
#include <utility>
#include <vector>

constexpr uint32_t HOST_SAVE_VERSION = 4;
// Where a checksum lies in a file of version 4 or later, and the first byte it covers.
constexpr size_t HOST_SAVE_CHECKSUM_AT = 8;
constexpr size_t HOST_SAVE_CHECKED_FROM = 12;

// The client library's bytes of a save: its own symbols, blocks and buffer.
struct HostSaveShare
{
	bool present = false; // false for a version-1 file, or a save made without the client
	std::vector<std::pair<uint16_t, std::string>> symbols;
	int32_t bodiesAt = 0;
	int32_t headersAt = 0;
	std::vector<char> buffer;
	size_t bufferAt = 0; // where the buffer's bytes begin in the file that was read
};

struct HostSaveFile
{
	std::string map;
	float time = 0.0f;
	int32_t tick = 0;
	std::string comment;
	float baseTime = 0.0f;
	std::vector<std::pair<uint16_t, std::string>> symbols; // slot, text; slots rising
	int32_t globalStateAt = 0;
	int32_t bodiesAt = 0;
	int32_t headersAt = 0;
	std::vector<char> buffer;
	size_t bufferAt = 0; // where the buffer's bytes begin in the file that was read
	HostSaveShare client;
	// The models precached when the game was saved, by index: a load precaches them in this
	// order, so every saved model index names the model it named.
	std::vector<std::string> models;
};

std::vector<uint8_t> WriteHostSaveFile(const HostSaveFile& save);
// False with what is wrong and the byte where it was found; a checksum that does not
// match names no byte (at is HOST_SAVE_NO_BYTE).
constexpr size_t HOST_SAVE_NO_BYTE = static_cast<size_t>(-1);
bool ReadHostSaveFile(const std::vector<uint8_t>& bytes, HostSaveFile& save, std::string& what, size_t& at);
// The checksum of a file's checked bytes (those after the checksum field).
uint32_t HostSaveChecksum(const std::vector<uint8_t>& bytes);
// Writes the checksum its bytes have into a file of version 4 or later (a file changed
// on purpose, as a fuzzer or a test changes one, then reaches the reader behind the check).
void SealHostSaveFile(std::vector<uint8_t>& bytes);

// A save's name: 1 to 64 letters, digits, '_' or '-', so that it can only name a file in the saves folder.
bool IsValidSaveName(const std::string& name);

#pragma once
// What the host reads of a game library's own bytes in a save: the directory of
// its blocks (each block's name and where its headers and its body begin) and the
// server's entity table, which the block "Entities" writes at the head of its
// headers. The bytes are field sets: a header (16-bit size, 16-bit symbol slot),
// a set's field count, then each field's header and its bytes; a field that is
// zero is not written. Whatever does not read so gives an empty answer.
#include <cstdint>
#include <string>
#include <utility>
#include <vector>

using HostSaveSymbols = std::vector<std::pair<uint16_t, std::string>>;

struct HostSavedBlock
{
	std::string name;
	int32_t headers = 0; // from the start of the header area
	int32_t body = 0;    // from the start of the body area
};

struct HostSavedBlocks
{
	int32_t headerSize = 0;
	int32_t bodySize = 0;
	std::vector<HostSavedBlock> blocks; // in the order they were written
};

// The block directory at the start of the header area (headersAt in buffer).
bool ReadHostSavedBlocks(const std::vector<char>& buffer, const HostSaveSymbols& symbols, int32_t headersAt,
						 HostSavedBlocks& out);

// One entry of the server's entity table, with the values a save leaves out as zero.
struct HostSavedEntity
{
	int32_t edictindex = 0;
	int32_t saveentityindex = 0;
	int32_t location = 0;
	int32_t size = 0;
	int32_t flags = 0;
	std::string className; // empty when none was saved
};

// A library's entity table (the server's or the client's share), in table order.
bool ReadHostSavedEntities(const std::vector<char>& buffer, const HostSaveSymbols& symbols, int32_t headersAt,
						   std::vector<HostSavedEntity>& out);

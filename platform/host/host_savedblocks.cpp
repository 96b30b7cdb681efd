/*
 * Walks the field sets of a save buffer with CFieldReader, a cursor that checks the bytes left
 * before it reads. The block directory is read first; the entity table is then found through the
 * directory's "Entities" block and read with a second cursor. Field names are looked up in the
 * caller's symbols, and fields of other names are stepped over by their size. A failed read ends
 * the whole walk with false.
 */
#include "platform/host/host_savedblocks.h"

#include <cstring>

namespace
{
class CFieldReader
{
public:
	CFieldReader(const std::vector<char>& buffer, const HostSaveSymbols& symbols, size_t at)
		: m_buffer(buffer), m_symbols(symbols), m_at(at)
	{
	}

	bool Int(int32_t& value)
	{
		// The first test matters for a start position past the end: without it the unsigned
		// subtraction would wrap round and let the read through.
		if (m_at > m_buffer.size() || m_buffer.size() - m_at < 4)
			return false;
		memcpy(&value, m_buffer.data() + m_at, 4);
		m_at += 4;
		return true;
	}
	// A field's header: its name and the size of the bytes after it.
	bool Header(std::string& name, size_t& size)
	{
		if (m_at > m_buffer.size() || m_buffer.size() - m_at < 4)
			return false;
		uint16_t header[2];
		memcpy(header, m_buffer.data() + m_at, 4);
		m_at += 4;
		size = header[0];
		name.clear();
		// A slot without a symbol leaves the name empty, which is no failure: the caller can still
		// skip the field by its size.
		for (const auto& symbol : m_symbols)
			if (symbol.first == header[1])
				name = symbol.second;
		return m_buffer.size() - m_at >= size;
	}
	// A field set's header and count, the set named so.
	bool Set(const char* name, int32_t& count)
	{
		std::string found;
		size_t size = 0;
		// The set's own bytes are just its 4-byte count; its fields follow, and the cursor is left
		// at the first of them.
		return Header(found, size) && found == name && size == 4 && Int(count) && count >= 0;
	}
	// Holds the field's bytes only after Header returned true, which has checked that all of them
	// lie in the buffer.
	const char* Bytes() const { return m_buffer.data() + m_at; }
	void Skip(size_t size) { m_at += size; }

private:
	const std::vector<char>& m_buffer;
	const HostSaveSymbols& m_symbols;
	size_t m_at;
};

int32_t IntOf(const char* bytes, size_t size)
{
	int32_t value = 0;
	// A field of any other size reads as 0, the same as a field that was not saved.
	if (size == 4)
		memcpy(&value, bytes, 4);
	return value;
}

bool ReadBlock(CFieldReader& in, HostSavedBlock& block)
{
	// Each element: a set "uv" of one embedded field "elems" holding the set of the block's header.
	int32_t count = 0, fields = 0;
	std::string name;
	size_t size = 0;
	if (!in.Set("uv", count) || count != 1 || !in.Header(name, size) || name != "elems" ||
		!in.Set("SaveRestoreBlockHeader_t", fields))
		return false;
	// A huge count cannot run on for long: each field needs a 4-byte header, so Header fails once
	// the buffer ends.
	for (int32_t i = 0; i < fields; ++i)
	{
		if (!in.Header(name, size))
			return false;
		if (name == "szName")
			block.name.assign(in.Bytes(), strnlen(in.Bytes(), size));
		else if (name == "locHeader")
			block.headers = IntOf(in.Bytes(), size);
		else if (name == "locBody")
			block.body = IntOf(in.Bytes(), size);
		in.Skip(size);
	}
	return true;
}
} // namespace

bool ReadHostSavedBlocks(const std::vector<char>& buffer, const HostSaveSymbols& symbols, int32_t headersAt,
						 HostSavedBlocks& out)
{
	out = HostSavedBlocks{};
	if (headersAt < 0)
		return false;
	CFieldReader in(buffer, symbols, static_cast<size_t>(headersAt));
	int32_t count = 0;
	if (!in.Int(out.headerSize) || !in.Int(out.bodySize) || !in.Int(count) || count < 0 || count > 64)
		return false;
	for (int32_t i = 0; i < count; ++i)
	{
		HostSavedBlock block;
		if (!ReadBlock(in, block))
			return false;
		out.blocks.push_back(block);
	}
	return true;
}

bool ReadHostSavedEntities(const std::vector<char>& buffer, const HostSaveSymbols& symbols, int32_t headersAt,
						   std::vector<HostSavedEntity>& out)
{
	out.clear();
	HostSavedBlocks blocks;
	if (!ReadHostSavedBlocks(buffer, symbols, headersAt, blocks))
		return false;
	const HostSavedBlock* entities = nullptr;
	// Should two blocks bear the name, the later one is taken.
	for (const HostSavedBlock& block : blocks.blocks)
		if (block.name == "Entities")
			entities = &block;
	if (!entities || entities->headers < 0)
		return false;
	// The block's position counts from the start of the header area, so headersAt is added. A sum
	// past the buffer's end is refused by the first Int.
	CFieldReader in(buffer, symbols, static_cast<size_t>(headersAt) + static_cast<size_t>(entities->headers));
	int32_t count = 0;
	// Each entry takes at least its set's header and count.
	if (!in.Int(count) || count < 0 || static_cast<size_t>(count) > buffer.size() / 8)
		return false;
	// The bound just checked keeps this allocation in proportion to the buffer: 800 bytes allow at
	// most 100 entries.
	out.reserve(static_cast<size_t>(count));
	for (int32_t i = 0; i < count; ++i)
	{
		int32_t fields = 0;
		if (!in.Set("ETABLE", fields))
			return false;
		HostSavedEntity entry;
		for (int32_t f = 0; f < fields; ++f)
		{
			std::string name;
			size_t size = 0;
			if (!in.Header(name, size))
				return false;
			const int32_t value = IntOf(in.Bytes(), size);
			if (name == "edictindex")
				entry.edictindex = value;
			else if (name == "saveentityindex")
				entry.saveentityindex = value;
			else if (name == "location")
				entry.location = value;
			else if (name == "size")
				entry.size = value;
			else if (name == "flags")
				entry.flags = value;
			else if (name == "classname")
				entry.className.assign(in.Bytes(), strnlen(in.Bytes(), size));
			in.Skip(size);
		}
		out.push_back(entry);
	}
	return true;
}

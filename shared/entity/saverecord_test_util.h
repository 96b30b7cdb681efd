#pragma once
// A save data record of the tests' own, in memory the test owns, and a walk
// over the records a writer produced.
#include <cstdint>
#include <cstring>
#include <map>
#include <new>
#include <string>
#include <vector>

#include "platform/engine/saverestoredata.h"

class CTestSaveRecord
{
public:
	explicit CTestSaveRecord(int size = 8192, int symbolSlots = SAVE_SYMBOL_SLOTS)
		: m_memory(sizeof(CSaveRestoreData) + static_cast<size_t>(size)), m_symbols(static_cast<size_t>(symbolSlots))
	{
		m_data = new (m_memory.data()) CSaveRestoreData();
		m_data->AttachBuffer(m_data->BufferAfterRecord(), size);
		m_data->AttachSymbolTable(m_symbols.data(), symbolSlots);
	}
	CTestSaveRecord(const CTestSaveRecord&) = delete;
	CTestSaveRecord& operator=(const CTestSaveRecord&) = delete;

	CSaveRestoreData* Get() { return m_data; }
	CSaveRestoreData* operator->() { return m_data; }

	// The bytes written so far.
	std::vector<uint8_t> Written() const
	{
		return std::vector<uint8_t>(m_data->m_pBase, m_data->m_pBase + m_data->m_nUsed);
	}
	// Reads from the start what was written, and no further.
	void RewindForReading()
	{
		m_data->m_nSize = m_data->m_nUsed;
		m_data->MoveTo(0);
	}
	// Replaces the buffer's content with these bytes, ready for reading.
	void Load(const std::vector<uint8_t>& bytes)
	{
		if (!bytes.empty())
			memcpy(m_data->m_pBase, bytes.data(), bytes.size());
		m_data->m_nSize = static_cast<int32_t>(bytes.size());
		m_data->MoveTo(0);
	}

	// The symbols another record's writer made, as a saved game carries them.
	void CopySymbolsFrom(CTestSaveRecord& other)
	{
		for (int32_t i = 0; i < m_data->m_nSymbols && i < other->m_nSymbols; ++i)
			m_symbols[static_cast<size_t>(i)] = other->m_pSymbols[i];
	}

private:
	std::vector<char> m_memory;
	std::vector<const char*> m_symbols;
	CSaveRestoreData* m_data;
};

inline std::string Hex(const uint8_t* data, size_t size)
{
	static const char digits[] = "0123456789abcdef";
	std::string out;
	for (size_t i = 0; i < size; ++i)
	{
		out += digits[data[i] >> 4];
		out += digits[data[i] & 15];
	}
	return out;
}

inline std::string Hex(const std::vector<uint8_t>& bytes) { return Hex(bytes.data(), bytes.size()); }

// The fields of one field set, by name: the set starts at position, its count after the header.
inline std::map<std::string, std::string> FieldsOfSet(CSaveRestoreData* data, int position)
{
	std::map<std::string, std::string> fields;
	const uint8_t* p = reinterpret_cast<const uint8_t*>(data->m_pBase) + position;
	int32_t count;
	memcpy(&count, p + 4, 4);
	p += 8;
	for (int32_t i = 0; i < count; ++i)
	{
		uint16_t size, symbol;
		memcpy(&size, p, 2);
		memcpy(&symbol, p + 2, 2);
		const char* name = data->SymbolName(symbol);
		fields[name ? name : "?"] = Hex(p + 4, size);
		p += 4 + size;
	}
	return fields;
}

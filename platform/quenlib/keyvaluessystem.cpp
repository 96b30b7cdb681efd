#include "platform/quenlib/keyvaluessystem.h"

#include <cctype>
#include <cstdlib>
#include <deque>
#include <string>
#include <unordered_map>

#include "platform/brodel0/memalloc.h"

namespace
{
class CKeyValuesSystem final : public IKeyValuesSystem
{
public:
	HKeySymbol GetSymbolForString(const char* name) override
	{
		if (!name)
			return INVALID_KEY_SYMBOL;
		std::string key = Fold(name);
		auto it = m_index.find(key);
		if (it != m_index.end())
			return it->second;
		HKeySymbol symbol = static_cast<HKeySymbol>(m_names.size());
		m_names.emplace_back(name);
		m_index.emplace(std::move(key), symbol);
		return symbol;
	}

	HKeySymbol FindSymbolForString(const char* name) const override
	{
		if (!name)
			return INVALID_KEY_SYMBOL;
		auto it = m_index.find(Fold(name));
		return it == m_index.end() ? INVALID_KEY_SYMBOL : it->second;
	}

	const char* GetStringForSymbol(HKeySymbol symbol) const override
	{
		if (symbol < 0 || static_cast<size_t>(symbol) >= m_names.size())
			return "";
		return m_names[symbol].c_str();
	}

	void* AllocKeyValuesMemory(size_t size) override { return g_pMemAlloc->Alloc(size); }
	void FreeKeyValuesMemory(void* mem) override { g_pMemAlloc->Free(mem); }

private:
	static std::string Fold(const char* name)
	{
		std::string s(name);
		for (char& c : s)
			c = static_cast<char>(tolower(static_cast<unsigned char>(c)));
		return s;
	}

	std::deque<std::string> m_names; // stable addresses for GetStringForSymbol
	std::unordered_map<std::string, HKeySymbol> m_index;
};
} // namespace

IKeyValuesSystem* KeyValuesSystem()
{
	static CKeyValuesSystem system;
	return &system;
}

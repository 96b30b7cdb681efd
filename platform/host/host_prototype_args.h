#pragma once
// The host as an effect-prototyping tool: the spawn options it hands an effect it starts, as
// words ("-FillVolume", or a key and its value "-Rate 20"); keys match in letters of any case.
#include <string>
#include <strings.h>
#include <vector>

#include "platform/engine/prototype_args.h"

class CHostPrototypeArgs final : public IPrototypeArgAccess
{
public:
	explicit CHostPrototypeArgs(std::vector<std::string> words) : m_words(std::move(words)) {}
	const char* FindArg(const char* key, const char* fallback = nullptr) override
	{
		for (size_t i = 0; key && i < m_words.size(); ++i)
		{
			if (strcasecmp(m_words[i].c_str(), key) != 0)
				continue;
			const bool valued = i + 1 < m_words.size() && m_words[i + 1].rfind('-', 0) != 0;
			return valued ? m_words[i + 1].c_str() : "";
		}
		return fallback;
	}

private:
	std::vector<std::string> m_words;
};

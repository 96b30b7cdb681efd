#include "platform/host/host_sentences.h"

#include <cctype>
#include <strings.h>

std::vector<std::string> HostSentences_Parse(const char* text)
{
	std::vector<std::string> names;
	const char* p = text ? text : "";
	while (*p)
	{
		while (*p == ' ' || *p == '\t')
			++p;
		const char* start = p;
		while (*p && !std::isspace(static_cast<unsigned char>(*p)))
			++p;
		std::string name(start, p);
		if (!name.empty() && name.compare(0, 2, "//") != 0)
			names.push_back(name.substr(0, 63));
		while (*p && *p != '\n')
			++p;
		if (*p)
			++p;
	}
	return names;
}

int HostSentences_Find(const std::vector<std::string>& names, const char* name)
{
	for (size_t i = 0; i < names.size() && name; ++i)
		if (strcasecmp(names[i].c_str(), name) == 0)
			return static_cast<int>(i);
	return -1;
}

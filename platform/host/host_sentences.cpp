/*
 * Turns the text of a sentence list into names, lengths and waves that share one index, then sorts
 * those indices into groups and finds names or groups by a linear search that ignores case. The
 * parser walks the text line by line with one pointer; grouping takes the parser's names and uses
 * the group search to join a name to an earlier group.
 */
#include "platform/host/host_sentences.h"

#include <cctype>
#include <cmath>
#include <cstdlib>
#include <strings.h>

namespace
{
// The number the word [start, end) spells in full, 0 when it spells none.
float LengthWord(const char* start, const char* end)
{
	if (start == end)
		return 0.0f;
	// The copy ends the word with a null, so strtof cannot read on into the next word. The whole
	// word must be used up: "2.5" gives 2.5, while "2x" stops after the "2" and gives 0.
	const std::string word(start, end);
	char* stop = nullptr;
	const float value = std::strtof(word.c_str(), &stop);
	if (stop != word.c_str() + word.size() || !std::isfinite(value) || value < 0.0f)
		return 0.0f;
	return value;
}
} // namespace

std::vector<std::string> HostSentences_Parse(const char* text, std::vector<float>* lengths,
											 std::vector<std::string>* waves)
{
	std::vector<std::string> names;
	if (lengths)
		lengths->clear();
	if (waves)
		waves->clear();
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
		{
			names.push_back(name.substr(0, 63));
			while (*p == ' ' || *p == '\t')
				++p;
			const char* word = p;
			while (*p && !std::isspace(static_cast<unsigned char>(*p)))
				++p;
			if (lengths)
				lengths->push_back(LengthWord(word, p));
			std::string wave;
			// Starts again at the word after the name, because a line without a length may have
			// its wave there.
			for (const char* w = word; *w && *w != '\n';)
			{
				while (*w && *w != '\n' && std::isspace(static_cast<unsigned char>(*w)))
					++w;
				const char* start = w;
				while (*w && !std::isspace(static_cast<unsigned char>(*w)))
					++w;
				const std::string candidate(start, w);
				if (wave.empty() && candidate.size() > 4 &&
					strcasecmp(candidate.c_str() + candidate.size() - 4, ".wav") == 0)
					wave = candidate;
			}
			if (waves)
				waves->push_back(wave);
		}
		while (*p && *p != '\n')
			++p;
		if (*p)
			++p;
	}
	return names;
}

std::vector<HostSentenceGroup> HostSentences_Groups(const std::vector<std::string>& names)
{
	std::vector<HostSentenceGroup> groups;
	for (size_t i = 0; i < names.size(); ++i)
	{
		const std::string& name = names[i];
		size_t end = name.size();
		while (end > 0 && std::isdigit(static_cast<unsigned char>(name[end - 1])))
			--end;
		// Skips names without trailing digits and names that are digits throughout: "FACE_12" ends
		// at 5 and gives "FACE_", "12" ends at 0.
		if (end == name.size() || end == 0)
			continue;
		const std::string group = name.substr(0, end);
		const int found = HostSentences_FindGroup(groups, group.c_str());
		if (found < 0)
			groups.push_back({group, {static_cast<int>(i)}});
		else
			groups[static_cast<size_t>(found)].sentences.push_back(static_cast<int>(i));
	}
	return groups;
}

int HostSentences_FindGroup(const std::vector<HostSentenceGroup>& groups, const char* name)
{
	for (size_t i = 0; i < groups.size() && name; ++i)
		if (strcasecmp(groups[i].name.c_str(), name) == 0)
			return static_cast<int>(i);
	return -1;
}

int HostSentences_Find(const std::vector<std::string>& names, const char* name)
{
	for (size_t i = 0; i < names.size() && name; ++i)
		if (strcasecmp(names[i].c_str(), name) == 0)
			return static_cast<int>(i);
	return -1;
}

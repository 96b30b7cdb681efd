#pragma once
// The tasks the server's map logic gives the player, by name, in byte order of
// their names; kept apart from the note so it can be tested without windows.
#include <map>
#include <string>

class QVTaskMap
{
public:
	// False, and the text kept, when the name is already there.
	bool Add(const std::string& name, const std::string& text) { return m_Tasks.emplace(name, text).second; }
	void Remove(const std::string& name) { m_Tasks.erase(name); }
	void Clear() { m_Tasks.clear(); }
	bool Empty() const { return m_Tasks.empty(); }
	// What the note shows: each text followed by a blank line, or "Nothing to do".
	std::string Text() const
	{
		if (m_Tasks.empty())
			return "Nothing to do";
		std::string text;
		for (const auto& task : m_Tasks)
			text += task.second + "\n\n";
		return text;
	}

private:
	std::map<std::string, std::string> m_Tasks;
};

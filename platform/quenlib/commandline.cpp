/*
 * Keeps the process's arguments as a list of strings, filled either from argv or by splitting one
 * line of text, and answers queries about switches and their values. Both ways of filling end by
 * rebuilding the joined line. Lookups share one search for the switch and one rule for its value.
 * Returned pointers refer to the stored strings, so creating the command line again invalidates
 * them.
 */
#include "platform/quenlib/commandline.h"

#include <cstdlib>
#include <string>
#include <strings.h>
#include <vector>

namespace
{
class CCommandLine final : public ICommandLine
{
public:
	void CreateCmdLine(int argc, const char* const* argv) override
	{
		m_args.assign(argv, argv + argc);
		Rebuild();
	}

	void CreateCmdLine(const char* commandLine) override
	{
		m_args.clear();
		std::string cur;
		bool quoted = false, have = false;
		for (const char* p = commandLine ? commandLine : ""; *p; ++p)
		{
			if (*p == '"')
			{
				quoted = !quoted;
				// Set even if nothing follows, so "" gives an empty argument; quotes inside a word
				// only join, so a"b c"d becomes ab cd.
				have = true;
			}
			else if (!quoted && (*p == ' ' || *p == '\t' || *p == '\n' || *p == '\r'))
			{
				if (have)
					m_args.push_back(cur);
				cur.clear();
				have = false;
			}
			else
			{
				cur += *p;
				have = true;
			}
		}
		// The last argument has no whitespace after it to end it; an unclosed quote also ends
		// here.
		if (have)
			m_args.push_back(cur);
		Rebuild();
	}

	const char* GetCmdLine() const override { return m_line.c_str(); }

	const char* CheckParm(const char* name, const char** value) const override
	{
		int i = Find(name);
		if (value)
			*value = nullptr;
		if (i < 0)
			return nullptr;
		const char* v = ValueAt(i);
		if (value)
			*value = v;
		return m_args[i].c_str();
	}

	bool HasParm(const char* name) const override { return Find(name) >= 0; }

	const char* ParmValue(const char* name, const char* defaultValue) const override
	{
		int i = Find(name);
		const char* v = i >= 0 ? ValueAt(i) : nullptr;
		return v ? v : defaultValue;
	}

	int ParmValue(const char* name, int defaultValue) const override
	{
		const char* v = ParmValue(name, static_cast<const char*>(nullptr));
		// A missing switch or value gives the default, but text that is not a number gives 0.
		return v ? atoi(v) : defaultValue;
	}

	float ParmValue(const char* name, float defaultValue) const override
	{
		const char* v = ParmValue(name, static_cast<const char*>(nullptr));
		return v ? static_cast<float>(atof(v)) : defaultValue;
	}

	int ParmCount() const override { return static_cast<int>(m_args.size()); }
	const char* GetParm(int index) const override
	{
		return index >= 0 && index < ParmCount() ? m_args[index].c_str() : "";
	}

private:
	int Find(const char* name) const
	{
		for (size_t i = 0; i < m_args.size(); ++i)
		{
			// Case is ignored and the first of repeated switches wins.
			if (strcasecmp(m_args[i].c_str(), name) == 0)
				return static_cast<int>(i);
		}
		return -1;
	}

	// A value is the next argument unless that is itself a switch.
	const char* ValueAt(int i) const
	{
		if (static_cast<size_t>(i + 1) >= m_args.size())
			return nullptr;
		const std::string& next = m_args[i + 1];
		// Negative numbers stay values: -5, -.5 and a lone - pass, while -dev and +5 count as
		// switches.
		bool isSwitch = !next.empty() && (next[0] == '+' || (next[0] == '-' && next.size() > 1 &&
															 !(next[1] >= '0' && next[1] <= '9') && next[1] != '.'));
		return isSwitch ? nullptr : next.c_str();
	}

	void Rebuild()
	{
		m_line.clear();
		for (const std::string& a : m_args)
		{
			if (!m_line.empty())
				m_line += ' ';
			m_line += a;
		}
	}

	std::vector<std::string> m_args;
	std::string m_line;
};
} // namespace

ICommandLine* CommandLine()
{
	static CCommandLine line;
	return &line;
}

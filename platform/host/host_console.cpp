#include "platform/host/host_console.h"

#include <cstdio>
#include <vector>

#include "platform/brodel0/dbg.h"
#include "platform/engine/ifilesystem.h"

namespace
{
// A config that execs itself, or a command that keeps queueing commands,
// must not hang the host.
constexpr int kMaxExecDepth = 16;
constexpr int kMaxCommandsPerExecute = 100000;

// Splits text into commands at newlines and at ';' outside quotes; drops // comments.
std::vector<std::string> SplitCommands(const std::string& text)
{
	std::vector<std::string> out;
	std::string cur;
	bool quoted = false;
	for (size_t i = 0; i < text.size(); ++i)
	{
		char c = text[i];
		if (c == '"')
			quoted = !quoted;
		if (!quoted && c == '/' && i + 1 < text.size() && text[i + 1] == '/')
		{
			while (i < text.size() && text[i] != '\n')
				++i;
			c = '\n';
		}
		if (c == '\n' || c == '\r' || (!quoted && c == ';'))
		{
			if (c == '\n' || c == '\r')
				quoted = false;
			out.push_back(cur);
			cur.clear();
			continue;
		}
		cur += c;
	}
	out.push_back(cur);
	return out;
}

// firstEnd, when given, receives where the first argument ends in the text.
std::vector<std::string> SplitArguments(const std::string& command, size_t* firstEnd)
{
	std::vector<std::string> args;
	size_t i = 0;
	while (i < command.size())
	{
		while (i < command.size() && (command[i] == ' ' || command[i] == '\t'))
			++i;
		if (i >= command.size())
			break;
		std::string tok;
		if (command[i] == '"')
		{
			++i;
			while (i < command.size() && command[i] != '"')
				tok += command[i++];
			if (i < command.size())
				++i;
		}
		else
		{
			while (i < command.size() && command[i] != ' ' && command[i] != '\t')
				tok += command[i++];
		}
		args.push_back(tok);
		if (firstEnd && args.size() == 1)
			*firstEnd = i;
	}
	return args;
}
} // namespace

std::vector<std::string> CHostConsole::Tokenize(const std::string& command) { return SplitArguments(command, nullptr); }

void CHostConsole::AddText(const char* text)
{
	if (text)
		m_buffer += text;
}

void CHostConsole::Execute()
{
	int budget = kMaxCommandsPerExecute;
	while (!m_buffer.empty())
	{
		// Commands queued while these run go after them, in a later pass.
		std::string text;
		text.swap(m_buffer);
		std::vector<std::string> commands = SplitCommands(text);
		for (size_t i = 0; i < commands.size(); ++i)
		{
			if (--budget < 0)
			{
				Warning("Console: command buffer overflow, discarding the rest\n");
				m_buffer.clear();
				return;
			}
			RunCommand(commands[i]);
		}
	}
}

void CHostConsole::ExecuteLine(const char* line)
{
	for (const std::string& command : SplitCommands(line ? line : ""))
		RunCommand(command);
}

void CHostConsole::Reset()
{
	m_buffer.clear();
	m_args.clear();
	m_argsText.clear();
	m_execDepth = 0;
}

const char* CHostConsole::Argv(int index) const { return index >= 0 && index < Argc() ? m_args[index].c_str() : ""; }

void CHostConsole::RunWithArguments(const std::string& line, const std::function<void()>& fn)
{
	size_t nameEnd = 0;
	std::vector<std::string> args = SplitArguments(line, &nameEnd);
	std::vector<std::string> savedArgs = m_args;
	std::string savedText = m_argsText;
	m_args = args;
	// Measured from where the name ends in the text: a quoted name is longer there than as an argument.
	size_t first = line.find_first_not_of(" \t", nameEnd);
	m_argsText = first == std::string::npos ? std::string() : line.substr(first);
	fn();
	m_args.swap(savedArgs);
	m_argsText.swap(savedText);
}

void CHostConsole::RunCommand(const std::string& command)
{
	std::vector<std::string> args = SplitArguments(command, nullptr);
	if (args.empty())
		return;
	if (args[0] == "exec")
	{
		if (args.size() < 2)
			Msg("exec <filename>: execute a script file\n");
		else
			Exec(args[1]);
		return;
	}
	bool handled = false;
	RunWithArguments(command, [&] { handled = m_handler && m_handler(args); });
	if (!handled)
		Warning("Unknown command \"%s\"\n", args[0].c_str());
}

void CHostConsole::Exec(const std::string& name)
{
	if (name.find("..") != std::string::npos || name[0] == '/' || name[0] == '\\' ||
		name.find(':') != std::string::npos)
	{
		Warning("exec %s: only files under cfg/ can be run\n", name.c_str());
		return;
	}
	if (m_execDepth >= kMaxExecDepth)
	{
		Warning("exec %s: scripts nested too deeply\n", name.c_str());
		return;
	}
	std::string path = "cfg/" + name;
	FileRef file = m_fileSystem ? m_fileSystem->Open(path.c_str(), "rb", "GAME") : nullptr;
	if (!file)
	{
		Warning("exec: couldn't exec %s\n", name.c_str());
		return;
	}
	std::string text(m_fileSystem->Size(file), '\0');
	int got = m_fileSystem->Read(text.data(), static_cast<int>(text.size()), file);
	m_fileSystem->Close(file);
	text.resize(got > 0 ? static_cast<size_t>(got) : 0);
	++m_execDepth;
	ExecuteLine(text.c_str());
	--m_execDepth;
}

CHostConsole& HostConsole()
{
	static CHostConsole console;
	return console;
}

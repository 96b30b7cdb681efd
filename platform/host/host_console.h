#pragma once
#include <functional>
#include <string>
#include <vector>

class IFileSystem;

// The engine console's command buffer: text is queued, then executed line by
// line. "exec NAME" runs cfg/NAME through the file system; everything else goes
// to the command handler (the console-variable registry).
class CHostConsole
{
public:
	using Handler = std::function<bool(const std::vector<std::string>& args)>;

	void AddText(const char* text);
	void Execute();
	// Runs one line now (split at ';' outside quotes).
	void ExecuteLine(const char* line);
	// Calls fn while the line's words are the current command arguments.
	void RunWithArguments(const std::string& line, const std::function<void()>& fn);

	void SetFileSystem(IFileSystem* fileSystem) { m_fileSystem = fileSystem; }
	void SetCommandHandler(Handler handler) { m_handler = std::move(handler); }
	void Reset();

	// The arguments of the command being run, for commands that ask the engine.
	int Argc() const { return static_cast<int>(m_args.size()); }
	const char* Argv(int index) const;
	const char* Args() const { return m_argsText.c_str(); }

	static std::vector<std::string> Tokenize(const std::string& command);

private:
	void RunCommand(const std::string& command);
	void Exec(const std::string& name);

	std::string m_buffer;
	IFileSystem* m_fileSystem = nullptr;
	Handler m_handler;
	std::vector<std::string> m_args;
	std::string m_argsText;
	int m_execDepth = 0;
};

CHostConsole& HostConsole();

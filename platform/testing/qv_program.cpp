/*
 * Starts programs as child processes over three pipes, and builds throwaway folders for tests to
 * run them in. RunProgram forks, feeds standard input, drains both outputs to their end, and only
 * then collects the exit status. The two folder classes make their folder in the constructor and
 * remove it in the destructor. An empty path is their sign of a failed setup, so the destructors
 * skip it.
 */
#include "platform/testing/qv_program.h"

#include <fcntl.h>
#include <poll.h>
#include <signal.h>
#include <sys/wait.h>
#include <unistd.h>

#include <cerrno>
#include <cstdio>
#include <cstdlib>
#include <filesystem>
#include <fstream>
#include <memory>

#include "platform/testing/qv_testing.h"

namespace qv
{
ProgramResult RunProgram(const std::string& program, const std::vector<std::string>& args, const std::string& cwd,
						 const std::string& input, int timeoutSeconds)
{
	// A program may exit without reading its input. With SIGPIPE ignored the write below fails and
	// ends its loop, where the signal would have killed the test process. The setting is
	// process-wide and stays after the call.
	signal(SIGPIPE, SIG_IGN);
	int in[2];
	int out[2];
	int err[2];
	if (pipe(in) != 0 || pipe(out) != 0 || pipe(err) != 0)
		return {"", "pipe failed", -1};
	pid_t pid = fork();
	if (pid == 0)
	{
		dup2(in[0], STDIN_FILENO);
		dup2(out[1], STDOUT_FILENO);
		dup2(err[1], STDERR_FILENO);
		// The child must drop in[1] above all: holding a write end of its own standard input, it
		// would never see end of file.
		for (int fd : {in[0], in[1], out[0], out[1], err[0], err[1]})
			close(fd);
		if (!cwd.empty() && chdir(cwd.c_str()) != 0)
			_exit(126);
		// The alarm survives execv, so it times the new program, and SIGALRM ends a program that
		// leaves the signal at its default.
		alarm(static_cast<unsigned>(timeoutSeconds));
		std::vector<char*> argv;
		argv.push_back(const_cast<char*>(program.c_str()));
		for (const std::string& a : args)
			argv.push_back(const_cast<char*>(a.c_str()));
		argv.push_back(nullptr);
		execv(program.c_str(), argv.data());
		_exit(127);
	}
	// While the parent held these write ends, the reads below could never reach end of file.
	close(in[0]);
	close(out[1]);
	close(err[1]);
	size_t written = 0;
	while (written < input.size())
	{
		ssize_t n = write(in[1], input.data() + written, input.size() - written);
		if (n <= 0)
			break;
		written += static_cast<size_t>(n);
	}
	close(in[1]);

	// Both streams are drained together, so neither can fill and stall the program.
	ProgramResult result;
	pollfd fds[2] = {{out[0], POLLIN, 0}, {err[0], POLLIN, 0}};
	std::string* sinks[2] = {&result.out, &result.err};
	int open = 2;
	while (open > 0)
	{
		if (poll(fds, 2, -1) < 0)
		{
			if (errno == EINTR)
				continue;
			break;
		}
		for (int i = 0; i < 2; ++i)
		{
			// Any event counts, not just POLLIN: a hang-up alone must reach read(), whose 0 then
			// closes the stream. poll skips entries whose fd is negative.
			if (fds[i].fd < 0 || !fds[i].revents)
				continue;
			char buffer[4096];
			ssize_t got = read(fds[i].fd, buffer, sizeof(buffer));
			if (got > 0)
			{
				sinks[i]->append(buffer, static_cast<size_t>(got));
				continue;
			}
			close(fds[i].fd);
			fds[i].fd = -1;
			--open;
		}
	}
	int status = 0;
	waitpid(pid, &status, 0);
	// Exit code 3 stays 3; a program ended by SIGKILL (9) gives 137.
	result.status = WIFEXITED(status) ? WEXITSTATUS(status) : 128 + WTERMSIG(status);
	return result;
}

std::string BuiltProgram(const std::string& name) { return BinaryDir() + "/bin/" + name; }

ScratchGame::ScratchGame()
{
	char folder[] = "/tmp/qv_game_XXXXXX";
	if (!mkdtemp(folder))
		return;
	m_path = folder;
	// The trailing "/." copies the contents of game, not the folder itself, and the && chain makes
	// a failure of any step show in the result.
	std::string copy = "cp -R '" + SourceDir() + "/game/.' '" + m_path + "/' && rm -rf '" + m_path +
					   "/maps' && mkdir '" + m_path + "/maps'";
	if (system(copy.c_str()) != 0)
		m_path.clear();
}

ScratchGame::~ScratchGame()
{
	if (!m_path.empty() && system(("rm -rf '" + m_path + "'").c_str()) != 0)
		fprintf(stderr, "could not remove %s\n", m_path.c_str());
}

void ScratchGame::Write(const std::string& path, const std::string& bytes) const
{
	// For "maps/a.txt" the folder made is m_path + "/maps". An existing file is replaced.
	std::string full = m_path + "/" + path;
	std::string folder = full.substr(0, full.rfind('/'));
	if (system(("mkdir -p '" + folder + "'").c_str()) != 0)
		return;
	std::ofstream(full, std::ios::binary | std::ios::trunc) << bytes;
}

BinFolder::BinFolder()
{
	char folder[] = "/tmp/qv_bin_XXXXXX";
	if (!mkdtemp(folder))
	{
		fprintf(stderr, "could not make a bin folder under /tmp\n");
		return;
	}
	m_path = folder;
	// Links to every built module (the game libraries, the file-system module), not copies:
	// a test links the libraries of this very build.
	std::error_code error;
	for (const auto& entry : std::filesystem::directory_iterator(BinaryDir() + "/bin", error))
	{
		// Only the last suffix counts, so "libx.so.1" has the extension ".1" and gets no link.
		if (entry.path().extension() != ".so")
			continue;
		std::filesystem::create_symlink(entry.path(), m_path + "/" + entry.path().filename().string(), error);
		if (error)
			fprintf(stderr, "could not link %s into %s\n", entry.path().c_str(), m_path.c_str());
	}
}

BinFolder::~BinFolder()
{
	std::error_code error;
	if (!m_path.empty())
		std::filesystem::remove_all(m_path, error); // removes the links, never what they point to
}

const std::string& OwnBinDir()
{
	// The static's destructor removes the folder at a normal exit, so the returned reference must
	// not be used after that.
	static const std::unique_ptr<BinFolder> folder(new BinFolder);
	return folder->Path();
}
} // namespace qv

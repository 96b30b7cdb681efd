// Console text as config files and command lines give it: split into commands
// and arguments, with "exec" of scripts (one that runs itself among them). Every
// command reaches the handler with the arguments the console reports, queued or
// run at once the same commands run, and no script is left open.
#include <string>
#include <vector>

#include "brodel1/keyvalues/kv_test_util.h"
#include "fuzz/fuzz_support.h"
#include "platform/host/host_console.h"

extern "C" int LLVMFuzzerTestOneInput(const uint8_t* data, size_t size)
{
	qvfuzz::Begin();
	static CMemoryFileSystem* files = []
	{
		auto* fs = new CMemoryFileSystem;
		fs->Add("cfg/self.cfg", "echo again; exec self.cfg\n");
		fs->Add("cfg/game.cfg", "sv_cheats 1\n\"say\" \"hello; world\" // note\nexec self.cfg");
		return fs;
	}();
	// The console reads text up to its terminator.
	const std::string input = qvfuzz::Text(data, size).c_str();

	CHostConsole console;
	console.SetFileSystem(files);
	int commands = 0;
	console.SetCommandHandler(
		[&](const std::vector<std::string>& args)
		{
			++commands;
			QV_FUZZ_CHECK(!args.empty());
			QV_FUZZ_CHECK(console.Argc() == static_cast<int>(args.size()));
			for (size_t i = 0; i < args.size(); ++i)
				QV_FUZZ_CHECK(args[i] == console.Argv(static_cast<int>(i)));
			QV_FUZZ_CHECK(std::string(console.Argv(console.Argc())).empty());
			QV_FUZZ_CHECK(CHostConsole::Tokenize(console.Args()) ==
						  std::vector<std::string>(args.begin() + 1, args.end()));
			return args[0] != "unknown";
		});
	console.AddText(input.c_str());
	console.Execute();
	const int queued = commands;
	console.ExecuteLine(input.c_str());
	QV_FUZZ_CHECK(commands == 2 * queued);
	QV_FUZZ_CHECK(console.Argc() == 0);
	QV_FUZZ_CHECK(files->openCount == 0);
	return 0;
}

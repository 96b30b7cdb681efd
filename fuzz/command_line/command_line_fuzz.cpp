// qvhost's command line: the words (argv, separated here by the unit separator
// 0x1F so a mutation can split or join them, each ending at its first NUL) are
// used or refused with a one-line reason; what is used has a tick count of 0 or
// more, and each console command is one line that splits back into the words given.
#include <string>
#include <vector>

#include "fuzz/fuzz_support.h"
#include "platform/host/qvhost_options.h"

extern "C" int LLVMFuzzerTestOneInput(const uint8_t* data, size_t size)
{
	qvfuzz::Begin();
	const std::string input = qvfuzz::Text(data, size);
	std::vector<std::string> words = {"qvhost"};
	size_t start = 0;
	for (size_t end; (end = input.find('\x1f', start)) != std::string::npos; start = end + 1)
		words.push_back(input.substr(start, end - start).c_str());
	words.push_back(input.substr(start).c_str());
	std::vector<const char*> argv;
	for (const std::string& word : words)
		argv.push_back(word.c_str());
	argv.push_back(nullptr);

	HostCommandLine line;
	std::string error;
	if (!ParseHostCommandLine(static_cast<int>(words.size()), argv.data(), line, error))
	{
		QV_FUZZ_CHECK(!error.empty() && error.find('\n') == std::string::npos);
		return 0;
	}
	QV_FUZZ_CHECK(line.options.ticks >= 0);
	for (const std::string& command : line.options.commands)
		QV_FUZZ_CHECK(command.find_first_of("\r\n") == std::string::npos);
	return 0;
}

// Mutated console text through the command splitter and tokenizer, with
// scripts to exec. Every command reaches the handler with arguments that match
// what the console reports, and nothing runs away.
#include <gtest/gtest.h>

#include <string>
#include <vector>

#include "brodel1/keyvalues/kv_test_util.h"
#include "platform/host/host_console.h"
#include "platform/testing/qv_mutation_fuzz.h"
#include "platform/testing/qv_testing.h"

namespace
{
// Found by the run below: a quoted or empty command name gave an argument text
// that began inside the name.
TEST(ConsoleFuzz, ArgumentTextStartsAfterAQuotedCommandName)
{
	CHostConsole console;
	std::string seen;
	console.SetCommandHandler(
		[&](const std::vector<std::string>&)
		{
			seen = console.Args();
			return true;
		});
	const struct
	{
		const char* line;
		const char* args;
	} cases[] = {
		{"\"say\" \"hello; world\"", "\"hello; world\""},
		{"\"\" x y", "x y"},
		{"  say\tone two ", "one two "},
		{"\"a b\"b", "b"},
		{"\"open", ""},
		{"say", ""},
	};
	for (const auto& c : cases)
	{
		seen = "(not run)";
		console.ExecuteLine(c.line);
		EXPECT_EQ(seen, c.args) << c.line;
	}
}

TEST(ConsoleFuzz, MutatedCommandTextSplitsAndRunsWithinBounds)
{
	CMemoryFileSystem fs;
	fs.Add("cfg/self.cfg", "echo again; exec self.cfg\n");
	fs.Add("cfg/game.cfg", "sv_cheats 1\n\"say\" \"hello; world\" // note\nexec self.cfg");

	std::vector<std::string> seeds = {
		"sv_gravity 600; echo \"a;b\" c\nexec game.cfg\r\nent_fire door Open \"\" 1.5 // rest\n",
		"exec ../secret.cfg; exec /abs.cfg; exec c:\\x.cfg; exec; exec \"\"\n",
		"\"quoted command\" \"unterminated\n\t  \t;;;\n",
	};
	qvfuzz::Campaign campaign(seeds, qvfuzz::Mutator({"exec ", "exec self.cfg", "exec game.cfg", ";", "\"", "//"}));
	int inputs = campaign.Run(qvfuzz::Iterations(2000),
							  [&fs](const std::string& input, qvfuzz::Rng&)
							  {
								  qv::LogCapture quiet;
								  CHostConsole console;
								  console.SetFileSystem(&fs);
								  int commands = 0;
								  console.SetCommandHandler(
									  [&](const std::vector<std::string>& args)
									  {
										  ++commands;
										  EXPECT_FALSE(args.empty());
										  EXPECT_EQ(console.Argc(), static_cast<int>(args.size()));
										  for (size_t i = 0; i < args.size(); ++i)
											  EXPECT_EQ(args[i], console.Argv(static_cast<int>(i)));
										  EXPECT_STREQ(console.Argv(console.Argc()), "");
										  EXPECT_STREQ(console.Argv(-1), "");
										  // The argument text is the command after its name, and splits into the same
										  // arguments.
										  EXPECT_EQ(CHostConsole::Tokenize(console.Args()),
													std::vector<std::string>(args.begin() + 1, args.end()))
											  << "Args() is [" << console.Args() << "]";
										  return args[0] != "unknown";
									  });

								  for (const std::string& arg : CHostConsole::Tokenize(input))
								  {
									  // Quoted arguments may hold anything; unquoted ones stop at blanks.
									  if (input.find('"') == std::string::npos)
									  {
										  ASSERT_EQ(arg.find(' '), std::string::npos);
										  ASSERT_FALSE(arg.empty());
									  }
								  }

								  console.AddText(input.c_str());
								  console.Execute();
								  const int queued = commands;
								  console.ExecuteLine(input.c_str());
								  // Queued or run at once, the same commands run.
								  ASSERT_EQ(commands, 2 * queued);
								  ASSERT_EQ(console.Argc(), 0);
								  ASSERT_EQ(fs.openCount, 0);
							  });
	EXPECT_GT(inputs, qvfuzz::Iterations(2000));
}
} // namespace

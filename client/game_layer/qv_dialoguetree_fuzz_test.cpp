// Mutated dialogue files through both revisions' readers, each followed by a
// short walk with random answers and random host replies.
#include <gtest/gtest.h>

#include <sys/stat.h>
#include <unistd.h>

#include <algorithm>
#include <cstring>
#include <fstream>
#include <sstream>
#include <string>
#include <vector>

#include "client/game_layer/qv_dialoguetree.h"
#include "client/game_layer/qv_textfileparser.h"
#include "platform/testing/qv_mutation_fuzz.h"
#include "platform/testing/qv_testing.h"

namespace
{
std::string FixtureDir() { return qv::SourceDir() + "/client/game_layer/testdata/"; }

// A file that cannot be opened yields an empty string, not an error, so the test checks its seeds
// for emptiness before using them.
std::string ReadFile(const std::string& path)
{
	std::ifstream in(path, std::ios::binary);
	std::stringstream s;
	s << in.rdbuf();
	return s.str();
}

// Ends the dialogue now and then by clearing the tree from inside its own call.
struct Host : IQVDialogueOwner
{
	// Both pointers are borrowed and must be set before the first event, because the handler uses
	// them without a null test.
	QVDialogueTree* tree = nullptr;
	qvfuzz::Rng* rng = nullptr;
	void HandleDialogEvent(int kind, const char* text) override
	{
		if (text)
			(void)strlen(text);
		// Clear empties the tables while a method of the same tree is still on the call stack, so
		// that method must not rely on an entry it looked up before the event.
		if (kind == 0 && rng->OneIn(4))
			tree->Clear();
	}
};

// Loads one file, walks it for six steps and then walks a copy. It returns void because the ASSERT
// macros inside it leave the function with a plain return.
void LoadAndWalk(const std::string& path, bool tester, qvfuzz::Rng& rng)
{
	QVDialogueTree tree(tester ? QVDialogueRevision::Tester() : QVDialogueRevision::Client());
	Host host;
	host.tree = &tree;
	host.rng = &rng;
	tree.SetOwner(&host);
	size_t errorBytes = 0;
	tree.SetErrorCallback([&](const char* text) { errorBytes += strlen(text); });
	// The size test reads the tag's text first. A random reply is drawn only when the text is
	// shorter than 4096 bytes.
	tree.SetTagCheckCallback([&](const QVDialogueTag& tag, int) { return tag.text.size() < 4096 && rng.OneIn(2); });
	tree.SetEventCheckCallback([&](const QVDialogueTag&) { return rng.OneIn(2); });
	tree.SetGiveCallback([&](const char* a, const char* b, const char* c)
						 { errorBytes += strlen(a) + strlen(b) + strlen(c); });

	// The result is ignored on purpose: a load that fails part way leaves the entries read so far,
	// and the walk has to cope with those too.
	tree.Load(path.c_str());
	tree.Reset();
	(void)tree.GetMinigameParam("OriginX");
	for (int step = 0; step < 6; ++step)
	{
		(void)strlen(tree.GetResponse());
		if (const char* chor = tree.GetChorFile())
			(void)strlen(chor);
		int count = tree.GetAnswerCount();
		ASSERT_GE(count, 0);
		ASSERT_LE(count, QVDialogueTree::MAX_ANSWERS);
		for (int i = 0; i < count; ++i)
			if (const char* text = tree.GetAnswerText(i))
				(void)strlen(text);
		// Two extra values and the shift by one let the index miss on either side. With two
		// answers the bound is 4, so draws of 0 to 3 become -1 to 2, and both -1 and 2 name no
		// answer.
		tree.ChooseAnswer(static_cast<int>(rng.Below(static_cast<size_t>(count) + 2)) - 1);
		// With an empty table the bound becomes 1, which still admits the starting position 0.
		ASSERT_LT(tree.GetCurrent(), std::max(tree.GetResponseCount(), 1));
	}
	// A copy walks on its own.
	QVDialogueTree copy(tree);
	// The host points at the first tree, so an end event from the copy would clear the wrong one.
	// The copy therefore walks without an owner.
	copy.SetOwner(nullptr);
	copy.GetResponse();
	copy.ChooseAnswer(0);
}

TEST(QVDialogueTreeFuzz, MutatedFilesLoadOrFailAndWalksStayInside)
{
	std::vector<std::string> seeds;
	for (const char* name : {"walk.txt", "checks.txt", "numbering.txt"})
		seeds.push_back(ReadFile(FixtureDir() + name));
	// This seed adds syntax in one small text: both headers, a closing item tag, a note in
	// parentheses, an output tag, a closing answer and a two-entry give list.
	seeds.push_back(
		"\"S\" camera<1,2,3> fov<40>\n0. \"q\" <i \"Key\" 1 !> (\"a.vcd\")\n\ta) \"x\" <1>\n1. \"r\" <o \"Out\" 0>\n"
		"\t--<0>\n*\n0. \"A\" \"a.tga\" \"b.tga\"\n1. \"B\" \"c.tga\" \"d.tga\"\n");
	for (const std::string& s : seeds)
		ASSERT_FALSE(s.empty());

	// Fragments to splice into the seeds. The numbers sit around the limits: 9999 is the highest
	// accepted response number, 10000 is the first refused, and 2147483648 is one more than a
	// 32-bit int holds.
	qvfuzz::Mutator mutator({"<e \"",
							 "<ig \"",
							 "<ir \"",
							 "<m \"TrashGame.txt\" ",
							 "<m \"../TrashGame.txt\" ",
							 "<m \"/dev/zero\" ",
							 "<o \"",
							 "<i \"",
							 " !>",
							 ">",
							 "<",
							 "--<",
							 "a) \"",
							 "0. \"",
							 "9999. \"",
							 "10000. \"",
							 "2147483648. \"",
							 "*\n",
							 "0. \"A\"",
							 "(\"",
							 "\")",
							 "camera<",
							 "fov<"});
	// The minigame file the seeds name lies beside the mutated dialogue, as it would in the game.
	const std::string folder = testing::TempDir() + "qv_dialogue_fuzz_" + std::to_string(getpid());
	// mkdir fails on an existing folder, so a leftover from another run with the same process id
	// stops the test here.
	ASSERT_EQ(mkdir(folder.c_str(), 0755), 0);
	std::ofstream(folder + "/TrashGame.txt", std::ios::binary) << ReadFile(FixtureDir() + "TrashGame.txt");
	const std::string path = folder + "/dialogue.txt";
	qvfuzz::Campaign campaign(seeds, mutator);
	int inputs = campaign.Run(qvfuzz::Iterations(800),
							  [&](const std::string& input, qvfuzz::Rng& rng)
							  {
								  // The temporary stream is closed at the end of this statement,
								  // so the whole text is in the file before the trees read it.
								  std::ofstream(path, std::ios::binary | std::ios::trunc) << input;
								  qv::LogCapture quiet;
								  for (bool tester : {false, true})
									  LoadAndWalk(path, tester, rng);

								  // The reader's own digests over the text as it is, NULs and all.
								  QVTextFileParser parser;
								  parser.LoadText(input, rng.OneIn(2), true);
								  std::string s;
								  int i = 0;
								  float f = 0;
								  // A digest may fail without moving and Advance may step
								  // backwards, so the end of the text might not be reached. The
								  // guard ends the loop after 64 operations.
								  for (int guard = 0; guard < 64 && parser.PeekChar() != '\0'; ++guard)
								  {
									  switch (rng.Below(5))
									  {
									  case 0:
										  parser.DigestString(s, true);
										  break;
									  case 1:
										  parser.DigestInt(i, true);
										  break;
									  case 2:
										  parser.DigestFloat(f, true);
										  break;
									  case 3:
										  parser.SkipTo('"', rng.OneIn(2));
										  break;
									  default:
										  parser.Advance(static_cast<int>(rng.Below(8)) - 2);
										  break;
									  }
									  ASSERT_GE(parser.GetPosition(), 0);
									  ASSERT_LT(parser.GetPosition(), parser.GetLength());
								  }
							  });
	unlink(path.c_str());
	unlink((folder + "/TrashGame.txt").c_str());
	// rmdir removes only an empty folder, so both files have to go first.
	rmdir(folder.c_str());
	if (!qvfuzz::Replaying())
	{
		EXPECT_GT(inputs, 800);
	}
}
} // namespace

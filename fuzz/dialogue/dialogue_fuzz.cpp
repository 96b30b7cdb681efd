// A dialogue file as the game and speechwalk read it (both revisions of the
// reader), with its minigame file beside it, then a short walk: answers and the
// host's replies to checks are taken from the input's hash, and now and then
// the host ends the dialogue from inside its own call. Walks stay inside the
// tree and its answers.
#include <algorithm>
#include <cstring>
#include <fstream>
#include <string>

#include "client/game_layer/qv_dialoguetree.h"
#include "fuzz/fuzz_support.h"

namespace
{
class Rng
{
public:
	explicit Rng(uint64_t seed) : m_state(seed) {}
	unsigned Below(unsigned n)
	{
		m_state = m_state * 6364136223846793005ull + 1442695040888963407ull;
		return n ? static_cast<unsigned>((m_state >> 33) % n) : 0;
	}

private:
	uint64_t m_state;
};

struct Owner : IQVDialogueOwner
{
	QVDialogueTree* tree = nullptr;
	Rng* rng = nullptr;
	void HandleDialogEvent(int kind, const char* text) override
	{
		if (text)
			(void)strlen(text);
		if (kind == 0 && rng->Below(4) == 0)
			tree->Clear();
	}
};

// A folder of our own holding the minigame file the fixtures name.
std::string DialoguePath()
{
	static const std::string path = []
	{
		const std::string folder = qvfuzz::ScratchFolder("dialogue");
		std::ifstream in(qvfuzz::SourceDir() + "/client/game_layer/testdata/TrashGame.txt", std::ios::binary);
		std::ofstream(folder + "/TrashGame.txt", std::ios::binary) << in.rdbuf();
		return folder + "/dialogue.txt";
	}();
	return path;
}

void LoadAndWalk(const std::string& path, bool tester, Rng& rng)
{
	QVDialogueTree tree(tester ? QVDialogueRevision::Tester() : QVDialogueRevision::Client());
	Owner owner;
	owner.tree = &tree;
	owner.rng = &rng;
	tree.SetOwner(&owner);
	tree.SetErrorCallback([](const char* text) { (void)strlen(text); });
	tree.SetTagCheckCallback([&](const QVDialogueTag& tag, int) { return tag.text.size() < 4096 && rng.Below(2); });
	tree.SetEventCheckCallback([&](const QVDialogueTag&) { return rng.Below(2) == 1; });
	tree.SetGiveCallback([](const char* a, const char* b, const char* c)
						 { (void)(strlen(a) + strlen(b) + strlen(c)); });
	tree.Load(path.c_str());
	tree.Reset();
	(void)tree.GetMinigameParam("OriginX");
	for (int step = 0; step < 6; ++step)
	{
		(void)strlen(tree.GetResponse());
		if (const char* chor = tree.GetChorFile())
			(void)strlen(chor);
		const int count = tree.GetAnswerCount();
		QV_FUZZ_CHECK(count >= 0 && count <= QVDialogueTree::MAX_ANSWERS);
		for (int i = 0; i < count; ++i)
			if (const char* text = tree.GetAnswerText(i))
				(void)strlen(text);
		tree.ChooseAnswer(static_cast<int>(rng.Below(static_cast<unsigned>(count) + 2)) - 1);
		QV_FUZZ_CHECK(tree.GetCurrent() < std::max(tree.GetResponseCount(), 1));
	}
	QVDialogueTree copy(tree); // a copy walks on its own
	copy.SetOwner(nullptr);
	copy.GetResponse();
	copy.ChooseAnswer(0);
}
} // namespace

extern "C" int LLVMFuzzerTestOneInput(const uint8_t* data, size_t size)
{
	qvfuzz::Begin();
	const std::string path = DialoguePath();
	std::ofstream(path, std::ios::binary | std::ios::trunc)
		.write(reinterpret_cast<const char*>(data), static_cast<std::streamsize>(size));
	uint64_t hash = 0xCBF29CE484222325ull;
	for (size_t i = 0; i < size; ++i)
		hash = (hash ^ data[i]) * 0x100000001B3ull;
	Rng rng(hash);
	for (bool tester : {false, true})
		LoadAndWalk(path, tester, rng);
	return 0;
}

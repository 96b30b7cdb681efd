// An animation script ("scripts/NAME.txt") loaded into a controller whose
// parent holds panels of the names scripts use, every event it names run, the
// clock stepped through the animations, then everything finished at once.
#include <string>
#include <vector>

#include "brodel1/keyvalues/scripttoken.h"
#include "client/panex/animationcontroller.h"
#include "client/panex/panex_test_env.h"
#include "fuzz/fuzz_support.h"

using namespace panex;

extern "C" int LLVMFuzzerTestOneInput(const uint8_t* data, size_t size)
{
	qvfuzz::Begin();
	static CPanexTestEnv* env = new CPanexTestEnv(640, 480);
	const std::string text = qvfuzz::Text(data, size);
	env->files.Add("scripts/fuzz.txt", text);

	Panel* parent = new Panel(nullptr, "Viewport");
	parent->SetParent(env->Root());
	for (const char* name : {"SampleDialog", "OK", "Cancel", "Box", "Gauge", "Anchor"})
		new Panel(parent, name);
	AnimationController* controller = new AnimationController(parent);
	controller->LoadScript("scripts/fuzz.txt", true);

	// Every word of the text may name an event.
	std::vector<std::string> words;
	char token[64];
	for (const char* at = ParseScriptToken(text.c_str(), token, sizeof(token)); at && words.size() < 64;
		 at = ParseScriptToken(at, token, sizeof(token)))
		words.push_back(token);
	float now = 0.0f;
	for (const std::string& word : words)
		controller->RunEvent(word.c_str());
	for (int step = 0; step < 20; ++step)
		controller->Advance(now += 0.25f);
	controller->FinishAll();
	controller->SetReloadBeforeEachEvent(true);
	if (!words.empty())
		controller->RunEvent(words.front().c_str());
	controller->Advance(now + 100.0f);
	delete parent;
	QV_FUZZ_CHECK(env->files.openCount == 0);
	return 0;
}

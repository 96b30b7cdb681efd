// A response-rules script, read whole: whatever the text, reading ends, every
// rule refers to criteria and groups that exist, and asking the rules for a
// response picks only lines of those groups. Every "#include" reads the input
// again, so include cycles and deep nesting are exercised as well.
#include <string>

#include "fuzz/fuzz_support.h"
#include "server/ai_behaviors/speech/ai_responsesystem.h"

namespace
{
class FuzzResponseSystem : public CResponseSystem
{
public:
	explicit FuzzResponseSystem(const std::string& text) : m_text(text) {}
	void Release() override {}
	const char* GetScriptFile() override { return "scripts/fuzz.txt"; }

protected:
	bool ReadScript(const char* path, std::string* text) override
	{
		QV_FUZZ_CHECK(IsSafeScriptPath(path));
		// Many includes of different names would nest the input into itself many times over.
		if (++m_reads > 64)
			return false;
		*text = m_text;
		return !text->empty();
	}

private:
	std::string m_text;
	int m_reads = 0;
};
} // namespace

extern "C" int LLVMFuzzerTestOneInput(const uint8_t* data, size_t size)
{
	qvfuzz::Begin();
	const std::string text = qvfuzz::Text(data, size);
	FuzzResponseSystem system(text);
	system.LoadScriptFile("scripts/fuzz.txt");

	for (int r = 0; r < system.NumRules(); ++r)
	{
		for (int criterion : system.RuleAt(r).m_CriterionIndices)
			QV_FUZZ_CHECK(criterion >= 0 && criterion < system.NumCriteria());
		for (int group : system.RuleAt(r).m_GroupIndices)
			QV_FUZZ_CHECK(group >= 0 && group < system.NumGroups());
	}

	// The concepts of the rules' own criteria, so some rules match.
	for (int c = 0; c < system.NumCriteria() && c < 32; ++c)
	{
		AI_CriteriaSet set;
		set.AppendCriteria(system.CriterionAt(c).m_pszKey.c_str(), system.CriterionAt(c).m_pszValue.c_str());
		for (int round = 0; round < 3; ++round)
		{
			AI_Response response;
			system.FindBestResponse(set, response);
			QV_FUZZ_CHECK(response.Type() >= RESPONSE_NONE && response.Type() < NUM_RESPONSES);
			QV_FUZZ_CHECK(response.Type() != RESPONSE_RESPONSE);
		}
	}
	std::vector<AI_Response*> all;
	system.GetAllResponses(&all);
	for (AI_Response* response : all)
		delete response;
	return 0;
}

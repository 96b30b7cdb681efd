#pragma once
// The response system: what a speaker says is chosen from response-rules
// scripts. Rules are sets of criteria scored against the facts of a situation;
// the best rule picks a line from one of its response groups, which remember
// what they have said so lines do not repeat before a cycle ends.
#include <cstdint>
#include <string>
#include <unordered_map>
#include <vector>

#include "server/ai_behaviors/speech/ai_criteria.h"

class CSave;
class CRestore;
class ISaveRestoreBlockHandler;

class IResponseSystem
{
public:
	// True when some rule matched, even when none of its groups had a line for it (the response then has
	// type RESPONSE_NONE and the matched rule's name).
	virtual bool FindBestResponse(const AI_CriteriaSet& set, AI_Response& response,
								  IResponseFilter* filter = nullptr) = 0;
	// Every line but group references, newly allocated; the caller frees them.
	virtual void GetAllResponses(std::vector<AI_Response*>* responses) = 0;
	virtual void SetOption(bool precacheOnLevelInit) = 0;

protected:
	~IResponseSystem() = default;
};

class CResponseSystem : public IResponseSystem
{
public:
	static constexpr int MAX_TOKEN = 1204;
	static constexpr int MAX_NAME = 128;
	// Included files nest no deeper than this; deeper includes are refused like missing ones.
	static constexpr int MAX_INCLUDE_DEPTH = 16;
	// "response" lines lead on to other groups at most this deep.
	static constexpr int MAX_FOLLOW_DEPTH = 8;

	struct Response
	{
		DATA_DECLARE_PLAIN();

		int type = RESPONSE_NONE;
		std::string value;
		float weight = 1.0f;
		int32_t depletioncount = 0;
		bool first = false;
		bool last = false;
	};

	struct ResponseGroup
	{
		DATA_DECLARE_PLAIN();

		std::string name;
		std::vector<Response> m_Responses;
		AI_ResponseParams m_Params;
		bool m_bPermitRepeats = false;
		int32_t m_nDepletionCount = 1;
		bool m_bSequential = false;
		bool m_bNoRepeat = false;
		bool m_bEnabled = true;
		int32_t m_nCurrentIndex = 0;
	};

	struct CriterionMatcher
	{
		bool m_bValid = false;
		bool m_bNumeric = false;
		bool m_bNotEqual = false;
		bool m_bUseMin = false;
		bool m_bMinInclusive = false;
		float m_flMin = 0.0f;
		bool m_bUseMax = false;
		bool m_bMaxInclusive = false;
		float m_flMax = 0.0f;
		char m_szToken[MAX_NAME] = {};
		char m_szRaw[MAX_NAME] = {};
	};

	struct ResponseCriterion
	{
		std::string name;
		std::string m_pszKey;
		std::string m_pszValue;
		float m_flWeight = 1.0f;
		bool m_bRequired = false;
		CriterionMatcher m_Matcher;
		std::vector<int> m_Subcriteria;
		int keyId = -1; // the key's slot in the table of distinct keys
	};

	struct ResponseRule
	{
		std::string name;
		std::vector<int> m_CriterionIndices;
		std::vector<int> m_GroupIndices;
		bool m_bMatchOnce = false;
		bool m_bEnabled = true;
	};

	CResponseSystem() = default;
	CResponseSystem(const CResponseSystem&) = delete;
	CResponseSystem& operator=(const CResponseSystem&) = delete;
	virtual ~CResponseSystem() = default;

	bool FindBestResponse(const AI_CriteriaSet& set, AI_Response& response, IResponseFilter* filter = nullptr) override;
	void GetAllResponses(std::vector<AI_Response*>* responses) override;
	void SetOption(bool precacheOnLevelInit) override { m_bPrecacheOnLevelInit = precacheOnLevelInit; }
	virtual void Release() = 0;
	virtual void DumpRules();
	virtual void Precache();
	virtual const char* GetScriptFile() = 0;

	// Reads a script and everything it includes into the tables.
	void LoadScriptFile(const char* path);
	void LoadFromBuffer(const char* fileName, const char* text);
	void ResetResponseGroups();
	void ClearAll();

	// The use state of the groups, as the "ResponseSystem" block and an instanced system's field hold it.
	void SaveGroupState(CSave* save);
	void RestoreGroupState(CRestore* restore);

	// Lookups for the tables, without regard to case; null or -1 when absent.
	int FindGroup(const char* name) const;
	int FindCriterion(const char* name) const;
	int FindRule(const char* name) const;
	bool LookupEnumeration(const char* name, float* value) const;
	int NumGroups() const { return static_cast<int>(m_ResponseGroups.size()); }
	int NumCriteria() const { return static_cast<int>(m_Criteria.size()); }
	int NumRules() const { return static_cast<int>(m_Rules.size()); }
	int NumEnumerations() const { return static_cast<int>(m_Enumerations.size()); }
	ResponseGroup& GroupAt(int index) { return m_ResponseGroups[static_cast<size_t>(index)]; }
	const ResponseCriterion& CriterionAt(int index) const { return m_Criteria[static_cast<size_t>(index)]; }
	const ResponseRule& RuleAt(int index) const { return m_Rules[static_cast<size_t>(index)]; }

	// The score of one rule against a set (0 when disabled or a required criterion fails).
	float ScoreRule(const AI_CriteriaSet& set, int rule, bool verbose);
	bool MatchValue(const char* setValue, const CriterionMatcher& matcher) const;

	// A file name from script data that the file system may open: relative, without "..".
	static bool IsSafeScriptPath(const char* path);
	static bool IsNumericText(const char* text);

protected:
	// The text of a script file through the engine's file system; false when it cannot be read.
	virtual bool ReadScript(const char* path, std::string* text);

	bool m_bPrecacheOnLevelInit = true;

private:
	struct ScriptStackEntry
	{
		const char* m_pBuffer = nullptr;
		std::string m_szName;
		const char* m_pCurrent = nullptr;
		int m_nTokenCount = 0;
	};

	void ReadToken();
	void UngetToken() { m_bUngetToken = true; }
	bool TokenWaiting() const;
	static bool IsRootKeyword(const char* token);
	// Hands a "}" back to the block it closes; true when the token was one.
	bool ClosesEntry();
	void ReportScriptError(const char* format, ...) __attribute__((format(printf, 2, 3)));

	void ParseIncludeEntry();
	void ParseEnumerationEntry();
	int ParseCriterionEntry(const char* name);
	void ParseRuleEntry();
	void ParseResponseGroupEntry();
	void ParseResponseLine(const char* groupName, ResponseGroup& group);
	bool ParseGroupOption(const char* token, ResponseGroup& group);
	void BuildMatcher(ResponseCriterion& criterion);
	void ResolveEnumeratedToken(CriterionMatcher& matcher);
	int InternKey(const std::string& key);

	// Scores are remembered within one search only.
	void BeginSearch();
	float ScoreRuleInSearch(const AI_CriteriaSet& set, int rule, bool verbose);
	int BestRuleForSet(const AI_CriteriaSet& set, bool verbose);
	float ScoreCriterion(const AI_CriteriaSet& set, int criterion, bool* exclude, bool verbose);
	float ScoreCriterionGroup(const AI_CriteriaSet& set, int criterion, bool* exclude, bool verbose, int depth);
	float ScoreCriterionAt(const AI_CriteriaSet& set, int criterion, bool* exclude, bool verbose, int depth);
	bool PickResponseForRule(int rule, bool verbose, IResponseFilter* filter, const Response** line,
							 const ResponseGroup** group);
	bool PickResponseInGroup(int group, int depth, bool verbose, IResponseFilter* filter, const Response** line,
							 const ResponseGroup** owner);
	int PickSequential(ResponseGroup& group, IResponseFilter* filter);
	int PickWeightedResponse(ResponseGroup& group, IResponseFilter* filter);
	void DescribeGroup(const ResponseGroup& group, int chosen, int depth);

	std::vector<ResponseGroup> m_ResponseGroups;
	std::vector<ResponseCriterion> m_Criteria;
	std::vector<ResponseRule> m_Rules;
	std::vector<std::pair<std::string, float>> m_Enumerations;
	std::unordered_map<std::string, int> m_GroupLookup, m_CriterionLookup, m_RuleLookup, m_EnumerationLookup;

	// Scoring a rule looks each criterion key up in the set once per search.
	std::vector<std::string> m_Keys;
	std::unordered_map<std::string, int> m_KeyLookup;
	std::vector<int> m_KeySetIndex;
	std::vector<uint32_t> m_KeyStamp;
	std::vector<float> m_CriterionScore;
	std::vector<uint32_t> m_CriterionStamp;
	std::vector<uint8_t> m_CriterionExclude;
	uint32_t m_SearchStamp = 0;

	char m_szToken[MAX_TOKEN] = {};
	bool m_bUngetToken = false;
	std::vector<ScriptStackEntry> m_ScriptStack;
};

// A system reading one script of its own, shared by the entities that name that file.
class CInstancedResponseSystem : public CResponseSystem
{
public:
	explicit CInstancedResponseSystem(const char* scriptFile) : m_pszScriptFile(scriptFile) {}
	void Release() override;
	const char* GetScriptFile() override { return m_pszScriptFile.c_str(); }
	virtual bool Init();

private:
	std::string m_pszScriptFile;
};

// The global system over "scripts/talker/response_rules.txt".
CResponseSystem* DefaultResponseSystem();
// The instanced system of a script file (made, loaded and precached on first request); null for a file
// name that is not a safe relative path.
CResponseSystem* GetInstancedResponseSystem(const char* scriptFile);
void ReloadResponseSystems();
void DestroyInstancedSystems();
ISaveRestoreBlockHandler* GetDefaultResponseSystemSaveRestoreBlockHandler();
// Field operations for a pointer to a response system: an instanced system's use state goes into the owning
// entity's save; a null pointer or the default system (saved in its own block) writes nothing.
class ISaveRestoreOps;
ISaveRestoreOps* GetResponseSystemSaveRestoreOps();

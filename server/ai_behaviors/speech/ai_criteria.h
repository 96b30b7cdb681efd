#pragma once
// What passes between a speaker and the response system: the facts of a
// situation as named, weighted criteria; the response chosen with how to say
// it; and the filter through which a speaker refuses lines it cannot use.
#include <string>
#include <vector>

#include "server/world/interval.h"
#include "shared/entity/datadesc.h"

class AI_CriteriaSet
{
public:
	// Appending a name already present replaces its value and weight.
	void AppendCriteria(const char* name, const char* value, float weight = 1.0f);
	void RemoveCriterion(const char* name);
	// Names are found without regard to case; -1 when absent.
	int IndexOfCriterion(const char* name) const;
	int GetCount() const { return static_cast<int>(m_Entries.size()); }
	// "" and 1.0 out of range, so an absent criterion reads as an empty text of weight 1.
	const char* NameAt(int index) const;
	const char* ValueAt(int index) const;
	float WeightAt(int index) const;
	void DebugPrint() const;

private:
	struct Entry
	{
		std::string name;
		std::string value;
		float weight = 1.0f;
	};
	std::vector<Entry> m_Entries;
};

enum ResponseType_t
{
	RESPONSE_NONE = 0,
	RESPONSE_SPEAK,
	RESPONSE_SENTENCE,
	RESPONSE_SCENE,
	RESPONSE_RESPONSE, // another group's name: followed inside the response system only
	RESPONSE_PRINT,
	NUM_RESPONSES,
};
const char* ResponseTypeName(int type);

enum
{
	PARAM_DELAY = 0x01,
	PARAM_SPEAKONCE = 0x02,
	PARAM_ODDS = 0x04,
	PARAM_RESPEAKDELAY = 0x08,
	PARAM_SOUNDLEVEL = 0x10,
	PARAM_NOSCENE = 0x20,
};

struct AI_ResponseParams
{
	DATA_DECLARE_PLAIN();

	int flags = 0;
	int odds = 100;
	interval_t delay;
	interval_t respeakdelay;
	int soundlevel = 0;
};

class AI_Response
{
public:
	DATA_DECLARE_PLAIN();

	static constexpr int MAX_TEXT = 128;

	AI_Response() = default;
	// A copy never carries the criteria that produced the original.
	AI_Response(const AI_Response& other) { CopyFrom(other); }
	AI_Response& operator=(const AI_Response& other);
	~AI_Response();

	void Set(int type, const char* text, const AI_CriteriaSet* criteria, const AI_ResponseParams& params,
			 const char* ruleName);
	const char* Text() const { return m_szResponseName; }
	int Type() const { return m_Type; }
	const char* MatchingRule() const { return m_szMatchingRule; }
	const AI_CriteriaSet* Criteria() const { return m_pCriteria; }
	const AI_ResponseParams& Params() const { return m_Params; }

	float RandomDelay() const;
	float RandomRespeakDelay() const;
	bool IsSpeakOnce() const { return (m_Params.flags & PARAM_SPEAKONCE) != 0; }
	bool IsNoScene() const { return (m_Params.flags & PARAM_NOSCENE) != 0; }
	int EffectiveOdds() const { return (m_Params.flags & PARAM_ODDS) ? m_Params.odds : 100; }
	int EffectiveSoundLevel() const { return (m_Params.flags & PARAM_SOUNDLEVEL) ? m_Params.soundlevel : 80; }
	void DebugPrint() const;
	// A restored response's texts end inside their buffers, whatever the saved game held.
	void TerminateTexts()
	{
		m_szResponseName[MAX_TEXT - 1] = '\0';
		m_szMatchingRule[MAX_TEXT - 1] = '\0';
	}

private:
	void CopyFrom(const AI_Response& other);

	int m_Type = RESPONSE_NONE;
	char m_szResponseName[MAX_TEXT] = {};
	AI_CriteriaSet* m_pCriteria = nullptr;
	AI_ResponseParams m_Params;
	char m_szMatchingRule[MAX_TEXT] = {};
};

class IResponseFilter
{
public:
	virtual bool AcceptsResponse(int type, const char* text) = 0;

protected:
	~IResponseFilter() = default;
};

// One "key:value" pair of a comma-separated list: the rest after its comma, or null at the end
// (and when the text has no colon, which leaves the outputs untouched).
const char* SplitContext(const char* text, char* key, int keySize, char* value, int valueSize);

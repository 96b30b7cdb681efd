/*
 * Keeps a list of named, weighted criteria, and a response record that can carry its own copy of
 * such a list. Adding and removing both find names through IndexOfCriterion, so letter case does
 * not matter and a known name is updated in place. AI_Response::Set clones the criteria onto the
 * heap and the response owns that clone; assigning one response to another leaves it behind.
 * SplitContext stands apart from both and cuts "key:value" pairs out of a text, one per call.
 */
#include "server/ai_behaviors/speech/ai_criteria.h"

#include <cstdio>
#include <cstring>
#include <strings.h>

#include "platform/brodel0/dbg.h"

// Saved with a response: the parameters, then the response's type, texts and parameters. The criteria that
// produced it are never saved.
DATA_BEGIN_PLAIN(AI_ResponseParams)
DATA_FIELD(flags, FIELD_INTEGER)
DATA_FIELD(odds, FIELD_INTEGER)
DATA_FIELD(soundlevel, FIELD_INTEGER)
DATA_FIELD(delay, FIELD_INTERVAL)
DATA_FIELD(respeakdelay, FIELD_INTERVAL)
DATA_END()

DATA_BEGIN_PLAIN(AI_Response)
DATA_FIELD(m_Type, FIELD_INTEGER)
DATA_AUTO_ARRAY(m_szResponseName, FIELD_CHARACTER)
DATA_AUTO_ARRAY(m_szMatchingRule, FIELD_CHARACTER)
DATA_EMBEDDED(m_Params)
DATA_END()

void AI_CriteriaSet::AppendCriteria(const char* name, const char* value, float weight)
{
	// Appending "Health" after "health" keeps the first spelling and position but takes the new
	// value and weight.
	const int index = IndexOfCriterion(name);
	Entry* entry;
	if (index >= 0)
		entry = &m_Entries[static_cast<size_t>(index)];
	else
	{
		m_Entries.push_back(Entry{name ? name : "", "", 1.0f});
		// Fetched only after push_back, which may move the entries and leave earlier pointers
		// dangling.
		entry = &m_Entries.back();
	}
	entry->value = value ? value : "";
	entry->weight = weight;
}

// Entries behind the removed one move down by one, so indexes obtained earlier no longer fit. An
// unknown name changes nothing.
void AI_CriteriaSet::RemoveCriterion(const char* name)
{
	const int index = IndexOfCriterion(name);
	if (index >= 0)
		m_Entries.erase(m_Entries.begin() + index);
}

int AI_CriteriaSet::IndexOfCriterion(const char* name) const
{
	if (!name)
		return -1;
	for (size_t i = 0; i < m_Entries.size(); ++i)
		if (strcasecmp(m_Entries[i].name.c_str(), name) == 0)
			return static_cast<int>(i);
	return -1;
}

// A bad index gives "", so the -1 of a failed lookup can be passed straight in. The pointer
// belongs to the entry and must not be kept across changes to the set.
const char* AI_CriteriaSet::NameAt(int index) const
{
	return index >= 0 && index < GetCount() ? m_Entries[static_cast<size_t>(index)].name.c_str() : "";
}

const char* AI_CriteriaSet::ValueAt(int index) const
{
	return index >= 0 && index < GetCount() ? m_Entries[static_cast<size_t>(index)].value.c_str() : "";
}

float AI_CriteriaSet::WeightAt(int index) const
{
	return index >= 0 && index < GetCount() ? m_Entries[static_cast<size_t>(index)].weight : 1.0f;
}

void AI_CriteriaSet::DebugPrint() const
{
	for (const Entry& entry : m_Entries)
	{
		// Entries with an empty value stay in the set and are only left out of the printout.
		if (entry.value.empty())
			continue;
		if (entry.weight == 1.0f)
			DevMsg("  %20s = '%s'\n", entry.name.c_str(), entry.value.c_str());
		else
			DevMsg("  %20s = '%s' (weight %f)\n", entry.name.c_str(), entry.value.c_str(), entry.weight);
	}
}

const char* ResponseTypeName(int type)
{
	static const char* const names[NUM_RESPONSES] = {"RESPONSE_NONE",	  "RESPONSE_SPEAK",	   "RESPONSE_SENTENCE",
													 "RESPONSE_SCENE", "RESPONSE_RESPONSE", "RESPONSE_PRINT"};
	return type >= 0 && type < NUM_RESPONSES ? names[type] : "???AI_Response bogus index";
}

AI_Response& AI_Response::operator=(const AI_Response& other)
{
	// Without this test, assigning a response to itself would throw away its criteria.
	if (this != &other)
	{
		delete m_pCriteria;
		m_pCriteria = nullptr;
		CopyFrom(other);
	}
	return *this;
}

AI_Response::~AI_Response() { delete m_pCriteria; }

// Does not touch m_pCriteria, so the caller has to settle that pointer first, as operator= does.
void AI_Response::CopyFrom(const AI_Response& other)
{
	m_Type = other.m_Type;
	memcpy(m_szResponseName, other.m_szResponseName, sizeof(m_szResponseName));
	m_Params = other.m_Params;
	memcpy(m_szMatchingRule, other.m_szMatchingRule, sizeof(m_szMatchingRule));
}

void AI_Response::Set(int type, const char* text, const AI_CriteriaSet* criteria, const AI_ResponseParams& params,
					  const char* ruleName)
{
	m_Type = type;
	// Text too long for the buffer is cut off, and the result is still terminated.
	snprintf(m_szResponseName, sizeof(m_szResponseName), "%s", text ? text : "");
	delete m_pCriteria;
	// A full copy, so the caller's set may change or go away afterwards.
	m_pCriteria = criteria ? new AI_CriteriaSet(*criteria) : nullptr;
	snprintf(m_szMatchingRule, sizeof(m_szMatchingRule), "%s", ruleName ? ruleName : "NULL");
	m_Params = params;
}

// The interval counts only while its flag is set; otherwise the delay is 0 whatever the interval
// holds.
float AI_Response::RandomDelay() const
{
	return (m_Params.flags & PARAM_DELAY) ? RandomInterval(m_Params.delay) : 0.0f;
}

float AI_Response::RandomRespeakDelay() const
{
	return (m_Params.flags & PARAM_RESPEAKDELAY) ? RandomInterval(m_Params.respeakdelay) : 0.0f;
}

void AI_Response::DebugPrint() const
{
	if (m_pCriteria)
	{
		DevMsg("Search criteria:\n");
		m_pCriteria->DebugPrint();
	}
	if (m_szMatchingRule[0])
		DevMsg("Matched rule '%s', ", m_szMatchingRule);
	DevMsg("response %s = '%s'\n", ResponseTypeName(m_Type), m_szResponseName);
}

// Returns the text after the pair's comma, or null when nothing follows. "a:1,b:2" gives "a" and
// "1" and returns "b:2"; the next call gives "b" and "2" and returns null. Null text or a missing
// colon also returns null, with both buffers left unwritten.
const char* SplitContext(const char* text, char* key, int keySize, char* value, int valueSize)
{
	if (!text)
		return nullptr;
	const char* colon = strchr(text, ':');
	if (!colon)
	{
		DevMsg("SplitContext:  warning, ignoring context '%s', missing colon separator!\n", text);
		return nullptr;
	}
	// Searched from behind the colon, so a comma before it counts as part of the key.
	const char* comma = strchr(colon + 1, ',');
	const size_t keyLength = static_cast<size_t>(colon - text);
	const size_t valueLength = comma ? static_cast<size_t>(comma - colon - 1) : strlen(colon + 1);
	if (keySize > 0)
	{
		// One byte is kept for the terminator: a key buffer of 4 takes "hea" from "health". The
		// size check above keeps a size of 0 from turning into a huge unsigned length.
		const size_t n = keyLength < static_cast<size_t>(keySize - 1) ? keyLength : static_cast<size_t>(keySize - 1);
		memcpy(key, text, n);
		key[n] = '\0';
	}
	if (valueSize > 0)
	{
		const size_t n =
			valueLength < static_cast<size_t>(valueSize - 1) ? valueLength : static_cast<size_t>(valueSize - 1);
		memcpy(value, colon + 1, n);
		value[n] = '\0';
	}
	return comma ? comma + 1 : nullptr;
}

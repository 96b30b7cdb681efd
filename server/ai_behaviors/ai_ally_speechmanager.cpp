// The allies' shared speech budget and the map entity that quietens chosen allies.
#include <cstring>
#include <unordered_map>

#include "brodel1/convar/convar.h"
#include "platform/brodel0/dbg.h"
#include "platform/engine/globalvars.h"
#include "platform/quenlib/qstrings.h"
#include "server/ai_behaviors/ai_playerally.h"
#include "server/ai_behaviors/speech/ai_speech.h"
#include "server/entry/createentity.h"
#include "server/entry/engine_interfaces.h"
#include "server/entry/entityfactory.h"
#include "server/entry/gamestringpool.h"
#include "shared/entity/isaverestore.h"
#include "shared/entity/saverestore_utlvector.h"

// Holds back ally speech with timers, one for a whole category and one for a single concept, whose
// lengths come from two constant tables. NoteConceptSpoken restarts the timers after a line, and
// the two Ready methods tell whether they have run out. One manager entity owns the timers; it is
// reached through a file-level pointer that its constructor sets, and AcquireAllySpeechManager
// creates it on demand. Spawn must run before concept delays work, since it makes the timer
// entries.
ConVar ai_no_talk_delay("ai_no_talk_delay", "0");

namespace
{
// Marks a delay the row leaves unset. Only the minimum is compared with it, so 0 would be a real
// delay.
constexpr float NONE = -1.0f;
constexpr float SHARED_CONCEPT_RANGE = 1000.0f;

// Indexed by category number. A maximum of zero makes NoteConceptSpoken leave the matching timer
// alone.
const AI_SpeechCategoryRow_t g_categories[SPEECH_NUM_CATEGORIES] = {
	{10.0f, 20.0f, 0.0f, 0.0f},
	{0.0f, 0.0f, 0.0f, 0.0f},
	{0.0f, 0.0f, 0.0f, 0.0f},
};

// Concept, category, global delay, concept delay, flags; personal delays are the category's for every row.
constexpr AI_SpeechConceptRow_t Row(const char* concept, int category, float globalMin, float globalMax,
									float conceptMin, float conceptMax, int flags = 0)
{
	return {concept, category, globalMin, globalMax, NONE, NONE, conceptMin, conceptMax, flags};
}

// A row's own global delay replaces its category's: TLK_HELLO sets 5 to 10 on the timer of
// category 0. TLK_PLPUSH has none, and category 1 is all zeros, so only its concept timer, 15 to
// 30, holds it back.
const AI_SpeechConceptRow_t g_concepts[] = {
	Row("TLK_ANSWER", 0, NONE, NONE, NONE, NONE),
	Row("TLK_QUESTION", 0, NONE, NONE, NONE, NONE),
	Row("TLK_IDLE", 0, NONE, NONE, NONE, NONE),
	Row("TLK_STARE", 0, NONE, NONE, 180, 0),
	Row("TLK_HELLO", 0, 5, 10, NONE, NONE, ALLY_CONCEPT_ONCE | ALLY_CONCEPT_SHARED),
	Row("TLK_PHELLO", 0, NONE, NONE, NONE, NONE, ALLY_CONCEPT_ONCE | ALLY_CONCEPT_SHARED),
	Row("TLK_PIDLE", 0, NONE, NONE, NONE, NONE),
	Row("TLK_PQUESTION", 0, NONE, NONE, NONE, NONE),
	Row("TLK_SMELL", 0, NONE, NONE, NONE, NONE),
	Row("TLK_QUESTION_TRAZ", 0, NONE, NONE, NONE, NONE),
	Row("TLK_QUESTION_CIT", 0, NONE, NONE, NONE, NONE),
	Row("TLK_ANSWER_TRAZ", 0, NONE, NONE, NONE, NONE),
	Row("TLK_ANSWER_CIT", 0, NONE, NONE, NONE, NONE),
	Row("TLK_USE", 1, NONE, NONE, NONE, NONE),
	Row("TLK_STARTFOLLOW", 1, NONE, NONE, NONE, NONE),
	Row("TLK_STOPFOLLOW", 1, NONE, NONE, NONE, NONE),
	Row("TLK_JOINPLAYER", 1, NONE, NONE, NONE, NONE),
	Row("TLK_STOP", 1, NONE, NONE, NONE, NONE),
	Row("TLK_NOSHOOT", 1, NONE, NONE, NONE, NONE),
	Row("TLK_PLHURT1", 1, NONE, NONE, NONE, NONE),
	Row("TLK_PLHURT2", 1, NONE, NONE, NONE, NONE),
	Row("TLK_PLHURT3", 1, NONE, NONE, NONE, NONE),
	Row("TLK_PLPUSH", 1, NONE, NONE, 15, 30),
	Row("TLK_PLRELOAD", 1, NONE, NONE, 60, 0),
	Row("TLK_SHOT", 1, NONE, NONE, NONE, NONE),
	Row("TLK_WOUND", 1, NONE, NONE, NONE, NONE),
	Row("TLK_MORTAL", 1, NONE, NONE, NONE, NONE, ALLY_CONCEPT_ONCE),
	Row("TLK_SEE_COMBINE", 1, NONE, NONE, NONE, NONE),
	Row("TLK_ENEMY_DEAD", 1, NONE, NONE, NONE, NONE),
	Row("TLK_SELECTED", 1, NONE, NONE, NONE, NONE),
	Row("TLK_COMMANDED", 1, NONE, NONE, NONE, NONE),
	Row("TLK_COMMAND_FAILED", 1, NONE, NONE, NONE, NONE),
	Row("TLK_BETRAYED", 1, NONE, NONE, NONE, NONE),
	Row("TLK_ALLY_KILLED", 1, NONE, NONE, 15, 30),
	Row("TLK_ATTACKING", 1, NONE, NONE, NONE, NONE),
	Row("TLK_HEAL", 1, NONE, NONE, NONE, NONE),
	Row("TLK_GIVEAMMO", 1, NONE, NONE, NONE, NONE),
	Row("TLK_PLYR_PHYSATK", 1, NONE, NONE, NONE, NONE),
	Row("TLK_NEWWEAPON", 1, NONE, NONE, NONE, NONE),
	Row("TLK_STARTCOMBAT", 1, NONE, NONE, 30, 0),
	Row("TLK_WATCHOUT", 1, NONE, NONE, 30, 45),
	Row("TLK_DANGER", 2, NONE, NONE, 5, 7),
	Row("TLK_PLDEAD", 2, NONE, NONE, 100, 0),
	Row("TLK_HIDEANDRELOAD", 2, NONE, NONE, 45, 60),
};
constexpr int NUM_CONCEPTS = sizeof(g_concepts) / sizeof(g_concepts[0]);
static_assert(NUM_CONCEPTS == 44, "the ally concept table has 44 rows");

// Null becomes an empty string, and only A to Z are folded, whatever the locale.
std::string Lower(const char* text)
{
	std::string out = text ? text : "";
	for (char& c : out)
		c = static_cast<char>(c >= 'A' && c <= 'Z' ? c - 'A' + 'a' : c);
	return out;
}

// Built on first use; concepts are looked up without case.
const std::unordered_map<std::string, const AI_SpeechConceptRow_t*>& ConceptLookup()
{
	static const auto table = [] {
		// The map points into the constant table, which lives as long as the program, so the
		// pointers handed out stay good.
		std::unordered_map<std::string, const AI_SpeechConceptRow_t*> map;
		for (const AI_SpeechConceptRow_t& row : g_concepts)
			map.emplace(Lower(row.concept), &row);
		return map;
	}();
	return table;
}

CAI_AllySpeechManager* g_pAllySpeechManager = nullptr;
} // namespace

// --- ai_ally_speech_manager ---------------------------------------------------------------------------------

DATA_BEGIN(CAI_AllySpeechManager)
DATA_EMBEDDED_AUTO_ARRAY(m_ConceptCategoryTimers)
DATA_END()

QV_ENTITY_FACTORY(ai_ally_speech_manager, CAI_AllySpeechManager);

// Names that differ only in case are neither less than the other, so an ordered container takes
// them as one key.
bool CAI_AllySpeechManager::NoCase::operator()(const std::string& a, const std::string& b) const
{
	return Q_strcasecmp(a.c_str(), b.c_str()) < 0;
}

CAI_AllySpeechManager::CAI_AllySpeechManager() { g_pAllySpeechManager = this; }

CAI_AllySpeechManager::~CAI_AllySpeechManager()
{
	// Checked so that destroying an older manager does not unset the pointer to a newer one.
	if (g_pAllySpeechManager == this)
		g_pAllySpeechManager = nullptr;
}

CAI_AllySpeechManager* AcquireAllySpeechManager()
{
	if (!g_pAllySpeechManager)
	{
		// The constructor stores the pointer during creation, so the return value comes from
		// there. It is still null if creation failed.
		CBaseEntity* manager = CreateEntityByName("ai_ally_speech_manager");
		if (manager)
			DispatchSpawn(manager);
	}
	return g_pAllySpeechManager;
}

void CAI_AllySpeechManager::Spawn()
{
	BaseClass::Spawn();
	// Indexing creates the entry. NoteConceptSpoken restarts only entries that exist, so without
	// this loop no concept delay would start.
	for (const AI_SpeechConceptRow_t& row : g_concepts)
		m_ConceptTimers[row.concept].Force();
}

const AI_SpeechConceptRow_t* CAI_AllySpeechManager::LookupConceptRow(const char* concept)
{
	const auto& table = ConceptLookup();
	// A null concept is looked up as an empty string, matches no row and gives null.
	const auto it = table.find(Lower(concept));
	return it != table.end() ? it->second : nullptr;
}

const AI_SpeechCategoryRow_t& CAI_AllySpeechManager::CategoryRow(int category)
{
	// An unknown category falls back to row 0, so the reference is valid for every number.
	return g_categories[category >= 0 && category < SPEECH_NUM_CATEGORIES ? category : 0];
}

int CAI_AllySpeechManager::NumConceptRows() { return NUM_CONCEPTS; }

const AI_SpeechConceptRow_t& CAI_AllySpeechManager::ConceptRow(int index)
{
	return g_concepts[index >= 0 && index < NUM_CONCEPTS ? index : 0];
}

int CAI_AllySpeechManager::ConceptCategory(const char* concept)
{
	const AI_SpeechConceptRow_t* row = LookupConceptRow(concept);
	return row ? row->category : SPEECH_IDLE;
}

bool CAI_AllySpeechManager::IsGlobalCategoryReady(int category) const
{
	// Important speech never waits for others; SetGlobalCategoryDelay likewise refuses to start a
	// timer for it.
	if (category == SPEECH_IMPORTANT)
		return true;
	return category < 0 || category >= SPEECH_NUM_CATEGORIES || m_ConceptCategoryTimers[category].Expired();
}

void CAI_AllySpeechManager::SetGlobalCategoryDelay(int category, float minDelay, float maxDelay)
{
	if (category >= 0 && category < SPEECH_IMPORTANT)
		m_ConceptCategoryTimers[category].Set(minDelay, maxDelay);
}

bool CAI_AllySpeechManager::IsConceptReady(const char* concept) const
{
	if (!concept || !concept[0])
		return true;
	const auto it = m_ConceptTimers.find(concept);
	// A concept without a timer is ready at once; only its category can hold it back.
	return it == m_ConceptTimers.end() || it->second.Expired();
}

void CAI_AllySpeechManager::NoteConceptSpoken(CAI_BaseNPC* speaker, const char* concept)
{
	if (!concept)
		return;
	const AI_SpeechConceptRow_t* info = LookupConceptRow(concept);
	const int category = info ? info->category : SPEECH_IDLE;
	const AI_SpeechCategoryRow_t& row = CategoryRow(category);

	// Allies within range that the speaker can see record the concept as spoken too, so one
	// TLK_HELLO also counts for those standing by. This comes before the ai_no_talk_delay check:
	// that setting drops the delays, not the sharing.
	if (info && (info->flags & ALLY_CONCEPT_SHARED) && speaker)
	{
		for (CAI_BaseNPC* npc : CAI_BaseNPC::AllNPCs())
		{
			auto* ally = dynamic_cast<CAI_PlayerAlly*>(npc);
			if (!ally || ally == speaker || !ally->GetExpresser())
				continue;
			if ((ally->GetAbsOrigin() - speaker->GetAbsOrigin()).Length() > SHARED_CONCEPT_RANGE ||
				!speaker->FVisible(ally, 0x4081))
				continue;
			ally->GetExpresser()->RecordSpokenConcept(concept, nullptr, false);
		}
	}
	// A concept the table does not know is an idle one: it takes the idle category's delays.
	if (ai_no_talk_delay.GetBool())
		return;

	if (category != SPEECH_IMPORTANT)
	{
		// The concept's own range comes first, then the category's if it has one. TLK_USE has
		// neither, so the category timer keeps its old expiry.
		if (info && info->globalMin != NONE)
			SetGlobalCategoryDelay(category, info->globalMin, info->globalMax);
		else if (row.globalMax > 0.0f)
			SetGlobalCategoryDelay(category, row.globalMin, row.globalMax);
	}
	// The cast gives null for a null speaker or one that is no player ally; then only the shared
	// timers change.
	if (auto* ally = dynamic_cast<CAI_PlayerAlly*>(speaker))
	{
		if (info && info->personalMin != NONE)
			ally->SetPersonalCategoryDelay(category, info->personalMin, info->personalMax);
		else if (row.personalMax > 0.0f)
			ally->SetPersonalCategoryDelay(category, row.personalMin, row.personalMax);
	}
	if (info && info->conceptMin != NONE)
	{
		// Looked up rather than indexed, so speaking never adds a timer. TLK_WATCHOUT, for one, is
		// set to 30 to 45 here.
		const auto it = m_ConceptTimers.find(concept);
		if (it != m_ConceptTimers.end())
			it->second.Set(info->conceptMin, info->conceptMax);
	}
}

// The concept timers go by concept name: a count, then each name with its expiry.
int CAI_AllySpeechManager::Save(ISave& save)
{
	const int result = BaseClass::Save(save);
	if (!result)
		return result;
	save.StartBlock("ConceptTimers");
	const int count = static_cast<int>(m_ConceptTimers.size());
	// The count goes first because Restore needs it to know how many name and time pairs follow.
	save.WriteInt(&count);
	for (const auto& entry : m_ConceptTimers)
	{
		save.WriteString("", entry.first.c_str());
		save.WriteTime(&entry.second.m_next);
	}
	save.EndBlock();
	return result;
}

int CAI_AllySpeechManager::Restore(IRestore& restore)
{
	const int result = BaseClass::Restore(restore);
	if (!result)
		return result;
	char name[32] = {};
	restore.StartBlock(name);
	// A block of another name is left unread and the timers stay as they are, but EndBlock still
	// has to close it.
	if (std::strcmp(name, "ConceptTimers") == 0)
	{
		const int count = restore.ReadInt();
		if (RestoreCountFits(&restore, count, 8, "concept timers"))
		{
			for (int i = 0; i < count; ++i)
			{
				SaveRecordHeader header{};
				restore.ReadHeader(&header);
				char concept[256] = {};
				// The header gives the string's length. With a size of zero the buffer keeps its
				// zeros and the name is empty.
				if (header.size > 0)
					restore.ReadString(concept, sizeof(concept), header.size);
				float expiry = -1.0f;
				// Read even when the name is empty, or the next pair would start in the wrong
				// place.
				restore.ReadTime(&expiry);
				// Indexing also restores a timer for which no entry exists yet.
				if (concept[0])
					m_ConceptTimers[concept].m_next = expiry;
			}
		}
	}
	restore.EndBlock();
	return result;
}

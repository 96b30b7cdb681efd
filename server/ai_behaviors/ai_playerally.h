#pragma once
// Allies of the player that talk: when an ally may speak at all, whom it talks
// to, its greetings, idle lines, stares, use responses, wounds and combat
// remarks, the one line it has queued, and the budget all allies share through
// the ally speech manager so they do not talk over one another.
#include <map>
#include <string>

#include "server/ai/ai_baseactor.h"
#include "server/ai_behaviors/speech/ai_criteria.h"
#include "server/entity/entitylist.h"
#include "server/entity/pointentity.h"
#include "server/world/simtimer.h"

class CAI_SpeechFilter;

enum AllySpeechCategory
{
	SPEECH_IDLE = 0,
	SPEECH_NORMAL = 1,
	SPEECH_IMPORTANT = 2,
	SPEECH_NUM_CATEGORIES = 3,
};

struct AI_SpeechCategoryRow_t
{
	float globalMin, globalMax;
	float personalMin, personalMax;
};

struct AI_SpeechConceptRow_t
{
	const char* concept;
	int category;
	float globalMin, globalMax;		// -1: the category's
	float personalMin, personalMax; // -1: the category's
	float conceptMin, conceptMax;	// -1: none
	int flags;						// ALLY_CONCEPT_*
};

enum
{
	ALLY_CONCEPT_ONCE = 0x1,
	ALLY_CONCEPT_SHARED = 0x2,
};

// The one place every ally reports what it said; it keeps a global timer per speech category and one per concept.
class CAI_AllySpeechManager : public CLogicalEntity
{
public:
	QV_CLASS(CAI_AllySpeechManager, CLogicalEntity);
	DATA_DECLARE();

	CAI_AllySpeechManager();
	~CAI_AllySpeechManager() override;

	void Spawn() override;
	int Save(ISave& save) override;
	int Restore(IRestore& restore) override;

	static const AI_SpeechConceptRow_t* LookupConceptRow(const char* concept);
	static const AI_SpeechCategoryRow_t& CategoryRow(int category);
	static int NumConceptRows();
	static const AI_SpeechConceptRow_t& ConceptRow(int index);
	// The concept's category; 0 for one the table lacks.
	static int ConceptCategory(const char* concept);

	bool IsGlobalCategoryReady(int category) const;
	void SetGlobalCategoryDelay(int category, float minDelay, float maxDelay);
	bool IsConceptReady(const char* concept) const;
	void NoteConceptSpoken(CAI_BaseNPC* speaker, const char* concept);

	CSimpleSimTimer m_ConceptCategoryTimers[SPEECH_NUM_CATEGORIES];

private:
	struct NoCase
	{
		bool operator()(const std::string& a, const std::string& b) const;
	};
	std::map<std::string, CSimpleSimTimer, NoCase> m_ConceptTimers;
};

// The manager in use, made and spawned when there is none yet.
CAI_AllySpeechManager* AcquireAllySpeechManager();

// A choice of what to say next, to whom.
struct AI_SpeechChoice_t
{
	AI_SpeechChoice_t() = default;
	~AI_SpeechChoice_t() { delete response; }
	AI_SpeechChoice_t(const AI_SpeechChoice_t&) = delete;
	AI_SpeechChoice_t& operator=(const AI_SpeechChoice_t&) = delete;

	std::string concept;
	AI_Response* response = nullptr; // owned until handed on
	EHANDLE hSpeechTarget;
};

class CAI_PlayerAlly : public CAI_BaseActor
{
public:
	QV_CLASS(CAI_PlayerAlly, CAI_BaseActor);
	DATA_DECLARE();

	enum
	{
		SCHED_TALKER_SPEAK_PENDING_IDLE = LAST_SHARED_SCHEDULE,
		SCHED_TALKER_SPEAK_PENDING_ALERT,
		SCHED_TALKER_SPEAK_PENDING_COMBAT,
		TASK_TALKER_SPEAK_PENDING = LAST_SHARED_TASK,
		COND_TALKER_CLIENTUNSEEN = LAST_SHARED_CONDITION,
		COND_TALKER_PLAYER_DEAD,
		COND_TALKER_PLAYER_STARING,
	};

	// Speech-target flags.
	enum
	{
		STF_PLAYERS = 0x1,
		STF_NPCS = 0x2,
		STF_NO_FRIENDSHIP_TEST = 0x4,
		STF_FIRST_VALID = 0x8,
		STF_IN_VIEW = 0x10,
	};

	// Spawn flag: the ally says nothing.
	static constexpr int SF_ALLY_GAG = 0x2;

	CAI_PlayerAlly();

	CAI_ClassScheduleIdSpace* GetClassScheduleIdSpace() override;
	bool AreClassSchedulesLoaded() override;
	int Restore(IRestore& restore) override;

	// --- permission ------------------------------------------------------------------------------------------
	bool MaySpeakInCategory(int category, bool respondingToPlayer = false);
	bool MaySpeakConcept(const char* concept, bool respondingToPlayer = false);
	bool SpeakWhenPermitted(const char* concept, const char* modifiers = nullptr, bool respondingToPlayer = false);
	bool MayRespondToPlayer() { return MaySpeakInCategory(SPEECH_NORMAL, true); }
	bool PassesSpeechChance(const char* concept, int oneInN);
	bool IsPersonalCategoryReady(int category) const;
	void SetPersonalCategoryDelay(int category, float minDelay, float maxDelay);
	void DelayIdleSpeech(float delay = -1.0f);

	// --- choosing and queueing -------------------------------------------------------------------------------
	CBaseEntity* PickSpeechTarget(int flags);
	void StoreSpeechTarget(CBaseEntity* target) { m_hTalkTarget = target; }
	CBaseEntity* GetSpeechTarget() const { return m_hTalkTarget.Get(); }
	bool ChooseSpeechLine(const char* concept, const char* modifiers, CBaseEntity* target, AI_SpeechChoice_t* choice);
	// Takes the response.
	void QueueSpeechLine(const char* concept, AI_Response* response);
	void DropQueuedLine();
	bool HasPendingSpeech() const { return !m_PendingConcept.empty(); }
	const std::string& PendingConcept() const { return m_PendingConcept; }
	float StareDuration() const;
	CAI_SpeechFilter* GetSpeechFilter() const;
	void SetSpeechFilter(CAI_SpeechFilter* filter);

	virtual int SelectNonCombatSpeech();
	virtual bool IsValidSpeechTarget(int flags, CBaseEntity* candidate);
	virtual bool SelectIdleSpeech(AI_SpeechChoice_t* choice);
	virtual bool SelectAlertSpeech();
	virtual bool SpeakUseResponse();
	virtual void IdleRespond() {}
	void InputIdleRespond(InputData& data);

	// --- NPC operations --------------------------------------------------------------------------------------
	void GatherConditions() override;
	void PrescheduleThink() override;
	int SelectSchedule() override;
	int TranslateSchedule(int scheduleType) override;
	void TaskFail(int code) override;
	void TaskFail(const char* text) override;
	void OnStartSchedule(int scheduleType) override;
	void StartTask(const ScheduleTask* task) override;
	void OnStateChange(NPC_STATE oldState, NPC_STATE newState) override;
	void GatherEnemyConditions(CBaseEntity* enemy) override;
	int OnTakeDamage_Alive(const CTakeDamageInfo& info) override;
	void TraceAttack(const CTakeDamageInfo& info, const Vector& direction, TraceResult* trace) override;
	void PainSound(const CTakeDamageInfo* info) override;
	void Event_KilledOther(CBaseEntity* victim) override;
	void OnKilled(const CTakeDamageInfo& info) override;
	void Touch(CBaseEntity* other) override;
	CBaseEntity* FindNamedEntity(const char* name) override;
	void AppendResponseCriteria(AI_CriteriaSet& set) override;
	CBaseEntity* UpdateEyeLookTarget() override;
	// Responding: while alive; otherwise only when it may speak an idle line.
	bool CanStartScene(bool respondingToPlayer) override;
	int PlayScriptedSentence(const char* sentence, float delay, float volume, int soundLevel, bool concurrent,
							 CBaseEntity* listener) override;
	const char* SquadSlotName(int slot) const override;

	// --- expresser sink --------------------------------------------------------------------------------------
	void OnConceptSpoken(const char* concept) override;
	void OnSpeechStarted() override;

	AI_Response m_PendingResponse;
	std::string m_PendingConcept;
	float m_TimePendingSet = 0.0f;
	EHANDLE m_hTalkTarget;
	float m_flNextRegenTime = 0.0f;
	float m_flTimePlayerStartStare = 0.0f;
	CSimpleSimTimer m_ConceptCategoryTimers[SPEECH_NUM_CATEGORIES];
	EHANDLE m_hSpeechFilter;

	// Seconds between two points of regenerated health at a skill level.
	static float RegenerationInterval(int skill);

private:
	void DropLineOfFailedSpeech();
	void UpdateStare();
	bool SpeakWoundLine();
};

#pragma once
// The older talker base of allied NPCs: it greets the player, says idle lines
// that grow rarer the more it has talked, watches and stares back at a player
// who stands close and looks at it, answers, warns its friends when it dies or
// is shot by the player, follows the player on use, speaks lines named by
// animation events, and speaks monologues (numbered sentence groups, one line
// at a time, paused while the listener walks away).
#include <cstdint>

#include "server/ai_behaviors/ai_behavior_follow.h"
#include "server/ai_behaviors/ai_playerally.h"

class CNPCSimpleTalker;

// The NPC expresser with the monologue added. A sentence name "~GRP" asks for the monologue GRP0, GRP1, ...
// spoken one line each time the NPC is free; "@NAME" plays the sentence !NAME without touching it; any
// other line suspends it.
class CNPCSimpleTalkerExpresser : public CAI_Expresser
{
public:
	DATA_DECLARE_PLAIN();
	static constexpr int MONOLOG_STEM_SIZE = 16;

	explicit CNPCSimpleTalkerExpresser(CNPCSimpleTalker* outer);

	int SpeakRawSentence(const char* sentence, float delay, float volume, int soundLevel,
						 CBaseEntity* listener = nullptr) override;

	void BeginMonolog(const char* sentenceHead, CBaseEntity* listener);
	void EndMonolog() { ClearMonolog(); }
	void ClearMonolog();
	void SuspendMonolog();
	void ResumeMonolog();
	void UpdateMonolog();
	bool HasMonolog() const { return m_iMonologIndex != -1; }
	bool IsMonologSuspended() const { return m_fMonologSuspended; }
	int32_t MonologIndex() const { return m_iMonologIndex; }
	const char* MonologStem() const { return m_szMonologSentence; }
	CBaseEntity* MonologListener() const { return m_hMonologTalkTarget.Get(); }

	void SaveMonolog(ISave& save);
	void RestoreMonolog(IRestore& restore);

private:
	CNPCSimpleTalker* Talker() const;

	char m_szMonologSentence[MONOLOG_STEM_SIZE] = {};
	int32_t m_iMonologIndex = -1;
	bool m_fMonologSuspended = false;
	EHANDLE m_hMonologTalkTarget;
};

class CNPCSimpleTalker : public CAI_PlayerAlly
{
public:
	QV_CLASS(CNPCSimpleTalker, CAI_PlayerAlly);
	DATA_DECLARE();

	enum
	{
		SCHED_TALKER_IDLE_RESPONSE = SCHED_TALKER_SPEAK_PENDING_COMBAT + 1,
		SCHED_TALKER_IDLE_SPEAK,
		SCHED_TALKER_IDLE_HELLO,
		SCHED_TALKER_IDLE_STOP_SHOOTING,
		SCHED_TALKER_IDLE_WATCH_CLIENT,
		SCHED_TALKER_IDLE_WATCH_CLIENT_STARE,
		SCHED_TALKER_IDLE_EYE_CONTACT,
		SCHED_TALKER_BETRAYED,
		NEXT_SCHEDULE,

		TASK_TALKER_RESPOND = TASK_TALKER_SPEAK_PENDING + 1,
		TASK_TALKER_SPEAK,
		TASK_TALKER_HELLO,
		TASK_TALKER_BETRAYED,
		TASK_TALKER_HEADRESET,
		TASK_TALKER_STOPSHOOTING,
		TASK_TALKER_STARE,
		TASK_TALKER_LOOK_AT_CLIENT,
		TASK_TALKER_CLIENT_STARE,
		TASK_TALKER_EYECONTACT,
		TASK_TALKER_IDEALYAW,
		TASK_TALKER_UNUSED,
		TASK_TALKER_WAIT_FOR_SEMAPHORE,
		NEXT_TASK,

		NEXT_CONDITION = COND_TALKER_PLAYER_STARING + 1,
	};

	static constexpr int FRIEND_LISTS = 4;
	// Friends are found by class name; a derived class may set its own at precache.
	static const char* s_FriendClasses[FRIEND_LISTS];

	// Idle and alert chatter, greetings and stares reach this far for a player.
	static constexpr float SPEECH_RANGE = 500.0f;
	// A player nearer than this (horizontally) who looks at the talker is stared at, farther only watched.
	static constexpr float STARE_RANGE = 128.0f;
	// The monologue pauses when its listener is this far while a line plays and resumes within the nearer.
	static constexpr float MONOLOG_AWAY = 384.0f;
	static constexpr float MONOLOG_BACK = 256.0f;

	CNPCSimpleTalker();

	// --- the talker's own operations -----------------------------------------------------------------------------
	virtual void StartFollowing(CBaseEntity* leader);
	virtual void StopFollowing();
	void FollowerUse(CBaseEntity* activator, CBaseEntity* caller, UseMode useType, float value);
	virtual void OnStartingFollow(CBaseEntity* leader);
	virtual void OnStoppingFollow(CBaseEntity* leader);
	// Every talker but the excepted one stays quiet for the delay, and so does the allies' common idle timer.
	virtual void HoldIdleSpeech(float delay, CBaseEntity* except);
	virtual void OnFollowRefused() {}
	virtual bool CanSayHello();
	virtual int TryHello();
	virtual void PrepareToAnswer(CBaseEntity* speaker);
	virtual int FriendListIndex(int listNumber) { return listNumber; }

	// The n of a chance 1/(n+1) of idle speech: the count scaled by the speech filter's modifier; -1 for never.
	static int IdleChanceSpan(int count, float modifier);
	// Whether an idle line with that chance comes up now.
	static bool RollIdleChance(int count, float modifier);
	float IdleModifier() const;
	bool IsIdleSpeechPermitted();
	bool SpeakIdle();
	void MaybeSpeakIdle();
	void SayHello(CBaseEntity* player);
	void RespondToTalkTarget();
	void AnswerQuestion(CBaseEntity* speaker);
	void SpeakStare();
	// The next living friend of the list after previous; with trace only one in clear sight of the talker.
	CBaseEntity* NextFriend(CBaseEntity* previous, int listNumber, bool trace);
	void WarnFriendsOfDeath(CBaseEntity* killer);
	void TrimFollowers(CBaseEntity* player, int maxFollowers);
	void SilenceFriends();
	bool IsMonologListenerBack();
	bool IsMonologListenerAway();
	// The horizontal cosine between the player's facing and his direction to the talker.
	float PlayerFacingCosine(CBaseEntity* player);
	CNPCSimpleTalkerExpresser* GetTalkerExpresser();
	CAI_FollowBehavior& FollowBehavior() { return m_FollowBehavior; }
	bool IsFollowing() { return m_FollowBehavior.GetFollowedEntity() != nullptr; }

	// --- NPC operations ------------------------------------------------------------------------------------------
	void Precache() override;
	void OnKilled(const CTakeDamageInfo& info) override;
	void HandleAnimEvent(animevent_t* event) override;
	int NPC_TranslateActivity(int activity) override;
	int OnTakeDamage_Alive(const CTakeDamageInfo& info) override;
	void PrescheduleThink() override;
	int SelectSchedule() override;
	void StartTask(const ScheduleTask* task) override;
	void RunTask(const ScheduleTask* task) override;
	void AddCustomInterruptConditions() override;
	bool OnBehaviorChangeStatus(CAI_BehaviorBase* behavior, bool canFinishSchedule) override;
	int PlayScriptedSentence(const char* sentence, float delay, float volume, int soundLevel, bool concurrent,
							 CBaseEntity* listener) override;
	bool CreateBehaviors() override;
	void OnChangeRunningBehavior(CAI_BehaviorBase* oldBehavior, CAI_BehaviorBase* newBehavior) override;
	CAI_Expresser* CreateExpresser() override;
	int SelectNonCombatSpeech() override;
	void IdleRespond() override;
	int Save(ISave& save) override;
	int Restore(IRestore& restore) override;

	const char* GetSchedulingClassName() override { return "CNPCSimpleTalker"; }
	bool AreClassSchedulesLoaded() override;
	CAI_ClassScheduleIdSpace* GetClassScheduleIdSpace() override;
	// Registers the talker's tasks and schedules once per schedule-manager generation; true when they loaded.
	bool EnsureClassSchedules();

	float m_useTime = 0.0f;
	float m_flNextIdleSpeechTime = 0.0f;
	int32_t m_nSpeak = 0;
	string_t m_iszUse = STRING_NONE;
	string_t m_iszUnUse = STRING_NONE;

protected:
	// Whether the running schedule may be cut by the condition, by its own list or the custom one.
	bool ScheduleInterruptedBy(int condition);

	CAI_FollowBehavior m_FollowBehavior;
};

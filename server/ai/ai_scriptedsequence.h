#pragma once
// "scripted_sequence": takes one NPC found by name or class near itself, moves
// it to its mark, holds it in a pre-action idle until the map and its group
// say begin, plays the action and an optional post-action idle, then hands the
// NPC back to its AI or on to the next sequence. The NPC's scripted tasks call
// the operations below.
#include <cstdint>

#include "server/entity/baseentity.h"
#include "server/entity/entityoutput.h"

class CAI_BaseNPC;

// Spawn flags.
constexpr int SF_SCRIPT_REPEATABLE = 0x4;
// An NPC that dies in the sequence stays without fading.
constexpr int SF_SCRIPT_LEAVECORPSE = 0x8;
// Searches one second after spawning even with a name (and then starts on "BeginSequence").
constexpr int SF_SCRIPT_START_ON_SPAWN = 0x10;
constexpr int SF_SCRIPT_NOINTERRUPT = 0x20;
constexpr int SF_SCRIPT_OVERRIDESTATE = 0x40;
// The NPC is not moved to where the animation left its root bone.
constexpr int SF_SCRIPT_NOSCRIPTMOVEMENT = 0x80;
constexpr int SF_SCRIPT_LOOP_IN_POST_IDLE = 0x100;
constexpr int SF_SCRIPT_HIGH_PRIORITY = 0x200;
constexpr int SF_SCRIPT_SEARCH_CYCLICALLY = 0x400;
constexpr int SF_SCRIPT_NO_COMPLAINTS = 0x800;
// Script flag: the NPC keeps its moving-animation entity flag after the sequence.
constexpr int SCRIPT_FLAG_KEEP_MOVING_ANIMATION = 0x400;

enum
{
	SCRIPT_PLAYING = 0,
	SCRIPT_WAIT = 1,
	SCRIPT_POST_IDLE = 2,
	SCRIPT_CLEANUP = 3,
	SCRIPT_WALK_TO_MARK = 4,
	SCRIPT_RUN_TO_MARK = 5,
	SCRIPT_CUSTOM_MOVE_TO_MARK = 6,
};

class CAI_ScriptedSequence : public CBaseEntity
{
public:
	QV_CLASS(CAI_ScriptedSequence, CBaseEntity);
	DATA_DECLARE();

	static constexpr int kScriptEventOutputs = 8;

	void Spawn() override;
	void Activate() override;
	int ObjectCaps() override;
	// A mark in the world: nothing it touches or that blocks it concerns it.
	void Touch(CBaseEntity*) override {}
	void Blocked(CBaseEntity*) override {}
	void UpdateOnRemove() override;

	virtual void ScriptThink();
	virtual bool FindEntity();
	virtual void StartScript();
	virtual void BeginSequence();
	// Plays the named animation on the NPC; with completeWhenEmpty an empty name ends the action at once.
	virtual bool StartSequence(CAI_BaseNPC* npc, string_t name, bool completeWhenEmpty);
	virtual void SequenceDone(CAI_BaseNPC* npc);
	virtual void PostIdleDone(CAI_BaseNPC* npc);
	virtual CAI_BaseNPC* FindScriptEntity();

	bool IsTimeToStart() const { return m_iDelay == 0; }
	bool IsWaitingForBegin() const { return m_bWaitForBeginSequence; }
	void FireOnBeginSequence();
	void FireScriptEvent(int number);
	void SetInterruptable(bool interruptable)
	{
		if (!(m_spawnflags & SF_SCRIPT_NOINTERRUPT))
			m_interruptable = interruptable;
	}
	bool CanInterrupt() const;
	bool CanEnqueueAfter();
	// delay true: one more NPC holds up the group's start; false: one NPC no longer does.
	void DelayStart(bool delay);
	void SynchronizeSequence(CAI_BaseNPC* npc);
	void FixScriptNPCSchedule(CAI_BaseNPC* npc, int savedFlags);
	// Cancels this sequence and every one sharing its name.
	void CancelScript();
	static void ScriptEntityCancel(CBaseEntity* entity);
	// The pre-action idle of the first start-on-spawn sequence that names this NPC; none without one.
	static string_t FindScriptedSequenceIdle(CAI_BaseNPC* npc);

	void InputMoveToPosition(InputData& data);
	void InputBeginSequence(InputData& data);
	void InputCancelSequence(InputData& data);

	string_t m_iszPreIdle;
	string_t m_iszPlay;
	string_t m_iszPostIdle;
	string_t m_iszCustomMove;
	string_t m_iszNextScript;
	string_t m_iszEntity;
	// How the NPC gets there: 0 and 5 stay, 1 walks, 2 runs, 3 custom move, 4 is placed at once.
	int32_t m_fMoveTo = 0;
	float m_flRadius = 0.0f;
	float m_flRepeat = 0.0f;
	// NPCs of the group that still hold up the start.
	int32_t m_iDelay = 0;
	float m_startTime = 0.0f;
	bool m_bWaitForBeginSequence = false;
	int32_t m_saved_effects = 0;
	int32_t m_savedFlags = 0;
	// The NPC's move type before the sequence took it.
	int32_t m_saved_movetype = MOVETYPE_STEP;
	bool m_interruptable = true;
	// An animation of this sequence has started.
	bool m_sequenceStarted = false;
	// The NPC the sequence plays.
	EHANDLE m_hTargetEnt;
	EHANDLE m_hNextCine;
	bool m_bThinking = false;
	bool m_bInitiatedSelfDelete = false;
	EHANDLE m_hLastFoundEntity;

	COutputEvent m_OnBeginSequence;
	COutputEvent m_OnEndSequence;
	COutputEvent m_OnScriptEvent[kScriptEventOutputs];

private:
	// Starts the search think now.
	void StartSearching();
	void MoveToPosition(bool waitForBegin);
};

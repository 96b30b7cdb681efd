#pragma once
// What the NPC asks of a scripted sequence that has taken it: the face the
// NPC sees, and a test can play one.
// Stand-in: waits for "scripted_sequence".
#include "server/entity/baseentity.h"

// Spawn flag of a sequence that gives its NPC the pre-action idle from the start.
constexpr int SF_SCRIPT_START_ON_SPAWN = 0x10;
// Spawn flags: an NPC that dies in the sequence stays without fading; the sequence may never be
// interrupted; the NPC is not moved to where the animation left its root bone.
constexpr int SF_SCRIPT_LEAVECORPSE = 0x8;
constexpr int SF_SCRIPT_NOINTERRUPT = 0x20;
constexpr int SF_SCRIPT_NOSCRIPTMOVEMENT = 0x80;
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

	virtual void CancelScript() {}
	virtual bool CanInterrupt() const { return m_interruptable; }
	void SetInterruptable(bool interruptable)
	{
		if (!(m_spawnflags & SF_SCRIPT_NOINTERRUPT))
			m_interruptable = interruptable;
	}
	// Fires the sequence's script-event output of that number (1 to 8).
	virtual void FireScriptEvent(int number) {}
	virtual bool IsWaitingForBegin() const { return false; }
	virtual void StartScript() {}
	// Plays a named animation on the NPC; loop: the animation repeats until told otherwise.
	virtual bool StartSequence(class CAI_BaseNPC* npc, string_t sequence, bool loop) { return true; }
	virtual void OnBeginSequence() {}
	virtual void SequenceDone(class CAI_BaseNPC* npc) {}
	virtual void PostIdleDone(class CAI_BaseNPC* npc) {}
	// This NPC no longer holds up the start.
	virtual void DelayStart(bool delay) {}

	string_t m_iszPreIdle;
	string_t m_iszPlay;
	string_t m_iszPostIdle;
	string_t m_iszCustomMove;
	int m_savedFlags = 0;
	// The NPC's move type before the sequence took it.
	int m_saved_movetype = MOVETYPE_STEP;
	// An animation of this sequence has started.
	bool m_sequenceStarted = false;
	// How the NPC gets there: 0 and 5 stay, 1 walks, 2 runs, 3 custom move, 4 is placed at once.
	int m_fMoveTo = 0;
	EHANDLE m_hNextCine;
	// The NPC the sequence plays.
	EHANDLE m_hTargetEnt;
	bool m_interruptable = true;
};

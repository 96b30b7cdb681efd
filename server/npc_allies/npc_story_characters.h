#pragma once
// The unarmed story characters that scenes and scripted sequences pose, move
// and make talk. None fights, hears or has schedules of its own; Tessik and
// Quentar are allies that can also be told to follow.
#include "server/ai/ai_baseactor.h"
#include "server/ai_behaviors/ai_behavior_follow.h"
#include "server/ai_behaviors/ai_playerally.h"

// What every story character shares: the body, the senses and the spawn order.
template <class BASE> class CStoryCharacter : public BASE
{
public:
	typedef BASE BaseClass;
	// Walks, opens doors and turns its head.
	static constexpr int CAPS = 0x1 | 0x800 | 0x1000 | 0x800000 | 0x2000000;
	// The same without walking and door opening, for a character carried by a parent.
	static constexpr int CARRIED_CAPS = 0x1000 | 0x800000 | 0x2000000;
	static constexpr int EFLAGS = 0x08000000 | 0x10000000 | 0x40000000;
	static constexpr int HEALTH = 8;

	void Precache() override;
	int Classify() override { return 3; }
	void HandleAnimEvent(animevent_t* event) override { CAI_BaseNPC::HandleAnimEvent(event); }
	int GetSoundInterests() override { return 0; }

protected:
	// Spawns the character on the model it holds (or its fixed one), with the shared settings.
	void SpawnStory(int capabilities, int eflags, int moveType = 3 /* step */);
	// The model the character always wears, or null when the map chooses it.
	virtual const char* FixedModel() const { return nullptr; }
	// The model used when the map gives none (only for characters the map may dress).
	virtual const char* DefaultModel() const { return nullptr; }
};

class CNPC_Marsk : public CStoryCharacter<CAI_BaseActor>
{
public:
	QV_CLASS(CNPC_Marsk, CStoryCharacter<CAI_BaseActor>);
	static constexpr int SF_MARSK_IGNORE_SEMAPHORE = 0x10000;
	void Spawn() override { SpawnStory(CAPS, EFLAGS); }
	int Classify() override { return 0; }
	// He may speak while another NPC holds the talk semaphore when the map says so.
	bool UsesTalkSemaphore() override { return (m_spawnflags & SF_MARSK_IGNORE_SEMAPHORE) == 0; }

protected:
	const char* DefaultModel() const override { return "models/marsk.mdl"; }
};

class CNPC_Ezrik : public CStoryCharacter<CAI_BaseActor>
{
public:
	QV_CLASS(CNPC_Ezrik, CStoryCharacter<CAI_BaseActor>);
	void Spawn() override;
	// Once the parent that carried him is gone he walks again.
	void PrescheduleThink() override;

protected:
	const char* DefaultModel() const override { return "models/ezrik.mdl"; }
};

class CNPC_Tovald : public CStoryCharacter<CAI_BaseActor>
{
public:
	QV_CLASS(CNPC_Tovald, CStoryCharacter<CAI_BaseActor>);
	void Spawn() override { SpawnStory(CAPS, EFLAGS); }

protected:
	const char* FixedModel() const override { return "models/tovald.mdl"; }
};

// An ally that follows whoever it is told to and otherwise picks the ally's schedules.
class CStoryFollower : public CStoryCharacter<CAI_PlayerAlly>
{
public:
	QV_CLASS(CStoryFollower, CStoryCharacter<CAI_PlayerAlly>);
	int SelectSchedule() override;
	bool CreateBehaviors() override;
	CAI_FollowBehavior& FollowBehavior() { return m_FollowBehavior; }

protected:
	CAI_FollowBehavior m_FollowBehavior;
};

class CNPC_Tessik : public CStoryFollower
{
public:
	QV_CLASS(CNPC_Tessik, CStoryFollower);
	DATA_DECLARE();
	void Spawn() override;
	// Neutral to everyone, whatever the relationship tables say.
	int GetRelationshipDisposition(CBaseEntity*) override { return 4; }

protected:
	const char* FixedModel() const override { return "models/tessik.mdl"; }
};

class CNPC_Quentar : public CStoryFollower
{
public:
	QV_CLASS(CNPC_Quentar, CStoryFollower);
	DATA_DECLARE();
	void Spawn() override { SpawnStory(CAPS, EFLAGS); }

protected:
	const char* FixedModel() const override { return "models/quentar.mdl"; }
};

// Makes a carried NPC walk again: step movement, a standing body and ground navigation.
void SetupGroundMove(CAI_BaseNPC* npc, int capabilities);

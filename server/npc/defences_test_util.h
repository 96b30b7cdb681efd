#pragma once
// Shared by the fixed defences' tests: an entity that notes the outputs that reach it,
// a count of the sounds played by wave name, and ticks run until a condition holds.
#include <functional>
#include <string>
#include <vector>

#include "server/entity/baseentity.h"
#include "shared/gameplay/takedamageinfo.h"

struct gamevcollisionevent_t;

// "test_defence_tally": each "Note" input appends its text and ";" to the log.
class CDefenceTally : public CBaseEntity
{
public:
	QV_CLASS(CDefenceTally, CBaseEntity);
	DATA_DECLARE();
	void InputNote(InputData& data);
	int Count(const std::string& note) const;
	std::string m_log;
};
// A tally named "tally" in the level.
CDefenceTally* MakeDefenceTally();
// Routes the entity's output to the tally: each firing notes the output's name.
void NoteOutput(CBaseEntity* entity, const char* output);

// An NPC of the given class that keeps every damage record it is given.
template <class NPC> class CDamageRecording : public NPC
{
public:
	QV_CLASS(CDamageRecording, NPC);
	int OnTakeDamage(const CTakeDamageInfo& info) override
	{
		taken.push_back(info);
		return BaseClass::OnTakeDamage(info);
	}
	std::vector<CTakeDamageInfo> taken;
};

// An entity of the map class spawned quietly at the origin, activated, after two server frames.
CBaseEntity* SpawnSettled(const char* className, const Vector& origin);
// A collision record of the struck entity (side 0) and the striker (side 1) with their physics objects.
void CollideForTest(gamevcollisionevent_t& event, CBaseEntity* struck, CBaseEntity* striker);

// The server's clock.
float TestNow();
// How many sounds whose wave path contains the text the host has played.
int SoundsPlayed(const char* waveText);
// Runs whole server frames until the test holds or seconds pass; the test's last answer.
bool RunTicksUntil(const std::function<bool()>& test, float seconds);

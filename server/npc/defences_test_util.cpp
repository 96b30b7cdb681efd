/*
 * Drives the test host and observes what entities do in it. Outputs routed by NoteOutput reach the
 * entity from MakeDefenceTally as Note inputs and pile up in its log for Count to read, so the
 * tally has to exist before an output fires.
 */
#include "server/npc/defences_test_util.h"

#include <algorithm>

#include "platform/engine/globalvars.h"
#include "platform/host/host_services.h"
#include "server/ai/ai_test_util.h"
#include "server/entity/variant.h"
#include "server/entry/entityfactory.h"
#include "server/physics/physics_collision.h"

DATA_BEGIN(CDefenceTally)
DATA_INPUTFUNC(FIELD_STRING, "Note", InputNote)
DATA_END()
QV_ENTITY_FACTORY(test_defence_tally, CDefenceTally);

void CDefenceTally::InputNote(InputData& data) { m_log += data.value.String() + std::string(";"); }

int CDefenceTally::Count(const std::string& note) const
{
	int count = 0;
	// Counts whole notes only. With the log "OnFire;Fire;" and the note Fire, the hit at 2 follows
	// an n and is refused, while the hit at 7 follows a separator, so the result is 1.
	for (size_t at = m_log.find(note + ";"); at != std::string::npos; at = m_log.find(note + ";", at + 1))
		if (at == 0 || m_log[at - 1] == ';')
			++count;
	return count;
}

CDefenceTally* MakeDefenceTally()
{
	auto* tally = static_cast<CDefenceTally*>(CreateEntityByName("test_defence_tally"));
	tally->KeyValue("targetname", "tally");
	DispatchSpawn(tally);
	return tally;
}

void NoteOutput(CBaseEntity* entity, const char* output)
{
	// The fields are target, input, parameter, delay and times to fire, where -1 means no limit.
	entity->KeyValue(output, (std::string("tally,Note,") + output + ",0,-1").c_str());
}

int SoundsPlayed(const char* waveText)
{
	const auto& log = TestHost().EngineSound().m_log;
	return static_cast<int>(std::count_if(log.begin(), log.end(), [waveText](const std::string& line) {
		// A stop record can name the same wave but is not a play.
		return line.compare(0, 5, "stop ") != 0 && line.find(waveText) != std::string::npos;
	}));
}

bool RunTicksUntil(const std::function<bool()>& test, float seconds)
{
	// The test is asked before the clock, so a condition that already holds runs no ticks.
	const float end = g_engineGlobals->curtime + seconds;
	while (!test())
	{
		if (g_engineGlobals->curtime >= end)
			return false;
		TestHost().RunTicks(1);
	}
	return true;
}

CBaseEntity* SpawnSettled(const char* className, const Vector& origin)
{
	CBaseEntity* entity = CreateEntityByName(className);
	entity->SetAbsOrigin(origin);
	{
		qv::LogCapture quiet;
		DispatchSpawn(entity);
		entity->Activate();
	}
	TestHost().RunTicks(2);
	return entity;
}

void CollideForTest(gamevcollisionevent_t& event, CBaseEntity* struck, CBaseEntity* striker)
{
	event.pObjects[0] = struck->VPhysicsGetObject();
	event.pObjects[1] = striker->VPhysicsGetObject();
	event.pEntities[0] = struck;
	event.pEntities[1] = striker;
}

float TestNow() { return g_engineGlobals->curtime; }

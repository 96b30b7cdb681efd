/*
 * Creates entities from map-style keys for tests and records what reaches a probe through its Hear
 * input. MakeEntity builds the entity, LogicTest::Fire sends it an input with the probe as
 * activator and caller, and RunFor lets game time pass so that delayed outputs can arrive. The
 * probe writes to one list shared by the whole file, which SetUp empties before it makes a new
 * probe.
 */
#include "server/world/logic_test_util.h"

#include <cstdio>

#include "platform/engine/globalvars.h"
#include "server/entity/entitylist.h"
#include "server/entity/pointentity.h"
#include "server/entity/variant.h"
#include "server/entry/createentity.h"
#include "server/entry/engine_interfaces.h"
#include "server/entry/entityfactory.h"
#include "server/entry/gamestringpool.h"

namespace
{
std::vector<std::string> g_heard;

// Records "parameter:value" where the parameter names the output in the test's wiring.
class CLogicProbe : public CLogicalEntity
{
public:
	QV_CLASS(CLogicProbe, CLogicalEntity);
	DATA_DECLARE();

	void InputHear(InputData& data)
	{
		// A missing caller is recorded as "-", so the value 5 then reads "-:5".
		const char* caller = data.pCaller ? STRING(data.pCaller->GetEntityName()) : "-";
		g_heard.push_back(std::string(caller) + ":" + data.value.ToString());
	}
};
} // namespace

DATA_BEGIN(CLogicProbe)
DATA_INPUTFUNC(FIELD_INPUT, "Hear", InputHear)
DATA_END()

QV_ENTITY_FACTORY(logic_probe, CLogicProbe);

void LogicTest::SetUp()
{
	EntityLevelTest::SetUp();
	g_heard.clear();
	m_probe = Make("logic_probe", "probe");
}

CBaseEntity* LogicTest::Make(const char* className, const char* name, const KeyList& keys)
{
	return MakeEntity(className, name, keys);
}

std::vector<std::string>& ProbeHeard() { return g_heard; }

CBaseEntity* MakeEntity(const char* className, const char* name, const KeyList& keys)
{
	CBaseEntity* entity = CreateEntityByName(className);
	if (!entity)
		return nullptr;
	// Name and keys have to be in place before the spawn, since spawn code may read them.
	if (name)
		entity->KeyValue("targetname", name);
	for (const auto& key : keys)
		entity->KeyValue(key.first, key.second);
	if (DispatchSpawn(entity) < 0)
		return nullptr;
	entity->Activate();
	return entity;
}

void LogicTest::Fire(CBaseEntity* entity, const char* input, const char* value)
{
	variant_t variant;
	if (value)
		variant.SetString(AllocPooledString(value));
	FireValue(entity, input, variant);
}

void LogicTest::FireValue(CBaseEntity* entity, const char* input, const variant_t& value)
{
	// A level loaded from a save holds a probe of its own; the one SetUp made is gone with the old level.
	m_probe = gEntList.FindEntityByName(nullptr, "probe");
	entity->AcceptInput(input, m_probe, m_probe, value, 0);
}

void LogicTest::RunFor(float seconds) { RunTicks(static_cast<int>(seconds / g_engineGlobals->interval_per_tick + 0.5f)); }

std::vector<std::string>& LogicTest::Heard() { return g_heard; }

/*
 * Sets up what the pickup tests run on: a ticking level with one suited player, and a spawned
 * entity whose "Hear" input appends each value it receives to a file-level list. SetUp empties
 * that list and the host's sound and message logs, so a test can spawn an item, let time run, and
 * then read back what its own steps caused.
 */
#include "server/items/items_test_util.h"

#include "server/entity/pointentity.h"
#include "server/entity/variant.h"
#include "server/entry/entityfactory.h"

namespace
{
std::vector<std::string> g_heard;

// Records "value" for every "Hear" input; the tests wire outputs to it.
class CItemsProbe : public CLogicalEntity
{
public:
	QV_CLASS(CItemsProbe, CLogicalEntity);
	DATA_DECLARE();

	void InputHear(InputData& data) { g_heard.push_back(data.value.ToString()); }
};
} // namespace

DATA_BEGIN(CItemsProbe)
DATA_INPUTFUNC(FIELD_INPUT, "Hear", InputHear)
DATA_END()

QV_ENTITY_FACTORY(items_probe, CItemsProbe);

void ItemsTest::SetUp()
{
	ClientsLevelTest::SetUp();
	RunTicks(10);
	player = Connect(1);
	ASSERT_NE(player, nullptr);
	player->EquipSuit();
	g_gameRules->SetSkillLevel(SKILL_MEDIUM);
	g_heard.clear();
	CBaseEntity* probe = CreateEntityByName("items_probe");
	probe->KeyValue("targetname", "probe");
	DispatchSpawn(probe);
	// Cleared last, so sounds and messages from connecting and spawning don't count in a test.
	Sounds().clear();
	Clients().Messages().clear();
}

std::vector<std::string>& ItemsTest::Heard() { return g_heard; }

CBaseEntity* ItemsTest::Spawn(const char* className, const std::vector<std::pair<const char*, const char*>>& keys,
							  const Vector& origin)
{
	CBaseEntity* entity = CreateEntityByName(className);
	if (!entity)
		return nullptr;
	entity->SetAbsOrigin(origin);
	for (const auto& key : keys)
		entity->KeyValue(key.first, key.second);
	// Keys go in before this call, so the entity's spawn code can read them.
	DispatchSpawn(entity);
	return entity;
}

int ItemsTest::Played(const std::string& name)
{
	return static_cast<int>(std::count_if(Sounds().begin(), Sounds().end(),
										  [&](const std::string& line)
										  { return line.find(name) != std::string::npos; }));
}

std::vector<HostUserMessage> ItemsTest::Sent(const std::string& name)
{
	std::vector<HostUserMessage> found;
	for (const HostUserMessage& message : Clients().Messages())
		if (message.name == name)
			found.push_back(message);
	return found;
}

void ItemsTest::RunFor(float seconds)
{
	// Rounds to the nearest tick: with 0.015-second ticks, 0.1 seconds is 6.67 and runs 7.
	RunTicks(static_cast<int>(seconds / g_engineGlobals->interval_per_tick + 0.5f));
}

/*
 * Brings up the server under the test host for effect tests and gives them two viewers to check
 * what is sent. SetUp prepares the host once per process and then a clean state per test;
 * ConnectViewers is a separate step for tests that look at client traffic, and TearDown
 * disconnects whoever is left.
 */
#include "server/effects/effect_entities_test_util.h"

#include <cstring>

#include "platform/host/filesystem/host_filesystem.h"
#include "platform/testing/qv_testing.h"
#include "server/entry/createentity.h"
#include "server/entry/util.h"

namespace
{
// Set while globals are initialised, so the slot count is in place before any test first asks for
// the host.
const bool g_twoSlots = (TestHostOptions().maxClients = 2, true);
} // namespace

void EffectEntityTest::SetUp()
{
	static_cast<void>(g_twoSlots);
	// The static runs the lambda once per process, so the search path is not added again for each
	// test.
	static const bool searchPath = []
	{
		TestHost();
		HostFileSystem().AddSearchPath((qv::SourceDir() + "/server/effects/testdata").c_str(), "GAME");
		return true;
	}();
	static_cast<void>(searchPath);
	LogicTest::SetUp();
	RunTicks(1);
	// Drops what the start and the first tick sent, so a test sees only its own effects.
	ClearEffectLines();
}

void EffectEntityTest::TearDown()
{
	qv::LogCapture quiet;
	Clients().DisconnectAll("done");
	LogicTest::TearDown();
}

CHostClients& EffectEntityTest::Clients() { return TestHost().Clients(); }

void EffectEntityTest::ConnectViewers()
{
	qv::LogCapture quiet;
	for (int client : {1, 2})
	{
		if (!Clients().IsConnected(client))
		{
			ASSERT_TRUE(Clients().Connect(client, client == 1 ? "One" : "Two"));
		}
	}
	// The second client gets no view of the world, so tests can tell entities sent by view from
	// those sent regardless.
	Clients().SetSeesWorld(2, false);
}

bool EffectEntityTest::Sent(int client, CBaseEntity* entity)
{
	return entity && Clients().HasEntity(client, entity->entindex());
}

std::vector<std::string> EffectEntityTest::Lines(const char* prefix) { return TempEntLines(prefix); }

// Searches the entity's own data table and then those of its base classes. The size is not
// compared with the field's, so the caller's type must match the member.
bool EffectEntityTest::FieldBytes(CBaseEntity* entity, const char* name, void* out, size_t size)
{
	for (datadesc_t* map = entity->GetDataDescMap(); map; map = map->baseMap)
		for (int i = 0; i < map->dataNumFields; ++i)
		{
			const fielddesc_t& field = map->dataDesc[i];
			if (field.fieldName && !std::strcmp(field.fieldName, name))
			{
				std::memcpy(out, reinterpret_cast<const char*>(entity) + field.fieldOffset, size);
				return true;
			}
		}
	return false;
}

CBaseEntity* EffectEntityTest::MakeVisible(const char* name, const Vector& origin)
{
	CBaseEntity* entity = CreateTestEntity(name);
	CBaseEntity::PrecacheModel("models/crate.mdl");
	UTIL_SetModel(entity, "models/crate.mdl");
	entity->SetAbsOrigin(origin);
	return entity;
}

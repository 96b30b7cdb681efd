/*
 * Starts one host for the whole test program and gives tests levels to run in, a record of what
 * their entities did, and text lines for what the server sent out. TestHost builds the host on
 * first use from TestHostOptions, EntityLevelTest starts and ends a level around each test, and
 * HostEnvironment shuts the host down at the end. The test entities append to the shared list
 * EntityEvents, which SetUp empties. ClearEffectLines sets the point from which TempEntLines and
 * AISoundLines report.
 */
#include "server/entity/entity_test_util.h"

#include <cmath>
#include <cstdio>
#include <cstdlib>
#include <cstring>
#include <memory>
#include <set>
#include <utility>

#include "brodel1/interface/interface.h"
#include "platform/engine/globalvars.h"
#include "server/entity/entitylist.h"
#include "server/entity/sendprop.h"
#include "platform/host/filesystem/host_filesystem.h"
#include "platform/engine/stringtable.h"
#include "platform/host/host_clients.h"
#include "platform/host/host_services.h"
#include "platform/host/qvhost.h"
#include "server/ai/ai_basenpc.h"
#include "server/effects/soundent.h"
#include "server/entry/server_game.h"
#include "platform/testing/qv_program.h"
#include "platform/testing/qv_testing.h"
#include "server/entry/createentity.h"
#include "server/entry/engine_interfaces.h"
#include "server/entry/entityfactory.h"
#include "server/entry/gamestringpool.h"
#include "server/entry/util.h"
#include "server/player/player.h"
#include "server/weapons/weapon_testgun_test_util.h"
#include "shared/gameplay/weapon_parse_test_util.h"

// Both of these names create a CTestEntity, which is what makes the unchecked cast in
// CreateTestEntity valid for them. test_logical creates another class and must not be passed
// there.
QV_ENTITY_FACTORY(test_entity, CTestEntity);
QV_ENTITY_FACTORY(test_entity_b, CTestEntity);
QV_ENTITY_FACTORY(test_logical, CTestLogical);

namespace
{
std::unique_ptr<CQvHost> g_host;

class HostEnvironment : public ::testing::Environment
{
public:
	void TearDown() override
	{
		// Null when no test asked for the host.
		if (g_host)
			g_host->Shutdown();
		g_host.reset();
	}
};
// The comma expression gives the constant a value, so the registration runs during static
// initialisation, before the tests start. googletest owns and deletes the environment.
const bool g_envRegistered = (::testing::AddGlobalTestEnvironment(new HostEnvironment), true);

// A game loaded into a level without path nodes switches the AI off for the whole process, as the game does
// for a player; every test starts with it on again.
class AIBackOnEachTest : public ::testing::EmptyTestEventListener
{
	// Clears the whole word, so other debug bits a test set are dropped as well.
	void OnTestStart(const ::testing::TestInfo&) override { CAI_BaseNPC::m_nDebugBits = 0; }
};
const bool g_aiListenerRegistered =
	(::testing::UnitTest::GetInstance()->listeners().Append(new AIBackOnEachTest), true);
} // namespace

HostOptions& TestHostOptions()
{
	// Being a function static, the options can be changed from another file's static initialiser
	// whatever the order of initialisation.
	static HostOptions options = []
	{
		HostOptions o;
		o.binDir = qv::OwnBinDir();
		o.gameDir = qv::SourceDir() + "/game";
		o.serverFactory = CreateInterface;
		return o;
	}();
	return options;
}

CQvHost& TestHost()
{
	if (!g_host)
	{
		// Set before loading, so a host that fails to load is reported once and later calls return
		// it without trying again.
		g_host.reset(new CQvHost);
		const HostOptions& options = TestHostOptions();
		qv::LogCapture quiet;
		InstallTestGun();
		if (!g_host->Load(options) || !g_host->StartGame())
			ADD_FAILURE() << "host: " << g_host->LastError();
		// The tests' own maps ("tests/NAME") and weapon scripts live beside the tests, not in the sample game.
		HostFileSystem().AddSearchPath((qv::SourceDir() + "/server/entry/testdata").c_str(), "GAME");
		HostFileSystem().AddSearchPath((qv::SourceDir() + "/" + kTestWeaponScriptRoot).c_str(), "GAME");
		// The program's bin folder starts empty: the sample level runs once past its node graph's
		// rebuild, so every test's level reads a current graph file, whichever test comes first.
		if (g_host->StartLevel("office1"))
		{
			// 1.5 seconds of game time in whole ticks, the fraction cut off: 48 at 0.03125 seconds
			// a tick.
			g_host->RunTicks(static_cast<int>(1.5f / g_engineGlobals->interval_per_tick));
			g_host->EndLevel();
		}
	}
	return *g_host;
}

OverlayViewer::OverlayViewer(CQvHost& host) : m_host(host)
{
	// Leaves m_connected false, so the destructor does not disconnect a player this object did not
	// add.
	if (CBaseEntity::FromEdictIndex(1))
		return;
	qv::LogCapture quiet;
	m_connected = m_host.Clients().Connect(1, "Viewer");
	CBaseEntity* viewer = CBaseEntity::FromEdictIndex(1);
	if (!viewer)
		return;
	viewer->SetMoveType(MOVETYPE_NONE);
	viewer->AddFlag(FL_NOTARGET);
	viewer->AddSolidFlags(SOLIDF_NOT_SOLID);
	viewer->SetAbsOrigin(Vector(-4096, 0, 0));
	if (CBasePlayer* player = ToBasePlayer(viewer))
		player->SnapEyeAngles(QAngle(0, 0, 0));
}

OverlayViewer::~OverlayViewer()
{
	if (!m_connected)
		return;
	qv::LogCapture quiet;
	m_host.Clients().Disconnect(1, "done");
}

// The record is cleared after the level has started, so events from its loading are not in it. A
// failed start ends SetUp and skips the test body, but googletest still calls TearDown.
void EntityLevelTest::SetUp()
{
	qv::LogCapture quiet;
	ASSERT_TRUE(TestHost().StartLevel("office1")) << TestHost().LastError();
	EntityEvents().clear();
}

void EntityLevelTest::TearDown()
{
	qv::LogCapture quiet;
	TestHost().EndLevel();
}

void EntityLevelTest::RunTicks(int count) { TestHost().RunTicks(count); }

// Marks for deletion are not looked at, so a marked entity counts for as long as it is listed.
int CountEntitiesOfClass(const char* className)
{
	int count = 0;
	for (CBaseEntity* e = gEntList.FindEntityByClassname(nullptr, className); e;
		 e = gEntList.FindEntityByClassname(e, className))
		++count;
	return count;
}

std::vector<std::string>& EntityEvents()
{
	static std::vector<std::string> events;
	return events;
}

// Removing another entity from inside a destructor makes the delete list grow while it is being
// emptied, the case CleanupDeleteList rereads its count for.
CTestEntity::~CTestEntity()
{
	EntityEvents().push_back(m_tag + ":destroyed");
	if (m_removeOnDestroy)
		UTIL_Remove(m_removeOnDestroy);
}

void CTestEntity::UpdateOnRemove()
{
	EntityEvents().push_back(m_tag + ":remove");
	BaseClass::UpdateOnRemove();
}

void CTestEntity::Activate()
{
	EntityEvents().push_back(m_tag + ":activate");
	BaseClass::Activate();
}

void CTestEntity::OnRestore()
{
	EntityEvents().push_back(m_tag + ":restore");
	BaseClass::OnRestore();
}

// The notifier must be a CTestEntity, as its tag is read through an unchecked cast. Event 1 sent
// from b to a is recorded as "a:system1:b".
void CTestEntity::NotifySystemEvent(CBaseEntity* notifier, int eventType, const void*)
{
	EntityEvents().push_back(m_tag + ":system" + std::to_string(eventType) + ":" +
							 static_cast<CTestEntity*>(notifier)->m_tag);
}

void CTestEntity::ThinkA()
{
	++m_thinks;
	EntityEvents().push_back(m_tag + ":A@" + std::to_string(g_engineGlobals->tickcount));
}

void CTestEntity::ThinkB() { EntityEvents().push_back(m_tag + ":B@" + std::to_string(g_engineGlobals->tickcount)); }

// Sets the "now" think to the current time, so it is due again at once instead of at a later tick.
void CTestEntity::ThinkRescheduleNow()
{
	EntityEvents().push_back(m_tag + ":now@" + std::to_string(g_engineGlobals->tickcount));
	SetNextThink(g_engineGlobals->curtime, "now");
}

// Recorded before the removal, so ":kill@" stands ahead of the ":remove" that UpdateOnRemove adds.
void CTestEntity::ThinkRemoveSelf()
{
	EntityEvents().push_back(m_tag + ":kill@" + std::to_string(g_engineGlobals->tickcount));
	UTIL_Remove(this);
}

// The activator must be a CTestEntity and not null; caller and value are not recorded.
void CTestEntity::UseRecord(CBaseEntity* activator, CBaseEntity*, UseMode useType, float value)
{
	EntityEvents().push_back(m_tag + ":use:" + static_cast<CTestEntity*>(activator)->m_tag + ":" +
							 std::to_string(useType));
}

// Nothing here spawns the entity; that is left to the caller. Without a name the tag stays empty
// and its events start with ":".
CTestEntity* CreateTestEntity(const char* name, const char* className)
{
	CTestEntity* entity = static_cast<CTestEntity*>(CreateEntityByName(className));
	if (entity && name)
	{
		entity->SetName(AllocPooledString(name));
		entity->m_tag = name;
	}
	return entity;
}

std::vector<std::string> TempEntLines(const char* prefix, CQvHost* host)
{
	std::vector<std::string> lines;
	const std::string wanted = prefix ? prefix : "";
	for (const HostTempEntity& te : (host ? *host : TestHost()).Clients().TempEntities())
	{
		std::string line;
		const std::string className = te.className;
		if (className == "CTEEffectDispatch")
		{
			// The field holds an index into the effect string table, not the name. Without a
			// table, a field or a string at that index the line reads "effect ?".
			const std::string index = te.Field("m_EffectData.m_iEffectName");
			const char* name = g_pStringTableEffectDispatch && !index.empty()
								   ? g_pStringTableEffectDispatch->GetString(atoi(index.c_str()))
								   : nullptr;
			line = std::string("effect ") + (name ? name : "?");
		}
		else
			line = "te " + (className.compare(0, 3, "CTE") == 0 ? className.substr(3) : className);
		line += " to=";
		// Recipients 1 and 3 give "to=1,3".
		for (size_t i = 0; i < te.recipients.size(); ++i)
			line += (i ? "," : "") + std::to_string(te.recipients[i]);
		for (const auto& field : te.Fields())
			line += " " + field.first + "=" + field.second;
		// Tested on the finished line, so a prefix may reach past the name into the recipients and
		// fields.
		if (line.compare(0, wanted.size(), wanted) == 0)
			lines.push_back(line);
	}
	return lines;
}

namespace
{
// The AI sounds there were at the last clear, by slot and end time.
std::set<std::pair<int, float>>& ClearedAISounds()
{
	static std::set<std::pair<int, float>> cleared;
	return cleared;
}
} // namespace

void ClearEffectLines(CQvHost* host)
{
	(host ? *host : TestHost()).Clients().TempEntities().clear();
	ClearedAISounds().clear();
	// Slots are reused, so the slot alone does not identify a sound. Paired with its end time, a
	// later sound in the same slot is still reported unless it ends at the same moment.
	for (int i = CSoundEnt::ActiveList(); i != SOUNDLIST_EMPTY; i = CSoundEnt::SoundPointerForIndex(i)->NextSound())
		ClearedAISounds().insert({i, CSoundEnt::SoundPointerForIndex(i)->m_flExpireTime});
}

std::vector<std::string> AISoundLines(const char* prefix)
{
	std::vector<std::string> lines;
	const float now = g_engineGlobals ? g_engineGlobals->curtime : 0.0f;
	for (int i = CSoundEnt::ActiveList(); i != SOUNDLIST_EMPTY; i = CSoundEnt::SoundPointerForIndex(i)->NextSound())
	{
		const CSound* sound = CSoundEnt::SoundPointerForIndex(i);
		// Sounds that never expire are left out whether or not they are new.
		if (sound->m_bNoExpirationTime || ClearedAISounds().count({i, sound->m_flExpireTime}))
			continue;
		char text[256];
		snprintf(text, sizeof(text),
				 "sound type=%d origin=(%.1f %.1f %.1f) volume=%d duration=%.2f owner=%d channel=%d", sound->m_iType,
				 sound->m_vecOrigin.x, sound->m_vecOrigin.y, sound->m_vecOrigin.z, sound->m_iVolume,
				 sound->m_flExpireTime - now, sound->GetOwner() ? sound->GetOwner()->entindex() : -1,
				 sound->m_ownerChannelIndex);
		// Unlike in TempEntLines, prefix must not be null.
		if (strncmp(text, prefix, strlen(prefix)) == 0)
			lines.push_back(text);
	}
	return lines;
}

// Replays the seed on a generator of its own, so the host's stream does not move. Index 2 throws
// away two draws and scales the third, which holds as long as the draws before it each advanced
// the stream like one RandomFloat.
float EngineDrawAt(int seed, int index, float low, float high)
{
	CHostRandom replay;
	replay.SetSeed(seed);
	for (int i = 0; i < index; ++i)
		replay.RandomFloat(0.0f, 1.0f);
	return replay.RandomFloat(low, high);
}

float TempEntValue(const std::string& line, const std::string& path, int component)
{
	// The leading space and the "=" make the whole path match, so "origin" is not found inside a
	// longer name that ends in it.
	const std::string key = " " + path + "=";
	const size_t at = line.find(key);
	if (at == std::string::npos)
		return std::nanf("");
	const char* text = line.c_str() + at + key.size();
	char* end = nullptr;
	float value = strtof(text, &end);
	// strtof skips blanks and leaves end at text when no number follows. With "=1 2 3", component
	// 2 reads 1, then 2, and returns 3; a component past the last number ends the loop and gives
	// NaN.
	for (int i = 0; i < component && end != text; ++i)
	{
		text = end;
		value = strtof(text, &end);
	}
	return end == text ? std::nanf("") : value;
}

ServerClass* FindServerClass(const char* networkName)
{
	// A null name ends the loop before the first comparison and so answers null.
	for (ServerClass* c = GetServerClassListHead(); c && networkName; c = c->m_pNext)
	{
		if (CompareNetworkClassNames(c->m_pNetworkName, networkName) == 0)
			return c;
	}
	return nullptr;
}

#pragma once
// Shared by the AI tests.
#include <gtest/gtest.h>

#include <cstdint>
#include <cstring>
#include <initializer_list>
#include <string>
#include <utility>

#include "brodel1/convar/convar.h"
#include "platform/brodel0/dbg.h"
#include "platform/engine/convar_registry.h"
#include "platform/engine/globalvars.h"
#include "platform/host/filesystem/host_filesystem.h"
#include "platform/host/host_console.h"
#include "platform/host/host_savefile.h"
#include "platform/host/host_services.h"
#include "platform/host/qvhost.h"
#include "platform/testing/qv_testing.h"
#include "server/ai/ai_basenpc.h"
#include "server/ai_navigation/ai_hint.h"
#include "server/ai_navigation/ai_networkmanager.h"
#include "server/entity/entity_test_util.h"
#include "server/entity/entitylist.h"
#include "server/entry/createentity.h"
#include "server/entry/engine_interfaces.h"
#include "server/entry/server_game.h"
#include "server/entry/util.h"
#include "server/world/sentences.h"

// Raises the developer level for one scope, so developer messages reach a log capture.
class DeveloperLevel
{
public:
	explicit DeveloperLevel(int level) : m_previous(GetDeveloperLevel()) { SetDeveloperLevel(level); }
	~DeveloperLevel() { SetDeveloperLevel(m_previous); }
	DeveloperLevel(const DeveloperLevel&) = delete;
	DeveloperLevel& operator=(const DeveloperLevel&) = delete;

private:
	int m_previous;
};

// The console variable "developer" for one scope, which sets the developer level with it: for what the game keeps
// or shows only while the variable itself is on (a task's failure text).
class DeveloperVariable
{
public:
	explicit DeveloperVariable(int level) : m_var((TestHost(), cvar->FindVar("developer"))), m_previous(m_var->GetInt())
	{
		m_var->SetValueInt(level);
	}
	~DeveloperVariable() { m_var->SetValueInt(m_previous); }
	DeveloperVariable(const DeveloperVariable&) = delete;
	DeveloperVariable& operator=(const DeveloperVariable&) = delete;

private:
	ConVar* m_var;
	int m_previous;
};

// A shot regulator resting until the given time, as the end of a burst leaves it (its rest range kept).
inline void RestShotRegulatorUntil(CAI_ShotRegulator& regulator, float until)
{
	float minRest = 0.0f, maxRest = 0.0f;
	regulator.GetRestInterval(&minRest, &maxRest);
	const float rest = until - g_engineGlobals->curtime;
	regulator.SetRestInterval(rest, rest);
	regulator.Reset(false);
	regulator.SetRestInterval(minRest, maxRest);
}
// A shot regulator out of any rest, its next shot due at the given time (now or later).
inline void ReadyShotRegulatorAt(CAI_ShotRegulator& regulator, float at)
{
	regulator.Reset(true);
	regulator.FireNoEarlierThan(at);
}

// Sets a console variable for one scope and gives it back its old value after.
class ConVarValue
{
public:
	ConVarValue(const char* name, const char* value) : m_var(cvar->FindVar(name)), m_old(m_var->GetString())
	{
		m_var->SetValueString(value);
	}
	~ConVarValue() { m_var->SetValueString(m_old.c_str()); }

private:
	ConVar* m_var;
	std::string m_old;
};

// A hint made on the spot, with only a type and a position, rather than from a node entity.
class CTestHint : public CAI_Hint
{
public:
	CTestHint(int type, const Vector& origin)
	{
		m_NodeData.nHintType = static_cast<int16_t>(type);
		m_NodeData.vecPosition = origin;
		SetAbsOrigin(origin);
	}
};

// The test NPC classes' body: the sample model in a 32 x 32 x 72 box that steps.
inline void GiveSampleBody(CAI_BaseNPC* npc)
{
	CBaseEntity::PrecacheModel("models/npc_sample.mdl");
	npc->SetModel("models/npc_sample.mdl");
	UTIL_SetSize(npc, Vector(-16, -16, 0), Vector(16, 16, 72));
	npc->SetSolid(SHAPE_BBOX);
	npc->SetMoveType(MOVETYPE_STEP);
}

// A test NPC class with the sample body and 100 health.
class CTestSampleNPC : public CAI_BaseNPC
{
public:
	QV_CLASS(CTestSampleNPC, CAI_BaseNPC);
	void Spawn() override
	{
		GiveSampleBody(this);
		SetHealth(100);
		InitializeNPC();
	}
	int Classify() override { return 0; }
};

using NPCKeys = std::initializer_list<std::pair<const char*, const char*>>;

// A "npc_sample" (or an NPC of the class given) with the sample model, named (unless the
// name is null), placed and given the keys, spawned without its late-precache message reaching
// the test's output.
inline CAI_BaseNPC* SpawnGenericNPC(const char* name, const Vector& origin, NPCKeys keys = {},
									const char* className = "npc_sample")
{
	auto* npc = static_cast<CAI_BaseNPC*>(CreateEntityByName(className));
	if (name)
		npc->KeyValue("targetname", name);
	npc->KeyValue("model", "models/npc_sample.mdl");
	for (const auto& key : keys)
		npc->KeyValue(key.first, key.second);
	npc->SetAbsOrigin(origin);
	qv::LogCapture lateModelPrecache;
	DispatchSpawn(npc);
	return npc;
}

// How many lines of a group of one-line sentences ("GROUP0") went out since the sound log was cleared.
inline int SentenceLinesSaid(const char* group)
{
	const int index = SentenceIdFromName(("!" + std::string(group) + "0").c_str());
	const std::string tail = " " + std::to_string(index);
	int count = 0;
	for (const std::string& line : TestHost().EngineSound().m_log)
		count += line.rfind("sentence ", 0) == 0 && line.size() >= tail.size() &&
				 line.compare(line.size() - tail.size(), tail.size(), tail) == 0;
	return count;
}

// Runs the host's level on until its node graph was loaded or built. NPCs stand still until then, and a level whose
// graph must be built waits a second for it while one loaded from its file is ready at the first tick; a test that
// counts ticks from here counts the same on a first run as on a later one.
inline void RunUntilNodeGraphReady(CQvHost& host = TestHost())
{
	for (int tick = 0; tick < 1000; ++tick)
	{
		const CAI_NetworkManager* networks = CAI_NetworkManager::Current();
		if (networks && networks->m_fInitalized)
			return;
		host.RunTicks(1);
	}
	ADD_FAILURE() << "the level's node graph was never loaded or built";
}

// Puts the AI tests' own game folder (test models under models/tests) on the search path, once.
inline void AddAITestGameFolder()
{
	static bool added = false;
	if (added)
		return;
	TestHost();
	HostFileSystem().AddSearchPath((qv::SourceDir() + "/server/ai/testdata/game").c_str(), "GAME", true);
	added = true;
}

// Saves the running level and loads the save back, as "save" and "load" would; wrap in ASSERT_NO_FATAL_FAILURE.
inline void SaveAndReloadLevel()
{
	HostSaveFile save;
	ASSERT_TRUE(TestHost().CaptureSave(save)) << TestHost().LastError();
	qv::LogCapture quiet;
	ASSERT_TRUE(TestHost().LoadGameFrom(WriteHostSaveFile(save), "test")) << TestHost().LastError();
	CServerGameDLL::EndRestoreEntities();
}

// A game loaded into a level without path nodes switches the AI off, as it tells the level's designer; a test
// of such a level switches it back on as a player would, with "ai_disable".
inline void SwitchTheAIBackOnAfterTheLoad()
{
	EXPECT_NE(CAI_BaseNPC::m_nDebugBits & bits_debugDisableAI, 0) << "the load into a level without nodes";
	qv::LogCapture quiet;
	HostConsole().AddText("ai_disable\n");
	HostConsole().Execute();
	EXPECT_EQ(CAI_BaseNPC::m_nDebugBits & bits_debugDisableAI, 0);
}

// Stores a value in every record of the named integer field in a save's server share, as a damaged file would
// hold it; answers how many records it changed. A record is its size (u16), its name's slot (u16) and its bytes.
inline int PatchSavedInt(HostSaveFile& save, const char* field, int32_t value)
{
	int slot = -1;
	for (const auto& symbol : save.symbols)
		if (symbol.second == field)
			slot = symbol.first;
	if (slot < 0)
		return 0;
	const char header[4] = {4, 0, static_cast<char>(slot & 0xFF), static_cast<char>(slot >> 8)};
	const auto bits = static_cast<uint32_t>(value);
	int changed = 0;
	for (size_t at = 0; at + 8 <= save.buffer.size(); ++at)
	{
		if (std::memcmp(&save.buffer[at], header, sizeof(header)) != 0)
			continue;
		for (int byte = 0; byte < 4; ++byte)
			save.buffer[at + 4 + byte] = static_cast<char>((bits >> (8 * byte)) & 0xFF);
		++changed;
		at += 7;
	}
	return changed;
}

// As SaveAndReloadLevel, into the warnings the load gave at developer level 1 (where a damaged field is named).
inline void SaveAndReloadLevel(std::string& warnings)
{
	HostSaveFile save;
	ASSERT_TRUE(TestHost().CaptureSave(save)) << TestHost().LastError();
	DeveloperLevel developer(1);
	qv::LogCapture log;
	ASSERT_TRUE(TestHost().LoadGameFrom(WriteHostSaveFile(save), "test")) << TestHost().LastError();
	CServerGameDLL::EndRestoreEntities();
	warnings = log.Warnings();
}

// Saves and loads the level holding a field out of range, checks that the load named it ("NAME: restored FIELD
// VALUE is out of range (FIRST..LAST); it becomes NOW") and answers the entity of that name the load made.
template <typename T>
T* ReloadWithFieldOutOfRange(const char* name, const char* field, int value, int first, int last, int now)
{
	std::string warnings;
	SaveAndReloadLevel(warnings);
	if (::testing::Test::HasFatalFailure())
		return nullptr;
	const std::string expected = std::string(name) + ": restored " + field + " " + std::to_string(value) +
								 " is out of range (" + std::to_string(first) + ".." + std::to_string(last) +
								 "); it becomes " + std::to_string(now);
	EXPECT_NE(warnings.find(expected), std::string::npos) << warnings;
	return dynamic_cast<T*>(gEntList.FindEntityByName(nullptr, name));
}

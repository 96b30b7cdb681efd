#pragma once
// Runs the server linked into the test program under the host, one level per
// test, and gives the tests a few entity classes of their own.
#include <gtest/gtest.h>

#include <string>
#include <vector>

#include "server/entity/baseentity.h"

class CQvHost;
struct HostOptions;
class ServerClass;

// Started once for the whole program and shut down after the last test.
CQvHost& TestHost();
// What TestHost starts with; a program may change it before the first TestHost.
HostOptions& TestHostOptions();

// Lines, triangles and world texts drawn for debugging reach only the listen-server host, player 1,
// and only what it could see. While one lives, player 1 is a host that sees the whole level: far off
// along -x, looking along +x (where the host's empty commands keep a player looking), standing
// still, never a target. A player 1 already there stays as it is.
class OverlayViewer
{
public:
	explicit OverlayViewer(CQvHost& host = TestHost());
	~OverlayViewer();
	OverlayViewer(const OverlayViewer&) = delete;
	OverlayViewer& operator=(const OverlayViewer&) = delete;

private:
	CQvHost& m_host;
	bool m_connected = false;
};

class EntityLevelTest : public ::testing::Test
{
protected:
	void SetUp() override;
	void TearDown() override;
	// Runs whole server frames.
	void RunTicks(int count);
};

// The temporary entities the host delivered since the last clear that start
// with prefix, one line each: "effect NAME to=1 path=value ..." for a client
// effect sent by name, "te KIND to=1 path=value ..." for the others (KIND the
// network class without "CTE"), values as the client decodes them. Null host: TestHost().
std::vector<std::string> TempEntLines(const char* prefix = "", CQvHost* host = nullptr);
// The number (or the first of a vector's) after " path=" in such a line; NaN when absent.
float TempEntValue(const std::string& line, const std::string& path, int component = 0);
// Those and the effect record's lines start anew, and the sounds NPCs hear
// until now are left out of AISoundLines.
void ClearEffectLines(CQvHost* host = nullptr);
// The sounds NPCs hear made since the last clear that start with prefix, newest
// first: "sound type=T origin=(X Y Z) volume=V duration=D owner=N channel=C", the
// duration what is left of it now, owner -1 for none.
std::vector<std::string> AISoundLines(const char* prefix = "sound ");
// The draw at `index` (0 the first) of the host's engine stream after SetSeed(seed),
// between low and high: what a draw order leaves where.
float EngineDrawAt(int seed, int index, float low, float high);

// What the test entities did, in order ("class:event").
std::vector<std::string>& EntityEvents();
// How many entities of the class there are now.
int CountEntitiesOfClass(const char* className);

// A networked entity that records its callbacks.
class CTestEntity : public CBaseEntity
{
public:
	QV_CLASS(CTestEntity, CBaseEntity);

	void UpdateOnRemove() override;
	void Activate() override;
	void OnRestore() override;
	void NotifySystemEvent(CBaseEntity* notifier, int eventType, const void* params) override;

	void ThinkA();
	void ThinkB();
	void ThinkRescheduleNow();
	void ThinkRemoveSelf();
	void UseRecord(CBaseEntity* activator, CBaseEntity* caller, UseMode useType, float value);

	std::string m_tag;
	int m_thinks = 0;
	CBaseEntity* m_removeOnDestroy = nullptr;
	~CTestEntity() override;
};

// A server-only entity (no edict).
class CTestLogical : public CBaseEntity
{
public:
	QV_CLASS(CTestLogical, CBaseEntity);
	CTestLogical() : CBaseEntity(true) {}
};

CTestEntity* CreateTestEntity(const char* name = nullptr, const char* className = "test_entity");

// The library's network class of that name, letters compared without regard to case; null when none.
ServerClass* FindServerClass(const char* networkName);

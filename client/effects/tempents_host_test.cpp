// Temporary entities and effects by name on the client, under the host: the
// class and dynamic lists, the self-drawing effects list, the near-miss whiz,
// dispatch by name, and events the server sends reaching the client.
#include <gtest/gtest.h>

#include <algorithm>
#include <memory>
#include <set>
#include <string>
#include <vector>

#include "brodel1/convar/convar.h"
#include "client/effects/c_basetempentity.h"
#include "client/effects/clienteffectdispatch.h"
#include "client/effects/clientsideeffects.h"
#include "client/entry/client_host_test_util.h"
#include "client/entry/client_util.h"
#include "client/entry/engine_interfaces.h"
#include "client/view/viewrender_state.h"
#include "platform/engine/convar_registry.h"
#include "platform/engine/engine_client.h"
#include "platform/engine/stringtable.h"
#include "platform/host/host_services.h"
#include "platform/host/qvhost.h"
#include "platform/testing/qv_testing.h"

namespace
{
// A kind of the tests' own: counts its precaches and deletions, expires on request.
class CProbeTempEnt : public C_BaseTempEntity
{
public:
	explicit CProbeTempEnt(int id = 0) : m_id(id) {}
	~CProbeTempEnt() override { s_deleted.push_back(m_id); }
	void Precache() override { ++m_precached; }
	bool IsExpired() override { return m_expired; }

	int m_id;
	int m_precached = 0;
	bool m_expired = false;
	static std::vector<int> s_deleted;
};
std::vector<int> CProbeTempEnt::s_deleted;

std::vector<const C_BaseTempEntity*> ClassList()
{
	std::vector<const C_BaseTempEntity*> list;
	for (const C_BaseTempEntity* e = C_BaseTempEntity::GetClassList(); e; e = e->GetNext())
		list.push_back(e);
	return list;
}

std::vector<int> DynamicIds()
{
	std::vector<int> ids;
	for (C_BaseTempEntity* e = C_BaseTempEntity::GetDynamicList(); e; e = e->GetNextDynamic())
		ids.push_back(static_cast<CProbeTempEnt*>(e)->m_id);
	return ids;
}

CProbeTempEnt* MakeDynamic(int id)
{
	CProbeTempEnt* e = new CProbeTempEnt(id);
	EXPECT_TRUE(e->Init(-1, 0));
	return e;
}

// The records a probe effect of the tests' own was called with.
std::vector<CEffectData> g_probeCalls;
void TestProbeCallback(const CEffectData& data) { g_probeCalls.push_back(data); }
QV_CLIENT_EFFECT("TestDispatchProbe", TestProbeCallback);

// A self-drawing effect that counts its draws and finishes after a set number.
class CCountedEffect : public CClientSideEffect
{
public:
	CCountedEffect(int drawsLeft, std::vector<int>* log, int id)
		: CClientSideEffect("Counted"), m_drawsLeft(drawsLeft), m_log(log), m_id(id)
	{
		++s_alive;
	}
	~CCountedEffect() override { --s_alive; }
	void Draw(double) override
	{
		if (m_log)
			m_log->push_back(m_id);
		if (--m_drawsLeft <= 0)
			Destroy();
	}
	int m_drawsLeft;
	std::vector<int>* m_log;
	int m_id;
	static int s_alive;
};
int CCountedEffect::s_alive = 0;
} // namespace

// --- the class and dynamic lists -------------------------------------------------------------------

TEST(TempEntityLists, EveryKindIsPrecachedOnceAndADeletedObjectLeavesTheClassList)
{
	const std::vector<const C_BaseTempEntity*> before = ClassList();
	// The shared dispatch instance is built at start-up and listed.
	EXPECT_NE(std::find(before.begin(), before.end(), &TEEffectDispatch()), before.end());

	CProbeTempEnt* kept = new CProbeTempEnt(1);
	CProbeTempEnt* dynamic = MakeDynamic(2);
	EXPECT_EQ(ClassList().size(), before.size() + 2);
	EXPECT_EQ(ClassList().front(), dynamic) << "newest first";
	C_BaseTempEntity::PrecacheAll();
	EXPECT_EQ(kept->m_precached, 1);
	EXPECT_EQ(dynamic->m_precached, 1);

	// The dynamic object is deleted while on the class list: it leaves it, so a later
	// precache walk meets only live objects.
	CProbeTempEnt::s_deleted.clear();
	C_BaseTempEntity::ClearDynamicList();
	EXPECT_EQ(CProbeTempEnt::s_deleted, std::vector<int>{2});
	EXPECT_EQ(C_BaseTempEntity::GetDynamicList(), nullptr);
	const std::vector<const C_BaseTempEntity*> after = ClassList();
	EXPECT_EQ(after.size(), before.size() + 1);
	EXPECT_EQ(after.front(), kept);
	C_BaseTempEntity::PrecacheAll();
	EXPECT_EQ(kept->m_precached, 2);
	delete kept;
	EXPECT_EQ(ClassList(), before);
}

TEST(TempEntityLists, PrunesDeleteTheExpiredAndLeaveTheRestInReverseOrder)
{
	CProbeTempEnt::s_deleted.clear();
	CProbeTempEnt* a = MakeDynamic(1);
	MakeDynamic(2)->m_expired = true;
	MakeDynamic(3);
	CProbeTempEnt* d = MakeDynamic(4);
	EXPECT_EQ(DynamicIds(), (std::vector<int>{4, 3, 2, 1}));

	C_BaseTempEntity::PruneDynamicList();
	EXPECT_EQ(CProbeTempEnt::s_deleted, std::vector<int>{2});
	EXPECT_EQ(DynamicIds(), (std::vector<int>{1, 3, 4}));
	for (int i = 0; i < 5; ++i)
		C_BaseTempEntity::PruneDynamicList();
	EXPECT_EQ(DynamicIds(), (std::vector<int>{4, 3, 1})) << "an odd number of prunes turns the order round";

	// The first and the last expire together.
	a->m_expired = true;
	d->m_expired = true;
	C_BaseTempEntity::PruneDynamicList();
	EXPECT_EQ(DynamicIds(), std::vector<int>{3});
	EXPECT_EQ(CProbeTempEnt::s_deleted, (std::vector<int>{2, 4, 1}));
	C_BaseTempEntity::ClearDynamicList();
}

TEST(TempEntityLists, TheClientPrunesEachFrameAndALevelStartDeletesTheRest)
{
	CProbeTempEnt::s_deleted.clear();
	{
		ClientLevel level("office1");
		ASSERT_TRUE(level.Started());
		MakeDynamic(1);
		MakeDynamic(2)->m_expired = true;
		ClientTestHost().RunTicks(1);
		EXPECT_EQ(CProbeTempEnt::s_deleted, std::vector<int>{2});
		ClientTestHost().RunTicks(3);
		EXPECT_EQ(DynamicIds(), std::vector<int>{1}) << "never expired, it outlives the frames";
	}
	ClientLevel next("office1");
	ASSERT_TRUE(next.Started());
	EXPECT_EQ(CProbeTempEnt::s_deleted, (std::vector<int>{2, 1}));
	EXPECT_EQ(C_BaseTempEntity::GetDynamicList(), nullptr);
}

// --- the self-drawing effects list ----------------------------------------------------------------

TEST(ClientSideEffects, TheListHolds256AndDropsTheOneItRefusesToItsCreator)
{
	// The refusal's message needs the host's "developer".
	ClientTestHost();
	CEffectsList list;
	for (int i = 0; i < CEffectsList::kMaxEffects; ++i)
		EXPECT_TRUE(list.AddEffect(new CCountedEffect(1, nullptr, i)));
	EXPECT_EQ(CCountedEffect::s_alive, 256);
	{
		qv::LogCapture log;
		cvar->FindVar("developer")->SetValueInt(1);
		CCountedEffect* refused = new CCountedEffect(1, nullptr, 256);
		EXPECT_FALSE(list.AddEffect(refused));
		cvar->FindVar("developer")->SetValueInt(0);
		EXPECT_TRUE(log.Contains("No room for effect Counted\n")) << log.Text();
		EXPECT_EQ(CCountedEffect::s_alive, 257) << "the list does not delete what it refuses";
		delete refused;
	}
	EXPECT_EQ(list.Count(), 256);
	EXPECT_FALSE(list.AddEffect(nullptr));
	EXPECT_EQ(list.Count(), 256);

	// Each drew once and finished: all go in the frame, and the next is taken.
	list.DrawEffects(0.01);
	EXPECT_EQ(list.Count(), 0);
	EXPECT_EQ(CCountedEffect::s_alive, 0);
	list.AddEffect(new CCountedEffect(1, nullptr, 257));
	EXPECT_EQ(list.Count(), 1);
	list.Flush();
	EXPECT_EQ(CCountedEffect::s_alive, 0);
}

TEST(ClientSideEffects, AFinishedEffectGoesTheSameFrameAndEveryOtherDrawsOnce)
{
	CEffectsList list;
	std::vector<int> draws;
	list.AddEffect(new CCountedEffect(5, &draws, 0));
	list.AddEffect(new CCountedEffect(1, &draws, 1)); // finishes at its first draw
	list.AddEffect(new CCountedEffect(5, &draws, 2));
	list.DrawEffects(0.01);
	// From the last: 2, then 1 (which finishes; 2 moves into its slot, already drawn), then 0.
	EXPECT_EQ(draws, (std::vector<int>{2, 1, 0}));
	EXPECT_EQ(list.Count(), 2);
	draws.clear();
	list.DrawEffects(0.01);
	EXPECT_EQ(draws, (std::vector<int>{2, 0}));
	list.Flush();
	EXPECT_EQ(draws.size(), 2u) << "a flush draws nothing";
	EXPECT_EQ(CCountedEffect::s_alive, 0);
}

TEST(ClientSideEffects, NearMissWhizzesAreHeardCloseAndAtMostOnceATenthOfASecond)
{
	ClientLevel level("office1");
	ASSERT_TRUE(level.Started());
	ClientGlobals* globals = g_engineGlobals;
	CHostEngineSound& sound = ClientTestHost().ClientEngineSound();
	const Vector eye(0, 0, 64);
	// Heard from the view being drawn; the player's main view stands far off.
	SetMainViewOrigin(Vector(0, 3000, 64));
	BeginCurrentView(VIEW_ID_MAIN, eye, QAngle(0, 0, 0));
	auto plays = [&]() { return sound.m_plays.size(); };
	struct Case
	{
		const char* what;
		int type;
		Vector start, end;
		float after; // seconds since the last case
		bool heard;
	} cases[] = {
		{"past the ear", TRACER_TYPE_DEFAULT, Vector(-500, 10, 60), Vector(500, 10, 60), 1.0f, true},
		{"again 0.05 s later", TRACER_TYPE_DEFAULT, Vector(-500, 10, 60), Vector(500, 10, 60), 0.05f, false},
		{"again 0.11 s after the first", TRACER_TYPE_DEFAULT, Vector(-500, 10, 60), Vector(500, 10, 60), 0.06f, true},
		{"30 units away", TRACER_TYPE_DEFAULT, Vector(-500, 30, 64), Vector(500, 30, 64), 1.0f, false},
		// Heard from up to 24 units below the eye, where the bullet passes.
		{"under the eye", TRACER_TYPE_DEFAULT, Vector(-500, 0, 20), Vector(500, 0, 20), 1.0f, true},
		{"a gunship's at 60", TRACER_TYPE_GUNSHIP, Vector(-500, 60, 64), Vector(500, 60, 64), 1.0f, true},
		{"a kind without a sound", 8, Vector(-500, 0, 64), Vector(500, 0, 64), 1.0f, false},
		// One that ends short of the eye's line, rising toward it: heard from below the eye,
		// level with where it ends.
		{"ending short, rising", TRACER_TYPE_DEFAULT, Vector(-100, 0, -36), Vector(-20, 0, 44), 1.0f, true},
		// A short tracer still whizzes: the whiz does not ask its length.
		{"a short one", TRACER_TYPE_DEFAULT, Vector(-5, 5, 64), Vector(5, 5, 64), 1.0f, true},
	};
	for (const Case& c : cases)
	{
		globals->curtime += c.after;
		const size_t before = plays();
		FX_TracerSound(c.start, c.end, c.type);
		EXPECT_EQ(plays() > before, c.heard) << c.what;
		if (plays() > before)
		{
			EXPECT_EQ(sound.m_plays.back().channel, 6) << c.what;
			EXPECT_EQ(sound.m_plays.back().entity, 0) << c.what;
		}
	}
	EndCurrentView();
	SetMainViewOrigin(Vector(0, 0, 0));
}

// --- dispatch by name --------------------------------------------------------------------------------

TEST(EffectDispatch, NamesMatchInAnyCaseAndAnUnknownOneSaysSoOncePerDispatch)
{
	// The console variables are the host's: start it, whichever test ran before.
	ClientTestHost();
	cvar->FindVar("developer")->SetValueInt(1);
	CEffectData data;
	data.m_flScale = 3.0f;
	for (const char* name : {"TestDispatchProbe", "testdispatchprobe", "TESTDISPATCHPROBE"})
	{
		g_probeCalls.clear();
		qv::LogCapture log;
		DispatchEffectToCallback(name, data);
		ASSERT_EQ(g_probeCalls.size(), 1u) << name;
		EXPECT_EQ(g_probeCalls[0].m_flScale, 3.0f) << name;
		EXPECT_EQ(log.Text(), "") << name;
	}
	g_probeCalls.clear();
	{
		qv::LogCapture log;
		DispatchEffectToCallback("NoSuchEffect", data);
		DispatchEffectToCallback("NoSuchEffect", data);
		EXPECT_EQ(log.Text(), "DispatchEffect: effect 'NoSuchEffect' not found on client\n"
							  "DispatchEffect: effect 'NoSuchEffect' not found on client\n");
		DispatchEffectToCallback("TestDispatchProb", data);
		EXPECT_TRUE(log.Contains("'TestDispatchProb' not found")) << "whole names only";
	}
	EXPECT_TRUE(g_probeCalls.empty());
	cvar->FindVar("developer")->SetValueInt(0);

	// Every name is registered once, whatever its letter case.
	std::set<std::string> names;
	for (const ClientEffectEntry* e = g_ClientEffectList; e; e = e->m_pNext)
	{
		std::string lower = e->m_pEffectName;
		std::transform(lower.begin(), lower.end(), lower.begin(), ::tolower);
		EXPECT_TRUE(names.insert(lower).second) << e->m_pEffectName;
	}
	EXPECT_EQ(names.size(), 53u) << "the game's 52 effects and this test's probe";
	EXPECT_EQ(names.count("shakeropes"), 1u);
}

// --- events from the server --------------------------------------------------------------------------

TEST(TempEntityReception, TheServersNamedEffectReachesTheSharedInstanceAndKeepsItsFields)
{
	ClientLevel level("sparks_demo");
	ASSERT_TRUE(level.Started());
	C_TEEffectDispatch& dispatch = TEEffectDispatch();
	dispatch.m_EffectData = CEffectData();
	// The timer by the desk fires after a second.
	ClientTestHost().RunTicks(80);
	const CEffectData& got = dispatch.m_EffectData;
	ASSERT_NE(EffectDispatchStringTable, nullptr);
	EXPECT_STREQ(EffectDispatchStringTable->GetString(got.m_iEffectName), "bloodspray");
	// The fields come through their bit widths: positions to an eighth of a unit.
	EXPECT_NEAR(got.m_vOrigin.x, 36.0f, 0.125f);
	EXPECT_NEAR(got.m_vOrigin.z, 24.0f, 0.125f);
	EXPECT_NEAR(got.m_vNormal.x, -1.0f, 1e-3f);
	EXPECT_EQ(got.m_fFlags, 7);
	EXPECT_EQ(got.m_flScale, 12.0f);
	EXPECT_EQ(got.m_nColor, 247);
	EXPECT_EQ(got.m_nSurfaceProp, 0) << "sent one higher";

	// An index the name table does not hold names nothing: the event is dropped without a word.
	{
		C_TEEffectDispatch probe;
		probe.m_EffectData.m_iEffectName = EffectDispatchStringTable->GetNumStrings() + 5;
		cvar->FindVar("developer")->SetValueInt(1);
		qv::LogCapture log;
		probe.PostDataUpdate(UPDATE_KIND_CREATED);
		probe.m_EffectData.m_iEffectName = -1;
		probe.PostDataUpdate(UPDATE_KIND_CREATED);
		cvar->FindVar("developer")->SetValueInt(0);
		EXPECT_EQ(log.Text(), "");
	}

	// Between events the instance keeps the last one's fields.
	dispatch.m_EffectData.m_flMagnitude = 55.0f;
	ClientTestHost().RunTicks(10);
	EXPECT_EQ(got.m_flMagnitude, 55.0f);
	ClientTestHost().RunTicks(60);
	EXPECT_EQ(got.m_flMagnitude, 0.0f) << "the next event overwrote it";
}

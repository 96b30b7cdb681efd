// The temporary entities as the clients receive them through the host.
#include <gtest/gtest.h>

#include <algorithm>
#include <cmath>
#include <cstring>
#include <functional>
#include <string>
#include <vector>

#include "brodel1/convar/convar.h"
#include "brodel1/interface/interface.h"
#include "platform/engine/convar_registry.h"
#include "platform/engine/engine_server.h"
#include "platform/engine/globalvars.h"
#include "platform/engine/stringtable.h"
#include "platform/host/host_clients.h"
#include "platform/host/host_entityupdates.h"
#include "platform/host/qvhost.h"
#include "platform/testing/qv_testing.h"
#include "server/effects/basetempentity.h"
#include "server/effects/effect_dispatch.h"
#include "server/entity/sendprop.h"
#include "server/effects/temp_entities.h"
#include "server/effects/tempent_tester.h"
#include "server/entity/entity_test_util.h"
#include "server/entry/engine_interfaces.h"
#include "server/entry/recipientfilter.h"
#include "server/entry/server_game.h"
#include "server/entry/util.h"
#include "server/entity/entitylist.h"

namespace
{
// The comma expression sets two client slots once, before this function first calls TestHost().
// The order matters because SetUp connects clients 1 and 2, so the tests go through Host() rather
// than TestHost().
CQvHost& Host()
{
	static const bool slotsSet = (TestHostOptions().maxClients = 2, true);
	static_cast<void>(slotsSet);
	return TestHost();
}

// Gives each test a running level with two connected players and an empty record of sent effects.
// The host is shared by the tests, and so are the temporary-entity instances: values one test
// sends can still be in them for the next.
class TempEntsTest : public ::testing::Test
{
protected:
	void SetUp() override
	{
		qv::LogCapture quiet;
		ASSERT_TRUE(Host().StartLevel("net_demo")) << Host().LastError();
		ASSERT_TRUE(Host().Clients().Connect(1, "One"));
		ASSERT_TRUE(Host().Clients().Connect(2, "Two"));
		// Players take the entity index of their client slot, so these are the recipients shown as
		// 1 and 2 in a line's to= list.
		one = CBaseEntity::FromEdictIndex(1);
		two = CBaseEntity::FromEdictIndex(2);
		ASSERT_TRUE(one && two);
		// Past the level's first tick, where nothing thinks yet.
		Host().RunTicks(1);
		// Throws away what connecting and the first tick sent, so that Only() sees just the test's
		// own sends.
		ClearEffectLines(&Host());
	}
	void TearDown() override
	{
		// The suppressed host outlives a test.
		// ThePredictingPlayerDoesNotGetWhatItsClientShowedAlready ends with player one still set,
		// and without this reset that player would be missing from the next test's sends.
		IPredictionSystem::SuppressHostEvents(nullptr);
		qv::LogCapture quiet;
		Host().Clients().DisconnectAll("done");
		Host().EndLevel();
	}
	// One line stands for one send, however many players it goes to; the recipients are in its to=
	// part.
	std::vector<std::string> Lines(const char* prefix = "") { return TempEntLines(prefix, &Host()); }
	// The one line sent since the last clear ("" when not exactly one).
	std::string Only(const char* prefix = "")
	{
		// Two lines give "" as well as none, so a check for a non-empty result also catches an
		// effect sent twice.
		std::vector<std::string> lines = Lines(prefix);
		return lines.size() == 1 ? lines[0] : "";
	}

	CBaseEntity* one = nullptr;
	CBaseEntity* two = nullptr;
};

TEST_F(TempEntsTest, ConstructionValuesTravelBeforeAnyOperation)
{
	// The tester sends the instance as it stands; this runs before any test fills them.
	struct Row
	{
		const char* fragment;
		const char* kind;
		const char* field;
		float value;
	};
	// Each value comes from construction, not from an operation; 'C' is compared as its character
	// code, 67.
	const Row rows[] = {
		{"footprint", "te FootprintDecal ", "m_chMaterialType", 'C'},
		{"surface shatter", "te ShatterSurface ", "m_flShardSize", 3},
		{"surface shatter", "te ShatterSurface ", "m_uchFrontColor[1]", 255},
		{"surface shatter", "te ShatterSurface ", "m_flWidth", 16},
	};
	for (const Row& row : rows)
	{
		SCOPED_TRACE(row.fragment);
		ClearEffectLines(&Host());
		qv::LogCapture quiet;
		ASSERT_NE(CTempEntTester::Create(Vector(0, 0, 64), QAngle(0, 0, 0), "1", row.fragment), nullptr);
		Host().RunTicks(1);
		const std::vector<std::string> lines = Lines(row.kind);
		ASSERT_FALSE(lines.empty());
		EXPECT_NEAR(TempEntValue(lines[0], row.field), row.value, 0.01f) << lines[0];
	}
}

// One call and the fields its line must show. The name labels a failure, and send is handed a
// fresh filter holding player one.
struct FieldCase
{
	const char* name;
	std::function<void(IRecipientFilter&)> send;
	// Ends with a space, so that "te BeamRing " does not also match a "te BeamRingPoint " line.
	const char* kind; // the line's start
	// A vector field is compared by its x alone: 10 for a, -40 for b.
	std::vector<std::pair<const char*, float>> fields;
};

TEST_F(TempEntsTest, EachOperationFillsItsFieldsAsTheClientDecodesThem)
{
	const Vector a(10, 20, 30), b(-40, 50, 60);
	const QAngle angles(0, 90, 0);
	// Twenty points, four over the limit of 16. Odd places hold b, so the last one sent,
	// m_vecPoints.015, has x -40.
	const Vector points[20] = {a, b, a, b, a, b, a, b, a, b, a, b, a, b, a, b, a, b, a, b};
	ITempEntsSystem* te = g_pTempEntsSystem;
	// Field widths decide several of these values. Entity 5 is encoded as (5 & 0xFFF) | 0x1000 =
	// 0x1005; the ring sends 11 bits, and 0x1005 & 0x7FF leaves 5. Bubbles sends the low 8 bits of
	// its count, 300 & 0xFF = 44, while BubbleTrail caps 300 at 255. Colours and fades given as
	// floats drop their fraction, 200.7 becoming 200. The lambdas capture te and the vectors by
	// reference, so the list must not outlive this function.
	const std::vector<FieldCase> cases = {
		{"entity 5 is encoded, a null point is the origin",
		 [&](IRecipientFilter& f) { te->BeamEntPoint(f, 0, 5, nullptr, 0, &b, 1, 2, 3, 4, 2, 3, 4, 5, 6, 7, 8, 9, 10, 11); },
		 "te BeamEntPoint ",
		 {{"m_nStartEntity", 0x1005}, {"m_nEndEntity", 0}, {"m_vecStartPoint", 0}, {"m_vecEndPoint", -40},
		  {"m_nModelIndex", 1}, {"m_nHaloIndex", 2}, {"m_nFadeLength", 5}, {"r", 7}, {"a", 10}, {"m_nSpeed", 11}}},
		{"both ends encoded", [&](IRecipientFilter& f) { te->BeamEnts(f, 0, 3, 4, 1, 2, 0, 0, 1, 1, 1, 0, 0, 1, 2, 3, 4, 5); },
		 "te BeamEnts ", {{"m_nStartEntity", 0x1003}, {"m_nEndEntity", 0x1004}, {"b", 3}}},
		{"fade and colour are truncated",
		 [&](IRecipientFilter& f) { te->BeamFollow(f, 0, 7, 1, 2, 1, 2, 3, 2.9f, 200.7f, 1.5f, 2.5f, 3.9f); },
		 "te BeamFollow ", {{"m_iEntIndex", 0x1007}, {"m_nFadeLength", 2}, {"r", 200}, {"g", 1}, {"a", 3}}},
		{"two points", [&](IRecipientFilter& f) { te->BeamPoints(f, 0, &a, &b, 1, 2, 0, 0, 1, 1, 1, 0, 0, 1, 2, 3, 4, 5); },
		 "te BeamPoints ", {{"m_vecStartPoint", 10}, {"m_vecEndPoint", -40}}},
		{"the laser", [&](IRecipientFilter& f) { te->BeamLaser(f, 0, 1, 2, 1, 2, 0, 0, 1, 1, 1, 0, 0, 1, 2, 3, 4, 5); },
		 "te BeamLaser ", {{"m_nStartEntity", 0x1001}}},
		{"the ring's width is both widths; its 11-bit entities lose the high bit",
		 [&](IRecipientFilter& f) { te->BeamRing(f, 0, 5, 6, 1, 2, 0, 0, 1, 3, 7, 0, 1, 2, 3, 4, 5, 8); },
		 "te BeamRing ", {{"m_fWidth", 3}, {"m_fEndWidth", 3}, {"m_nFadeLength", 0}, {"m_nFlags", 8}, {"m_nStartEntity", 5}}},
		{"a ring around a point",
		 [&](IRecipientFilter& f) { te->BeamRingPoint(f, 0, a, 16, 256, 1, 2, 0, 0, 1, 3, 7, 0, 1, 2, 3, 4, 5); },
		 "te BeamRingPoint ", {{"m_vecCenter", 10}, {"m_fEndWidth", 3}}},
		{"more than 16 points send 16", [&](IRecipientFilter& f) { te->BeamSpline(f, 0, 20, points); }, "te BeamSpline ",
		 {{"m_nPoints", 16}, {"m_vecPoints.015", -40}}},
		{"a negative count sends none", [&](IRecipientFilter& f) { te->BeamSpline(f, 0, -3, points); }, "te BeamSpline ",
		 {{"m_nPoints", 0}, {"m_vecPoints.000", 0}}},
		{"blood stream", [&](IRecipientFilter& f) { te->BloodStream(f, 0, &a, &b, 1, 2, 3, 4, 99); }, "te BloodStream ",
		 {{"m_vecOrigin[0]", 10}, {"m_nAmount", 99}}},
		{"blood sprite", [&](IRecipientFilter& f) { te->BloodSprite(f, 0, &a, &b, 1, 2, 3, 4, 16); }, "te BloodSprite ",
		 {{"m_vecOrigin", 10}, {"m_nSize", 16}}},
		{"break model",
		 [&](IRecipientFilter& f) { te->BreakModel(f, 0, a, angles, b, a, 3, 100, 10, 5, 2); }, "te BreakModel ",
		 {{"m_nCount", 10}, {"m_nRandomization", 100}, {"m_nFlags", 2}}},
		{"BSP decal", [&](IRecipientFilter& f) { te->BSPDecal(f, 0, &a, 4, 9); }, "te BSPDecal ",
		 {{"m_nEntity", 4}, {"m_nIndex", 9}}},
		{"projected decal", [&](IRecipientFilter& f) { te->ProjectDecal(f, 0, &a, &angles, 512, 9); },
		 "te ProjectedDecal ", {{"m_nIndex", 9}}},
		{"bubbles keep their count", [&](IRecipientFilter& f) { te->Bubbles(f, 0, &a, &b, 64, 3, 300, 2); },
		 "te Bubbles ", {{"m_nCount", 300 & 0xFF}, {"m_nModelIndex", 3}}},
		{"a trail of 300 bubbles sends 255", [&](IRecipientFilter& f) { te->BubbleTrail(f, 0, &a, &b, 40, 3, 300, 2); },
		 "te BubbleTrail ", {{"m_nCount", 255}}},
		{"a trail of 254 bubbles sends 254", [&](IRecipientFilter& f) { te->BubbleTrail(f, 0, &a, &b, 40, 3, 254, 2); },
		 "te BubbleTrail ", {{"m_nCount", 254}}},
		{"entity decal", [&](IRecipientFilter& f) { te->Decal(f, 0, &a, &b, 2, 3, 4); }, "te Decal ",
		 {{"m_nEntity", 2}, {"m_nHitbox", 3}, {"m_nIndex", 4}}},
		{"dynamic light", [&](IRecipientFilter& f) { te->DynamicLight(f, 0, &a, 255, 128, 0, -2, 200, 2, 0); },
		 "te DynamicLight ", {{"g", 128}, {"exponent", -2}}},
		{"an explosion without a normal faces up",
		 [&](IRecipientFilter& f) { te->Explosion(f, 0, &a, 3, 1, 15, 4, 300, 70); }, "te Explosion ",
		 {{"m_vecNormal", 0}, {"m_nRadius", 300}, {"m_nMagnitude", 70}, {"m_chMaterialType", 'C'}}},
		{"shatter surface",
		 [&](IRecipientFilter& f) { te->ShatterSurface(f, 0, &a, &angles, &b, &a, 32, 48, 4, 1, 1, 2, 3, 4, 5, 6); },
		 "te ShatterSurface ", {{"m_flWidth", 32}, {"m_flHeight", 48}, {"m_uchBackColor[2]", 6}}},
		{"glow sprite", [&](IRecipientFilter& f) { te->GlowSprite(f, 0, &a, 3, 2, 0.5f, 200); }, "te GlowSprite ",
		 {{"m_nBrightness", 200}}},
		{"footprint", [&](IRecipientFilter& f) { te->FootprintDecal(f, 0, &a, &b, 1, 2, 'M'); }, "te FootprintDecal ",
		 {{"m_chMaterialType", 'M'}, {"m_nIndex", 2}}},
		{"fizz names the entity's index", [&](IRecipientFilter& f) { te->Fizz(f, 0, two, 3, 200, -100); }, "te Fizz ",
		 {{"m_nEntity", 2}, {"m_nCurrent", -100}}},
		{"kill attachments", [&](IRecipientFilter& f) { te->KillPlayerAttachments(f, 0, 2); },
		 "te KillPlayerAttachments ", {{"m_nPlayer", 2}}},
		{"large funnel", [&](IRecipientFilter& f) { te->LargeFunnel(f, 0, &a, 3, 1); }, "te LargeFunnel ",
		 {{"m_nReversed", 1}}},
		{"metal sparks", [&](IRecipientFilter& f) { te->MetalSparks(f, 0, &a, &b); }, "te MetalSparks ",
		 {{"m_vecPos", 10}, {"m_vecDir", -40}}},
		{"armour ricochet: the metal sparks' fields", [&](IRecipientFilter& f) { te->ArmorRicochet(f, 0, &a, &b); },
		 "te ArmorRicochet ", {{"m_vecPos", 10}, {"m_vecDir", -40}}},
		{"energy splash", [&](IRecipientFilter& f) { te->EnergySplash(f, 0, &a, &b, true); }, "te EnergySplash ",
		 {{"m_bExplosive", 1}}},
		{"player decal", [&](IRecipientFilter& f) { te->PlayerDecal(f, 0, &a, 2, 7); }, "te PlayerDecal ",
		 {{"m_nPlayer", 2}, {"m_nEntity", 7}}},
		{"dust", [&](IRecipientFilter& f) { te->Dust(f, 0, a, b, 8, 40); }, "te Dust ",
		 {{"m_flSize", 8}, {"m_flSpeed", 40}}},
		{"show line", [&](IRecipientFilter& f) { te->ShowLine(f, 0, &a, &b); }, "te ShowLine ", {{"m_vecEnd", -40}}},
		{"smoke", [&](IRecipientFilter& f) { te->Smoke(f, 0, &a, 3, 2.5f, 11); }, "te Smoke ", {{"m_nFrameRate", 11}}},
		{"sparks without a direction", [&](IRecipientFilter& f) { te->Sparks(f, 0, &a, 2, 3, nullptr); }, "te Sparks ",
		 {{"m_nMagnitude", 2}, {"m_nTrailLength", 3}, {"m_vecDir", 0}}},
		{"sprite", [&](IRecipientFilter& f) { te->Sprite(f, 0, &a, 3, 0.5f, 200); }, "te Sprite ",
		 {{"m_nBrightness", 200}}},
		{"sprite spray", [&](IRecipientFilter& f) { te->SpriteSpray(f, 0, &a, &b, 3, 30, 0.5f, 5); }, "te SpriteSpray ",
		 {{"m_nSpeed", 30}, {"m_nCount", 5}}},
		{"world decal", [&](IRecipientFilter& f) { te->WorldDecal(f, 0, &a, 9); }, "te WorldDecal ", {{"m_nIndex", 9}}},
		{"muzzle flash", [&](IRecipientFilter& f) { te->MuzzleFlash(f, 0, a, angles, 2, 1); }, "te MuzzleFlash ",
		 {{"m_flScale", 2}, {"m_nType", 1}, {"m_vecAngles", 0}}},
		{"gauss explosion", [&](IRecipientFilter& f) { te->GaussExplosion(f, 0, a, b, 1); }, "te GaussExplosion ",
		 {{"m_nType", 1}}},
		{"physics prop", [&](IRecipientFilter& f) { te->PhysicsProp(f, 0, 3, a, angles, b, 1); }, "te PhysicsProp ",
		 {{"m_nModelIndex", 3}, {"m_nFlags", 1}}},
	};
	for (const FieldCase& c : cases)
	{
		SCOPED_TRACE(c.name);
		ClearEffectLines(&Host());
		// A new filter for each case, since a send may remove players from it.
		CRecipientFilter filter;
		filter.AddRecipient(one);
		c.send(filter);
		const std::string line = Only(c.kind);
		ASSERT_FALSE(line.empty()) << "sent once";
		for (const auto& field : c.fields)
			EXPECT_NEAR(TempEntValue(line, field.first), field.second, 0.02f) << field.first << ": " << line;
	}
}

TEST_F(TempEntsTest, AnOperationLeavesTheFieldsItDoesNotNameAsTheLastSendLeftThem)
{
	const Vector a(10, 20, 30);
	CBroadcastRecipientFilter first;
	g_pTempEntsSystem->BeamFollow(first, 0, 1, 1, 2, 1, 2, 3, 0, 1, 2, 3, 4);
	// Amplitude, speed and flags are not the follow's: still what the tester or the last send left.
	const std::string before = Only("te BeamFollow ");
	ClearEffectLines(&Host());
	CBroadcastRecipientFilter second;
	// The entity and model differ from the first call. Model 5 in the new line shows that this
	// call filled the instance, so the equal values of the other fields were kept and not just
	// read from an old line.
	g_pTempEntsSystem->BeamFollow(second, 0, 2, 5, 6, 1, 2, 3, 0, 1, 2, 3, 4);
	const std::string after = Only("te BeamFollow ");
	for (const char* kept : {"m_fAmplitude", "m_nSpeed", "m_nFlags"})
		EXPECT_EQ(TempEntValue(after, kept), TempEntValue(before, kept)) << kept;
	EXPECT_EQ(TempEntValue(after, "m_nModelIndex"), 5.0f);

	// The values are taken during the call: a refill right after does not change what went.
	ClearEffectLines(&Host());
	// Two sends with no tick between them. The second puts x 500 into the same instance, yet the
	// first line must still read 10.
	CRecipientFilter one1;
	one1.AddRecipient(one);
	g_pTempEntsSystem->Sparks(one1, 0, &a, 1, 1, nullptr);
	CRecipientFilter one2;
	one2.AddRecipient(one);
	const Vector elsewhere(500, 0, 0);
	g_pTempEntsSystem->Sparks(one2, 0, &elsewhere, 1, 1, nullptr);
	const std::vector<std::string> sparks = Lines("te Sparks ");
	ASSERT_EQ(sparks.size(), 2u);
	EXPECT_NEAR(TempEntValue(sparks[0], "m_vecOrigin[0]"), 10.0f, 0.1f);
	EXPECT_NEAR(TempEntValue(sparks[1], "m_vecOrigin[0]"), 500.0f, 0.1f);
}

TEST_F(TempEntsTest, ThePredictingPlayerDoesNotGetWhatItsClientShowedAlready)
{
	const Vector a(10, 20, 30);
	struct Row
	{
		const char* name;
		CBaseEntity* host;
		bool secondPlayer;
		bool keep;
		const char* to; // "" for nothing sent
	};
	const Row rows[] = {
		{"no host: the filter as it is", nullptr, true, false, "to=1,2 "},
		{"the host is dropped", nullptr, true, false, "to=1,2 "},
		{"host alone: nothing", nullptr, false, false, ""},
		{"host alone, kept", nullptr, false, true, "to=1 "},
		{"the other player still gets it", nullptr, true, false, "to=2 "},
	};
	for (size_t i = 0; i < sizeof(rows) / sizeof(rows[0]); ++i)
	{
		const Row& row = rows[i];
		SCOPED_TRACE(row.name);
		ClearEffectLines(&Host());
		// The first two rows run with no host, the other three with player one. Alone in the
		// filter, player one is dropped and nothing goes; alone but kept, the line goes to 1; next
		// to player two, only 2 remains.
		IPredictionSystem::SuppressHostEvents(i < 2 ? nullptr : one);
		CRecipientFilter filter;
		filter.AddRecipient(one);
		if (row.secondPlayer)
			filter.AddRecipient(two);
		filter.SetIgnorePredictionCull(row.keep);
		g_pTempEntsSystem->MetalSparks(filter, 0, &a, &a);
		const std::vector<std::string> sent = Lines("te MetalSparks ");
		if (!row.to[0])
			EXPECT_TRUE(sent.empty());
		else
		{
			ASSERT_EQ(sent.size(), 1u);
			// rfind from position 0 tests only the start of the line. The space after the list
			// matters: without it "to=1" would match "to=1,2" too.
			EXPECT_EQ(sent[0].rfind(std::string("te MetalSparks ") + row.to, 0), 0u) << sent[0];
		}
	}

	// With no host at all an empty filter still goes to the engine.
	IPredictionSystem::SuppressHostEvents(nullptr);
	// With a null host the shared filter rule returns true before it counts anyone, so the line
	// goes out with an empty to= list.
	ClearEffectLines(&Host());
	CRecipientFilter empty;
	g_pTempEntsSystem->MetalSparks(empty, 0, &a, &a);
	EXPECT_EQ(Lines("te MetalSparks to= ").size(), 1u);

	// Lifting only the temporary-entity system's host (as damage does) still keeps the effects interface's.
	IPredictionSystem::SuppressHostEvents(one);
	// SuppressHostEvents reached both systems, this call just one of them. Player one is therefore
	// missing from the sparks because of the effects interface's own host.
	g_pTempEntsSystem->SetSuppressHost(nullptr);
	ClearEffectLines(&Host());
	g_pEffectsInterface->Sparks(a, 1, 1, nullptr);
	const std::string sparks = Only("te Sparks ");
	EXPECT_EQ(sparks.rfind("te Sparks to=2 ", 0), 0u) << sparks;
}

TEST_F(TempEntsTest, TheEffectsInterfaceConvertsAndAddresses)
{
	const Vector a(10, 20, 30), b(40, 50, 60);
	// The scale is given in tenths, so 25 is sent as 2.5, and the frame rate 11.9 loses its
	// fraction.
	g_pEffectsInterface->Smoke(a, 3, 25, 11.9f);
	const std::string smoke = Only("te Smoke ");
	EXPECT_NEAR(TempEntValue(smoke, "m_fScale"), 2.5f, 0.1f) << smoke;
	EXPECT_EQ(TempEntValue(smoke, "m_nFrameRate"), 11.0f) << smoke;

	IPredictionSystem::SuppressHostEvents(one);
	ClearEffectLines(&Host());
	// The call takes no filter: the interface picks the recipients itself, and the host set above
	// leaves player two alone.
	g_pEffectsInterface->Beam(a, b, 1, 2, 0, 10, 2, 4, 4, 0, 1, 255, 0, 0, 200, 5);
	const std::string beam = Only("te BeamPoints ");
	EXPECT_EQ(beam.rfind("te BeamPoints to=2 ", 0), 0u) << "everyone but the host: " << beam;
	IPredictionSystem::SuppressHostEvents(nullptr);

	EXPECT_TRUE(g_pEffectsInterface->IsServer());
	EXPECT_EQ(g_pEffectsInterface->Time(), g_engineGlobals->curtime);
	int status = 0;
	// Asking by version name must give the very object behind g_pEffectsInterface, not another
	// copy; the cast allows comparing it with the void pointer that comes back.
	EXPECT_EQ(CreateInterface(QV_VERSION_EFFECTS, &status), static_cast<void*>(g_pEffectsInterface));
}

TEST_F(TempEntsTest, ADispatchCarriesTheRecordAndTheNameIndex)
{
	CEffectData data;
	data.m_vOrigin = Vector(10, 20, 30);
	DispatchEffect("FirstEffectOfThisTest", data);
	const std::string fresh = Only("effect FirstEffectOfThisTest ");
	ASSERT_FALSE(fresh.empty());
	EXPECT_EQ(TempEntValue(fresh, "m_EffectData.m_flScale"), 1.0f) << "a new record has scale 1: " << fresh;
	// The listed fields start at 0. m_nSurfaceProp is the exception in the line: its 0 travels as
	// 0 + 1 = 1. The comparison goes through std::string because comparing two char pointers would
	// compare addresses.
	for (const char* zero : {"m_EffectData.m_fFlags", "m_EffectData.m_nEntIndex", "m_EffectData.m_nSurfaceProp",
							 "m_EffectData.m_nMaterial", "m_EffectData.m_nDamageType", "m_EffectData.m_nColor"})
		EXPECT_EQ(TempEntValue(fresh, zero), zero == std::string("m_EffectData.m_nSurfaceProp") ? 1.0f : 0.0f) << zero;

	// The surface property travels as value + 1 in 8 bits.
	for (const auto& sp : std::vector<std::pair<int, float>>{{-1, 0.0f}, {254, 255.0f}})
	{
		ClearEffectLines(&Host());
		// -1 arrives as 0 and 254 as 255, the two ends of what 8 bits can hold.
		data.m_nSurfaceProp = static_cast<int16_t>(sp.first);
		DispatchEffect("FirstEffectOfThisTest", data);
		EXPECT_EQ(TempEntValue(Only("effect "), "m_EffectData.m_nSurfaceProp"), sp.second) << sp.first;
	}

	// The same name keeps its index; a new one takes the next.
	ClearEffectLines(&Host());
	// IndexA is sent twice to show reuse: with a as its index, the four sends carry a, a + 1, a
	// and a + 2. None of these names may be in the table beforehand, or the steps would differ.
	for (const char* name : {"IndexA", "IndexB", "IndexA", "IndexC"})
		DispatchEffect(name, data);
	const std::vector<std::string> sent = Lines("effect ");
	ASSERT_EQ(sent.size(), 4u);
	const float a = TempEntValue(sent[0], "m_EffectData.m_iEffectName");
	EXPECT_EQ(TempEntValue(sent[1], "m_EffectData.m_iEffectName"), a + 1);
	EXPECT_EQ(TempEntValue(sent[2], "m_EffectData.m_iEffectName"), a);
	EXPECT_EQ(TempEntValue(sent[3], "m_EffectData.m_iEffectName"), a + 2);

	// Never delayed, whatever a direct caller asks.
	ClearEffectLines(&Host());
	CBroadcastRecipientFilter filter;
	// Asks for a delay of 3; the entity the clients receive must have 0.
	g_pTempEntsSystem->DispatchEffect(filter, 3.0f, data.m_vOrigin, "IndexA", data);
	ASSERT_EQ(Host().Clients().TempEntities().size(), 1u);
	EXPECT_EQ(Host().Clients().TempEntities()[0].delay, 0.0f);
}

TEST_F(TempEntsTest, AFullNameTableSendsNothingAndWarnsOnce)
{
	ASSERT_NE(g_pStringTableEffectDispatch, nullptr);
	CEffectData data;
	char name[32];
	// Adds one new name for every free place. The count starts at the table's current size, so
	// Filler1000, dispatched at the end, exists only if at most 1000 names were there before and
	// the table holds more than 1000.
	for (int i = g_pStringTableEffectDispatch->GetNumStrings(); i < g_pStringTableEffectDispatch->GetMaxStrings(); ++i)
	{
		snprintf(name, sizeof(name), "Filler%d", i);
		g_pStringTableEffectDispatch->AddString(name);
	}
	ClearEffectLines(&Host());
	ConVar* developer = cvar->FindVar("developer");
	ASSERT_NE(developer, nullptr);
	developer->SetValueInt(1);
	qv::LogCapture log;
	// The second dispatch must stay silent; one that warned again would bring the count to 2.
	DispatchEffect("OneTooMany", data);
	DispatchEffect("OneTooMany", data);
	developer->SetValueInt(0);
	EXPECT_TRUE(Lines().empty()) << "no other effect's index goes out";
	auto count = [](const std::string& text)
	{
		int n = 0;
		for (size_t at = text.find("OneTooMany"); at != std::string::npos; at = text.find("OneTooMany", at + 1))
			++n;
		return n;
	};
	// The message may show up in the full text, in the warnings or in both, so the larger count is
	// taken rather than the sum.
	EXPECT_EQ(std::max(count(log.Text()), count(log.Warnings())), 1) << "once per level: " << log.Text();
	DispatchEffect("Filler1000", data);
	EXPECT_EQ(Lines("effect Filler1000 ").size(), 1u) << "names already in the table still go";
}

// Counts the testers still in the entity list: a null start finds the first, and each one found is
// where the next search goes on.
int Testers()
{
	int count = 0;
	for (CBaseEntity* e = gEntList.FindEntityByClassname(nullptr, "te_tester"); e;
		 e = gEntList.FindEntityByClassname(e, "te_tester"))
		++count;
	return count;
}

TEST_F(TempEntsTest, TheTesterPlaysOncePerSecondForItsLifetime)
{
	const float tick = g_engineGlobals->interval_per_tick;
	struct Row
	{
		const char* lifetime;
		float seconds;
	};
	// "0" and "-5" are raised to 1 second and "5000" is cut to 1000.
	for (const Row& row : {Row{"0", 1}, Row{"-5", 1}, Row{"3", 3}, Row{"5000", 1000}})
	{
		SCOPED_TRACE(row.lifetime);
		qv::LogCapture quiet;
		const float start = g_engineGlobals->curtime;
		CTempEntTester* tester = CTempEntTester::Create(Vector(0, 0, 64), QAngle(0, 0, 0), row.lifetime, "SMOKE");
		ASSERT_NE(tester, nullptr);
		EXPECT_NEAR(tester->EndTime() - start, row.seconds, 0.01f);
		// Only the end time is checked for this row, as playing it out would mean simulating about
		// 1000 seconds. The tester is removed by hand so that it is not counted by Testers() at
		// the end.
		if (row.seconds > 10)
		{
			UTIL_Remove(tester);
			continue;
		}
		ClearEffectLines(&Host());
		// A lifetime of 3 runs 5.5 seconds of ticks and expects 3 + 1 = 4 plays. The extra 2.5
		// seconds leave time for the last play and for the tester to go away, which Testers() then
		// confirms.
		Host().RunTicks(static_cast<int>((row.seconds + 2.5f) / tick));
		EXPECT_EQ(Lines("te Smoke ").size(), static_cast<size_t>(row.seconds + 1)) << "about L + 1 plays";
		EXPECT_EQ(Testers(), 0);
	}

	// Usage, no match and "stop".
	qv::LogCapture log;
	EXPECT_EQ(CTempEntTester::Create(Vector(0, 0, 0), QAngle(0, 0, 0), "5", ""), nullptr);
	EXPECT_TRUE(log.Contains("Usage:  te <lifetime> <entname>\n"));
	ConVar* developer = cvar->FindVar("developer");
	ASSERT_NE(developer, nullptr);
	developer->SetValueInt(1);
	// The message is looked for after a tick, and the tester that found no match must be gone by
	// then.
	CTempEntTester::Create(Vector(0, 0, 0), QAngle(0, 0, 0), "5", "nosuchkind");
	Host().RunTicks(1);
	EXPECT_TRUE(log.Contains("Couldn't find temp entity 'nosuchkind'\n")) << log.Text();
	developer->SetValueInt(0);
	EXPECT_EQ(Testers(), 0);
}

TEST_F(TempEntsTest, EveryKindIsListedAndPrecachedAtLevelStart)
{
	// Lives as long as the program: the list never lets go of an instance.
	static CBaseTempEntity unnamed(nullptr);
	// Constructing the instance is enough to put it in the list, and a null name reads as
	// "Unnamed".
	EXPECT_STREQ(unnamed.GetName(), "Unnamed");
	int kinds = 0;
	bool listed = false;
	for (CBaseTempEntity* te = CBaseTempEntity::GetList(); te; te = te->GetNext())
	{
		++kinds;
		listed |= te == &unnamed;
	}
	EXPECT_TRUE(listed);
	EXPECT_GE(kinds, 40);
	qv::LogCapture quiet;
	ASSERT_NE(CTempEntTester::Create(Vector(0, 0, 64), QAngle(0, 0, 0), "1", "unnamed"), nullptr);
	Host().RunTicks(1);
	EXPECT_EQ(Lines("te CBaseTempEntity ").size(), 1u) << "the base test sends the bare instance";
	EXPECT_TRUE(quiet.Contains("Unnamed\n"));
	// The sprite and the fizz precache their own sprites with every level.
	EXPECT_TRUE(engine->IsModelPrecached("sprites/gunsmoke.vmt"));
	EXPECT_TRUE(engine->IsModelPrecached("sprites/bubble.vmt"));
}

TEST_F(TempEntsTest, TheTeCommandNeedsCheatsAndTheHostAndCutsLongText)
{
	ConVar* cheats = cvar->FindVar("sv_cheats");
	ASSERT_NE(cheats, nullptr);
	qv::LogCapture quiet;
	cheats->SetValueInt(0);
	Host().Clients().RunClientCommand(1, "te 5 smoke");
	Host().RunTicks(1);
	EXPECT_EQ(Testers(), 0) << "no cheats";
	cheats->SetValueInt(1);
	// The same command from player two, now with cheats on, so the refusal can only come from not
	// being the host.
	Host().Clients().RunClientCommand(2, "te 5 smoke");
	Host().RunTicks(1);
	EXPECT_EQ(Testers(), 0) << "not the host";
	Host().Clients().RunClientCommand(1, "te 5 smoke");
	Host().Clients().RunClientCommand(1, "te 5 spark");
	// 400 characters, well over the 64 of the tester's search name, so the text has to be cut to
	// fit. What is left matches no kind, and that tester is gone after the tick, leaving the smoke
	// and spark ones: 2.
	const std::string longName(400, 'x');
	Host().Clients().RunClientCommand(1, "te 5 " + longName);
	Host().RunTicks(1);
	EXPECT_EQ(Testers(), 2) << "the long fragment matches nothing and goes";
	// One stop command removes both testers, and its upper case shows that the word is matched in
	// any case.
	Host().Clients().RunClientCommand(1, "te STOP");
	Host().RunTicks(1);
	EXPECT_EQ(Testers(), 0);
	cheats->SetValueInt(0);
}
} // namespace

EXTERN_SEND_TABLE(DT_EffectData);

namespace
{
// One record through the record's table, property by property, as the engine encodes it.
std::string EncodedRecordHex(const CEffectData& data)
{
	// 128 bytes hold 1024 bits, well above the 322 that one record takes.
	std::vector<uint8_t> bytes(128, 0);
	CBitBufferWriter writer("record", bytes.data(), static_cast<int32_t>(bytes.size()));
	const SendTable& table = REFERENCE_SEND_TABLE(DT_EffectData);
	// Properties are written in table order, and this loop puts no index or separator between
	// them, so moving one in the table changes the result.
	for (int i = 0; i < table.GetNumProps(); ++i)
	{
		const SendProp& prop = *table.GetProp(i);
		PropValue value;
		value.m_Type = prop.m_Type;
		// The proxy gets the address of the field, found by the property's offset in the record,
		// and puts what is to be sent into value. The result therefore covers the table's
		// conversions as well as its bit widths.
		prop.m_ProxyFn(&prop, &data, reinterpret_cast<const char*>(&data) + prop.m_Offset, &value, 0, 0);
		uint32_t words[3] = {0, 0, 0};
		// An integer comes from m_Int. Anything else is read from the start of m_Vector, 12 bytes
		// for a vector and 4 for a float, which relies on a float sharing that storage. The unused
		// words stay 0.
		memcpy(words, prop.m_Type == DPT_Int ? static_cast<const void*>(&value.m_Int) : value.m_Vector,
			   prop.m_Type == DPT_Vector ? sizeof(words) : sizeof(words[0]));
		EncodePropertyValue(writer, prop, words, std::string());
	}
	// The bit count goes in front because the hex alone shows only whole bytes: 321 and 322 bits
	// both fill 41.
	std::string hex = std::to_string(writer.GetNumBitsWritten()) + ":";
	char digits[3];
	for (int i = 0; i < writer.GetNumBytesWritten(); ++i)
	{
		snprintf(digits, sizeof(digits), "%02x", bytes[i]);
		hex += digits;
	}
	return hex;
}
} // namespace

TEST(EffectDataTable, OneRecordEncodesToItsGoldenBits)
{
	const SendTable& table = REFERENCE_SEND_TABLE(DT_EffectData);
	ASSERT_EQ(table.GetNumProps(), 20);
	const char* names[] = {"m_vOrigin[0]", "m_vOrigin[1]", "m_vOrigin[2]", "m_vStart[0]", "m_vStart[1]",
						   "m_vStart[2]", "m_vAngles", "m_vNormal", "m_fFlags", "m_flMagnitude", "m_flScale",
						   "m_nAttachmentIndex", "m_nSurfaceProp", "m_iEffectName", "m_nMaterial", "m_nDamageType",
						   "m_nHitBox", "m_nEntIndex", "m_nColor", "m_flRadius"};
	// The order is part of the format: the encoded values carry no names, so a swap would put them
	// into the wrong fields.
	for (int i = 0; i < 20; ++i)
		EXPECT_STREQ(table.GetProp(i)->m_pVarName, names[i]) << i;

	// m_flScale is not set below and goes out as its starting value 1. Values are written low bit
	// first: origin x, 0x1018f, gives the bytes 8f 01 and then the lowest bit of c1, where origin
	// y begins.
	CEffectData data;
	data.m_vOrigin = Vector(100, -200, 32);
	data.m_vStart = Vector(-8, 16, 0);
	data.m_vAngles = QAngle(0, 90, 0);
	data.m_vNormal = Vector(0, 0, 1);
	data.m_fFlags = 3;
	data.m_flMagnitude = 50;
	data.m_nAttachmentIndex = 2;
	// Travels as -1 + 1 = 0, the smallest of its 8-bit values.
	data.m_nSurfaceProp = -1;
	data.m_iEffectName = 7;
	// 300 needs more than 8 bits, so a field narrowed to 8 would show up as 300 - 256 = 44.
	data.m_nMaterial = 300;
	data.m_nDamageType = 0x80000002;
	data.m_nHitBox = 4;
	data.m_nEntIndex = 12;
	data.m_nColor = 247;
	data.m_flRadius = 64;
	// 322 bits: the table's declared widths (six 17-bit coordinates, three 7-bit angles, a
	// 36-bit normal, then 8+12+32+5+8+10+16+32+11+11+8+10); origin x 100 is 65935 (0x1018f).
	EXPECT_EQ(EncodedRecordHex(data),
			  "322:8f01c1f9fd0104fff7031000200004000000f0ff0164000000fc110007b00408000000128001f74000");
}

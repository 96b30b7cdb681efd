// The client's shared services: game rules and their collision pairs, the
// string pool, the class map, fading, display strings, trace filters and the
// particle-trail record.
#include <gtest/gtest.h>

#include <cstring>

#include "brodel1/math/collision.h"
#include "brodel1/math/mathlib.h"
#include "client/entities/c_panexscreen.h"
#include "client/entities/world.h"
#include "client/entry/c_baseentity.h"
#include "client/entry/c_gamerules.h"
#include "client/entry/c_tracefilters.h"
#include "client/entry/client_util.h"
#include "client/entry/gamesystems.h"
#include "client/view/cliententitylist.h"
#include "client/view/particletrailinfo.h"
#include "platform/testing/qv_testing.h"

TEST(ClientGameRules, CollisionPairsFollowTheGroupRules)
{
	C_SingleplayRules rules;
	// The pair 9 and 14 is listed in both orders, since the answer must not depend on which group
	// comes first. Equal groups are no rule by themselves: 0 with 0 collides, 3 with 3 and 6 with
	// 6 do not.
	const struct
	{
		int a, b;
		bool collide;
	} cases[] = {{9, 14, true},   {8, 14, false}, {0, 16, true}, {3, 16, false}, {14, 9, true}, {10, 0, false},
				 {5, 15, false},  {1, 3, false},  {3, 3, false}, {6, 6, false},  {0, 4, true},  {3, 4, false},
				 {11, 13, false}, {9, 11, false}, {7, 12, true}, {0, 12, false}, {0, 0, true},  {5, 9, true}};
	for (const auto& c : cases)
		EXPECT_EQ(rules.ShouldCollide(c.a, c.b), c.collide) << c.a << ", " << c.b;
	EXPECT_EQ(rules.GetViewVectors()->m_vHullMax, Vector(16, 16, 72));
	EXPECT_EQ(rules.GetViewVectors()->m_vDeadViewHeight, Vector(0, 0, 14));
}

TEST(ClientGameRules, TheCreationStringMakesTheRulesByNameAndAgainOnEachChange)
{
	// The class name is given in lower case here and in mixed case below.
	OnGameRulesCreationStringChanged(nullptr, nullptr, 0, "classname", "cmultiplayrules");
	C_GameRules* first = GameRules();
	ASSERT_NE(first, nullptr);
	EXPECT_TRUE(first->IsMultiplayer());
	OnGameRulesCreationStringChanged(nullptr, nullptr, 0, "classname", "CKestrune2");
	ASSERT_NE(GameRules(), nullptr);
	EXPECT_FALSE(GameRules()->IsMultiplayer());
	try
	{
		// FatalError is thrown out of the call, so the line after it runs only when no report
		// came.
		OnGameRulesCreationStringChanged(nullptr, nullptr, 0, "classname", "CNoSuchRules");
		ADD_FAILURE() << "no fatal report";
	}
	catch (const qv::FatalError& e)
	{
		EXPECT_STREQ(e.what(),
					 "OnGameRulesCreationStringChanged: missing gamerules class 'CNoSuchRules' on the client");
	}
	// The CKestrune2 rules are gone although nothing could replace them: a failed change leaves no
	// rules at all, not the former ones.
	EXPECT_EQ(GameRules(), nullptr);
}

TEST(ClientServices, TheWorldAndThePlayerShareOneInWorldPanelClass)
{
	// Both headers in one file: two classes of the one name would not build, and a library holding
	// two would break the rule of one definition.
	FlushScreenResourceCache();
	EXPECT_EQ(FindNearbyScreen(Vector(0, 0, 0), QAngle(0, 0, 0), 0), nullptr) << "none is placed";
}

TEST(ClientServices, TheStringPoolKeepsOneCopyWhateverTheCase)
{
	CGameStringPool& pool = *GetGameStringPool();
	const char* word = pool.AllocPooledString("word");
	EXPECT_EQ(pool.AllocPooledString("WORD"), word);
	EXPECT_NE(pool.AllocPooledString("other"), word);
	// Empty and null text both give null and take no place in the pool.
	EXPECT_EQ(pool.AllocPooledString(""), nullptr);
	EXPECT_EQ(pool.AllocPooledString(nullptr), nullptr);
	// Only "word" and "other" are counted. The pool is the one shared by the process, so this
	// number also needs it to be empty when the test starts.
	EXPECT_EQ(pool.Count(), 2);
	pool.LevelShutdownPostEntity();
	EXPECT_EQ(pool.Count(), 0);
}

TEST(ClientServices, TheClassMapMapsEachClientClassOnce)
{
	CClassMap map;
	// Static, so the lambda can count without a capture and still convert to a plain function
	// pointer.
	static int made = 0;
	DISPATCHFUNCTION factory = []() -> C_BaseEntity*
	{
		++made;
		return nullptr;
	};
	map.Add("player", "C_BasePlayer", 64, factory);
	// An exact repeat is dropped, and the map keeps its single entry.
	map.Add("player", "C_BasePlayer", 64, factory);
	// Class names are looked up without regard to case, unlike the map names given to CreateEntity
	// below.
	EXPECT_STREQ(map.Lookup("c_baseplayer"), "player");
	map.CreateEntity("player");
	EXPECT_EQ(made, 1);
	map.CreateEntity("Player");
	EXPECT_EQ(made, 1) << "map class names match exactly";
	// The same client class under a new map name replaces its old entry. From here "player"
	// creates nothing and has size -1, while "info_player" has size 80.
	map.Add("info_player", "C_BasePlayer", 80, factory);
	map.CreateEntity("player");
	EXPECT_EQ(made, 1) << "the client class was mapped again";
	EXPECT_EQ(map.GetClassSize("info_player"), 80);
	EXPECT_EQ(map.GetClassSize("player"), -1);
	EXPECT_EQ(map.Lookup("C_Nothing"), nullptr);
}

namespace
{
// Counts Precache calls, as the probe itself is already released when UTIL_PrecacheOther returns.
int g_precached = 0;
class C_PrecacheProbe final : public C_BaseEntity
{
public:
	void Precache() override { ++g_precached; }
};
QV_ENTITY_FACTORY(precache_probe, C_PrecacheProbe);
} // namespace

TEST(ClientServices, ClientOnlyClassesAreMadeByTheirMapName)
{
	UTIL_PrecacheOther("precache_probe");
	EXPECT_EQ(g_precached, 1);
	EXPECT_EQ(g_EntityList.CountEntities(true), 0) << "made, precached and released";
	qv::LogCapture log;
	// Factory names match by exact case, so this spelling finds nothing although precache_probe is
	// registered.
	EXPECT_EQ(C_BaseEntity::CreateEntityByName("Precache_Probe"), nullptr);
	EXPECT_TRUE(log.Contains("Can't find factory for entity: Precache_Probe\n"));
	UTIL_PrecacheOther("nothing_of_the_kind");
	EXPECT_TRUE(log.Contains("NULL Ent in UTIL_PrecacheOther\n"));
}

TEST(ClientServices, FadingDisplayStringsAndAngles)
{
	// Minimum -1 and maximum 1000: near is 600.
	EXPECT_EQ(DistanceFadeAlpha(-1, 1000, 600.0f * 600.0f), 255);
	// At the far limit itself the alpha is already 0.
	EXPECT_EQ(DistanceFadeAlpha(-1, 1000, 1000.0f * 1000.0f), 0);
	// By numbers: 255 * 360000 / 640000 is 143.4, cut to 143. The fade runs over squared
	// distances, so the midpoint between 600 and 1000 is not at half alpha.
	EXPECT_EQ(DistanceFadeAlpha(-1, 1000, 800.0f * 800.0f), static_cast<int>(255.0f * (1e6f - 64e4f) / (1e6f - 36e4f)));
	// With both limits at 0 there is no fading, however far away the thing is.
	EXPECT_EQ(DistanceFadeAlpha(0, 0, 1e12f), 255);

	char out[16];
	// The leading '#' and the '%' each become '*', and the '&' is doubled.
	UTIL_MakeSafeDisplayString("#a%&", out, sizeof(out));
	EXPECT_STREQ(out, "*a*&&");
	// Length 5 leaves room for four characters and the end mark: 'a', '#', and the first '&'
	// written twice. The other two are never reached.
	UTIL_MakeSafeDisplayString("a#&&&", out, 5);
	EXPECT_STREQ(out, "a#&&") << "cut at the length, a '#' kept past the start";

	// 190 loses a turn and -190 gains one. 540 loses just one turn, which gives 180, and 180
	// itself is within the range.
	EXPECT_EQ(FoldAnglesOnce(QAngle(190, -190, 540)), QAngle(-170, 170, 180));
}

TEST(ClientServices, PlacementMatricesAreTheAnglesMatricesBitForBit)
{
	// The unturned angles, the signed zeros that must not pass for them, and turned ones.
	const float nz = -0.0f;
	// The 1e-30 case is nearly unturned but not zero, so it must take the full computation like
	// any turned angle.
	const QAngle cases[] = {QAngle(0, 0, 0),  QAngle(nz, 0, 0), QAngle(0, nz, 0),   QAngle(0, 0, nz),
							QAngle(nz, nz, nz), QAngle(0, 90, 0), QAngle(30, -45, 10), QAngle(0, 0, 1e-30f)};
	const Vector origin(12.5f, -3.0f, 1e6f);
	for (const QAngle& angles : cases)
	{
		for (int pass = 0; pass < 2; ++pass) // the second asks again after the kept matrix exists
		{
			Matrix3x4 expected, got, expectedPlaced, gotPlaced;
			AnglesToMatrix(angles, expected);
			PlacementAnglesToMatrix(angles, got);
			AnglesToMatrixWithPosition(angles, origin, expectedPlaced);
			PlacementAnglesToMatrixWithPosition(angles, origin, gotPlaced);
			// Bytes are compared, not values, because -0 equals +0 as a float and a wrong sign of
			// zero would go unnoticed.
			EXPECT_EQ(std::memcmp(&expected, &got, sizeof(got)), 0) << angles.x << " " << angles.y << " " << angles.z;
			EXPECT_EQ(std::memcmp(&expectedPlaced, &gotPlaced, sizeof(gotPlaced)), 0)
				<< angles.x << " " << angles.y << " " << angles.z;
			Vector expectedAxes[3], gotAxes[3], gotForward;
			AnglesToVectors(angles, &expectedAxes[0], &expectedAxes[1], &expectedAxes[2]);
			PlacementAnglesToVectors(angles, &gotAxes[0], &gotAxes[1], &gotAxes[2]);
			// The second call asks for the forward axis alone; null outputs are allowed on both
			// the short and the full path.
			PlacementAnglesToVectors(angles, &gotForward, nullptr, nullptr);
			EXPECT_EQ(std::memcmp(expectedAxes, gotAxes, sizeof(gotAxes)), 0) << angles.x << " " << angles.y << " " << angles.z;
			EXPECT_EQ(std::memcmp(&expectedAxes[0], &gotForward, sizeof(gotForward)), 0);
		}
	}
}

TEST(ClientServices, ARestingBoneMatrixIsTheQuaternionMatrixBitForBit)
{
	const float nz = -0.0f;
	// Only the first case has the exact bits of the resting quaternion. The signed zeros, w of -1
	// and the all-zero quaternion must go through the full conversion and still agree with it.
	const Quaternion cases[] = {Quaternion(0, 0, 0, 1),  Quaternion(nz, 0, 0, 1),   Quaternion(0, nz, 0, 1),
								Quaternion(0, 0, nz, 1), Quaternion(0, 0, 0, -1),   Quaternion(0, 0, 0, 0),
								Quaternion(0.5f, 0.5f, 0.5f, 0.5f), Quaternion(0, 0, 0.70710677f, 0.70710677f)};
	// The second position has a negative zero, which must survive being put into the kept matrix.
	const Vector positions[] = {Vector(0, 0, 0), Vector(nz, 4.25f, -1e-7f)};
	for (const Quaternion& q : cases)
	{
		for (const Vector& position : positions)
		{
			Matrix3x4 expected, got;
			QuaternionToMatrixWithPosition(q, position, expected);
			BoneToParentMatrix(q, position, got);
			EXPECT_EQ(std::memcmp(&expected, &got, sizeof(got)), 0) << q.x << " " << q.y << " " << q.z << " " << q.w;
		}
	}
}

TEST(ClientServices, TraceFiltersAndAllocators)
{
	C_BaseEntity* owner = new C_BaseEntity;
	owner->InitializeAsClientEntity(nullptr, 0);
	C_BaseEntity* owned = new C_BaseEntity;
	owned->InitializeAsClientEntity(nullptr, 0);
	owned->m_hOwnerEntity = owner->GetRefHandle();
	// Ownership blocks the pair in both directions, and an entity never passes against itself.
	// With no entity to pass, nothing is filtered out.
	EXPECT_FALSE(UTIL_PassEntityFilter(owned, owner));
	EXPECT_FALSE(UTIL_PassEntityFilter(owner, owned));
	EXPECT_FALSE(UTIL_PassEntityFilter(owner, owner));
	EXPECT_TRUE(UTIL_PassEntityFilter(owner, nullptr));

	// A model that is not a solid brush is hit only by traces that ask for monsters.
	CTraceFilterSimple filter(nullptr, 0);
	EXPECT_FALSE(filter.ShouldHitEntity(owned, CONTAINS_WINDOW));
	EXPECT_TRUE(filter.ShouldHitEntity(owned, CONTAINS_MONSTER));
	// The move type alone changes the answer: the same entity and mask were a hit one line
	// earlier.
	owned->SetMoveType(MOVETYPE_PUSH);
	EXPECT_FALSE(filter.ShouldHitEntity(owned, CONTAINS_MONSTER));
	CTraceFilterSimpleList list(nullptr, 0);
	list.AddEntityToIgnore(owner);
	EXPECT_FALSE(list.ShouldHitEntity(owner, CONTAINS_MONSTER));
	TraceResult trace;
	// A fresh trace has no entity, which gives -1 and does not count as the world.
	EXPECT_EQ(HitEntityIndex(trace), -1);
	EXPECT_FALSE(HitWorld(trace));
	trace.m_pEnt = owner;
	EXPECT_EQ(HitEntityIndex(trace), -1) << "a client-only entity has index -1";
	EXPECT_TRUE(HitNonWorldEntity(trace));
	// The handle's entry index belongs to an entity that is no player, so the lookup gives null
	// instead of a wrongly typed pointer.
	EXPECT_EQ(PlayerEntityByIndex(owner->GetRefHandle().GetEntryIndex()), nullptr);
	// The list releases both entities made with new above. The trace still holds owner's address
	// and is not read after this.
	g_EntityList.ReleaseAllEntities();

	VStdAllocator allocator;
	EXPECT_EQ(allocator.Alloc(0), nullptr);
	void* memory = allocator.Alloc(16);
	EXPECT_NE(memory, nullptr);
	allocator.Free(memory);
}

TEST(ClientServices, AParticleTrailRecordStartsWithItsDefaults)
{
	EntityParticleTrailInfo_t info;
	EXPECT_EQ(info.m_flLifetime, 4.0f);
	EXPECT_EQ(info.m_flStartSize, 2.0f);
	EXPECT_EQ(info.m_flEndSize, 3.0f);
	// The table is checked for order as well as count, since the props are taken by index below.
	RecvTable& table = REFERENCE_RECV_TABLE(DT_EntityParticleTrailInfo);
	ASSERT_EQ(table.m_nProps, 3);
	EXPECT_STREQ(table.m_pProps[2].m_pVarName, "m_flEndSize");
	RecvProxyInput data;
	data.m_pRecvProp = &table.m_pProps[2];
	data.m_Value.m_Float = 9.0f;
	// The proxy is called by hand with the address of the field, the record's base plus the prop's
	// offset. Only the end size may change, so the start size is checked to be still 2.
	table.m_pProps[2].m_ProxyFn(&data, &info, reinterpret_cast<char*>(&info) + table.m_pProps[2].m_Offset);
	EXPECT_EQ(info.m_flEndSize, 9.0f);
	EXPECT_EQ(info.m_flStartSize, 2.0f);
}

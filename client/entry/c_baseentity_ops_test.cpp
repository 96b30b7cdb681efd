// Key-values of the client's own map entities and the flags behind the setters.
#include <gtest/gtest.h>

#include <cstring>
#include <string>
#include <utility>
#include <vector>

#include "client/entry/c_baseentity.h"
#include "client/entry/c_tracefilters.h"
#include "client/entry/client_util.h"
#include "client/entry/engine_interfaces.h"
#include "platform/engine/iclientrender.h"
#include "client/view/cliententitylist.h"
#include "platform/brodel0/dbg.h"
#include "platform/testing/qv_testing.h"

namespace
{
class CKeyed : public C_BaseEntity
{
public:
	CKeyed() { InitializeAsClientEntity(nullptr, 0); }
};

// Pairs handed out in order, as the map's entity block would.
class CPairs final : public IEntityMapKeys
{
public:
	explicit CPairs(std::vector<std::pair<std::string, std::string>> pairs) : m_pairs(std::move(pairs)) {}
	// Rewinds before reading, so one object can be walked more than once. An empty list returns
	// false and leaves both buffers untouched.
	bool GetFirstKey(char* key, char* value) override
	{
		m_next = 0;
		return GetNextKey(key, value);
	}
	bool GetNextKey(char* key, char* value) override
	{
		if (m_next >= m_pairs.size())
			return false;
		std::strcpy(key, m_pairs[m_next].first.c_str());
		std::strcpy(value, m_pairs[m_next].second.c_str());
		++m_next;
		return true;
	}

private:
	std::vector<std::pair<std::string, std::string>> m_pairs;
	size_t m_next = 0;
};

class EntityOps : public ::testing::Test
{
protected:
	// Runs after failed tests too, so entities from one test cannot show up in the next one's
	// counts.
	void TearDown() override { g_EntityList.ReleaseAllEntities(); }
};
} // namespace

TEST_F(EntityOps, AYawAloneKeepsPitchAndRollAndNegativeYawsLookUpOrDown)
{
	const struct
	{
		const char* value;
		// Every case starts from (10, 0, 0). "90" and "0" replace only the yaw, so the pitch of 10
		// survives; "-1" and "-2" replace the whole angle, and since a negative pitch looks up,
		// -90 is straight up and 90 straight down.
		QAngle angles;
	} cases[] = {{"90", QAngle(10, 90, 0)}, {"0", QAngle(10, 0, 0)}, {"-1", QAngle(-90, 0, 0)}, {"-2", QAngle(90, 0, 0)}};
	for (const auto& c : cases)
	{
		CKeyed* entity = new CKeyed;
		entity->SetLocalAngles(QAngle(10, 0, 0));
		EXPECT_TRUE(entity->KeyValue("angle", c.value));
		EXPECT_EQ(entity->GetAbsAngles(), c.angles) << c.value;
	}
}

TEST_F(EntityOps, MapKeysSetColourBoundsEffectsAndPlaceAndAHashEndsTheKey)
{
	CKeyed* entity = new CKeyed;
	// All four components start different from what the keys will set, so a key that was skipped
	// shows in the comparison.
	entity->SetRenderColor(9, 9, 9, 200);
	// "renderamt#2" has to act as "renderamt": everything from the hash on is dropped before the
	// name is matched.
	CPairs pairs({{"rendercolor", "1 2 3"}, {"renderamt#2", "128"}, {"mins", "-1 -2 -3"}, {"maxs", "4 5 6"},
				  {"disableshadows", "1"}, {"disablereceiveshadows", "0"}, {"nodamageforces", "1"},
				  {"origin", "10 20 30"}, {"angles", "0 45 0"}, {"targetname", "ignored"}});
	entity->ParseMapData(pairs);
	EXPECT_EQ(entity->GetRenderColor(), (color32{1, 2, 3, 128}));
	EXPECT_EQ(entity->CollisionProp()->m_vecMins, Vector(-1, -2, -3));
	EXPECT_EQ(entity->CollisionProp()->m_vecMaxs, Vector(4, 5, 6));
	// The box measures (4+1, 5+2, 6+3) = (5, 7, 9), so half its diagonal is about 6.22.
	EXPECT_FLOAT_EQ(entity->CollisionProp()->BoundingRadius(), 0.5f * Vector(5, 7, 9).Length())
		<< "the bounds' radius follows the keys";
	// Compared for equality, not by bit: "disableshadows" 1 must set its flag while
	// "disablereceiveshadows" 0 must add none.
	EXPECT_EQ(entity->GetEffects(), EFFECTF_NOSHADOW);
	EXPECT_TRUE(entity->IsEFlagSet(EFLAG_NO_DAMAGE_FORCES));
	EXPECT_EQ(entity->GetAbsOrigin(), Vector(10, 20, 30));
	EXPECT_EQ(entity->GetAbsAngles(), QAngle(0, 45, 0));
	EXPECT_FALSE(entity->KeyValue("targetname", "x")) << "not the client's to handle";
	// A float goes through the same key handling as text, so 7.0 ends up as alpha 7.
	EXPECT_TRUE(entity->KeyValueFloat("renderamt", 7.0f));
	EXPECT_EQ(entity->GetRenderColor().a, 7);
}

TEST_F(EntityOps, InvertedSettingsStaticBitAndDebris)
{
	CKeyed* entity = new CKeyed;
	// The flag has the opposite sense of the getter: an entity with no flag set blocks sight.
	EXPECT_TRUE(entity->BlocksLOS());
	entity->SetBlocksLOS(false);
	EXPECT_TRUE(entity->IsEFlagSet(EFLAG_DONTBLOCKLOS));
	EXPECT_FALSE(entity->BlocksLOS());
	entity->SetAIWalkable(false);
	EXPECT_TRUE(entity->IsEFlagSet(EFLAG_DONTWALKON));
	entity->SetAIWalkable(true);
	EXPECT_TRUE(entity->IsAIWalkable());

	entity->SetMoveType(MOVETYPE_VPHYSICS);
	// The bit is worked out from the move type at the time of this call, so it is called again
	// after each change of type.
	entity->UpdateStaticBit();
	EXPECT_TRUE(entity->IsEFlagSet(EFLAG_NO_GAME_PHYSICS_SIMULATION));
	entity->SetMoveType(MOVETYPE_FLY);
	entity->UpdateStaticBit();
	EXPECT_FALSE(entity->IsEFlagSet(EFLAG_NO_GAME_PHYSICS_SIMULATION));

	EXPECT_FALSE(entity->ShouldCollide(1, 0x2000000)) << "debris against a mask without debris";
	EXPECT_TRUE(entity->ShouldCollide(1, 0x4000000));
	// Group 0 collides even with an empty mask, so the debris bit matters to group 1 and not to
	// group 0.
	EXPECT_TRUE(entity->ShouldCollide(0, 0));

	// A line-of-sight trace passes what does not block sight; a plain trace does not.
	entity->CollisionProp()->m_Solid = SHAPE_BBOX;
	CTraceFilterLOS los(nullptr, nullptr, 0);
	// Depends on SetBlocksLOS(false) from the start of the test still being in force.
	EXPECT_FALSE(los.ShouldHitEntity(entity, 0x2000000));
	entity->SetBlocksLOS(true);
	CTraceFilterSimple simple(nullptr, 0);
	// Once the entity blocks sight, the two filters must agree; comparing them avoids fixing what
	// the plain answer is.
	EXPECT_EQ(los.ShouldHitEntity(entity, 0x2000000), simple.ShouldHitEntity(entity, 0x2000000));

	// A debris trace asks each entity too: without debris in the mask it passes through.
	CTraceFilterSimple debris(nullptr, 1);
	EXPECT_FALSE(debris.ShouldHitEntity(entity, 0x2000000));
	// 0x6000000 is 0x2000000 and 0x4000000 together: the mask refused just above with the debris
	// bit added.
	EXPECT_TRUE(debris.ShouldHitEntity(entity, 0x6000000));
}

namespace
{
// The engine's own fades at fixed values.
class CFadingRender final : public IModelRender
{
public:
	int DrawModel(const ModelDrawInfo&) override { return 0; }
	unsigned char ComputeViewScreenFade(const Vector& centre, float radius, float scale) override
	{
		lastCentre = centre;
		lastRadius = radius;
		lastScale = scale;
		return view;
	}
	unsigned char ComputeLevelScreenFade(const Vector&, float, float) override { return level; }
	unsigned short CreateInstance(IClientRenderable*) override { return 0xFFFF; }
	void DestroyInstance(unsigned short) override {}
	bool ChangeInstance(unsigned short, IClientRenderable*) override { return false; }
	void AddDecal(unsigned short, const Ray&, const Vector&, int, int) override {}
	void RemoveAllDecals(unsigned short) override {}
	// 255 is the largest value the type holds, so at the default neither fade can pull the minimum
	// down.
	unsigned char view = 255, level = 255;
	Vector lastCentre;
	float lastRadius = 0.0f, lastScale = 0.0f;
};

// Drawn from a box of its own, wider than its collision box.
class CWideDrawn final : public C_BaseEntity
{
public:
	CWideDrawn() { InitializeAsClientEntity(nullptr, 0); }
	void GetRenderBounds(Vector& mins, Vector& maxs) override
	{
		// The size is (60, 80, 0) with diagonal 100, giving a radius of 50, and the box is centred
		// on the origin.
		mins = Vector(-30, -40, 0);
		maxs = Vector(30, 40, 0);
	}
};
} // namespace

TEST_F(EntityOps, TheFadeIsTheLeastOfTheDistanceAndTheEngineFades)
{
	CKeyed* entity = new CKeyed;
	entity->SetAbsOrigin(Vector(800, 0, 0));
	SetMainViewOrigin(Vector(0, 0, 0));
	// The distance is passed squared. The expected value comes from the same helper, so the test
	// pins how the fades combine and not the curve itself.
	const int distance = DistanceFadeAlpha(-1, 1000, 800.0f * 800.0f);
	CFadingRender fading;
	IModelRender* saved = modelrender;
	// The global now points at a local object, so it must be restored before the test returns.
	// EXPECT macros carry on after a failure; an ASSERT here could leave the pointer dangling.
	modelrender = &fading;
	const struct
	{
		unsigned char view, level;
		int alpha;
	} cases[] = {{255, 255, distance}, {40, 255, 40}, {255, 30, 30}, {20, 10, 10}};
	for (const auto& c : cases)
	{
		fading.view = c.view;
		fading.level = c.level;
		EXPECT_EQ(ComputeFadeAlpha(entity, -1, 1000, 0.5f), c.alpha) << int(c.view) << " " << int(c.level);
	}
	EXPECT_FLOAT_EQ(fading.lastScale, 0.5f) << "the fade scale reaches the engine";

	// The distance is the box's middle's, not the origin's: a box 800 units out from an origin at the eye.
	fading.view = fading.level = 255;
	CKeyed* offset = new CKeyed;
	// The middle is x = (790 + 810) / 2 = 800, the same distance as the first entity, while the
	// origin itself is at distance 0.
	offset->CollisionProp()->SetCollisionBounds(Vector(790, -10, -10), Vector(810, 10, 10));
	EXPECT_EQ(ComputeFadeAlpha(offset, -1, 1000, 0.5f), distance);

	// The engine's fades take the render box's half diagonal about the render origin.
	CWideDrawn* wide = new CWideDrawn;
	wide->SetAbsOrigin(Vector(100, 0, 0));
	ComputeFadeAlpha(wide, -1, 1000, 0.5f);
	EXPECT_FLOAT_EQ(fading.lastRadius, 50.0f);
	EXPECT_EQ(fading.lastCentre, Vector(100, 0, 0));
	modelrender = saved;
}

namespace
{
// One pair of numbers picks both the ratio and the kind: a maximum above 50 makes the entity an
// NPC.
class CWounded final : public C_BaseEntity
{
public:
	CWounded(int health, int maximum) : m_health(health), m_maximum(maximum) { InitializeAsClientEntity(nullptr, 0); }
	int GetHealth() const override { return m_health; }
	int GetMaxHealth() const override { return m_maximum; }
	bool IsNPC() const override { return m_maximum > 50; }

private:
	int m_health, m_maximum;
};
} // namespace

TEST_F(EntityOps, TheHealthRatioStaysWithinZeroAndOneAndOnlyNPCsAnswerAsOne)
{
	const struct
	{
		int health, maximum;
		// 150/100 is cut to 1, -10/100 is raised to 0, and a maximum of 0 with health left gives 1
		// instead of a division error.
		float ratio;
	} cases[] = {{50, 100, 0.5f}, {150, 100, 1.0f}, {-10, 100, 0.0f}, {5, 0, 1.0f}};
	for (const auto& c : cases)
	{
		CWounded* entity = new CWounded(c.health, c.maximum);
		EXPECT_FLOAT_EQ(entity->GetHealthRatio(), c.ratio) << c.health << "/" << c.maximum;
		EXPECT_EQ(entity->AsNPC(), c.maximum > 50 ? entity : nullptr);
	}
	CKeyed* plain = new CKeyed;
	EXPECT_FLOAT_EQ(plain->GetHealthRatio(), 0.0f) << "a plain entity has 0 of 1";
	EXPECT_FALSE(plain->IsBuoyant());
}

TEST_F(EntityOps, RemovingAnEntityWithHealthLeftWarnsAtDeveloperLevelTwo)
{
	const int level = GetDeveloperLevel();
	SetDeveloperLevel(2);
	qv::LogCapture log;
	// Counted before the entity exists, so an equal count afterwards shows that SUB_Remove took it
	// off the list at once. The entity is not touched after that call.
	const int before = g_EntityList.CountEntities(true);
	CKeyed* entity = new CKeyed;
	entity->m_nHealth = 5;
	entity->SUB_Remove();
	// Restored before the checks, so a failing one cannot leave the raised level to later tests.
	SetDeveloperLevel(level);
	EXPECT_EQ(g_EntityList.CountEntities(true), before);
	EXPECT_TRUE(log.Contains("SUB_Remove called on entity with health > 0"));
}

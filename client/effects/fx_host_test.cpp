// The spark, blood and smoke effects under the host: what each makes, read from
// the particle manager and the host's record of what the client draws.
#include <gtest/gtest.h>

#include <algorithm>
#include <cmath>
#include <memory>
#include <set>
#include <string>
#include <vector>

#include "brodel1/convar/convar.h"
#include "client/effects/clienteffectdispatch.h"
#include "client/effects/fx_blood.h"
#include "client/effects/fx_explosion.h"
#include "client/effects/fx_line.h"
#include "client/effects/fx_smoke.h"
#include "client/effects/fx_sparks.h"
#include "client/effects/meshbuilder.h"
#include "client/effects/particles_simple.h"
#include "client/effects/particles_test_util.h"
#include "client/effects/smoke_fog_overlay.h"
#include "client/entry/c_baseentity.h"
#include "client/entry/client_host_test_util.h"
#include "client/entry/client_util.h"
#include "client/entry/engine_interfaces.h"
#include "platform/engine/engine_client.h"
#include "platform/engine/material_system.h"
#include "platform/host/host_client_services.h"
#include "platform/host/host_materials.h"
#include "platform/host/qvhost.h"
#include "client/view/viewrender_state.h"

extern ConVar tracer_extra;

namespace
{
class FxTest : public ::testing::Test
{
protected:
	void SetUp() override
	{
		m_level.reset(new ClientLevel("office1"));
		ASSERT_TRUE(m_level->Started());
	}
	void TearDown() override { m_level.reset(); }
	std::unique_ptr<ClientLevel> m_level;
};

// Draws one streak into a fresh lock; the vertices written.
std::vector<Vector> Streak(const Vector& start, const Vector& delta, float width)
{
	CHostMaterialSystem& host = ClientTestHost().Materials();
	host.BeginFrame(1);
	CMeshBuilder builder;
	builder.Begin(materials->DynamicMeshFor(true), MATERIAL_QUADS, 1);
	const float white[4] = {1, 1, 1, 1};
	FX_DrawTrailSegment(builder, start, delta, width, white, 0.0f, 1.0f);
	const int count = builder.VertexCount();
	builder.End(false, true);
	std::vector<Vector> vertices;
	if (count && !host.Draws().empty())
		for (const HostDrawVertex& v : host.Draws().back().vertices)
			vertices.push_back(v.position);
	return vertices;
}
} // namespace

TEST_F(FxTest, BloodTakesItsColourFromTheIndexAndMakesOnlyWhatItsFlagsAsk)
{
	unsigned char r, g, b;
	struct Colour
	{
		int index;
		unsigned char r, g, b;
	} colours[] = {{247, 64, 0, 0}, {195, 195, 195, 0}, {20, 20, 20, 20}, {7, 255, 0, 255}, {0, 255, 0, 255}};
	for (const Colour& c : colours)
	{
		GetBloodColor(c.index, r, g, b);
		EXPECT_EQ(r, c.r) << c.index;
		EXPECT_EQ(g, c.g) << c.index;
		EXPECT_EQ(b, c.b) << c.index;
	}

	struct Row
	{
		int flags;
		size_t drops, gore, puff;
	} rows[] = {{0, 0, 0, 0}, {4, 0, 0, 6}, {2, 0, 6, 0}, {1, 38, 0, 0}, {7, 38, 6, 6}};
	for (const Row& row : rows)
	{
		ClearParticles();
		FX_BloodSpray(Vector(0, 0, 64), Vector(1, 0, 0), 8.0f, 64, 0, 0, row.flags);
		EXPECT_EQ(EffectParticles("blooddrops").particles.size(), row.drops) << row.flags;
		const Found gore = EffectParticles("bloodgore");
		EXPECT_EQ(CountOf(gore, "effects/blood_gore"), row.gore) << row.flags;
		EXPECT_EQ(CountOf(gore, "effects/blood_puff"), row.puff) << row.flags;
	}
	ClearParticles();
}

TEST_F(FxTest, ABloodImpactByNameInAnyCaseSpraysItsCoreGoreAndDrops)
{
	CEffectData data;
	data.m_vOrigin = Vector(0, 0, 64);
	data.m_vNormal = Vector(-1, 0, 0);
	data.m_flScale = 4.0f;
	data.m_nColor = 247;
	for (const char* name : {"BloodImpact", "bloodimpact", "BLOODIMPACT"})
	{
		ClearParticles();
		DispatchEffectToCallback(name, data);
		const Found gore = EffectParticles("bloodgore");
		EXPECT_EQ(CountOf(gore, "effects/blood_core"), 1u) << name;
		EXPECT_EQ(CountOf(gore, "effects/blood_gore"), 4u) << name;
		EXPECT_EQ(EffectParticles("blooddrops").particles.size(), 8u) << name;
	}
	ClearParticles();
}

TEST_F(FxTest, BloodSprayingStraightUpSpreadsAcrossTheFloor)
{
	// The puff's particles start a scale out along the normal and up to a scale across it.
	FX_BloodSpray(Vector(0, 0, 0), Vector(0, 0, 1), 10.0f, 64, 0, 0, FX_BLOODSPRAY_CLOUD);
	const Found puff = EffectParticles("bloodgore");
	ASSERT_EQ(puff.particles.size(), 6u);
	float spread = 0.0f;
	for (const Particle* p : puff.particles)
	{
		EXPECT_NEAR(p->m_Pos.z, 10.0f, 1e-3f);
		spread = std::max(spread, std::max(std::fabs(p->m_Pos.x), std::fabs(p->m_Pos.y)));
	}
	EXPECT_GT(spread, 1.0f) << "across the surface, not only along the normal";
	ClearParticles();

	// On a surface leaning 45 degrees the two directions across it are as long as the lean's sine:
	// the puff spreads at most 0.71 of its scale each way.
	const float lean = std::sqrt(0.5f);
	const Vector normal(lean, 0.0f, lean);
	for (int i = 0; i < 8; ++i)
		FX_BloodSpray(Vector(0, 0, 0), normal, 10.0f, 64, 0, 0, FX_BLOODSPRAY_CLOUD);
	const Found leaning = EffectParticles("bloodgore");
	ASSERT_EQ(leaning.particles.size(), 48u);
	for (const Particle* p : leaning.particles)
	{
		const Vector offset = p->m_Pos - normal * 10.0f;
		EXPECT_LE(std::fabs(offset.y), 10.0f * lean + 1e-3f);
		EXPECT_NEAR(DotProduct(offset, normal), 0.0f, 1e-3f) << "across the surface";
	}
	ClearParticles();

	// Straight down the two directions across are nothing: the puff sits on the normal alone.
	FX_BloodSpray(Vector(0, 0, 0), Vector(0, 0, -1), 10.0f, 64, 0, 0, FX_BLOODSPRAY_CLOUD);
	const Found down = EffectParticles("bloodgore");
	ASSERT_EQ(down.particles.size(), 6u);
	for (const Particle* p : down.particles)
		EXPECT_EQ(p->m_Pos, Vector(0, 0, -10));
	ClearParticles();
}

TEST_F(FxTest, SparksOfMagnitudeZeroMakeNoStreaksAndAnUnnamedMaterialIsTheSpark)
{
	FX_ElectricSpark(Vector(0, 0, 64), 0, 1, nullptr);
	FX_Sparks(Vector(0, 0, 64), 0, 1, Vector(0, 0, 1), 2.0f, 64.0f, 128.0f);
	EXPECT_TRUE(EffectParticles("FX_ElectricSpark 1").particles.empty());
	EXPECT_TRUE(EffectParticles("FX_ElectricSpark 2").particles.empty());
	EXPECT_TRUE(EffectParticles("FX_Sparks 1").particles.empty());

	FX_Sparks(Vector(0, 0, 64), 1, 1, Vector(0, 0, 1), 2.0f, 64.0f, 128.0f);
	const Found sparks = EffectParticles("FX_Sparks 1");
	ASSERT_FALSE(sparks.particles.empty());
	EXPECT_EQ(CountOf(sparks, "effects/spark"), sparks.particles.size());
	ClearParticles();

	// A named material is the main sparks' alone; the fine ones stay the plain spark.
	FX_Sparks(Vector(0, 0, 64), 1, 1, Vector(0, 0, 1), 2.0f, 64.0f, 128.0f, "effects/blueflare1");
	const Found blue = EffectParticles("FX_Sparks 1");
	ASSERT_FALSE(blue.particles.empty());
	EXPECT_EQ(CountOf(blue, "effects/blueflare1"), blue.particles.size());
	const Found fine = EffectParticles("FX_ElectricSpark 2");
	ASSERT_FALSE(fine.particles.empty());
	EXPECT_EQ(CountOf(fine, "effects/spark"), fine.particles.size());
	ClearParticles();
}

TEST_F(FxTest, AStreakIsCutAtTheCameraPlaneAndNeedsLengthToShow)
{
	// View space: ahead is -z. A streak 10 long, half a unit wide, 50 ahead.
	const std::vector<Vector> ahead = Streak(Vector(0, 0, -50), Vector(10, 0, 0), 1.0f);
	EXPECT_EQ(ahead.size(), 4u);
	EXPECT_TRUE(Streak(Vector(0, 0, -50), Vector(0, 0, 0), 1.0f).empty()) << "no velocity, no streak";
	EXPECT_TRUE(Streak(Vector(0, 0, 10), Vector(5, 0, 10), 1.0f).empty()) << "wholly behind the eye";
	// From 10 behind to 10 ahead: the part behind the eye is cut away.
	CHostMaterialSystem& host = ClientTestHost().Materials();
	host.BeginFrame(1);
	CMeshBuilder builder;
	builder.Begin(materials->DynamicMeshFor(true), MATERIAL_QUADS, 1);
	const float white[4] = {1, 1, 1, 1};
	FX_DrawTrailSegment(builder, Vector(1, 0, 10), Vector(0, 0, -20), 1.0f, white, 0.0f, 1.0f);
	EXPECT_EQ(builder.VertexCount(), 4);
	builder.End(false, false);
}

TEST_F(FxTest, ThePuffsAndTheSmokeEffectKeepTheirRows)
{
	FX_Smoke(Vector(0, 0, 0), QAngle(-90, 0, 0), 1.0f, 0, nullptr, -1);
	EXPECT_TRUE(EffectParticles("FX_Smoke").particles.empty()) << "count 0, no puffs";
	FX_Smoke(Vector(0, 0, 0), QAngle(-90, 0, 0), 1.0f, 30, nullptr, -1);
	const Found puffs = EffectParticles("FX_Smoke");
	ASSERT_EQ(puffs.particles.size(), 30u);
	for (const Particle* p : puffs.particles)
	{
		const SimpleParticle* puff = static_cast<const SimpleParticle*>(p);
		EXPECT_GE(puff->m_uchStartAlpha, 10);
		EXPECT_LE(puff->m_uchStartAlpha, 25);
		EXPECT_GE(puff->m_uchColor[0], 64);
		EXPECT_LE(puff->m_uchColor[0], 164);
	}
	ClearParticles();

	// "Smoke" on no entity stays at its effect's origin and puffs along its angles.
	CEffectData data;
	data.m_vOrigin = Vector(10, 20, 30);
	data.m_vAngles = QAngle(0, 90, 0);
	DispatchEffectToCallback("smoke", data);
	// The puffs above may still be listed until the manager's next pass: the effect's are the opaque ones.
	int opaque = 0;
	for (const Particle* p : EffectParticles("FX_Smoke").particles)
	{
		const SimpleParticle* puff = static_cast<const SimpleParticle*>(p);
		if (puff->m_uchStartAlpha != 255)
			continue;
		++opaque;
		EXPECT_EQ(puff->m_Pos, Vector(10, 20, 30));
		EXPECT_GT(puff->m_vecVelocity.y, 100.0f) << "along +y";
	}
	EXPECT_GE(opaque, 1);
	EXPECT_LE(opaque, 2) << "one or two a batch";
	ClearParticles();
}

namespace
{
// A chimney whose attachment 1 stands at the world's origin; it has no other.
class CChimney final : public C_BaseEntity
{
public:
	bool GetAttachment(int number, Vector& origin, QAngle& angles) override
	{
		if (number != 1)
			return false;
		origin = Vector(0, 0, 0);
		angles = QAngle(0, 0, 0);
		return true;
	}
};

// The "Smoke" effect's own puffs (opaque at birth) whose x lies on that side of 250.
int SmokePuffs(bool farSide)
{
	int count = 0;
	for (const Particle* p : EffectParticles("FX_Smoke").particles)
		if (static_cast<const SimpleParticle*>(p)->m_uchStartAlpha == 255 && (p->m_Pos.x > 250.0f) == farSide)
			++count;
	return count;
}
} // namespace

TEST_F(FxTest, SmokeFollowsTheAttachmentAndOnceTheEntityIsGoneComesFromTheLastSortOrigin)
{
	// A first frame sets the client's clock to this level's.
	ClientTestHost().RunTicks(1);
	ClearParticles();
	// The effect's origin grows the emitter's first bounds and so becomes its sort origin; the
	// chimney's attachment lies within those bounds: the batch starts there, the sort origin stays.
	CChimney* chimney = new CChimney;
	ASSERT_TRUE(chimney->InitializeAsClientEntity(nullptr, 0));
	CEffectData data;
	data.m_vOrigin = Vector(500, 0, 0);
	data.m_vAngles = QAngle(-90, 0, 0);
	data.m_nEntIndex = chimney->GetRefEHandle().GetEntryIndex();
	data.m_nAttachmentIndex = 1;
	DispatchEffectToCallback("Smoke", data);
	const int first = SmokePuffs(false);
	EXPECT_GE(first, 1) << "the first batch at the attachment";
	EXPECT_EQ(SmokePuffs(true), 0);
	for (const Particle* p : EffectParticles("FX_Smoke").particles)
		EXPECT_EQ(p->m_Pos, Vector(0, 0, 0));

	// The chimney goes: the later batches come from the sort origin, not from where it stood.
	chimney->Release();
	ClientTestHost().RunTicks(10);
	EXPECT_GE(SmokePuffs(true), 1) << "batches from the effect's origin";
	EXPECT_EQ(SmokePuffs(false), first) << "none more where the chimney stood";
	ClearParticles();
}

namespace
{
// The materials the client drew over that many ticks of the running level.
std::set<std::string> MaterialsDrawnOver(int ticks)
{
	std::set<std::string> drawn;
	for (int tick = 0; tick < ticks; ++tick)
	{
		ClientTestHost().RunTicks(1);
		for (const HostMeshDraw& draw : ClientTestHost().Materials().Draws())
			drawn.insert(draw.material);
	}
	return drawn;
}
} // namespace

// The map's timer has blood sprayed by name every second and its spark box sparks
// about as often: both reach the client from the server and are drawn.
TEST(FxFromTheServer, BloodAndSparksTheServerSendsAreDrawn)
{
	ClientLevel level("sparks_demo");
	ASSERT_TRUE(level.Started());
	const std::set<std::string> drawn = MaterialsDrawnOver(150);
	for (const char* material : {"effects/blood_drop", "effects/blood_gore", "effects/blood_puff", "effects/spark"})
		EXPECT_EQ(drawn.count(material), 1u) << material;
}

// With any violence setting at 0 the same level sprays no blood, by name or by bullet; the sparks stay.
TEST(FxFromTheServer, ReducedViolenceHoldsTheBloodBackButNotTheSparks)
{
	// The console variables are the host's: start it before reading one.
	ClientTestHost();
	ConVar* gibs = cvar->FindVar("violence_agibs");
	ASSERT_NE(gibs, nullptr);
	const std::string saved = gibs->GetString();
	gibs->SetValueString("0");
	ClientLevel level("sparks_demo");
	ASSERT_TRUE(level.Started());
	const std::set<std::string> drawn = MaterialsDrawnOver(150);
	CEffectData data;
	data.m_vOrigin = Vector(0, 0, 64);
	data.m_vNormal = Vector(-1, 0, 0);
	data.m_flScale = 4.0f;
	data.m_nColor = 247;
	DispatchEffectToCallback("BloodImpact", data);
	const size_t gore = EffectParticles("bloodgore").particles.size();
	gibs->SetValueString(saved.c_str());
	for (const char* material : {"effects/blood_drop", "effects/blood_gore", "effects/blood_puff"})
		EXPECT_EQ(drawn.count(material), 0u) << material;
	EXPECT_EQ(drawn.count("effects/spark"), 1u);
	EXPECT_EQ(gore, 0u) << "a bullet's blood is held back as well";
}

// --- lines and quads -------------------------------------------------------------------------------

namespace
{
// One draw of the effect at the eye looking along +x; the vertices it drew.
std::vector<HostDrawVertex> DrawOnce(CClientSideEffect& effect, double frameTime, const Vector& eye = Vector(0, 0, 0))
{
	CHostMaterialSystem& host = ClientTestHost().Materials();
	host.BeginFrame(1);
	BeginCurrentView(VIEW_ID_MAIN, eye, QAngle(0, 0, 0));
	effect.Draw(frameTime);
	EndCurrentView();
	return host.Draws().empty() ? std::vector<HostDrawVertex>() : host.Draws().back().vertices;
}

float FarthestAlongX(const std::vector<HostDrawVertex>& vertices)
{
	float far = -1e9f;
	for (const HostDrawVertex& v : vertices)
		far = std::max(far, v.position.x);
	return far;
}
} // namespace

TEST_F(FxTest, ATracerRunsFromItsStartAndNeverPastItsClipLength)
{
	struct Row
	{
		const char* what;
		float velocity, length, clip, after; // after: seconds drawn
		bool drawn;
		float head; // the farthest point along the line
	} rows[] = {
		{"not yet its length out", 100.0f, 64.0f, 0.0f, 0.25f, true, 25.0f},
		{"clipped at 20", 100.0f, 64.0f, 20.0f, 0.5f, true, 20.0f},
		{"standing still", 0.0f, 64.0f, 0.0f, 0.5f, false, 0.0f},
	};
	for (const Row& row : rows)
	{
		CFXDiscreetLine line("Line", Vector(0, 100, 0), Vector(1, 0, 0), row.velocity, row.length, row.clip, 1.0f,
							 5.0f, "effects/spark");
		const std::vector<HostDrawVertex> drawn = DrawOnce(line, row.after, Vector(0, 0, 0));
		EXPECT_EQ(!drawn.empty(), row.drawn) << row.what;
		if (row.drawn && !drawn.empty())
		{
			EXPECT_NEAR(FarthestAlongX(drawn), row.head, 1e-3f) << row.what;
			float near = 1e9f;
			for (const HostDrawVertex& v : drawn)
				near = std::min(near, v.position.x);
			EXPECT_NEAR(near, 0.0f, 1e-3f) << row.what << ": the tail is still at the start";
		}
	}
}

TEST_F(FxTest, AFarTracerIsWidenedToHalfAPixelAndDimmedToAQuarterAtMost)
{
	// 4000 units ahead a 1-unit tracer is far under half a pixel.
	CFXDiscreetLine far("Line", Vector(4000, -50, 0), Vector(0, 1, 0), 1000.0f, 100.0f, 0.0f, 1.0f, 5.0f,
						"effects/spark");
	const std::vector<HostDrawVertex> drawn = DrawOnce(far, 0.1);
	ASSERT_EQ(drawn.size(), 8u) << "the core and its glow";
	const float halfScreen = static_cast<float>(ScreenWidth()) * 0.5f;
	EXPECT_NEAR(std::fabs(drawn[1].position.z - drawn[0].position.z) / 2.0f, 0.5f * 4000.0f / halfScreen, 1e-2f);
	// Dimmed by how far under half a pixel it is, never below a quarter grey.
	const float pixels = 1.0f / 4000.0f * halfScreen;
	const float k = std::min(std::max((pixels - 0.25f) * 0.4f + 0.3f, 0.25f), 1.0f);
	ASSERT_LT(pixels, 0.5f);
	EXPECT_EQ(drawn[0].color[0], static_cast<int>(k * 255.0f));
	EXPECT_GE(drawn[0].color[0], 63);
	EXPECT_EQ(drawn[4].color[0], static_cast<int>(k * 64.0f)) << "its glow a quarter of that";

	// A tail behind the view plane projects to a negative width: dimmed to a quarter, its
	// half-width 0.5 x depth / (half the screen) across (a shot from behind the player).
	CFXDiscreetLine behind("Line", Vector(-300, -50, 0), Vector(0, 1, 0), 1000.0f, 100.0f, 0.0f, 1.0f, 5.0f,
						   "effects/spark");
	const std::vector<HostDrawVertex> back = DrawOnce(behind, 0.1);
	ASSERT_EQ(back.size(), 8u);
	EXPECT_EQ(back[0].color[0], static_cast<int>(0.25f * 255.0f));
	EXPECT_EQ(back[4].color[0], static_cast<int>(0.25f * 64.0f));
	EXPECT_NEAR(std::fabs(back[1].position.z - back[0].position.z) / 2.0f, 0.5f * 300.0f / halfScreen, 1e-2f);

	// Without the extra, one white quad of its own width.
	tracer_extra.SetValueInt(0);
	CFXDiscreetLine plain("Line", Vector(4000, -50, 0), Vector(0, 1, 0), 1000.0f, 100.0f, 0.0f, 1.0f, 5.0f,
						  "effects/spark");
	const std::vector<HostDrawVertex> one = DrawOnce(plain, 0.1);
	tracer_extra.SetValueInt(1);
	ASSERT_EQ(one.size(), 4u);
	EXPECT_EQ(one[0].color[0], 255);
	EXPECT_NEAR(std::fabs(one[1].position.z - one[0].position.z) / 2.0f, 1.0f, 1e-3f);
}

TEST_F(FxTest, AQuadTurnsAQuarterASecondAndKeepsItsYawInOneTurn)
{
	FXQuadData data;
	data.m_vecOrigin = Vector(100, 0, 0);
	data.m_vecNormal = Vector(-1, 0, 0);
	data.m_flStartScale = data.m_flEndScale = 10.0f;
	data.m_flDieTime = 100.0f;
	data.m_flDeltaYaw = 90.0f;
	CFXQuad quad(data);
	for (int step = 1; step <= 20; ++step)
	{
		DrawOnce(quad, 0.25);
		EXPECT_GE(quad.m_FXData.m_flYaw, 0.0f) << step;
		EXPECT_LT(quad.m_FXData.m_flYaw, 360.0f) << step;
		if (step % 4 == 0)
		{
			EXPECT_NEAR(quad.m_FXData.m_flYaw, std::fmod(90.0f * static_cast<float>(step / 4), 360.0f), 0.01f) << step;
		}
	}
	EXPECT_TRUE(quad.IsActive());
}

TEST_F(FxTest, AFadingLineFadesOverAtMostAQuarterAtEachEnd)
{
	struct Row
	{
		float fade, a, b; // where the full colour starts and ends along a 100-unit line
	} rows[] = {{10.0f, 10.0f, 90.0f}, {1000.0f, 25.0f, 75.0f}, {-5.0f, 0.0f, 100.0f}};
	for (const Row& row : rows)
	{
		CHostMaterialSystem& host = ClientTestHost().Materials();
		host.BeginFrame(1);
		BeginCurrentView(VIEW_ID_MAIN, Vector(0, -100, 0), QAngle(0, 90, 0));
		FX_DrawLineFade(Vector(0, 0, 0), Vector(100, 0, 0), 2.0f, nullptr, 255, 255, 255, 255, row.fade);
		EndCurrentView();
		ASSERT_FALSE(host.Draws().empty());
		const std::vector<HostDrawVertex>& v = host.Draws().back().vertices;
		ASSERT_EQ(v.size(), 8u);
		EXPECT_NEAR(v[1].position.x, row.a, 1e-3f) << row.fade;
		EXPECT_NEAR(v[4].position.x, row.b, 1e-3f) << row.fade;
		EXPECT_EQ(v[0].color[3], 0) << "the ends are clear";
		EXPECT_EQ(v[7].color[3], 0);
		EXPECT_EQ(v[1].color[3], 255);
	}
}

// Six shaded faces, each drawn with its outside toward the viewer, until its life is used up.
TEST_F(FxTest, ACubeShadesEachFaceAndGoesWhenItsLifeIsSpent)
{
	const Vector centre(100, 0, 0);
	FX_Cube cube(centre - Vector(4, 4, 4), centre + Vector(4, 4, 4), Vector(1, 1, 1), 0.15f, "effects/spark");
	CHostMaterialSystem& host = ClientTestHost().Materials();
	host.BeginFrame(1);
	BeginCurrentView(VIEW_ID_MAIN, Vector(0, 0, 0), QAngle(0, 0, 0));
	cube.Draw(0.1);
	EndCurrentView();
	ASSERT_EQ(host.Draws().size(), 6u);
	std::set<int> shades;
	for (const HostMeshDraw& face : host.Draws())
	{
		ASSERT_EQ(face.primitive, MATERIAL_TRIANGLE_STRIP);
		ASSERT_EQ(face.vertices.size(), 4u);
		const Vector& a = face.vertices[0].position;
		const Vector& b = face.vertices[1].position;
		const Vector& c = face.vertices[2].position;
		const Vector facing = CrossProduct(b - a, c - a);
		const Vector middle = (a + face.vertices[3].position) * 0.5f;
		EXPECT_GT(DotProduct(facing, middle - centre), 0.0f) << "the first triangle faces out";
		shades.insert(face.vertices[0].color[0]);
	}
	EXPECT_EQ(shades.size(), 6u) << "a light from one side gives every face its own shade";
	EXPECT_TRUE(cube.IsActive());
	cube.Draw(0.1);
	EXPECT_FALSE(cube.IsActive());
}

TEST_F(FxTest, AStaticLineFlippedBothWaysMapsAsFlippedAcross)
{
	auto uvs = [](unsigned int flags)
	{
		CFXStaticLine line("StaticLine", Vector(100, -10, 0), Vector(100, 10, 0), 2.0f, 1.0f, "effects/spark", flags);
		std::vector<std::pair<float, float>> out;
		for (const HostDrawVertex& v : DrawOnce(line, 0.1))
			out.emplace_back(v.u, v.v);
		return out;
	};
	const std::vector<std::pair<float, float>> plain = {{1, 1}, {0, 1}, {0, 0}, {1, 0}};
	const std::vector<std::pair<float, float>> across = {{0, 1}, {1, 1}, {1, 0}, {0, 0}};
	EXPECT_EQ(uvs(0), plain);
	EXPECT_EQ(uvs(FXSTATICLINE_FLIP_HORIZONTAL), across);
	EXPECT_EQ(uvs(FXSTATICLINE_FLIP_HORIZONTAL | FXSTATICLINE_FLIP_VERTICAL), across);
	EXPECT_EQ(uvs(FXSTATICLINE_FLIP_VERTICAL), (std::vector<std::pair<float, float>>{{0, 0}, {1, 0}, {1, 1}, {0, 1}}));
}

// The glow of an electric spark shows only where the view sees its spot.
TEST_F(FxTest, AGlowNeverSeenGoesAfterATenthOfASecondAndOneSeenShows)
{
	CHostMaterialSystem& host = ClientTestHost().Materials();
	const Vector eye(0, 0, 6000); // high above the office, nothing in the way
	struct Row
	{
		int countedPixels; // what the host's occlusion queries count
		bool shown;
	} rows[] = {{0, false}, {-1, true}};
	for (const Row& row : rows)
	{
		host.m_countedPixels = row.countedPixels;
		CSmartPtr<CSimpleGlowEmitter> glow = CSimpleGlowEmitter::Create("glow test", eye + Vector(200, 0, 0));
		SimpleParticle* p = glow->AddSimpleParticle(glow->GetPMaterial("effects/spark"), eye + Vector(200, 0, 0), 5.0f);
		ASSERT_NE(p, nullptr);
		p->m_uchColor[0] = p->m_uchColor[1] = p->m_uchColor[2] = 255;
		bool drewAny = false;
		// Frames of 0.02 s: the answer of a query is ready the frame after it is asked.
		for (int frame = 0; frame < 8; ++frame)
		{
			g_engineGlobals->curtime += 0.02f;
			g_engineGlobals->frametime = 0.02f;
			++g_engineGlobals->framecount;
			host.BeginFrame(g_engineGlobals->framecount);
			BeginCurrentView(VIEW_ID_MAIN, eye, QAngle(0, 0, 0));
			glow->GetBinding().DrawModel(1);
			drewAny = drewAny || !host.Draws().empty();
			PixelVis_EndView();
			EndCurrentView();
			PixelVis_EndScene();
			glow->GetBinding().SimulateParticles(0.02f);
		}
		EXPECT_TRUE(glow->m_bDecided) << row.countedPixels;
		EXPECT_EQ(glow->m_bVisible, row.shown) << row.countedPixels;
		EXPECT_EQ(drewAny, row.shown) << row.countedPixels;
		EXPECT_EQ(glow->GetBinding().GetNumActiveParticles(), row.shown ? 1 : 0) << row.countedPixels;
	}
	host.m_countedPixels = -1;
	ClearParticles();
}

TEST_F(FxTest, TheFogOverlayDrawsNothingAtZeroAndClampsAboveOne)
{
	CHostMaterialSystem& host = ClientTestHost().Materials();
	ASSERT_NE(g_SmokeFogOverlay.material, nullptr);
	struct Row
	{
		float amount;
		int alpha; // -1: nothing drawn
	} rows[] = {{0.0f, -1}, {0.5f, 128}, {1.0f, 255}, {3.0f, 255}};
	for (const Row& row : rows)
	{
		host.BeginFrame(1);
		g_SmokeFogOverlay.m_flFogAmount = row.amount;
		DrawSmokeFogOverlay();
		g_SmokeFogOverlay.m_flFogAmount = 0.0f;
		if (row.alpha < 0)
		{
			EXPECT_TRUE(host.Draws().empty()) << row.amount;
			continue;
		}
		ASSERT_EQ(host.Draws().size(), 1u) << row.amount;
		const HostMeshDraw& draw = host.Draws()[0];
		EXPECT_EQ(draw.material, "particle/screenspace_fog");
		ASSERT_EQ(draw.vertices.size(), 4u);
		EXPECT_EQ(draw.vertices[0].color[3], row.alpha) << row.amount;
		EXPECT_EQ(draw.vertices[0].color[0], 77) << "a third of the way to white, near enough";
		// The quad's matrices stay: the projection over the unit square, the view and model identities.
		float view[16], model[16], projection[16];
		materials->GetMatrix(MATERIAL_VIEW, view);
		materials->GetMatrix(MATERIAL_MODEL, model);
		materials->GetMatrix(MATERIAL_PROJECTION, projection);
		const float identity[16] = {1, 0, 0, 0, 0, 1, 0, 0, 0, 0, 1, 0, 0, 0, 0, 1};
		EXPECT_TRUE(std::equal(identity, identity + 16, view)) << row.amount;
		EXPECT_TRUE(std::equal(identity, identity + 16, model)) << row.amount;
		EXPECT_FALSE(std::equal(identity, identity + 16, projection)) << row.amount;
	}
	// Set up again, the overlay starts from no fog.
	g_SmokeFogOverlay.m_flFogAmount = 0.7f;
	InitSmokeFogOverlay();
	EXPECT_EQ(g_SmokeFogOverlay.m_flFogAmount, 0.0f);
	EXPECT_NE(g_SmokeFogOverlay.material, nullptr);
}

TEST_F(FxTest, TheViewDrawsTheLoneParticlesOfTheSharedEmitters)
{
	// A lone particle ahead of the view: no effect of its own, the shared emitter draws it.
	ClientTestHost().RunTicks(1);
	SimpleParticle lone = {};
	lone.m_Pos = MainViewOrigin() + MainViewForward() * 200.0f;
	lone.m_flDieTime = 5.0f;
	lone.m_uchColor[0] = lone.m_uchColor[1] = lone.m_uchColor[2] = 255;
	lone.m_uchStartAlpha = lone.m_uchEndAlpha = 255;
	lone.m_uchStartSize = lone.m_uchEndSize = 8;
	const PMaterialHandle material = g_ParticleMgr.GetPMaterial("effects/lone_probe");
	ASSERT_NE(CEZParticleInit::AddSimpleParticle(&lone, material), nullptr);
	ClientTestHost().RunTicks(1);
	bool drawn = false;
	for (const HostMeshDraw& draw : ClientTestHost().Materials().Draws())
		drawn = drawn || draw.material == "effects/lone_probe";
	EXPECT_TRUE(drawn);
	ClearParticles();
}

TEST_F(FxTest, AnExplosionTakesTheColourOfTheLitSurfaceBehindIt)
{
	// The light's strength is brought to the eye's scale; the surface's own colour tints it.
	CHostEngineClient& host = ClientTestHost().EngineClient();
	const float light = host.m_light;
	host.m_light = 0.25f;
	host.m_surfaceColour = Vector(1.0f, 0.5f, 0.0f);
	ClearParticles();
	FX_Explosion(Vector(0, 0, 0), Vector(0, 0, 1), 'M');
	host.m_light = light;
	host.m_surfaceColour = Vector(1.0f, 1.0f, 1.0f);
	const Found smoke = EffectParticles("FX_Explosion 2");
	ASSERT_EQ(smoke.particles.size(), 2u);
	for (const Particle* particle : smoke.particles)
	{
		const unsigned char* colour = static_cast<const SimpleParticle*>(particle)->m_uchColor;
		// 0.25^(1/2.2) is 0.5326: k times that, k from 0.5 to 1.25, for red; half of it for green.
		EXPECT_GE(colour[0], static_cast<int>(0.5f * 0.5326f * 255.0f) - 1);
		EXPECT_LE(colour[0], static_cast<int>(1.25f * 0.5326f * 255.0f) + 1);
		EXPECT_NEAR(colour[1], colour[0] / 2, 1);
		EXPECT_EQ(colour[2], 0) << "a surface without blue gives no blue";
	}
	ClearParticles();
}

TEST_F(FxTest, OnlyConcreteAndWoodThrowFlecksFromAnExplosion)
{
	for (char material : {'C', 'W', 'M', 'G', '\0'})
	{
		ClearParticles();
		FX_Explosion(Vector(0, 0, 0), Vector(0, 0, 1), material);
		const size_t flecks = EffectParticles("FX_Explosion 10").particles.size();
		if (material == 'C' || material == 'W')
		{
			EXPECT_GE(flecks, 48u) << material;
			EXPECT_LE(flecks, 64u) << material;
		}
		else
			EXPECT_EQ(flecks, 0u) << material;
		// The flash, its ring of twelve and the sparks, whatever the surface.
		EXPECT_GE(EffectParticles("FX_Explosion 1").particles.size(), 13u + 8u) << material;
		EXPECT_EQ(EffectParticles("FX_Explosion 2").particles.size(), 2u) << material;
	}
	ClearParticles();

	FX_ConcussiveExplosion(Vector(0, 0, 0), Vector(0, 0, 1));
	EXPECT_EQ(EffectParticles("FX_ConcussiveExplosion 1").particles.size(), 18u);
	EXPECT_EQ(EffectParticles("FX_ConcussiveExplosion 2").particles.size(), 2u);
	const Found streaks = EffectParticles("FX_ConcussiveExplosion 3");
	EXPECT_GE(streaks.particles.size(), 16u);
	// The straight streaks fly without gravity: a step leaves their speed as it was.
	std::vector<Vector> before;
	for (const Particle* p : streaks.particles)
		before.push_back(static_cast<const TrailParticle*>(p)->m_vecVelocity);
	g_ParticleMgr.ForEachBinding(
		[](CParticleEffectBinding* binding)
		{
			auto* effect = dynamic_cast<CParticleEffect*>(binding->GetEffect());
			if (effect && effect->GetDebugName() && std::string(effect->GetDebugName()) == "FX_ConcussiveExplosion 3")
				binding->SimulateParticles(0.05f);
		});
	const Found after = EffectParticles("FX_ConcussiveExplosion 3");
	ASSERT_EQ(after.particles.size(), before.size());
	for (size_t i = 0; i < before.size(); ++i)
		EXPECT_EQ(static_cast<const TrailParticle*>(after.particles[i])->m_vecVelocity.z, before[i].z) << i;
	ClearParticles();
}


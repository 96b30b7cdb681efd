// A particle script: its animation events put sprites at the model's
// attachments, which follow them until released.
#include <gtest/gtest.h>

#include <memory>

#include "client/animation/c_animation_test_util.h"
#include "client/effects/c_envparticlescript.h"
#include "client/entry/engine_interfaces.h"
#include "platform/host/host_materials.h"

namespace
{
// Two attachments at different places let a test tell their sprites apart, and two sequences give
// it a real sequence change to make.
const char* const kRig = R"(
bone root -1 0 0 0 0 0 0
attachment top root 0 0 30 0 0 0
attachment side root 10 0 0 0 0 0
animation still frames 1
sequence idle loop activity ACT_IDLE 1
anim still
sequence wave activity ACT_WALK 1
anim still
)";

class ParticleScriptTest : public ClientModelTest
{
protected:
	// The order matters: the particle manager needs the material system, and the created update
	// registers the script's effect with that manager, so both must stand before the script is
	// made.
	void SetUp() override
	{
		ClientModelTest::SetUp();
		UseModel(kRig);
		m_materials.reset(new CHostMaterialSystem);
		materials = m_materials.get();
		ASSERT_TRUE(g_ParticleMgr.Init(MAX_TOTAL_PARTICLES, materials));
		m_script = new C_EnvParticleScript;
		ASSERT_TRUE(m_script->InitializeAsClientEntity(nullptr, 0));
		PlaceModel(m_script, Vector(0, 0, 0));
		m_script->OnDataChanged(UPDATE_KIND_CREATED);
	}
	// The script goes first, because its destructor withdraws the effect from the particle
	// manager.
	void TearDown() override
	{
		m_script->Release();
		g_ParticleMgr.Term();
		materials = nullptr;
		ClientModelTest::TearDown();
	}
	int Sprites() { return m_script->ParticleBinding().GetNumActiveParticles(); }
	// With no sprite it returns a point that neither test expects, so the comparison fails rather
	// than reading a null particle.
	Vector FirstSprite()
	{
		Particle* p = nullptr;
		m_script->ParticleBinding().GetParticles(1, &p);
		return p ? p->m_Pos : Vector(-1, -1, -1);
	}
	// Sprites are moved and released ones removed in this step, so the tests call it before
	// looking at the result.
	void Simulate() { m_script->ParticleBinding().SimulateParticles(0.05f); }

	std::unique_ptr<CHostMaterialSystem> m_materials;
	C_EnvParticleScript* m_script = nullptr;
};
} // namespace

TEST_F(ParticleScriptTest, EventsMakeAndReleaseSpritesAtAttachments)
{
	const Vector origin(0, 0, 0);
	const QAngle none(0, 0, 0);
	m_script->FireEvent(origin, none, C_EnvParticleScript::kEventCreateSprite, "top sprites/glow01");
	ASSERT_EQ(Sprites(), 1);
	EXPECT_TRUE(Near(FirstSprite(), Vector(0, 0, 30)));
	Vector mins, maxs;
	m_script->ParticleBinding().GetRenderBounds(mins, maxs);
	EXPECT_EQ(mins.x, -150.0f) << "a sprite without $spritesize is 100 and bloats the bounds by it";

	// Words missing, an attachment the model lacks, another event: nothing.
	m_script->FireEvent(origin, none, C_EnvParticleScript::kEventCreateSprite, "top");
	// The rig has no attachment called nose.
	m_script->FireEvent(origin, none, C_EnvParticleScript::kEventCreateSprite, "nose sprites/glow01");
	// An event number the script does not handle goes to the base class, even though its text
	// would be valid for a sprite.
	m_script->FireEvent(origin, none, 5004, "top sprites/glow01");
	EXPECT_EQ(Sprites(), 1);

	m_script->FireEvent(origin, none, C_EnvParticleScript::kEventReleaseSprites, "side");
	Simulate();
	EXPECT_EQ(Sprites(), 1) << "no sprite of that attachment";
	m_script->FireEvent(origin, none, C_EnvParticleScript::kEventReleaseSprites, "top");
	Simulate();
	EXPECT_EQ(Sprites(), 0);
}

TEST_F(ParticleScriptTest, SpritesFollowTheirAttachmentScaledAboutTheOrigin)
{
	m_script->FireEvent(Vector(), QAngle(), C_EnvParticleScript::kEventCreateSprite, "side sprites/glow01");
	// Set after the sprite was made at x 10, so the expected x of 20 shows that the simulation
	// places it afresh.
	m_script->m_flSequenceScale = 2.0f;
	Simulate();
	EXPECT_TRUE(Near(FirstSprite(), Vector(20, 0, 0)));
	// A new sequence lets every sprite go.
	m_script->OnPreDataChanged(UPDATE_KIND_CHANGED);
	// The sequence must change between the two calls, since the first records the old one and the
	// second compares.
	m_script->SetSequence(1);
	m_script->OnDataChanged(UPDATE_KIND_CHANGED);
	Simulate();
	EXPECT_EQ(Sprites(), 0);
}

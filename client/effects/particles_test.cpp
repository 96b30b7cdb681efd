// The particle manager, its drawing and the simple emitter against the host's
// material system, which records each draw; the random stream is scripted so
// full-sort and full-rebuild frames come when a test asks for them.
#include <gtest/gtest.h>

#include <cmath>
#include <cstdio>
#include <deque>
#include <fstream>
#include <memory>
#include <string>
#include <vector>

#include "brodel1/convar/convar.h"
#include "client/effects/beamdraw.h"
#include "client/effects/particles_simple.h"
#include "client/effects/spritemodel.h"
#include "client/entry/engine_interfaces.h"
#include "client/entry/client_util.h"
#include "client/view/clientleafsystem.h"
#include "client/view/viewrender_state.h"
#include "platform/engine/engine_client.h"
#include "platform/engine/modelinfo.h"
#include "platform/engine/random.h"
#include "platform/host/filesystem/host_filesystem.h"
#include "platform/host/host_materials.h"

// Exercises particle, emitter and beam code against a host material system that keeps each draw as
// vertices and indices to read back. The fixture points process-wide globals at its own members
// and then starts the one shared manager, so tests are isolated only by SetUp and TearDown. A test
// adds particles through an effect's binding, drives them with a simulation pass or a draw, and
// checks list order, counts, flags and recorded meshes. Frame behaviour is chosen by pushing
// integers to the random script before the call that rolls them. Effects are locals of a test, so
// they unregister before TearDown ends the manager.
extern ConVar r_drawparticles;
extern ConVar particle_simulateoverflow;
extern ConVar cl_particleeffect_aabb_buffer;
extern ConVar mat_wireframe;

namespace
{
// Integers come from the script while it lasts, then the top of the range (so
// no sort or rebuild frame happens unless asked for); floats are the low bound.
class ScriptedRandom final : public IUniformRandomStream
{
public:
	void SetSeed(int) override {}
	// A random float range collapses to its low end and takes nothing from the integer script.
	float RandomFloat(float low, float) override { return low; }
	int RandomInt(int low, int high) override
	{
		// With nothing scripted a roll gives the high bound, so a check that waits for 0 does not
		// fire and ordinary frames stay ordinary.
		if (m_ints.empty())
			return high;
		const int value = m_ints.front();
		m_ints.pop_front();
		// A value outside the caller's range is pulled to the nearer bound: 12 asked for in 0 to 9
		// gives 9. The entry is used up either way.
		return value < low ? low : (value > high ? high : value);
	}
	// One entry goes to each RandomInt call, whoever makes it, so push just before the call under
	// test; an unexpected extra roll shifts what later calls get.
	std::deque<int> m_ints;
};

// Sprites are materials of the model's name.
class SpriteModels final : public IModelInfo
{
public:
	const model_t* GetModel(int) override { return Sprite(); }
	int GetModelIndex(const char*) const override { return 1; }
	const char* GetModelName(const model_t*) const override { return "sprites/laserbeam"; }
	int GetModelType(const model_t*) const override { return 2; }
	const StudioHdr* GetStudiomodel(const model_t*) override { return nullptr; }
	void GetModelBounds(const model_t*, Vector&, Vector&) const override {}
	PhysModelCollide_t* GetVCollide(int) override { return nullptr; }
	const char* GetModelKeyValueText(const model_t*) override { return ""; }
	int GetModelContents(int) override { return 0; }
	int GetModelFrameCount(const model_t*) const override { return 1; }
	// Filled from the test's materials when first asked for, as the engine has the client do.
	CClientSpriteModel* GetSpriteRecord(const model_t*) override
	{
		// Loading waits for the first request because this object is a fixture member, built
		// before SetUp has put a material system in place.
		if (!m_loaded)
			m_record.Init("sprites/laserbeam");
		m_loaded = true;
		return &m_record;
	}
	static const model_t* Sprite()
	{
		static char storage;
		// The address of a static byte serves as an opaque, non-null handle. It is not a real
		// model and must not be dereferenced; the methods here ignore the model they are given.
		return reinterpret_cast<const model_t*>(&storage);
	}

private:
	CClientSpriteModel m_record;
	bool m_loaded = false;
};

// A particle that carries the key it sorts by.
struct KeyedParticle : public Particle
{
	// Handed to GetNext as the sort key and used as the drawn z. It sits beyond the base Particle,
	// so it may be read only on particles made by KeyedEffect::Add.
	float m_flKey;
	float m_flAlpha;
};

// Draws one quad per particle at (0, 0, key) and sorts by the key.
class KeyedEffect final : public IParticleEffect
{
public:
	// Registration ties the binding to the global manager by address, so an effect must stay where
	// it was built until its destructor runs.
	KeyedEffect() { g_ParticleMgr.AddEffect(&m_Binding, this); }
	// The destructor body runs before members are destroyed, so the binding is still whole while
	// the manager unlinks it. It also runs for an effect the manager has already removed.
	~KeyedEffect() override { g_ParticleMgr.RemoveEffect(&m_Binding); }
	void Update(float dt) override { m_updates.push_back(dt); }
	void SimulateParticles(CParticleSimulateIterator* it) override
	{
		++m_simulations;
		// Only marks the binding. Unlinking is left to the manager at the end of the pass, so its
		// walk over the effects is not disturbed.
		if (m_markSelfRemoved)
			m_Binding.SetFlag(EFFECT_REMOVE_PENDING, true);
		if (m_onSimulate)
			m_onSimulate();
		// Walks the whole list without moving or removing anything, so these particles do not age
		// and counts stay as the test set them.
		for (Particle* p = it->GetFirst(); p; p = it->GetNext())
			static_cast<void>(p);
	}
	void RenderParticles(CParticleRenderIterator* it) override
	{
		// One entry per call, which lets a test see the step given to each draw of the same frame.
		m_frameTimes.push_back(it->GetParticleDraw()->m_flFrameTime);
		for (const Particle* p = it->GetFirst(); p;)
		{
			const KeyedParticle* k = static_cast<const KeyedParticle*>(p);
			// The drawn place comes from the key and not from m_Pos, so a test can use m_Pos to
			// tell particles apart without changing the picture or the order.
			RenderParticle_ColorSize(it->GetParticleDraw(), Vector(0.0f, 0.0f, k->m_flKey), Vector(1, 1, 1),
									 k->m_flAlpha, 2.0f);
			// The key given here belongs to the particle just handled, and this call is what lets
			// the iterator sort while drawing. It must run for faint particles too, or they would
			// drop out of the sort.
			p = it->GetNext(k->m_flKey);
		}
	}
	void NotifyRemove() override { ++m_removed; }
	const Vector& GetSortOrigin() override { return m_origin; }

	KeyedParticle* Add(float key, PMaterialHandle material = nullptr, float alpha = 1.0f)
	{
		KeyedParticle* p = static_cast<KeyedParticle*>(m_Binding.AddParticle(sizeof(KeyedParticle), material));
		// Null comes back when the pool is full or the stress test refuses. Callers that use the
		// result directly rely on neither being the case.
		if (p)
		{
			p->m_Pos = Vector(0.0f, 0.0f, key);
			p->m_flKey = key;
			p->m_flAlpha = alpha;
		}
		return p;
	}
	// The keys of the first material list, head first.
	std::vector<float> Keys()
	{
		std::vector<float> keys;
		// Sized for the whole pool, so GetParticles cannot cut the list short.
		Particle* all[MAX_TOTAL_PARTICLES];
		const int count = m_Binding.GetParticles(MAX_TOTAL_PARTICLES, all);
		for (int i = 0; i < count; ++i)
			keys.push_back(static_cast<KeyedParticle*>(all[i])->m_flKey);
		return keys;
	}

	// Public so that tests can set flags, ask for raw particles and call passes directly. Raw
	// particles have no key, so an effect holding them must not be drawn or asked for Keys.
	CParticleEffectBinding m_Binding;
	Vector m_origin{0.0f, 0.0f, 0.0f};
	std::vector<float> m_updates;
	std::vector<float> m_frameTimes;
	int m_simulations = 0;
	int m_removed = 0;
	bool m_markSelfRemoved = false;
	std::function<void()> m_onSimulate;
};

class ParticlesTest : public ::testing::Test
{
protected:
	void SetUp() override
	{
		// The test's name is part of the folder, so material files written by one test are not
		// found by another.
		m_folder = ::testing::TempDir() + "particles_game_" +
				   ::testing::UnitTest::GetInstance()->current_test_info()->name();
		std::string command = "mkdir -p " + m_folder + "/materials/particle";
		ASSERT_EQ(std::system(command.c_str()), 0);
		// Search paths belong to the process, so earlier ones are dropped before the test's folder
		// becomes the only place to look.
		HostFileSystem().RemoveAllSearchPaths();
		HostFileSystem().AddSearchPath(m_folder.c_str(), "GAME");
		m_materials.reset(new CHostMaterialSystem);
		materials = m_materials.get();
		enginerandom = &m_random;
		modelinfo = &m_models;
		// Init comes after the globals are set, since it is handed the material system and
		// particle code reads the random stream through its global.
		ASSERT_TRUE(g_ParticleMgr.Init(MAX_TOTAL_PARTICLES, materials));
		// Console variables outlive a test. Resetting them here undoes what another test changed,
		// such as drawing off or the stress test on. mat_wireframe is not among them, so its test
		// must restore it.
		r_drawparticles.SetValueInt(1);
		particle_simulateoverflow.SetValueInt(0);
		cl_particleeffect_aabb_buffer.SetValueInt(2);
	}
	void TearDown() override
	{
		// The manager ends first, while the material system it was given still exists. The globals
		// are cleared next because they point into this fixture, which is about to be destroyed.
		g_ParticleMgr.Term();
		materials = nullptr;
		enginerandom = nullptr;
		modelinfo = nullptr;
		HostFileSystem().RemoveAllSearchPaths();
	}
	void WriteMaterial(const std::string& name, const std::string& text)
	{
		// The stream is a temporary, closed at the end of this statement, so the text is on disk
		// before the next line. Write a material before it is first looked up.
		std::ofstream(m_folder + "/materials/" + name + ".vmt") << text;
	}
	// Draws the binding once as the view would, into a fresh record.
	int Draw(CParticleEffectBinding& binding)
	{
		m_materials->BeginFrame(++m_frame);
		// Gives 1 for a normal draw and also for a binding without particles, and 0 when
		// r_drawparticles is off.
		return binding.DrawModel(1);
	}
	int Quads() const
	{
		int quads = 0;
		// Counts four vertices to a quad, which suits particle meshes; beams are strips and need
		// their vertices counted directly.
		for (const HostMeshDraw& draw : m_materials->Draws())
			quads += static_cast<int>(draw.vertices.size()) / 4;
		return quads;
	}

	std::string m_folder;
	std::unique_ptr<CHostMaterialSystem> m_materials;
	ScriptedRandom m_random;
	SpriteModels m_models;
	int m_frame = 0;
};
} // namespace

// --- the pool ----------------------------------------------------------------------------

TEST_F(ParticlesTest, ThePoolHoldsExactly2048ParticlesOf96Bytes)
{
	KeyedEffect effect;
	CParticleEffectBinding& binding = effect.m_Binding;
	// One byte over the 96 of a block. The refusal must take nothing from the pool, since the loop
	// below still expects all 2048.
	EXPECT_EQ(binding.AddParticle(97, nullptr), nullptr) << "larger than a block";
	std::vector<Particle*> live;
	for (int i = 0; i < MAX_TOTAL_PARTICLES; ++i)
	{
		Particle* p = binding.AddParticle(MAX_PARTICLE_SIZE, nullptr);
		ASSERT_NE(p, nullptr) << "particle " << i;
		live.push_back(p);
	}
	EXPECT_EQ(binding.GetNumActiveParticles(), MAX_TOTAL_PARTICLES);
	EXPECT_EQ(binding.AddParticle(sizeof(KeyedParticle), nullptr), nullptr) << "the 2049th";
	// Giving back a single block is enough for the next request, which may be of another size
	// because blocks are all alike.
	binding.RemoveParticle(live.back());
	EXPECT_NE(binding.AddParticle(sizeof(KeyedParticle), nullptr), nullptr) << "after one died";
	EXPECT_EQ(live[0]->m_pSubTexture, &g_ParticleMgr.m_DefaultMaterial) << "no material given";
}

TEST_F(ParticlesTest, StressTestRefusesSevenInTen)
{
	KeyedEffect effect;
	particle_simulateoverflow.SetValueInt(1);
	int made = 0;
	for (int roll = 0; roll < 10; ++roll)
	{
		// Each request uses one roll. Rolls 0 to 6 are refused and 7 to 9 pass, so ten requests
		// make three particles.
		m_random.m_ints.push_back(roll);
		made += effect.Add(1.0f) != nullptr;
	}
	EXPECT_EQ(made, 3) << "rolls 7, 8 and 9 pass";
	// An emitter refused a particle goes on quietly.
	CSmartPtr<CSimpleEmitter> emitter = CSimpleEmitter::Create("refused");
	m_random.m_ints.push_back(0);
	EXPECT_EQ(emitter->AddSimpleParticle(nullptr, Vector(0, 0, 0)), nullptr);
}

TEST_F(ParticlesTest, SimpleParticleRecordsFitOneBlock)
{
	// A record larger than the block would be refused by AddParticle, so a field added to
	// SimpleParticle has to keep it within 96 bytes.
	EXPECT_LE(sizeof(SimpleParticle), static_cast<size_t>(MAX_PARTICLE_SIZE));
	KeyedEffect effect;
	EXPECT_NE(effect.m_Binding.AddParticle(sizeof(SimpleParticle), nullptr), nullptr);
}

// --- materials ---------------------------------------------------------------------------

TEST_F(ParticlesTest, MaterialNamesMatchWithoutRegardToCase)
{
	// No file is written for this name, yet the lookup still gives a usable handle.
	PMaterialHandle a = g_ParticleMgr.GetPMaterial("particle/Smoke1");
	ASSERT_NE(a, nullptr);
	EXPECT_EQ(g_ParticleMgr.GetPMaterial("PARTICLE/smoke1"), a);
	EXPECT_NE(g_ParticleMgr.GetPMaterial("particle/smoke2"), a);
	// A material of its own: the whole texture, half a texel in (32 texels by default).
	EXPECT_FLOAT_EQ(a->m_flUMin, 0.5f / 32.0f);
	// On 32 texels the range runs from 0.015625 to 0.984375, so filtering at the edges does not
	// reach past the texture.
	EXPECT_FLOAT_EQ(a->m_flUMax, 31.5f / 32.0f);
	// A material that names no page acts as its own page, so lists can be grouped by page cell in
	// both cases.
	EXPECT_EQ(a->m_pPageCell->m_pMaterial, a->m_pMaterial);
	EXPECT_EQ(m_materials->BoundProxyData(), &g_ParticleMgr) << "bound once with the manager as proxy data";
}

TEST_F(ParticlesTest, TwoMaterialsOfOnePageShareOneList)
{
	// The page is 64 texels wide and each material takes half: left covers 0 to 32 and right 32 to
	// 64.
	WriteMaterial("particle/page", "\"Sprite\" { \"$width\" \"64\" \"$height\" \"64\" }");
	WriteMaterial("particle/left", "\"Sprite\" { \"$page\" \"particle/page\" \"$pageoffset\" \"[0 0]\" "
								   "\"$pagescale\" \"[0.5 1]\" }");
	WriteMaterial("particle/right", "\"Sprite\" { \"$page\" \"particle/page\" \"$pageoffset\" \"[0.5 0]\" "
									"\"$pagescale\" \"[0.5 1]\" }");
	PMaterialHandle left = g_ParticleMgr.GetPMaterial("particle/left");
	PMaterialHandle right = g_ParticleMgr.GetPMaterial("particle/right");
	ASSERT_TRUE(left && right);
	EXPECT_EQ(left->m_pPageCell, right->m_pPageCell);
	// The offset 0.5 starts at texel 32 and the half-texel inset makes 32.5. The far edge is 64
	// less a half, 63.5.
	EXPECT_FLOAT_EQ(right->m_flUMin, 32.5f / 64.0f);
	EXPECT_FLOAT_EQ(right->m_flUMax, 63.5f / 64.0f);
	KeyedEffect effect;
	effect.Add(1.0f, left);
	effect.Add(2.0f, right);
	// Particle lists belong to the page cell and not to the material, which is why both sprites
	// can be sorted together and drawn with one bind.
	EXPECT_EQ(effect.m_Binding.GetMaterialList(left->m_pPageCell),
			  effect.m_Binding.GetMaterialList(right->m_pPageCell));
	EXPECT_EQ(effect.Keys().size(), 2u);
	ASSERT_EQ(Draw(effect.m_Binding), 1);
	ASSERT_EQ(m_materials->Draws().size(), 1u) << "one bind, one mesh";
	EXPECT_EQ(m_materials->Draws()[0].material, "particle/page");
}

// --- the simulation pass -----------------------------------------------------------------

TEST_F(ParticlesTest, AFrameStepReachesEffectsAtMostOneTenth)
{
	KeyedEffect effect;
	effect.Add(-1.0f);
	// 0.25 is cut to 0.1 while the later 0.05 goes through unchanged. Update is called in both
	// passes, even in the one that skips the particles.
	g_ParticleMgr.Simulate(0.25f);
	g_ParticleMgr.Simulate(0.05f);
	EXPECT_EQ(effect.m_updates, (std::vector<float>{0.1f, 0.05f}));
	EXPECT_EQ(effect.m_simulations, 1) << "the first pass skips the particles of a new binding";
}

TEST_F(ParticlesTest, AnEffectMarkedInItsOwnSimulationGoesAtTheEndOfThatPass)
{
	KeyedEffect first, second;
	first.Add(-1.0f);
	second.Add(-1.0f);
	// A new binding sits out its first pass, so the flag is cleared on both to have them simulated
	// in the single pass below.
	first.m_Binding.SetFlag(EFFECT_SKIP_NEXT_SIMULATION, false);
	second.m_Binding.SetFlag(EFFECT_SKIP_NEXT_SIMULATION, false);
	first.m_markSelfRemoved = true;
	// The second is still simulated, and the first still listed while it is.
	second.m_onSimulate = [&] { EXPECT_EQ(first.m_removed, 0); };
	g_ParticleMgr.Simulate(0.05f);
	EXPECT_EQ(second.m_simulations, 1);
	EXPECT_EQ(first.m_removed, 1);
	// Removal unlinks and notifies the effect but does not delete it, so this local can still be
	// read.
	EXPECT_TRUE(first.m_Binding.HasFlag(EFFECT_REMOVED));
	EXPECT_EQ(g_ParticleMgr.EffectCount(), 1);
}

TEST_F(ParticlesTest, FrameCodeWrapsToOneAndClearsEveryBinding)
{
	KeyedEffect a, b;
	// The largest 16-bit code. The counter starts one below it, so the first increment reaches the
	// top and the second wraps.
	a.m_Binding.SetFrameCode(0xFFFF);
	b.m_Binding.SetFrameCode(7);
	g_ParticleMgr.SetFrameCode(0xFFFE);
	g_ParticleMgr.IncrementFrameCode();
	EXPECT_EQ(g_ParticleMgr.FrameCode(), 0xFFFF);
	g_ParticleMgr.IncrementFrameCode();
	// The wrap skips 0, the value cleared bindings hold. Without clearing, a binding left at 7
	// would look already handled when the counter came to 7 again.
	EXPECT_EQ(g_ParticleMgr.FrameCode(), 1);
	EXPECT_EQ(a.m_Binding.FrameCode(), 0);
	EXPECT_EQ(b.m_Binding.FrameCode(), 0);
}

TEST_F(ParticlesTest, TheLeafBoxIsRenewedOnlyOutsideItsBuffer)
{
	struct Row
	{
		float growth;
		bool renewed;
	} rows[] = {{0.0f, false}, {1.0f, false}, {3.0f, true}};
	// Each row gets a new effect, so no leaf box is carried over. Growth 1 puts the side at 11,
	// inside the stored 12, and nothing is renewed; growth 3 puts it at 13, outside.
	for (const Row& row : rows)
	{
		KeyedEffect effect;
		CParticleEffectBinding& b = effect.m_Binding;
		b.SetBBox(Vector(-10, -10, -10), Vector(10, 10, 10), true);
		b.UpdateLeafBounds();
		// Kept as a copy, because the second UpdateLeafBounds may change the stored box it is
		// compared with.
		const Vector last = b.LastLeafMax();
		EXPECT_EQ(last, Vector(12, 12, 12)) << "the box and the buffer of 2";
		b.SetBBox(Vector(-10, -10, -10), Vector(10 + row.growth, 10, 10), true);
		b.UpdateLeafBounds();
		EXPECT_EQ(b.LastLeafMax() != last, row.renewed) << "growth " << row.growth;
	}
}

TEST_F(ParticlesTest, AFullRebuildWithoutParticlesLeavesTheZeroBox)
{
	KeyedEffect effect;
	effect.m_Binding.SetFlag(EFFECT_SKIP_NEXT_SIMULATION, false);
	// A roll of 0 asks for a full rebuild of the bounds. With no particle to measure, both corners
	// must come out as zero and not as some unset or inverted box.
	m_random.m_ints.push_back(0);
	effect.m_Binding.SimulateParticles(0.05f);
	Vector mins, maxs;
	effect.m_Binding.GetWorldspaceBounds(&mins, &maxs);
	EXPECT_EQ(mins, Vector(0, 0, 0));
	EXPECT_EQ(maxs, Vector(0, 0, 0));
}

// --- drawing -----------------------------------------------------------------------------

TEST_F(ParticlesTest, OrdinaryFramesSortByOneStepPerParticle)
{
	struct Row
	{
		std::vector<float> added; // head first after adding
		std::vector<float> afterOne;
		std::vector<float> afterTwo;
	} rows[] = {
		{{5, 3, 4}, {3, 4, 5}, {3, 4, 5}},
		{{3, 5, 4}, {3, 4, 5}, {3, 4, 5}},
		{{5, 4, 3}, {4, 3, 5}, {3, 4, 5}},
	};
	// A draw acts like one bubble pass from the head, carrying the larger key towards the tail.
	// From 5, 4, 3 the 5 passes both others and leaves 4, 3, 5; the next draw swaps 4 and 3. Keys
	// rise along the list, and as depth is negative z, that puts the farthest first.
	for (const Row& row : rows)
	{
		KeyedEffect effect;
		// Particles go in at the head: add in reverse to get the row's order.
		for (auto it = row.added.rbegin(); it != row.added.rend(); ++it)
			effect.Add(*it);
		ASSERT_EQ(effect.Keys(), row.added);
		Draw(effect.m_Binding);
		EXPECT_EQ(effect.Keys(), row.afterOne);
		Draw(effect.m_Binding);
		EXPECT_EQ(effect.Keys(), row.afterTwo);
	}
}

TEST_F(ParticlesTest, AFullSortFrameOrdersFarthestFirst)
{
	KeyedEffect effect;
	effect.Add(-100.0f);
	effect.Add(-10.0f);
	ASSERT_EQ(effect.Keys(), (std::vector<float>{-10.0f, -100.0f}));
	m_random.m_ints.push_back(0); // a sort frame
	Draw(effect.m_Binding);
	EXPECT_EQ(effect.Keys(), (std::vector<float>{-100.0f, -10.0f}));

	KeyedEffect same;
	// The x positions only mark which particle is which. The second one added is at the head, so
	// it is expected first after the sort as well.
	same.Add(7.0f)->m_Pos.x = 1.0f;
	same.Add(7.0f)->m_Pos.x = 2.0f;
	m_random.m_ints.push_back(0);
	Draw(same.m_Binding);
	Particle* order[2];
	ASSERT_EQ(same.m_Binding.GetParticles(2, order), 2);
	EXPECT_EQ(order[0]->m_Pos.x, 2.0f) << "equal keys share a bucket in their old order";
}

TEST_F(ParticlesTest, FaintParticlesDrawNothingButStillSort)
{
	KeyedEffect effect;
	// This alpha is too low for a quad to be written, but the particle's key still reaches
	// GetNext. The list starts as 5, 3 and one step swaps it.
	effect.Add(3.0f, nullptr, 0.0005f);
	effect.Add(5.0f);
	ASSERT_EQ(effect.Keys(), (std::vector<float>{5.0f, 3.0f}));
	Draw(effect.m_Binding);
	EXPECT_EQ(Quads(), 1);
	EXPECT_EQ(effect.Keys(), (std::vector<float>{3.0f, 5.0f})) << "the faint one still stepped forward";
}

TEST_F(ParticlesTest, The201stParticleGoesInASecondBatch)
{
	KeyedEffect effect;
	for (int i = 0; i < 201; ++i)
		effect.Add(-1.0f);
	Draw(effect.m_Binding);
	ASSERT_EQ(m_materials->Draws().size(), 2u);
	// A full batch is 200 particles: 200 × 4 = 800 vertices and 200 × 6 = 1200 indices. The one
	// left over makes a mesh of four vertices.
	EXPECT_EQ(m_materials->Draws()[0].vertices.size(), 800u);
	EXPECT_EQ(m_materials->Draws()[1].vertices.size(), 4u);
	EXPECT_EQ(m_materials->Draws()[0].indices.size(), 1200u) << "two triangles a quad";
}

TEST_F(ParticlesTest, TheFrameTimeReachesAnEffectOnceAFrame)
{
	ClientGlobals globals;
	globals.frametime = 0.05f;
	// The global points at a local, so it is cleared at the end of the test before that local
	// goes.
	g_engineGlobals = &globals;
	KeyedEffect effect;
	effect.Add(-1.0f);
	// A new frame code is what makes the next draw count as the first of its frame. The repeated
	// draw then gets a step of 0, so an effect that moves its particles while drawing does not
	// move them twice when seen in two views.
	g_ParticleMgr.IncrementFrameCode();
	Draw(effect.m_Binding);
	Draw(effect.m_Binding);
	g_ParticleMgr.IncrementFrameCode();
	Draw(effect.m_Binding);
	EXPECT_EQ(effect.m_frameTimes, (std::vector<float>{0.05f, 0.0f, 0.05f}));
	g_engineGlobals = nullptr;
}

TEST_F(ParticlesTest, WithDrawingOffParticlesSimulateUndrawn)
{
	KeyedEffect empty;
	EXPECT_EQ(Draw(empty.m_Binding), 1);
	EXPECT_TRUE(empty.m_Binding.HasFlag(EFFECT_DRAWN_THIS_FRAME));
	EXPECT_EQ(m_materials->m_binds, 0) << "nothing bound for no particles";

	KeyedEffect effect;
	effect.Add(-1.0f);
	r_drawparticles.SetValueInt(0);
	EXPECT_EQ(Draw(effect.m_Binding), 0);
	EXPECT_TRUE(m_materials->Draws().empty());
	// Clears the new binding's skip so one pass is enough to show that simulation does not depend
	// on drawing.
	effect.m_Binding.SetFlag(EFFECT_SKIP_NEXT_SIMULATION, false);
	g_ParticleMgr.Simulate(0.05f);
	EXPECT_EQ(effect.m_simulations, 1);
}

TEST_F(ParticlesTest, DrawingAfterTheWorldLeavesTheLeafSystem)
{
	KeyedEffect effect;
	EXPECT_TRUE(effect.m_Binding.ShouldDraw());
	effect.m_Binding.SetDrawAfterWorld(true);
	EXPECT_FALSE(effect.m_Binding.ShouldDraw());
	// Turning the option on also cleared the bit that ShouldDraw looks at, and turning it off does
	// not bring that bit back. Code that wants the effect in the leaf system again has to set it
	// separately.
	effect.m_Binding.SetDrawAfterWorld(false);
	EXPECT_FALSE(effect.m_Binding.ShouldDraw()) << "clearing it leaves the other bit alone";
	// Fixes the whole starting flag word of a binding that was never given to the manager, so
	// changing a default shows up here.
	EXPECT_EQ(CParticleEffectBinding().GetFlags(), 0xD9Cu);
}

// --- the simple emitter ------------------------------------------------------------------

TEST_F(ParticlesTest, SimpleParticlesAgeFadeAndDie)
{
	CSmartPtr<CSimpleEmitter> emitter = CSimpleEmitter::Create("life");
	SimpleParticle* p = emitter->AddSimpleParticle(nullptr, Vector(0, 0, 0), 1.0f);
	ASSERT_NE(p, nullptr);
	p->m_uchStartAlpha = 255;
	p->m_uchEndAlpha = 0;
	p->m_uchStartSize = 10;
	p->m_uchEndSize = 2;
	p->m_vecVelocity = Vector(10, 0, 0);
	CParticleEffectBinding& binding = emitter->GetBinding();
	binding.SetFlag(EFFECT_SKIP_NEXT_SIMULATION, false);
	// Half of a one-second life. Alpha goes from 255 to 0 and is 0.5 of full, size is 10 + (2 -
	// 10) × 0.5 = 6, and a speed of 10 has moved it 5 units.
	binding.SimulateParticles(0.5f);
	ASSERT_EQ(binding.GetNumActiveParticles(), 1) << "alive after the first pass";
	EXPECT_FLOAT_EQ(emitter->UpdateAlpha(p), 0.5f);
	EXPECT_FLOAT_EQ(emitter->UpdateScale(p), 6.0f);
	EXPECT_EQ(p->m_Pos, Vector(5, 0, 0));
	// The age now equals the lifetime exactly, since 0.5 + 0.5 has no rounding, and reaching it is
	// enough to die.
	binding.SimulateParticles(0.5f);
	EXPECT_EQ(binding.GetNumActiveParticles(), 0) << "removed at the end of the second";
}

TEST_F(ParticlesTest, DistanceFadeBetweenNearAndFar)
{
	struct Row
	{
		float depth;
		float fade;
	} rows[] = {{10.0f, 0.0f}, {16.0f, 0.0f}, {40.0f, 0.5f}, {64.0f, 1.0f}, {100.0f, 1.0f}};
	// The fade is (depth - near) / (far - near), held between 0 and 1: at 40 it is 24 / 48 = 0.5.
	// Depth is negative z, as the view looks down that axis.
	for (const Row& row : rows)
		EXPECT_FLOAT_EQ(GetAlphaDistanceFade(Vector(0, 0, -row.depth), 16.0f, 64.0f), row.fade) << row.depth;
}

TEST_F(ParticlesTest, AReleasedEffectLivesUntilItsLastParticleDies)
{
	// A plain pointer that holds no reference. It is read only while the particle still keeps the
	// emitter alive, and not after the passes that end it.
	CSimpleEmitter* raw = nullptr;
	{
		CSmartPtr<CSimpleEmitter> emitter = CSimpleEmitter::Create("released");
		raw = emitter.Get();
		ASSERT_NE(emitter->AddSimpleParticle(nullptr, Vector(0, 0, 0), 1.0f), nullptr);
	}
	EXPECT_FALSE(raw->GetBinding().HasFlag(EFFECT_REMOVE_PENDING)) << "it still has a particle";
	g_ParticleMgr.Simulate(0.1f); // skips the new binding's particles
	EXPECT_EQ(g_ParticleMgr.EffectCount(), 1);
	for (int i = 0; i < 9; ++i)
		g_ParticleMgr.Simulate(0.1f);
	EXPECT_EQ(g_ParticleMgr.EffectCount(), 1) << "0.9 s of its 1 s";
	g_ParticleMgr.Simulate(0.1f);
	EXPECT_EQ(g_ParticleMgr.EffectCount(), 0) << "gone in the pass its particle died";

	// Released without particles it goes at the next pass.
	{
		CSmartPtr<CSimpleEmitter> empty = CSimpleEmitter::Create("empty");
	}
	// Releasing the last reference only leaves the effect ready to go; the manager still lists it
	// until a pass runs.
	EXPECT_EQ(g_ParticleMgr.EffectCount(), 1);
	g_ParticleMgr.Simulate(0.1f);
	EXPECT_EQ(g_ParticleMgr.EffectCount(), 0);
}

namespace
{
// An emitter that counts its own deletions, so a test sees when it goes without touching it.
class CountedEmitter final : public CSimpleEmitter
{
public:
	// The counter belongs to the test and has to outlive the emitter, because the destructor
	// writes through this pointer.
	explicit CountedEmitter(int* deleted) : CSimpleEmitter("counted"), m_pDeleted(deleted) {}
	~CountedEmitter() override { ++*m_pDeleted; }

private:
	int* m_pDeleted;
};
} // namespace

// Clearing every effect (or ending the manager) while an entity still holds an
// emitter must not free it under the holder: it stays, drops its particles,
// refuses new ones, and goes with the last reference. Unheld ones go at once.
TEST_F(ParticlesTest, AClearLeavesHeldEmittersAliveUntilTheirLastReference)
{
	for (const bool term : {false, true})
	{
		SCOPED_TRACE(term ? "the manager ends" : "every effect is removed");
		// Declared before the smart pointers, so the counters are destroyed after them and a late
		// deletion still has somewhere to count.
		int heldDeleted = 0, looseDeleted = 0;
		CSmartPtr<CSimpleEmitter> held = new CountedEmitter(&heldDeleted);
		CSmartPtr<CSimpleEmitter> other = held; // two holders
		{
			CSmartPtr<CSimpleEmitter> loose = new CountedEmitter(&looseDeleted);
			// A five-second particle keeps this emitter listed after its only holder leaves the
			// block, so the clear meets an emitter with particles and no references.
			ASSERT_NE(loose->AddSimpleParticle(nullptr, Vector(0, 0, 0), 5.0f), nullptr);
		}
		for (int i = 0; i < 3; ++i)
			ASSERT_NE(held->AddSimpleParticle(nullptr, Vector(0, 0, 0), 5.0f), nullptr);
		EXPECT_EQ(held->GetBinding().GetNumActiveParticles(), 3);

		if (term)
			g_ParticleMgr.Term();
		else
			g_ParticleMgr.RemoveAllEffects();
		EXPECT_EQ(g_ParticleMgr.EffectCount(), 0);
		EXPECT_EQ(looseDeleted, 1) << "nobody held it";
		EXPECT_EQ(heldDeleted, 0);
		// Just the two holders are counted; the manager's own listing adds no reference.
		EXPECT_EQ(held->RefCount(), 2);
		EXPECT_EQ(held->GetBinding().GetNumActiveParticles(), 0) << "its particles went with the clear";
		// A removed binding still takes particles (nothing simulates them); they go back with it.
		const bool late = held->AddSimpleParticle(nullptr, Vector(0, 0, 0)) != nullptr;
		EXPECT_EQ(late, !term) << "the ended manager is forgotten by its bindings";

		std::unique_ptr<KeyedEffect> fill;
		// The manager is started again so the pass below, the next round and TearDown have one to
		// work with. The held emitter is not joined to it.
		if (term)
			ASSERT_TRUE(g_ParticleMgr.Init(MAX_TOTAL_PARTICLES, materials));
		else
		{
			// The clear's particles are back in the pool: all but the late one can be taken again.
			fill = std::make_unique<KeyedEffect>();
			int taken = 0;
			while (fill->m_Binding.AddParticle(sizeof(Particle), nullptr))
				++taken;
			// Three particles from the held emitter and one from the loose one have been returned.
			// Only the late one is still out, so 2048 - 1 = 2047 can be taken.
			EXPECT_EQ(taken, MAX_TOTAL_PARTICLES - 1);
		}
		g_ParticleMgr.Simulate(0.1f);
		EXPECT_EQ(heldDeleted, 0) << "a pass of the manager does not reach it";
		other = nullptr;
		EXPECT_EQ(heldDeleted, 0);
		held = nullptr;
		EXPECT_EQ(heldDeleted, 1) << "the last holder ends it";
		// The pool was emptied above, so one more particle can only come from the block the held
		// emitter gave back when it was deleted.
		if (fill)
		{
			EXPECT_NE(fill->m_Binding.AddParticle(sizeof(Particle), nullptr), nullptr)
				<< "the late particle went with it";
		}
	}
}

TEST_F(ParticlesTest, ASortOriginInsideTheBoundsStays)
{
	CSmartPtr<CSimpleEmitter> emitter = CSimpleEmitter::Create("origin");
	emitter->SetSortOrigin(Vector(10, 10, 10));
	// A point within the current bounds does not move the origin, so it stays at zero; only the
	// one at 100, outside them, is taken.
	EXPECT_EQ(emitter->GetSortOrigin(), Vector(0, 0, 0)) << "inside the first box of ±50";
	emitter->SetSortOrigin(Vector(100, 0, 0));
	EXPECT_EQ(emitter->GetSortOrigin(), Vector(100, 0, 0));
}

TEST_F(ParticlesTest, EmittersDrawRolledQuadsInTheirColour)
{
	CSmartPtr<CSimpleEmitter> emitter = CSimpleEmitter::Create("colour");
	SimpleParticle* p = emitter->AddSimpleParticle(nullptr, Vector(0, 0, -100), 1.0f, 4);
	ASSERT_NE(p, nullptr);
	p->m_uchColor[0] = 255;
	p->m_uchColor[1] = 128;
	p->m_uchColor[2] = 0;
	Draw(emitter->GetBinding());
	ASSERT_EQ(m_materials->Draws().size(), 1u);
	const HostMeshDraw& draw = m_materials->Draws()[0];
	ASSERT_EQ(draw.vertices.size(), 4u);
	// Each channel × 254.9, to the nearest byte.
	EXPECT_EQ(draw.vertices[0].color[0], 255);
	// 128 / 255 × 254.9 is about 127.95, which rounds back to 128, so byte colours survive the
	// trip through floats.
	EXPECT_EQ(draw.vertices[0].color[1], 128);
	EXPECT_EQ(draw.vertices[0].color[2], 0);
	EXPECT_EQ(draw.vertices[0].color[3], 255);
	EXPECT_NEAR(draw.centre.z, -100.0f, 1e-4f);
	// The size is half the quad's side, so a corner lies 4 × √2, about 5.66, from the centre.
	// Distance is measured because it stays the same whatever the roll.
	EXPECT_NEAR((draw.vertices[0].position - draw.centre).Length(), 4.0f * 1.41421f, 1e-3f);
}

TEST_F(ParticlesTest, TheSharedEmittersExistOnlyDuringALevel)
{
	SimpleParticle templ{};
	templ.m_Pos = Vector(1, 2, 3);
	templ.m_flDieTime = 2.0f;
	templ.m_uchStartSize = 9;
	EXPECT_EQ(CEZParticleInit::AddEmberParticle(&templ, nullptr, true), nullptr) << "no level";
	CEZParticleInit::LevelInitPreEntity();
	SimpleParticle* p = CEZParticleInit::AddSimpleParticle(&templ, nullptr);
	ASSERT_NE(p, nullptr);
	EXPECT_EQ(p->m_Pos, Vector(1, 2, 3));
	EXPECT_EQ(p->m_uchStartSize, 9);
	// Only the template's own data is copied. Overwriting the links would break the binding's
	// list, so those and the material stay as AddParticle set them.
	EXPECT_EQ(p->m_pSubTexture, &g_ParticleMgr.m_DefaultMaterial) << "the links and material are its own";
	// The shared emitters are let go before the clear, so no reference is left to keep one alive
	// past it.
	CEZParticleInit::LevelShutdownPreEntity();
	g_ParticleMgr.RemoveAllEffects();
	EXPECT_EQ(g_ParticleMgr.EffectCount(), 0);
}

// --- beams -------------------------------------------------------------------------------

namespace
{
const float kWhite[3] = {1.0f, 1.0f, 1.0f};
// Shared by the beam tests. The calls pass 128 as its length, which must match the array.
float g_Noise[128];
} // namespace

TEST_F(ParticlesTest, StraightBeamVertexCounts)
{
	struct Row
	{
		const char* what;
		Vector delta;
		float width;
		int segments;
		int flags;
		size_t vertices;
	} rows[] = {
		{"two segments: one quad", Vector(100, 0, 0), 2.0f, 2, 0, 4u},
		{"short and wide: fewer segments, never below 2", Vector(10, 0, 0), 20.0f, 10, 0, 4u},
		{"sine noise draws at least 16", Vector(100, 0, 0), 2.0f, 5, FBEAM_SINENOISE, 32u},
		{"one segment draws nothing", Vector(100, 0, 0), 2.0f, 1, 0, 0u},
	};
	// Each drawn segment gives a pair of vertices, so the expected count is twice the segments: 2
	// make 4, and 5 raised to 16 by sine noise make 32.
	for (const Row& row : rows)
	{
		m_materials->BeginFrame(++m_frame);
		DrawSegments(128, g_Noise, SpriteModels::Sprite(), 0, 0, Vector(0, 0, -50), row.delta, row.width, row.width,
					 0, 0, 0, row.segments, row.flags, kWhite, 0);
		size_t vertices = 0;
		for (const HostMeshDraw& draw : m_materials->Draws())
		{
			vertices += draw.vertices.size();
			EXPECT_EQ(draw.material, "sprites/laserbeam");
			EXPECT_EQ(draw.primitive, MATERIAL_TRIANGLE_STRIP);
		}
		EXPECT_EQ(vertices, row.vertices) << row.what;
	}
}

TEST_F(ParticlesTest, AStripFacesTheViewBeingDrawnNotThePlayersMainView)
{
	// The main view looks down from above; the view drawn now (a monitor, a reflection) from the side.
	SetMainViewOrigin(Vector(0, 0, 0));
	// The viewer stands at y -200 and looks along +y while the beam runs along x, so a strip
	// facing this view has to open along z.
	BeginCurrentView(0, Vector(0, -200, -50), QAngle(0, 90, 0));
	m_materials->BeginFrame(++m_frame);
	DrawSegments(128, g_Noise, SpriteModels::Sprite(), 0, 0, Vector(0, 0, -50), Vector(100, 0, 0), 2.0f, 2.0f, 0, 0,
				 0, 2, 0, kWhite, 0);
	// The view is ended before the assertions, since a failed ASSERT leaves the function and would
	// keep it current for later tests.
	EndCurrentView();
	ASSERT_EQ(m_materials->Draws().size(), 1u);
	const std::vector<HostDrawVertex>& v = m_materials->Draws()[0].vertices;
	ASSERT_EQ(v.size(), 4u);
	// The width of 2 is laid off on both sides of the line, giving 4 across. Facing the main view
	// instead would spread the pair in y.
	EXPECT_NEAR(std::fabs(v[0].position.z - v[1].position.z), 4.0f, 1e-3f) << "the strip opens across the line of sight";
	EXPECT_NEAR(v[0].position.y, v[1].position.y, 1e-3f);
}

TEST_F(ParticlesTest, AQuadraticBeamFadesToBlackAtItsEnds)
{
	// DrawBeamQuadratic is given no material, so the caller has to bind one first.
	m_materials->Bind(m_materials->LookupMaterial("sprites/physbeam", TEXTURE_GROUP_OTHER), nullptr);
	DrawBeamQuadratic(Vector(0, 0, -50), Vector(50, 50, -50), Vector(100, 0, -50), 4.0f, Vector(1, 0.5f, 0.25f), 0);
	ASSERT_EQ(m_materials->Draws().size(), 1u);
	const std::vector<HostDrawVertex>& v = m_materials->Draws()[0].vertices;
	// 34 vertices are 17 pairs, that is 16 steps along the curve and both ends.
	ASSERT_EQ(v.size(), 34u);
	for (size_t i : {size_t(0), size_t(1), size_t(32), size_t(33)})
		EXPECT_TRUE(v[i].color[0] == 0 && v[i].color[1] == 0 && v[i].color[2] == 0) << "vertex " << i;
	// The second pair already has the full colour, so the fade takes up just the first and last
	// step. Green 0.5 is 127.5 and rounds to 128.
	EXPECT_EQ(v[2].color[0], 255);
	EXPECT_EQ(v[2].color[1], 128);
}

TEST_F(ParticlesTest, WithACallersBuilderEachLaterSegmentWritesSixIndices)
{
	CMeshBuilder builder;
	builder.Begin(m_materials->DynamicMeshFor(true, nullptr, nullptr, nullptr), MATERIAL_TRIANGLES, 8);
	CBeamSegDraw segDraw;
	segDraw.Start(3, nullptr, &builder, 0);
	BeamSegment_t seg;
	seg.m_flWidth = 2.0f;
	std::vector<int> indices;
	for (int i = 0; i < 3; ++i)
	{
		seg.m_vPos = Vector(10.0f * i, 0, -50);
		segDraw.NextSegment(seg);
		// After the second call there is no finished quad yet. The third, being the last announced
		// to Start, writes everything outstanding: two quads of six indices.
		indices.push_back(builder.IndexCount());
	}
	segDraw.End();
	// The first segment is held until the second says which way the strip runs.
	EXPECT_EQ(indices, (std::vector<int>{0, 0, 12}));
	EXPECT_EQ(builder.VertexCount(), 6);
	// The mesh is recorded when the builder ends, so the draw cannot be read before this.
	builder.End(false, true);
	const std::vector<uint16_t>& written = m_materials->Draws()[0].indices;
	// The second quad is the first with 2 added to each index, so neighbouring quads share the
	// vertex pair between them.
	EXPECT_EQ(written, (std::vector<uint16_t>{0, 1, 2, 1, 3, 2, 2, 3, 4, 3, 5, 4}));
}

TEST_F(ParticlesTest, TeslaForksOnceAndTheForkDoesNotForkAgain)
{
	struct Row
	{
		float startWidth, endWidth;
		int segments;
		size_t strips;
	} rows[] = {
		{4.0f, 4.0f, 5, 1u},  // an odd count never forks
		{1.0f, 1.0f, 4, 1u},  // drawn width 2: a fork of 0.5 is too thin
		{4.0f, 4.0f, 4, 2u},  // drawn width 8, fork width 2; the fork keeps width 4 at its end and stops
		{40.0f, 1.0f, 6, 2u}, // the fork narrows, but stops one level below the main arc
	};
	// Every arc is drawn as a strip of its own, so the number of draws is the main arc plus its
	// forks.
	for (const Row& row : rows)
	{
		m_materials->BeginFrame(++m_frame);
		DrawTeslaSegments(128, g_Noise, SpriteModels::Sprite(), 0, 0, Vector(0, 0, -50), Vector(100, 0, 0),
						  row.startWidth, row.endWidth, 0, 0, 0, row.segments, 0, kWhite, 0);
		EXPECT_EQ(m_materials->Draws().size(), row.strips) << row.startWidth << "/" << row.endWidth;
	}
}

TEST_F(ParticlesTest, SplineBeamsRunThroughEveryPointAndWireframeTakesOver)
{
	const Vector points[3] = {Vector(0, 0, -50), Vector(50, 20, -50), Vector(100, 0, -50)};
	DrawSplineSegments(128, g_Noise, SpriteModels::Sprite(), nullptr, 0, 0, 0, 3, points, 2.0f, 2.0f, 0, 0, 0, 5, 0,
					   kWhite, 0);
	ASSERT_EQ(m_materials->Draws().size(), 1u);
	const std::vector<HostDrawVertex>& v = m_materials->Draws()[0].vertices;
	ASSERT_EQ(v.size(), 16u) << "two spans of four segments, a vertex pair each";
	// The two vertices of a pair lie on either side of the beam, so their mean is a point on its
	// centre line. Pair 6 and 7 closes the first span, at the middle point.
	const Vector last = (v[14].position + v[15].position) * 0.5f;
	EXPECT_LT((last - points[2]).Length(), 1e-3f) << "the last span ends on the last point";
	const Vector middle = (v[6].position + v[7].position) * 0.5f;
	EXPECT_LT((middle - points[1]).Length(), 1e-3f);

	mat_wireframe.SetValueInt(1);
	m_materials->BeginFrame(++m_frame);
	DrawSegments(128, g_Noise, SpriteModels::Sprite(), 0, 0, Vector(0, 0, -50), Vector(100, 0, 0), 2, 2, 0, 0, 0, 2,
				 0, kWhite, 0);
	// Restored before the assertions, so a failure here cannot leave wireframe on for other tests.
	mat_wireframe.SetValueInt(0);
	ASSERT_EQ(m_materials->Draws().size(), 1u);
	EXPECT_EQ(m_materials->Draws()[0].material, "shadertest/wireframevertexcolor");
}

TEST_F(ParticlesTest, AParticleThatIsNoNumberStillSorts)
{
	KeyedEffect effect;
	// Comparisons with a NaN are false and turning one into an integer is undefined, so it must
	// not reach the bucket arithmetic as it is. 1e30 tests the other danger, a key far beyond the
	// integer range.
	effect.Add(std::nanf(""));
	effect.Add(-5.0f);
	effect.Add(1e30f);
	m_random.m_ints.push_back(0);
	Draw(effect.m_Binding);
	EXPECT_EQ(effect.Keys().size(), 3u);
	EXPECT_EQ(ParticleSortKey(std::nanf("")), 0.0f);
	// The fraction is cut off towards zero, so -7.9 becomes -7 and not -8. With false as the
	// second argument the key keeps its fraction.
	EXPECT_EQ(ParticleSortKey(-7.9f), -7.0f);
	EXPECT_EQ(ParticleSortKey(-7.9f, false), -7.9f);
}

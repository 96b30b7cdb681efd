// The event cursor of an animated entity: which client-side events of its
// sequence fire as the cycle moves, loops, steps back or the sequence changes.
#include <gtest/gtest.h>

#include <deque>
#include <string>
#include <vector>

#include "brodel1/convar/convar.h"

#include "client/animation/c_animation_test_util.h"
#include "client/animation/c_baseanimating.h"
#include "client/entry/c_shot_effects.h"
#include "client/entry/engine_interfaces.h"
#include "platform/engine/iclientrender.h"

extern ConVar muzzleflash_light;

namespace
{
// Client events at 0, 0.25, 0.5 and 0.96 of a looping walk, one old-style event
// below 5000, and one server event.
const char* const kWalker = R"(
bone root -1 0 0 0 0 0 0
attachment muzzle root 4 0 0 0 0 0
animation step frames 11 fps 10
sequence walk loop
anim step
event 0 6004 client Walker
event 0.25 5004 Step.Scuff
event 0.5 6005 client Walker
event 0.6 4999 OldStyle
event 0.7 32 Server.Only
event 0.96 9001 client spark_burst
sequence stand loop
anim step
event 0 6004 client Walker
)";

class CEventRecorder final : public C_BaseAnimating
{
public:
	void Set(int sequence, float cycle)
	{
		m_nSequence = sequence;
		m_flCycle = cycle;
	}
	void FireEvent(const Vector&, const QAngle&, int event, const char* options) override
	{
		fired.push_back(std::to_string(event) + " " + (options ? options : ""));
	}
	std::vector<std::string> fired;
};

class ClientAnimationEvents : public ClientModelTest
{
protected:
	void SetUp() override
	{
		ClientModelTest::SetUp();
		UseModel(kWalker);
		m_globals.frametime = 0.015f;
		PlaceModel(&m_entity, Vector(0, 0, 0));
		m_entity.RenderHandle() = 0; // drawn, as if in the leaf system
	}
	// The events one frame at this sequence and cycle fires.
	std::vector<std::string> Frame(int sequence, float cycle)
	{
		m_entity.fired.clear();
		m_entity.Set(sequence, cycle);
		m_entity.FireAnimationEvents();
		return m_entity.fired;
	}
	CEventRecorder m_entity;
};

using Fired = std::vector<std::string>;

TEST_F(ClientAnimationEvents, TheCursorFiresEachEventOnceAsTheCyclePassesIt)
{
	const struct
	{
		const char* what;
		int sequence;
		float cycle;
		Fired fired;
	} frames[] = {
		{"a new sequence fires its cycle-0 events, whatever its cycle", 0, 0.4f, {"6004 Walker"}},
		{"then what lies after 0 up to the cycle", 0, 0.5f, {"5004 Step.Scuff", "6005 Walker"}},
		{"the same cycle again fires nothing", 0, 0.5f, {}},
		{"old-style events under 5000 and server events never", 0, 0.9f, {}},
		{"a loop fires the tail after the last cycle, then the head up to the new one", 0, 0.05f,
		 {"9001 spark_burst", "6004 Walker"}},
		{"past the loop", 0, 0.5f, {"5004 Step.Scuff", "6005 Walker"}},
		{"a step back of 0.5 or less fires nothing", 0, 0.2f, {}},
		{"and the cursor stays where it was", 0, 0.3f, {}},
		{"another sequence starts over at 0", 1, 0.7f, {"6004 Walker"}},
	};
	for (const auto& f : frames)
		EXPECT_EQ(Frame(f.sequence, f.cycle), f.fired) << f.what;
}

TEST_F(ClientAnimationEvents, NothingFiresWithoutTimePassingOrWhenNotDrawn)
{
	m_globals.frametime = 0.0f;
	EXPECT_TRUE(Frame(0, 0.5f).empty()) << "a paused frame";
	m_globals.frametime = 0.015f;
	m_entity.RenderHandle() = 0xFFFF;
	EXPECT_TRUE(Frame(0, 0.5f).empty()) << "not in the leaf system";
	m_entity.RenderHandle() = 0;
	EXPECT_EQ(Frame(0, 0.5f), (Fired{"6004 Walker"})) << "the cursor was untouched meanwhile";
}

// The effect-at-attachment event reaches the effect only for an attachment the model has.
class CEffectEvents final : public C_BaseAnimating
{
};

TEST_F(ClientAnimationEvents, AnEffectAtAnAttachmentNeedsAnAttachmentIndexFromZero)
{
	CEffectEvents entity;
	PlaceModel(&entity, Vector(0, 0, 0));
	const struct
	{
		const char* options;
		bool shown;
	} cases[] = {
		{"spark_burst 0 2", true},   // the first attachment
		{"spark_burst -1 2", false}, // none
		{"spark_burst -7 2", false}, // every other negative index is none too
		{"spark_burst 1 2", false},  // the model has one attachment
		{"spark_burst", false},      // options that do not parse
	};
	for (const auto& c : cases)
	{
		ShotEffectsLog().clear();
		entity.FireEvent(Vector(), QAngle(), 18, c.options);
		EXPECT_EQ(ShotEffectsLog().size(), c.shown ? 1u : 0u) << c.options;
	}
	ShotEffectsLog().clear();
}
} // namespace

// One muzzle flash a parity change: a short light at the first attachment.
namespace
{
class CFlashEffects final : public IEngineEffects
{
public:
	int32_t DecalIndexFromName(const char*) override { return -1; }
	DynamicLight* AllocDynamicLight(int32_t key) override
	{
		lights.emplace_back();
		lights.back().key = key;
		return &lights.back();
	}
	void DecalShoot(int, int, const model_t*, const Vector&, const QAngle&, const Vector&) override {}
	std::deque<DynamicLight> lights;
};

class CFlasher final : public C_BaseAnimating
{
public:
	void Flash() { DoMuzzleFlash(); }
};

TEST_F(ClientAnimationEvents, AMuzzleFlashParityChangeMakesOneShortLightUnlessLightsAreOff)
{
	CFlashEffects flashes;
	IEngineEffects* saved = effects;
	effects = &flashes;
	CFlasher gun;
	PlaceModel(&gun, Vector(0, 0, 0));
	gun.RenderHandle() = 0;
	m_globals.curtime = 3.0f;
	gun.FireAnimationEvents();
	EXPECT_TRUE(flashes.lights.empty()) << "no flash yet";
	gun.Flash();
	gun.FireAnimationEvents();
	gun.FireAnimationEvents();
	ASSERT_EQ(flashes.lights.size(), 1u) << "one light a flash";
	const DynamicLight& light = flashes.lights[0];
	EXPECT_EQ(light.key, gun.entindex() + 0x40000000);
	EXPECT_GE(light.radius, 32.0f);
	EXPECT_LE(light.radius, 64.0f);
	EXPECT_FLOAT_EQ(light.decay, light.radius * 20.0f);
	EXPECT_TRUE(Near(light.origin, Vector(4, 0, 0))) << "at the muzzle attachment";
	EXPECT_EQ((std::vector<int>{light.red, light.green, light.blue, light.exponent}), (std::vector<int>{255, 192, 64, 5}));
	EXPECT_FLOAT_EQ(light.dieTime, 3.05f);

	muzzleflash_light.SetValueInt(0);
	gun.Flash();
	gun.FireAnimationEvents();
	muzzleflash_light.SetValueInt(1);
	gun.FireAnimationEvents();
	EXPECT_EQ(flashes.lights.size(), 1u) << "the flash with lights off is spent, not kept for later";
	effects = saved;
}
} // namespace

// The event cursor of an animated entity: which client-side events of its
// sequence fire as the cycle moves, loops, steps back or the sequence changes.
#include <gtest/gtest.h>

#include <cstdio>
#include <deque>
#include <string>
#include <vector>

#include "brodel1/convar/convar.h"

#include "client/animation/c_animation_test_util.h"
#include "client/animation/c_baseanimating.h"
#include "client/effects/c_tempentssystem.h"
#include "shared/effects/effect_data.h"
#include "client/effects/effects.h"
#include "client/effects/tempentsmgr.h"
#include "shared/effects/ieffects.h"
#include "client/entry/client_util.h"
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
attachment shell root 0 2 0 0 0 0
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

TEST_F(ClientAnimationEvents, ComingBackIntoTheUpdatesFiresNothingOfWhatChangedAway)
{
	EXPECT_EQ(Frame(0, 0.3f), (Fired{"6004 Walker"}));
	// Away from the server's updates, the walker moved on to another sequence and looped round.
	m_entity.Set(1, 0.7f);
	m_entity.NotifyShouldTransmit(TRANSMIT_CHANGE_START);
	EXPECT_TRUE(Frame(1, 0.7f).empty()) << "not the new sequence's cycle-0 event";
	EXPECT_TRUE(Frame(1, 0.9f).empty());
	EXPECT_EQ(Frame(1, 0.1f), (Fired{"6004 Walker"})) << "its next loop fires as ever";
}

// The effect-at-attachment event reaches the effect only for an attachment the model has.
class CEffectEvents final : public C_BaseAnimating
{
};

// The temporary-entity system, keeping the record of the last named effect asked of it.
class CEffectKeeper final : public C_TempEntsSystem
{
public:
	void DispatchEffect(IRecipientFilter&, float, const Vector&, const char*, const CEffectData& data) override
	{
		kept = data;
	}
	CEffectData kept;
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
		{"spark_burst 2 2", false},  // the model has two attachments
		{"spark_burst", false},      // options that do not parse
	};
	for (const auto& c : cases)
	{
		TempEntsLog().clear();
		entity.FireEvent(Vector(), QAngle(), 18, c.options);
		EXPECT_EQ(TempEntsLog().size(), c.shown ? 1u : 0u) << c.options;
	}
	TempEntsLog().clear();

	// The third word reaches the effect as its extra value, with the attachment counted from 1.
	CEffectKeeper keeper;
	C_TempEntsSystem* savedSystem = g_pTempEntsSystem;
	g_pTempEntsSystem = &keeper;
	entity.FireEvent(Vector(), QAngle(), 18, "spark_burst 1 7");
	g_pTempEntsSystem = savedSystem;
	EXPECT_EQ(keeper.kept.m_nExtra, 7);
	EXPECT_EQ(keeper.kept.m_nAttachmentIndex, 2);
	TempEntsLog().clear();
}

// The temporary-entity manager, keeping each flash and shell asked of it as a line of the log.
std::string Tenths(const QAngle& a) { return TempEntTenths(Vector(a.x, a.y, a.z)); }

class CShellRecorder final : public CTempEnts
{
public:
	void MuzzleFlash(const Vector& origin, const QAngle& angles, int type, int entityIndex, bool firstPerson) override
	{
		// The manager has no positioned flash beyond kind 5.
		if (type < 0 || type > 5)
			return;
		RecordTempEnt("muzzleflash type=%d at %s angles %s view=%d %s", type, TempEntTenths(origin).c_str(),
					  Tenths(angles).c_str(), entityIndex, firstPerson ? "first-person" : "third-person");
	}
	void MuzzleFlashAttached(int type, int entityIndex, int attachment, bool firstPerson) override
	{
		RecordTempEnt("muzzleflash type=%d ent=%d attachment=%d %s", type, entityIndex, attachment,
					  firstPerson ? "first-person" : "third-person");
	}
	void EjectBrass(const Vector& position, const QAngle& gunAngles, const QAngle& shellAngles, int type) override
	{
		RecordTempEnt("shell type=%d at %s gun %s shell %s", type, TempEntTenths(position).c_str(),
					  Tenths(gunAngles).c_str(), Tenths(shellAngles).c_str());
	}
};

// The effects interface, keeping each spark request.
class CSparkRecorder final : public IEffects
{
public:
	void Beam(const Vector&, const Vector&, int, int, unsigned char, unsigned char, float, unsigned char,
			  unsigned char, unsigned char, unsigned char, unsigned char, unsigned char, unsigned char, unsigned char,
			  unsigned char) override
	{
	}
	void Smoke(const Vector&, int, float, float) override {}
	void Sparks(const Vector& position, int magnitude, int trailLength, const Vector* direction) override
	{
		char line[128];
		snprintf(line, sizeof(line), "sparks %g %g %g magnitude=%d trail=%d dir %g %g %g", position.x, position.y,
				 position.z, magnitude, trailLength, direction ? direction->x : 0.0f, direction ? direction->y : 0.0f,
				 direction ? direction->z : 0.0f);
		lines.push_back(line);
	}
	void Dust(const Vector&, const Vector&, float, float) override {}
	void MuzzleFlash(const Vector&, const QAngle&, float, int) override {}
	void MetalSparks(const Vector&, const Vector&) override {}
	void EnergySplash(const Vector&, const Vector&, bool) override {}
	void Ricochet(const Vector&, const Vector&) override {}
	float Time() override { return 0.0f; }
	bool IsServer() override { return false; }
	std::vector<std::string> lines;
};

// The render view, whose view entity a positioned muzzle flash is handed.
class CViewOf final : public IRenderView
{
public:
	void DrawBrushModel(IClientEntity*, const model_t*, const Vector&, const QAngle&, bool) override {}
	int GetViewEntity() override { return 7; }
};

// What each effect event asks of the temporary entities, the effects interface and the named
// effects, for a model with a muzzle (attachment 1, 4 units ahead) and a shell port (2, 2 units left).
TEST_F(ClientAnimationEvents, EffectEventsReachTheirEffectAtTheirAttachment)
{
	CEffectEvents entity;
	PlaceModel(&entity, Vector(0, 0, 0));
	const int self = entity.entindex();
	const auto withEntity = [self](const std::string& format) {
		std::string line = format;
		const size_t at = line.find("ENT");
		if (at != std::string::npos)
			line.replace(at, 3, std::to_string(self));
		return line;
	};
	SetMainViewOrigin(Vector(100, 0, 0));
	CSparkRecorder sparks;
	IEffects* savedEffects = g_pEffects;
	g_pEffects = &sparks;
	CShellRecorder shells;
	ITempEnts* savedTempEnts = g_pTempEnts;
	g_pTempEnts = &shells;
	CViewOf view;
	IRenderView* savedRender = render;
	render = &view;
	const struct
	{
		int event;
		const char* options;
		std::vector<std::string> tempents; // "ENT" stands for the entity's index
		const char* sparks;				   // the effects interface's line, or null
	} cases[] = {
		{19, "SMG1 muzzle", {"muzzleflash type=2 ent=ENT attachment=1 first-person"}, nullptr},
		{20, "shotgun muzzle", {"muzzleflash type=1 ent=ENT attachment=1 third-person"}, nullptr},
		{19, "RPG shell", {"muzzleflash type=7 ent=ENT attachment=2 first-person"}, nullptr},
		{19, "flare muzzle", {"muzzleflash type=0 ent=ENT attachment=1 first-person"}, nullptr},
		{19, "SMG1 barrel", {}, nullptr}, // no such attachment
		{19, "SMG1", {}, nullptr},
		{19, "SMG1  muzzle", {}, nullptr}, // the word after the first space is empty
		{5001, "3",
		 {"muzzleflash type=3 at 4.0 0.0 0.0 angles 0.0 0.0 0.0 view=7 first-person"}, nullptr},
		{5011, "1",
		 {"muzzleflash type=1 at 0.0 2.0 0.0 angles 0.0 0.0 0.0 view=7 first-person"}, nullptr},
		{5023, "1", {}, nullptr}, // attachment 3: the model has two
		{5003, "9", {}, nullptr}, // no flash of type 9
		{5013, "5",
		 {"muzzleflash type=5 at 0.0 2.0 0.0 angles 0.0 0.0 0.0 view=7 third-person"}, nullptr},
		{5002, "4", {}, "sparks 4 0 0 magnitude=4 trail=1 dir 1 0 0"},
		{6001, "2", {"shell type=2 at 0.0 2.0 0.0 gun 0.0 0.0 0.0 shell 0.0 0.0 0.0"}, nullptr},
		{9001, "smoke_puff", {"effect smoke_puff ent=ENT attachment=1 at 4.0 0.0 0.0"}, nullptr},
		{9011, "smoke_puff", {"effect smoke_puff ent=ENT attachment=2 at 0.0 2.0 0.0"}, nullptr},
		{9021, "smoke_puff", {}, nullptr}, // attachment 3
		{9002, "smoke_puff", {}, nullptr}, // not a named-effect number
		{5005, "1", {}, nullptr},
	};
	for (const auto& c : cases)
	{
		TempEntsLog().clear();
		sparks.lines.clear();
		entity.FireEvent(entity.GetAbsOrigin(), entity.GetAbsAngles(), c.event, c.options);
		std::vector<std::string> expected;
		for (const std::string& line : c.tempents)
			expected.push_back(withEntity(line));
		EXPECT_EQ(std::vector<std::string>(TempEntsLog().begin(), TempEntsLog().end()), expected)
			<< c.event << " " << c.options;
		EXPECT_EQ(sparks.lines, c.sparks ? std::vector<std::string>{c.sparks} : std::vector<std::string>())
			<< c.event << " " << c.options;
	}

	// Shells only land where the view is near: 256 units or more away, none.
	SetMainViewOrigin(Vector(256, 0, 0));
	TempEntsLog().clear();
	entity.FireEvent(entity.GetAbsOrigin(), entity.GetAbsAngles(), 6001, "0");
	EXPECT_TRUE(TempEntsLog().empty());
	SetMainViewOrigin(Vector(255, 0, 0));
	entity.FireEvent(entity.GetAbsOrigin(), entity.GetAbsAngles(), 6001, "0");
	EXPECT_EQ(TempEntsLog().size(), 1u);
	SetMainViewOrigin(Vector(0, 0, 0));
	TempEntsLog().clear();
	g_pEffects = savedEffects;
	g_pTempEnts = savedTempEnts;
	render = savedRender;
}
} // namespace

// One muzzle flash a parity change: a short light at the first attachment.
namespace
{
class CFlashEffects final : public IEngineEffects
{
public:
	int32_t DecalIndexFromName(const char*) override { return -1; }
	DynamicLight* AllocateDynamicLight(int32_t key) override
	{
		lights.emplace_back();
		lights.back().key = key;
		return &lights.back();
	}
	void DecalShoot(int, int, const model_t*, const Vector&, const QAngle&, const Vector&, const Vector*, int) override
	{
	}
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

	// A flash made while the gun was away from the updates lights nothing when it comes back.
	gun.Flash();
	gun.NotifyShouldTransmit(TRANSMIT_CHANGE_START);
	gun.FireAnimationEvents();
	EXPECT_EQ(flashes.lights.size(), 1u);

	muzzleflash_light.SetValueInt(0);
	gun.Flash();
	gun.FireAnimationEvents();
	muzzleflash_light.SetValueInt(1);
	gun.FireAnimationEvents();
	EXPECT_EQ(flashes.lights.size(), 1u) << "the flash with lights off is spent, not kept for later";

	// Without a sequence the entity's events, its flash among them, wait.
	gun.SetSequence(-1);
	gun.Flash();
	gun.FireAnimationEvents();
	EXPECT_EQ(flashes.lights.size(), 1u);
	gun.SetSequence(0);
	NextFrame(3.1f);
	gun.FireAnimationEvents();
	EXPECT_EQ(flashes.lights.size(), 2u) << "the flash comes with the sequence";

	effects = saved;
}
} // namespace

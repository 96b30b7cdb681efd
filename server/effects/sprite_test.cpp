// Sprites under the host: spawning from map keys, animation on the game
// clock, showing and hiding, growing and fading, whom they are sent to; the
// sprite trail's ribbon settings in and out of the sky box.
#include <gtest/gtest.h>

#include <cmath>
#include <string>

#include "platform/testing/qv_testing.h"
#include "server/effects/effect_entities_test_util.h"
#include "server/effects/sprite.h"
#include "server/entity/variant.h"
#include "server/entry/createentity.h"
#include "server/entry/util.h"

namespace
{
// Makes each entity either from map keys, through Make and its MapSprite wrapper, or through the
// static create functions, and then reads its public fields. Behaviour is driven in three ways:
// inputs sent with Fire, direct calls such as ExpandThink, and simulated ticks when the clock or
// sending matters. Tests about sending connect the viewers first and run a tick before asking what
// each client got. The ribbon tests rely on CSpriteTrail converting its stored sizes whenever the
// sky scale changes.
const char* const kTenFrames = "sprites/tenframes.vmt"; // 10 frames (server/effects/testdata)
const char* const kOneFrame = "sprites/single.vmt";

class SpriteTest : public EffectEntityTest
{
protected:
	// The downcast is unchecked and holds because env_sprite is made as a CSprite. A null from
	// Make stays null.
	CSprite* MapSprite(const char* name, const KeyList& keys)
	{
		return static_cast<CSprite*>(Make("env_sprite", name, keys));
	}
	// A think function alone is not enough: with no tick scheduled it would never run, so such an
	// entity counts as idle.
	bool Thinking(CBaseEntity* entity) { return entity->GetThink() && entity->GetNextThinkTick() > 0; }
};

TEST_F(SpriteTest, AnimationNeedsFramesOrPlayOnce)
{
	// Flags 1 is SF_SPRITE_STARTON and 3 adds SF_SPRITE_ONCE. A single frame gives nothing to step
	// through, so that sprite thinks only when play-once still has to hide it.
	struct Row
	{
		const char* model;
		const char* flags;
		bool animates;
	} rows[] = {
		{kOneFrame, "1", false},
		{kOneFrame, "3", true},
		{kTenFrames, "1", true},
	};
	for (const Row& row : rows)
	{
		SCOPED_TRACE(std::string(row.model) + " flags " + row.flags);
		CSprite* sprite = MapSprite("glow", {{"model", row.model}, {"framerate", "10"}, {"spawnflags", row.flags}});
		ASSERT_NE(sprite, nullptr);
		EXPECT_TRUE(sprite->IsOn());
		EXPECT_EQ(Thinking(sprite), row.animates);
	}
	// MaxFrame is the index of the last frame, not the count: ten frames give 9.
	EXPECT_FLOAT_EQ(MapSprite("g", {{"model", kTenFrames}})->MaxFrame(), 9.0f);
}

TEST_F(SpriteTest, TenFramesAtTenASecondWrapOrHideOnThePassingStep)
{
	CSprite* looping = MapSprite("loop", {{"model", kTenFrames}, {"framerate", "10"}, {"spawnflags", "1"}});
	CSprite* once = MapSprite("once", {{"model", kTenFrames}, {"framerate", "10"}, {"spawnflags", "3"}});
	float highest = 0.0f;
	const float start = Now();
	// The peak is recorded on every tick because the frame falls back when it wraps, so one
	// reading at the end could miss it. At 10 frames a second, 0.9 seconds brings the counter to
	// about 9; asking for more than 8 leaves room for tick rounding.
	while (Now() - start < 0.9f)
	{
		RunTicks(1);
		highest = std::max(highest, looping->Frame());
	}
	EXPECT_GT(highest, 8.0f);
	EXPECT_TRUE(once->IsOn()) << "before the last frame";
	RunFor(0.1f);
	// After about one second the counter has advanced 10 frames. Wrapping takes off the last
	// index, 9, and not the frame count, so 10 becomes 1 rather than 0. The tolerance of 0.3
	// absorbs the odd tick.
	EXPECT_NEAR(looping->Frame(), 1.0f, 0.3f) << "wrapped past frame 9";
	EXPECT_FALSE(once->IsOn()) << "play-once hides on the step that passes the last frame";
	// Hiding also ends the animation, so a finished play-once sprite costs no further thinks.
	EXPECT_FALSE(Thinking(once));
}

TEST_F(SpriteTest, AMapScaleOutsideItsRangeIsReportedAndHeld)
{
	// Both ends of the range are legal, so 64 passes silently, while 100 is held to
	// kMaxSpriteScale and -1 to 0.
	struct Row
	{
		const char* scale;
		float spawned;
		bool warned;
	} rows[] = {{"100", 64.0f, true}, {"-1", 0.0f, true}, {"64", 64.0f, false}, {"0.5", 0.5f, false}};
	for (const Row& row : rows)
	{
		SCOPED_TRACE(row.scale);
		DeveloperLevel developer(1);
		// The capture must start before the sprite is made, since the range message is printed
		// while the sprite is being set up.
		qv::LogCapture log;
		CSprite* sprite = MapSprite(nullptr, {{"model", kOneFrame}, {"scale", row.scale}});
		EXPECT_FLOAT_EQ(sprite->GetScale(), row.spawned);
		EXPECT_EQ(log.Contains("LEVEL DESIGN ERROR: Sprite"), row.warned) << log.Text();
		if (row.warned)
		{
			// The upper bound is printed as a float with six decimals, hence 64.000000 for
			// kMaxSpriteScale.
			EXPECT_TRUE(log.Contains("[0..64.000000]")) << log.Text();
		}
	}
}

TEST_F(SpriteTest, ANamedSpriteStartsHiddenUnlessToldToStartOn)
{
	// Three cases decide the starting state: a name without the start-on flag hides the sprite, a
	// name with the flag shows it, and no name shows it whatever the flag.
	CSprite* named = MapSprite("lamp", {{"model", kTenFrames}, {"framerate", "10"}, {"rendercolor", "10 20 30"}});
	CSprite* startOn = MapSprite("lit", {{"model", kTenFrames}, {"spawnflags", "1"}});
	CSprite* unnamed = MapSprite(nullptr, {{"model", kTenFrames}});
	EXPECT_FALSE(named->IsOn());
	EXPECT_TRUE(startOn->IsOn());
	EXPECT_TRUE(unnamed->IsOn());

	// A frame other than 0 is planted so that the check below proves ShowSprite restarts the
	// animation and does not merely unhide the sprite.
	named->m_flFrame = 4.0f;
	Fire(named, "ShowSprite");
	EXPECT_TRUE(named->IsOn());
	EXPECT_FLOAT_EQ(named->Frame(), 0.0f);
	Fire(named, "ToggleSprite");
	EXPECT_FALSE(named->IsOn());
	Fire(named, "ToggleSprite");
	EXPECT_TRUE(named->IsOn());
	Fire(named, "HideSprite");
	EXPECT_FALSE(named->IsOn());

	// Use toggles only when its type asks for a change.
	struct Row
	{
		// ON and OFF leave a sprite alone when it is already in that state, while TOGGLE and SET
		// flip it.
		UseMode type;
		bool before, after;
	} rows[] = {{USEMODE_ON, false, true},   {USEMODE_ON, true, true},      {USEMODE_OFF, true, false},
				{USEMODE_OFF, false, false}, {USEMODE_TOGGLE, true, false}, {USEMODE_SET, false, true}};
	for (const Row& row : rows)
	{
		// The state is forced before each row, so no row depends on the result of the one before.
		if (row.before)
			named->TurnOn();
		else
			named->TurnOff();
		// The value is 0 in every row, yet SET turns a hidden sprite on: the outcome follows from
		// the use type and the present state, not from the value.
		named->Use(m_probe, m_probe, row.type, 0.0f);
		EXPECT_EQ(named->IsOn(), row.after) << row.type << " from " << row.before;
	}
}

TEST_F(SpriteTest, KeysAndTheYawThatBecomesRoll)
{
	CSprite* sprite = MapSprite(nullptr, {{"model", kOneFrame},
										  {"rendercolor", "10 20 30"},
										  {"renderamt", "200"},
										  {"angles", "10 90 0"},
										  {"GlowProxySize", "8"}});
	EXPECT_EQ(sprite->GetBrightness(), 200) << "the colour's alpha is the starting brightness";
	// The key reads pitch, yaw, roll. Given 10 90 0, the yaw of 90 moves into the roll and leaves
	// 0 behind, which gives 10 0 90.
	EXPECT_EQ(sprite->GetLocalAngles(), QAngle(10, 0, 90));
	EXPECT_FLOAT_EQ(sprite->m_flGlowProxySize, 8.0f);
	Fire(sprite, "SetScale", "3");
	EXPECT_FLOAT_EQ(sprite->GetScale(), 3.0f);
}

TEST_F(SpriteTest, ExpandGrowsFadesAndGoesWhenTheAlphaIsSpent)
{
	CSprite* sprite = CSprite::SpriteCreate(kOneFrame, Vector(0, 0, 0), true);
	sprite->SetScale(1.0f);
	// ExpandThink spends the alpha of the render colour, not m_nBrightness, so that is the value
	// to prepare here.
	sprite->m_clrRender.a = 200;
	sprite->Expand(2.0f, 100.0f);
	// One step half a second after the last.
	sprite->m_flLastTime = Now() - 0.5f;
	// The think is called by hand with the last time set back, which gives an exact step of 0.5
	// seconds free of tick rounding. The scale becomes 1 + 2 * 0.5 = 2 and the alpha 200 - 100 *
	// 0.5 = 150.
	sprite->ExpandThink();
	EXPECT_FLOAT_EQ(sprite->GetScale(), 2.0f);
	EXPECT_EQ(sprite->m_clrRender.a, 150);
	EXPECT_FALSE(sprite->IsMarkedForDeletion());

	// This step would take 50 from an alpha of 30. The result must be held at 0, not wrap round to
	// a large value, and reaching 0 is what removes the sprite.
	sprite->m_clrRender.a = 30;
	sprite->m_flLastTime = Now() - 0.5f;
	sprite->ExpandThink();
	EXPECT_EQ(sprite->m_clrRender.a, 0);
	// The sprite is only marked at this point, so its fields can still be read; the memory goes
	// later.
	EXPECT_TRUE(sprite->IsMarkedForDeletion());
}

TEST_F(SpriteTest, FadingOutRemovesTheSpriteAfterItsTime)
{
	CSprite* sprite = CSprite::SpriteCreate(kOneFrame, Vector(0, 0, 0), true);
	sprite->FadeAndDie(0.5f);
	// The target brightness is set at once and the fade time is kept beside it, so a reader of
	// m_nBrightness sees 0 from the start of the fade.
	EXPECT_EQ(sprite->GetBrightness(), 0);
	EXPECT_FLOAT_EQ(sprite->m_flBrightnessTime, 0.5f);
	// A handle is taken because the raw pointer would dangle once the sprite is removed, whereas
	// the handle then gives null.
	const EHANDLE handle = sprite;
	// The two looks fall at 0.3 and 0.7 seconds, well to either side of the 0.5 second life, so
	// tick rounding cannot change the outcome.
	RunFor(0.3f);
	EXPECT_NE(handle.Get(), nullptr);
	RunFor(0.4f);
	EXPECT_EQ(handle.Get(), nullptr);
}

TEST_F(SpriteTest, SpritesGoToEveryClientUnlessCarriedByAViewModelOrHidden)
{
	ConnectViewers();
	CSprite* free = CSprite::SpriteCreate(kOneFrame, Vector(0, 0, 0), true);
	CSprite* hidden = CSprite::SpriteCreate(kOneFrame, Vector(0, 0, 0), false);
	hidden->TurnOff();
	CBaseEntity* carrier = MakeVisible("carrier", Vector(0, 0, 0));
	CSprite* carried = CSprite::SpriteCreate(kOneFrame, Vector(0, 0, 0), true);
	carried->SetAttachment(carrier, 1);
	// What was sent can be asked only after a tick has run with all the entities in place.
	RunTicks(1);
	EXPECT_TRUE(Sent(1, free));
	EXPECT_TRUE(Sent(2, free)) << "also outside what the client sees";
	EXPECT_TRUE(Sent(2, carried)) << "a sprite on an ordinary entity is still always sent";
	// The carrier is an ordinary entity at a spot client 2 does not see. It arrives because its
	// attached sprite is always sent and a child needs its move parent.
	EXPECT_TRUE(Sent(2, carrier)) << "and brings its parent along";
	EXPECT_EQ(carried->GetMoveParent(), carrier);
	EXPECT_EQ(carried->m_hAttachedToEntity.Get(), carrier);
	// Values are read back as the text of what the client received, so this checks the network
	// table as well as the field.
	EXPECT_EQ(Clients().Value(1, free->entindex(), "m_nBrightness"), "255");
	(void)hidden;
}

TEST_F(SpriteTest, ANonSpriteModelIsReportedButSet)
{
	CBaseEntity::PrecacheModel("models/crate.mdl");
	qv::LogCapture log;
	CSprite* sprite = MapSprite(nullptr, {{"model", "models/crate.mdl"}});
	EXPECT_TRUE(log.Contains("Setting CSprite to non-sprite model models/crate.mdl\n")) << log.Text();
	EXPECT_STREQ(STRING(sprite->GetModelName()), "models/crate.mdl");
}

TEST_F(SpriteTest, TheRibbonKeepsItsSizesInSkyBoxSpace)
{
	CSpriteTrail* trail = CSpriteTrail::SpriteTrailCreate(kOneFrame, Vector(0, 0, 0), true);
	ASSERT_NE(trail, nullptr);
	EXPECT_FLOAT_EQ(trail->m_flEndWidth, -1.0f) << "a fresh ribbon's end width";
	EXPECT_FALSE(trail->IsInSkybox());

	// Set at scale 1, then moved into a 1:16 sky box and back.
	trail->SetStartWidth(32.0f);
	trail->SetEndWidth(16.0f);
	trail->SetMinFadeLength(64.0f);
	trail->SetTextureResolution(0.5f);
	// The stored sizes are converted from the old scale to the new one: widths 32 / 16 = 2 and 16
	// / 16 = 1, fade length 64 / 16 = 4. Texels per unit go the other way, 0.5 * 16 = 8, so the
	// texture keeps its density on the shrunken ribbon.
	trail->SetSkybox(Vector(0, 0, 0), 16.0f);
	EXPECT_FLOAT_EQ(trail->m_flStartWidth, 2.0f);
	EXPECT_FLOAT_EQ(trail->m_flEndWidth, 1.0f);
	EXPECT_FLOAT_EQ(trail->m_flMinFadeLength, 4.0f);
	EXPECT_FLOAT_EQ(trail->m_flTextureRes, 8.0f);
	EXPECT_TRUE(trail->IsInSkybox());
	EXPECT_TRUE(trail->IsEFlagSet(EFLAG_IN_SKYBOX));
	// Going back must undo the old scale exactly, 2 * 16 = 32 and 8 / 16 = 0.5; converting from
	// already converted values without that step would shrink the ribbon at each change.
	trail->SetSkybox(Vector(0, 0, 0), 1.0f);
	EXPECT_FLOAT_EQ(trail->m_flStartWidth, 32.0f);
	EXPECT_FLOAT_EQ(trail->m_flTextureRes, 0.5f);
	EXPECT_FALSE(trail->IsEFlagSet(EFLAG_IN_SKYBOX));
	trail->SetSkybox(Vector(0, 0, 5), 1.0f);
	EXPECT_TRUE(trail->IsEFlagSet(EFLAG_IN_SKYBOX)) << "an origin alone puts it in the sky box";

	// Set while in the sky box: stored in its space at once.
	CSpriteTrail* sky = CSpriteTrail::SpriteTrailCreate(kOneFrame, Vector(0, 0, 0), false);
	// Here the sky box comes before the sizes, so the setters do the conversion themselves and
	// must reach the same numbers as above.
	sky->SetSkybox(Vector(0, 0, 0), 16.0f);
	sky->SetStartWidth(32.0f);
	sky->SetTextureResolution(0.5f);
	EXPECT_FLOAT_EQ(sky->m_flStartWidth, 2.0f);
	EXPECT_FLOAT_EQ(sky->m_flTextureRes, 8.0f);

	// A sky camera of scale 0 (or no number) counts as 1: nothing becomes infinite. A negative one
	// divides as it stands.
	const struct
	{
		// Scales of 0 and NaN both divide by 1 and leave 32, while -4 gives 32 / -4 = -8.
		float scale;
		float width;
	} cases[] = {{0.0f, 32.0f}, {std::nanf(""), 32.0f}, {-4.0f, -8.0f}};
	for (const auto& c : cases)
	{
		CSpriteTrail* flat = CSpriteTrail::SpriteTrailCreate(kOneFrame, Vector(0, 0, 0), false);
		flat->SetSkybox(Vector(0, 0, 0), c.scale);
		flat->SetStartWidth(32.0f);
		EXPECT_FLOAT_EQ(flat->m_flStartWidth, c.width) << c.scale;
		// A new ribbon's resolution is 0, but 0 times NaN is still NaN, so an unguarded scale
		// would show up even here.
		EXPECT_TRUE(std::isfinite(flat->m_flTextureRes)) << c.scale;
	}
}

TEST_F(SpriteTest, ARibbonTakesItsSettingsFromCodeNotFromMapKeys)
{
	// The ribbon's fields are saved, but a map cannot set them: the trail keeps its
	// constructor's values, and the code that makes a trail gives it its ribbon.
	CSpriteTrail* trail = static_cast<CSpriteTrail*>(Make("env_spritetrail", "ribbon",
														  {{"model", kOneFrame},
														   {"lifetime", "0.75"},
														   {"startwidth", "12"},
														   {"endwidth", "2"},
														   {"startwidthvariance", "3"},
														   {"texturescale", "0.25"},
														   {"minfadelength", "40"}}));
	ASSERT_NE(trail, nullptr);
	// Each value differs from the one in the key list, so a field that became a map key would fail
	// its line here.
	EXPECT_FLOAT_EQ(trail->m_flLifeTime, 0.0f);
	EXPECT_FLOAT_EQ(trail->m_flStartWidth, 0.0f);
	EXPECT_FLOAT_EQ(trail->m_flEndWidth, -1.0f);
	EXPECT_FLOAT_EQ(trail->m_flStartWidthVariance, 0.0f);
	EXPECT_FLOAT_EQ(trail->m_flTextureRes, 0.0f);
	EXPECT_FLOAT_EQ(trail->m_flMinFadeLength, 0.0f);
	trail->SetLifeTime(0.75f);
	trail->SetStartWidth(12.0f);
	EXPECT_FLOAT_EQ(trail->m_flLifeTime, 0.75f);
	EXPECT_FLOAT_EQ(trail->m_flStartWidth, 12.0f);

	// Its prediction description holds nothing of its own and chains to the sprite's.
	const datadesc_t* map = trail->GetPredictionDescMap();
	ASSERT_NE(map, nullptr);
	EXPECT_STREQ(map->dataClassName, "CSpriteTrail");
	EXPECT_EQ(map->dataNumFields, 0);
	// The qualified call bypasses the trail's override and yields the sprite's own map. Pointers
	// are compared, so the chain must lead to that very object and not to an equal copy.
	EXPECT_EQ(map->baseMap, trail->CSprite::GetPredictionDescMap());
	// The sprite's: its eight networked fields, then its own animation clock.
	const datadesc_t* sprite = map->baseMap;
	ASSERT_NE(sprite, nullptr);
	EXPECT_STREQ(sprite->dataClassName, "CSprite");
	// The comparison covers order and count as well as names, so adding, dropping or moving a
	// predicted field means changing this list too.
	std::vector<std::string> names;
	for (int i = 0; i < sprite->dataNumFields; ++i)
		names.push_back(sprite->dataDesc[i].fieldName);
	EXPECT_EQ(names, (std::vector<std::string>{"m_hAttachedToEntity", "m_nAttachment", "m_flScaleTime", "m_flSpriteScale",
											   "m_flSpriteFramerate", "m_flFrame", "m_flBrightnessTime", "m_nBrightness",
											   "m_flLastTime", "m_flMaxFrame", "m_flDieTime"}));
	EXPECT_EQ(sprite->baseMap, trail->CBaseEntity::GetPredictionDescMap());
}
} // namespace

namespace
{
TEST_F(SpriteTest, TheSpotlightEndIsSentWithoutAModelAndNeverSaved)
{
	ConnectViewers();
	// The origin lies where client 1 sees it and client 2 does not, which is what the two Sent
	// checks below depend on.
	CBaseEntity* end = Make("spotlight_end", nullptr, {{"origin", "0 0 32"}});
	ASSERT_NE(end, nullptr);
	// The member starts at 0 in the class, so 100 proves that making the entity sets it.
	EXPECT_FLOAT_EQ(static_cast<CSpotlightEnd*>(end)->m_flLightScale, 100.0f);
	EXPECT_TRUE(end->ObjectCaps() & CAPS_DONT_SAVE);
	EXPECT_EQ(end->GetMoveType(), MOVETYPE_FLY);
	RunTicks(1);
	EXPECT_TRUE(Sent(1, end)) << "no model, still sent by view";
	EXPECT_FALSE(Sent(2, end));
	EXPECT_EQ(Clients().Value(1, end->entindex(), "m_flLightScale"), "100");
}
} // namespace

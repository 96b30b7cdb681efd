// The effect-script reader on whole, odd and truncated texts, and the entity
// that starts and stops the effects it read.
#include <gtest/gtest.h>

#include <string>
#include <vector>

#include "platform/testing/qv_testing.h"
#include "server/ai/ai_test_util.h"
#include "server/effects/effect_entities_test_util.h"
#include "server/effects/effect_script.h"
#include "server/effects/sprite.h"
#include "shared/animation/studio_queries.h"

namespace
{
// Checks the reader through the records it returns, then the entities in a running world. Parse
// and Names boil a text down to its record names, which lets a table of odd texts be compared in
// one loop. The later tests make entities, send them events or inputs, and look at the handles,
// fields and transmission that result. The long animation test is one sequence: each step relies
// on the effects the step before it left running, so its order matters.
std::vector<EffectScriptRecord> Parse(const char* text)
{
	std::vector<EffectScriptRecord> records;
	CEnvEffectsScript::ParseScriptText(text, records);
	return records;
}

std::vector<std::string> Names(const std::vector<EffectScriptRecord>& records)
{
	std::vector<std::string> names;
	for (const EffectScriptRecord& record : records)
		names.push_back(record.name);
	return names;
}

class EffectScriptTest : public EffectEntityTest
{
};
} // namespace

TEST_F(EffectScriptTest, BlocksGiveTheirKeysAndDefaults)
{
	// Covers keywords in odd case, a quoted value, and an unknown key as the last word of a block.
	// That key must be skipped alone; if it took a value, it would swallow the closing brace.
	const std::vector<EffectScriptRecord> records = Parse(
		"EFFECT flame { TYPE Trail material sprites/a.vmt attachment muzzle color \"10 20 30 40\" scale 2 fadetime 3 "
		"stopfollowonkill 7 texturescale 0.5 unknownkey }\n"
		"effect glow { type sprite texturescale -1 color \"1 2\" type bogus }\n"
		"effect plain { }");
	ASSERT_EQ(Names(records), (std::vector<std::string>{"flame", "glow", "plain"}));
	const EffectScriptRecord& flame = records[0];
	EXPECT_EQ(flame.type, EffectScriptRecord::kTrail);
	EXPECT_STREQ(flame.material, "sprites/a.vmt");
	EXPECT_STREQ(flame.attachment, "muzzle");
	EXPECT_EQ(flame.red, 10);
	EXPECT_EQ(flame.green, 20);
	EXPECT_EQ(flame.blue, 30);
	EXPECT_EQ(flame.alpha, 40);
	EXPECT_EQ(flame.scale, 2.0f);
	EXPECT_EQ(flame.fadeTime, 3.0f);
	EXPECT_TRUE(flame.stopFollowOnKill);
	EXPECT_EQ(flame.textureScale, 2.0f) << "texture scale 0.5 is two texels a unit";

	const EffectScriptRecord& glow = records[1];
	EXPECT_EQ(glow.type, EffectScriptRecord::kSprite) << "an unknown type leaves the type";
	// The script's -1 is not above 0, so it is stored as 0. The -1 expected on plain further down
	// is the default, which a script value cannot produce.
	EXPECT_EQ(glow.textureScale, 0.0f);
	EXPECT_EQ(glow.red, 1);
	EXPECT_EQ(glow.green, 2);
	EXPECT_EQ(glow.blue, 0) << "numbers missing from the colour keep the default";
	EXPECT_EQ(glow.alpha, 255);

	const EffectScriptRecord& plain = records[2];
	EXPECT_EQ(plain.type, EffectScriptRecord::kNone);
	EXPECT_EQ(plain.renderMode, 5);
	EXPECT_EQ(plain.red, 255);
	EXPECT_EQ(plain.scale, 1.0f);
	EXPECT_EQ(plain.fadeTime, 1.0f);
	EXPECT_EQ(plain.textureScale, -1.0f);
	EXPECT_FALSE(plain.stopFollowOnKill);
}

TEST_F(EffectScriptTest, OddAndTruncatedTextsKeepTheCompleteRecords)
{
	// Longer than the 128-byte name field, so the record should hold the first 127 characters.
	const std::string longName(300, 'n');
	struct Case
	{
		std::string text;
		std::vector<std::string> names;
		// Null demands that nothing at all is warned about. That separates a text that merely ends
		// early, which is silent, from an unknown entry, which is reported.
		const char* warning;
	} cases[] = {
		{"", {}, nullptr},
		{"effect", {}, nullptr},
		{"effect a", {}, nullptr},
		{"effect a {", {}, nullptr},
		{"effect a { type", {}, nullptr},
		{"effect a { type trail", {}, nullptr},
		{"effect a { } effect b { scale", {"a"}, nullptr},
		// A block without its brace before the next effect keeps its defaults.
		{"effect a effect b { type sprite }", {"a", "b"}, nullptr},
		{"effect a junk junk effect b { }", {"a", "b"}, nullptr},
		{"effect a { } bogus effect b { }", {"a"}, "CEnvEffectsScript: Unknown entry type 'bogus'"},
		{"} effect a { }", {}, "CEnvEffectsScript: Unknown entry type '}'"},
		{"effect " + longName + " { }", {longName.substr(0, 127)}, nullptr},
		{"effect \"a b\" { \"color\" \"99999999999 -99999999999 x 3\" }", {"a b"}, nullptr},
	};
	for (const Case& c : cases)
	{
		// Made anew for each case, so that one case's warning cannot satisfy or spoil the next.
		qv::LogCapture log;
		const std::vector<EffectScriptRecord> records = Parse(c.text.c_str());
		EXPECT_EQ(Names(records), c.names) << c.text;
		if (c.warning)
		{
			EXPECT_NE(log.Warnings().find(c.warning), std::string::npos) << c.text << ": " << log.Warnings();
		}
		else
		{
			EXPECT_EQ(log.Warnings(), "") << c.text;
		}
	}
	// The table compares names only. The types show here that the sprite key went to b, while a,
	// which never had a brace, kept its default.
	const std::vector<EffectScriptRecord> sprite = Parse("effect a effect b { type sprite }");
	ASSERT_EQ(sprite.size(), 2u);
	EXPECT_EQ(sprite[0].type, EffectScriptRecord::kNone);
	EXPECT_EQ(sprite[1].type, EffectScriptRecord::kSprite);
	const std::vector<EffectScriptRecord> huge = Parse("effect a { color \"99999999999 -99999999999\" }");
	ASSERT_EQ(huge.size(), 1u);
	EXPECT_EQ(huge[0].red, 2147483647);
	// Written as a subtraction because 2147483648 does not fit an int, and the minus sign would be
	// applied only after the number was read.
	EXPECT_EQ(huge[0].green, -2147483647 - 1);
}

TEST_F(EffectScriptTest, EveryMaterialReadIsPrecachedEvenWhereItsBlockIsNotFinished)
{
	std::vector<EffectScriptRecord> records;
	std::vector<std::string> materials;
	// Block a keeps only its second material, yet both are listed. Block b never closes, so it
	// gives no record, but its material is listed all the same.
	CEnvEffectsScript::ParseScriptText(
		"effect a { material sprites/one.vmt material sprites/two.vmt } effect b { material sprites/three.vmt",
		records, &materials);
	EXPECT_EQ(Names(records), std::vector<std::string>{"a"});
	EXPECT_EQ(materials, (std::vector<std::string>{"sprites/one.vmt", "sprites/two.vmt", "sprites/three.vmt"}));
}

TEST_F(EffectScriptTest, AnimationEventsStartAndStopTheScriptsEffects)
{
	// The load failure is reported with a level 1 DevMsg, so the developer level is raised for the
	// log to show it.
	DeveloperLevel developer(1);
	{
		// Unreadable scripts and paths out of the game folder give no effects.
		for (const char* name : {"scripts/missing.txt", "/etc/passwd", "../scripts/effects_test.txt"})
		{
			qv::LogCapture log;
			CBaseEntity* entity =
				Make("env_effectscript", "none", {{"model", "models/crate.mdl"}, {"scriptfile", name}});
			// The absolute path and the one with two dots are refused before the file system is
			// asked, yet they log the same message as a missing file.
			EXPECT_TRUE(log.Contains(std::string("CEnvEffectsScript:  failed to load ") + name)) << log.Text();
			EXPECT_TRUE(static_cast<CEnvEffectsScript*>(entity)->Effects().empty());
			UTIL_Remove(entity);
		}
		qv::LogCapture log;
		CBaseEntity* entity = Make("env_effectscript", "none", {{"model", "models/crate.mdl"}});
		EXPECT_TRUE(log.Contains("CEnvEffectsScript with no script!")) << log.Text();
		UTIL_Remove(entity);
	}

	auto* script = static_cast<CEnvEffectsScript*>(
		Make("env_effectscript", "fx", {{"model", "models/crate.mdl"}, {"scriptfile", "scripts/effects_test.txt"}}));
	ASSERT_EQ(Names(script->Effects()), (std::vector<std::string>{"smoke", "spark"}));
	EXPECT_TRUE(script->IsEffectActive(EFFECTF_NODRAW));

	animevent_t event;
	// 16 starts an effect and 17 stops it. The named constants are private to the source file, so
	// the numbers are repeated here and must change with them.
	event.event = 16;
	std::snprintf(event.options, sizeof(event.options), "SMOKE");
	script->HandleAnimEvent(&event);
	std::snprintf(event.options, sizeof(event.options), "spark");
	script->HandleAnimEvent(&event);
	// Matches no record, so the event must pass without effect.
	std::snprintf(event.options, sizeof(event.options), "nothing");
	script->HandleAnimEvent(&event);
	auto* trail = dynamic_cast<CSpriteTrail*>(script->Effects()[0].trail.Get());
	auto* sprite = dynamic_cast<CSprite*>(script->Effects()[1].sprite.Get());
	ASSERT_NE(trail, nullptr);
	ASSERT_NE(sprite, nullptr);
	EXPECT_FLOAT_EQ(Field<float>(trail, "m_flTextureRes"), 1.0f / 32.0f) << "scale 2 without texture scale";
	EXPECT_FLOAT_EQ(Field<float>(trail, "m_flLifeTime"), 0.5f);
	EXPECT_EQ(trail->GetMoveParent(), script);
	EXPECT_EQ(sprite->m_hAttachedToEntity.Get(), script);
	// A second start of a running effect makes nothing new.
	std::snprintf(event.options, sizeof(event.options), "smoke");
	script->HandleAnimEvent(&event);
	// The same pointer as before shows that the start returned early instead of replacing the
	// trail.
	EXPECT_EQ(script->Effects()[0].trail.Get(), trail);

	// Stopping: the sprite stays where it was and fades out; the trail goes with the model.
	event.event = 17;
	std::snprintf(event.options, sizeof(event.options), "spark");
	script->HandleAnimEvent(&event);
	// These links are cut only for an effect with stopfollowonkill set, so the test script's spark
	// block has to keep that key.
	EXPECT_EQ(sprite->m_hAttachedToEntity.Get(), nullptr);
	EXPECT_EQ(sprite->GetMoveParent(), nullptr);
	// The record forgets the sprite at once, not when the fade ends.
	EXPECT_EQ(script->Effects()[1].sprite.Get(), nullptr);
	EXPECT_FALSE(script->Effects()[1].active);
	// A trail removed by something else is only forgotten.
	UTIL_Remove(trail);
	// Gives the removal time to take effect. The handle then reads null while active is still
	// true, which is the state StopEffect has to cope with.
	RunTicks(1);
	std::snprintf(event.options, sizeof(event.options), "smoke");
	script->HandleAnimEvent(&event);
	EXPECT_FALSE(script->Effects()[0].active);
	UTIL_Remove(script);
	RunTicks(1);
}

TEST_F(EffectScriptTest, ParticleScriptsOutsideASkyBoxPlayAtScaleOne)
{
	ConnectViewers();
	CBaseEntity* particles = Make("env_particlescript", "jets", {{"model", "models/crate.mdl"}, {"origin", "0 0 40"}});
	EXPECT_FLOAT_EQ(Field<float>(particles, "m_flSequenceScale"), 1.0f);
	EXPECT_FALSE(particles->IsEFlagSet(EFLAG_IN_SKYBOX));
	EXPECT_STREQ(particles->GetServerClass()->GetName(), "CEnvParticleScript");
	Fire(particles, "SetSequence", "no such sequence");
	RunTicks(2);
	// One viewer receives the entity and the other does not. Only the visibility check gives that
	// result: sending always would reach both, and never sending would reach neither.
	EXPECT_TRUE(Sent(1, particles)) << "sent by visibility";
	EXPECT_FALSE(Sent(2, particles));
	particles->AddEffects(EFFECTF_NODRAW);
	// Called directly so that the new no-draw flag is turned into the "do not send" state before
	// the ticks run.
	particles->UpdateTransmitState();
	RunTicks(2);
	EXPECT_FALSE(Sent(1, particles));
}

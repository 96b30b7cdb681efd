// The countdown, the water's distances and the four tables of the staging
// entities (the intro camera, the countdown, the water control and the rotor-wash
// emitter), under the host.
#include <gtest/gtest.h>

#include <cstdio>
#include <cstring>
#include <string>
#include <vector>

#include "brodel1/bitbuf/bitbuf.h"
#include "platform/engine/engine_server.h"
#include "platform/engine/globalvars.h"
#include "platform/host/host_entityupdates.h"
#include "server/entity/sendprop.h"
#include "server/entity/variant.h"
#include "server/entry/createentity.h"
#include "server/entry/engine_interfaces.h"
#include "server/entry/util.h"
#include "server/npc_machines/rotorwash_emitter.h"
#include "server/world/logic_test_util.h"
#include "server/world/presentation_markers.h"
#include "server/world/script_intro.h"

namespace
{
class MarkerTest : public LogicTest
{
protected:
	// Reads the engine's clock directly, for comparison with the start time the countdown stores.
	static float Now() { return g_engineGlobals->curtime; }
};
} // namespace

TEST_F(MarkerTest, TheCountdownRunsPausesResumesAndOnlyStartsAgainAfterAStop)
{
	// One row is a wait, then an optional input, then the state expected after both. The rows run
	// on the same countdown, so each depends on those before it.
	struct Step
	{
		float wait; // seconds before the input
		const char* input;
		const char* value;
		bool started, disabled;
		// The time a client would show, not the stored field: after the second five-second wait
		// the field still holds 25 while this is 20.
		float timeLeft;
	} steps[] = {
		{0, "StartCountdown", "30", true, false, 30},
		{5, nullptr, nullptr, true, false, 25},
		{0, "Disable", nullptr, true, true, 25},
		{10, nullptr, nullptr, true, true, 25},
		{0, "Enable", nullptr, true, false, 25},
		{5, nullptr, nullptr, true, false, 20},
		{0, "StartCountdown", "99", true, false, 20},
		{0, "Enable", nullptr, true, false, 20},
		// Stopped, the fields keep what they held: 25 s left from the last resume.
		{0, "StopCountdown", nullptr, false, false, 25},
		{2, "Disable", nullptr, false, true, 25},
		{0, "StartCountdown", "soon", true, false, 0},
	};
	auto* countdown = static_cast<CInfoTeleporterCountdown*>(Make("info_teleporter_countdown", "countdown"));
	ASSERT_NE(countdown, nullptr);
	EXPECT_EQ(countdown->edict()->m_fStateFlags & FL_EDICT_ALWAYS, FL_EDICT_ALWAYS);
	int line = 0;
	for (const Step& step : steps)
	{
		SCOPED_TRACE(++line);
		if (step.wait > 0)
			RunFor(step.wait);
		// Rows without an input only let time pass, which shows that a running countdown loses
		// time and a paused one does not.
		if (step.input)
			Fire(countdown, step.input, step.value);
		EXPECT_EQ(countdown->IsStarted(), step.started);
		EXPECT_EQ(countdown->IsDisabled(), step.disabled);
		// What the client shows: the stored time while paused or stopped.
		const bool running = countdown->IsStarted() && !countdown->IsDisabled();
		const float spent = running ? Now() - countdown->GetStartTime() : 0.0f;
		// The tolerance leaves room for waits that end on a tick and not at the exact second.
		EXPECT_NEAR(countdown->GetTimeRemaining() - spent, step.timeLeft, 0.05f);
	}
	// The last row started the countdown again after a stop, so its start time must be the present
	// one and not that of an earlier start or resume.
	EXPECT_NEAR(countdown->GetStartTime(), Now(), 0.001f);
}

TEST_F(MarkerTest, TheWaterDistancesComeFromKeysOrInputsAndNeverCrossALevelChange)
{
	// A key that is left out keeps its default, as the end distance of 2000 does in the third row,
	// whose mixed-case key must still be recognised. Text that is no number gives 0, not the
	// default.
	struct Row
	{
		KeyList keys;
		float start, end;
	} rows[] = {
		{{}, 1000, 2000},
		{{{"cheapwaterstartdistance", "500"}, {"cheapwaterenddistance", "1500"}}, 500, 1500},
		{{{"CheapWaterStartDistance", "250.5"}}, 250.5f, 2000},
		{{{"cheapwaterstartdistance", "far"}, {"cheapwaterenddistance", ""}}, 0, 0},
	};
	for (const Row& row : rows)
	{
		auto* water = static_cast<CWaterLODControl*>(Make("water_lod_control", "water", row.keys));
		ASSERT_NE(water, nullptr);
		EXPECT_FLOAT_EQ(water->GetStartDistance(), row.start);
		EXPECT_FLOAT_EQ(water->GetEndDistance(), row.end);
		EXPECT_EQ(water->ObjectCaps() & CAPS_ACROSS_TRANSITION, 0);
		EXPECT_EQ(water->edict()->m_fStateFlags & FL_EDICT_ALWAYS, FL_EDICT_ALWAYS);
		UTIL_Remove(water);
		// The tick lets the removal take effect before the next row makes an entity of the same
		// name.
		RunTicks(1);
	}
	auto* water = static_cast<CWaterLODControl*>(Make("water_lod_control", "water"));
	RunTicks(1);
	// Making the entity may already have marked it changed. The flag is cleared here so that the
	// last check can only pass if the input sets it again.
	water->edict()->m_fStateFlags &= ~FL_EDICT_CHANGED;
	// This input has no handler method in the class; the data table writes the field, and the
	// change must still be marked for sending.
	Fire(water, "SetCheapWaterEndDistance", "3000");
	EXPECT_FLOAT_EQ(water->GetEndDistance(), 3000.0f);
	EXPECT_TRUE(water->edict()->m_fStateFlags & FL_EDICT_CHANGED);
}

namespace
{
// The table's own properties (not its base table's), encoded from object as the
// engine encodes them, as "bits:hex".
std::string OwnPropertyBits(const SendTable& table, const void* object, std::vector<std::string>* names)
{
	// The buffer starts as zeros, so the unused high bits of the last byte are 0 and the hex text
	// stays the same from run to run.
	std::vector<uint8_t> bytes(256, 0);
	CBitBufferWriter writer("table", bytes.data(), static_cast<int32_t>(bytes.size()));
	auto encode = [&](const SendProp& prop, const char* data)
	{
		PropValue value;
		value.m_Type = prop.m_Type;
		// The value is taken from the property's proxy and not straight from the field, so a
		// conversion done by the proxy shows up in the bits.
		prop.m_ProxyFn(&prop, object, data, &value, 0, 0);
		uint32_t words[3] = {0, 0, 0};
		// The encoder takes raw 32-bit words. A vector fills all three; an integer or a float
		// fills the first and leaves the others 0.
		memcpy(words, prop.m_Type == DPT_Int ? static_cast<const void*>(&value.m_Int) : value.m_Vector,
			   prop.m_Type == DPT_Vector ? sizeof(words) : sizeof(words[0]));
		EncodePropertyValue(writer, prop, words, std::string());
	};
	for (int i = 0; i < table.GetNumProps(); ++i)
	{
		const SendProp& prop = *table.GetProp(i);
		if (prop.m_Type == DPT_DataTable)
			continue;
		// An array takes two neighbouring properties: one that describes an element, then the
		// array that points back to it. The element is skipped here because the array branch
		// encodes it; otherwise element 0 would be written twice and its name listed.
		const bool element = i + 1 < table.GetNumProps() && table.GetProp(i + 1)->m_pArrayProp == &prop;
		if (element)
			continue;
		names->push_back(prop.GetName());
		if (prop.m_Type == DPT_Array)
		{
			const SendProp& item = *prop.m_pArrayProp;
			// The element's offset locates entry 0 and the stride leads to the others: with a
			// stride of 4, entry 2 lies 8 bytes further on.
			for (int e = 0; e < prop.m_nElements; ++e)
				encode(item, static_cast<const char*>(object) + item.m_Offset + e * prop.m_ElementStride);
			continue;
		}
		encode(prop, static_cast<const char*>(object) + prop.m_Offset);
	}
	// The bit count comes first because the hex text is rounded up to whole bytes: 66 bits and 72
	// bits would both show nine bytes.
	std::string text = std::to_string(writer.GetNumBitsWritten()) + ":";
	char digits[3];
	for (int i = 0; i < writer.GetNumBytesWritten(); ++i)
	{
		snprintf(digits, sizeof(digits), "%02x", bytes[i]);
		text += digits;
	}
	return text;
}
} // namespace

// Pins the names, order and encoded bits of four send tables, so a change to a field's width,
// flags or position fails here even if server and client still agree.
TEST_F(MarkerTest, TheStagingTablesEncodeToTheirGoldenBits)
{
	auto* countdown = static_cast<CInfoTeleporterCountdown*>(Make("info_teleporter_countdown", "countdown"));
	// Time passes before the start so that the start time is not 0 and can be seen in the bits.
	RunFor(2.0f);
	Fire(countdown, "StartCountdown", "30");
	auto* water = static_cast<CWaterLODControl*>(
		Make("water_lod_control", "water", {{"cheapwaterstartdistance", "500"}, {"cheapwaterenddistance", "1500"}}));
	auto* intro = static_cast<CScriptIntro*>(Make("script_intro", "intro"));
	CBaseEntity* camera = Make("info_target", "cam");
	camera->SetAbsOrigin(Vector(64, -32, 128));
	camera->SetAbsAngles(QAngle(10, 90, 0));
	// The intro's inputs give its fields differing values, some negative, so that swapped fields
	// or a changed sign alter the result.
	Fire(intro, "SetCameraViewEntity", "cam");
	Fire(intro, "SetBlendMode", "-3");
	Fire(intro, "SetNextBlendMode", "7");
	Fire(intro, "SetNextBlendTime", "4");
	Fire(intro, "SetFOV", "75");
	Fire(intro, "SetNextFOV", "-20");
	Fire(intro, "SetFOVBlendTime", "2");
	Fire(intro, "FadeTo", "128 3.5");
	Fire(intro, "SetFadeColor", "1 0.5 0");
	Fire(intro, "Activate");
	// The camera's handle would carry a serial that depends on what ran before: gone, it is sent as none.
	UTIL_Remove(camera);
	// The removal must have taken effect before the intro is encoded, or the handle would still
	// find the camera.
	RunTicks(1);
	// Made directly and not spawned in this test; its table has just the altitude, which is set by
	// hand.
	auto* emitter = static_cast<CRotorWashEmitter*>(CreateEntityByName("env_rotorwash_emitter"));
	emitter->SetAltitude(1024.0f);

	struct Row
	{
		CBaseEntity* entity;
		const char* table;
		std::vector<std::string> names;
		// Bits fill each byte from the lowest up. In the countdown's first byte, a5, bit 0 is the
		// started flag (1), bit 1 the disabled flag (0), and the other six begin the start time.
		// Both raw floats are therefore shifted by two bits, and 1 + 1 + 32 + 32 gives 66.
		const char* bits;
	} rows[] = {
		{countdown,
		 "DT_InfoTeleporterCountdown",
		 {"m_bCountdownStarted", "m_bDisabled", "m_flStartTime", "m_flTimeRemaining"},
		 // 1, 0, then 1.995 and 30.0 as raw floats.
		 "66:a570fdff0000c00701"},
		{water,
		 "DT_WaterLODControl",
		 {"m_flCheapWaterStartDistance", "m_flCheapWaterEndDistance"},
		 "64:0000fa430080bb44"},                                           // 500.0 and 1500.0
		{emitter, "DT_RotorWashEmitter", {"m_flAltitude"}, "32:00008044"}, // 1024.0
		{intro,
		 "DT_ScriptIntro",
		 {"m_vecCameraView", "m_vecCameraViewAngles", "m_iBlendMode", "m_iNextBlendMode", "m_flNextBlendTime",
		  "m_flBlendStartTime", "m_bActive", "m_iFOV", "m_iNextFOV", "m_flNextFOVBlendTime", "m_flFOVBlendStartTime",
		  "m_flFadeAlpha", "m_flFadeColor", "m_flFadeDuration", "m_hCameraEntity"},
		 "293:f901fa01e40f4802902c807e0c10e012f6040800080000e00f0000c00f0000008003ffff1f"},
	};
	for (const Row& row : rows)
	{
		SCOPED_TRACE(row.table);
		// The table is reached through the entity's own server class, as set up by the class
		// macros, so a class tied to the wrong table fails on the name.
		const SendTable& table = *row.entity->GetServerClass()->m_pTable;
		EXPECT_STREQ(table.GetName(), row.table);
		std::vector<std::string> names;
		const std::string bits = OwnPropertyBits(table, row.entity, &names);
		// The names are compared apart from the bits, so a failure tells a renamed or reordered
		// field from a changed encoding.
		EXPECT_EQ(names, row.names);
		EXPECT_EQ(bits, row.bits);
	}
	// The water control sends no base table at all; the others start with the plain entity's.
	EXPECT_STRNE(water->GetServerClass()->m_pTable->GetProp(0)->GetName(), "baseclass");
	EXPECT_STREQ(intro->GetServerClass()->m_pTable->GetProp(0)->GetDataTable()->GetName(), "DT_BaseEntity");
	UTIL_Remove(emitter);
}

// Trigger volumes under the host: who they admit, the touch outputs, the
// switch, camera zones across two volumes, and the repeatable and one-shot
// triggers' timing.
#include <gtest/gtest.h>

#include <algorithm>
#include <string>
#include <vector>

#include "brodel1/convar/convar.h"
#include "platform/engine/convar_registry.h"
#include "platform/engine/globalvars.h"
#include "platform/host/host_clients.h"
#include "platform/host/host_services.h"
#include "platform/host/qvhost.h"
#include "platform/host/world/host_trace.h"
#include "platform/testing/qv_testing.h"
#include "server/entry/engine_interfaces.h"
#include "server/entry/entityfactory.h"
#include "server/entry/gamestringpool.h"
#include "server/entry/util.h"
#include "server/player/player.h"
#include "server/world/logic_test_util.h"
#include "server/world/triggers.h"

namespace
{
using Lines = std::vector<std::string>;

// Adds nothing to the base entity, so how a volume treats it follows from the flags, class name,
// move type and box that a test gives it.
class CTestToucher : public CBaseEntity
{
public:
	QV_CLASS(CTestToucher, CBaseEntity);
};
// The registered name is used twice: Toucher creates the entity by it, and the
// GetTouchedEntityOfType check matches it with the pattern "TEST_TOU*".
QV_ENTITY_FACTORY(test_toucher, CTestToucher);

// Two camera boxes side by side (x -200..0 and 0..200) and a wide hall for the
// timing tests, as brush models of the level's world.
const char* kWorld = "*1 -200 -100 0   0 100 100    0\n"
					 "*2 0 -100 0      200 100 100  0\n"
					 "*3 -1000 300 0   1000 700 100 0\n"
					 "*4 -2000 -2000 0  -1936 -1936 16 1\n";

// The tests drive a volume in two ways: by calling StartTouch, EndTouch or Touch themselves, or by
// placing a box inside the brush and letting ticks run. Outputs are wired as "probe,Hear,word";
// Heard() then holds lines such as "gate:in", the firing entity's name and the word.
class TriggerTest : public LogicTest
{
protected:
	void SetUp() override
	{
		LogicTest::SetUp();
		// The brushes must be loaded before a test makes an entity whose model key is "*1" to
		// "*4". The hall "*3" spans y 300 to 700, so a toucher placed at y 2000 stays out of it
		// and is touched just by the test's own calls.
		TestHost().EngineTrace().LoadWorld("maps/triggers.world", kWorld);
	}

	CBaseTrigger* Trigger(const char* className, const char* name, KeyList keys)
	{
		// The cast is unchecked: className has to name a class derived from CBaseTrigger. Point
		// entities and movers are made with Make instead, which leaves them as plain CBaseEntity
		// pointers.
		return static_cast<CBaseTrigger*>(Make(className, name, keys));
	}

	// A box 16 units wide that flies at the given velocity.
	static CBaseEntity* Toucher(const Vector& origin, const Vector& velocity = vec3_origin)
	{
		CBaseEntity* toucher = CBaseEntity::Create("test_toucher", origin, vec3_angle);
		toucher->SetSolid(SHAPE_BBOX);
		// The box is centred on the origin in x and y but stands on it in z. A toucher at (-900,
		// 500, 10) thus covers x -908 to -892, y 492 to 508 and z 10 to 26, which is inside the
		// hall.
		toucher->SetCollisionBounds(Vector(-8, -8, 0), Vector(8, 8, 16));
		toucher->SetMoveType(MOVETYPE_FLY);
		toucher->SetAbsVelocity(velocity);
		return toucher;
	}
};
} // namespace

TEST_F(TriggerTest, AdmissionFollowsTheSpawnFlags)
{
	// All five stand at the same place outside the hall, and four of them differ from the plain
	// one in a single trait, so a row that tells two of them apart does so by that trait.
	CBaseEntity* plain = Toucher(Vector(0, 2000, 0));
	CBaseEntity* client = Toucher(Vector(0, 2000, 0));
	client->AddFlag(FL_CLIENT);
	CBaseEntity* npc = Toucher(Vector(0, 2000, 0));
	npc->AddFlag(FL_NPC);
	CBaseEntity* pushable = Toucher(Vector(0, 2000, 0));
	pushable->SetClassname("func_pushable");
	CBaseEntity* physics = Toucher(Vector(0, 2000, 0));
	physics->SetMoveType(MOVETYPE_VPHYSICS);
	// The order here is the order of the letters in Row::admitted; a new entity needs a letter in
	// each row and a higher loop bound below.
	CBaseEntity* const who[] = {plain, client, npc, pushable, physics};

	struct Row
	{
		const char* flags;
		const char* admitted; // one letter per entity above: plain, client, npc, pushable, physics
	};
	// The flags are decimal text, as in a level's keys: "64" is 0x40, everything, and "3" is 0x01
	// plus 0x02, clients and NPCs. The rows "32" and "512" name no client bit, yet admit the
	// client, because Spawn adds that bit.
	const Row rows[] = {
		{"0", "-----"},		 {"64", "ppppp"},	 {"1", "-p---"},   {"2", "--p--"},	 {"4", "---p-"},
		{"8", "----p"},		 {"16", "-----"}, // allies only, and nothing is an ally yet
		{"32", "-p---"},	 {"512", "-p---"},	 {"3", "-pp--"},
	};
	for (const Row& row : rows)
	{
		CBaseTrigger* trigger = Trigger("trigger_multiple", "gate", {{"spawnflags", row.flags}, {"model", "*3"}});
		for (int i = 0; i < 5; ++i)
			EXPECT_EQ(trigger->PassesTriggerFilters(who[i]), row.admitted[i] == 'p') << "flags " << row.flags << ", entity " << i;
		UTIL_Remove(trigger);
	}
}

TEST_F(TriggerTest, SpawnNormalisesTheVehicleAndAllyFlags)
{
	// Each pair is the value given and the value kept. An "only" rule narrows a group that must be
	// let in first, so Spawn adds the group's bit: 0x10 gains 0x02 for NPCs, 0x20 and 0x200 gain
	// 0x01 for clients. 0x40 has nothing to add.
	const int rows[][2] = {{0x10, 0x12}, {0x20, 0x21}, {0x200, 0x201}, {0x40, 0x40}};
	for (const auto& row : rows)
	{
		// The temporary string from std::to_string lives until the end of this whole statement, so
		// its c_str() pointer is valid while Trigger reads the keys, but must not be kept beyond
		// that.
		CBaseTrigger* trigger =
			Trigger("trigger_multiple", "gate", {{"spawnflags", std::to_string(row[0]).c_str()}, {"model", "*3"}});
		EXPECT_EQ(trigger->m_spawnflags, row[1]);
		UTIL_Remove(trigger);
	}
}

TEST_F(TriggerTest, EndTouchAllFiresAfterTheLastLiveToucher)
{
	CBaseTrigger* trigger = Trigger("trigger_multiple", "gate",
									{{"spawnflags", "64"},
									 {"model", "*3"},
									 {"OnStartTouch", "probe,Hear,in"},
									 {"OnEndTouch", "probe,Hear,out"},
									 {"OnEndTouchAll", "probe,Hear,empty"}});
	CBaseEntity* a = Toucher(Vector(0, 2000, 0));
	CBaseEntity* b = Toucher(Vector(0, 2000, 0));
	CBaseEntity* c = Toucher(Vector(0, 2000, 0));
	trigger->StartTouch(a);
	trigger->StartTouch(b);
	trigger->StartTouch(c);
	trigger->EndTouch(a);
	// A short run lets the outputs fired so far reach the probe. Three entries and one exit are
	// expected but no "empty", since b and c are still on the list.
	RunFor(0.05f);
	EXPECT_EQ(Heard(), (Lines{"gate:in", "gate:in", "gate:in", "gate:out"}));
	EXPECT_TRUE(trigger->IsTouching(b));
	// b and c have the same class, so the answer also shows the order of the search: with a gone,
	// b is the earliest toucher left. The capitals and the star test both rules of the class-name
	// match.
	EXPECT_EQ(trigger->GetTouchedEntityOfType("TEST_TOU*"), b);

	// c goes away without ever ending its touch: b's leaving empties the volume.
	UTIL_Remove(c);
	RunFor(0.05f);
	// The list holds handles, and the one to c resolves to null once c is removed. Clearing what
	// was heard up to here leaves the two direct EndTouch calls as the source of the lines checked
	// below.
	Heard().clear();
	trigger->EndTouch(b);
	trigger->EndTouch(a); // never on the list again: nothing
	RunFor(0.05f);
	EXPECT_EQ(Heard(), (Lines{"gate:out", "gate:empty"}));
}

TEST_F(TriggerTest, ToggleSwitchesTheVolumeButNotTheDisabledState)
{
	// Two states are followed here. IsEnabled() reads the SOLIDF_TRIGGER flag, while m_bDisabled
	// is a field of its own. Toggle turns the flag on and leaves the field true, so the two
	// disagree until "Enable" sets the flag and clears the field.
	CBaseTrigger* trigger = Trigger("trigger_multiple", "gate", {{"StartDisabled", "1"}, {"model", "*3"}});
	EXPECT_FALSE(trigger->IsEnabled());
	Fire(trigger, "Toggle");
	EXPECT_TRUE(trigger->IsEnabled());
	EXPECT_TRUE(trigger->m_bDisabled);
	Fire(trigger, "Disable");
	EXPECT_FALSE(trigger->IsEnabled());
	Fire(trigger, "Enable");
	EXPECT_TRUE(trigger->IsEnabled());
	EXPECT_FALSE(trigger->m_bDisabled);
}

TEST_F(TriggerTest, CameraZonesFollowAnEntityAcrossTwoAdjoiningVolumes)
{
	// Volume 1 admits everything and reports; volume 2 admits nothing and still sets zones.
	Trigger("trigger_fixedCamera", "one",
			{{"spawnflags", "64"}, {"model", "*1"}, {"Camera Number", "1"}, {"OnEndTouchAll", "probe,Hear,left"}});
	// Without spawn flags this volume admits nobody, so its OnEndTouch must stay unheard, although
	// the walker's zone still becomes 2 inside it.
	Trigger("trigger_fixedCamera", "two", {{"model", "*2"}, {"Camera Number", "2"}, {"OnEndTouch", "probe,Hear,x"}});
	// At 200 units a second the walker's box is clear of the second volume when its origin reaches
	// x 208, that is 358 units or about 1.8 seconds later. The 130 ticks have to last longer than
	// that, or the final zone would still be 2.
	CBaseEntity* walker = Toucher(Vector(-150, 0, 10), Vector(200, 0, 0));
	std::vector<int> zones;
	for (int tick = 0; tick < 130; ++tick)
	{
		RunFor(g_engineGlobals->interval_per_tick);
		// A zone is stored when it differs from the last one stored. While the box straddles x 0
		// it touches both volumes, so the exact sequence there is left open: the checks look at
		// the first zone, the last one and the one before it.
		if (zones.empty() || zones.back() != walker->GetCameraZone())
			zones.push_back(walker->GetCameraZone());
	}
	ASSERT_GE(zones.size(), 3u);
	EXPECT_EQ(zones[0], 1);
	EXPECT_EQ(zones.back(), -1);
	EXPECT_EQ(zones[zones.size() - 2], 2);
	EXPECT_EQ(Heard(), (Lines{"one:left"}));
}

TEST_F(TriggerTest, MultipleWaitsTwoTenthsForAWaitOfZeroAndOnceIsGoneATenthAfterFiring)
{
	CBaseTrigger* multiple =
		Trigger("trigger_multiple", "many", {{"spawnflags", "64"}, {"model", "*3"}, {"OnTrigger", "probe,Hear,fired"}});
	// The keys give no wait, which leaves it at 0, and Spawn has already turned that into 0.2 by
	// the time Trigger returns.
	EXPECT_FLOAT_EQ(multiple->m_flWait, 0.2f);
	CBaseEntity* walker = Toucher(Vector(-900, 500, 10), Vector(20, 0, 0));
	std::vector<float> times;
	for (int tick = 0; tick < 70; ++tick)
	{
		// One tick is run at a time, and a longer list afterwards means that the trigger fired
		// during it. The times are therefore exact to a tick, which is why the gaps below may be
		// off by one tick from 0.2.
		size_t before = Heard().size();
		RunFor(g_engineGlobals->interval_per_tick);
		if (Heard().size() != before)
			times.push_back(g_engineGlobals->curtime);
	}
	ASSERT_GE(times.size(), 4u);
	for (size_t i = 1; i < times.size(); ++i)
		EXPECT_NEAR(times[i] - times[i - 1], 0.2f, g_engineGlobals->interval_per_tick + 1e-4f);
	// Both must go before the second half: the old trigger would otherwise keep reporting
	// "many:fired" for the new walker, and the list is later compared as a whole with one line.
	UTIL_Remove(multiple);
	UTIL_Remove(walker);
	RunFor(0.05f);

	Heard().clear();
	CBaseTrigger* once =
		Trigger("trigger_once", "once", {{"spawnflags", "64"}, {"model", "*3"}, {"wait", "5"}, {"OnTrigger", "probe,Hear,fired"}});
	// The handle is how the test learns that the trigger has removed itself; the raw pointer must
	// not be used after that. The "wait" of 5 is there to show that this class does not go by it.
	EHANDLE handle(once);
	Toucher(Vector(-900, 500, 10), Vector(20, 0, 0));
	float firedAt = -1.0f;
	// The loop ends as soon as the handle turns null, so curtime afterwards is the moment of
	// removal. Firing and removal are each seen at tick steps, hence the tolerance of two ticks.
	for (int tick = 0; tick < 60 && handle.Get(); ++tick)
	{
		RunFor(g_engineGlobals->interval_per_tick);
		if (firedAt < 0.0f && !Heard().empty())
			firedAt = g_engineGlobals->curtime;
	}
	EXPECT_EQ(Heard(), (Lines{"once:fired"}));
	EXPECT_FALSE(handle.Get());
	EXPECT_NEAR(g_engineGlobals->curtime - firedAt, 0.1f, 2 * g_engineGlobals->interval_per_tick);
}

TEST_F(TriggerTest, HurtWithDamageModelOneDoublesEachPassUpToItsCap)
{
	Trigger("trigger_hurt", "pain",
			{{"spawnflags", "64"}, {"model", "*3"}, {"damage", "4"}, {"damagemodel", "1"}, {"OnHurt", "probe,Hear,ow"}});
	CBaseEntity* victim = Toucher(Vector(-900, 500, 10), Vector(5, 0, 0));
	victim->SetTakeDamage(2);
	// The six passes take 2 + 4 + 8 + 10 + 10 + 10 = 44 points in all, so with 1000 the victim
	// outlives them and each loss is counted in full.
	victim->SetHealth(1000);
	std::vector<int> losses;
	int health = victim->GetHealth();
	// The bound of 170 ticks merely keeps a failing run from going on for ever; normally the loop
	// ends with the sixth loss. At 5 units a second the victim drifts a few units and stays inside
	// the hall.
	for (int tick = 0; tick < 5 * 34 && losses.size() < 6; ++tick)
	{
		RunFor(g_engineGlobals->interval_per_tick);
		if (victim->GetHealth() != health)
		{
			losses.push_back(health - victim->GetHealth());
			health = victim->GetHealth();
		}
	}
	// 4, 8, 16, then the cap of 20, each over half a second.
	EXPECT_EQ(losses, (std::vector<int>{2, 4, 8, 10, 10, 10}));
	EXPECT_EQ(Heard().size(), 6u);
}

TEST_F(TriggerTest, NegativeHurtHealsAndLeavingBeforeAPassTakesHalf)
{
	// The damage is a rate per second and a pass covers half a second, so -10 gives the patient 5
	// points: 50 becomes 55. The run of a tenth of a second has room for a single pass.
	Trigger("trigger_hurt", "balm", {{"spawnflags", "64"}, {"model", "*3"}, {"damage", "-10"}, {"OnHurt", "probe,Hear,ah"}});
	CBaseEntity* patient = Toucher(Vector(-900, 500, 10), Vector(5, 0, 0));
	patient->SetTakeDamage(2);
	patient->SetMaxHealth(100);
	patient->SetHealth(50);
	RunFor(0.1f);
	EXPECT_EQ(patient->GetHealth(), 55);
	EXPECT_EQ(Heard(), (Lines{"balm:ah"}));
	UTIL_Remove(patient);
	RunFor(0.1f);

	// Through the hall's end in a tenth of a second: hurt once, at half damage, on leaving.
	CBaseTrigger* pain = Trigger("trigger_hurt", "pain", {{"spawnflags", "64"}, {"model", "*3"}, {"damage", "10"}});
	// The runner's box covers y 272 to 288 and ends short of the hall at 300. "balm" is still
	// there and would heal it if it stood inside.
	CBaseEntity* runner = Toucher(Vector(0, 280, 10), Vector(0, 0, 0));
	runner->SetTakeDamage(2);
	runner->SetHealth(100);
	// No time runs between the two calls, so no regular pass can come in between. The loss of 5,
	// half of 10, is therefore dealt by EndTouch itself, and it shows at once in the health.
	pain->StartTouch(runner);
	pain->EndTouch(runner);
	EXPECT_EQ(runner->GetHealth(), 95);
}

TEST_F(TriggerTest, PointHurtHurtsItsTargetOnceOnHurtAndEveryDelayWhileOn)
{
	CBaseEntity* victim = Toucher(Vector(0, 2000, 0));
	victim->SetName(AllocPooledString("victim"));
	victim->SetTakeDamage(2);
	victim->SetHealth(100);
	CBaseEntity* hurt = Make("point_hurt", "sting", {{"DamageTarget", "victim"}, {"Damage", "0"}, {"DamageDelay", "0.5"}});
	Fire(hurt, "Hurt");
	// One second is two delays long, so a "Hurt" that had started the repetition would show as
	// further losses here.
	RunFor(1.0f);
	EXPECT_EQ(victim->GetHealth(), 98); // 0 damage counts as 2; "Hurt" does not start it repeating
	Fire(hurt, "TurnOn");
	// The fall from 98 to 94 is two hurts of 2, so the first comes one delay after "TurnOn" and
	// not at once, which would make three. The extra 0.05 seconds leaves room for delays that are
	// rounded up to whole ticks.
	RunFor(1.05f);
	EXPECT_EQ(victim->GetHealth(), 94);
	Fire(hurt, "TurnOff");
	RunFor(1.0f);
	EXPECT_EQ(victim->GetHealth(), 94);
}

// Without a target the damage is the area damage every blast goes through: what stands
// near is hurt, and a blast is a combat sound that NPCs hear.
TEST_F(TriggerTest, APointHurtWithoutATargetHurtsAroundItAndNPCsHearItsBlast)
{
	// The blast is set off at x 0, so this one stands 40 units away and the other 400: one well
	// inside the default radius, one well outside it.
	CBaseEntity* victim = Toucher(Vector(40, 2000, 0));
	victim->SetTakeDamage(2);
	victim->SetHealth(100);
	CBaseEntity* far = Toucher(Vector(400, 2000, 0));
	far->SetTakeDamage(2);
	far->SetHealth(100);
	CBaseEntity* hurt = Make("point_hurt", "blast", {{"DamageType", "64"}, {"origin", "0 2000 8"}});
	// Earlier lines are dropped so that the count of one below stands for this blast alone.
	ClearEffectLines();
	Fire(hurt, "Hurt");
	EXPECT_LT(victim->GetHealth(), 100);
	EXPECT_EQ(far->GetHealth(), 100) << "beyond the default radius of 128";
	const std::vector<std::string> heard = AISoundLines("sound type=33554433 ");
	ASSERT_EQ(heard.size(), 1u);
	EXPECT_NE(heard[0].find("origin=(0.0 2000.0 8.0) volume=192"), std::string::npos) << heard[0];
}

TEST_F(TriggerTest, PointTeleportWithFlagOneSendsItsTargetBackToWhereItStood)
{
	CBaseEntity* crate = Toucher(Vector(10, 20, 30));
	crate->SetName(AllocPooledString("crate"));
	// The crate has to be named and in place before this line, because the spot remembered is the
	// one where it stands when the teleport is made. The teleport's own origin, 500 0 0, is far
	// from it, so the two possible destinations cannot be mistaken for each other.
	CBaseEntity* teleport = Make("point_teleport", "home", {{"target", "crate"}, {"spawnflags", "1"}, {"origin", "500 0 0"}});
	crate->SetAbsOrigin(Vector(300, 300, 300));
	Fire(teleport, "Teleport");
	EXPECT_EQ(crate->GetAbsOrigin(), Vector(10, 20, 30));

	// The capture must be open before the entity is made. One whose target is missing logs that
	// and deletes itself, which is why the result goes straight into a handle.
	qv::LogCapture log;
	EHANDLE lost(Make("point_teleport", "lost", {{"target", "nobody"}, {"spawnflags", "1"}}));
	RunFor(0.05f);
	EXPECT_TRUE(log.Contains("target 'nobody' not found. Deleting."));
	EXPECT_FALSE(lost.Get());
}

// --- brush movers driven by map logic --------------------------------------------------------

TEST_F(TriggerTest, ALinearMoverStartingHalfwayClosesHalfItsTravelAndSaysSo)
{
	// A StartPosition of 0.5 puts the middle of the 100-unit travel at the spawn origin: closed is
	// x -50 and open is x 50. At speed 100 closing takes half a second and the full way back one
	// second, so both runs below end after the arrival.
	CBaseEntity* lift = Make("func_movelinear", "lift",
							 {{"model", "*4"}, {"movedir", "0 0 0"}, {"MoveDistance", "100"}, {"StartPosition", "0.5"},
							  {"speed", "100"}, {"OnFullyClosed", "probe,Hear,closed"}, {"OnFullyOpen", "probe,Hear,open"}});
	ASSERT_NE(lift, nullptr);
	Fire(lift, "Close");
	RunFor(1.0f);
	EXPECT_EQ(lift->GetAbsOrigin(), Vector(-50, 0, 0));
	EXPECT_EQ(Heard(), (Lines{"lift:closed"}));
	Fire(lift, "Close"); // already there: no move, no output
	Fire(lift, "SetPosition", "1");
	RunFor(1.5f);
	EXPECT_EQ(lift->GetAbsOrigin(), Vector(50, 0, 0));
	EXPECT_EQ(Heard(), (Lines{"lift:closed", "lift:open"}));
}

// The start and stop sounds play on the mover's body channel at level 75 and each
// cuts the other, raw waves as much as script sounds.
TEST_F(TriggerTest, ALinearMoversStartAndStopSoundsShareItsBodyChannel)
{
	CHostEngineSound& sound = TestHost().EngineSound();
	CBaseEntity* lift = Make("func_movelinear", "lift",
							 {{"model", "*4"},
							  {"movedir", "0 0 0"},
							  {"MoveDistance", "100"},
							  {"speed", "100"},
							  {"StartSound", "movers/lift_run.wav"},
							  {"StopSound", "movers/lift_halt.wav"}});
	ASSERT_NE(lift, nullptr);
	const std::string ent = std::to_string(lift->entindex());
	// Gathers the plays of one wave by this mover as "channel level volume", the volume in
	// hundredths: "4 75 100" is channel 4, level 75, full volume.
	auto plays = [&](const char* wave)
	{
		std::vector<std::string> found;
		for (const auto& play : sound.m_plays)
			if (play.entity == lift->entindex() && play.wave == wave)
				found.push_back(std::to_string(play.channel) + " " + std::to_string(play.soundLevel) + " " +
								std::to_string(static_cast<int>(play.volume * 100.0f)));
		return found;
	};
	// Counts the log lines that match exactly, so a stop on another channel than 4 would not be
	// counted.
	auto stopped = [&](const char* wave)
	{ return std::count(sound.m_log.begin(), sound.m_log.end(), "stop " + ent + " 4 " + wave); };
	// Both lists are emptied after the mover is made, so the counts below start with its first
	// move.
	sound.m_plays.clear();
	sound.m_log.clear();
	Fire(lift, "Open");
	// The whole travel takes one second. Half a second in, the mover is under way and its start
	// sound still counts as running when "Close" turns it round.
	RunFor(0.5f);
	EXPECT_EQ(plays("movers/lift_run.wav"), (Lines{"4 75 100"}));
	Fire(lift, "Close"); // a second move while the first one's start sound runs
	EXPECT_EQ(stopped("movers/lift_halt.wav"), 1) << "the pending stop sound is cut";
	EXPECT_EQ(plays("movers/lift_run.wav").size(), 1u) << "the start sound is not played again";
	RunFor(1.5f);
	EXPECT_EQ(stopped("movers/lift_run.wav"), 1) << "arrival cuts the start sound";
	EXPECT_EQ(plays("movers/lift_halt.wav"), (Lines{"4 75 100"}));
}

TEST_F(TriggerTest, ARotatorReachesItsSpeedAtOnceOrGainsAFifthOfItEveryTenth)
{
	CBaseEntity* fan = Make("func_rotating", "fan", {{"model", "*4"}, {"maxspeed", "200"}});
	CBaseEntity* slow = Make("func_rotating", "slow", {{"model", "*4"}, {"maxspeed", "200"}, {"spawnflags", "16"}});
	Fire(fan, "Start");
	Fire(slow, "Start");
	// The steps fall on tenths of a second, and 0.35 lies midway between the third and the fourth,
	// so rounding to ticks cannot change the count. By 0.65 the slow one has had the five steps of
	// 40 it needs for 200.
	RunFor(0.35f);
	EXPECT_FLOAT_EQ(fan->GetLocalAngularVelocity().y, 200.0f);
	EXPECT_FLOAT_EQ(slow->GetLocalAngularVelocity().y, 120.0f); // 40 at each of three tenths
	RunFor(0.3f);
	EXPECT_FLOAT_EQ(slow->GetLocalAngularVelocity().y, 200.0f);
}

// Stopping at its start, a rotator running backwards (negative speeds) is under the stopping
// rule at once: it keeps its full speed while more than a quarter turn away, then slows with the
// distance left and stops exactly at its start angles, never spinning down by friction first.
TEST_F(TriggerTest, AReversedRotatorStoppingAtItsStartKeepsItsSpeedUntilAQuarterTurnAway)
{
	CBaseEntity* fan = Make("func_rotating", "fan", {{"model", "*4"}, {"maxspeed", "200"}, {"spawnflags", "16"}});
	// Taken before the first move, since this is the angle the rotator must come back to exactly.
	const QAngle start = fan->GetLocalAngles();
	Fire(fan, "StartBackward");
	RunFor(1.0f);
	ASSERT_FLOAT_EQ(fan->GetLocalAngularVelocity().y, -200.0f);
	Fire(fan, "StopAtStartPos");
	std::vector<float> speeds;
	for (int tick = 0; tick < 2000 && fan->GetLocalAngularVelocity().y != 0.0f; ++tick)
	{
		RunTicks(1);
		// The rotator runs backwards, so the sign is turned and the checks can work with positive
		// speeds. The last entry is the zero that ended the loop.
		speeds.push_back(-fan->GetLocalAngularVelocity().y);
	}
	ASSERT_FALSE(speeds.empty());
	EXPECT_EQ(speeds.back(), 0.0f) << "it stopped";
	// Slowing by friction would pass through values between 90 and 200, such as 160 after one step
	// of 40. The gap in the allowed range is what would expose it.
	for (float speed : speeds)
		EXPECT_TRUE(speed == 200.0f || (speed >= 0.0f && speed <= 90.0f)) << "a speed of " << speed;
	EXPECT_FLOAT_EQ(fan->GetLocalAngles().y, start.y);
}

// The running sound starts quiet and low, then bends with the speed (never to the
// pitch that would mean "unchanged"), always sent so that no player misses it.
TEST_F(TriggerTest, ARotatorsRunningSoundStartsLowAndBendsWithTheSpeed)
{
	// Spawn flag 16 makes the fan gain speed in steps, which is what gives the sound several
	// pitches to pass through; 0.65 seconds covers all five steps.
	CBaseEntity* fan = Make("func_rotating", "fan",
							{{"model", "*4"}, {"maxspeed", "200"}, {"spawnflags", "16"}, {"message", "qvsfx/fan_loop.wav"}});
	auto& plays = TestHost().EngineSound().m_plays;
	plays.clear();
	Fire(fan, "Start");
	RunFor(0.65f);
	std::vector<int> pitches;
	for (const auto& play : plays)
	{
		if (play.wave != "qvsfx/fan_loop.wav")
			continue;
		EXPECT_TRUE(play.reliable);
		EXPECT_EQ(play.channel, 6);
		pitches.push_back(play.pitch);
	}
	ASSERT_GE(pitches.size(), 3u);
	EXPECT_EQ(pitches[0], 30) << "the start";
	EXPECT_EQ(pitches.back(), 99) << "full speed: 100 would leave the pitch as it was";
	EXPECT_EQ(plays.front().flags, 0);
	EXPECT_EQ(plays.back().flags, 3);
}

TEST_F(TriggerTest, SwitchableBrushesAndConveyorsFollowTheirKeys)
{
	// With "Solidity" 2 the brush stays solid when it is disabled and just stops being drawn. The
	// ghost below has no such key, so for it the same input also sets SOLIDF_NOT_SOLID.
	CBaseEntity* wall = Make("func_brush", "wall", {{"model", "*4"}, {"Solidity", "2"}});
	Fire(wall, "Disable");
	EXPECT_TRUE(wall->IsEffectActive(EFFECTF_NODRAW));
	EXPECT_FALSE(wall->GetSolidFlags() & SOLIDF_NOT_SOLID);
	CBaseEntity* ghost = Make("func_brush", "ghost", {{"model", "*4"}});
	Fire(ghost, "Disable");
	EXPECT_TRUE(ghost->GetSolidFlags() & SOLIDF_NOT_SOLID);
	Fire(ghost, "Toggle");
	EXPECT_FALSE(ghost->IsEffectActive(EFFECTF_NODRAW));

	// The direction is given as angles: a yaw of 90 degrees points along +y, so a speed of 50
	// reads as y 50, and as -50 once the direction is toggled.
	CBaseEntity* belt = Make("func_conveyor", "belt", {{"model", "*4"}, {"movedir", "0 90 0"}, {"speed", "50"}});
	Vector velocity;
	belt->GetGroundVelocityToApply(velocity);
	EXPECT_NEAR(velocity.y, 50.0f, 1e-3f);
	Fire(belt, "ToggleDirection");
	belt->GetGroundVelocityToApply(velocity);
	EXPECT_NEAR(velocity.y, -50.0f, 1e-3f);
	Fire(belt, "ToggleDirection");
	belt->GetGroundVelocityToApply(velocity);
	EXPECT_NEAR(velocity.y, 50.0f, 1e-3f);
}

TEST_F(TriggerTest, APushVolumeOfSpeedZeroPushesAtAHundredAlongItsDirection)
{
	Trigger("trigger_push", "wind", {{"spawnflags", "64"}, {"model", "*3"}, {"pushdir", "0 90 0"}, {"speed", "0"}});
	// The leaf's own 5 units a second along x must not show in the base velocity, which holds the
	// push alone: 100 along y and 0 along x.
	CBaseEntity* leaf = Toucher(Vector(-900, 500, 10), Vector(5, 0, 0));
	RunFor(0.1f);
	EXPECT_NEAR(leaf->GetBaseVelocity().y, 100.0f, 1e-3f);
	EXPECT_NEAR(leaf->GetBaseVelocity().x, 0.0f, 1e-3f);
	EXPECT_TRUE(leaf->GetFlags() & FL_BASEVELOCITY);
}

TEST_F(TriggerTest, ATriggerBrushThatIgnoresTouchesStillAnswersUses)
{
	// InputFilter 8 makes this brush ignore touches, so of the two calls below just the use may be
	// heard.
	CBaseEntity* brush = Make("trigger_brush", "panel",
							  {{"model", "*3"}, {"InputFilter", "8"}, {"OnStartTouch", "probe,Hear,touch"}, {"OnUse", "probe,Hear,use"}});
	CBaseEntity* hand = Toucher(Vector(0, 2000, 0));
	brush->StartTouch(hand);
	brush->Use(hand, hand, USEMODE_TOGGLE, 0.0f);
	RunFor(0.05f);
	EXPECT_EQ(Heard(), (Lines{"panel:use"}));

	// Without a filter every use passes, also a "Use" the map's logic sends without an activator.
	CBaseEntity* open = Make("trigger_brush", "open", {{"model", "*3"}, {"OnUse", "probe,Hear,use"}});
	Heard().clear();
	// The activator and the caller are null, as when no entity stands behind the input. Both
	// brushes must answer, as a filter set against touches has no say over uses.
	open->AcceptInput("Use", nullptr, nullptr, variant_t(), 0);
	brush->AcceptInput("Use", nullptr, nullptr, variant_t(), 0);
	RunFor(0.05f);
	EXPECT_EQ(Heard(), (Lines{"open:use", "panel:use"}));
}

TEST_F(TriggerTest, APlayerMovementVolumeWithItsFlagSwitchesAutomaticMovementOffInside)
{
	auto* player = static_cast<CBasePlayer*>(CBaseEntity::Create("player", Vector(0, 500, 0), vec3_angle));
	ASSERT_TRUE(player && player->IsPlayer());
	ASSERT_TRUE(player->m_Local.m_bAllowAutoMovement);
	// 64 admits everything; 128 disables the automatic movement.
	CBaseTrigger* plain = Trigger("trigger_playermovement", "plain", {{"spawnflags", "64"}, {"model", "*3"}});
	// The player stands inside the hall, but no time runs in this test, so the direct calls are
	// the sole touches.
	plain->StartTouch(player);
	EXPECT_TRUE(player->m_Local.m_bAllowAutoMovement) << "without the flag nothing changes";
	CBaseTrigger* volume = Trigger("trigger_playermovement", "volume", {{"spawnflags", "192"}, {"model", "*3"}});
	volume->StartTouch(player);
	EXPECT_FALSE(player->m_Local.m_bAllowAutoMovement);
	volume->EndTouch(player);
	EXPECT_TRUE(player->m_Local.m_bAllowAutoMovement);
	// 80 is 0x40 plus 0x10. Spawn replaces the 0x10 by 0x80, which gives 0xC0, the same 192 as the
	// volume above.
	CBaseTrigger* obsolete = Trigger("trigger_playermovement", "old", {{"spawnflags", "80"}, {"model", "*3"}});
	EXPECT_EQ(obsolete->m_spawnflags, 0xC0) << "the obsolete 0x10 becomes 0x80";
	obsolete->StartTouch(player);
	EXPECT_FALSE(player->m_Local.m_bAllowAutoMovement);
}

TEST_F(TriggerTest, ALookTriggerCountsOnlyTimeSpentLookingWithinItsField)
{
	auto* player = static_cast<CBasePlayer*>(CBaseEntity::Create("player", Vector(0, 500, 0), vec3_angle));
	ASSERT_NE(player, nullptr);
	// The direction is worked out from the eye and not from the player's origin, as the view
	// starts there.
	const Vector eye = player->EyePosition();
	Make("info_target", "poster", {{"origin", "300 500 0"}});
	CBaseTrigger* look = Trigger("trigger_look", "gaze",
								 {{"spawnflags", "1"}, {"model", "*3"}, {"target", "poster"}, {"FieldOfView", "0.9"},
								  {"LookTime", "0.5"}, {"OnTrigger", "probe,Hear,seen"}});
	ASSERT_NE(look, nullptr);
	const Vector poster(300, 500, 0);
	auto gazeFor = [&](float seconds) {
		// Adding 0.5 before the cast rounds to the nearest whole tick; cutting off could lose one.
		// The trigger is touched by hand after each tick, which is when it can look at the gaze.
		const int ticks = static_cast<int>(seconds / g_engineGlobals->interval_per_tick + 0.5f);
		for (int i = 0; i < ticks; ++i)
		{
			RunTicks(1);
			look->Touch(player);
		}
	};
	QAngle straight;
	VectorToAngles(poster - eye, straight);

	// Thirty degrees off (a cosine of about 0.87) never counts.
	player->SnapEyeAngles(QAngle(straight.x, straight.y + 30.0f, 0));
	gazeFor(1.0f);
	EXPECT_TRUE(Heard().empty());
	// Looking at it for a while, then away, starts the count anew.
	player->SnapEyeAngles(straight);
	gazeFor(0.3f);
	player->SnapEyeAngles(QAngle(0, straight.y + 90.0f, 0));
	gazeFor(0.1f);
	player->SnapEyeAngles(straight);
	gazeFor(0.3f);
	EXPECT_TRUE(Heard().empty()) << "0.3 s twice is not half a second in one go";
	// Together with the 0.3 seconds just before it, this makes 0.6 in one go, which passes the
	// LookTime of 0.5.
	gazeFor(0.3f);
	EXPECT_EQ(Heard(), (Lines{"gaze:seen"}));
}

TEST_F(TriggerTest, RemoveTeleportAndGravityVolumesActOnWhatTheyAdmit)
{
	// The remover takes what it admits and leaves the rest.
	CBaseTrigger* remover = Trigger("trigger_remove", "sink", {{"spawnflags", "2"}, {"model", "*3"}});
	CBaseEntity* npc = Toucher(Vector(0, 500, 10));
	npc->AddFlag(FL_NPC);
	CBaseEntity* crate = Toucher(Vector(0, 500, 10));
	// Handles are taken while both entities exist; after the tick the npc pointer may dangle,
	// while its handle reads as null.
	const EHANDLE npcHandle(npc), crateHandle(crate);
	remover->Touch(npc);
	remover->Touch(crate);
	RunTicks(1);
	EXPECT_EQ(npcHandle.Get(), nullptr);
	EXPECT_NE(crateHandle.Get(), nullptr);

	// The teleporter puts a player's feet on its destination, facing its way, unless told to keep his angles.
	auto* player = static_cast<CBasePlayer*>(CBaseEntity::Create("player", Vector(0, 500, 0), vec3_angle));
	ASSERT_NE(player, nullptr);
	Make("info_teleport_destination", "pad", {{"origin", "400 -300 40"}, {"angles", "0 135 0"}});
	CBaseTrigger* teleport = Trigger("trigger_teleport", "beam", {{"spawnflags", "1"}, {"model", "*3"}, {"target", "pad"}});
	teleport->Touch(player);
	// The origin is shifted by the bottom of the player's box so that the feet meet the pad. If
	// the box began 36 units below the origin, for instance, the origin would end at z 76.
	EXPECT_EQ(player->GetAbsOrigin(), Vector(400, -300, 40 - player->CollisionProp()->OBBMins().z));
	EXPECT_FLOAT_EQ(player->GetAbsAngles().y, 135.0f);
	player->SetAbsOrigin(Vector(0, 500, 0));
	player->SetAbsAngles(QAngle(0, 10, 0));
	CBaseTrigger* keep = Trigger("trigger_teleport", "keep", {{"spawnflags", "33"}, {"model", "*3"}, {"target", "pad"}});
	keep->Touch(player);
	EXPECT_FLOAT_EQ(player->GetAbsAngles().y, 10.0f);
	// A destination that names nothing leaves him be.
	CBaseTrigger* nowhere = Trigger("trigger_teleport", "nowhere", {{"spawnflags", "1"}, {"model", "*3"}, {"target", "void"}});
	const Vector before = player->GetAbsOrigin();
	nowhere->Touch(player);
	EXPECT_EQ(player->GetAbsOrigin(), before);

	// Gravity reaches players whatever the flags, and nothing else.
	CBaseTrigger* gravity = Trigger("trigger_gravity", "moon", {{"model", "*3"}, {"gravity", "0.25"}});
	CBaseEntity* stone = Toucher(Vector(0, 500, 10));
	gravity->Touch(player);
	gravity->Touch(stone);
	EXPECT_FLOAT_EQ(player->GetGravity(), 0.25f);
	EXPECT_FLOAT_EQ(stone->GetGravity(), 0.0f);
}

TEST_F(TriggerTest, SaveTriggersAskForAnAutosaveOnlyWhenAPlayerTouches)
{
	auto* player = static_cast<CBasePlayer*>(CBaseEntity::Create("player", Vector(0, 500, 0), vec3_angle));
	ASSERT_NE(player, nullptr);
	CBaseEntity* crate = Toucher(Vector(0, 500, 10));
	// Each call opens a fresh capture, so an autosave from an earlier touch cannot count again,
	// and the short run gives the save time to be carried out and logged.
	auto saves = [&](CBaseTrigger* trigger, CBaseEntity* toucher) {
		qv::LogCapture log;
		trigger->Touch(toucher);
		RunFor(0.02f);
		return log.Contains("saved autosave");
	};

	// The toggling one saves once until it is enabled again; its disable leaves the volume alone.
	CBaseTrigger* toggle = Trigger("trigger_togglesave", "toggle", {{"spawnflags", "1"}, {"model", "*3"}});
	EXPECT_FALSE(saves(toggle, crate));
	EXPECT_TRUE(saves(toggle, player));
	EXPECT_FALSE(saves(toggle, player));
	Fire(toggle, "Enable");
	EXPECT_TRUE(saves(toggle, player));
	Fire(toggle, "Disable");
	// IsEnabled() still holds after "Disable": for this class the input disarms the save and
	// leaves SOLIDF_TRIGGER alone. The touch that follows therefore reaches the trigger but saves
	// nothing.
	EXPECT_TRUE(toggle->IsEnabled());
	EXPECT_FALSE(saves(toggle, player));

	// The one-shot one starts a new unit when asked, saves and goes.
	CBaseTrigger* once = Trigger("trigger_autosave", "once", {{"spawnflags", "1"}, {"model", "*3"}, {"NewLevelUnit", "1"}});
	const EHANDLE handle(once);
	const int units = TestHost().Engine().m_newUnitCount;
	EXPECT_FALSE(saves(once, crate));
	EXPECT_TRUE(saves(once, player));
	EXPECT_EQ(TestHost().Engine().m_newUnitCount, units + 1);
	EXPECT_EQ(handle.Get(), nullptr);
}

// A radiation volume asks which player sees its volume, not its origin: the Geiger counter
// hears it by the distance to the volume, also while "sv_strict_notarget" hides a no-target
// player from the searches by view position.
TEST_F(TriggerTest, ARadiationVolumeReachesThePlayerWhoSeesItsVolume)
{
	{
		qv::LogCapture quiet;
		ASSERT_TRUE(TestHost().Clients().Connect(1, "Listener"));
	}
	CBasePlayer* player = ToBasePlayer(CBaseEntity::FromEdictIndex(1));
	ASSERT_NE(player, nullptr);
	ConVar* strict = cvar->FindVar("sv_strict_notarget");
	ASSERT_NE(strict, nullptr);
	strict->SetValueInt(1);
	player->AddFlag(FL_NOTARGET);
	Trigger("trigger_hurt", "glow", {{"spawnflags", "1"}, {"model", "*3"}, {"damage", "0"}, {"damagetype", "262144"}});
	const Vector place(0, 1000, 0);
	float lowest = 5000.0f;
	for (int tick = 0; tick < 40; ++tick)
	{
		player->SetAbsOrigin(place);
		player->SetAbsVelocity(vec3_origin);
		// Position, speed and reading are set back before each tick, so a reading cannot build on
		// an earlier one. In a tick without a report the range stays at 5000, which is why the
		// lowest of 40 ticks is kept.
		player->m_flGeigerRange = 5000.0f;
		RunTicks(1);
		lowest = std::min(lowest, player->m_flGeigerRange);
	}
	// The volume's near side is 300 units from the player's centre: three times that.
	const Vector centre = player->WorldSpaceCenter();
	// The nearest point of the volume has the player's x, y 700, and his height clamped to the
	// hall's 0 to 100. With his centre inside that height the distance is 300 and the reading 900.
	const float expected = 3.0f * (centre - Vector(centre.x, 700.0f, std::clamp(centre.z, 0.0f, 100.0f))).Length();
	EXPECT_NEAR(lowest, expected, 1.0f);
	// The variable and the client belong to the shared host, so both are put back for the tests
	// that follow.
	strict->SetValueInt(0);
	player->RemoveFlag(FL_NOTARGET);
	{
		qv::LogCapture quiet;
		TestHost().Clients().Disconnect(1, "done");
	}
}

TEST_F(TriggerTest, AMusicTriggerSendsItsTrackToTheFirstPlayerOnce)
{
	qv::LogCapture quiet;
	ASSERT_TRUE(TestHost().Clients().Connect(1, "Listener"));
	CBasePlayer* player = ToBasePlayer(CBaseEntity::FromEdictIndex(1));
	ASSERT_NE(player, nullptr);
	std::vector<std::string>& sent = TestHost().Engine().m_clientCommands;
	// The track number travels in the "health" key. A null command marks a case in which nothing
	// may be sent and the range message is expected instead.
	struct Case
	{
		const char* track;
		const char* command;
	} cases[] = {{"7", "1: cd play   7"}, {"-1", "1: cd pause"}, {"31", nullptr}};
	for (const Case& c : cases)
	{
		SCOPED_TRACE(c.track);
		sent.clear();
		CBaseTrigger* music = Trigger("trigger_cdaudio", "music", {{"model", "*3"}, {"health", c.track}});
		const EHANDLE handle(music);
		qv::LogCapture log;
		music->Touch(player);
		RunTicks(1);
		EXPECT_EQ(handle.Get(), nullptr) << "it plays once and goes";
		if (c.command)
			EXPECT_EQ(sent, (Lines{c.command}));
		else
		{
			EXPECT_TRUE(sent.empty());
			EXPECT_TRUE(log.Contains("TriggerCDAudio - Track 31 out of range\n")) << log.Text();
		}
	}
	TestHost().Clients().Disconnect(1, "done");
	// With nobody to send it to, a track out of range is still reported.
	qv::LogCapture log;
	Trigger("trigger_cdaudio", "music", {{"model", "*3"}, {"health", "31"}})->Use(nullptr, nullptr, USEMODE_TOGGLE, 0);
	EXPECT_TRUE(log.Contains("TriggerCDAudio - Track 31 out of range\n")) << log.Text();
}

TEST_F(TriggerTest, AProximityMeterReportsTheNearestToucherAsAFractionOfItsRadius)
{
	CBaseEntity* target = Make("info_target", "centre", {{"origin", "0 500 10"}});
	ASSERT_NE(target, nullptr);
	Trigger("trigger_proximity", "meter",
			{{"spawnflags", "64"}, {"model", "*3"}, {"measuretarget", "centre"}, {"radius", "200"},
			 {"NearestEntityDistance", "probe,Hear"}});
	// Two boxes resting in the hall: the nearer counts.
	Toucher(Vector(150, 500, 10));
	Toucher(Vector(0, 550, 10));
	RunFor(0.1f);
	ASSERT_FALSE(Heard().empty());
	// The boxes are 50 and 150 units from the centre, so the nearer gives 50 / 200 = 0.25; the
	// farther would give 0.75. The first line is enough, as the meter may report several times in
	// the run.
	EXPECT_EQ(Heard().front(), "meter:0.25");

	// Radius 0 measures within 32 units.
	Heard().clear();
	CBaseTrigger* small = Trigger("trigger_proximity", "small",
								  {{"spawnflags", "64"}, {"model", "*3"}, {"measuretarget", "centre"}});
	(void)small;
	RunFor(0.1f);
	// The first meter is still running and may go on reporting, so the list need not be empty.
	// rfind with position 0 tests whether a line begins with "small:"; the nearest box, at 50
	// units, is beyond that meter's reach.
	for (const std::string& line : Heard())
		EXPECT_NE(line.rfind("small:", 0), 0u) << "nothing within 32 units: " << line;
}

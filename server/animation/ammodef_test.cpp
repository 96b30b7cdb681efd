// The ammunition table: adding, the bounds of the table and lookups that read
// console variables at every call.
#include <gtest/gtest.h>

#include <cstring>
#include <string>

#include "brodel1/convar/convar.h"
#include "platform/testing/qv_testing.h"
#include "shared/gameplay/ammodef.h"
#include "server/entity/entity_test_util.h"

namespace
{
// Registered with the server's variables when the host starts the library.
ConVar t_ammo_plr("t_ammo_plr", "7");
// These variables are process globals shared by the tests, so the defaults here and the values put
// back in TearDown must stay the same.
ConVar t_ammo_npc("t_ammo_npc", "3");
ConVar t_ammo_max("t_ammo_max", "40");

class AmmoDefTest : public ::testing::Test
{
protected:
	void SetUp() override { TestHost(); }
	// Without this reset, a value such as "1e20" set by one test would still be in force for the
	// next one.
	void TearDown() override
	{
		t_ammo_plr.SetValueString("7");
		t_ammo_npc.SetValueString("3");
		t_ammo_max.SetValueString("40");
	}
};

// Gives a float's bit pattern so that two floats can be compared exactly. The copy through memcpy
// avoids reading a float through an integer pointer, which the language does not allow.
uint32_t Bits(float value)
{
	uint32_t bits;
	memcpy(&bits, &value, sizeof(bits));
	return bits;
}
} // namespace

TEST_F(AmmoDefTest, TypesTakeIndicesFromOneAndTheTableHoldsThirtyOne)
{
	CAmmoDef def;
	// Both damages and the carry limit are set to i, so a later lookup shows which entry answered
	// it.
	for (int i = 1; i <= 31; ++i)
		def.AddAmmoTypeByValue(("type" + std::to_string(i)).c_str(), 0x2, 0, i, i, i, 0.0f, 0);
	// The count includes the unnamed slot 0: 31 added types give 32.
	EXPECT_EQ(def.NumAmmoTypes(), 32);
	// Adding to a full table changes nothing: the count stays at 32 and the name cannot be found
	// afterwards.
	def.AddAmmoTypeByValue("one_too_many", 0x2, 0, 1, 1, 1, 0.0f, 0);
	EXPECT_EQ(def.NumAmmoTypes(), 32);
	EXPECT_EQ(def.Index("one_too_many"), -1);

	EXPECT_EQ(def.Index("type1"), 1);
	// Names match without regard to case: the type was added as "type31".
	EXPECT_EQ(def.Index("TYPE31"), 31);
	EXPECT_EQ(def.MaxCarry(31), 31);
	EXPECT_EQ(def.Index(nullptr), -1);
	// Slot 0 exists but names no type.
	ASSERT_NE(def.EntryAt(0), nullptr);
	EXPECT_EQ(def.EntryAt(0)->name, nullptr);
	// Valid slots are 0 to 31, so 32 is the first index past the end.
	EXPECT_EQ(def.EntryAt(32), nullptr);
	EXPECT_EQ(def.EntryAt(-1), nullptr);
}

TEST_F(AmmoDefTest, LookupsOutsideTheTableAnswerTheirFallbacks)
{
	CAmmoDef def;
	// Each argument has its own value, so two swapped fields would fail the checks on index 1.
	def.AddAmmoTypeByValue("Only", 0x8, 4, 9, 8, 7, 12.5f, 2, 16, 64);
	// Index 0 is the empty slot, 2 the first unused one, and 99 and -1 lie outside the table. They
	// all answer 0, except for the splash sizes, which fall back to 4 and 8.
	struct
	{
		int index;
		int damageType, flags, minSplash, maxSplash, tracer, plr, npc, carry;
		float force;
	} cases[] = {
		{1, 0x8, 2, 16, 64, 4, 9, 8, 7, 12.5f}, {0, 0, 0, 4, 8, 0, 0, 0, 0, 0.0f},  {2, 0, 0, 4, 8, 0, 0, 0, 0, 0.0f},
		{99, 0, 0, 4, 8, 0, 0, 0, 0, 0.0f},     {-1, 0, 0, 4, 8, 0, 0, 0, 0, 0.0f},
	};
	for (const auto& c : cases)
	{
		SCOPED_TRACE(c.index);
		EXPECT_EQ(def.DamageType(c.index), c.damageType);
		EXPECT_EQ(def.Flags(c.index), c.flags);
		EXPECT_EQ(def.MinSplashSize(c.index), c.minSplash);
		EXPECT_EQ(def.MaxSplashSize(c.index), c.maxSplash);
		EXPECT_EQ(def.TracerType(c.index), c.tracer);
		EXPECT_EQ(def.PlrDamage(c.index), c.plr);
		EXPECT_EQ(def.NPCDamage(c.index), c.npc);
		EXPECT_EQ(def.MaxCarry(c.index), c.carry);
		EXPECT_EQ(def.DamageForce(c.index), c.force);
	}
}

TEST_F(AmmoDefTest, VariablesAreReadAtEveryLookupAndTruncatedTowardZero)
{
	CAmmoDef def;
	def.AddAmmoTypeByConVar("Rifle", 0x2, 1, "t_ammo_plr", "t_ammo_npc", nullptr, 600.0f, 0);
	def.AddAmmoTypeByConVar("Missing", 0x2, 1, "t_ammo_plr", "t_no_such_var", "t_ammo_max", 0.0f, 0);
	EXPECT_EQ(def.PlrDamage(1), 7);
	EXPECT_EQ(def.NPCDamage(1), 3);
	// No carry variable named: nothing can be carried.
	EXPECT_EQ(def.MaxCarry(1), 0);
	EXPECT_EQ(def.EntryAt(1)->maxCarry, 0);

	struct
	{
		const char* value;
		int read;
	} values[] = {{"12.9", 12}, {"-3.5", -3}, {"1e20", INT32_MAX}, {"-1e20", INT32_MIN}, {"0", 0}};
	// "12.9" reads 12 and "-3.5" reads -3, not -4. Values too large for an int stop at its limits
	// instead of wrapping.
	for (const auto& v : values)
	{
		// The type was added before this change, so a number copied at that time would still read
		// 7.
		t_ammo_plr.SetValueString(v.value);
		EXPECT_EQ(def.PlrDamage(1), v.read) << v.value;
	}
	// A variable that was not found stays -1 in the entry and reads 0.
	EXPECT_EQ(def.EntryAt(2)->npcDamage, -1);
	EXPECT_EQ(def.NPCDamage(2), 0);
	EXPECT_EQ(def.MaxCarry(2), 40);
}

TEST_F(AmmoDefTest, AMissingVariableIsReportedOnceWhenTheTypeIsAdded)
{
	// The capture has to exist before the type is added, because that is when the message is
	// written.
	qv::LogCapture log;
	CAmmoDef def;
	def.AddAmmoTypeByConVar("Dart", 0x2, 0, "t_ammo_plr", "t_missing_npc", nullptr, 0.0f, 0);
	EXPECT_EQ(log.Text(), "ERROR: Ammo (Dart) found no CVar named (t_missing_npc)\n");
	// These lookups use the missing variable again; the unchanged text below shows that they
	// report nothing more.
	def.NPCDamage(1);
	def.NPCDamage(1);
	EXPECT_EQ(log.Text(), "ERROR: Ammo (Dart) found no CVar named (t_missing_npc)\n");
}

TEST_F(AmmoDefTest, TheGameTableHoldsItsTwentyOneTypesInOrder)
{
	CAmmoDef* def = GetAmmoDef();
	ASSERT_EQ(GetAmmoDef(), def);
	EXPECT_EQ(def->NumAmmoTypes(), 22) << "21 types after the empty slot 0; ten more still fit";
	const char* names[] = {"AR2",
						   "IlvaneGun",
						   "Pistol",
						   "SMG1",
						   "357",
						   "XBowBolt",
						   "Buckshot",
						   "RPG_Round",
						   "SMG1_Grenade",
						   "SniperRound",
						   "SniperPenetratedRound",
						   "Grenade",
						   "Thumper",
						   "Gravity",
						   "Battery",
						   "GaussEnergy",
						   "CombineCannon",
						   "AirboatGun",
						   "StriderMinigun",
						   "HelicopterGun",
						   "AR2AltFire"};
	for (int i = 0; i < 21; ++i)
		EXPECT_EQ(def->Index(names[i]), i + 1) << names[i];
	// The whole name has to match: "SMG1_Grenade" at index 9 comes earlier but is not taken.
	EXPECT_EQ(def->Index("grenade"), 12);

	// Fixed numbers, flags and damage bits that callers rely on.
	EXPECT_EQ(def->PlrDamage(13), 10);
	EXPECT_EQ(def->MaxCarry(13), 2);
	EXPECT_EQ(def->MaxCarry(14), 8);
	EXPECT_EQ(def->NPCDamage(19), 5);
	EXPECT_EQ(def->Flags(19), 1);
	EXPECT_EQ(def->Flags(20), 3);
	EXPECT_EQ(def->DamageType(7), 0x20000002);
	EXPECT_EQ(def->DamageType(10), 0x40000002);
	EXPECT_EQ(def->DamageType(11), 0x40000002);
	EXPECT_EQ(def->TracerType(1), 4);
	EXPECT_EQ(def->MinSplashSize(21), 4);
	EXPECT_EQ(def->MaxSplashSize(21), 8);
	// Types without a carry variable cannot be carried; the jeep's and helicopter's variables exist.
	EXPECT_EQ(def->MaxCarry(17), 0);
	// A non-null pointer shows that the named variable was found when the table was filled.
	EXPECT_NE(def->EntryAt(16)->playerDamageVar, nullptr);
	EXPECT_NE(def->EntryAt(20)->npcDamageVar, nullptr);
	EXPECT_EQ(def->EntryAt(21)->playerDamage, 0);

	// The force impulses, bit for bit.
	struct
	{
		int index;
		uint32_t bits;
	} forces[] = {{1, 0x4426FE46},  {5, 0x462A66BA},  {6, 0x4688522E},  {7, 0x44A395D1},
				  {10, 0x46262428}, {11, 0x45195C74}, {16, 0x465D858B}, {17, 0x4652F000},
				  {18, 0x4182DE41}, {19, 0x460CA000}, {20, 0x44A6FE46}, {8, 0}};
	// Comparing patterns allows no rounding at all: 0x460CA000 is exactly 9000.0f, and the 0
	// expected for index 8 would refuse even a negative zero.
	for (const auto& f : forces)
		EXPECT_EQ(Bits(def->DamageForce(f.index)), f.bits) << f.index;
}

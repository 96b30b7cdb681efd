// Compiled into a server test and a client test: each library's own copy of the
// one reader reads the tests' gun script into the same record.
#include <gtest/gtest.h>

#include <fstream>
#include <sstream>
#include <string>

#include "platform/testing/qv_testing.h"
#include "shared/gameplay/ammodef.h"
#include "shared/gameplay/weapon_parse_test_util.h"

TEST(WeaponScriptInEachLibrary, TheTestGunReadsIntoTheSameRecord)
{
	// The path starts at the source directory, so the test does not depend on the directory it is
	// run from.
	std::ifstream file(qv::SourceDir() + "/" + kTestWeaponScriptRoot + "/scripts/weapon_testgun.txt");
	ASSERT_TRUE(file.good());
	std::stringstream text;
	text << file.rdbuf();
	// A local record, separate from the database, so no earlier test can have filled it.
	FileWeaponInfo_t record;
	ASSERT_TRUE(ReadWeaponDataFromText("weapon_testgun", text.str().c_str(), &record));
	EXPECT_TRUE(record.m_bParsed);
	EXPECT_STREQ(record.m_szClassName, "weapon_testgun");
	EXPECT_STREQ(record.m_szPrintName, "Test Gun");
	EXPECT_STREQ(record.m_szViewModel, "models/weapons/v_testgun.mdl");
	EXPECT_STREQ(record.m_szWorldModel, "models/weapons/w_testgun.mdl");
	EXPECT_STREQ(record.m_szAnimPrefix, "smg2");
	EXPECT_EQ(record.m_iSlot, 2);
	EXPECT_EQ(record.m_iPosition, 1);
	EXPECT_EQ(record.m_iMaxClip1, 30);
	// -1 is what Parse stores when a script gives no second clip size, unlike the 0 of an unparsed
	// record.
	EXPECT_EQ(record.m_iMaxClip2, -1);
	EXPECT_EQ(record.m_iDefaultClip1, 30);
	EXPECT_EQ(record.m_iDefaultClip2, -1);
	EXPECT_EQ(record.m_iWeight, 3);
	// A script that says nothing about flags would give ITEM_FLAG_LIMITINWORLD, which is 8, so 0
	// proves that the script's own flag keys were read.
	EXPECT_EQ(record.m_iFlags, 0);
	EXPECT_TRUE(record.m_bAutoSwitchTo && record.m_bAutoSwitchFrom);
	EXPECT_STREQ(record.m_szAmmo1, "SMG1");
	EXPECT_EQ(record.m_iAmmoType, GetAmmoDef()->Index("SMG1"));
	// Needed beside the comparison above, which would also hold if the type were unknown and both
	// sides were -1.
	EXPECT_GE(record.m_iAmmoType, 0);
	EXPECT_STREQ(record.m_szAmmo2, "");
	// An empty name and -1 go together: ReadAmmo asks the ammunition table only about a name that
	// is not empty.
	EXPECT_EQ(record.m_iAmmo2Type, -1);
	EXPECT_STREQ(record.m_aShootSounds[EMPTY], "Weapon_TestGun.Empty");
	EXPECT_STREQ(record.m_aShootSounds[SINGLE], "Weapon_TestGun.Single");
	EXPECT_STREQ(record.m_aShootSounds[RELOAD], "Weapon_TestGun.Reload");
	EXPECT_STREQ(record.m_aShootSounds[BURST], "");
	EXPECT_FALSE(record.m_bMeleeWeapon || record.m_bShowUsageHint || record.m_bHudLoaded);
	EXPECT_TRUE(record.m_bBuiltRightHanded && record.m_bAllowFlipping);
	for (const void* icon : record.m_pIcons)
		EXPECT_EQ(icon, nullptr) << "only the client's HUD loader fills them";
}

// Weapons in a player's hands and in the world, in-process under the host on the
// network sample: the tests' own gun (shared/gameplay/testdata/scripts/weapon_testgun.txt,
// 30 SMG rounds a clip, ten shots a second) driven through its item frames.
#include <gtest/gtest.h>

#include <string>
#include <vector>

#include "brodel1/convar/convar.h"
#include "brodel1/keyvalues/kv_test_util.h"
#include "platform/engine/engine_server.h"
#include "platform/engine/globalvars.h"
#include "platform/engine/server_game_entities.h"
#include "platform/host/host_services.h"
#include "platform/host/qvhost.h"
#include "platform/testing/qv_testing.h"
#include "server/ai/ai_default_ids.h"
#include "server/animation/basecombatweapon.h"
#include "server/animation/combat_test_util.h"
#include "server/animation/relationships.h"
#include "server/entity/entitylist.h"
#include "shared/entity/entity_consts.h"
#include "server/entity/sendprop.h"
#include "server/entry/clients_test_util.h"
#include "server/entry/createentity.h"
#include "server/entry/engine_interfaces.h"
#include "server/entry/entityfactory.h"
#include "server/entry/server_game.h"
#include "server/entry/util.h"
#include "server/player/player.h"
#include "server/weapons/baseviewmodel.h"
#include "server/weapons/game_weapon_manager.h"
#include "server/weapons/weapon_list.h"
#include "shared/gameplay/weapon_parse_test_util.h"
#include "server/weapons/weapon_testgun_test_util.h"
#include "shared/gameplay/ammodef.h"
#include "shared/entry/usercmd.h"

namespace
{
using CTestGun = CWeaponTestGun;
// A weapon whose script names an ammunition the table lacks, and one with no script at all.
QV_ENTITY_FACTORY(weapon_badammo, CWeaponTestGun);
QV_ENTITY_FACTORY(weapon_missing, CWeaponTestGun);

// Gives each test a connected player and helpers that put a gun into an exact state. The tests
// write times and clips directly and call the gun's frame functions themselves, so most checks
// need no waiting.
class WeaponsTest : public ClientsLevelTest
{
protected:
	void SetUp() override
	{
		ClientsLevelTest::SetUp();
		// Past the level's first moment, so "before now" means something.
		RunTicks(10);
		player = Connect(1);
		ASSERT_NE(player, nullptr);
		smg = GetAmmoDef()->Index("SMG1");
	}

	// Level time moves with the ticks, so the tests can compare a time set inside a call with
	// Now() read after it.
	float Now() const { return g_engineGlobals->curtime; }

	CTestGun* Spawn(const char* className = "weapon_testgun", const Vector& origin = Vector(0, 0, 64))
	{
		// The class must be one whose entity is a CTestGun, since the cast's result is used at
		// once. The origin is set before spawning, so the gun comes into the world in its place.
		CTestGun* gun = dynamic_cast<CTestGun*>(CreateEntityByName(className));
		gun->SetAbsOrigin(origin);
		DispatchSpawn(gun);
		return gun;
	}

	// The gun in the player's hands, drawn and ready to fire now.
	CTestGun* Held(int reserve = 0)
	{
		// GiveNamedItem returns null for a class the player already carries, so a test that calls
		// this twice has to remove the first gun in between.
		CTestGun* gun = dynamic_cast<CTestGun*>(player->GiveNamedItem("weapon_testgun"));
		EXPECT_EQ(player->GetActiveWeapon(), gun);
		// Set after the gift, so the reserve is exact whatever the gift added.
		player->SetAmmoCount(reserve, smg);
		// Drawing a gun puts its attacks off; clearing the gun's two waits and the player's own
		// lets the next frame fire.
		gun->m_flNextPrimaryAttack = gun->m_flNextSecondaryAttack = Now();
		player->m_flNextAttack = Now();
		return gun;
	}

	// One item frame with these buttons held (and pressed this command when fresh).
	void Frame(CBaseCombatWeapon* gun, int buttons, bool fresh = false)
	{
		// Runs the gun's frame without moving the clock, so two calls in a row happen at the same
		// moment. Leaving fresh false means that the button was already down before this command.
		player->m_nButtons = buttons;
		player->m_afButtonPressed = fresh ? buttons : 0;
		gun->ItemPostFrame();
	}

	CBasePlayer* player = nullptr;
	int smg = -1;
};

// Under a running server: the ammunition table takes its limits from the game's variables.
TEST_F(WeaponsTest, ScriptReadsTheRecordAndCutsLongTexts)
{
	// The rows show the defaults: a missing default_clip takes the clip size, a missing clip_size
	// is -1, and an ammunition of None is stored as an empty name.
	struct Row
	{
		const char* text;
		int clip1, defaultClip1;
		const char* ammo;
	} rows[] = {
		{"WeaponData { clip_size -1 default_clip 20 primary_ammo Pistol }", -1, 20, "Pistol"},
		{"WeaponData { clip_size 30 primary_ammo None }", 30, 30, ""},
		{"WeaponData { }", -1, -1, ""},
	};
	for (const Row& row : rows)
	{
		FileWeaponInfo_t record;
		ASSERT_TRUE(ReadWeaponDataFromText("weapon_x", row.text, &record)) << row.text;
		EXPECT_EQ(record.m_iMaxClip1, row.clip1) << row.text;
		EXPECT_EQ(record.m_iDefaultClip1, row.defaultClip1) << row.text;
		EXPECT_STREQ(record.m_szAmmo1, row.ammo) << row.text;
	}
	FileWeaponInfo_t record;
	const std::string longName(500, 'm');
	ASSERT_TRUE(ReadWeaponDataFromText("weapon_x", ("WeaponData { viewmodel " + longName + " }").c_str(), &record));
	// The 500 letters are cut to one less than the buffer, which leaves room for the terminating
	// zero.
	EXPECT_EQ(std::string(record.m_szViewModel), longName.substr(0, MAX_WEAPON_STRING - 1));
	// The root block's own name is not examined.
	ASSERT_TRUE(ReadWeaponDataFromText("weapon_x", "NotWeapons { clip_size 3 }", &record));
	EXPECT_EQ(record.m_iMaxClip1, 3);
}

TEST(WeaponScript, ARecordStaysWhereItIsWhileTheDatabaseGrows)
{
	// A view model tells a new model from the one it shows by the address of its name text.
	CMemoryFileSystem files;
	// Forty records are enough to make a growing container move its contents if it stored them in
	// one block, which is what this test would notice.
	for (int i = 0; i < 40; ++i)
		files.Add("scripts/weapon_grows_" + std::to_string(i) + ".txt",
				  "WeaponData { viewmodel models/weapons/v_grows" + std::to_string(i) + ".mdl }");
	WEAPON_FILE_INFO_HANDLE first = GetInvalidWeaponInfoHandle();
	ASSERT_TRUE(ReadWeaponScript(&files, "weapon_grows_0", &first, nullptr));
	// The pointer itself is kept, not a copy of the text, because the address is what must survive
	// the later reads.
	const char* shown = GetWeaponInfoFromHandle(first)->m_szViewModel;
	for (int i = 1; i < 40; ++i)
	{
		WEAPON_FILE_INFO_HANDLE handle = GetInvalidWeaponInfoHandle();
		ASSERT_TRUE(ReadWeaponScript(&files, ("weapon_grows_" + std::to_string(i)).c_str(), &handle, nullptr));
	}
	// Compares addresses; the text is compared separately below, since an unchanged address alone
	// would not show that the record was left intact.
	EXPECT_EQ(GetWeaponInfoFromHandle(first)->m_szViewModel, shown);
	EXPECT_STREQ(GetWeaponInfoFromHandle(first)->m_szViewModel, "models/weapons/v_grows0.mdl");
}

TEST_F(WeaponsTest, SpawnReadsTheScriptOrSaysWhy)
{
	// The capture has to stand before the spawns, as the messages are written while the scripts
	// are read.
	qv::LogCapture log;
	CTestGun* gun = Spawn();
	EXPECT_EQ(gun->m_iClip1, 30);
	EXPECT_EQ(gun->GetPrimaryAmmoType(), smg);
	EXPECT_STREQ(gun->GetPrintName(), "Test Gun");
	EXPECT_STREQ(gun->GetShootSound(SINGLE), "Weapon_TestGun.Single");
	// A sound the script does not give is an empty string and not null, so callers can compare it
	// without a check.
	EXPECT_STREQ(gun->GetShootSound(BURST), "");
	EXPECT_EQ(gun->GetSlot(), 2);

	CTestGun* missing = Spawn("weapon_missing");
	EXPECT_TRUE(log.Contains("Error reading weapon data file for: weapon_missing\n")) << log.Text();
	EXPECT_EQ(missing->GetPrimaryAmmoType(), -1);
	EXPECT_EQ(missing->GetMaxClip1(), 0) << "the record as it stood before parsing answers";

	CTestGun* bad = Spawn("weapon_badammo");
	EXPECT_TRUE(log.Contains("ERROR: Weapon (weapon_badammo) using undefined primary ammo type (Plasma)\n"));
	EXPECT_EQ(bad->GetPrimaryAmmoType(), -1);
	// No clip: the default load is kept apart until someone takes the weapon.
	EXPECT_EQ(bad->m_iClip1, -1);
	EXPECT_EQ(bad->m_iPrimaryAmmoCount, 20);
}

TEST_F(WeaponsTest, WorldLifeDropLockAndDissolving)
{
	CTestGun* gun = Held(0);
	const int given = gun->entindex();
	// Dropping takes the touch function away and sets a think one second ahead.
	player->Weapon_Drop(gun, nullptr, nullptr);
	EXPECT_EQ(gun->GetOwner(), nullptr);
	EXPECT_TRUE(gun->IsRemoveable());
	EXPECT_EQ(gun->m_pfnTouch, nullptr) << "the dropper cannot take it straight back";
	EXPECT_NEAR(gun->GetNextThink(), Now() + 1.0f, 0.02f);
	// Puts the pickup touch back by hand instead of waiting for that second, then brings the gun
	// to the player.
	gun->SetPickupTouch();
	gun->SetAbsOrigin(player->GetAbsOrigin());

	gun->AddFlag(FL_DISSOLVING);
	gun->Touch(player);
	EXPECT_EQ(gun->GetOwner(), nullptr) << "never taken while dissolving";
	gun->RemoveFlag(FL_DISSOLVING);
	// The same touch as before, now without the dissolving flag, so the flag alone made the
	// difference.
	gun->Touch(player);
	EXPECT_EQ(gun->GetOwner(), player);
	// The unchanged index shows that the player took this very entity and not a new one of its
	// class.
	EXPECT_EQ(gun->entindex(), given);

	CTestGun* other = Spawn();
	// The lock holds for everyone but the player given here. Below, the gun itself serves as the
	// other party.
	other->Lock(2.0f, player);
	EXPECT_FALSE(other->IsLocked(player)) << "the locker itself";
	EXPECT_TRUE(other->IsLocked(other));
	// The end of the lock is moved just behind the present, so it lapses without running two
	// seconds of ticks.
	other->m_flUnlockTime = Now() - 0.01f;
	EXPECT_FALSE(other->IsLocked(other));
}

TEST_F(WeaponsTest, TheConstraintIsSavedByThePhysicsSaveSystemAfterTheLocker)
{
	CTestGun* gun = Spawn();
	const datadesc_t* map = gun->GetDataDescMap();
	// Starts at the most derived map and climbs to the base weapon's by name, so the test still
	// works if the test gun gets fields of its own.
	while (map && strcmp(map->dataClassName, "CBaseCombatWeapon") != 0)
		map = map->baseMap;
	ASSERT_NE(map, nullptr);
	int locker = -1, constraint = -1;
	for (int i = 0; i < map->dataNumFields; ++i)
	{
		const fielddesc_t& field = map->dataDesc[i];
		// An entry may have no name, and strcmp must not be given a null pointer.
		if (!field.fieldName)
			continue;
		if (strcmp(field.fieldName, "m_hLocker") == 0)
			locker = i;
		if (strcmp(field.fieldName, "m_pConstraint") == 0)
		{
			constraint = i;
			EXPECT_EQ(field.fieldType, FIELD_CUSTOM);
			EXPECT_TRUE(field.flags & FDESC_SAVE);
			EXPECT_NE(field.pSaveRestoreOps, nullptr);
		}
	}
	ASSERT_GE(locker, 0);
	// The two entries must be neighbours in this order; a field put between them fails here.
	EXPECT_EQ(constraint, locker + 1);
}

TEST_F(WeaponsTest, ThePredictionDescriptionListsTheNetworkedFieldsFirst)
{
	CTestGun* gun = Held(0);
	const datadesc_t* map = gun->GetPredictionDescMap();
	ASSERT_NE(map, nullptr);
	EXPECT_STREQ(map->dataClassName, "CBaseCombatWeapon");
	ASSERT_NE(map->baseMap, nullptr);
	EXPECT_STREQ(map->baseMap->dataClassName, "CBaseEntity");
	std::vector<std::string> names;
	for (int i = 0; i < map->dataNumFields; ++i)
		names.push_back(map->dataDesc[i].fieldName);
	// The order is part of the check. m_flTimeWeaponIdle is expected twice, once among the
	// networked fields and once in the part after them.
	const std::vector<std::string> expected = {
		"m_nNextThinkTick", "m_hOwner", "m_iState", "m_iViewModelIndex", "m_iWorldModelIndex",
		"m_flNextPrimaryAttack", "m_flNextSecondaryAttack", "m_flTimeWeaponIdle", "m_iPrimaryAmmoType",
		"m_iSecondaryAmmoType", "m_iClip1", "m_iClip2", "m_nViewModelIndex", "m_flTimeWeaponIdle", "m_bInReload",
		"m_bFireOnEmpty", "m_flNextEmptySoundTime", "m_Activity", "m_fFireDuration", "m_iszName",
		"m_bFiresUnderwater", "m_fMinRange1", "m_fMinRange2", "m_fMaxRange1", "m_fMaxRange2", "m_bReloadsSingly",
		"m_bRemoveable", "m_iPrimaryAmmoCount", "m_iSecondaryAmmoCount"};
	EXPECT_EQ(names, expected);
	// Each entry reads the field it names.
	gun->m_iClip1 = 7;
	// Entry 10, counted from zero, is m_iClip1 in the list above. A field added before it moves
	// this index.
	const fielddesc_t& clip = map->dataDesc[10];
	// The offset counts from the start of CBaseCombatWeapon, so the gun is converted to that base
	// before its address is taken as bytes.
	EXPECT_EQ(*reinterpret_cast<const int32_t*>(reinterpret_cast<const char*>(static_cast<CBaseCombatWeapon*>(gun)) +
												clip.fieldOffset),
			  7);
}

TEST_F(WeaponsTest, LocalDataReachesTheOwningPlayerAloneWithClipsPlusOne)
{
	CTestGun* gun = Held(0);
	// The test gun's own table holds the base weapon's as its "baseclass".
	const SendProp* local = nullptr;
	// Searches one table at a time and then goes to its baseclass, until the local data is found
	// or the chain ends.
	for (const SendTable* table = gun->GetServerClass()->m_pTable; table && !local;)
	{
		const SendTable* base = nullptr;
		for (int i = 0; i < table->m_nProps; ++i)
		{
			const std::string name = table->m_pProps[i].m_pVarName;
			if (name == "LocalWeaponData")
				local = &table->m_pProps[i];
			else if (name == "baseclass" && !base)
				base = table->m_pProps[i].m_pDataTable;
		}
		table = base;
	}
	ASSERT_NE(local, nullptr);
	CSendProxyRecipients recipients;
	// The proxy is called directly, as when a snapshot is built, and fills in who may receive the
	// table.
	local->m_DataTableProxyFn(local, gun, gun, &recipients, 0);
	// Recipients are numbered from zero and player entities from one, so entity 1 is recipient 0.
	// The next line makes sure that the neighbouring client is left out.
	EXPECT_TRUE(recipients.IsSet(player->entindex() - 1));
	EXPECT_FALSE(recipients.IsSet(player->entindex()));
	player->Weapon_Drop(gun, nullptr, nullptr);
	// A new set is used, because the first one still holds the owner's bit.
	CSendProxyRecipients none;
	local->m_DataTableProxyFn(local, gun, gun, &none, 0);
	EXPECT_FALSE(none.IsSet(player->entindex() - 1));

	// A weapon without a clip has -1, which is sent as 0; a clip of 30 would go out as 31. The
	// value sent is therefore not negative.
	const int32_t noClip = -1;
	PropValue out;
	SendProxy_IntAddOne(nullptr, nullptr, &noClip, &out, 0, 0);
	EXPECT_EQ(out.m_Int, 0);
}

TEST_F(WeaponsTest, HeldAttackFiresOncePerIntervalAndAFreshPressAtOnce)
{
	CTestGun* gun = Held(0);
	Frame(gun, BUTTON_ATTACK, true);
	EXPECT_EQ(gun->m_iClip1, 29);
	EXPECT_NEAR(gun->m_flNextPrimaryAttack, Now() + 0.1f, 0.001f);
	// No time has passed since the first shot, so the refire time is still 0.1 s ahead.
	Frame(gun, BUTTON_ATTACK);
	EXPECT_EQ(gun->m_iClip1, 29) << "held: waits for the refire time";

	// 0.35 s behind: a held button fires the four intervals that passed, limited by
	// the clip; a fresh press starts counting now and fires once.
	struct Row
	{
		int clip;
		bool fresh;
		int shots;
	} rows[] = {{30, false, 4}, {3, false, 3}, {30, true, 1}};
	for (const Row& row : rows)
	{
		gun->m_iClip1 = row.clip;
		// With 0.1 s a shot, those due at -0.35, -0.25, -0.15 and -0.05 are fired and the next
		// falls at +0.05. The rows show the clip cutting this to three and a fresh press cutting
		// it to one.
		gun->m_flNextPrimaryAttack = Now() - 0.35f;
		Frame(gun, BUTTON_ATTACK, row.fresh);
		EXPECT_EQ(gun->m_iClip1, row.clip - row.shots) << row.clip << (row.fresh ? " fresh" : " held");
		// With a clip of three, adding only the shots fired would leave the time at -0.05, still
		// in the past. The intervals have to be counted even where rounds are lacking.
		EXPECT_GT(gun->m_flNextPrimaryAttack, Now()) << "the next attack waits, also when the clip ran short";
	}
}

TEST_F(WeaponsTest, ShotCountEndsWhateverTheRateOrGap)
{
	CTestGun* gun = Held(0);
	// A step far smaller than the spacing of floats leaves a time where it was, so counting shots
	// by stepping would not end by itself. Around 100000 neighbouring floats lie about 0.008
	// apart, and adding 0.001 rounds back to the same value.
	struct Row
	{
		float rate, gap;
		int shots;
	} rows[] = {
		{1.0e-9f, 5.0f, 1},	  // the rate no longer moves the time: one shot
		{0.001f, 100.0f, 30},	  // a long gap: as many as the clip holds
		{0.001f, 100000.0f, 1},  // so long that the rate no longer moves the time
		{0.0f, 10.0f, 1},		  // the base rate
	};
	for (const Row& row : rows)
	{
		gun->m_flFireRate = row.rate;
		gun->m_iClip1 = 30;
		gun->m_flNextPrimaryAttack = Now() - row.gap;
		// Called directly and not through Frame, so no fresh press restarts the count and the
		// whole gap reaches the calculation.
		gun->PrimaryAttack();
		EXPECT_EQ(30 - gun->m_iClip1, row.shots) << row.rate << " " << row.gap;
	}
}

TEST_F(WeaponsTest, UnderWaterAndEmptyClicks)
{
	CTestGun* gun = Held(0);
	// Level 3 is fully submerged, where this gun does not fire. The click costs no round but still
	// sets a wait of 0.2 s.
	player->SetWaterLevel(3);
	Frame(gun, BUTTON_ATTACK, true);
	EXPECT_EQ(gun->m_iClip1, 30) << "it clicks instead";
	EXPECT_NEAR(gun->m_flNextPrimaryAttack, Now() + 0.2f, 0.001f);
	player->SetWaterLevel(0);

	gun->m_iClip1 = 0;
	// The wait from the click under water is cleared, or the empty clip would not be tried in this
	// frame.
	gun->m_flNextPrimaryAttack = Now();
	Frame(gun, BUTTON_ATTACK, true);
	EXPECT_TRUE(gun->m_bFireOnEmpty);
	EXPECT_NEAR(gun->m_flNextEmptySoundTime, Now() + 0.5f, 0.001f);
	const float click = gun->m_flNextEmptySoundTime;
	player->SetAmmoCount(3, smg);
	// Both attack times are put just behind the present so that neither holds the reload back. The
	// clip is still empty, but there are now three rounds to load.
	gun->m_flNextPrimaryAttack = gun->m_flNextSecondaryAttack = Now() - 0.01f;
	Frame(gun, BUTTON_ATTACK);
	EXPECT_FLOAT_EQ(gun->m_flNextEmptySoundTime, click) << "one click per half second";
	EXPECT_TRUE(gun->m_bInReload) << "the second hold reloads";
}

TEST_F(WeaponsTest, ReloadMovesWhatTheClipLacks)
{
	// A clip of 28 lacks two and takes them from the three carried, leaving one. An empty clip
	// wants 30 but gets the ten there are. A full clip or an empty reserve does not start a
	// reload.
	struct Row
	{
		int clip, reserve;
		bool starts;
		int clipAfter, reserveAfter;
	} rows[] = {{28, 3, true, 30, 1}, {28, 0, false, 28, 0}, {30, 5, false, 30, 5}, {0, 10, true, 10, 0}};
	for (const Row& row : rows)
	{
		CTestGun* gun = Held(row.reserve);
		gun->m_iClip1 = row.clip;
		EXPECT_EQ(gun->Reload(), row.starts) << row.clip << "/" << row.reserve;
		if (row.starts)
		{
			EXPECT_NEAR(gun->m_flNextPrimaryAttack, Now() + 1.0f, 0.001f) << "the reload sequence's second";
			// Moving the attack time to the present ends the reload's second at once; CheckReload
			// then moves the rounds.
			gun->m_flNextPrimaryAttack = Now();
			gun->CheckReload();
		}
		EXPECT_FALSE(gun->m_bInReload);
		EXPECT_EQ(gun->m_iClip1, row.clipAfter);
		EXPECT_EQ(player->GetAmmoCount(smg), row.reserveAfter);
		// The gun must leave the player before the next row, since Held cannot give a class that
		// is already carried. The tick lets the removal go through.
		player->RemovePlayerItem(gun);
		UTIL_Remove(gun);
		RunTicks(1);
	}

	// Round by round is for a player's gun; any other finishes its reload whole.
	CTestGun* loose = Spawn();
	loose->m_bReloadsSingly = true;
	loose->m_bInReload = true;
	loose->m_flNextPrimaryAttack = Now();
	loose->CheckReload();
	EXPECT_FALSE(loose->m_bInReload);
	// The whole reload also frees the secondary attack from this moment, although there is no
	// owner to take ammunition from.
	EXPECT_FLOAT_EQ(loose->m_flNextSecondaryAttack, Now());
}

TEST_F(WeaponsTest, HolsterHidesAfterItsSequenceUnlessDrawnAgain)
{
	CTestGun* gun = Held(0);
	CBaseViewModel* viewModel = player->GetViewModel(0);
	ASSERT_NE(viewModel, nullptr);
	EXPECT_EQ(viewModel->GetWeapon(), gun);
	// The first pass lets the holster run its course; the second draws the gun again while it is
	// still being lowered, which must cancel the pending hiding.
	for (bool redeploy : {false, true})
	{
		ASSERT_TRUE(gun->Holster());
		EXPECT_TRUE(gun->IsWeaponVisible()) << "still lowering";
		if (redeploy)
		{
			EXPECT_TRUE(gun->Deploy());
		}
		// Just over half a second, which takes the gun past the end of its holster sequence.
		RunTicks(static_cast<int>(0.55f / g_engineGlobals->interval_per_tick));
		EXPECT_EQ(gun->IsWeaponVisible(), redeploy) << redeploy;
		EXPECT_EQ(viewModel->IsEffectActive(EFFECTF_NODRAW), !redeploy);
		// Draws the gun again, so the second pass starts from a visible one.
		gun->Deploy();
	}

	// Nothing to fire and free to switch away: not drawn.
	gun->m_iClip1 = 0;
	player->SetAmmoCount(0, smg);
	EXPECT_FALSE(gun->Deploy());
}

TEST_F(WeaponsTest, TransitionsPlayFirstAndTheViewModelParityWraps)
{
	CTestGun* gun = Held(0);
	ASSERT_TRUE(gun->SendWeaponAnim(ACT_VM_IDLE));
	EXPECT_EQ(gun->GetActivity(), ACT_VM_IDLE);
	// The model has a sequence leading from idle to lowered, so that one plays first and the
	// activity reads ACT_TRANSITION until it is over.
	ASSERT_TRUE(gun->SendWeaponAnim(ACT_VM_IDLE_LOWERED));
	EXPECT_EQ(gun->GetActivity(), ACT_TRANSITION);
	EXPECT_EQ(gun->GetSequence(), gun->LookupSequence("lower"));
	CBaseViewModel* viewModel = player->GetViewModel(0);
	EXPECT_EQ(viewModel->GetSequence(), gun->LookupSequence("lower"));
	gun->MaintainIdealActivity();
	EXPECT_EQ(gun->GetActivity(), ACT_TRANSITION) << "the lowering has not finished";
	// The end of the sequence is set by hand on the view model. That it is enough shows that the
	// weapon goes by the view model's progress when a player holds it.
	viewModel->SetCycle(1.0f);
	viewModel->m_bSequenceFinished = true;
	gun->MaintainIdealActivity();
	EXPECT_EQ(gun->GetActivity(), ACT_VM_IDLE_LOWERED);
	EXPECT_EQ(gun->GetSequence(), gun->LookupSequence("idle_lowered"));

	// Each play adds one even when the sequence is the same: 6 becomes 7, then 0.
	viewModel->m_nAnimationParity = 6;
	viewModel->PlaySequence(3);
	viewModel->PlaySequence(3);
	EXPECT_EQ(viewModel->AnimationParity(), 0) << "7 wraps to 0";
	const int model = viewModel->GetModelIndex();
	// Giving the model already shown must leave the index as it was.
	viewModel->SetWeaponModel(gun->GetViewModel(), gun);
	EXPECT_EQ(viewModel->GetModelIndex(), model);

	EXPECT_EQ(gun->ActivityOverride(ACT_IDLE, nullptr), ACT_IDLE) << "an empty table leaves it";
}

TEST_F(WeaponsTest, HiddenViewModelsReachNobodyAndSpectatorsInEye)
{
	CBaseViewModel* viewModel = player->GetViewModel(0);
	ASSERT_NE(viewModel, nullptr);
	CBasePlayer* spectator = Connect(2);
	ASSERT_NE(spectator, nullptr);
	// Each check carries the client it asks for, so one view model can be tested for its owner and
	// for a stranger.
	TransmitCheck toOwner, toSpectator;
	toOwner.m_pClientEnt = player->edict();
	toSpectator.m_pClientEnt = spectator->edict();
	EXPECT_EQ(viewModel->ShouldTransmit(&toOwner), FL_EDICT_ALWAYS);
	EXPECT_EQ(viewModel->ShouldTransmit(&toSpectator), FL_EDICT_DONTSEND);
	spectator->StartObserverMode(OBSERVE_IN_EYE);
	spectator->SetObserverTarget(player);
	// The mode is written once more after the target is set, so the check sees an in-eye spectator
	// whatever the two calls before made of it.
	spectator->m_iObserverMode = OBSERVE_IN_EYE;
	EXPECT_EQ(viewModel->ShouldTransmit(&toSpectator), FL_EDICT_ALWAYS);
	// The relay's client looks through the eyes of whom its director watches: nobody here.
	spectator->PlayerData()->relay = true;
	EXPECT_EQ(viewModel->ShouldTransmit(&toSpectator), FL_EDICT_DONTSEND);
	spectator->PlayerData()->relay = false;
	// Hiding is marked on the edict itself, so it holds for all clients; the flag has to go again
	// when the effect is removed.
	viewModel->AddEffects(EFFECTF_NODRAW);
	EXPECT_TRUE(viewModel->edict()->m_fStateFlags & FL_EDICT_DONTSEND) << "not even to its owner";
	viewModel->RemoveEffects(EFFECTF_NODRAW);
	EXPECT_FALSE(viewModel->edict()->m_fStateFlags & FL_EDICT_DONTSEND);
}

TEST_F(WeaponsTest, TheViewModelPredictsItsAnimationAndMarksEveryRestart)
{
	CBaseViewModel* viewModel = player->GetViewModel(0);
	ASSERT_NE(viewModel, nullptr);
	const datadesc_t* map = viewModel->GetPredictionDescMap();
	ASSERT_NE(map, nullptr);
	EXPECT_STREQ(map->dataClassName, "CBaseViewModel");
	std::vector<std::string> names;
	for (int i = 0; i < map->dataNumFields; ++i)
		names.push_back(map->dataDesc[i].fieldName);
	// Both the set of fields and their order are compared, so a field added to the description
	// must be added here in its place.
	EXPECT_EQ(names, (std::vector<std::string>{"m_nModelIndex", "m_nSkin", "m_nBody", "m_nSequence",
											   "m_nViewModelIndex", "m_flPlaybackRate", "m_fEffects",
											   "m_nAnimationParity", "m_hWeapon", "m_flAnimTime", "m_hOwner",
											   "m_flTimeWeaponIdle", "m_Activity", "m_flCycle"}));

	// The same sequence again, from its start: only the parity changes, and the client must hear of it.
	viewModel->PlaySequence(viewModel->GetSequence());
	// The tick separates the two plays. The changed flag is then cleared by hand, so that only the
	// second play can have set it again.
	RunTicks(1);
	viewModel->edict()->m_fStateFlags &= ~FL_EDICT_CHANGED;
	viewModel->PlaySequence(viewModel->GetSequence());
	EXPECT_TRUE(viewModel->edict()->m_fStateFlags & FL_EDICT_CHANGED);
}

TEST_F(WeaponsTest, ViewLagSwaysBehindATurnAndRestartsAfterAJump)
{
	CBaseViewModel* viewModel = player->GetViewModel(0);
	ASSERT_NE(viewModel, nullptr);
	// The frame time is fixed at 0.015 because the catching up depends on it, and the old value is
	// put back at the end for the tests that follow.
	const float frameTime = g_engineGlobals->frametime;
	g_engineGlobals->frametime = 0.015f;
	const QAngle level(0, 0, 0);
	Vector origin(0, 0, 0);
	QAngle angles(0, 0, 0);
	// The last facing is the sway's memory between calls, so each case sets it or builds on what
	// the one before left.
	viewModel->m_vecLastFacing = Vector(1, 0, 0);
	viewModel->ApplyViewLag(origin, angles, level);
	EXPECT_NEAR(origin.Length(), 0.0f, 0.001f) << "facing where it faced: no sway";

	// A small turn: the model trails behind by five times the change of facing.
	angles = QAngle(0, 10, 0);
	origin = Vector(0, 0, 0);
	// Ten degrees move the facing's y from 0 to about 0.17, so the model is drawn towards negative
	// y. The remembered facing goes only part of that way, which is why it must stay below 0.1.
	viewModel->ApplyViewLag(origin, angles, level);
	EXPECT_LT(origin.y, 0.0f);
	EXPECT_GT(viewModel->m_vecLastFacing.y, 0.0f);
	EXPECT_LT(viewModel->m_vecLastFacing.y, 0.1f) << "the facing catches up slowly";

	// Turned right round in one frame: the sway restarts from the new facing.
	viewModel->m_vecLastFacing = Vector(1, 0, 0);
	angles = QAngle(0, 180, 0);
	origin = Vector(0, 0, 0);
	// The facing turns from (1, 0, 0) to (-1, 0, 0). The remembered facing must take the new value
	// at once, where a small turn would only have moved it a little.
	viewModel->ApplyViewLag(origin, angles, level);
	EXPECT_NEAR(viewModel->m_vecLastFacing.x, -1.0f, 0.001f);
	g_engineGlobals->frametime = frameTime;
}

TEST_F(WeaponsTest, WeaponsInBoxSkipsOwnedOnesAndStopsAtCapacity)
{
	std::vector<CTestGun*> lying;
	// The four lie at x from 1000 to 1030, all inside the box searched below.
	for (int i = 0; i < 4; ++i)
		lying.push_back(Spawn("weapon_testgun", Vector(1000.0f + 10.0f * i, 1000, 0)));
	CTestGun* held = Held(0);
	// The held gun is moved into the box too, so that its owner and not its place is the reason it
	// is left out. The gun spawned next has no owner but lies outside.
	held->SetAbsOrigin(Vector(1005, 1000, 0));
	Spawn("weapon_testgun", Vector(3000, 1000, 0));
	CBaseEntity* found[8];
	const Vector mins(900, 900, -100), maxs(1100, 1100, 100);
	EXPECT_EQ(g_WeaponList.WeaponsInBox(found, 8, mins, maxs), 4);
	for (int i = 0; i < 4; ++i)
		EXPECT_EQ(found[i], lying[i]) << "creation order";
	// With room for two the search stops there, though four would fit the box, and so does not
	// write past the caller's array.
	EXPECT_EQ(g_WeaponList.WeaponsInBox(found, 2, mins, maxs), 2);
}

TEST_F(WeaponsTest, TheManagerRemovesSurplusPiecesOutOfSight)
{
	// The player looks along x from the origin, so pieces at positive x are in view and those at
	// negative x are behind it.
	player->SetAbsOrigin(Vector(0, 0, 0));
	player->SnapEyeAngles(QAngle(0, 0, 0));
	std::vector<CTestGun*> pieces;
	// Three ahead of the player, two behind it.
	for (float x : {200.0f, 300.0f, 400.0f, -200.0f, -300.0f})
	{
		CTestGun* gun = Spawn("weapon_testgun", Vector(x, 0, 16));
		// Marks the gun as one that may be removed, as a dropped one is.
		gun->SetRemoveable(true);
		pieces.push_back(gun);
	}
	CBaseEntity* manager = CreateEntityByName("game_weapon_manager");
	manager->KeyValue("weaponname", "weapon_testgun");
	manager->KeyValue("maxpieces", "3");
	DispatchSpawn(manager);
	qv::LogCapture log;
	// Five pieces against a limit of three make two too many. The two behind the player, at
	// indexes 3 and 4, go, and the three in view stay.
	manager->Think();
	for (int i = 0; i < 5; ++i)
		EXPECT_EQ(pieces[i]->IsMarkedForDeletion(), i >= 3) << i;

	CGameWeaponManager* raised = static_cast<CGameWeaponManager*>(manager);
	InputData input;
	// With a limit of ten there is no surplus, whether or not the two marked pieces are still
	// counted.
	input.value.SetInt(10);
	raised->InputSetMaxPieces(input);
	manager->Think();
	for (int i = 0; i < 3; ++i)
		EXPECT_FALSE(pieces[i]->IsMarkedForDeletion());
}

TEST_F(WeaponsTest, NPCRangeFacingAndLineOfFire)
{
	CTestGun* gun = Spawn();
	// The rows test both ends of the range and the facing limit, which includes 0.5 itself but not
	// 0.49. A very large maximum lets the distance of 2000 pass.
	struct Row
	{
		float distance, dot, maxRange;
		int condition;
	} rows[] = {
		{40.0f, 1.0f, 1024.0f, COND_TOO_CLOSE_TO_ATTACK}, {2000.0f, 1.0f, 1024.0f, COND_TOO_FAR_TO_ATTACK},
		{2000.0f, 1.0f, 1.0e9f, COND_CAN_RANGE_ATTACK1},  {500.0f, 0.5f, 1024.0f, COND_CAN_RANGE_ATTACK1},
		{500.0f, 0.49f, 1024.0f, COND_NOT_FACING_ATTACK},
	};
	for (const Row& row : rows)
	{
		gun->m_fMaxRange1 = row.maxRange;
		EXPECT_EQ(gun->WeaponRangeAttack1Condition(row.dot, row.distance), row.condition) << row.distance << " " << row.dot;
	}
	// Distance and facing are good here, so the empty clip alone decides the answer.
	gun->m_iClip1 = 0;
	EXPECT_EQ(gun->WeaponRangeAttack1Condition(1.0f, 500.0f), COND_NO_PRIMARY_AMMO);

	// Someone stands in the line of fire: a hated character does not block it, anyone else does.
	const Vector place(0, 3000, 0);
	// Placed 3000 units to the side, away from the player and the other gun.
	CTestCharacter* shooter = CreateTestCharacter(0, place);
	CTestCharacter* between = CreateTestCharacter(0, place + Vector(100, 0, 0));
	CTestGun* held = Spawn();
	shooter->Weapon_Equip(held);
	// The character needs a solid box, and its place in the spatial partition has to be brought up
	// to date, for the trace to meet it.
	between->SetSolid(SHAPE_BBOX);
	between->CollisionProp()->MarkPartitionHandleDirty();
	UTIL_SetOrigin(between, between->GetAbsOrigin());
	// The muzzle half-way up the characters' 32-unit boxes.
	const Vector gunOffset = shooter->Weapon_ShootPosition() - shooter->GetAbsOrigin();
	const Vector muzzle = place + Vector(0, 0, 16);
	// The condition takes a standing position and adds the owner's weapon offset, so taking the
	// offset off first puts the muzzle exactly at the height of 16.
	const Vector from = muzzle - gunOffset;
	shooter->AddEntityRelationship(between, D_LI, 0);
	// The character stands at 100 units and the target at 300 on the same line, so a liked one
	// blocks the shot. Changing the relationship alone clears it below.
	EXPECT_FALSE(held->WeaponLOSCondition(from, muzzle + Vector(300, 0, 0), true));
	shooter->AddEntityRelationship(between, D_HT, 0);
	EXPECT_TRUE(held->WeaponLOSCondition(from, muzzle + Vector(300, 0, 0), true));
	EXPECT_TRUE(held->WeaponLOSCondition(from, muzzle + Vector(-300, 0, 0), true))
		<< "nothing behind";
}

TEST_F(WeaponsTest, GiveNamedItemCreatesNothingForACarriedClass)
{
	CTestGun* gun = Held(0);
	EXPECT_EQ(player->GetWeapon(0), gun);
	EXPECT_EQ(player->GiveNamedItem("weapon_testgun"), nullptr);
}

TEST_F(WeaponsTest, AShotFlashesTheViewModelsMuzzleAndTheWeapons)
{
	CTestGun* gun = Held(0);
	CBaseViewModel* viewModel = player->GetViewModel(0);
	ASSERT_NE(viewModel, nullptr);
	// The counters are compared with their earlier values, since they may already have moved. They
	// have two bits: a 3 goes on to 0.
	const int viewBefore = viewModel->m_nMuzzleFlashParity;
	const int gunBefore = gun->m_nMuzzleFlashParity;
	Frame(gun, BUTTON_ATTACK, true);
	ASSERT_EQ(gun->m_iClip1, 29);
	EXPECT_EQ(viewModel->m_nMuzzleFlashParity, (viewBefore + 1) & 3) << "what the player sees";
	EXPECT_EQ(gun->m_nMuzzleFlashParity, (gunBefore + 1) & 3) << "what the others see";
}

TEST_F(WeaponsTest, SwapCommandsToggleBetweenTheNamedWeaponAndTheLastOne)
{
	std::vector<std::string>& sent = ClientsTestHost().Engine().m_clientCommands;
	// The host records a client command as the entity index, a colon and the text.
	const std::string cancel = std::to_string(player->entindex()) + ": cancelselect";
	sent.clear();
	Clients().RunClientCommand(1, "phys_swap");
	EXPECT_TRUE(sent.empty()) << "nothing in hand: nothing to swap";

	CTestGun* gun = Held(0);
	CBaseEntity* cannon = player->GiveNamedItem("weapon_physcannon");
	ASSERT_NE(cannon, nullptr);
	// Back to the gun, so that the swaps below start from a weapon neither command names.
	ASSERT_TRUE(player->Weapon_Switch(gun));
	sv_cheats->SetValueInt(1);
	CBaseEntity* bait = player->GiveNamedItem("weapon_bugbait");
	ASSERT_NE(bait, nullptr);
	ASSERT_TRUE(player->Weapon_Switch(gun));
	// A command draws its own weapon, or the last one if its own is already in hand. After bait
	// and then cannon, bug_swap brings the bait back, and a second bug_swap returns to the cannon
	// and not to the gun.
	struct
	{
		const char* command;
		CBaseEntity* active;
	} steps[] = {
		{"phys_swap", cannon}, {"phys_swap", gun}, {"bug_swap", bait}, {"phys_swap", cannon}, {"bug_swap", bait},
		{"bug_swap", cannon},
	};
	for (const auto& step : steps)
	{
		sent.clear();
		Clients().RunClientCommand(1, step.command);
		EXPECT_EQ(player->GetActiveWeapon(), step.active) << step.command;
		// Exactly one command must reach the client for each swap, so sent is cleared at the start
		// of each step.
		ASSERT_EQ(sent.size(), 1u) << step.command;
		EXPECT_EQ(sent[0], cancel);
	}
	sv_cheats->SetValueInt(0);
}

TEST_F(WeaponsTest, APlugInHandsABotAWeapon)
{
	IBotController* bot = player->GetBotController();
	IPlayerInfo* info = player->GetPlayerInfo();
	EXPECT_EQ(info->GetWeaponName(), nullptr);
	bot->SetActiveWeapon("weapon_testgun");
	EXPECT_EQ(player->GetActiveWeapon(), nullptr) << "only a bot is handed weapons";

	// The same player now counts as a bot, so the two calls differ by this flag alone.
	player->AddFlag(FL_FAKECLIENT);
	qv::LogCapture quiet;
	// One name is no class at all, the other is a class but not a weapon. Neither may leave
	// anything in the player's hands or in its first slot.
	for (const char* refused : {"no_such_class", "info_target"})
	{
		bot->SetActiveWeapon(refused);
		EXPECT_EQ(player->GetActiveWeapon(), nullptr) << refused;
		EXPECT_EQ(player->GetWeapon(0), nullptr) << refused;
	}
	bot->SetActiveWeapon("weapon_testgun");
	CBaseCombatWeapon* gun = player->GetActiveWeapon();
	ASSERT_NE(gun, nullptr);
	EXPECT_TRUE(gun->ClassMatches("weapon_testgun"));
	EXPECT_EQ(gun->GetOwner(), player);
	EXPECT_STREQ(info->GetWeaponName(), "weapon_testgun");
	player->RemoveFlag(FL_FAKECLIENT);
}

TEST_F(WeaponsTest, CheatImpulsesNeedCheats)
{
	CBaseEntity* target = CreateEntityByName("weapon_testgun");
	// The target is 64 units along x from the eyes, which is where the player looks once its
	// angles are set to zero.
	target->SetAbsOrigin(player->EyePosition() + Vector(64, 0, 0));
	DispatchSpawn(target);
	player->SnapEyeAngles(QAngle(0, 0, 0));
	// Without cheats comes first, because the second pass marks the target for deletion.
	for (int cheats : {0, 1})
	{
		sv_cheats->SetValueInt(cheats);
		player->m_nImpulse = 203;
		player->ImpulseCommands();
		// The impulse is used up in both cases, so a refused one does not run later when cheats
		// are turned on.
		EXPECT_EQ(player->m_nImpulse, 0);
		EXPECT_EQ(target->IsMarkedForDeletion(), cheats == 1) << cheats;
	}
	sv_cheats->SetValueInt(0);
}
} // namespace

TEST_F(WeaponsTest, WeaponSoundsGoWhereTheScriptSaysAtTheTimeAsked)
{
	CTestGun* gun = Held(30);
	auto& plays = ClientsTestHost().EngineSound().m_plays;
	// A quarter of a second ahead, so a sound played at the present time instead would be noticed.
	const float later = Now() + 0.25f;

	// The reload rattle plays to its holder alone, from him.
	plays.clear();
	gun->WeaponSound(RELOAD, later);
	ASSERT_EQ(plays.size(), 1u);
	EXPECT_EQ(plays[0].entity, player->entindex());
	// The list must hold the holder and nobody else, which an exact comparison shows.
	EXPECT_EQ(plays[0].recipients, std::vector<int>{player->entindex()});
	EXPECT_FLOAT_EQ(plays[0].soundTime, later);

	// A shot plays from the holder to everyone in earshot, at the time asked.
	plays.clear();
	gun->WeaponSound(SINGLE, later);
	ASSERT_EQ(plays.size(), 1u);
	EXPECT_EQ(plays[0].entity, player->entindex());
	EXPECT_EQ(plays[0].soundLevel, 90);
	EXPECT_FLOAT_EQ(plays[0].soundTime, later);

	// Nobody to hear a play-to-owner sound when no player holds the gun; a gun on
	// the floor still sounds its shot from itself.
	CTestGun* loose = Spawn();
	plays.clear();
	loose->WeaponSound(RELOAD, 0.0f);
	EXPECT_TRUE(plays.empty());
	loose->WeaponSound(SINGLE, 0.0f);
	ASSERT_EQ(plays.size(), 1u);
	EXPECT_EQ(plays[0].entity, loose->entindex());
}

TEST_F(WeaponsTest, OnlyAPlayersDrawnViewModelShowsTheWeapon)
{
	CTestGun* gun = Held(0);
	EXPECT_TRUE(gun->IsWeaponVisible());
	// Hides the gun through its own call, without holstering it.
	gun->SetWeaponVisible(false);
	EXPECT_FALSE(gun->IsWeaponVisible());

	CTestCharacter* soldier = CreateTestCharacter(0, Vector(0, 500, 0));
	CTestGun* carried = Spawn();
	// The soldier has equipped the gun just as a player would, so the missing view model is what
	// makes it count as not visible.
	soldier->Weapon_Equip(carried);
	EXPECT_FALSE(carried->IsWeaponVisible()) << "an NPC has no view model to show it";
}

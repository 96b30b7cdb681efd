// The player's data: its network tables as the client reads them, what reaches
// which client, change marks, score and armour, and the client
// data that keeps its HUD up to date; in-process under the host.
#include <gtest/gtest.h>

#include <string>
#include <vector>

#include "platform/engine/dt_send.h"
#include "platform/engine/engine_server.h"
#include "platform/host/host_clients.h"
#include "platform/host/host_gameevents.h"
#include "platform/host/host_savefile.h"
#include "platform/host/qvhost.h"
#include "platform/testing/qv_testing.h"
#include "server/entity/entity_test_util.h"
#include "server/entity/entitylist.h"
#include "server/entity/sendprop.h"
#include "server/entry/clients_test_util.h"
#include "server/animation/basecombatweapon.h"
#include "server/entry/createentity.h"
#include "server/player/player.h"
#include "server/weapons/baseviewmodel.h"
#include "shared/entity/entity_consts.h"

namespace
{
// Gives the first property with this name, or null. A null table is allowed and simply finds
// nothing, and properties without a name are passed over before the comparison.
const SendProp* FindProp(const SendTable* table, const char* name)
{
	for (int i = 0; table && i < table->GetNumProps(); ++i)
	{
		if (table->GetProp(i)->GetName() && std::string(table->GetProp(i)->GetName()) == name)
			return table->GetProp(i);
	}
	return nullptr;
}

// Steps from a table into the one nested under the given property. A missing property gives null,
// which FindProp accepts, so a lookup through several levels ends in null instead of a crash.
const SendTable* SubTable(const SendTable* table, const char* name)
{
	const SendProp* prop = FindProp(table, name);
	return prop ? prop->GetDataTable() : nullptr;
}

// The expected shape of one property. The table field is a short key, "pl", "base", "local" or
// "data", that the test turns into one of the four tables it has walked to.
struct PropShape
{
	const char* table;
	const char* name;
	int bits;
	int flags;
};

TEST(PlayerTables, PropertiesKeepTheirNamesBitsAndFlags)
{
	const ServerClass* serverClass = FindServerClass("CBasePlayer");
	ASSERT_NE(serverClass, nullptr);
	const SendTable* base = serverClass->m_pTable;
	ASSERT_STREQ(base->GetName(), "DT_BasePlayer");
	const SendTable* local = SubTable(base, "localdata");
	ASSERT_NE(local, nullptr);
	EXPECT_STREQ(local->GetName(), "DT_LocalPlayerExclusive");
	const SendTable* localData = SubTable(local, "m_Local");
	ASSERT_NE(localData, nullptr);
	EXPECT_STREQ(localData->GetName(), "DT_Local");
	const SendTable* state = SubTable(base, "pl");
	ASSERT_NE(state, nullptr);
	EXPECT_STREQ(state->GetName(), "DT_PlayerState");
	EXPECT_STREQ(SubTable(base, "baseclass")->GetName(), "DT_BaseCombatCharacter");

	// Bits and sign together decide what a client can receive. Health has 10 bits with a sign, so
	// whole numbers from -512 to 511 fit, while the 11 unsigned bits of m_iHideHUD hold 0 to 2047.
	// Changing a width or a flag changes how the data is packed, so the server's table and this
	// list must be changed knowingly.
	const PropShape shapes[] = {
		{"pl", "deadflag", 1, PROPF_UNSIGNED},
		{"base", "m_MoveType", 4, PROPF_UNSIGNED},
		{"base", "m_iHealth", 10, 0},
		{"base", "m_lifeState", 3, PROPF_UNSIGNED},
		{"base", "m_flMaxspeed", 12, PROPF_ROUNDDOWN},
		{"base", "m_fFlags", 9, PROPF_UNSIGNED | PROPF_CHANGES_OFTEN},
		{"base", "m_iObserverMode", 3, PROPF_UNSIGNED},
		{"base", "m_hObserverTarget", 21, PROPF_UNSIGNED | 0x4}, // the builder's field-size quirk
		{"local", "m_hGroundEntity", 21, PROPF_UNSIGNED | PROPF_CHANGES_OFTEN},
		{"local", "m_vecViewOffset[2]", 10, PROPF_CHANGES_OFTEN},
		{"local", "m_flFriction", 8, PROPF_ROUNDDOWN},
		{"local", "m_fOnTarget", 2, PROPF_UNSIGNED},
		{"local", "m_nTickBase", 32, PROPF_CHANGES_OFTEN},
		{"local", "m_vecVelocity[2]", 16, PROPF_CHANGES_OFTEN},
		{"local", "m_vecBaseVelocity", 20, 0},
		{"local", "m_nWaterLevel", 2, PROPF_UNSIGNED},
		{"data", "m_iHideHUD", 11, PROPF_UNSIGNED},
		{"data", "m_iFOV", 9, 0},
		{"data", "m_flDucktime", 12, PROPF_ROUNDDOWN | PROPF_CHANGES_OFTEN},
		{"data", "m_flFallVelocity", 17, PROPF_CHANGES_OFTEN},
		{"data", "m_flStepSize", 16, PROPF_ROUNDUP},
		{"data", "m_skybox3d.scale", 12, 0},
		{"data", "m_skybox3d.area", 8, PROPF_UNSIGNED},
		{"data", "m_skybox3d.fog.colorPrimary", 32, PROPF_UNSIGNED},
		{"data", "m_audio.soundscapeIndex", 17, 0},
		{"data", "m_audio.localBits", 8, PROPF_UNSIGNED},
		{"data", "m_audio.ent", 21, PROPF_UNSIGNED | 0x4},
	};
	for (const PropShape& s : shapes)
	{
		const std::string table = s.table;
		// Any key other than the first three falls through to the innermost table, so a new row
		// must spell its key exactly.
		const SendTable* in = table == "pl" ? state : table == "base" ? base : table == "local" ? local : localData;
		const SendProp* prop = FindProp(in, s.name);
		ASSERT_NE(prop, nullptr) << s.name;
		EXPECT_EQ(prop->m_nBits, s.bits) << s.name;
		// This one flag is masked out before comparing, so a property may have it or not. All the
		// other flags must match exactly.
		EXPECT_EQ(prop->m_Flags & ~PROPF_PROXY_ALWAYS_YES, s.flags) << s.name;
	}
	// Neither the far clip of the sky's fog nor the saved-only fields travel.
	for (const char* unsent : {"m_skybox3d.fog.farz", "m_vecOverViewpoint", "m_nStepside", "m_nOldButtons",
							   "m_bSlowMovement"})
		EXPECT_EQ(FindProp(localData, unsent), nullptr) << unsent;
	// The ordinary fog does send its far clip. The name is therefore absent above only for the
	// sky's fog, and the lookup itself is shown to work.
	EXPECT_NE(FindProp(localData, "m_fog.farz"), nullptr);
}

class PlayerDataTest : public ClientsLevelTest
{
};

TEST_F(PlayerDataTest, LocalDataReachesOnlyItsOwnClientAndFlagsTravelCropped)
{
	CBasePlayer* one = Connect(1, "One");
	CBasePlayer* two = Connect(2, "Two");
	ASSERT_TRUE(one && two);
	one->AddFlag(FL_GODMODE); // 0x4000: above the nine bits a client is sent
	// Values reach the clients with the ticks, so the test must run some before it reads what
	// either client has been given.
	RunTicks(2);
	// Both clients are asked about the same entity, player One. An empty string means that the
	// client holds no value for that path.
	const int index = one->entindex();
	EXPECT_NE(Clients().Value(1, index, "localdata.m_nTickBase"), "");
	EXPECT_NE(Clients().Value(1, index, "localdata.m_Local.m_skybox3d.area"), "");
	for (const char* path : {"localdata.m_nTickBase", "localdata.m_vecViewOffset[2]", "localdata.m_iAmmo.000",
							 "localdata.m_Local.m_iFOV"})
		EXPECT_EQ(Clients().Value(2, index, path), "") << "another client never gets " << path;
	// Without this check the empty answers above could also mean that the second client does not
	// know the player at all.
	EXPECT_NE(Clients().Value(2, index, "m_iHealth"), "") << "the shared part does reach it";
	const int flags = std::stoi(Clients().Value(1, index, "m_fFlags"));
	// 0x1FF is the lowest nine bits, the width of m_fFlags in the table. God mode at 0x4000 is bit
	// 14, so it is set on the server and missing on the client.
	EXPECT_EQ(flags, one->GetFlags() & 0x1FF);
	EXPECT_EQ(flags & FL_GODMODE, 0);
}

TEST_F(PlayerDataTest, ASameValueMarksTheNetworkStateOnce)
{
	CBasePlayer* player = Connect(1);
	ASSERT_NE(player, nullptr);
	EdictSlot* edict = player->edict();
	auto changed = [edict] { return (edict->m_fStateFlags & FL_EDICT_CHANGED) != 0; };
	// Connecting may already have marked the edict. The bit is cleared before each step, so that a
	// set bit can come only from the call that follows.
	edict->m_fStateFlags &= ~FL_EDICT_CHANGED;
	player->SetMaxSpeed(player->MaxSpeed() + 10.0f);
	EXPECT_TRUE(changed());
	edict->m_fStateFlags &= ~FL_EDICT_CHANGED;
	// Writing the value that is already there must not mark the player, otherwise unchanged data
	// would be considered for sending again.
	player->SetMaxSpeed(player->MaxSpeed());
	EXPECT_FALSE(changed()) << "the same value again";
	// The local data is a struct inside the player and has no edict of its own. A change in it
	// therefore has to mark the player's edict.
	player->SetLocal(player->m_Local.m_iHideHUD, player->m_Local.m_iHideHUD | 0x4);
	EXPECT_TRUE(changed()) << "a local-data change marks the player";
	edict->m_fStateFlags &= ~FL_EDICT_CHANGED;
	player->SetLocal(player->m_Local.m_iHideHUD, player->m_Local.m_iHideHUD);
	EXPECT_FALSE(changed());
}

TEST_F(PlayerDataTest, ScoreAndArmour)
{
	CBasePlayer* player = Connect(1);
	ASSERT_NE(player, nullptr);
	struct Points
	{
		int frags, score;
		bool allowNegative;
		int expected;
	};
	// When negatives are not allowed, 3 - 5 stops at 0, but a score already at -2 stays at -2 and
	// is not lifted to 0. When they are allowed, the same losses give -2 and -7. A gain is added
	// plainly: 1 + 4 = 5.
	const Points points[] = {{3, -5, false, 0}, {-2, -5, false, -2}, {3, -5, true, -2}, {-2, -5, true, -7},
							 {1, 4, false, 5}};
	for (const Points& p : points)
	{
		player->ResetFragCount();
		player->IncrementFragCount(p.frags);
		player->AddPoints(p.score, p.allowNegative);
		EXPECT_EQ(player->FragCount(), p.expected) << p.frags << " " << p.score;
		// The score is kept in two places, and both must change together.
		EXPECT_EQ(player->pl.frags, p.expected) << "the engine's copy follows";
	}
	player->SetArmorValue(80);
	// 80 + 30 would be 110 and is cut to the maximum of 100. Further down the maximum is 0, which
	// means no limit, so the full 110 stays.
	player->IncrementArmorValue(30, 100);
	EXPECT_EQ(player->ArmorValue(), 100);
	player->SetArmorValue(80);
	player->IncrementArmorValue(30, 0);
	EXPECT_EQ(player->ArmorValue(), 110) << "no maximum";
}

TEST_F(PlayerDataTest, TrainAndBatteryDisplaysAreSentOnlyWhenNew)
{
	CBasePlayer* player = Connect(1);
	ASSERT_NE(player, nullptr);
	// Collects the contents of the messages with this name in the order they were sent. The record
	// keeps growing until it is cleared, so the sizes checked below are totals.
	auto sent = [this](const char* name)
	{
		std::vector<std::vector<uint8_t>> found;
		for (const HostUserMessage& m : Clients().Messages())
		{
			if (m.name == name)
				found.push_back(m.bytes);
		}
		return found;
	};
	player->UpdateClientData(); // the spawn's HUD reset and display
	Clients().Messages().clear();
	// 0x3F has neither of the two highest bits, so nothing is sent. 0xC4 is 0xC0 plus 0x04: the
	// high bits mark the state as new, and only the 0x04 goes out, as one byte.
	player->m_iTrain = 0x3F;
	player->SendTrainState();
	EXPECT_TRUE(sent("Train").empty());
	player->m_iTrain = 0xC4;
	player->SendTrainState();
	ASSERT_EQ(sent("Train").size(), 1u);
	EXPECT_EQ(sent("Train")[0], std::vector<uint8_t>{0x04});
	// The mark is removed after sending, so calling again without a new state would send nothing.
	EXPECT_EQ(player->m_iTrain, 0x04);

	player->UpdateClientData();
	EXPECT_TRUE(sent("Battery").empty()) << "armour unchanged since the last update";
	player->ForceFullClientUpdate();
	EXPECT_EQ(sent("Battery").size(), 1u);
	EXPECT_EQ(sent("ResetHUD").size(), 1u);
	// The total is still one: the forced update has brought the client up to date, and an ordinary
	// update after it adds no second message.
	player->UpdateClientData();
	EXPECT_EQ(sent("Battery").size(), 1u);
}
} // namespace

namespace
{
TEST_F(PlayerDataTest, ASavedPlayerComesBackWithItsState)
{
	CBasePlayer* player = Connect(1);
	ASSERT_NE(player, nullptr);
	player->IncrementFragCount(7);
	player->SetArmorValue(42);
	player->SetDefaultFOV(80);
	player->m_Local.m_iHideHUD = 0x4;
	player->m_Local.m_audio.soundscapeIndex = 3;
	// The roll of 30 is there to be lost. Pitch and yaw alone would not show that the restore
	// treats it differently.
	player->pl.v_angle = QAngle(10, 20, 30);
	player->SetAnimationExtension("pistol");
	player->m_rgSuitPlayList[2] = 9;
	player->m_flLaggedMovementValue = 0.5f;
	player->AddFlag(FL_DUCKING);
	// The height is noted before saving, so that the restored player can be checked against it for
	// having sunk into the floor.
	const Vector floor = player->GetAbsOrigin();
	HostSaveFile save;
	ASSERT_TRUE(ClientsTestHost().CaptureSave(save)) << ClientsTestHost().LastError();
	{
		qv::LogCapture quiet;
		ASSERT_TRUE(ClientsTestHost().LoadGameFrom(WriteHostSaveFile(save), "player")) << ClientsTestHost().LastError();
	}
	// The load puts new entities in place of the old ones, so the state must be read through a
	// pointer fetched afterwards and not through player.
	CBasePlayer* back = ToBasePlayer(CBaseEntity::FromEdictIndex(1));
	ASSERT_NE(back, nullptr);
	EXPECT_EQ(back->FragCount(), 7);
	EXPECT_EQ(back->ArmorValue(), 42);
	EXPECT_EQ(back->m_Local.m_iDefaultFOV, 80);
	EXPECT_EQ(back->m_Local.m_iHideHUD, 0x4);
	EXPECT_EQ(back->m_Local.m_audio.soundscapeIndex, 3);
	EXPECT_STREQ(back->m_szAnimExtension, "pistol");
	EXPECT_EQ(back->m_rgSuitPlayList[2], 9);
	EXPECT_FLOAT_EQ(back->m_flLaggedMovementValue, 0.5f);
	// The view loses its roll; a crouched player comes back crouched, out of the floor.
	EXPECT_FLOAT_EQ(back->pl.v_angle.x, 10.0f);
	EXPECT_FLOAT_EQ(back->pl.v_angle.z, 0.0f);
	EXPECT_FLOAT_EQ(back->GetLocalAngles().z, 0.0f);
	// Only the ducking flag was set before the save. The finished crouch in the local data has to
	// be worked out from it during the restore.
	EXPECT_TRUE(back->m_Local.m_bDucked);
	EXPECT_GE(back->GetAbsOrigin().z, floor.z);
	// The client's arrival ends the restore: activated with the level, the player is the one the
	// entity list's player list holds.
	EXPECT_EQ(Connect(1), back);
	// A single entry shows that the returning client took over the restored player and that it was
	// not listed twice.
	ASSERT_EQ(gEntList.PlayerList_Count(), 1);
	EXPECT_EQ(gEntList.PlayerList_Get(0), back);
}

// The client learns from the weapons' own state which one is in the player's hands, and draws the view
// model merged onto the player's bones.
TEST_F(PlayerDataTest, CarriedWeaponsAndTheViewModelTellTheClientWhatToDraw)
{
	CBasePlayer* player = Connect(1);
	ASSERT_NE(player, nullptr);
	CBaseCombatWeapon* gun = dynamic_cast<CBaseCombatWeapon*>(player->GiveNamedItem("weapon_testgun"));
	CBaseCombatWeapon* bar = dynamic_cast<CBaseCombatWeapon*>(player->GiveNamedItem("weapon_crowbar"));
	ASSERT_TRUE(gun && bar);
	// Which of the two weapons ends up in hand after the gifts is left open. The test takes
	// whichever it is and calls the other one carried.
	CBaseCombatWeapon* inHand = player->GetActiveWeapon();
	ASSERT_TRUE(inHand == gun || inHand == bar);
	CBaseCombatWeapon* carried = inHand == gun ? bar : gun;
	RunTicks(3);
	EXPECT_EQ(Clients().Value(1, inHand->entindex(), "m_iState"), "2") << "active";
	EXPECT_EQ(Clients().Value(1, carried->entindex(), "m_iState"), "1") << "carried";
	// The switch must change both weapons: the new one goes from "1" to "2" and the old one back
	// from "2" to "1". If the old one kept its "2", the client would see two active weapons.
	ASSERT_TRUE(player->Weapon_Switch(carried));
	RunTicks(3);
	EXPECT_EQ(Clients().Value(1, inHand->entindex(), "m_iState"), "1");
	EXPECT_EQ(Clients().Value(1, carried->entindex(), "m_iState"), "2");

	CBaseEntity* viewModel = player->GetViewModel(0);
	ASSERT_NE(viewModel, nullptr);
	// Bone merging follows the skeleton of the move parent, so the flag checked next is of use
	// only while the player is the parent.
	EXPECT_EQ(viewModel->GetMoveParent(), player);
	EXPECT_TRUE(viewModel->GetEffects() & EFFECTF_BONEMERGE);
	// The flag is read again from the client's side, since a value set on the server alone would
	// not change what is drawn.
	const std::string effects = Clients().Value(1, viewModel->entindex(), "m_fEffects");
	ASSERT_FALSE(effects.empty());
	EXPECT_TRUE(std::stoi(effects) & EFFECTF_BONEMERGE) << effects;
}
} // namespace

namespace
{
// Remembers the user ids of the spawns it hears of.
struct SpawnListener : IGameEventListener2
{
	void FireGameEvent(IGameEvent* event) override { userIds.push_back(event->GetInt("userid")); }
	std::vector<int> userIds;
};

TEST_F(PlayerDataTest, SpawnAnnouncesThePlayerAndResetsItsHud)
{
	SpawnListener spawns;
	// The spawn event is fired during Connect, so the listener has to be in place before it.
	ClientsTestHost().GameEvents().AddListener(&spawns, "player_spawn", true);
	CBasePlayer* player = Connect(1);
	// The listener lives on this function's stack. It is removed before the ASSERT, which can
	// leave the function early, so that the event system never keeps a pointer to a dead object.
	ClientsTestHost().GameEvents().RemoveListener(&spawns);
	ASSERT_NE(player, nullptr);
	EXPECT_EQ(spawns.userIds, std::vector<int>{player->GetUserID()});
	// The train display starts out marked as new. This is why the first client update below
	// includes a "Train" message although no train is near.
	EXPECT_EQ(player->m_iTrain, TRAIN_NEW);
	EXPECT_TRUE(player->m_fInitHUD);
	EXPECT_EQ(player->GetMaxHealth(), 100);
	EXPECT_EQ(player->GetFlags() & (FL_CLIENT | FL_AIMTARGET), FL_CLIENT | FL_AIMTARGET);

	player->UpdateClientData();
	std::vector<std::string> names;
	// The whole list is compared, so both the order and the absence of other messages count.
	// "ResetHUD" has to come before "Battery" and "Train", or it would wipe the values they have
	// just set.
	for (const HostUserMessage& m : Clients().Messages())
		names.push_back(m.name);
	// The base game's player first clears the HUD's damage display (its kinds were unknown, -1, at spawn).
	EXPECT_EQ(names, (std::vector<std::string>{"Damage", "ResetHUD", "Battery", "Train"}));
	EXPECT_FALSE(player->m_fInitHUD);
	EXPECT_TRUE(player->m_fGameHUDInitialized);

	// A player locked by a scripted sequence is locked again by its next spawn.
	player->LockPlayerInPlace();
	player->Spawn();
	// The lock count is 1 and not 2, although the player was locked before the spawn and again by
	// it. One call to UnlockPlayer is therefore enough to free the player and give back the
	// walking move type.
	EXPECT_EQ(player->m_iPlayerLocked, 1);
	EXPECT_TRUE(player->GetFlags() & FL_FROZEN);
	EXPECT_EQ(player->GetMoveType(), MOVETYPE_NONE);
	player->UnlockPlayer();
	EXPECT_FALSE(player->GetFlags() & FL_FROZEN);
	EXPECT_EQ(player->GetMoveType(), MOVETYPE_WALK);
}
} // namespace

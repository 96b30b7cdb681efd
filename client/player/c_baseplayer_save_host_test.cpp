// The player's share of a saved game on the client: the inventory goes into the
// save as its count and texts and comes back in order; what the save brings back
// is not trusted; and a restored player neither fires from the key that loaded
// the game nor counts the ammunition it already had as picked up.
#include <gtest/gtest.h>

#include <cstddef>
#include <cstdint>
#include <cstdio>
#include <string>

#include "client/entry/c_descfield.h"
#include "client/entry/client_host_test_util.h"
#include "client/player/c_baseplayer.h"
#include "client/player/input.h"
#include "platform/engine/iclientnetworkable.h"
#include "platform/host/qvhost.h"
#include "platform/testing/qv_testing.h"
#include "shared/entity/saverecord_test_util.h"
#include "shared/entity/saverestore.h"
#include "shared/entry/usercmd.h"

namespace
{
std::string Name(int i) { return "Item" + std::to_string(i); }
std::string Image(int i) { return "ui/item" + std::to_string(i); }

C_BasePlayer* FreshPlayer()
{
	C_BasePlayer* player = C_BasePlayer::GetLocalPlayer();
	EXPECT_NE(player, nullptr);
	if (player)
		player->Items().Clear();
	return player;
}

// Saves the level's player as the prepare step leaves him, loads the save, and
// gives the player that came back (null when the save or the load failed).
template <class Prepare> C_BasePlayer* SaveAndLoad(const char* saveName, Prepare prepare)
{
	CQvHost& host = ClientTestHost();
	{
		ClientLevel level("gamelayer_bridges");
		EXPECT_TRUE(level.Started());
		host.RunTicks(2);
		C_BasePlayer* player = FreshPlayer();
		if (!player)
			return nullptr;
		prepare(player);
		EXPECT_TRUE(host.SaveGame(saveName)) << host.LastError();
	}
	EXPECT_TRUE(host.LoadGame(saveName)) << host.LastError();
	std::remove(host.SavePath(saveName).c_str());
	return C_BasePlayer::GetLocalPlayer();
}
} // namespace

// 0, 3 and 50 items come back with their names, images, order and immediate flags;
// display names and the world item's flags are not saved and come back empty.
TEST(ClientInventorySave, ComesBackInOrderThroughASavedGame)
{
	for (int count : {0, 3, 50})
	{
		C_BasePlayer* player = SaveAndLoad("client_inventory",
			[count](C_BasePlayer* p)
			{
				for (int i = 0; i < count; ++i)
				{
					if (i == 1)
					{
						// An item picked up in the world, with what only the world item has.
						QVItemRecord world;
						world.qv_Icons = {Image(i), Image(i) + "_c", Name(i), "A shiny thing"};
						world.qv_Immediate = true;
						world.qvShowInMinimap = world.qvEnabled = true;
						world.qvAnimItemPickup = 5;
						p->Items().AddWorldItem(world);
						continue;
					}
					p->AddItem(Name(i).c_str(), Image(i).c_str(), (Image(i) + "_c").c_str(), i % 3 == 0);
				}
				ASSERT_EQ(p->NumItems(), count);
			});
		ASSERT_NE(player, nullptr) << count;
		ASSERT_EQ(player->NumItems(), count);
		for (int i = 0; i < count; ++i)
		{
			const QVItemRecord* item = player->GetItem(i);
			ASSERT_NE(item, nullptr);
			EXPECT_EQ(item->qv_Icons[0], Image(i)) << i;
			EXPECT_EQ(item->qv_Icons[1], Image(i) + "_c") << i;
			EXPECT_EQ(item->Name(), Name(i)) << i;
			EXPECT_EQ(item->qv_Immediate, i == 1 || i % 3 == 0) << i;
			EXPECT_EQ(item->qv_Icons[3], "") << i;
			EXPECT_FALSE(item->qvShowInMinimap || item->qvEnabled) << i;
			EXPECT_EQ(item->qvAnimItemPickup, 0) << i;
			EXPECT_EQ(item->listIndex, i);
		}
		for (int i = count; i < CQVItemList::kMaxItems; ++i)
			EXPECT_EQ(player->Items().SaveText(i), "") << i;
		ClientTestHost().EndLevel();
	}
}

// The saved fields are outside input: a fourth word in other letter case is no
// "true", a text longer than its field is cut at 254 characters, and a count
// outside 0..50 is clamped with a warning.
TEST(ClientInventorySave, WhatTheSaveBringsBackIsNotTrusted)
{
	C_BasePlayer* player = SaveAndLoad("client_inventory_odd",
		[](C_BasePlayer* p)
		{
			p->AddItem("Key", "ui/key", "", true);
			p->AddItem("Memo", "ui/memo", "", true);
			p->Items().SavedTexts()[0] = "ui/key,,Key,True";
			p->Items().SavedTexts()[1] = std::string(300, 'm') + ",ui/memo,Memo,true";
		});
	ASSERT_NE(player, nullptr);
	ASSERT_EQ(player->NumItems(), 2);
	EXPECT_EQ(player->GetItem(0)->Name(), "Key");
	EXPECT_FALSE(player->GetItem(0)->qv_Immediate);
	EXPECT_EQ(player->Items().SaveText(1), std::string(254, 'm'));
	EXPECT_EQ(player->GetItem(1)->qv_Icons[0], std::string(254, 'm'));
	EXPECT_EQ(player->GetItem(1)->Name(), "") << "the rest of a cut text is gone";
	ClientTestHost().EndLevel();

	for (int saved : {-3, 51, 1000})
	{
		qv::LogCapture log;
		player = SaveAndLoad("client_inventory_count",
			[saved](C_BasePlayer* p)
			{
				p->AddItem("Key", "ui/key", "", false);
				p->Items().SavedCount() = saved;
			});
		ASSERT_NE(player, nullptr);
		EXPECT_EQ(player->NumItems(), saved < 0 ? 0 : 50) << saved;
		EXPECT_NE(log.Text().find("saved item count " + std::to_string(saved) + " out of range"), std::string::npos)
			<< log.Text();
		ClientTestHost().EndLevel();
	}
}

// The restore drops the attack keys held while the game loaded (the next command
// fires nothing) and takes the ammunition counts as already seen (no pickups).
TEST(ClientPlayerRestore, TheLoadingKeyFiresNothingAndTheAmmunitionIsNoPickup)
{
	CQvHost& host = ClientTestHost();
	ClientLevel level("gamelayer_bridges");
	ASSERT_TRUE(level.Started());
	host.RunTicks(2);
	C_BasePlayer* player = C_BasePlayer::GetLocalPlayer();
	ASSERT_NE(player, nullptr);
	ASSERT_NE(input, nullptr);
	kbutton* attack = input->FindKey("in_attack");
	kbutton* attack2 = input->FindKey("in_attack2");
	ASSERT_TRUE(attack && attack2);
	attack->state |= 3;
	attack2->state |= 3;
	ASSERT_EQ(input->GetButtonBits(false) & (BUTTON_ATTACK | BUTTON_ATTACK2), BUTTON_ATTACK | BUTTON_ATTACK2);
	player->m_iAmmo[3] += 40;
	player->m_iAmmo[5] += 2;

	player->OnRestore();
	EXPECT_EQ(input->GetButtonBits(true) & (BUTTON_ATTACK | BUTTON_ATTACK2), 0) << "the next command";
	EXPECT_EQ(input->GetButtonBits(true) & (BUTTON_ATTACK | BUTTON_ATTACK2), 0) << "and the keys are up";
	player->OnDataChanged(UPDATE_KIND_CHANGED);
	EXPECT_EQ(player->NumLastAmmoPickups(), 0);
}

// A damaged share: a count of the wrong size is left at 0, and a last text without its
// end stops where its field ends; the field after it is read whole.
TEST(ClientInventorySave, FieldsOfTheWrongShapeAreSkippedAndNeverOverrun)
{
	ClientTestHost();
	struct Odd
	{
		int16_t count = 7;
		char texts[8] = {'a', ',', 'b', ',', 'K', 'e', 'y', 'X'}; // no end
		int32_t after = 0x51525354;
	} odd;
	fielddesc_t fields[] = {
		DescField(FIELD_SHORT, "qvNumItems", static_cast<int>(offsetof(Odd, count)), 1, FDESC_SAVE, 2),
		DescField(FIELD_CHARACTER, "qvInvSaveData", static_cast<int>(offsetof(Odd, texts)), 8, FDESC_SAVE, 8),
		DescField(FIELD_INTEGER, "m_nAfter", static_cast<int>(offsetof(Odd, after)), 1, FDESC_SAVE, 4),
	};
	datadesc_t oddMap = {fields, 3, "C_BasePlayer", nullptr, 0, 0, 0};
	CTestSaveRecord record;
	{
		CSave save(record.Get());
		save.WriteFields("C_BasePlayer", &odd, &oddMap, fields, 3);
	}
	record.RewindForReading();

	C_BasePlayer* player = new C_BasePlayer;
	player->Items().SavedCount() = 3;
	player->Items().SavedTexts()[1] = "left over";
	datadesc_t* map = player->GetDataDescMap();
	{
		CRestore restore(record.Get());
		EXPECT_TRUE(restore.ReadFields("C_BasePlayer", player, map, map->dataDesc, map->dataNumFields));
	}
	EXPECT_EQ(player->Items().SavedCount(), 0) << "two bytes are no count";
	EXPECT_EQ(player->Items().SavedTexts()[0], "a,b,KeyX");
	EXPECT_EQ(player->Items().SavedTexts()[1], "") << "emptied, and nothing read past the field";
	EXPECT_EQ(record->m_nUsed, record->m_nSize) << "the whole record read, the field after included";
	player->Release();
}

// The client player's item list under the host: the server's item messages reach
// the local player (twice-hooked or not), clicks on the game layer's entities
// fire the events the server listens for, and a chosen animation rides in the
// next user command.
#include <gtest/gtest.h>

#include <string>
#include <vector>

#include "brodel1/bitbuf/bitbuf.h"
#include "client/entry/client_host_test_util.h"
#include "client/entry/usermessages.h"
#include "client/game_layer/qv_clickables.h"
#include "client/game_layer/qv_inventorypanel.h"
#include "client/game_layer/qv_uicontroller.h"
#include "client/player/c_baseplayer.h"
#include "client/view/cliententitylist.h"
#include "shared/entity/datadesc.h"
#include "platform/host/host_clients.h"
#include "platform/host/host_gameevents.h"
#include "platform/host/qvhost.h"
#include "shared/entry/usercmd.h"

namespace
{
// The server's player as the client holds it, with an empty item list.
class LocalPlayer
{
public:
	LocalPlayer() : m_player(C_BasePlayer::GetLocalPlayer())
	{
		EXPECT_NE(m_player, nullptr);
		if (m_player)
			m_player->Items().Clear();
	}
	C_BasePlayer* operator->() const { return m_player; }
	C_BasePlayer* Get() const { return m_player; }

private:
	C_BasePlayer* m_player;
};

void Send(const char* name, const std::string& text)
{
	char buffer[1024];
	CBitBufferWriter writer(buffer, sizeof(buffer));
	writer.WriteString(text.c_str());
	CBitBufferReader reader(buffer, writer.GetNumBytesWritten());
	ASSERT_TRUE(usermessages->DispatchUserMessage(usermessages->FindMessageIndex(name), reader));
}

std::vector<std::string>& Fired() { return ClientTestHost().GameEvents().m_firedLog; }

class ClientPlayerItemsTest : public ::testing::Test
{
protected:
	void SetUp() override
	{
		ClientTestHost();
		m_level.reset(new ClientLevel("gamelayer_bridges"));
		Fired().clear();
	}
	void TearDown() override { m_level.reset(); }
	std::unique_ptr<ClientLevel> m_level;
};

TEST_F(ClientPlayerItemsTest, ItemMessagesReachTheLocalPlayerOnceHoweverOftenHooked)
{
	LocalPlayer player;
	ASSERT_NE(player.Get(), nullptr);
	// A second hook of the same handler: the dispatcher runs both.
	usermessages->HookMessage("QVAddItemData", &C_BasePlayer::MsgFunc_QVAddItemData);
	Send("QVAddItemData", "Stapler:ui/stapler:ui/stapler_c");
	std::string shown;
	for (const char16_t* c = GetUIController()->Get()->MessageText(); *c; ++c)
		shown += static_cast<char>(*c);
	EXPECT_NE(shown.find("You picked up the"), std::string::npos) << shown;
	EXPECT_NE(shown.find("Stapler"), std::string::npos) << shown;
	Send("QVAddItemData", "Memo");
	Send("QVReplaceItemData", "memo:SignedMemo:ui/memo");
	Send("QVAddItemData", std::string(300, 'x'));
	ASSERT_EQ(player->NumItems(), 2);
	EXPECT_EQ(player->GetItem(0)->Name(), "Stapler");
	EXPECT_EQ(player->GetItem(1)->Name(), "SignedMemo");
	EXPECT_EQ(player->Items().SaveText(0), "ui/stapler,ui/stapler_c,Stapler,false");
	Send("QVRemoveItemData", "STAPLER");
	ASSERT_EQ(player->NumItems(), 1);
	EXPECT_EQ(player->GetItem(0)->listIndex, 0);

	// A restore rebuilds from the saved fields alone.
	player->Items().SavedCount() = 60;
	player->Items().SavedTexts()[1] = "a,b,Key,true";
	player->OnRestore();
	ASSERT_EQ(player->NumItems(), 50);
	EXPECT_EQ(player->GetItem(1)->Name(), "Key");
	EXPECT_TRUE(player->GetItem(1)->qv_Immediate);
	EXPECT_EQ(player->GetItem(2)->Name(), "");
}

TEST_F(ClientPlayerItemsTest, ClicksFireTheServersEventsWithTheTargetsOwnSpelling)
{
	LocalPlayer player;
	ASSERT_NE(player.Get(), nullptr);
	// The server's item and trigger entities listen for these; the host makes
	// only events somebody hears.
	struct Quiet final : IGameEventListener2
	{
		void FireGameEvent(IGameEvent*) override {}
	} server;
	CHostGameEventManager& events = ClientTestHost().GameEvents();
	for (const char* name : {"QV_item_delete", "QV_item_trigger", "QV_trigger", "QV_Animation"})
		ASSERT_TRUE(events.AddListener(&server, name, true));
	auto place = [](C_BaseEntity* entity, int type)
	{
		EXPECT_TRUE(entity->InitializeAsClientEntity(nullptr, 0));
		entity->cqvType = type;
	};
	CQVItem* mug = new CQVItem;
	place(mug, 1);
	mug->SetIcon(0, "ui/mug");
	mug->SetIcon(2, "Mug");
	mug->SetIcon(3, "a coffee mug");
	player->PickUpItem(mug);
	player->PickUpItem(mug);
	ASSERT_EQ(player->NumItems(), 1);
	EXPECT_EQ(player->GetItem(0)->DisplayName(), "a coffee mug");

	CQVItemTrig* machine = new CQVItemTrig;
	place(machine, 2);
	machine->SetItemName(0, "coffee_machine");
	machine->SetItemName(2, "MUG");
	CQVTrigger* door = new CQVTrigger;
	place(door, 4);
	door->SetTriggerName("office_door");

	EXPECT_FALSE(player->ItemFitsTarget(machine, nullptr));
	EXPECT_FALSE(player->ItemFitsTarget(door, "Mug"));
	EXPECT_TRUE(player->ItemFitsTarget(machine, "mug"));
	EXPECT_FALSE(player->UseItemOn(machine, "Pen"));
	EXPECT_TRUE(player->UseItemOn(machine, "mug"));
	EXPECT_FALSE(player->UseTrigger(machine));
	EXPECT_TRUE(player->UseTrigger(door));
	player->PickUpItem(door);

	CUserCmd cmd;
	player->GameLayerCreateMove(&cmd);
	EXPECT_EQ(cmd.buttons, 0);
	player->SetAnimationEvent(0x1234);
	player->GameLayerCreateMove(&cmd);
	EXPECT_EQ(cmd.buttons, BUTTON_ANIM_EVENT);
	EXPECT_EQ(cmd.auxByte, 0x34);
	CUserCmd next;
	player->GameLayerCreateMove(&next);
	EXPECT_EQ(next.buttons, 0) << "each value rides in one command only";

	EXPECT_EQ(Fired(), (std::vector<std::string>{
						   "QV_item_delete myName=Mug",
						   "QV_item_delete myName=Mug",
						   "QV_item_trigger myName=coffee_machine itemName=MUG",
						   "QV_trigger myName=office_door",
						   "QV_Animation animIndex=4660",
					   }));
	events.RemoveListener(&server);
	mug->Release();
	machine->Release();
	door->Release();
}
TEST_F(ClientPlayerItemsTest, TheHandHoldsANameSoAnItemGoneFromTheListEmptiesIt)
{
	LocalPlayer player;
	ASSERT_NE(player.Get(), nullptr);
	struct Quiet final : IGameEventListener2
	{
		void FireGameEvent(IGameEvent*) override {}
	} server;
	CHostGameEventManager& events = ClientTestHost().GameEvents();
	for (const char* name : {"QV_item_delete", "QV_item_trigger"})
		ASSERT_TRUE(events.AddListener(&server, name, true));
	CQVInventoryPANEX inventory(nullptr);
	CQVItem* mug = new CQVItem;
	ASSERT_TRUE(mug->InitializeAsClientEntity(nullptr, 0));
	mug->cqvType = 1;
	mug->SetIcon(1, "ui/mug_cursor");
	mug->SetIcon(2, "Mug");
	CQVItemTrig* machine = new CQVItemTrig;
	ASSERT_TRUE(machine->InitializeAsClientEntity(nullptr, 0));
	machine->cqvType = 2;
	machine->SetItemName(0, "coffee_machine");
	machine->SetItemName(1, "mug");

	// An empty hand picks the item up; the wheel pages within the list.
	EXPECT_FALSE(inventory.UseHeldItemOn(mug));
	Send("QVAddItemData", "Memo");
	inventory.ScrollNext();
	inventory.ScrollNext();
	EXPECT_EQ(inventory.CurrentItem(), 1);
	inventory.ScrollPrevious();
	inventory.ScrollPrevious();
	EXPECT_EQ(inventory.CurrentItem(), 0);

	// Take out, put back, take out again; only a fitting target uses it.
	inventory.TakeOutOrPutBack();
	EXPECT_STREQ(inventory.GetHeldItemCursor(), "ui/mug_cursor");
	inventory.TakeOutOrPutBack();
	EXPECT_FALSE(inventory.HasHeldItem());
	inventory.TakeOutOrPutBack();
	EXPECT_FALSE(inventory.HeldItemFits(mug));
	EXPECT_TRUE(inventory.HeldItemFits(machine));
	EXPECT_TRUE(inventory.UseHeldItemOn(machine));
	EXPECT_FALSE(inventory.HasHeldItem()) << "a successful use empties the hand";

	// The server takes the held item away: the hand is empty, nothing dangles.
	inventory.TakeOutOrPutBack();
	ASSERT_TRUE(inventory.HasHeldItem());
	Send("QVRemoveItemData", "mug");
	EXPECT_FALSE(inventory.HasHeldItem());
	EXPECT_STREQ(inventory.GetHeldItemCursor(), "");
	inventory.Refresh();
	EXPECT_EQ(inventory.CurrentItem(), 0);
	Send("QVRemoveItemData", "memo");
	inventory.Refresh();
	EXPECT_EQ(inventory.CurrentItem(), 0);
	EXPECT_EQ(Fired(), (std::vector<std::string>{"QV_item_delete myName=Mug",
						   "QV_item_trigger myName=coffee_machine itemName=mug"}));
	events.RemoveListener(&server);
	mug->Release();
	machine->Release();
}
}  // namespace

// The local data the server sends only to the player's own client: its velocity
// and tick base, as the server last sent them.
TEST(ClientPlayerLocalData, TheOwnersClientHoldsTheServersVelocityAndTickBase)
{
	CQvHost& host = ClientTestHost();
	ClientLevel level("movement_demo");
	ASSERT_TRUE(level.Started());
	// Nobody moves in a new game's first 200 ticks; then the demo's first lane, a walk along +x.
	host.SetCommandScript("200 cmd setpos 0 -800 0\n201-260 forward 320 yaw 0\n", "walk.cmds");
	host.RunTicks(260);
	C_BasePlayer* player = C_BasePlayer::GetLocalPlayer();
	ASSERT_NE(player, nullptr);
	// The wire's steps: 4096 units over 20 bits across, 16 bits up.
	const float step[3] = {4096.0f / 1048575.0f, 4096.0f / 1048575.0f, 4096.0f / 65535.0f};
	for (int axis = 0; axis < 3; ++axis)
	{
		const std::string sent =
			host.Clients().Value(1, 1, "localdata.m_vecVelocity[" + std::to_string(axis) + "]");
		ASSERT_FALSE(sent.empty()) << axis;
		EXPECT_NEAR(player->GetLocalVelocity()[axis], std::stof(sent), step[axis]) << axis;
		EXPECT_NEAR(player->GetAbsVelocity()[axis], std::stof(sent), step[axis]) << axis;
	}
	// Without the suit the player walks at 150.
	EXPECT_GT(player->GetLocalVelocity().x, 140.0f) << "the walk was received";
	EXPECT_EQ(player->GetTickBase(), std::stoi(host.Clients().Value(1, 1, "localdata.m_nTickBase")));
	EXPECT_GT(player->GetTickBase(), 0);
}

// What the client estimates the local player's velocity at is the velocity it holds, not a rate
// read off its origin's history, which lags and jumps where the player is set down elsewhere.
TEST(ClientPlayerLocalData, TheLocalPlayersEstimatedVelocityIsItsOwn)
{
	CQvHost& host = ClientTestHost();
	ClientLevel level("movement_demo");
	ASSERT_TRUE(level.Started());
	host.SetCommandScript("200 cmd setpos 0 -800 0\n201-260 forward 320 yaw 0\n", "walk.cmds");
	host.RunTicks(201);
	C_BasePlayer* player = C_BasePlayer::GetLocalPlayer();
	ASSERT_NE(player, nullptr);
	for (int tick = 201; tick < 215; ++tick)
	{
		host.RunTicks(1);
		Vector estimate(-1, -1, -1);
		player->EstimateVelocityFromHistory(estimate);
		EXPECT_EQ(estimate, player->GetAbsVelocity()) << tick;
	}
	EXPECT_GT(player->GetAbsVelocity().x, 10.0f) << "the player sets off";
}

TEST_F(ClientPlayerItemsTest, EachClickableAnswersItsOwnNameAndDescriptionThroughTheEntityBase)
{
	struct Case
	{
		C_BaseEntity* entity;
		const char* name;
		const char* baseDescription;
	};
	C_BaseEntity* npc = new CQVNpc;
	const Case cases[] = {
		{npc, "CQVNpc", nullptr},
		{new CQVGuard, "CQVGuard", "CQVNpc"},
		{new CQVItem, "CQVItem", nullptr},
		{new CQVItemTrig, "CQVItemTrig", nullptr},
		{new CQVTrigger, "CQVTrigger", nullptr},
	};
	for (const Case& c : cases)
	{
		SCOPED_TRACE(c.name);
		ASSERT_TRUE(c.entity->InitializeAsClientEntity(nullptr, 0));
		EXPECT_STREQ(c.entity->GetClassname(), c.name);
		datadesc_t* description = c.entity->GetDataDescMap();
		ASSERT_NE(description, nullptr);
		EXPECT_STREQ(description->dataClassName, c.name);
		ASSERT_NE(description->baseMap, nullptr) << "the chain goes on to the base's";
		if (c.baseDescription)
		{
			EXPECT_STREQ(description->baseMap->dataClassName, c.baseDescription);
		}
		c.entity->Release();
	}
	// The entity base's own answer is unchanged for a class that gives none.
	C_BaseEntity* plain = new C_BaseEntity;
	ASSERT_TRUE(plain->InitializeAsClientEntity(nullptr, 0));
	EXPECT_STREQ(plain->GetClassname(), "C_BaseEntity");
	plain->Release();
}

TEST_F(ClientPlayerItemsTest, ThePlayersLocalEyeAnglesAreItsViewAnglesAnEntitysItsLocalAngles)
{
	LocalPlayer player;
	ASSERT_NE(player.Get(), nullptr);
	player->SetEyeAngles(QAngle(10, 20, 0));
	C_BaseEntity* asEntity = player.Get();
	const QAngle& eye = asEntity->LocalEyeAngles();
	EXPECT_FLOAT_EQ(eye.x, 10);
	EXPECT_FLOAT_EQ(eye.y, 20);

	C_BaseEntity* plain = new C_BaseEntity;
	ASSERT_TRUE(plain->InitializeAsClientEntity(nullptr, 0));
	plain->SetLocalAngles(QAngle(0, 30, 5));
	const QAngle& local = plain->LocalEyeAngles();
	EXPECT_FLOAT_EQ(local.y, 30);
	EXPECT_FLOAT_EQ(local.z, 5);
	plain->Release();
}

// An NPC under the host reaches the client as an NPC, with the moving flag the
// client's avoidance and drawing read.
#include <gtest/gtest.h>

#include "client/entry/client_host_test_util.h"
#include "client/player/c_ai_basenpc.h"
#include "client/view/cliententitylist.h"
#include "platform/host/host_console.h"
#include "platform/host/qvhost.h"

TEST(ClientNPCs, TheWalkerIsSeenMovingWhileItWalksAndStillOnceFrozen)
{
	CQvHost& host = ClientTestHost();
	ClientLevel level("walk_demo");
	ASSERT_TRUE(level.Started());
	C_AI_BaseNPC* walker = nullptr;
	for (int index = 1; index <= g_EntityList.GetHighestServerIndex() && !walker; ++index)
		walker = dynamic_cast<C_AI_BaseNPC*>(g_EntityList.GetBaseEntity(index));
	ASSERT_NE(walker, nullptr) << "the server's NPC arrives as the client's NPC class";

	// The walker sets off along its corners at once.
	host.RunTicks(100);
	EXPECT_EQ(walker->m_bIsMoving, 1);

	// Frozen, it stands where it is; only the flag tells the client so.
	HostConsole().ExecuteLine("sv_cheats 1");
	HostConsole().ExecuteLine("npc_select walker");
	HostConsole().ExecuteLine("npc_freeze");
	host.RunTicks(100);
	const Vector stoodAt = walker->GetAbsOrigin();
	host.RunTicks(20);
	EXPECT_EQ(walker->GetAbsOrigin(), stoodAt) << "frozen";
	EXPECT_EQ(walker->m_bIsMoving, 0) << "the cleared flag reaches the client too";
	HostConsole().ExecuteLine("sv_cheats 0");
}

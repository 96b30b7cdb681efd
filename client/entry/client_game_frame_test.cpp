// One client frame under the host: stages, the render start's lists, the
// engine cache's brackets and the user messages the host hands over.
#include <gtest/gtest.h>

#include <string>
#include <vector>

#include "brodel1/bitbuf/bitbuf.h"
#include "client/entry/c_baseentity.h"
#include "client/entry/client_game.h"
#include "client/entry/client_host_test_util.h"
#include "client/entry/engine_interfaces.h"
#include "client/entry/usermessages.h"
#include "client/player/c_baseplayer.h"
#include "client/player/prediction.h"
#include "brodel1/convar/convar.h"
#include "platform/engine/convar_registry.h"
#include "platform/engine/engine_client.h"
#include "platform/engine/modelinfo.h"
#include "shared/entity/predictableid.h"
#include "client/physics/ragdoll_retirement.h"
#include "client/view/cliententitylist.h"
#include "platform/brodel0/profile.h"
#include "platform/host/host_clients.h"
#include "platform/host/host_services.h"
#include "platform/host/qvhost.h"
#include "platform/testing/qv_testing.h"

namespace
{
// The shared log of the recording types below. Tests compare it whole, so an extra, missing or
// misplaced call fails them.
std::vector<std::string> g_events;

// Logs each OnDataChanged with its kind. The suffix appears if the slot still holds an index
// during the call, so an expected plain "a:created" also proves that the queue clears the slot
// first.
struct CNetworkable final : C_BaseEntity
{
	explicit CNetworkable(const char* name) : name(name) {}
	void OnDataChanged(DataUpdateKind type) override
	{
		g_events.push_back(name + (type == UPDATE_KIND_CREATED ? ":created" : ":changed") +
						   (m_nDataChangeEventIndex == -1 ? "" : " (slot still set)"));
	}
	std::string name;
};

// Logs its restore and simulation. A restore outside exactly one level of the engine cache adds a
// suffix and so breaks the comparison with "kept:restored".
class CRecordingEntity final : public C_BaseEntity
{
public:
	explicit CRecordingEntity(const char* name) : m_name(name) {}
	void OnRestore() override
	{
		g_events.push_back(m_name + ":restored" + (m_cache->m_depth == 1 ? "" : " (outside the cache)"));
	}
	bool Simulate() override
	{
		g_events.push_back(m_name + ":simulated");
		return true;
	}
	std::string m_name;
	CHostEngineCache* m_cache = &ClientTestHost().EngineCache();
};

// Logs the direction of each visibility notice, so a wrong true or false shows up as a different
// word.
struct CNotify final : IPVSNotifier
{
	void NotifyPVSStatus(bool inPVS) override { g_events.push_back(inPVS ? "entered" : "left"); }
};

std::vector<std::string> g_scopes;
// Installed as the profiler's listener. An outer scope is reported before the ones inside it,
// which lets the list be read as the order of the calls.
void RecordScope(const char* name, const char*) { g_scopes.push_back(name); }

// Whether the global suppression was on each time an entity interpolated.
std::vector<bool> g_suppressedWhileInterpolating;
// Uses the profile scope of the interpolation as a probe: when that scope is announced, the
// suppression state is sampled from within the call under test.
void NoteSuppression(const char* name, const char*)
{
	if (std::string(name) == "C_BaseEntity::InterpolateServerEntities")
		g_suppressedWhileInterpolating.push_back(!IsGlobalSuppressionOff());
}

// Each test gets its own level. The member is built before SetUp runs, so whatever starting the
// level logged is cleared before the test body begins.
class ClientFrame : public ::testing::Test
{
protected:
	void SetUp() override { g_events.clear(); }
	CQvHost& host = ClientTestHost();
	ClientLevel level;
};
} // namespace

// Covers both orders of merging and the removal of an event. Counts are taken relative to the
// start because the level's entities share the same queue.
TEST_F(ClientFrame, APendingCreatedEventAbsorbsALaterChange)
{
	CNetworkable a("a"), b("b"), c("c");
	// The level's own entities wait for their first render start too.
	const int before = PendingDataChangedEventCount();
	// The first call adds an event, so it returns true. The second finds the slot taken, raises
	// the kind to created and returns false.
	EXPECT_TRUE(QueueDataChangedEvent(&a, UPDATE_KIND_CHANGED, &a.m_nDataChangeEventIndex));
	EXPECT_FALSE(QueueDataChangedEvent(&a, UPDATE_KIND_CREATED, &a.m_nDataChangeEventIndex));
	EXPECT_TRUE(QueueDataChangedEvent(&b, UPDATE_KIND_CREATED, &b.m_nDataChangeEventIndex));
	EXPECT_FALSE(QueueDataChangedEvent(&b, UPDATE_KIND_CHANGED, &b.m_nDataChangeEventIndex));
	EXPECT_TRUE(QueueDataChangedEvent(&c, UPDATE_KIND_CHANGED, &c.m_nDataChangeEventIndex));
	EXPECT_EQ(PendingDataChangedEventCount(), before + 3);
	// Removal leaves the slot as it was, so the test resets it by hand, as any owner must. The
	// call with -1 that follows has to change nothing: the count goes from before + 3 to before +
	// 2.
	RemoveDataChangedEvent(c.m_nDataChangeEventIndex);
	c.m_nDataChangeEventIndex = -1;
	RemoveDataChangedEvent(-1);
	EXPECT_EQ(PendingDataChangedEventCount(), before + 2);

	// One tick passes through the render start, which delivers what is left: a and b, both as
	// created and in queue order, but not c.
	host.RunTicks(1);
	EXPECT_EQ(g_events, (std::vector<std::string>{"a:created", "b:created"}));
	EXPECT_EQ(a.m_nDataChangeEventIndex, -1);
	EXPECT_EQ(PendingDataChangedEventCount(), 0);
}

// Two entities are recorded and one is released before the dispatch; a null is recorded too and
// must be ignored.
TEST_F(ClientFrame, RestoredEntitiesThatStillLiveHearOfItOnceInsideTheCache)
{
	CRecordingEntity* kept = new CRecordingEntity("kept");
	CRecordingEntity* gone = new CRecordingEntity("gone");
	ClientEntityList().AddNonNetworkableEntity(kept);
	ClientEntityList().AddNonNetworkableEntity(gone);
	RecordRestoredEntity(kept);
	RecordRestoredEntity(gone);
	RecordRestoredEntity(nullptr);
	// From here the recorded handle no longer finds an entity, so "gone" must not appear in any
	// later log.
	gone->Release();

	host.Client()->DispatchOnRestore();
	host.Client()->DispatchOnRestore(); // the list was emptied
	EXPECT_EQ(g_events, (std::vector<std::string>{"kept:restored"}));

	g_events.clear();
	// Each tick simulates the surviving entity once, hence two entries for two ticks.
	host.RunTicks(2);
	EXPECT_EQ(g_events, (std::vector<std::string>{"kept:simulated", "kept:simulated"}));
	// A level's end releases every entity.
}

// Sets up the three possible states by hand: visible and seen this frame, visible but no longer
// seen, and not visible at all.
TEST_F(ClientFrame, EntriesThatLeftTheVisibleSetAreToldOnce)
{
	CNotify stayed, left, outside;
	CUtlLinkedList<PVSNotifierEntry_t, unsigned short>& infos = ClientEntityList().PVSNotifiers();
	unsigned short i1 = infos.AddToTail(PVSNotifierEntry_t{&stayed, nullptr, INPVS_YES | INPVS_THISFRAME, 0});
	unsigned short i2 = infos.AddToTail(PVSNotifierEntry_t{&left, nullptr, INPVS_YES, 0});
	unsigned short i3 = infos.AddToTail(PVSNotifierEntry_t{&outside, nullptr, 0, 0});
	host.RunTicks(1);
	// Only the second entry had YES without THISFRAME. The first merely lost its THISFRAME bit and
	// the third was skipped, as the status checks below confirm.
	EXPECT_EQ(g_events, (std::vector<std::string>{"left"}));
	EXPECT_EQ(infos[i1].m_InPVSStatus, INPVS_YES);
	EXPECT_EQ(infos[i2].m_InPVSStatus, 0);
	EXPECT_EQ(infos[i3].m_InPVSStatus, 0);
	// Nothing in the test marks the first entry as seen again, so this frame it goes from YES to 0
	// and is told. The second is already at 0 and stays silent.
	host.RunTicks(1);
	EXPECT_EQ(g_events, (std::vector<std::string>{"left", "left"})) << "the first now left too";
	// The entries point at notifiers on this function's stack, so they must leave the shared list
	// before the function returns.
	infos.RemoveAll();
}

TEST_F(ClientFrame, StagesRunInOrderAndStagesBeyondTheLastDoNothing)
{
	g_scopes.clear();
	ProfileSetListener(RecordScope);
	host.RunTicks(1);
	ProfileSetListener(nullptr);
	std::vector<std::string> client;
	// Keeps the client's own scopes and drops the rest; rfind with position 0 tests for a prefix.
	// FRAME_NET_UPDATE_END opens no profile scope, which is why it is missing from the expected
	// list although the stage has work.
	for (const std::string& scope : g_scopes)
		if (scope.rfind("CKRClient", 0) == 0 || scope == "OnRenderStart" || scope == "View_Render" ||
			scope == "Panex_PreRender")
			client.push_back(scope);
	EXPECT_EQ(client, (std::vector<std::string>{"CKRClient::FrameStageNotify FRAME_NET_UPDATE_START",
												"CKRClient::FrameStageNotify FRAME_NET_UPDATE_POSTDATAUPDATE_START",
												"CKRClient::FrameStageNotify FRAME_NET_UPDATE_POSTDATAUPDATE_END",
												"CKRClient::FrameStageNotify FRAME_RENDER_START", "OnRenderStart",
												"View_Render", "Panex_PreRender",
												"CKRClient::FrameStageNotify FRAME_RENDER_END"}));
	// Every CEngineCacheScope taken during the frame must have closed again, or the depth would
	// stay above 0.
	EXPECT_EQ(host.EngineCache().m_depth, 0);
	EXPECT_EQ(CurrentFrameStage(), FRAME_RENDER_END);

	g_scopes.clear();
	ProfileSetListener(RecordScope);
	// A value outside the handled stages falls to the switch's default, so it opens no scope. The
	// same holds for FRAME_UNDEFINED.
	host.Client()->FrameStageNotify(static_cast<FrameStage>(7));
	host.Client()->FrameStageNotify(FRAME_UNDEFINED);
	vrect_t empty;
	empty.width = 640; // and no height
	host.Client()->View_Render(&empty);
	ProfileSetListener(nullptr);
	// Only View_Render's own scope: nothing is drawn into an empty rectangle.
	EXPECT_EQ(g_scopes, (std::vector<std::string>{"View_Render"}));
	EXPECT_EQ(CurrentFrameStage(), FRAME_UNDEFINED) << "the stage is stored even when ignored";
}

// Checks that PushGlobalSuppression and PopGlobalSuppression enclose the interpolation:
// suppression is on inside it and off once the frame is over.
TEST_F(ClientFrame, EntitiesInterpolateInsideTheGlobalSuppressionBracket)
{
	g_suppressedWhileInterpolating.clear();
	ProfileSetListener(NoteSuppression);
	host.RunTicks(2);
	ProfileSetListener(nullptr);
	// Without this count the loop below would pass on an empty list, for instance if the probed
	// scope were renamed.
	ASSERT_EQ(g_suppressedWhileInterpolating.size(), 2u) << "once a frame";
	for (bool suppressed : g_suppressedWhileInterpolating)
		EXPECT_TRUE(suppressed);
	EXPECT_TRUE(IsGlobalSuppressionOff()) << "and the bracket closes after them";
}

namespace
{
std::vector<int> g_messageBytes;
// Reads two bytes whatever the length of the message, so a short message shows what the reader
// returns past its end.
void ReadTwoBytes(CBitBufferReader& message)
{
	g_messageBytes.push_back(message.ReadByte());
	g_messageBytes.push_back(message.ReadByte());
}
} // namespace

// Queues a full message, a short one and one with an unregistered index, then checks what the hook
// read and that nothing is delivered twice.
TEST_F(ClientFrame, TheTicksUserMessagesReachTheirHooksInOrder)
{
	// Registration and hooking are static so that they happen once per process, even when the test
	// is repeated. The comma expression only gives the hook call a value to initialise the static
	// with.
	static int index = usermessages->Register("TestHostMessage", -1);
	static bool hooked = (usermessages->HookMessage("TestHostMessage", ReadTwoBytes), true);
	(void)hooked;
	g_messageBytes.clear();
	// The second message has one byte: the hook reads a zero past its end, not the next message.
	host.QueueUserMessage(index, {1, 2});
	host.QueueUserMessage(index, {3});
	// This index lies beyond every registered message, so no hook may run for it: a 9 in the bytes
	// below would mean it was delivered.
	host.QueueUserMessage(usermessages->Count() + 5, {9});
	{
		qv::LogCapture quiet;
		host.RunTicks(1);
	}
	// The first message gives 1 and 2, the second gives 3 and then the 0 past its end.
	EXPECT_EQ(g_messageBytes, (std::vector<int>{1, 2, 3, 0}));
	host.RunTicks(1);
	EXPECT_EQ(g_messageBytes.size(), 4u) << "each message is handed over once";
}

namespace
{
std::vector<std::string> g_printed;
// Reads the fields in the order they were written: a byte for the destination, then the text. The
// log joins them with a space, as in "2 Unknown command: ...".
void ReadTextMessage(CBitBufferReader& message)
{
	int destination = message.ReadByte();
	char text[128];
	message.ReadString(text, sizeof(text));
	g_printed.push_back(std::to_string(destination) + " " + text);
}
} // namespace

// Follows a message from the server's command handling through the host to the client's hook. It
// is queued at first and shows up only with the next tick, once.
TEST_F(ClientFrame, AMessageTheServerSendsClient1ArrivesInTheNextFrame)
{
	static bool hooked = (usermessages->HookMessage("TextMsg", ReadTextMessage), true);
	(void)hooked;
	g_printed.clear();
	// The server answers a command it does not know with a "TextMsg" to that player.
	host.Clients().RunClientCommand(1, "qv_no_such_command");
	EXPECT_TRUE(g_printed.empty());
	host.RunTicks(1);
	EXPECT_EQ(g_printed, (std::vector<std::string>{"2 Unknown command: qv_no_such_command\n"}));
	host.RunTicks(1);
	EXPECT_EQ(g_printed.size(), 1u);
}

// An entity whose predictable id names the local player may be predicted from its first update on,
// while prediction is on; another player's, or with prediction off, it may not.
TEST_F(ClientFrame, AnUpdateOfAnEntityTheLocalPlayerCreatedMakesItEligibleForPrediction)
{
	ConVar* predict = cvar->FindVar("cl_predict");
	ASSERT_NE(predict, nullptr);
	// Copied into a string so that the sets in the loop cannot change what is put back at the end.
	const std::string saved = predict->GetString();
	const struct
	{
		const char* predicting;
		// Counted from 0, while the engine counts players from 1. With local player 1, an id
		// holding 0 is the player's own and an id holding 1 belongs to someone else.
		int player; // the id's player number
		bool eligible;
	} cases[] = {
		{"1", engine->GetLocalPlayer() - 1, true},
		{"1", engine->GetLocalPlayer(), false},
		{"0", engine->GetLocalPlayer() - 1, false},
	};
	for (const auto& c : cases)
	{
		predict->SetValueString(c.predicting);
		CNetworkable entity("made");
		CPredictableId id;
		id.SetPlayer(c.player);
		id.SetCommandNumber(12);
		entity.m_PredictableID = static_cast<int>(id.GetRaw());
		entity.PostDataUpdate(UPDATE_KIND_CHANGED);
		EXPECT_EQ(entity.GetPredictionEligible(), c.eligible) << c.predicting << " " << c.player;
		// The update may have queued an event that points at this stack entity, so it is taken out
		// before the entity ends with the loop pass. If none was queued the index is -1 and the
		// call does nothing.
		RemoveDataChangedEvent(entity.m_nDataChangeEventIndex);
		entity.m_nDataChangeEventIndex = -1;
	}
	predict->SetValueString(saved.c_str());
}

// What this client predicts is drawn at the local player's predicted time (less a tick, plus the
// engine's fraction of one), not at the time the frame shows the server's entities.
namespace
{
// Carries a hand-made origin history whose position tells at which time it was sampled: x grows by
// 5 units a second and is 5 exactly at the predicted time.
class CPredictedMover final : public C_BaseEntity
{
public:
	// Origin 0 a second before the predicted time, 10 a second after it.
	void Received(float predictedTime, int modelIndex)
	{
		SetModelIndex(modelIndex);
		SetPredicted(true);
		Interp_SetupAll();
		m_iv_vecOrigin.ClearHistory();
		// With no delay the history is sampled at the very time asked for, so the expected
		// position follows from the time alone.
		m_iv_vecOrigin.SetDelay(0.0f);
		const Vector before(0, 0, 0), after(10, 0, 0);
		m_iv_vecOrigin.AddToHead(predictedTime - 1.0f, &before, true);
		m_iv_vecOrigin.AddToHead(predictedTime + 1.0f, &after, true);
	}
	float X() const { return GetLocalOrigin().x; }
};
} // namespace

TEST_F(ClientFrame, APredictedEntityMovesAtTheLocalPlayersPredictedTime)
{
	host.RunTicks(2);
	ASSERT_NE(C_BasePlayer::GetLocalPlayer(), nullptr);
	const float predicted = prediction->FinalPredictedTime();
	const float tick = g_engineGlobals->interval_per_tick;
	const float amount = g_engineGlobals->interpolation_amount;
	ASSERT_NE(modelinfo->GetModel(1), nullptr);
	ASSERT_EQ(modelinfo->GetModel(4000), nullptr);
	// An index the model table has no model for leaves the entity where it is.
	for (const int model : {1, 4000})
	{
		CPredictedMover mover;
		mover.Received(predicted, model);
		// The time passed in lies 5 seconds ahead, well past the newer sample. A mover that used
		// it would not land near the middle of its history.
		mover.Interpolate(predicted + 5.0f);
		// The sampled time is the predicted time minus one tick plus a fraction of a tick. With a
		// tick of 0.015 and a fraction of 0.5 that is 0.0075 seconds early, so x is 5 * 0.9925 =
		// 4.9625. Without a model x stays 0.
		EXPECT_NEAR(mover.X(), model == 1 ? 5.0f * (1.0f - tick + amount * tick) : 0.0f, 0.01f) << model;
		mover.SetPredicted(false);
	}
}

// The client's start-up, levels and services, with the client linked into the
// test and the server from server.so, under the host.
#include <gtest/gtest.h>

#include <cstdio>
#include <fstream>
#include <iterator>
#include <set>
#include <string>
#include <vector>

#include "brodel1/bitbuf/bitbuf.h"
#include "brodel1/convar/convar.h"
#include "brodel1/interface/interface.h"
#include "client/effects/spritemodel.h"
#include "client/entities/world.h"
#include "client/hud/voice_status.h"
#include "client/image/tga.h"
#include "client/entry/client_game.h"
#include "client/entry/client_host_test_util.h"
#include "client/entry/gamesystems.h"
#include "shared/entry/gamesystem.h"
#include "client/entry/saverestore.h"
#include "client/entry/usermessages.h"
#include "client/game_layer/qv_uicontroller.h"
#include "client/panex/clientpanex.h"
#include "client/player/input.h"
#include "client/view/clienteffectprecachesystem.h"
#include "client/view/globalpanels.h"
#include "client/view/loadingdisc.h"
#include "client/view/view_systems.h"
#include "platform/brodel0/dbg.h"
#include "platform/engine/server_game_library.h"
#include "platform/engine/stringtable.h"
#include "platform/host/cvar/host_cvar.h"
#include "platform/host/host_client_services.h"
#include "platform/host/host_console.h"
#include "platform/host/host_services.h"
#include "platform/host/qvhost.h"
#include "platform/testing/qv_program.h"
#include "platform/testing/qv_testing.h"
#include "shared/entry/usercmd.h"

// Checks what start-up leaves behind: the order of the game systems, the order of the save blocks,
// the world entity, and the effect groups to be cached.
TEST(ClientStartUp, SystemsBlocksAndTheWorldInTheirOrder)
{
	CQvHost& host = ClientTestHost();
	ASSERT_NE(host.Client(), nullptr);
	EXPECT_TRUE(IsClientTextMode()) << "\"-textmode\" was on the engine's command line";

	// These ten must fill the first ten places in exactly this order. Systems that register
	// themselves come after them, so a new explicit system has to be added here at its proper
	// place.
	IGameSystem* const explicitOnes[] = {GetGameStringPool(),   SoundEmitterSystem(),   ClientLeafSystem(),
										 DetailObjectSystem(), ViewportClientSystem(), ClientEffectPrecacheSystem(),
										 ClientShadowMgr(),    ClientThinkList(),      ClientSoundscapeSystem(),
										 PerfVisualBenchmark()};
	ASSERT_GE(IGameSystem::SystemCount(), 11) << "the ten, then the systems that registered themselves";
	for (int i = 0; i < 10; ++i)
		EXPECT_EQ(IGameSystem::SystemAt(i), explicitOnes[i]) << i;

	std::vector<std::string> blocks;
	for (int i = 0; i < g_pGameSaveRestoreBlockSet->HandlerCount(); ++i)
		blocks.push_back(g_pGameSaveRestoreBlockSet->HandlerAt(i)->GetBlockName());
	// The whole list is compared, so an added, missing or reordered block fails.
	EXPECT_EQ(blocks, (std::vector<std::string>{"Entities", "Physics", "ViewEffects"}));
	EXPECT_NE(GetClientWorldEntity(), nullptr);

	// The engine allocates sprite records at the client's word: the record's real size.
	EXPECT_EQ(host.Client()->GetSpriteSize(), static_cast<int>(sizeof(CClientSpriteModel)));

	// Every effect family's materials are cached with the level, each group once.
	std::set<std::string> groups;
	for (int i = 0; i < ClientEffectPrecacheSystem()->EffectCount(); ++i)
	{
		// Each registered effect must be a CClientEffect, since only that type gives a group name.
		// The insert below then fails on a name already seen.
		const auto* group = dynamic_cast<const CClientEffect*>(ClientEffectPrecacheSystem()->Effect(i));
		ASSERT_NE(group, nullptr);
		EXPECT_TRUE(groups.insert(group->GroupName()).second) << group->GroupName() << " twice";
	}
	for (const char* group :
		 {"PrecacheBaseAnimating", "PrecacheEffectBuild", "SmokeStackMaterials", "PrecacheFuncDust",
		  "PrecacheOcclusionProxy", "PrecacheEffectPanexScreen", "PrecacheEffectsTest", "PrecacheEffectBloodSpray",
		  "PrecacheEffectExplosion", "PrecacheEffectSplash", "PrecacheEffectGlow", "PrecacheViewRender",
		  "PrecacheEffectWarp", "PrecacheGunshipFX", "PrecacheRollermine", "PrecacheEffectPlasmaBeam",
		  "PrecacheEffectCombineBall", "PrecacheEffectRotorWash", "PrecacheEffectFlares", "PrecacheEffectAirboat",
		  "PrecacheEffectCrossbow", "PrecacheEffectStunstick", "PrecacheTracers", "PrecacheEffectImpacts",
		  "PrecacheSteamJet", "PrecacheEffectGlassShatter", "PrecacheEffectMuzzleFlash", "PrecachePlayerDecal",
		  "PrecacheMuzzleFlash", "PrecacheEffectSparks", "PrecacheSmokeFogOverlay"})
		EXPECT_EQ(groups.count(group), 1u) << group;
	// ... and no family beyond those 31.
	EXPECT_EQ(groups.size(), 31u);
}

// Writes a tiny image and reads it back through the ordinary file system, which shows both where
// the file lands and how its bytes are laid out.
TEST(ClientStartUp, TheImageLibraryWritesThroughTheEnginesFileSystem)
{
	// Called for its effect alone: the host has to have started the client before the writer can
	// reach the engine's file system.
	ClientTestHost();
	// Two rows of two pixels, 0 and 64 above 128 and 255. Four different values make a swapped row
	// or column visible.
	const uint8_t grey[4] = {0, 64, 128, 255};
	ASSERT_TRUE(WriteTgaFile(grey, "client_startup_grey.tga", 2, 2, IMAGE_FORMAT_I8, IMAGE_FORMAT_I8))
		<< "the start-up bound the writer to the engine's file system";
	const std::string path = qv::OwnBinDir() + "/mod/client_startup_grey.tga";
	std::ifstream file(path, std::ios::binary);
	std::vector<uint8_t> bytes((std::istreambuf_iterator<char>(file)), std::istreambuf_iterator<char>());
	// The file is closed and deleted before the first check on its contents, so a failure there
	// does not leave it behind.
	file.close();
	std::remove(path.c_str());
	// An 18-byte header and one byte for each of the four pixels.
	ASSERT_EQ(bytes.size(), 18u + 4u);
	EXPECT_EQ(bytes[2], 1) << "a grey image";
	EXPECT_EQ(std::vector<uint8_t>(bytes.begin() + 18, bytes.end()), (std::vector<uint8_t>{128, 255, 0, 64}))
		<< "bottom row first";
}

// Goes through the exported interface, looked up by name, and checks that muting and unmuting
// change what it reports.
TEST(ClientStartUp, GameExportsMuteThroughTheVoiceStatus)
{
	ClientTestHost();
	auto* exports = static_cast<IGameClientExports*>(CreateInterface(QV_VERSION_GAME_CLIENT_EXPORTS, nullptr));
	ASSERT_NE(exports, nullptr);
	GetVoiceStatus()->BanMgr().Term();
	// The server lets this player hear player 1, the one player the host has.
	uint8_t mask[9] = {1, 0, 0, 0, 0, 0, 0, 0, 1};
	CBitBufferReader message("VoiceMask", mask, sizeof(mask));
	GetVoiceStatus()->HandleVoiceMaskMsg(message);
	// The starting state is checked first; otherwise the true after muting could be left over from
	// before.
	EXPECT_FALSE(exports->IsPlayerGameVoiceMuted(1));
	exports->MutePlayerGameVoice(1);
	EXPECT_TRUE(exports->IsPlayerGameVoiceMuted(1));
	exports->UnmutePlayerGameVoice(1);
	EXPECT_FALSE(exports->IsPlayerGameVoiceMuted(1));
	// A slot the engine has no player for is never muted.
	for (int outside : {0, 3, 33, -1})
	{
		exports->MutePlayerGameVoice(outside);
		EXPECT_FALSE(exports->IsPlayerGameVoiceMuted(outside)) << outside;
	}
}

// A level started in the test's scope ends with that scope, so the checks after each block see
// what the end of the level leaves behind.
TEST(ClientLevels, PredictionIsOffAloneAndTheGameLayerTakesTheMouse)
{
	CQvHost& host = ClientTestHost();
	// Emptied so that the comparison below sees only what starting the level sends.
	host.EngineClient().m_commands.clear();
	{
		ClientLevel level;
		// At this point the command is only queued; the variable changes when the tick runs the
		// console.
		EXPECT_EQ(host.EngineClient().m_commands, (std::vector<std::string>{"cl_predict 0"}));
		host.RunTicks(1); // the console runs the client's line
		EXPECT_STREQ(HostCvar().FindVar("cl_predict")->GetString(), "0");
		EXPECT_TRUE(GetUIController()->HasMouse());
		EXPECT_TRUE(input->IsThirdPerson());
		EXPECT_STREQ(IGameSystem::MapName(), "office1");
	}
	// After the level the controller still has a current state but no longer holds the mouse, and
	// the map name is null again.
	EXPECT_STREQ(GetUIController()->CurrentStateName(), "rotateinput");
	EXPECT_FALSE(GetUIController()->HasMouse());
	EXPECT_EQ(IGameSystem::MapName(), nullptr);

	// A level behind a menu leaves the mouse alone.
	host.EngineClient().m_menuBackground = true;
	{
		ClientLevel level;
		EXPECT_FALSE(GetUIController()->HasMouse());
	}
	// The host is shared by the tests of this program, so the flag is put back for those that
	// follow.
	host.EngineClient().m_menuBackground = false;
}

// Starts a level twice and ends it twice. The second call of each kind must still reach the game
// layer's listeners but leave commands and material references alone.
TEST(ClientLevels, ASecondStartOrEndRunsOnlyTheGameLayersSteps)
{
	CQvHost& host = ClientTestHost();
	CHostMaterialSystem& materials = host.Materials();
	SetDeveloperLevel(1);
	{
		ClientLevel level;
		// The smoke fog holds one reference from start-up, its effect group one for the level.
		EXPECT_EQ(materials.ReferenceCount("particle/screenspace_fog"), 2);
		// Counters are noted, and the command list emptied, after the first start. Any change from
		// here on comes from the second one.
		int cacheCalls = materials.m_cacheCalls;
		host.EngineClient().m_commands.clear();
		qv::LogCapture log;
		host.Client()->LevelInitPreEntity("office1");
		EXPECT_TRUE(log.Contains("LMANAGER:  Reinitting all cross level listeners for level start\n"));
		EXPECT_TRUE(host.EngineClient().m_commands.empty()) << "the level is already initialised";
		EXPECT_EQ(materials.m_cacheCalls, cacheCalls);
		EXPECT_EQ(materials.ReferenceCount("particle/screenspace_fog"), 2);
	}
	// Ending the level gave back the effect group's reference; the one taken at start-up remains.
	EXPECT_EQ(materials.ReferenceCount("particle/screenspace_fog"), 1);
	{
		qv::LogCapture log;
		// The level has already ended with the block above. If its teardown ran again, the
		// reference count would fall from 1 to 0.
		host.Client()->LevelShutdown();
		EXPECT_TRUE(log.Contains("LMANAGER:  Removing all listeners for level end\n"));
		EXPECT_EQ(materials.ReferenceCount("particle/screenspace_fog"), 1) << "the level was torn down once";
	}
	SetDeveloperLevel(0);
}

// Calls the level steps directly instead of through ClientLevel and runs no tick, so no frame is
// drawn that could take the picture away.
TEST(ClientLevels, TheLoadingPictureOfTheLevelLeftStaysUntilTheFirstFrameIsDrawn)
{
	CQvHost& host = ClientTestHost();
	qv::LogCapture quiet;
	host.Client()->LevelShutdown();
	ASSERT_TRUE(static_cast<CLoadingDisc*>(loadingdisc)->IsLoadingVisible()) << "a level's end shows it";
	host.Client()->LevelInitPreEntity("office1");
	host.Client()->LevelInitPostEntity();
	EXPECT_TRUE(static_cast<CLoadingDisc*>(loadingdisc)->IsLoadingVisible()) << "the level's start leaves it to the first frame";
	// Ends the level started by hand above, since no ClientLevel does it here.
	host.Client()->LevelShutdown();
}

// Follows a material from its entry in the string table to the reference held on it, and checks
// that the end of the level returns every one.
TEST(ClientLevels, MaterialsOfTheStringTableAreHeldForTheLevel)
{
	CQvHost& host = ClientTestHost();
	CHostMaterialSystem& materials = host.Materials();
	{
		ClientLevel level;
		// The server's own precache arrives when the table is announced.
		EXPECT_EQ(materials.ReferenceCount("debug/debugempty"), 1);
		IStringTable* table = host.StringTables().FindTable("Materials");
		ASSERT_NE(table, nullptr);
		int before = PrecachedMaterialCount();
		// Adding the string calls the client's table callback at once, so the new count can be
		// checked on the next line without running a tick.
		int32_t index = table->AddString("decals/Test.vmt");
		EXPECT_EQ(PrecachedMaterialCount(), before + 1);
		EXPECT_EQ(materials.ReferenceCount("decals/test"), 1) << "found by the name before \".vmt\"";

		// The index is found by the string exactly as the table holds it, extension included; only
		// the material lookup cuts the extension off.
		EXPECT_EQ(MaterialIndexFromName("decals/Test.vmt"), index);
		EXPECT_EQ(MaterialIndexFromName("never/added"), 0);
		EXPECT_EQ(MaterialIndexFromName(nullptr), 0);
		EXPECT_STREQ(MaterialNameFromIndex(index), "decals/Test.vmt");
		EXPECT_EQ(MaterialNameFromIndex(table->GetMaxStrings() - 1), nullptr) << "the index of no material";

		// A material the system lacks is not held.
		materials.SetMissing("decals/absent");
		// The name enters the table, but the lookup yields a missing material, so neither the list
		// nor a reference count grows.
		table->AddString("decals/absent.vmt");
		EXPECT_EQ(PrecachedMaterialCount(), before + 1);
	}
	// The level has ended here, and with it both the material added by the test and the one the
	// server had announced are released.
	EXPECT_EQ(PrecachedMaterialCount(), 0);
	EXPECT_EQ(materials.ReferenceCount("decals/test"), 0);
	EXPECT_EQ(materials.ReferenceCount("debug/debugempty"), 0);
}

TEST(ClientLevels, KeysTheInputSystemDoesNotKnowAreNotDown)
{
	CQvHost& host = ClientTestHost();
	// Starts as true so that a write to it by the failed lookup would be noticed.
	bool down = true;
	EXPECT_FALSE(host.Client()->IN_IsKeyDown("in_nosuchbutton", down));
	EXPECT_TRUE(down) << "untouched";
	EXPECT_TRUE(host.Client()->IN_IsKeyDown("in_forward", down));
	// A known key that is not held writes false over the earlier true.
	EXPECT_FALSE(down);
	EXPECT_EQ(host.Client()->IN_KeyEvent(1, 65, "+jump"), 1) << "the client mode consumes no keys yet";
}

// The server's list decides how far the loop goes, so messages registered on the client alone
// after the common ones do no harm. Messages are dispatched by index, so one entry out of place
// would hand them to the wrong hook.
TEST(ClientMessages, BothLibrariesHoldTheSameNamesAndSizesInOrder)
{
	CQvHost& host = ClientTestHost();
	int count = 0;
	char name[64];
	int size = 0;
	for (; host.Server()->GetUserMessageInfo(count, name, sizeof(name), size); ++count)
	{
		ASSERT_TRUE(usermessages->IsValidMessageIndex(count)) << name;
		EXPECT_STREQ(usermessages->GetMessageName(count), name) << count;
		EXPECT_EQ(usermessages->GetUserMessageSize(count), size) << name;
	}
	// Guards against both lists being short in the same way, which the comparison in the loop
	// could not notice.
	EXPECT_EQ(count, 25);
}

// Makes one command, sends it through the encoder and reads it back, then checks how commands
// share their slots.
TEST(ClientInput, CommandsAreEmptyAndTravelWithTheSharedCodec)
{
	CQvHost& host = ClientTestHost();
	IBaseClientDLL* client = host.Client();
	client->CreateMove(7, 0.015f, true);
	uint8_t data[64];
	CBitBufferWriter writer(data, sizeof(data));
	// A from value of -1 means there is no earlier command to compare with, so the reader below
	// decodes against an empty command.
	EXPECT_TRUE(client->WriteUsercmdDeltaToBuffer(&writer, -1, 7, true));
	// Command 8 was never made: it goes as the empty command.
	EXPECT_TRUE(client->WriteUsercmdDeltaToBuffer(&writer, -1, 8, true));
	// The reader is limited to the bytes actually written, so reading too far shows up as an
	// overflow.
	CBitBufferReader reader(data, writer.GetNumBytesWritten());
	CUserCmd empty, read;
	// Only the first of the two written commands is read; it must be number 7 and carry the tick
	// at which it was made.
	ReadUsercmd(&reader, &read, &empty);
	EXPECT_FALSE(reader.IsOverflowed());
	EXPECT_EQ(read.commandNumber, 7);
	EXPECT_EQ(read.tickCount, host.ClientGlobalsRecord().tickcount);
	EXPECT_EQ(read.buttons, 0);

	// A slot's command out and back in, after a later command took the slot.
	CBitBufferWriter slotWriter(data, sizeof(data));
	client->EncodeUserCmdToBuffer(slotWriter, 7);
	// A number exactly kCommandSlots higher lands in the same slot as 7. The slot then holds
	// another command, so asking for 7 must give null rather than the newcomer.
	client->CreateMove(7 + CInput::kCommandSlots, 0.015f, true);
	EXPECT_EQ(input->GetUserCmd(7), nullptr);
	CBitBufferReader slotReader(data, slotWriter.GetNumBytesWritten());
	// Decoding puts the saved command back into its slot, after which 7 can be found again.
	client->DecodeUserCmdFromBuffer(slotReader, 7);
	ASSERT_NE(input->GetUserCmd(7), nullptr);
}

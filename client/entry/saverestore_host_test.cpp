// The client's share of a saved game under the host: a save and a load give
// client-only entities back with their fields, every entity-table entry is saved
// without a server edict, and a damaged share is refused.
#include <gtest/gtest.h>

#include <cstdint>
#include <cstdio>
#include <cstring>
#include <fstream>
#include <iterator>
#include <string>
#include <vector>

#include "client/entry/c_baseentity.h"
#include "client/entry/c_descfield.h"
#include "client/entry/client_host_test_util.h"
#include "client/effects/c_recipientfilter.h"
#include "client/entry/client_util.h"
#include "client/player/c_baseplayer.h"
#include "client/view/cliententitylist.h"
#include "platform/engine/engine_client.h"
#include "platform/host/host_client_services.h"
#include "platform/host/host_services.h"
#include "platform/host/host_savefile.h"
#include "shared/entity/entitytable.h"
#include "shared/sound/soundenvelope.h"
#include "platform/host/qvhost.h"
#include "platform/testing/qv_testing.h"

namespace
{
// Counts the OnRestore calls of CSavedClientOnly and of the classes derived from it, so a test can
// tell how many entities a load brought back.
int g_restored = 0;

// A client-only entity that asks to be saved with the game.
class CSavedClientOnly : public C_BaseEntity
{
public:
	int GetClassFlags() const override { return ENTCLASS_SAVED_CLIENT_ONLY; }
	datadesc_t* GetDataDescMap() override
	{
		_Pragma("GCC diagnostic push") _Pragma("GCC diagnostic ignored \"-Winvalid-offsetof\"") static fielddesc_t
			fields[] = {
				DESC_FIELD(CSavedClientOnly, FIELD_INTEGER, m_nCount, FDESC_SAVE),
				DESC_FIELD(CSavedClientOnly, FIELD_TIME, m_flWhen, FDESC_SAVE),
				DESC_FIELD(CSavedClientOnly, FIELD_INTEGER, m_nZero, FDESC_SAVE),
			};
		// The 3 must match the number of entries in fields. The base class's map is linked behind
		// them, so inherited fields stay described too.
		_Pragma("GCC diagnostic pop") static datadesc_t map = {
			fields, 3, "CSavedClientOnly", C_BaseEntity::GetDataDescMap(), 0, 0, 0};
		return &map;
	}
	// The class map finds the map class name by this description's class name.
	datadesc_t* GetPredictionDescMap() override
	{
		static datadesc_t map = {nullptr, 0, "CSavedClientOnly", C_BaseEntity::GetPredictionDescMap(), 0, 0, 0};
		return &map;
	}
	void OnRestore() override
	{
		C_BaseEntity::OnRestore();
		++g_restored;
	}

	int m_nCount = 0;
	float m_flWhen = 0.0f;
	int m_nZero = 7; // zero when saved: a load must give it back as zero
};
QV_ENTITY_FACTORY(test_saved_clientonly, CSavedClientOnly);

// The same class without the flag is left out of a save.
class CUnsavedClientOnly final : public CSavedClientOnly
{
public:
	int GetClassFlags() const override { return 0; }
	datadesc_t* GetPredictionDescMap() override
	{
		// Without a description of its own this class would inherit the one named
		// CSavedClientOnly, and its map class name would be looked up under the parent's name.
		static datadesc_t map = {nullptr, 0, "CUnsavedClientOnly", CSavedClientOnly::GetPredictionDescMap(), 0, 0, 0};
		return &map;
	}
};
QV_ENTITY_FACTORY(test_unsaved_clientonly, CUnsavedClientOnly);

// Flagged for saving, yet never saved: the sign bit wins.
class CNeverSaved final : public CSavedClientOnly
{
public:
	// 0x80000000 does not fit a positive int, so the bits are joined unsigned and then cast: the
	// result is negative and still holds the saved flag.
	int GetClassFlags() const override { return static_cast<int>(0x80000000u | ENTCLASS_SAVED_CLIENT_ONLY); }
	datadesc_t* GetPredictionDescMap() override
	{
		static datadesc_t map = {nullptr, 0, "CNeverSaved", CSavedClientOnly::GetPredictionDescMap(), 0, 0, 0};
		return &map;
	}
};
QV_ENTITY_FACTORY(test_never_saved, CNeverSaved);

std::vector<uint8_t> FileBytes(const std::string& path)
{
	// A file that cannot be opened yields an empty vector, which then has to fail in the reader of
	// the save.
	std::ifstream file(path, std::ios::binary);
	return std::vector<uint8_t>(std::istreambuf_iterator<char>(file), std::istreambuf_iterator<char>());
}

std::vector<CSavedClientOnly*> ClientOnlyOf(const char* className)
{
	std::vector<CSavedClientOnly*> found;
	const auto& all = ClientEntityList().BaseEntities();
	// The list is linked, so the next index comes from Next() and need not be i + 1.
	for (unsigned short i = all.Head(); i != all.InvalidIndex(); i = all.Next(i))
	{
		C_BaseEntity* entity = all[i];
		// A negative entindex marks an entity with no networked slot. The cast below trusts the
		// class name alone, so callers may pass only names whose factory makes a CSavedClientOnly
		// or a class derived from it.
		if (entity->entindex() < 0 && std::string(entity->GetClassname()) == className)
			found.push_back(static_cast<CSavedClientOnly*>(entity));
	}
	return found;
}

CSavedClientOnly* MakeClientOnly(const char* className, int count, float when)
{
	auto* entity = static_cast<CSavedClientOnly*>(C_BaseEntity::CreateEntityByName(className));
	// EXPECT and a plain return stand here because gtest's ASSERT macros need a function returning
	// void. The caller gets null after the failure is recorded.
	EXPECT_NE(entity, nullptr);
	if (!entity)
		return nullptr;
	EXPECT_TRUE(entity->InitializeAsClientEntity(nullptr, 0));
	entity->SetAbsOrigin(Vector(10, 20, 30));
	entity->m_nCount = count;
	entity->m_flWhen = when;
	// Replaces the initial 7. A loaded entity starts at 7 again, so a load that merely passed over
	// the empty field would show 7 and not 0.
	entity->m_nZero = 0;
	return entity;
}

// A client-only entity holding two looping sounds: one playing with a queued change, one made
// and never played, with a command queued all the same.
class CSavedHum final : public C_BaseEntity
{
public:
	~CSavedHum() override
	{
		// The entity owns both patches and hands them back to the controller when it is destroyed.
		CSoundEnvelopeController::GetController().DestroyPatch(m_pHum);
		CSoundEnvelopeController::GetController().DestroyPatch(m_pIdle);
	}
	int GetClassFlags() const override { return ENTCLASS_SAVED_CLIENT_ONLY; }
	datadesc_t* GetDataDescMap() override
	{
		static fielddesc_t fields[] = {PatchField("m_pHum", HumOffset()), PatchField("m_pIdle", IdleOffset())};
		static datadesc_t map = {fields, 2, "CSavedHum", C_BaseEntity::GetDataDescMap(), 0, 0, 0};
		return &map;
	}
	datadesc_t* GetPredictionDescMap() override
	{
		static datadesc_t map = {nullptr, 0, "CSavedHum", C_BaseEntity::GetPredictionDescMap(), 0, 0, 0};
		return &map;
	}

	CSoundPatch* m_pHum = nullptr;
	CSoundPatch* m_pIdle = nullptr;

private:
	static fielddesc_t PatchField(const char* name, int offset)
	{
		// FIELD_CUSTOM says nothing about how the value is stored; the ops attached below do that.
		// The size is that of the pointer member, not of the patch it points to.
		fielddesc_t field = DescField(FIELD_CUSTOM, name, offset, 1, FDESC_SAVE, sizeof(CSoundPatch*));
		field.pSaveRestoreOps = GetSoundSaveRestoreOps();
		return field;
	}
	_Pragma("GCC diagnostic push") _Pragma("GCC diagnostic ignored \"-Winvalid-offsetof\"") static int HumOffset()
	{
		return static_cast<int>(offsetof(CSavedHum, m_pHum));
	}
	static int IdleOffset() { return static_cast<int>(offsetof(CSavedHum, m_pIdle)); }
	_Pragma("GCC diagnostic pop")
};
QV_ENTITY_FACTORY(test_saved_hum, CSavedHum);

// The slot of a symbol of the client's share; 0xFFFF when it has none.
uint16_t SymbolSlot(const HostSaveShare& share, const std::string& text)
{
	// Symbols are pairs of slot and text. The text has to match exactly, and the first match wins.
	for (const auto& symbol : share.symbols)
		if (symbol.second == text)
			return symbol.first;
	return 0xFFFF;
}

class ClientSave : public ::testing::Test
{
protected:
	void SetUp() override { g_restored = 0; }

	// Saves a level holding one client-only entity and reads the saved file back.
	void SaveWithOneClientOnly(const char* name, HostSaveFile& save)
	{
		{
			// The inner block ends this level before the file is read back. The file itself stays
			// on disk, and the calling test removes it.
			ClientLevel level("save_demo");
			ASSERT_TRUE(level.Started());
			MakeClientOnly("test_saved_clientonly", 1, 0.0f);
			qv::LogCapture log;
			ASSERT_TRUE(host.SaveGame(name)) << host.LastError();
		}
		std::vector<uint8_t> bytes = FileBytes(host.SavePath(name));
		std::string what;
		size_t at = 0;
		ASSERT_TRUE(ReadHostSaveFile(bytes, save, what, at)) << what;
		ASSERT_TRUE(save.client.present);
	}

	CQvHost& host = ClientTestHost();
};
} // namespace

TEST_F(ClientSave, ClientOnlyEntitiesComeBackWithTheirFields)
{
	{
		ClientLevel level("save_demo");
		ASSERT_TRUE(level.Started());
		host.RunTicks(5);
		float now = host.ClientGlobalsRecord().curtime;
		// Against a base time of now, this leaves a distance of 2.5 to save. The load adds its own
		// base to that distance.
		MakeClientOnly("test_saved_clientonly", 42, now + 2.5f);
		MakeClientOnly("test_saved_clientonly", 0, 0.0f);
		MakeClientOnly("test_unsaved_clientonly", 9, now);
		qv::LogCapture log;
		ASSERT_TRUE(host.SaveGame("client_share_test")) << host.LastError();
	}
	qv::LogCapture log;
	ASSERT_TRUE(host.LoadGame("client_share_test")) << host.LastError();
	// The indices below rely on the load making the entities in the order they were saved: the one
	// with 42 first, the one with 0 second.
	std::vector<CSavedClientOnly*> back = ClientOnlyOf("test_saved_clientonly");
	ASSERT_EQ(back.size(), 2u);
	EXPECT_EQ(back[0]->m_nCount, 42);
	EXPECT_EQ(back[1]->m_nCount, 0);
	EXPECT_EQ(back[0]->m_nZero, 0);
	// Times are saved against the save's base time: 0 stays 0, another keeps its distance.
	EXPECT_EQ(back[1]->m_flWhen, 0.0f);
	// The saved distance of 2.5 plus a base that is not negative stays above 2, whereas a lost or
	// zeroed time would fail.
	EXPECT_GT(back[0]->m_flWhen, 2.0f);
	EXPECT_TRUE((back[0]->GetAbsOrigin() - Vector(10, 20, 30)).Length() < 0.01f);
	EXPECT_TRUE(ClientOnlyOf("test_unsaved_clientonly").empty());
	// The unsaved class inherits the same OnRestore, so had it been loaded as well the count would
	// be 3.
	EXPECT_EQ(g_restored, 2);
	// No ClientLevel object stands behind a level started by a load, so it is ended by hand.
	host.EndLevel();
	std::remove(host.SavePath("client_share_test").c_str());
}

TEST_F(ClientSave, LoopingSoundsComeBackWithTheirEntityAndResumeWithTheirQueuedCommands)
{
	CSoundEnvelopeController& controller = CSoundEnvelopeController::GetController();
	CHostEngineSound& sound = host.ClientEngineSound();
	{
		ClientLevel level("save_demo");
		ASSERT_TRUE(level.Started());
		host.RunTicks(2);
		auto* holder = static_cast<CSavedHum*>(C_BaseEntity::CreateEntityByName("test_saved_hum"));
		ASSERT_NE(holder, nullptr);
		ASSERT_TRUE(holder->InitializeAsClientEntity(nullptr, 0));
		// The patches play on the local player, so the saved data must lead from a client-only
		// entity to a networked one.
		const int index = C_BasePlayer::GetLocalPlayer()->entindex();
		CLocalPlayerFilter filter;
		holder->m_pHum = controller.CreatePatch(filter, index, 6, "test/saved_hum.wav", 75);
		holder->m_pIdle = controller.CreatePatch(filter, index, 5, "test/saved_idle.wav", 75);
		controller.Play(holder->m_pHum, 0.4f, 90.0f);
		// Both commands lie half a second ahead and no tick runs before the save, so they are
		// still queued when it is written.
		controller.QueueCommand(holder->m_pHum, 0.5f, SOUNDCTRL_CHANGE_VOLUME, 0.0f, 0.8f);
		controller.QueueCommand(holder->m_pIdle, 0.5f, SOUNDCTRL_CHANGE_PITCH, 0.0f, 120.0f);
		qv::LogCapture log;
		ASSERT_TRUE(host.SaveGame("client_share_patches")) << host.LastError();
	}
	// Taken after the first level has ended, so the two patches the load makes are counted on top
	// of it.
	const int before = SoundPatchCount();
	// Drops the plays recorded while the first level ran; what is found later comes from the load
	// and the ticks after it.
	sound.m_plays.clear();
	qv::LogCapture log;
	ASSERT_TRUE(host.LoadGame("client_share_patches")) << host.LastError();
	// A failed ASSERT returns from the test at once. The destructor still ends the level and
	// removes the file on that path.
	struct EndOfLevel
	{
		CQvHost& host;
		~EndOfLevel()
		{
			host.EndLevel();
			std::remove(host.SavePath("client_share_patches").c_str());
		}
	} end{host};
	host.RunTicks(1);
	std::vector<CSavedHum*> back;
	const auto& all = ClientEntityList().BaseEntities();
	// ClientOnlyOf() cannot serve here: it casts to CSavedClientOnly, which CSavedHum does not
	// derive from.
	for (unsigned short i = all.Head(); i != all.InvalidIndex(); i = all.Next(i))
		if (std::string(all[i]->GetClassname()) == "test_saved_hum")
			back.push_back(static_cast<CSavedHum*>(all[i]));
	ASSERT_EQ(back.size(), 1u);
	ASSERT_NE(back[0]->m_pHum, nullptr);
	ASSERT_NE(back[0]->m_pIdle, nullptr);
	EXPECT_EQ(SoundPatchCount(), before + 2);

	// Plays of any wave other than the hum's land in idle, so the check that idle is empty also
	// rules out stray sounds.
	std::vector<CHostEngineSound::Play> hum, idle;
	for (const CHostEngineSound::Play& play : sound.m_plays)
		(play.wave == "test/saved_hum.wav" ? hum : idle).push_back(play);
	ASSERT_FALSE(hum.empty()) << "the playing patch resumed on the local player, a networked entity";
	EXPECT_EQ(hum[0].flags, 3) << "resumed changing volume and pitch";
	EXPECT_FLOAT_EQ(hum[0].volume, 0.4f);
	EXPECT_EQ(hum[0].pitch, 90);
	EXPECT_TRUE(idle.empty()) << "the patch never played stays quiet";

	// These ticks have to carry the clock past the queued half second; before that the volume
	// would still read 0.4.
	host.RunTicks(40);
	EXPECT_NEAR(controller.GetVolume(back[0]->m_pHum), 0.8f, 1e-4f) << "its queued change came back";
	EXPECT_NEAR(controller.GetPitch(back[0]->m_pIdle), 120.0f, 1e-4f) << "so did the quiet patch's";
}

TEST_F(ClientSave, ADamagedEntityTableIsRefusedWithItsByte)
{
	HostSaveFile save;
	// A failed ASSERT inside the helper leaves only the helper. This wrapper ends the test as
	// well, so a half-read save is not used.
	ASSERT_NO_FATAL_FAILURE(SaveWithOneClientOnly("client_share_damaged", save));
	// The entity table's count opens the first handler's headers, "Entities", where the
	// directory's first locHeader field says.
	const std::vector<char>& buffer = save.client.buffer;
	const uint16_t locHeader = SymbolSlot(save.client, "locHeader");
	int32_t first = 0;
	// Steps byte by byte, since fields have no fixed alignment, and stops at the first non-zero
	// value found. The bound of 8 covers a field's header of two 16-bit numbers and its 4-byte
	// value. If nothing matches, first stays 0 and the ASSERT_GT below ends the test.
	for (size_t i = static_cast<size_t>(save.client.headersAt); !first && i + 8 <= buffer.size(); ++i)
	{
		uint16_t size, slot;
		memcpy(&size, buffer.data() + i, 2);
		memcpy(&slot, buffer.data() + i + 2, 2);
		if (size == 4 && slot == locHeader)
			memcpy(&first, buffer.data() + i + 4, 4);
	}
	// One count is below zero and one is positive but far beyond what the share can hold, so both
	// ends of the range check are tried.
	for (int32_t bad : {-1, 0x7FFFFFFF})
	{
		// Each case damages a fresh copy, so the count is the only thing wrong in it.
		HostSaveFile damaged = save;
		ASSERT_GT(first, 0);
		// locHeader is relative to the start of the header area: an area at 1000 and a value of
		// 156 put the count at 1156 in the share's buffer.
		size_t countAt = static_cast<size_t>(damaged.client.headersAt + first);
		memcpy(damaged.client.buffer.data() + countAt, &bad, 4);
		qv::LogCapture log;
		EXPECT_FALSE(host.LoadGameFrom(WriteHostSaveFile(damaged), "client_share_damaged")) << bad;
		// The message gives the byte within the whole file, hence the buffer's own place in the
		// file is added to the place within the buffer.
		EXPECT_EQ(host.LastError(), "save client_share_damaged is damaged: a count of entity-table entries larger than "
										 "the bytes left in the client's share at byte " +
										std::to_string(save.client.bufferAt + countAt))
			<< bad;
	}
	host.EndLevel();
	std::remove(host.SavePath("client_share_damaged").c_str());
}

TEST_F(ClientSave, TheEntityBlockKeepsNeverSavedEntriesEmptyAndALandmarkMakesNoClientOnlyEntity)
{
	ClientLevel level("save_demo");
	ASSERT_TRUE(level.Started());
	// The order of creation matters: the table checks below expect this entity second to last and
	// the never-saved one last.
	CSavedClientOnly* saved = MakeClientOnly("test_saved_clientonly", 5, 0.0f);
	CSavedClientOnly* never = MakeClientOnly("test_never_saved", 6, 0.0f);
	ASSERT_TRUE(saved && never);
	IBaseClientDLL* client = host.Client();
	qv::LogCapture log;
	// The client is driven directly here, without the host, so the test itself must keep the order
	// SaveInit, PreSave, Save, WriteSaveHeaders.
	CSaveRestoreData* data = client->SaveInit(0);
	ASSERT_NE(data, nullptr);
	client->PreSave(data);
	// Both positions are kept because reading jumps between them: the bodies start here, and the
	// headers start where Save() stopped.
	int32_t bodiesAt = data->m_nUsed;
	client->Save(data);
	int32_t headersAt = data->m_nUsed;
	// The table as the entity block built it: networked entities first, then the two client-only ones.
	ASSERT_GE(data->tableCount, 2);
	const entitytable_t& last = data->table[data->tableCount - 1];
	const entitytable_t& before = data->table[data->tableCount - 2];
	EXPECT_EQ(last.saveentityindex, -1);
	EXPECT_EQ(last.size, 0) << "a never-saved entity keeps its entry, with no data";
	EXPECT_FALSE(last.classname);
	EXPECT_GT(before.size, 0);
	EXPECT_STREQ(STRING(before.classname), "test_saved_clientonly");
	// Leaves out the last two entries: in a table of 5 it checks 0, 1 and 2.
	for (int i = 0; i + 2 < data->tableCount; ++i)
		EXPECT_GE(data->table[i].saveentityindex, 0) << i;
	client->WriteSaveHeaders(data);
	ASSERT_EQ(data->m_nFailed, 0);

	// Through a landmark (a level change) client-only entities stay behind.
	size_t beforeCount = ClientOnlyOf("test_saved_clientonly").size();
	// Makes the end of what was written the end of what may be read.
	data->m_nSize = data->m_nUsed;
	data->useLandmark = 1;
	// The headers lie after the bodies but must be read first, since the directory in them tells
	// where each block's body is.
	data->MoveTo(headersAt);
	client->ReadRestoreHeaders(data);
	data->MoveTo(bodiesAt);
	client->Restore(data, true);
	client->DispatchOnRestore();
	EXPECT_EQ(ClientOnlyOf("test_saved_clientonly").size(), beforeCount);
	IEngineClient& engineClient = host.EngineClient();
	// The table and the symbols are reached through data, so data is freed last.
	engineClient.SaveFreeMemory(data->table);
	engineClient.SaveFreeMemory(data->m_pSymbols);
	engineClient.SaveFreeMemory(data);
	// The globals must not go on pointing at the record just freed.
	host.ClientGlobalsRecord().pSaveData = nullptr;
}

TEST_F(ClientSave, EveryEntityTableEntryIsSavedWithNoEdict)
{
	HostSaveFile save;
	ASSERT_NO_FATAL_FAILURE(SaveWithOneClientOnly("client_share_edicts", save));
	std::remove(host.SavePath("client_share_edicts").c_str());
	const uint16_t table = SymbolSlot(save.client, "ETABLE");
	const uint16_t edict = SymbolSlot(save.client, "edictindex");
	ASSERT_NE(table, 0xFFFF);
	// Each entry is a field set: its header and field count, then each field's header and bytes.
	const std::vector<char>& buffer = save.client.buffer;
	// Copies the bytes because an offset may be odd. It does not check the range, so both loops
	// make sure of it before they call.
	auto u16 = [&buffer](size_t i)
	{
		uint16_t value;
		memcpy(&value, buffer.data() + i, 2);
		return value;
	};
	int entries = 0;
	std::vector<int32_t> edicts;
	for (size_t i = static_cast<size_t>(save.client.headersAt); i + 8 <= buffer.size(); ++i)
	{
		// An entry opens with a header of size 4 under the symbol ETABLE, and those 4 bytes are
		// its field count.
		if (u16(i) != 4 || u16(i + 2) != table)
			continue;
		++entries;
		int32_t fields;
		memcpy(&fields, buffer.data() + i + 4, 4);
		// Skips the entry's 4-byte header and its 4-byte field count.
		size_t field = i + 8;
		for (int f = 0; f < fields && field + 4 <= buffer.size(); ++f)
		{
			const uint16_t size = u16(field);
			if (u16(field + 2) == edict && size == 4 && field + 8 <= buffer.size())
			{
				int32_t value;
				memcpy(&value, buffer.data() + field + 4, 4);
				edicts.push_back(value);
			}
			// Moves past the field's header and its bytes: 8 on for a 4-byte value.
			field += 4 + size;
		}
		// The loop's ++i then lands on the first byte after the entry. An entry at 100 with one
		// 4-byte field ends at 116, so i becomes 115.
		i = field - 1;
	}
	ASSERT_GE(entries, 2) << "the local player and the client-only entity at least";
	// The client's entities have no edict of the server's: a new table entry says so, -1.
	EXPECT_EQ(edicts, std::vector<int32_t>(static_cast<size_t>(entries), -1));
}

TEST_F(ClientSave, ASaveRightAfterALoadHoldsTheClientsShareAsLoaded)
{
	// The server's share may differ (a map's auto logic wakes on a load); the client's must not.
	for (const char* map : {"save_demo", "client_demo"})
	{
		{
			ClientLevel level(map);
			ASSERT_TRUE(level.Started()) << map;
			host.RunTicks(30);
			qv::LogCapture log;
			ASSERT_TRUE(host.SaveGame("client_share_first")) << host.LastError();
		}
		qv::LogCapture log;
		ASSERT_TRUE(host.LoadGame("client_share_first")) << host.LastError();
		// No tick runs between the load and this save, so the client has had no time to change
		// what was loaded.
		ASSERT_TRUE(host.SaveGame("client_share_again")) << host.LastError();
		host.EndLevel();
		HostSaveFile first, again;
		std::string what;
		size_t at = 0;
		ASSERT_TRUE(ReadHostSaveFile(FileBytes(host.SavePath("client_share_first")), first, what, at)) << what;
		ASSERT_TRUE(ReadHostSaveFile(FileBytes(host.SavePath("client_share_again")), again, what, at)) << what;
		// Field headers name their fields by symbol slot, so equal bytes mean the same only if the
		// symbol tables are equal.
		EXPECT_EQ(first.client.symbols, again.client.symbols) << map;
		// The sizes must agree before the bytes are compared one by one.
		ASSERT_EQ(first.client.buffer.size(), again.client.buffer.size()) << map;
		// A frame built from a parent's and one rebuilt from angles may hold a zero of either sign.
		const size_t differs = qv::FirstDifferenceBeyondZeroSigns(first.client.buffer, again.client.buffer);
		EXPECT_EQ(differs, std::string::npos) << map << ": the client's bytes first differ at " << differs;
		std::remove(host.SavePath("client_share_first").c_str());
		std::remove(host.SavePath("client_share_again").c_str());
	}
}

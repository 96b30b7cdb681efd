// Saving and loading a game: the host drives the library's save steps, keeps
// the buffer with its symbols in a file, and hands both back on load.
#include <dirent.h>
#include <sys/stat.h>

#include <algorithm>
#include <cctype>
#include <cstdio>
#include <cstring>
#include <strings.h>

#include "platform/brodel0/dbg.h"
#include "platform/engine/saverestoredata.h"
#include "platform/engine/iservernetworkable.h"
#include "platform/engine/server_game_library.h"
#include "platform/host/filesystem/host_filesystem.h"
#include "platform/host/gui/host_gui.h"
#include "platform/host/host_client_services.h"
#include "platform/host/host_savedblocks.h"
#include "platform/host/host_savefile.h"
#include "platform/host/host_services.h"
#include "platform/host/qvhost.h"

namespace
{
std::string FailureText(int32_t failed)
{
	if (failed & SAVE_FAILED_OVERFLOW)
		return "the game's save buffer overflowed";
	if (failed & SAVE_FAILED_BLOCK_TOO_LARGE)
		return "a block of the save held more than 65535 bytes";
	if (failed & SAVE_FAILED_SYMBOLS_FULL)
		return "the save's table of field names was full";
	return "the game reported a failed save";
}

bool ReadWholeFile(const std::string& path, std::vector<uint8_t>& bytes)
{
	FILE* file = fopen(path.c_str(), "rb");
	if (!file)
		return false;
	bytes.clear();
	uint8_t chunk[65536];
	size_t got;
	while ((got = fread(chunk, 1, sizeof(chunk), file)) > 0)
		bytes.insert(bytes.end(), chunk, chunk + got);
	bool ok = !ferror(file);
	fclose(file);
	return ok;
}

// Written beside the file first, so a failed write never leaves half a save under the name.
bool WriteWholeFile(const std::string& path, const std::vector<uint8_t>& bytes)
{
	std::string temporary = path + ".part";
	FILE* file = fopen(temporary.c_str(), "wb");
	if (!file)
		return false;
	bool ok = fwrite(bytes.data(), 1, bytes.size(), file) == bytes.size();
	ok = fclose(file) == 0 && ok;
	if (ok)
		ok = rename(temporary.c_str(), path.c_str()) == 0;
	if (!ok)
		remove(temporary.c_str());
	return ok;
}

void CopyName(char* out, size_t size, const std::string& text) { snprintf(out, size, "%s", text.c_str()); }

std::string BadNameText(const std::string& name)
{
	return "\"" + name + "\" is not a save name: use 1 to 64 letters, digits, '_' or '-'";
}
} // namespace

std::string CQvHost::SavePath(const std::string& name) const
{
	return (m_options.binDir.empty() ? std::string(".") : m_options.binDir) + "/saves/" + name + ".sav";
}

void CQvHost::FreeSaveData()
{
	CSaveRestoreData* data = m_globals.pSaveData;
	if (!data)
		return;
	CHostEngineServer& engine = Engine();
	engine.SaveFreeMemory(data->table);
	engine.SaveFreeMemory(data->m_pSymbols);
	engine.SaveFreeMemory(data);
	m_globals.pSaveData = nullptr;
}

bool CQvHost::CaptureSave(HostSaveFile& save)
{
	if (!m_levelRunning)
	{
		m_lastError = "no level is running: nothing to save";
		return false;
	}
	FreeSaveData();
	CSaveRestoreData* data = m_server->SaveInit(0);
	if (!data)
	{
		m_lastError = "the game made no save data";
		return false;
	}
	CopyName(data->currentMapName, sizeof(data->currentMapName), m_mapName);

	save = HostSaveFile{};
	// The physics engines number the items this save names from 1.
	for (int i = 0; i < m_services->physics.GetActiveEnvironmentCount(); ++i)
		m_services->physics.Environment(i)->BeginSave();
	save.globalStateAt = data->m_nUsed;
	m_server->SaveGlobalState(data);
	m_server->PreSave(data);
	// After the pre-save step, which builds the entity table the list marks travellers in.
	m_server->BuildAdjacentMapList();
	int32_t levels = data->levelCount < 0
						 ? 0
						 : (data->levelCount > MAX_LEVEL_CONNECTIONS ? MAX_LEVEL_CONNECTIONS : data->levelCount);
	m_lastLevels.assign(data->levelList, data->levelList + levels);
	save.bodiesAt = data->m_nUsed;
	m_server->Save(data);
	save.headersAt = data->m_nUsed;
	m_server->WriteSaveHeaders(data);
	if (data->m_nFailed)
	{
		m_lastError = FailureText(data->m_nFailed);
		FreeSaveData();
		return false;
	}

	char comment[128] = "";
	m_server->GetSaveComment(comment, sizeof(comment));
	save.map = m_mapName;
	save.time = m_globals.curtime;
	save.tick = m_globals.tickcount;
	save.comment = comment;
	save.baseTime = data->baseTime;
	for (int32_t slot = 0; slot < data->m_nSymbols; ++slot)
	{
		if (data->m_pSymbols[slot])
			save.symbols.emplace_back(static_cast<uint16_t>(slot), data->m_pSymbols[slot]);
	}
	save.buffer.assign(data->m_pBase, data->m_pBase + data->m_nUsed);
	for (int32_t i = 0; i < m_services->engine.m_models.Count(); ++i)
		save.models.push_back(m_services->engine.m_models.Get(i));
	FreeSaveData();
	return CaptureClientShare(save);
}

namespace
{
void FreeClientSaveData(IEngineClient& engine, ClientGlobals& globals)
{
	CSaveRestoreData* data = globals.pSaveData;
	if (!data)
		return;
	engine.SaveFreeMemory(data->table);
	engine.SaveFreeMemory(data->m_pSymbols);
	engine.SaveFreeMemory(data);
	globals.pSaveData = nullptr;
}

// The body sizes of the share's blocks, read from its block directory: each body ends where
// the next begins, the last at the end of the body area.
// A damaged directory may place them anywhere an int reaches: sizes are taken in 64 bits.
std::vector<std::pair<std::string, int64_t>> ClientBlockSizes(const HostSaveShare& share)
{
	HostSavedBlocks directory;
	if (!ReadHostSavedBlocks(share.buffer, share.symbols, share.headersAt, directory))
		return {};
	std::vector<std::pair<std::string, int64_t>> blocks;
	for (size_t i = 0; i < directory.blocks.size(); ++i)
	{
		const int64_t end = i + 1 < directory.blocks.size() ? directory.blocks[i + 1].body : directory.bodySize;
		blocks.emplace_back(directory.blocks[i].name, end - directory.blocks[i].body);
	}
	return blocks;
}

// The edicts of the saved entities a load makes again into any edict, in the order it makes
// them, each with its class name. First come the world's own, which the world makes again as
// it is read and which a save leaves empty (they stand before every other entity with an edict,
// made as they were at the level's start); then the table's entries a load makes, in table
// order, leaving out the world, the players, what had no edict and what a load leaves out (no
// class or record, a record outside the data, one a transition took).
std::vector<std::pair<int32_t, std::string>> SavedEdictOrder(const HostSaveFile& save, int maxClients)
{
	constexpr int32_t kBroughtOver = 0x40000000;
	std::vector<HostSavedEntity> table;
	std::vector<std::pair<int32_t, std::string>> edicts;
	if (!ReadHostSavedEntities(save.buffer, save.symbols, save.headersAt, table))
		return edicts;
	const int64_t size = static_cast<int64_t>(save.buffer.size());
	bool madeByTheLoad = false;
	for (const HostSavedEntity& entry : table)
	{
		if (entry.edictindex != -1 || entry.saveentityindex <= maxClients)
			continue;
		const bool inData = entry.location >= 0 && entry.size >= 0 && entry.location < size &&
							entry.size <= size - entry.location;
		if (!entry.className.empty() && entry.size != 0 && !(entry.flags & kBroughtOver) && inData)
		{
			edicts.emplace_back(entry.saveentityindex, entry.className);
			madeByTheLoad = true;
		}
		else if (entry.size == 0 && !madeByTheLoad)
			edicts.emplace_back(entry.saveentityindex, std::string());
	}
	return edicts;
}

void SayClientBlocks(const HostSaveShare& share)
{
	std::string line;
	for (const auto& block : ClientBlockSizes(share))
		line += (line.empty() ? "" : ", ") + block.first + " " + std::to_string(block.second) +
				(line.empty() ? " bytes" : "");
	DevMsg(2, "qvhost: client save: %s\n", line.c_str());
}
} // namespace

bool CQvHost::CaptureClientShare(HostSaveFile& save)
{
	save.client = HostSaveShare{};
	if (!m_client)
		return true;
	IEngineClient& engine = EngineClient();
	FreeClientSaveData(engine, m_clientGlobals);
	CSaveRestoreData* data = m_client->SaveInit(0);
	if (!data)
	{
		m_lastError = "the client made no save data";
		return false;
	}
	HostSaveShare& share = save.client;
	m_client->PreSave(data);
	share.bodiesAt = data->m_nUsed;
	m_client->Save(data);
	share.headersAt = data->m_nUsed;
	m_client->WriteSaveHeaders(data);
	if (data->m_nFailed)
	{
		m_lastError = "the client's share: " + FailureText(data->m_nFailed);
		FreeClientSaveData(engine, m_clientGlobals);
		return false;
	}
	for (int32_t slot = 0; slot < data->m_nSymbols; ++slot)
	{
		if (data->m_pSymbols[slot])
			share.symbols.emplace_back(static_cast<uint16_t>(slot), data->m_pSymbols[slot]);
	}
	share.buffer.assign(data->m_pBase, data->m_pBase + data->m_nUsed);
	share.present = true;
	FreeClientSaveData(engine, m_clientGlobals);
	SayClientBlocks(share);
	return true;
}

bool CQvHost::RestoreClientShare(const HostSaveFile& save)
{
	const HostSaveShare& share = save.client;
	if (!m_client || !share.present)
		return true;
	IEngineClient& engine = EngineClient();
	FreeClientSaveData(engine, m_clientGlobals);
	int32_t length = static_cast<int32_t>(share.buffer.size());
	CSaveRestoreData* data = m_client->SaveInit(length);
	if (!data)
		return true;
	for (const auto& symbol : share.symbols)
		data->m_pSymbols[symbol.first] = symbol.second.c_str();
	memcpy(data->m_pBase, share.buffer.data(), static_cast<size_t>(length));
	data->m_nSize = length;
	data->baseTime = save.baseTime;
	data->m_nUsed = share.headersAt;
	data->m_pCurrent = data->m_pBase + share.headersAt;
	m_client->ReadRestoreHeaders(data);
	if (!NoteLoadDamage(*data, share.bufferAt, " in the client's share"))
	{
		data->m_nUsed = share.bodiesAt;
		data->m_pCurrent = data->m_pBase + share.bodiesAt;
		m_client->Restore(data, true);
		m_client->DispatchOnRestore();
		SayClientBlocks(share);
		NoteLoadDamage(*data, share.bufferAt, " in the client's share");
	}
	FreeClientSaveData(engine, m_clientGlobals);
	return m_loadDamage.empty();
}

bool CQvHost::NoteLoadDamage(const CSaveRestoreData& data, size_t bufferAt, const char* where)
{
	if (!(data.m_nFailed & SAVE_FAILED_DAMAGED))
		return false;
	if (m_loadDamage.empty())
	{
		// The position the library found is in its buffer; a person looks at the file.
		const size_t at = bufferAt + static_cast<size_t>(data.m_nFailedAt > 0 ? data.m_nFailedAt : 0);
		m_loadDamage = std::string(data.m_szFailedWhat[0] ? data.m_szFailedWhat : "damaged data") + where +
					   " at byte " + std::to_string(at);
	}
	return true;
}

bool CQvHost::SaveGame(const std::string& name)
{
	if (!IsValidSaveName(name))
	{
		m_lastError = BadNameText(name);
		return false;
	}
	HostSaveFile save;
	if (!CaptureSave(save))
	{
		m_lastError = "save " + name + " not written: " + m_lastError;
		return false;
	}
	std::string path = SavePath(name);
	mkdir(path.substr(0, path.rfind('/')).c_str(), 0755);
	std::vector<uint8_t> bytes = WriteHostSaveFile(save);
	if (!WriteWholeFile(path, bytes))
	{
		m_lastError = "save " + name + " not written: cannot write " + path;
		return false;
	}
	Msg("qvhost: saved %s at tick %d (%zu bytes) to %s\n", name.c_str(), save.tick, bytes.size(), path.c_str());
	return true;
}

bool CQvHost::LoadGame(const std::string& name)
{
	if (!IsValidSaveName(name))
	{
		m_lastError = BadNameText(name);
		return false;
	}
	std::string path = SavePath(name);
	std::vector<uint8_t> bytes;
	if (!ReadWholeFile(path, bytes))
	{
		m_lastError = "no save " + name + ": cannot read " + path;
		return false;
	}
	if (!LoadGameFrom(bytes, name, path))
		return false;
	Msg("qvhost: loaded %s: %s at tick %d\n", name.c_str(), m_mapName.c_str(), m_globals.tickcount);
	return true;
}

bool CQvHost::LoadGameFrom(const std::vector<uint8_t>& bytes, const std::string& name, const std::string& file)
{
	HostSaveFile save;
	std::string what;
	size_t at = 0;
	// Named by the save and by the file a person would open to look at it.
	const std::string damaged = "save " + name + (file.empty() ? "" : " (" + file + ")") + " is damaged: ";
	if (!ReadHostSaveFile(bytes, save, what, at))
	{
		m_lastError = damaged + what;
		if (at != HOST_SAVE_NO_BYTE)
			m_lastError += " at byte " + std::to_string(at);
		return false;
	}
	EndLevel();
	m_loadDamage.clear();
	if (StartLevelFrom(save.map, &save))
		return true;
	if (!m_loadDamage.empty())
		m_lastError = damaged + m_loadDamage;
	return false;
}

CSaveRestoreData* CQvHost::OpenSavedState(const HostSaveFile& save)
{
	FreeSaveData();
	int32_t length = static_cast<int32_t>(save.buffer.size());
	CSaveRestoreData* data = m_server->SaveInit(length);
	if (!data)
		return nullptr;
	CopyName(data->currentMapName, sizeof(data->currentMapName), save.map);
	for (const auto& symbol : save.symbols)
		data->m_pSymbols[symbol.first] = symbol.second.c_str();
	if (length)
		memcpy(data->m_pBase, save.buffer.data(), static_cast<size_t>(length));
	data->m_nSize = length;
	data->baseTime = save.baseTime;
	return data;
}

bool CQvHost::RestoreSavedState(const HostSaveFile& save, bool createPlayers)
{
	CSaveRestoreData* data = OpenSavedState(save);
	if (!data)
		return false;
	auto moveTo = [data](int32_t position)
	{
		data->m_nUsed = position;
		data->m_pCurrent = data->m_pBase + position;
	};
	moveTo(save.globalStateAt);
	m_server->RestoreGlobalState(data);
	moveTo(save.headersAt);
	m_server->ReadRestoreHeaders(data);
	// Damaged headers place the bodies wrongly: the level starts from its map instead, and the load
	// then fails on the damage; damaged bodies leave what was read, and the load fails the same.
	if (NoteLoadDamage(*data, save.bufferAt, ""))
	{
		FreeSaveData();
		return false;
	}
	// A saved game comes back where it was saved: as through a landmark at its own place.
	data->useLandmark = 1;
	data->landmarkOffset = Vector(0, 0, 0);
	moveTo(save.bodiesAt);
	// Every entity takes back the edict it had: the client's share names entities by them.
	const std::vector<std::pair<int32_t, std::string>> edicts = SavedEdictOrder(save, m_globals.maxClients);
	std::vector<int32_t> order;
	for (const auto& edict : edicts)
		order.push_back(edict.first);
	Engine().KeepSavedEdicts(order);
	m_server->Restore(data, createPlayers);
	Engine().KeepSavedEdicts({});
	for (const auto& edict : edicts)
	{
		// One the load removed leaves its edict free; one that came back elsewhere leaves it to another.
		const EdictSlot* slot = Engine().PEntityOfEntIndex(edict.first);
		if (edict.second.empty() || !slot || slot->m_bFree || !slot->m_pNetworkable)
			continue;
		const char* now = slot->m_pNetworkable->GetClassName();
		if (strcasecmp(now ? now : "", edict.second.c_str()) != 0)
			DevWarning("qvhost: the saved %s of edict %d came back in another edict (%s holds it); the client's "
					   "share names it by that edict\n",
					   edict.second.c_str(), edict.first, now ? now : "");
	}
	NoteLoadDamage(*data, save.bufferAt, "");
	FreeSaveData();
	return true;
}

bool CQvHost::ChangeLevel(const std::string& map, const std::string& landmark)
{
	if (!IsHostLevelName(map))
	{
		m_lastError = "changelevel: \"" + map + "\" is not a map name; the level goes on";
		return false;
	}
	if (!HostFileSystem().FileExists(("maps/" + map + ".ent").c_str(), "GAME"))
	{
		m_lastError = "changelevel: there is no map " + map + "; the level goes on";
		return false;
	}
	// Only a change through a landmark carries the level over (a single-player transition). One
	// that names none (the multiplayer rules' next map) starts the map as a new game: nothing is
	// saved, nothing travels, and the new level makes no transition autosave.
	HostSaveFile save;
	if (!landmark.empty() && !CaptureSave(save))
	{
		m_lastError = "changelevel to " + map + ": the transition save failed: " + m_lastError;
		return false;
	}
	if (landmark.empty())
		Msg("qvhost: changelevel %s -> %s\n", m_mapName.c_str(), map.c_str());
	else
	{
		Msg("qvhost: changelevel %s -> %s at landmark %s\n", m_mapName.c_str(), map.c_str(), landmark.c_str());
		m_transition = Transition{&save, m_mapName, landmark, m_lastLevels};
	}
	// The engine draws its loading picture from the old level's end until the new one has started.
	EngineClient().m_loading = true;
	EndLevel();
	if (m_client)
		Gui().RunFrame();
	bool started = StartLevelFrom(map, nullptr);
	EngineClient().m_loading = false;
	m_transition = Transition{};
	if (started)
		ReportLevelStart();
	return started;
}

void CQvHost::LoadAdjacentEntities(const std::string& oldLevel, const std::string& landmark)
{
	if (!m_transition.save || oldLevel != m_transition.fromMap)
		return;
	int level = -1;
	for (size_t i = 0; i < m_transition.levels.size(); ++i)
	{
		if (strcasecmp(m_transition.levels[i].mapName, m_mapName.c_str()) == 0 &&
			strcasecmp(m_transition.levels[i].landmarkName, landmark.c_str()) == 0)
			level = static_cast<int>(i);
	}
	if (level < 0)
	{
		DevMsg("qvhost: nothing travels from %s at landmark %s\n", oldLevel.c_str(), landmark.c_str());
		return;
	}
	// The landmark where this level has it: from this level's own list of adjacent maps.
	Vector here = m_transition.levels[level].vecLandmarkOrigin;
	bool found = false;
	if (m_server->SaveInit(0))
	{
		m_server->BuildAdjacentMapList();
		CSaveRestoreData* probe = m_globals.pSaveData;
		for (int32_t i = 0; i < probe->levelCount && i < MAX_LEVEL_CONNECTIONS && !found; ++i)
		{
			if (strcasecmp(probe->levelList[i].landmarkName, landmark.c_str()) == 0)
			{
				here = probe->levelList[i].vecLandmarkOrigin;
				found = true;
			}
		}
		FreeSaveData();
	}
	if (!found)
		Warning("qvhost: %s has no way back through landmark %s; travellers keep their places\n", m_mapName.c_str(),
				landmark.c_str());

	const HostSaveFile& save = *m_transition.save;
	CSaveRestoreData* data = OpenSavedState(save);
	if (!data)
		return;
	auto moveTo = [data](int32_t position)
	{
		data->m_nUsed = position;
		data->m_pCurrent = data->m_pBase + position;
	};
	moveTo(save.globalStateAt);
	m_server->RestoreGlobalState(data);
	moveTo(save.headersAt);
	m_server->ReadRestoreHeaders(data);
	data->useLandmark = 1;
	CopyName(data->landmarkName, sizeof(data->landmarkName), landmark);
	data->landmarkOffset = here - m_transition.levels[level].vecLandmarkOrigin;
	moveTo(save.bodiesAt);
	int moved = m_server->CreateEntityTransitionList(data, 1 << level);
	Msg("qvhost: %d entit%s came along from %s\n", moved, moved == 1 ? "y" : "ies", oldLevel.c_str());
	FreeSaveData();
}

std::string CQvHost::NewestSaveOf(const std::string& map) const
{
	std::string folder = SavePath("x");
	folder.erase(folder.rfind('/'));
	DIR* dir = opendir(folder.c_str());
	if (!dir)
		return {};
	std::string newest;
	struct timespec newestTime = {};
	while (dirent* entry = readdir(dir))
	{
		std::string file = entry->d_name;
		if (file.size() <= 4 || file.compare(file.size() - 4, 4, ".sav") != 0)
			continue;
		std::string name = file.substr(0, file.size() - 4);
		struct stat info;
		if (!IsValidSaveName(name) || stat(SavePath(name).c_str(), &info) != 0 || !S_ISREG(info.st_mode))
			continue;
		bool newer = newest.empty() || info.st_mtim.tv_sec > newestTime.tv_sec ||
					 (info.st_mtim.tv_sec == newestTime.tv_sec && info.st_mtim.tv_nsec > newestTime.tv_nsec);
		if (!newer)
			continue;
		std::vector<uint8_t> bytes;
		HostSaveFile save;
		std::string what;
		size_t at = 0;
		if (!ReadWholeFile(SavePath(name), bytes) || !ReadHostSaveFile(bytes, save, what, at) ||
			strcasecmp(save.map.c_str(), map.c_str()) != 0)
			continue;
		newest = name;
		newestTime = info.st_mtim;
	}
	closedir(dir);
	return newest;
}

bool CQvHost::ReloadLevel()
{
	if (!m_levelRunning)
	{
		m_lastError = "no level is running: nothing to reload";
		return false;
	}
	std::string map = m_mapName;
	std::string save = NewestSaveOf(map);
	if (!save.empty())
	{
		Msg("qvhost: reload: loading %s, the newest save of %s\n", save.c_str(), map.c_str());
		return LoadGame(save);
	}
	Msg("qvhost: reload: no save of %s; starting the level again\n", map.c_str());
	EndLevel();
	return StartLevel(map);
}

bool CQvHost::RunHostCommand(const std::vector<std::string>& args)
{
	if (strcasecmp(args[0].c_str(), "reload") == 0)
	{
		if (!ReloadLevel())
			Warning("qvhost: %s\n", m_lastError.c_str());
		return true;
	}
	// The game's own saves on reaching a place: an ordinary save under a fixed name.
	if (strcasecmp(args[0].c_str(), "autosave") == 0)
	{
		if (!SaveGame("autosave"))
			Warning("qvhost: %s\n", m_lastError.c_str());
		return true;
	}
	bool save = strcasecmp(args[0].c_str(), "save") == 0;
	if (!save && strcasecmp(args[0].c_str(), "load") != 0)
		return false;
	if (args.size() != 2)
	{
		Warning("usage: %s NAME (a save under saves/ beside the program)\n", save ? "save" : "load");
		return true;
	}
	if (!(save ? SaveGame(args[1]) : LoadGame(args[1])))
		Warning("qvhost: %s\n", m_lastError.c_str());
	return true;
}

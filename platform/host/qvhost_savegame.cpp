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
#include "platform/engine/server_game_library.h"
#include "platform/host/filesystem/host_filesystem.h"
#include "platform/host/gui/host_gui.h"
#include "platform/host/host_client_services.h"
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

// The body sizes of the share's blocks, read from its block directory: after the
// header area's two sizes and the directory's count, each block's szName, locHeader
// and locBody fields inside their field sets (a field that is zero is not written).
std::vector<std::pair<std::string, int32_t>> ClientBlockSizes(const HostSaveShare& share)
{
	const std::vector<char>& b = share.buffer;
	size_t at = static_cast<size_t>(share.headersAt);
	auto i32 = [&](int32_t& value)
	{
		if (at + 4 > b.size())
			return false;
		memcpy(&value, b.data() + at, 4);
		at += 4;
		return true;
	};
	auto symbolText = [&](uint32_t slot) -> std::string
	{
		for (const auto& symbol : share.symbols)
			if (symbol.first == slot)
				return symbol.second;
		return "";
	};
	int32_t headerSize = 0, bodySize = 0, count = 0;
	if (!i32(headerSize) || !i32(bodySize) || !i32(count) || count < 0 || count > 64)
		return {};
	std::vector<std::pair<std::string, int32_t>> blocks;
	std::vector<int32_t> starts;
	// The directory ends at the first repeated field of a block, or where the first
	// block's headers begin; what lies between is left over from the longer
	// placeholder directory written first.
	size_t end = b.size();
	std::vector<std::string> seen;
	for (;;)
	{
		if (at >= end)
			break;
		int32_t header = 0;
		if (!i32(header))
			break;
		size_t size = static_cast<uint16_t>(header & 0xFFFF);
		std::string name = symbolText(static_cast<uint32_t>(header) >> 16);
		if (name != "szName" && name != "locHeader" && name != "locBody")
		{
			// A field set's header is followed by its field count; a block's by its fields.
			if (name != "elems")
				at += 4;
			continue;
		}
		if (at + size > b.size() || (name != "szName" && blocks.empty()))
			return {};
		if (name != "szName" && std::find(seen.begin(), seen.end(), name) != seen.end())
			break;
		seen.push_back(name);
		if (name == "szName")
		{
			if (static_cast<int32_t>(blocks.size()) == count)
				break;
			seen.assign(1, name);
			blocks.emplace_back(std::string(b.data() + at, strnlen(b.data() + at, size)), 0);
			starts.push_back(0);
		}
		else if (name == "locBody" && size == 4)
			memcpy(&starts.back(), b.data() + at, 4);
		else if (name == "locHeader" && size == 4 && blocks.size() == 1)
		{
			int32_t firstHeaders = 0;
			memcpy(&firstHeaders, b.data() + at, 4);
			if (firstHeaders > 0)
				end = std::min(end, static_cast<size_t>(share.headersAt) + static_cast<size_t>(firstHeaders));
		}
		at += size;
	}
	for (size_t i = 0; i < blocks.size(); ++i)
		blocks[i].second = (i + 1 < starts.size() ? starts[i + 1] : bodySize) - starts[i];
	return blocks;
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
	if (!LoadGameFrom(bytes, name))
		return false;
	Msg("qvhost: loaded %s: %s at tick %d\n", name.c_str(), m_mapName.c_str(), m_globals.tickcount);
	return true;
}

bool CQvHost::LoadGameFrom(const std::vector<uint8_t>& bytes, const std::string& name)
{
	HostSaveFile save;
	std::string what;
	size_t at = 0;
	if (!ReadHostSaveFile(bytes, save, what, at))
	{
		m_lastError = "save " + name + " is damaged: " + what + " at byte " + std::to_string(at);
		return false;
	}
	EndLevel();
	m_loadDamage.clear();
	if (StartLevelFrom(save.map, &save))
		return true;
	if (!m_loadDamage.empty())
		m_lastError = "save " + name + " is damaged: " + m_loadDamage;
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
	m_server->Restore(data, createPlayers);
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

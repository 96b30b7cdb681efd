/*
 * Serves the engine side of a game from the host's memory: entity slots, precache and string
 * tables, random numbers, debug texts, model data and per-client state. The index a model name
 * gets in its precache table is also its place in the shared model list, and the model look-ups go
 * from there back to the name, its type and its studio or sprite data. Their cached answers are
 * checked against the table's generation. Client messages go on to a clients object when one is
 * set and otherwise give a plain default. ResetLevel empties slots, tables and model list
 * together, so that indices stay in step.
 */
#include "platform/host/host_services.h"
#include "platform/host/host_materialfile.h"

#include "platform/brodel0/dbg.h"
#include "platform/host/host_sentences.h"
#include "platform/host/host_soundscripts.h"

#include <cstdlib>
#include <cstring>
#include <strings.h>

#include <algorithm>
#include <cctype>
#include <cstdio>
#include <cstring>
#include <deque>

#include "platform/engine/engine_client.h"
#include "platform/engine/iservernetworkable.h"
#include "platform/engine/terrainmod.h"
#include "platform/host/filesystem/host_filesystem.h"
#include "platform/host/host_clients.h"
#include "platform/host/host_combinedmodel.h"
#include "platform/host/host_console.h"
#include "platform/host/host_modeldesc.h"
#include "platform/host/host_studiomodel.h"
#include "brodel1/math/mathlib.h"
#include "brodel1/scratchpad/scratchpad3d.h"
#include "brodel1/studio/combinedmodel.h"
#include "brodel1/studio/studio.h"

namespace
{
// Gives the one spelling used as a key for files and models, so "Models\Crate.MDL" and
// "models/crate.mdl" are the same entry. Null becomes the empty string.
std::string NormaliseName(const char* name)
{
	std::string s(name ? name : "");
	for (char& c : s)
	{
		c = c == '\\' ? '/' : static_cast<char>(tolower(static_cast<unsigned char>(c)));
	}
	return s;
}

// The models by index: each keeps its address while the host runs a level (entities hold them),
// and each index's address is kept in an array too, for the look-up every entity update makes.
class CHostModels
{
public:
	size_t size() const { return m_byIndex.size(); }
	void push_back(model_t model)
	{
		m_models.push_back(model);
		m_byIndex.push_back(&m_models.back());
	}
	void clear()
	{
		m_byIndex.clear();
		m_models.clear();
	}
	model_t* At(int index) const
	{
		return index >= 0 && static_cast<size_t>(index) < m_byIndex.size() ? m_byIndex[static_cast<size_t>(index)]
																		   : nullptr;
	}

private:
	// A deque does not move its elements when it grows at the end, which is what keeps the
	// addresses in m_byIndex good. A vector here would leave them dangling after a push_back.
	std::deque<model_t> m_models;
	std::vector<model_t*> m_byIndex;
};

CHostModels& Models()
{
	static CHostModels models;
	return models;
}
} // namespace

int32_t CHostPrecacheTable::Find(const char* name) const
{
	std::string key = NormaliseName(name);
	if (key.empty())
		return -1;
	auto found = m_indices.find(key);
	return found == m_indices.end() ? -1 : found->second;
}

// Adding a name that is already there, in whatever case or slash style, gives back its old index,
// even when the table is full. A null or empty name and a new name in a full table give -1.
int32_t CHostPrecacheTable::Add(const char* name)
{
	if (!name || !*name)
		return -1;
	int32_t found = Find(name);
	if (found >= 0)
		return found;
	if (Count() >= m_limit)
	{
		fprintf(stderr, "qvhost: precache table '%s' is full (%d entries)\n", m_name.c_str(), m_limit);
		return -1;
	}
	m_names.push_back(NormaliseName(name));
	// The name was pushed just before, so Count() - 1 is its own place: the first name in an empty
	// table gets 0.
	m_indices.emplace(m_names.back(), Count() - 1);
	return Count() - 1;
}

const char* CHostPrecacheTable::Get(int32_t index) const
{
	return index >= 0 && index < Count() ? m_names[index].c_str() : nullptr;
}

// ---------------------------------------------------------------------------

CHostEngineServer::CHostEngineServer() : m_edicts(kMaxEdicts)
{
	// A slot's stored index equals its place in the array. ClientCommand reads it from the slot,
	// while IndexOfEdict works it out from the address, so the two must agree.
	for (int32_t i = 0; i < kMaxEdicts; ++i)
		m_edicts[i].m_EdictIndex = i;
}

void CHostEngineServer::ServerCommand(const char* text) { HostConsole().AddText(text); }

// Keeps the command as "index: text" without its line ends, so "say hi\n" for slot 3 is kept as
// "3: say hi". After 1024 kept lines further ones are still logged but no longer stored.
void CHostEngineServer::ClientCommand(EdictSlot* edict, const char* text)
{
	if (!edict || !text)
		return;
	std::string line = std::to_string(edict->m_EdictIndex) + ": " + text;
	while (!line.empty() && (line.back() == '\n' || line.back() == '\r'))
		line.pop_back();
	DevMsg(2, "client command %s\n", line.c_str());
	if (m_clientCommands.size() < 1024)
		m_clientCommands.push_back(line);
}
void CHostEngineServer::ServerExecute() { HostConsole().Execute(); }
int CHostEngineServer::Cmd_Argc() { return HostConsole().Argc(); }
const char* CHostEngineServer::Cmd_Argv(int index) { return HostConsole().Argv(index); }
const char* CHostEngineServer::Cmd_Args() { return HostConsole().Args(); }

// Takes a slot in one of three ways: the forced index, the next saved edict while a saved list is
// held, or the lowest free slot past the clients. Null means a forced index out of range or no
// free slot left.
EdictSlot* CHostEngineServer::CreateEdict(int32_t forceIndex)
{
	if (forceIndex >= 0)
	{
		if (forceIndex >= kMaxEdicts)
			return nullptr;
		// A forced slot is handed out even when it is already taken. The hint stays as it is:
		// filling a slot cannot make a lower one free.
		EdictSlot& e = m_edicts[forceIndex];
		e.m_bFree = false;
		m_edictLimit = std::max(m_edictLimit, forceIndex + 1);
		return &e;
	}
	// Slot 0 (the world's) and the client slots are only ever taken by force.
	const int32_t firstEntitySlot = m_maxClients + 1;
	if (!m_savedEdicts.empty())
		return TakeSavedEdict(firstEntitySlot);
	// Every slot below the hint is taken, so the lowest free slot is found
	// without rescanning them.
	for (int32_t i = m_firstFreeHint > firstEntitySlot ? m_firstFreeHint : firstEntitySlot; i < kMaxEdicts; ++i)
	{
		if (m_edicts[i].m_bFree)
		{
			m_edicts[i].m_bFree = false;
			// The scan began at the hint or at the first entity slot and passed only taken slots,
			// so the next search can start after this one. With 4 clients the first entity slot is
			// 5; taking it moves the hint to 6.
			m_firstFreeHint = i + 1;
			// One past the highest slot handed out. RemoveEdict does not lower it; ResetLevel puts
			// it back to 0.
			m_edictLimit = std::max(m_edictLimit, i + 1);
			return &m_edicts[i];
		}
	}
	m_firstFreeHint = kMaxEdicts;
	return nullptr;
}

// Sets the slots that coming CreateEdict calls without a forced index are to get, in the given
// order. An empty list drops the reservations, and CreateEdict goes back to its lowest-free
// search.
void CHostEngineServer::KeepSavedEdicts(std::vector<int32_t> edicts)
{
	m_savedEdicts.clear();
	m_reservedEdicts.assign(edicts.empty() ? 0 : kMaxEdicts, false);
	for (int32_t index : edicts)
	{
		// Leaves out the world, the client slots, indices past the array and repeats. With 4
		// clients, {0, 3, 7, 7, 9} keeps 7 and 9. m_maxClients must therefore be set before this
		// call.
		if (index <= m_maxClients || index >= kMaxEdicts || m_reservedEdicts[index])
			continue;
		m_savedEdicts.push_back({index, false});
		m_reservedEdicts[index] = true;
	}
	m_nextSavedEdict = 0;
}

// Hands out saved slots in list order, and otherwise the lowest free slot that is not reserved. If
// 7 and 9 are saved and 7 was taken by force, this call uses up the entry for 7 and gives, say, 5;
// the next call gives 9.
EdictSlot* CHostEngineServer::TakeSavedEdict(int32_t firstEntitySlot)
{
	// The first saved edict not handed out yet, when it is free; one already taken (by force)
	// cannot be had, and its entity takes a slot that no saved entity waits for.
	while (m_nextSavedEdict < m_savedEdicts.size() && m_savedEdicts[m_nextSavedEdict].given)
		++m_nextSavedEdict;
	int32_t index = -1;
	if (m_nextSavedEdict < m_savedEdicts.size())
	{
		SavedEdict& next = m_savedEdicts[m_nextSavedEdict];
		next.given = true;
		// The reservation ends even when the slot turns out to be taken. Otherwise a slot freed
		// later would stay closed to the search below.
		m_reservedEdicts[next.index] = false;
		if (m_edicts[next.index].m_bFree)
			index = next.index;
	}
	// Runs only when no saved slot was found, as the condition tests index first. Reserved slots
	// are passed over because entities still to come are waiting for them.
	for (int32_t i = firstEntitySlot; index < 0 && i < kMaxEdicts; ++i)
		if (m_edicts[i].m_bFree && !m_reservedEdicts[i])
			index = i;
	if (index < 0)
		return nullptr;
	// Taking a slot keeps every slot below the hint taken.
	m_edicts[index].m_bFree = false;
	// The hint is not moved here: the slot may lie above free ones that were skipped as reserved,
	// and moving the hint past them would hide them from CreateEdict.
	m_edictLimit = std::max(m_edictLimit, index + 1);
	return &m_edicts[index];
}

// Frees the slot and lowers the hint when the slot lies below it, which keeps the rule that
// CreateEdict relies on. The entity object itself is not deleted here; only the slot's pointer to
// it is cleared.
void CHostEngineServer::RemoveEdict(EdictSlot* edict)
{
	if (!edict)
		return;
	edict->m_bFree = true;
	edict->m_pUnk = nullptr;
	int32_t index = IndexOfEdict(edict);
	// An entity made and removed while the saved ones come back (a class made only to precache
	// it) gives its saved edict back to the entity it was kept for.
	for (size_t i = 0; i < m_savedEdicts.size(); ++i)
	{
		if (m_savedEdicts[i].index != index || !m_savedEdicts[i].given)
			continue;
		m_savedEdicts[i].given = false;
		m_reservedEdicts[index] = true;
		// Steps back to the earliest entry that was returned, so the next TakeSavedEdict finds it.
		// Entries after it that are already given are skipped there by their flag.
		m_nextSavedEdict = std::min(m_nextSavedEdict, i);
	}
	if (index < m_firstFreeHint)
		m_firstFreeHint = index;
}

// Works by address, so a pointer from outside the array gives 0, as null does. Since 0 is also the
// world's slot, callers that want a client test for an index above 0.
int32_t CHostEngineServer::IndexOfEdict(const EdictSlot* edict)
{
	if (!edict || edict < m_edicts.data() || edict >= m_edicts.data() + kMaxEdicts)
		return 0;
	return static_cast<int32_t>(edict - m_edicts.data());
}

EdictSlot* CHostEngineServer::PEntityOfEntIndex(int32_t index)
{
	return index >= 0 && index < kMaxEdicts ? &m_edicts[index] : nullptr;
}

int32_t CHostEngineServer::GetEntityCount()
{
	return static_cast<int32_t>(
		std::count_if(m_edicts.begin(), m_edicts.end(), [](const EdictSlot& e) { return !e.m_bFree; }));
}

// Brings the model list up to the size of the name table, so that one index serves both. After
// ResetLevel both hold entry 0, so the first new name gets index 1 and adds model_t{1}. A known
// name adds nothing.
int32_t CHostEngineServer::PrecacheModel(const char* name, bool)
{
	int32_t index = m_models.Add(name);
	while (index >= 0 && static_cast<int32_t>(Models().size()) <= index)
		Models().push_back(model_t{static_cast<int32_t>(Models().size())});
	return index;
}

int32_t CHostEngineServer::PrecacheSentenceFile(const char* name, bool) { return m_sentences.Add(name); }
// Reads the list on the first question about a sentence. The names, lengths and waves come from
// one parse and share their indices, and the groups hold indices into the same names, so the four
// must be replaced together.
void CHostEngineServer::ReadSentences()
{
	if (m_sentencesRead)
		return;
	// Set before the file is opened, so a missing file is not looked for again. The lists then
	// stay empty and the look-ups give their "none" answers.
	m_sentencesRead = true;
	CHostFileSystem& fs = HostFileSystem();
	if (FileRef file = fs.Open("scripts/sentences.txt", "rb", "GAME"))
	{
		std::string text(fs.Size(file), '\0');
		int got = fs.Read(text.data(), static_cast<int>(text.size()), file);
		fs.Close(file);
		// Cuts the buffer to the bytes really read; a failed read leaves an empty text, which
		// parses to no names.
		text.resize(got > 0 ? static_cast<size_t>(got) : 0);
		m_sentenceNames = HostSentences_Parse(text.c_str(), &m_sentenceLengths, &m_sentenceWaves);
		m_sentenceGroups = HostSentences_Groups(m_sentenceNames);
	}
}

int32_t CHostEngineServer::SentenceIndexFromName(const char* name)
{
	ReadSentences();
	return HostSentences_Find(m_sentenceNames, name);
}

// The pointer goes into the stored name, so it lasts no longer than the list. An index outside the
// list gives null here, while SentenceWave gives "".
const char* CHostEngineServer::SentenceName(int32_t index)
{
	ReadSentences();
	if (index < 0 || index >= static_cast<int32_t>(m_sentenceNames.size()))
		return nullptr;
	return m_sentenceNames[static_cast<size_t>(index)].c_str();
}

const char* CHostEngineServer::SentenceWave(int32_t index)
{
	ReadSentences();
	if (index < 0 || index >= static_cast<int32_t>(m_sentenceWaves.size()))
		return "";
	return m_sentenceWaves[static_cast<size_t>(index)].c_str();
}

float CHostEngineServer::SentenceLength(int32_t index)
{
	ReadSentences();
	if (index < 0 || index >= static_cast<int32_t>(m_sentenceLengths.size()))
		return 0.0f;
	return m_sentenceLengths[static_cast<size_t>(index)];
}

int32_t CHostEngineServer::SentenceGroupIndexFromName(const char* name)
{
	ReadSentences();
	return HostSentences_FindGroup(m_sentenceGroups, name);
}

// Picks a sentence of the group, copies its name to the caller's buffer when there is one, and
// returns the sentence's index, not its place in the group. A group is made with its first
// sentence, so the remainder below does not divide by zero.
int32_t CHostEngineServer::SentenceGroupPick(int32_t groupIndex, char* name, int32_t nameLength)
{
	ReadSentences();
	if (groupIndex < 0 || groupIndex >= static_cast<int32_t>(m_sentenceGroups.size()))
		return -1;
	const std::vector<int>& sentences = m_sentenceGroups[static_cast<size_t>(groupIndex)].sentences;
	// A small linear congruential sequence: the same picks on every run.
	m_sentencePickState = m_sentencePickState * 1664525u + 1013904223u;
	// Uses the high bits, because the low bits of such a sequence repeat after few steps.
	const int index = sentences[(m_sentencePickState >> 16) % sentences.size()];
	if (name && nameLength > 0)
	{
		const std::string& picked = m_sentenceNames[static_cast<size_t>(index)];
		// Leaves room for the null, which std::string::copy does not write. With nameLength 4,
		// "FACE_0" is copied as "FAC".
		const size_t length = std::min(picked.size(), static_cast<size_t>(nameLength - 1));
		picked.copy(name, length);
		name[length] = '\0';
	}
	return index;
}

// Copies the name at place pick in the group and returns the place to ask for next, so the caller
// holds the position between calls. Unlike SentenceGroupPick, the result is a place in the group
// and not a sentence index.
int32_t CHostEngineServer::SentenceGroupPickSequential(int32_t groupIndex, char* name, int32_t nameLength,
														 int32_t pick, bool reset)
{
	ReadSentences();
	if (groupIndex < 0 || groupIndex >= static_cast<int32_t>(m_sentenceGroups.size()))
		return -1;
	const std::vector<int>& sentences = m_sentenceGroups[static_cast<size_t>(groupIndex)].sentences;
	if (sentences.empty())
		return -1;
	const int32_t last = static_cast<int32_t>(sentences.size()) - 1;
	// With three sentences, pick 7 becomes 0 when reset is set and 2 when it is not; a negative
	// pick starts at 0 either way.
	if (pick < 0 || pick > last)
		pick = reset || pick < 0 ? 0 : last;
	if (name && nameLength > 0)
	{
		const std::string& picked = m_sentenceNames[static_cast<size_t>(sentences[static_cast<size_t>(pick)])];
		const size_t length = std::min(picked.size(), static_cast<size_t>(nameLength - 1));
		picked.copy(name, length);
		name[length] = '\0';
	}
	if (pick < last)
		return pick + 1;
	// Reached at the last sentence: with reset the round begins again at 0, without it the same
	// last place is returned on and on.
	return reset ? 0 : pick;
}

int32_t CHostEngineServer::PrecacheDecal(const char* name, bool)
{
	const int32_t count = m_decals.Count();
	const int32_t index = m_decals.Add(name);
	// Add gives an index at or above the old count only for a new name, so repeats and the -1 of a
	// failed add are not logged.
	if (index >= count)
		DevMsg(3, "precache decal %d %s\n", index, m_decals.Get(index));
	return index;
}
int32_t CHostEngineServer::PrecacheGeneric(const char* name, bool) { return m_generic.Add(name); }
bool CHostEngineServer::IsModelPrecached(const char* name) const { return m_models.Find(name) >= 0; }
bool CHostEngineServer::IsGenericPrecached(const char* name) const { return m_generic.Find(name) >= 0; }
bool CHostEngineServer::IsDecalPrecached(const char* name) const { return m_decals.Find(name) >= 0; }

const char* CHostEngineServer::GetPlayerNetworkIDString(const EdictSlot* edict)
{
	return m_clients ? m_clients->NetworkId(edict) : "";
}

int32_t CHostEngineServer::GetPlayerUserId(const EdictSlot* edict)
{
	return m_clients ? m_clients->UserIdOfEdict(edict) : -1;
}

// Null means there is no clients object to write to. When there is one, the message begun here or
// by EntityMessageBegin is finished through MessageEnd.
CBitBufferWriter* CHostEngineServer::UserMessageBegin(IRecipientFilter* filter, int32_t messageType)
{
	return m_clients ? m_clients->BeginMessage(filter, messageType) : nullptr;
}

CBitBufferWriter* CHostEngineServer::EntityMessageBegin(int32_t entityIndex, ServerClass*, bool reliable)
{
	return m_clients ? m_clients->BeginEntityMessage(entityIndex, reliable) : nullptr;
}

void CHostEngineServer::MessageEnd()
{
	if (m_clients)
		m_clients->EndMessage();
}

void CHostEngineServer::PlaybackTempEntity(IRecipientFilter& filter, float delay, const void* sender,
										   const SendTable* table, int32_t classID)
{
	if (m_clients)
		m_clients->PlaybackTempEntity(filter, delay, sender, table, classID);
}

EdictSlot* CHostEngineServer::CreateFakeClient(const char* name)
{
	return m_clients ? m_clients->CreateFakeClient(name) : nullptr;
}

const char* CHostEngineServer::GetClientConVarValue(int32_t clientIndex, const char* name)
{
	return m_clients ? m_clients->ConVarValue(clientIndex, name) : nullptr;
}

void CHostEngineServer::ResetPVS(uint8_t* pvs, int32_t pvsSize)
{
	if (m_clients)
		m_clients->ResetPVS(pvs, pvsSize);
}

void CHostEngineServer::AddOriginToPVS(const Vector& origin)
{
	if (m_clients)
		m_clients->AddOriginToPVS(origin);
}

// The first box that holds the point decides, with the faces counted in, so a point on a face
// shared by two boxes belongs to the earlier one. The order of m_areaBoxes therefore matters. A
// point in no box is in area 1.
int32_t CHostEngineServer::GetArea(const Vector& origin)
{
	for (const AreaBox& box : m_areaBoxes)
	{
		if (origin.x >= box.mins.x && origin.y >= box.mins.y && origin.z >= box.mins.z && origin.x <= box.maxs.x &&
			origin.y <= box.maxs.y && origin.z <= box.maxs.z)
			return box.area;
	}
	return 1;
}

// Sets the single bit of the asked area: area 10 is bit 2 of byte 1, so that byte becomes 4. An
// area outside the buffer leaves it all zero, and the size is returned all the same.
int32_t CHostEngineServer::GetAreaBits(int32_t area, uint8_t* bits, int32_t bytes)
{
	if (!bits || bytes <= 0)
		return 0;
	memset(bits, 0, static_cast<size_t>(bytes));
	if (area >= 0 && area < bytes * 8)
		bits[area >> 3] = static_cast<uint8_t>(1u << (area & 7));
	return bytes;
}

// Puts every entity into cluster 0 and area 1. This must agree with GetClusterForOrigin and
// GetPVSForCluster, which treat the level as one cluster, and with the visibility checks, which
// look at bit 0 alone.
void CHostEngineServer::BuildEntityClusterList(EdictSlot*, VisClusters* info)
{
	if (!info)
		return;
	info->m_nHeadNode = 0;
	info->m_nClusterCount = 1;
	// Points at the array inside the same structure, so the pointer is good only as long as that
	// structure lives.
	info->m_pClusters = info->m_pClustersInline;
	info->m_pClustersInline[0] = 0;
	info->m_nAreaNum = 1;
	info->m_nAreaNum2 = 0;
}

int32_t CHostEngineServer::GetClusterForOrigin(const Vector&) { return 0; }

int32_t CHostEngineServer::GetPVSForCluster(int32_t cluster, int32_t outputPVSLength, uint8_t* outputPVS)
{
	if (!outputPVS || outputPVSLength <= 0)
		return 0;
	memset(outputPVS, 0, static_cast<size_t>(outputPVSLength));
	// Cluster 0 is the one cluster there is; another number gives an empty set, for which the
	// three checks below answer false.
	if (cluster == 0)
		outputPVS[0] = 1;
	return outputPVSLength;
}

bool CHostEngineServer::CheckOriginInPVS(const Vector&, const uint8_t* pvs, int32_t pvsSize)
{
	return pvs && pvsSize > 0 && (pvs[0] & 1);
}

bool CHostEngineServer::CheckBoxInPVS(const Vector&, const Vector&, const uint8_t* pvs, int32_t pvsSize)
{
	return pvs && pvsSize > 0 && (pvs[0] & 1);
}

bool CHostEngineServer::CheckHeadnodeVisible(int32_t, const uint8_t* pvs, int32_t pvsSize)
{
	return pvs && pvsSize > 0 && (pvs[0] & 1) != 0;
}

// The caller's mask must hold 8 words, or 256 client bits. Without a clients object it is cleared,
// so stale bits do not name receivers.
void CHostEngineServer::Message_DetermineMulticastRecipients(bool usePAS, const Vector& origin, uint32_t* clientBits)
{
	if (!clientBits)
		return;
	if (m_clients)
		m_clients->MulticastRecipients(usePAS, origin, clientBits);
	else
		memset(clientBits, 0, 8 * sizeof(uint32_t));
}

// Restores the level from the saved game through the host's save code; false when there is none to
// restore, and the level starts from its map text.
bool CHostEngineServer::LoadGameState(const char* mapName, bool createPlayers)
{
	return m_loadGameState && m_loadGameState(mapName ? mapName : "", createPlayers);
}

// Gives zeroed memory to be returned through SaveFreeMemory. Zero counts or sizes become 1 because
// calloc may answer null for an empty request, which would look like a failure.
void* CHostEngineServer::SaveAllocMemory(size_t count, size_t size)
{
	return calloc(count ? count : 1, size ? size : 1);
}
void CHostEngineServer::SaveFreeMemory(void* memory) { free(memory); }
void CHostEngineServer::LoadAdjacentEnts(const char* oldLevel, const char* landmarkName)
{
	if (m_loadAdjacentEnts)
		m_loadAdjacentEnts(oldLevel ? oldLevel : "", landmarkName ? landmarkName : "");
}

// Notes the request in m_levelChange and prints it; the running level is left as it is. A second
// call before the note is used replaces the first.
void CHostEngineServer::ChangeLevel(const char* mapName, const char* landmarkName)
{
	m_levelChange.map = mapName ? mapName : "";
	m_levelChange.landmark = landmarkName ? landmarkName : "";
	// A deathmatch map change ("changelevel NAME") names no landmark.
	if (m_levelChange.landmark.empty())
		Msg("qvhost: changelevel to %s requested\n", m_levelChange.map.c_str());
	else
		Msg("qvhost: changelevel to %s at landmark %s requested\n", m_levelChange.map.c_str(),
			m_levelChange.landmark.c_str());
}

// Planes set for a portal come before its boxes, and among the boxes the first with the key is
// used to work the plane out from the viewer's position. Without a match the outputs are left
// untouched, so the caller must look at the result.
bool CHostEngineServer::GetAreaPortalPlane(const Vector& viewOrigin, int32_t portalKey, Vector* normal, float* distance)
{
	auto found = m_areaPortalPlanes.find(portalKey);
	if (found != m_areaPortalPlanes.end())
	{
		*normal = found->second.first;
		*distance = found->second.second;
		return true;
	}
	for (const HostPortalBox& box : m_areaPortalBoxes)
	{
		if (box.portal != portalKey)
			continue;
		HostAreaPortals_Plane(box, viewOrigin, normal, distance);
		return true;
	}
	return false;
}

// m_lightStyles holds the latest pattern of a style, cut to 64 characters, while the log keeps the
// successive changes up to its limit. Null counts as an empty pattern.
void CHostEngineServer::LightStyle(int32_t style, const char* pattern)
{
	std::string text = pattern ? pattern : "";
	if (text.size() > 64)
		text.resize(64);
	m_lightStyles[style] = text;
	DevMsg(3, "lightstyle %d \"%s\"\n", style, text.c_str());
	if (m_lightStyleLog.size() < 65536)
		m_lightStyleLog.push_back(std::to_string(style) + " " + text);
}

// Writes the decal down as a line of text and does not draw it. A line longer than the buffer is
// cut at 255 characters, and after 4096 lines the list stops growing while the log goes on.
void CHostEngineServer::StaticDecal(const Vector& origin, int32_t decalIndex, int32_t entityIndex, int32_t modelIndex,
									bool lowPriority)
{
	char line[256];
	snprintf(line, sizeof(line), "decal %s ent=%d model=%d at=(%.1f %.1f %.1f) low=%d", m_decals.Get(decalIndex) ? m_decals.Get(decalIndex) : "?",
			 entityIndex, modelIndex, origin.x, origin.y, origin.z, lowPriority ? 1 : 0);
	DevMsg(2, "static %s\n", line);
	if (m_staticDecals.size() < 4096)
		m_staticDecals.push_back(line);
}

void CHostEngineServer::ApplyTerrainMod(int32_t type, const CTerrainModParams& record)
{
	// A morph also says how far it pushes; a plain change has no strength.
	char strength[48] = "";
	if (record.m_flStrength != 0.0f)
		snprintf(strength, sizeof(strength), " strength=%g", record.m_flStrength);
	char line[256];
	snprintf(line, sizeof(line), "terrain %d at=(%.1f %.1f %.1f) radius=%g flags=%d%s", type, record.m_vCenter.x,
			 record.m_vCenter.y, record.m_vCenter.z, record.m_flRadius, record.m_Flags, strength);
	DevMsg(2, "%s\n", line);
	if (m_terrainMods.size() < 4096)
		m_terrainMods.push_back(line);
}

void CHostEngineServer::DrawMapToScratchPad(IScratchPad3D* pad, uint32_t)
{
	if (!pad || !m_worldTrace)
		return;
	for (const HostWorldBox& box : m_worldTrace->World())
		pad->PlotBoxOutline(box.mins, box.maxs, Vector(0.6f, 0.6f, 0.6f));
}

// Brings the level's state back to the start: lists emptied, slots freed, tables cleared. Sentence
// lists are not touched, as they belong to the game folder and not to a level.
void CHostEngineServer::ResetLevel()
{
	m_lightStyles.clear();
	m_lightStyleLog.clear();
	m_ambientMessages.clear();
	m_staticDecals.clear();
	m_terrainMods.clear();
	m_areaPortalStates.clear();
	m_areaPortalPlanes.clear();
	m_areaPortalBoxes.clear();
	m_views.clear();
	m_crosshairAngles.clear();
	for (EdictSlot& e : m_edicts)
	{
		e.m_bFree = true;
		e.m_pUnk = nullptr;
	}
	m_firstFreeHint = 1;
	m_edictLimit = 0;
	// An empty list ends the reservations of the last load, so CreateEdict works from the hint
	// again.
	KeepSavedEdicts({});
	m_models.Clear();
	m_sentences.Clear();
	m_decals.Clear();
	m_generic.Clear();
	// Destroys the model objects, so pointers got from GetModel before this call must not be used
	// after it.
	Models().clear();
	// Model 0 is no model; the level's world model comes next.
	m_models.ReserveEmpty();
	// Goes with the reserved name above: both tables must start at the same count, or
	// PrecacheModel would give a name the index of another model.
	Models().push_back(model_t{0});
}

// ---------------------------------------------------------------------------

int32_t CHostStringTable::AddString(const char* value, int32_t userDataLength, const void* userData)
{
	if (!value)
		return INVALID_STRING_INDEX;
	int32_t index = FindStringIndex(value);
	bool added = index == INVALID_STRING_INDEX;
	if (added)
	{
		if (GetNumStrings() >= m_max)
		{
			fprintf(stderr, "qvhost: string table '%s' is full (%d entries)\n", m_name.c_str(), m_max);
			return INVALID_STRING_INDEX;
		}
		m_entries.push_back(Entry{value, {}, false});
		index = GetNumStrings() - 1;
	}
	if (userData && userDataLength > 0)
		SetStringUserData(index, userDataLength, userData);
	// Comes after the user data is stored, because the callback is handed that data along with the
	// string.
	if (added && m_changed)
		TellChanged(index);
	return index;
}

void CHostStringTable::TellChanged(int32_t index)
{
	m_changed(m_changedObject, this, index, GetString(index), GetStringUserData(index, nullptr));
}

// Tells the new callback of the strings already in the table, so a listener that comes late sees
// the same entries as an early one. A null function ends the notices.
void CHostStringTable::SetStringChangedCallback(void* object, pfnStringChanged changeFunc)
{
	m_changedObject = object;
	m_changed = changeFunc;
	for (int32_t i = 0; m_changed && i < GetNumStrings(); ++i)
		TellChanged(i);
}

const char* CHostStringTable::GetString(int32_t index)
{
	return index >= 0 && index < GetNumStrings() ? m_entries[index].value.c_str() : nullptr;
}

void CHostStringTable::SetStringUserData(int32_t index, int32_t length, const void* userData)
{
	if (index < 0 || index >= GetNumStrings())
		return;
	Entry& e = m_entries[index];
	const uint8_t* bytes = static_cast<const uint8_t*>(userData);
	// Copies the bytes, so the caller's buffer may go away. Null data clears the entry, while data
	// of length 0 is kept as present but empty; hasUserData tells the two apart.
	e.userData.assign(bytes, bytes + (userData && length > 0 ? length : 0));
	e.hasUserData = userData != nullptr;
}

const void* CHostStringTable::GetStringUserData(int32_t index, int32_t* length)
{
	if (index < 0 || index >= GetNumStrings() || !m_entries[index].hasUserData)
	{
		if (length)
			*length = 0;
		return nullptr;
	}
	if (length)
		*length = static_cast<int32_t>(m_entries[index].userData.size());
	return m_entries[index].userData.data();
}

int32_t CHostStringTable::FindStringIndex(const char* value)
{
	for (size_t i = 0; value && i < m_entries.size(); ++i)
	{
		if (m_entries[i].value == value)
			return static_cast<int32_t>(i);
	}
	return INVALID_STRING_INDEX;
}

CHostStringTables::~CHostStringTables() { RemoveAllTables(); }

// Null is the answer for a missing name, a name already in use and a size below 1. The table's id
// is the count before it is added, which makes it the table's place in m_tables for GetTable.
IStringTable* CHostStringTables::CreateStringTable(const char* tableName, int32_t maxEntries)
{
	if (!tableName || FindTable(tableName) || maxEntries <= 0)
		return nullptr;
	m_tables.push_back(new CHostStringTable(tableName, GetNumTables(), maxEntries));
	return m_tables.back();
}

IStringTable* CHostStringTables::FindTable(const char* tableName) const
{
	for (CHostStringTable* t : m_tables)
	{
		if (tableName && strcmp(t->GetTableName(), tableName) == 0)
			return t;
	}
	return nullptr;
}

IStringTable* CHostStringTables::GetTable(int32_t tableId) const
{
	return tableId >= 0 && tableId < GetNumTables() ? m_tables[tableId] : nullptr;
}

// The list owns its tables, so pointers handed out by CreateStringTable, FindTable and GetTable
// end here, as they do in the destructor.
void CHostStringTables::RemoveAllTables()
{
	for (CHostStringTable* t : m_tables)
		delete t;
	m_tables.clear();
}

// ---------------------------------------------------------------------------

uint32_t CHostRandom::Next()
{
	// PCG-XSH-RR: deterministic and identical on every machine.
	uint64_t old = m_state;
	m_state = old * 6364136223846793005ull + 1442695040888963407ull;
	uint32_t xorshifted = static_cast<uint32_t>(((old >> 18u) ^ old) >> 27u);
	uint32_t rot = static_cast<uint32_t>(old >> 59u);
	// Rotates right by the top five bits of the old state. The mask turns a left shift of 32,
	// which is undefined for a 32-bit value, into 0 when rot is 0.
	return (xorshifted >> rot) | (xorshifted << ((32u - rot) & 31u));
}

void CHostRandom::SetSeed(int seed)
{
	// The cast through uint32_t keeps a negative seed from filling the upper half with ones, so -1
	// changes only the low 32 bits.
	m_state = 0x853C49E6748FEA9Bull ^ static_cast<uint64_t>(static_cast<uint32_t>(seed));
	// Steps once and drops the result, because Next makes its output from the state before the
	// step, which is still the plain seed mix.
	Next();
}

float CHostRandom::RandomFloat(float low, float high)
{
	// Keeps 24 bits, which a float holds exactly. The largest value, 16777215, is scaled to about
	// 1, so the upper end can be reached as well as the lower.
	return low + (high - low) * (static_cast<float>(Next() >> 8) * (1.0f / 16777215.0f));
}

// Both ends can come out. A range that is empty or turned round gives low without taking a number
// from the sequence, so later draws do not shift.
int CHostRandom::RandomInt(int low, int high)
{
	if (high <= low)
		return low;
	// Counted in 64 bits, since the full int range has 2^32 values and would overflow an int.
	uint64_t range = static_cast<uint64_t>(static_cast<int64_t>(high) - low) + 1;
	// Scales instead of taking a remainder. For 1 to 6 the range is 6, and a draw of 0x80000000
	// gives (2^31 * 6) >> 32 = 3, so the result is 4.
	return static_cast<int>(low + static_cast<int64_t>((static_cast<uint64_t>(Next()) * range) >> 32));
}

// ---------------------------------------------------------------------------

namespace
{
std::string Vec(const float* v)
{
	char text[96];
	snprintf(text, sizeof(text), "(%g %g %g)", v ? v[0] : 0.0f, v ? v[1] : 0.0f, v ? v[2] : 0.0f);
	return text;
}
} // namespace

// A text goes three ways: into the list of texts to draw, into the record of overlay calls through
// Keep, and to NoteText for printing. Null text counts as empty.
void CHostDebugOverlay::AddScreenTextOverlay(float x, float y, float duration, int r, int g, int b, int a,
											 const char* text)
{
	DebugTextLine& entry = AddText(duration, text);
	entry.flXPos = x;
	entry.flYPos = y;
	entry.r = r;
	entry.g = g;
	entry.b = b;
	entry.a = a;
	char head[128];
	snprintf(head, sizeof(head), "screentext (%g %g) rgba %d %d %d %d %g ", x, y, r, g, b, a, duration);
	Keep(head + std::string(text ? text : ""));
	char where[64];
	snprintf(where, sizeof(where), "screen (%g %g)", x, y);
	NoteText(where, text);
}

void CHostDebugOverlay::AddSweptBoxOverlay(const float* start, const float* end, const float* mins, const float* maxs,
										   const float* angles, int r, int g, int b, int a, float duration)
{
	char text[64];
	snprintf(text, sizeof(text), " rgba %d %d %d %d %g", r, g, b, a, duration);
	Keep("sweptbox " + Vec(start) + " " + Vec(end) + " " + Vec(mins) + " " + Vec(maxs) + " " + Vec(angles) +
					text);
}

void CHostDebugOverlay::AddGridOverlay(const float* origin) { Keep("grid " + Vec(origin)); }

void CHostDebugOverlay::OverlayLine(const float* origin, const float* dest, int r, int g, int b, bool noDepthTest,
									float duration)
{
	char text[64];
	snprintf(text, sizeof(text), " rgb %d %d %d %s %g", r, g, b, noDepthTest ? "nodepth" : "depth", duration);
	Keep("line " + Vec(origin) + " " + Vec(dest) + text);
}

void CHostDebugOverlay::OverlayBox(const float* origin, const float* mins, const float* maxs, const float* angles,
								   int r, int g, int b, int a, float duration)
{
	char text[64];
	snprintf(text, sizeof(text), " rgba %d %d %d %d %g", r, g, b, a, duration);
	Keep("box " + Vec(origin) + " " + Vec(mins) + " " + Vec(maxs) + " " + Vec(angles) + text);
}

void CHostDebugOverlay::AddTriangleOverlay(const float* p1, const float* p2, const float* p3, int r, int g, int b,
										   int a, bool noDepthTest, float duration)
{
	char text[80];
	snprintf(text, sizeof(text), " rgba %d %d %d %d %s %g", r, g, b, a, noDepthTest ? "nodepth" : "depth", duration);
	Keep("triangle " + Vec(p1) + " " + Vec(p2) + " " + Vec(p3) + text);
}

// Drops the pending texts and this frame's notes. m_shown stays, so a text drawn again before the
// next EndFrame does not count as new.
void CHostDebugOverlay::ClearAllOverlays()
{
	Keep("clear");
	m_texts.clear();
	m_drawn.clear();
}

void CHostDebugOverlay::AddTextOverlay(const float* origin, float duration, const char* text)
{
	DebugTextLine& entry = AddText(duration, text);
	entry.bUseOrigin = true;
	for (int i = 0; i < 3; ++i)
		entry.origin[i] = origin[i];
	Keep("text " + Vec(origin) + " " + (text ? text : ""));
	// A text in the world is known by its words: it may move as its owner does.
	NoteText("at " + Vec(origin), text);
}

// Makes an entry with its text and end time; the caller fills in place and colour afterwards.
// Entries are held by unique_ptr, so the returned reference stays good when the vector grows,
// though not once the entry is dropped.
DebugTextLine& CHostDebugOverlay::AddText(float duration, const char* text)
{
	// Without a client to clear them the texts would pile up: the oldest go first.
	constexpr size_t kMostTexts = 4096;
	if (m_texts.size() >= kMostTexts)
		m_texts.erase(m_texts.begin());
	m_texts.push_back(std::make_unique<DebugTextLine>());
	DebugTextLine& entry = *m_texts.back();
	snprintf(entry.text, sizeof(entry.text), "%s", text ? text : "");
	entry.endTime = m_time + duration;
	LinkTexts();
	return entry;
}

// GetNext follows raw pointers from entry to entry, so they are set anew after each change of the
// list. Without this an entry could point to one already deleted.
void CHostDebugOverlay::LinkTexts()
{
	for (size_t i = 0; i < m_texts.size(); ++i)
		m_texts[i]->nextOverlayText = i + 1 < m_texts.size() ? m_texts[i + 1].get() : nullptr;
}

DebugTextLine* CHostDebugOverlay::GetFirst() { return m_texts.empty() ? nullptr : m_texts.front().get(); }

DebugTextLine* CHostDebugOverlay::GetNext(DebugTextLine* current)
{
	return current ? current->nextOverlayText : nullptr;
}

void CHostDebugOverlay::ClearDeadOverlays()
{
	// A text of no duration is drawn once.
	m_texts.erase(std::remove_if(m_texts.begin(), m_texts.end(),
								 [this](const std::unique_ptr<DebugTextLine>& entry) { return entry->endTime <= m_time; }),
				  m_texts.end());
	LinkTexts();
}

// Projects a world point for the stored view. It returns 0 when the point is on the screen and 1
// when it is not; a point beside the screen still gets its coordinates, while one at or behind the
// eye leaves the output untouched.
int CHostDebugOverlay::ScreenPosition(const float* point, float* screen)
{
	Vector forward, right, up;
	AnglesToVectors(QAngle(m_viewAngles[0], m_viewAngles[1], m_viewAngles[2]), &forward, &right, &up);
	const Vector offset = Vector(point[0], point[1], point[2]) - Vector(m_viewOrigin[0], m_viewOrigin[1], m_viewOrigin[2]);
	const float depth = DotProduct(offset, forward);
	if (depth <= 0.0f || m_screenWide <= 0 || m_screenTall <= 0)
		return 1;
	// 90 degrees across: the screen's half width is one unit at depth one.
	const float across = DotProduct(offset, right) / depth;
	// The ratio makes a unit up as many pixels as a unit across. At 640 by 480, a point 10 ahead,
	// 5 right and 5 up has across 0.5 and upward 0.667, which gives x = 480 and y = 80, each 160
	// pixels from the middle.
	const float upward = DotProduct(offset, up) / depth * static_cast<float>(m_screenWide) / static_cast<float>(m_screenTall);
	screen[0] = 0.5f * static_cast<float>(m_screenWide) * (1.0f + across);
	screen[1] = 0.5f * static_cast<float>(m_screenTall) * (1.0f - upward);
	screen[2] = depth;
	return screen[0] < 0.0f || screen[0] >= static_cast<float>(m_screenWide) || screen[1] < 0.0f ||
				   screen[1] >= static_cast<float>(m_screenTall)
			   ? 1
			   : 0;
}

// Takes fractions of the screen, so 0.5 of a width of 640 is 320. The result is 1 when a fraction
// lies outside 0 to 1, but the position is written in both cases.
int CHostDebugOverlay::ScreenPosition(float xFraction, float yFraction, float* screen)
{
	screen[0] = xFraction * static_cast<float>(m_screenWide);
	screen[1] = yFraction * static_cast<float>(m_screenTall);
	screen[2] = 0.0f;
	return xFraction < 0.0f || xFraction > 1.0f || yFraction < 0.0f || yFraction > 1.0f ? 1 : 0;
}

void CHostDebugOverlay::NoteText(const std::string& where, const char* text)
{
	if (!m_printTexts)
		return;
	std::string words = text ? text : "";
	while (!words.empty() && (words.back() == '\n' || words.back() == ' '))
		words.pop_back();
	// World texts are keyed by their words so that a moving one is printed once.
	const bool world = where.compare(0, 3, "at ") == 0;
	// A world text "hello" has the key "text hello" and the value "at (1 2 3): hello"; other texts
	// have their place as key and the words as value. Two world texts with the same words share
	// one entry, and the later position wins.
	m_drawn[world ? "text " + words : where] = world ? where + ": " + words : words;
}

// Prints what this frame drew that the last one did not: world texts when their words are new,
// others when the words at their place changed.
void CHostDebugOverlay::EndFrame(int tick)
{
	if (!m_printTexts)
		return;
	for (const auto& [where, words] : m_drawn)
	{
		const bool world = where.compare(0, 5, "text ") == 0;
		auto shown = m_shown.find(where);
		if (shown != m_shown.end() && (world || shown->second == words))
			continue;
		if (world)
			Msg("overlay %d %s\n", tick, words.c_str());
		else
			Msg("overlay %d %s: %s\n", tick, where.c_str(), words.c_str());
	}
	// This frame's notes become the ones to compare with next time. A text missing for one frame
	// is therefore printed again when it comes back.
	m_shown.swap(m_drawn);
	m_drawn.clear();
}

void CHostDebugOverlay::AddEntityTextOverlay(int entityIndex, int lineOffset, float duration, int r, int g, int b,
											 int a, const char* text)
{
	float origin[3];
	// Without a position for the entity no text is queued for drawing, but the call is still
	// recorded and noted below.
	if (m_entityOrigin && m_entityOrigin(entityIndex, origin))
	{
		DebugTextLine& entry = AddText(duration, text);
		entry.bUseOrigin = true;
		for (int i = 0; i < 3; ++i)
			entry.origin[i] = origin[i];
		entry.lineOffset = lineOffset;
		entry.r = r;
		entry.g = g;
		entry.b = b;
		entry.a = a;
	}
	char head[96];
	snprintf(head, sizeof(head), "entitytext %d line %d rgba %d %d %d %d %g ", entityIndex, lineOffset, r, g, b, a,
			 duration);
	Keep(head + std::string(text ? text : ""));
	char where[48];
	snprintf(where, sizeof(where), "entity %d line %d", entityIndex, lineOffset);
	NoteText(where, text);
}

// ---------------------------------------------------------------------------

const model_t* CHostModelInfo::GetModel(int modelIndex)
{
	return Models().At(modelIndex);
}

const char* CHostModelInfo::GetModelName(const model_t* model) const
{
	return model ? m_engine.m_models.Get(model->index) : nullptr;
}

// The numbers are 0 for no model, 1 for a brush model, 2 for a sprite and 3 for a studio model;
// other methods here compare against them. A miss goes to FindModelType, which fills the cache.
int CHostModelInfo::GetModelType(const model_t* model) const
{
	// Asked for every entity several times a frame: a known type answers before anything else.
	if (const KnownModelType* known = KnownTypeOf(model))
		return known->type;
	return FindModelType(model);
}

// Reads the cache and does not change it. Null means "not known yet": the table has another
// generation, the index is past the end, or the entry's type is still negative.
const CHostModelInfo::KnownModelType* CHostModelInfo::KnownTypeOf(const model_t* model) const
{
	if (!model || m_modelTypesGeneration != m_engine.m_models.Generation() || model->index < 0)
		return nullptr;
	const size_t index = static_cast<size_t>(model->index);
	return index < m_modelTypes.size() && m_modelTypes[index].type >= 0 ? &m_modelTypes[index] : nullptr;
}

int CHostModelInfo::FindModelType(const model_t* model) const
{
	if (!model)
		return 0;
	if (m_modelTypesGeneration != m_engine.m_models.Generation())
	{
		// A new generation means that the same indices may stand for other names, so the old types
		// are dropped before the look-up below.
		m_modelTypes.clear();
		m_modelTypesGeneration = m_engine.m_models.Generation();
	}
	if (const KnownModelType* known = KnownTypeOf(model))
		return known->type;
	const size_t index = static_cast<size_t>(model->index);
	const char* name = GetModelName(model);
	const int type = ModelTypeOfName(name);
	// An index's name never changes once the table has one for it.
	if (name && model->index >= 0)
	{
		if (index >= m_modelTypes.size())
			m_modelTypes.resize(index + 1);
		m_modelTypes[index] = KnownModelType{static_cast<int8_t>(type), BrushNumberOfName(name)};
	}
	return type;
}

int CHostModelInfo::BrushNumberOf(const model_t* model) const
{
	if (const KnownModelType* known = KnownTypeOf(model))
		return known->brushNumber;
	return model ? BrushNumberOfName(GetModelName(model)) : 0;
}

int CHostModelInfo::ModelTypeOfName(const char* name)
{
	// Whatever is neither a brush nor a studio name counts as a sprite: "*3" and "maps/a.bsp" give
	// 1, "models/a.MDL" gives 3, "sprites/glow.vmt" gives 2.
	if (!name || !name[0])
		return 0;
	// Brush models are named "*N" or by the map file; studio models end in ".mdl".
	size_t length = strlen(name);
	auto endsWith = [&](const char* suffix)
	{
		size_t n = strlen(suffix);
		return length >= n && strcasecmp(name + length - n, suffix) == 0;
	};
	if (name[0] == '*' || endsWith(".bsp"))
		return 1;
	if (endsWith(".mdl"))
		return 3;
	return 2;
}

const StudioHdr* CHostModelInfo::GetStudiomodel(const model_t* model)
{
	// The index's last answer first: while the table keeps its generation the index still
	// names the model that answer was found for.
	if (const HeaderLookup* known = KnownLookup(model))
		return known->header;
	return FindStudiomodel(model);
}

const StudioHdr* CHostModelInfo::FindStudiomodel(const model_t* model)
{
	if (!model || model->index < 0)
		return nullptr;
	const size_t index = static_cast<size_t>(model->index);
	const char* name = GetModelName(model);
	if (!name)
		return nullptr;
	if (GetModelType(model) != 3)
		return nullptr;
	const StudioHdr* header = StudioHeaderByName(NormaliseName(name));
	// Only a header that was found is kept. A failed look-up is tried again, so a model handed
	// over later by SetStudioModel is seen.
	if (header)
	{
		if (index >= m_headerLookups.size())
			m_headerLookups.resize(index + 1);
		m_headerLookups[index] = {header, m_studioGeneration, m_engine.m_models.Generation()};
	}
	return header;
}

// Models already in memory come first, and a description file is tried only after them. The name
// must be normalised by the caller, since the comparison is exact.
const StudioHdr* CHostModelInfo::StudioHeaderByName(const std::string& name)
{
	for (const auto& entry : m_studioModels)
	{
		if (entry.first == name)
			return reinterpret_cast<const StudioHdr*>(entry.second.data());
	}
	return LoadDescribedModel(name);
}

// A handle is the name's place plus 1, which leaves 0 free to mean no model. It stands for the
// name and not for an address, so after SetStudioModel it leads to the new header.
int CHostModelInfo::CacheHandle(const std::string& name)
{
	auto found = std::find(m_handleNames.begin(), m_handleNames.end(), name);
	if (found != m_handleNames.end())
		return static_cast<int>(found - m_handleNames.begin()) + 1;
	m_handleNames.push_back(name);
	return static_cast<int>(m_handleNames.size());
}

const StudioHdr* CHostModelInfo::GetStudioHeaderByHandle(int handle)
{
	if (handle < 1 || handle > static_cast<int>(m_handleNames.size()))
		return nullptr;
	return StudioHeaderByName(m_handleNames[handle - 1]);
}

const StudioHdr* CHostModelInfo::FindIncludedModel(const StudioHdr*, const char* fileName, int* handle)
{
	std::string name = NormaliseName(fileName ? fileName : "");
	const StudioHdr* header = StudioHeaderByName(name);
	if (handle)
		*handle = header ? CacheHandle(name) : 0;
	return header;
}

// Builds the merged model of a header that includes others and keeps it by the header's address.
// Null means that nothing is included, or that the header is not one of this object's stored
// models and so has no name to make a handle from.
combinedmodel_t* CHostModelInfo::GetCombinedModel(const StudioHdr* header)
{
	if (!header || StudioHeader_IncludedModelCount(header) == 0)
		return nullptr;
	auto found = m_combinedModels.find(header);
	if (found != m_combinedModels.end())
		return found->second.get();
	std::string name;
	for (const auto& entry : m_studioModels)
		if (reinterpret_cast<const StudioHdr*>(entry.second.data()) == header)
			name = entry.first;
	if (name.empty())
		return nullptr;
	// Kept before it is filled: assembling asks for the root's own combined model.
	combinedmodel_t* model =
		(m_combinedModels[header] = std::unique_ptr<combinedmodel_t, CombinedModelDeleter>(new combinedmodel_t)).get();
	model->groups[model->groups.AddToTail()].cacheHandle = CacheHandle(name);
	IModelInfo* previous = StudioHeader_ModelInfo();
	StudioHeader_SetModelInfo(this);
	// Assembling looks up the included models through the global model info, so this object stands
	// in for the call and the previous one is put back afterwards.
	model->AddModel(0, header);
	StudioHeader_SetModelInfo(previous);
	return model;
}

void CHostModelInfo::CombinedModelDeleter::operator()(combinedmodel_t* model) const
{
	FreeCombinedModelGroups(*model);
	delete model;
}

// Sets list to the sequences and returns their count, with null for an empty list. The array
// belongs to this object or to the combined model and ends when SetStudioModel replaces a stored
// model.
int CHostModelInfo::GetAutoplayList(const StudioHdr* header, const uint16_t** list)
{
	// The last list found answers its header again at once (a header that includes no model, so
	// that no combined model answers first).
	if (header && header == m_lastAutoplayHeader)
	{
		*list = m_lastAutoplayList->empty() ? nullptr : m_lastAutoplayList->data();
		return static_cast<int>(m_lastAutoplayList->size());
	}
	if (combinedmodel_t* combined = GetCombinedModel(header))
	{
		*list = combined->autoplaySequences.Count() ? &combined->autoplaySequences[0] : nullptr;
		return combined->autoplaySequences.Count();
	}
	// Counted once per model: every animated entity asks for it every frame.
	auto found = m_autoplayLists.find(header);
	if (found == m_autoplayLists.end())
	{
		std::vector<uint16_t> sequences(static_cast<size_t>(StudioHeader_CountAutoplaySequences(header)));
		if (!sequences.empty())
			StudioHeader_CopyAutoplaySequences(header, sequences.data(), static_cast<int>(sequences.size()));
		found = m_autoplayLists.emplace(header, std::move(sequences)).first;
	}
	// Only a header without includes is remembered here. One with includes must go through
	// GetCombinedModel first, and the shortcut at the top would pass it by.
	if (header && StudioHeader_IncludedModelCount(header) == 0)
	{
		m_lastAutoplayHeader = header;
		m_lastAutoplayList = &found->second;
	}
	*list = found->second.empty() ? nullptr : found->second.data();
	return static_cast<int>(found->second.size());
}

// Gives the bounds, keys and mass that came with a description file, or null for a model that has
// none. The GetStudiomodel call also makes sure that the lookup entry used below exists.
const CHostModelInfo::DescribedExtras* CHostModelInfo::Extras(const model_t* model)
{
	if (const HeaderLookup* known = KnownLookup(model); known && known->extrasFound)
		return known->extras;
	if (GetModelType(model) != 3 || !GetStudiomodel(model))
		return nullptr;
	// Bounds are asked for every entity every frame: the lookup is kept with the header's
	// (entries of m_extras are never removed, so the pointer stays good).
	HeaderLookup& known = m_headerLookups[static_cast<size_t>(model->index)];
	if (!known.extrasFound)
	{
		auto it = m_extras.find(NormaliseName(GetModelName(model)));
		known.extras = it != m_extras.end() ? &it->second : nullptr;
		// Also set when nothing was found, so a model without extras does not cost a map search
		// each time.
		known.extrasFound = true;
	}
	return known.extras;
}

// Builds a studio model from the description beside its name: "models/crate.mdl" is read from
// "models/crate.mdesc". Success stores the extras and the built bytes; the header returned points
// into those bytes.
const StudioHdr* CHostModelInfo::LoadDescribedModel(const std::string& name)
{
	if (std::find(m_describedModels.begin(), m_describedModels.end(), name) != m_describedModels.end())
		return nullptr;
	// Noted before the attempt, so a missing or malformed file is tried once and not again on each
	// look-up.
	m_describedModels.push_back(name);
	const std::string suffix = ".mdl";
	if (name.size() <= suffix.size() || name.compare(name.size() - suffix.size(), suffix.size(), suffix) != 0)
		return nullptr;
	std::string path = name.substr(0, name.size() - suffix.size()) + ".mdesc";
	CHostFileSystem& fs = HostFileSystem();
	FileRef file = fs.Open(path.c_str(), "rb", "GAME");
	if (!file)
		return nullptr;
	std::string text(fs.Size(file), '\0');
	int got = fs.Read(text.data(), static_cast<int>(text.size()), file);
	fs.Close(file);
	text.resize(got > 0 ? static_cast<size_t>(got) : 0);
	CHostStudioModelBuilder builder(name.c_str());
	if (!HostModelDesc_Parse(HostShownPath(path).c_str(), text.c_str(), builder))
		return nullptr;
	DescribedExtras& extras = m_extras[name];
	extras.hasBounds = builder.m_hasBounds;
	extras.mins = builder.m_boundsMins;
	extras.maxs = builder.m_boundsMaxs;
	for (const auto& box : builder.m_collisionBoxes)
		extras.boxes.push_back({box.piece, {box.mins, box.maxs}});
	extras.collisionKeys = builder.m_collisionKeys;
	extras.modelKeys = builder.m_modelKeys;
	extras.mass = builder.m_mass;
	extras.surfaceProp = builder.m_surfaceProp;
	m_studioModels.emplace_back(name, builder.Build());
	return reinterpret_cast<const StudioHdr*>(m_studioModels.back().second.data());
}

// Replaces the bytes stored for a name, or just removes them when data is empty. Header pointers
// handed out for the old bytes end here.
void CHostModelInfo::SetStudioModel(const char* name, std::vector<unsigned char> data)
{
	std::string key = NormaliseName(name);
	for (auto it = m_studioModels.begin(); it != m_studioModels.end(); ++it)
	{
		if (it->first == key)
		{
			// Combined models and autoplay lists may name the old header; they are made again when asked.
			m_combinedModels.clear();
			m_autoplayLists.clear();
			m_lastAutoplayHeader = nullptr;
			m_lastAutoplayList = nullptr;
			m_studioModels.erase(it);
			// Header lookups are stored with this number, so raising it makes the kept ones out of
			// date, including those that hold the erased header.
			++m_studioGeneration;
			break;
		}
	}
	if (!data.empty())
		m_studioModels.emplace_back(std::move(key), std::move(data));
}

const HostSpriteDesc& CHostModelInfo::SpriteDescription(const model_t* model) const
{
	std::string name = NormaliseName(GetModelName(model));
	auto found = m_sprites.find(name);
	if (found != m_sprites.end())
		return found->second;
	// The entry is made before the file is read, so a sprite without a usable material keeps its
	// default description and is not read again.
	HostSpriteDesc& description = m_sprites[name];
	const size_t dot = name.find_last_of('.');
	const size_t slash = name.find_last_of('/');
	const std::string material =
		dot != std::string::npos && (slash == std::string::npos || dot > slash) ? name.substr(0, dot) : name;
	if (HostMaterial_IsUnsafeName(material))
		return description;
	const std::string path = "materials/" + material + ".vmt";
	CHostFileSystem& fs = HostFileSystem();
	FileRef file = fs.Open(path.c_str(), "rb", "GAME");
	if (!file)
		return description;
	std::string text(fs.Size(file), '\0');
	int got = fs.Read(text.data(), static_cast<int>(text.size()), file);
	fs.Close(file);
	text.resize(got > 0 ? static_cast<size_t>(got) : 0);
	// A malformed file is reported by the parser; the sprite keeps one frame and no size.
	HostMaterialRecord record;
	if (HostMaterial_Parse(text.c_str(), path.c_str(), record))
	{
		description.frames = record.frames;
		description.width = static_cast<float>(record.width);
		description.height = static_cast<float>(record.height);
	}
	return description;
}

CClientSpriteModel* CHostModelInfo::GetSpriteRecord(const model_t* model)
{
	if (!m_spriteClient || !model)
		return nullptr;
	// Asked for by every sprite and beam drawn: the answer is kept per model while the model
	// precache table keeps its names.
	if (m_spriteRecordsGeneration != m_engine.m_models.Generation())
	{
		// The map's keys are addresses of model objects, and a later level may put another model
		// at the same address, so answers from the old generation cannot be kept.
		m_spriteRecordOfModel.clear();
		m_spriteRecordsGeneration = m_engine.m_models.Generation();
	}
	auto known = m_spriteRecordOfModel.find(model);
	if (known != m_spriteRecordOfModel.end())
		return known->second;
	CClientSpriteModel* record = MakeSpriteRecord(model);
	// A null record is kept too, so a model that is no sprite is turned down at once next time.
	m_spriteRecordOfModel.emplace(model, record);
	return record;
}

// Records are kept by name, apart from the per-model answers, so a sprite used again in a later
// level gets its old record and InitSprite is not run twice on it.
CClientSpriteModel* CHostModelInfo::MakeSpriteRecord(const model_t* model)
{
	if (GetModelType(model) != 2)
		return nullptr;
	const char* name = GetModelName(model);
	std::unique_ptr<std::max_align_t[]>& record = m_spriteRecords[NormaliseName(name)];
	if (!record)
	{
		const int size = m_spriteClient->GetSpriteSize();
		// Rounds the client's size up to whole units, which gives memory aligned for ordinary
		// types. With units of 16 bytes, a size of 40 takes 3 units, or 48 bytes; a size of 0 or
		// less still gets one.
		const size_t units = (static_cast<size_t>(size > 0 ? size : 1) + sizeof(std::max_align_t) - 1) /
							 sizeof(std::max_align_t);
		// The empty parentheses zero the memory before the client sets it up.
		record.reset(new std::max_align_t[units]());
		m_spriteClient->InitSprite(reinterpret_cast<CClientSpriteModel*>(record.get()), name ? name : "");
	}
	return reinterpret_cast<CClientSpriteModel*>(record.get());
}

int CHostModelInfo::GetModelSpriteWidth(const model_t* model) const
{
	return GetModelType(model) == 2 ? static_cast<int>(SpriteDescription(model).width) : 0;
}

int CHostModelInfo::GetModelSpriteHeight(const model_t* model) const
{
	return GetModelType(model) == 2 ? static_cast<int>(SpriteDescription(model).height) : 0;
}

// The old client shuts down the records it made before their memory is freed, so it must still be
// loaded when this is called. Both maps are emptied, because the new client may need another
// record size.
void CHostModelInfo::SetSpriteClient(IBaseClientDLL* client)
{
	if (client == m_spriteClient)
		return;
	if (m_spriteClient)
		for (auto& entry : m_spriteRecords)
			m_spriteClient->ShutdownSprite(reinterpret_cast<CClientSpriteModel*>(entry.second.get()));
	m_spriteRecords.clear();
	m_spriteRecordOfModel.clear();
	m_spriteClient = client;
}

// No model has 0 frames, brush and studio models have 1, and a sprite has what its material says.
int CHostModelInfo::GetModelFrameCount(const model_t* model) const
{
	const int type = GetModelType(model);
	if (type == 0)
		return 0;
	return type == 2 ? SpriteDescription(model).frames : 1;
}

// Takes 1 to 31 letters, digits, '_' or '-'. Dots and slashes are refused, so the name stays a
// single path part when IsMapValid turns "dm_1" into "maps/dm_1.ent".
bool IsHostLevelName(const std::string& name)
{
	if (name.empty() || name.size() > 31)
		return false;
	for (char c : name)
	{
		if (!isalnum(static_cast<unsigned char>(c)) && c != '_' && c != '-')
			return false;
	}
	return true;
}

bool CHostEngineServer::IsMapValid(const char* mapName)
{
	if (!mapName || !IsHostLevelName(mapName))
		return false;
	return HostFileSystem().FileExists((std::string("maps/") + mapName + ".ent").c_str(), "GAME");
}

// False leaves both outputs as they were. On success both are written without a test, so the
// caller must pass two real pointers.
bool CHostEngineServer::GetClientChannelStats(int32_t clientIndex, float* averageLatency, float* averageLoss)
{
	auto found = m_clientChannels.find(clientIndex);
	if (clientIndex < 1 || !PEntityOfEntIndex(clientIndex) || found == m_clientChannels.end())
		return false;
	*averageLatency = found->second.first;
	*averageLoss = found->second.second;
	return true;
}

float CHostEngineServer::GetClientLatency(int32_t clientIndex)
{
	auto found = m_clientChannels.find(clientIndex);
	return found == m_clientChannels.end() ? 0.0f : found->second.first;
}

const CEdictBitSet* CHostEngineServer::GetEntityTransmitBitsForClient(int32_t clientIndex)
{
	return m_clients ? m_clients->TransmitBits(clientIndex) : nullptr;
}

bool CHostEngineServer::IsRelayClient(const EdictSlot* client)
{
	// The test above 0 matters because IndexOfEdict answers 0 for a pointer that is no slot, which
	// would match an unset relay index of 0.
	return m_relayClient > 0 && client && IndexOfEdict(client) == m_relayClient;
}

// The table is read as receiver first, sender second, and each direction is set by itself: letting
// 2 hear 5 does not let 5 hear 2. Numbers outside 0 to 63 are not heard.
bool CHostVoiceServer::GetClientListening(int receiver, int sender)
{
	return receiver >= 0 && receiver < 64 && sender >= 0 && sender < 64 && m_listen[receiver][sender];
}

bool CHostVoiceServer::SetClientListening(int receiver, int sender, bool listen)
{
	if (receiver < 0 || receiver >= 64 || sender < 0 || sender >= 64)
		return false;
	m_listen[receiver][sender] = listen;
	return true;
}

// Only a view that differs from the client's own is stored. Null, the world and the client itself
// remove the entry, and ViewOf then answers with the client.
void CHostEngineServer::SetView(const EdictSlot* client, const EdictSlot* viewEntity)
{
	const int32_t clientIndex = IndexOfEdict(client);
	if (clientIndex <= 0)
		return;
	const int32_t viewIndex = IndexOfEdict(viewEntity);
	if (viewIndex <= 0 || viewIndex == clientIndex)
		m_views.erase(clientIndex);
	else
		m_views[clientIndex] = viewIndex;
}

void CHostEngineServer::CrosshairAngle(const EdictSlot* client, float pitch, float yaw)
{
	const int32_t clientIndex = IndexOfEdict(client);
	if (clientIndex > 0)
		m_crosshairAngles[clientIndex] = QAngle(pitch, yaw, 0.0f);
}

// Hands the angle over once: the entry is erased, so the next call gives false until
// CrosshairAngle sets another. Two settings before a take leave the later one.
bool CHostEngineServer::TakeCrosshairAngle(int32_t clientIndex, QAngle& angle)
{
	auto found = m_crosshairAngles.find(clientIndex);
	if (found == m_crosshairAngles.end())
		return false;
	angle = found->second;
	m_crosshairAngles.erase(found);
	return true;
}

EdictSlot* CHostEngineServer::ViewOf(const EdictSlot* client)
{
	const int32_t clientIndex = IndexOfEdict(client);
	auto found = m_views.find(clientIndex);
	EdictSlot* view = found == m_views.end() ? nullptr : PEntityOfEntIndex(found->second);
	// The viewed entity may have been removed since SetView, so a free slot falls back to the
	// client's own.
	return view && !view->m_bFree ? view : PEntityOfEntIndex(clientIndex);
}

// Copies the next token and returns the place to read on from, or null when there is none left. An
// empty quoted string gives an empty token with a non-null result, so a loop must test the result
// and not the token.
const char* CHostEngineServer::ParseFile(const char* data, char* token, int32_t maxLen)
{
	if (!token || maxLen <= 0)
		return nullptr;
	token[0] = '\0';
	if (!data)
		return nullptr;
	// Blanks and comment lines may follow each other in any number. A "//" counts only where a
	// token would begin, so "a//b" stays one word.
	for (;;)
	{
		while (*data && static_cast<unsigned char>(*data) <= ' ')
			++data;
		if (data[0] != '/' || data[1] != '/')
			break;
		while (*data && *data != '\n')
			++data;
	}
	if (!*data)
		return nullptr;

	int32_t length = 0;
	auto put = [&](char c)
	{
		// A token too long for the buffer is cut, with one place kept for the null, but its
		// remaining characters are still read past, so the next call does not start in the middle
		// of it.
		if (length < maxLen - 1)
			token[length++] = c;
	};
	auto isBreak = [](char c) { return c == ':' || c == '{' || c == '}'; };
	// ':', '{' and '}' are tokens by themselves even without blanks, so "a:b" comes out as "a",
	// ":" and "b". Inside quotes they are ordinary text.
	if (isBreak(*data))
	{
		put(*data++);
	}
	else if (*data == '"')
	{
		++data;
		while (*data && *data != '"')
			put(*data++);
		// Steps over the closing quote; a text that ends first simply ends the token.
		if (*data == '"')
			++data;
	}
	else
	{
		// The cast keeps bytes above 127 in the word, as a signed char would make them negative
		// and end it.
		while (static_cast<unsigned char>(*data) > ' ' && !isBreak(*data) && *data != '"')
			put(*data++);
	}
	token[length] = '\0';
	return data;
}

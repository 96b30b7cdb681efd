/*
 * Keeps a numbered table of soundscape names, read from script files, and uses it to set which
 * soundscape a player's audio parameters name. Entities enter the system's list when constructed
 * and leave it when destroyed, and after entity thinking the system updates at most two of them
 * per frame. An update hands a player over when the entity is in range and in sight and beats the
 * one the player hears now. Trigger volumes take another road: they push and pop soundscapes on a
 * list held by the player. Both roads end in WriteAudioParamsTo, which sends the index found by
 * Precache, so the table has to be filled before entities spawn.
 */
#include "server/sound/soundscape.h"

#include <cstdio>
#include <string>
#include <vector>

#include "brodel1/containers/stringindexmap.h"
#include "brodel1/convar/convar.h"
#include "platform/engine/convar_registry.h"
#include "platform/brodel0/dbg.h"
#include "platform/engine/engine_server.h"
#include "platform/engine/globalvars.h"
#include "platform/engine/random.h"
#include "server/entity/entitylist.h"
#include "server/entry/debugoverlay.h"
#include "server/entry/engine_interfaces.h"
#include "server/entry/entityfactory.h"
#include "server/entry/server_clock.h"
#include "server/entry/util.h"
#include "server/entry/util_trace.h"
#include "server/entry/gamestringpool.h"
#include "brodel1/math/collision.h"
#include "shared/entity/saverestore_utlvector.h"
#include "server/player/player.h"
#include "shared/entry/gamesystem.h"
#include "shared/sound/soundscape_reader.h"

namespace
{
constexpr unsigned kSoundscapeTraceMask = 0x403B;
constexpr int kPVSBytes = 16384;

// Falls back to 1 while the engine globals are not connected, so loops from slot 1 still look at
// one player.
int MaxClients() { return g_engineGlobals ? g_engineGlobals->maxClients : 1; }

// Holds the name table and the list of living soundscape entities. The two have separate
// lifetimes: Flush rebuilds the table but keeps the list, while Shutdown empties both.
class CSoundscapeSystem final : public CAutoGameSystem
{
public:
	// Restarts the numbering but leaves old names in m_names, so a repeated Init has to follow
	// Reset, as it does in LevelInitPreEntity and Flush. Otherwise names from the last load would
	// still resolve to their old numbers.
	bool Init() override
	{
		m_count = 0;
		const char* map = g_engineGlobals && g_engineGlobals->mapname ? g_engineGlobals->mapname : "";
		if (!ForEachSoundscapeFile(filesystem, map, "CSoundscapeSystem",
								   [this](const char* path) { AddSoundscapeFile(path); }))
			Error("Unable to load manifest file '%s'\n", kSoundscapeManifest);
		m_activeIndex = -1;
		return true;
	}

	// Numbers the file's soundscapes on from the ones already loaded.
	virtual void AddSoundscapeFile(const char* path)
	{
		std::string text;
		// A file that cannot be read adds no names, and the numbering goes on with the next file.
		if (!ReadSoundscapeFileText(filesystem, path, text))
			return;
		ConVar* developer = cvar ? cvar->FindVar("developer") : nullptr;
		std::vector<std::string> names;
		// m_lastName survives Reset, so it is passed on only when this load has already added a
		// name. Otherwise the first file would be given a name from the load before.
		SoundscapeFileNames(path, text.c_str(), developer && developer->GetInt() != 0, names,
							m_count > 0 ? m_lastName.c_str() : nullptr);
		for (const std::string& name : names)
			AddSoundscape(name.c_str());
	}

	// Forgets the entities without deleting them, since the list does not own them. One destroyed
	// later finds itself missing from the list, which RemoveSoundscapeEntity allows.
	void Shutdown() override
	{
		Reset();
		m_entities.clear();
	}

	// Runs before the new map's entities are made, so clearing the list drops only old ones, and
	// the names are numbered by the time Precache asks for them.
	void LevelInitPreEntity() override
	{
		Shutdown();
		Init();
	}

	// The soundscapes read again while the level runs. Its entities joined the list when they were
	// made and will not join again: the list is kept, or they would never update again.
	void Flush()
	{
		Reset();
		Init();
	}

	// Goes round the list two entities per frame, which keeps the cost of traces level however
	// many there are. With 5 entities and a fresh index, the frames update 1 and 2, then 3 and 4,
	// then 0 and 1.
	void FrameUpdatePostEntityThink() override
	{
		int count = static_cast<int>(m_entities.size());
		if (count == 0)
			return;
		// Covers the -1 left by Reset and a list that has shrunk since the last frame. An index
		// equal to count is handled by the modulo below.
		if (m_activeIndex < 0 || m_activeIndex > count)
			m_activeIndex = 0;
		// The bound drops to count for a single entity, so it is not updated twice in one frame.
		for (int step = 0; step < (count < 2 ? count : 2); ++step)
		{
			m_activeIndex = (m_activeIndex + 1) % count;
			m_entities[m_activeIndex]->Update();
		}
	}

	// The number given is the count before it grows, so the first name gets 0 and the numbers
	// follow the load order.
	void AddSoundscape(const char* name)
	{
		m_names.AddString(name, m_count);
		m_lastName = name;
		++m_count;
	}
	// Takes two steps because Find returns a slot in the table, not the soundscape number, which
	// is the value stored there. A null or unknown name gives -1.
	int GetSoundscapeIndex(const char* name)
	{
		int found = name ? m_names.Find(name) : -1;
		return found >= 0 ? m_names.ValueAt(found) : -1;
	}
	bool IsValidIndex(int index) const { return index >= 0 && index < m_count; }

	// Refuses a second entry for the same entity. RemoveSoundscapeEntity erases one entry, so a
	// duplicate would leave a dangling pointer after the entity is destroyed.
	void AddSoundscapeEntity(CEnvSoundscape* entity)
	{
		for (CEnvSoundscape* known : m_entities)
		{
			if (known == entity)
				return;
		}
		m_entities.push_back(entity);
	}
	void RemoveSoundscapeEntity(CEnvSoundscape* entity)
	{
		for (size_t i = 0; i < m_entities.size(); ++i)
		{
			if (m_entities[i] == entity)
			{
				m_entities.erase(m_entities.begin() + static_cast<long>(i));
				return;
			}
		}
	}

	void PrintDebugInfo()
	{
		Msg("\n------- SERVER SOUNDSCAPES -------\n");
		for (int i = m_names.First(); i != CStringIndexMap::InvalidIndex(); i = m_names.Next(i))
			Msg("- %d: %s\n", m_names.ValueAt(i), m_names.NameAt(i));
		Msg("----------------------------------\n\n");
	}

private:
	// Clears what comes from the script files and leaves m_entities alone, which Flush depends on.
	void Reset()
	{
		m_count = 0;
		m_names.Clear();
		m_activeIndex = -1;
	}

	// Reached through accessors that take a const CStringIndexMap.
	class CNames : public CStringIndexMap
	{
	public:
		using CStringIndexMap::Clear;
		using CStringIndexMap::First;
		using CStringIndexMap::NameAt;
		using CStringIndexMap::Next;
		using CStringIndexMap::ValueAt;
	};
	CNames m_names;
	int m_count = 0;
	// The name of soundscape m_count - 1.
	std::string m_lastName;
	// Plain pointers, not owned. They stay valid because the CEnvSoundscape destructor takes the
	// entity out.
	std::vector<CEnvSoundscape*> m_entities;
	int m_activeIndex = -1;
};

CSoundscapeSystem g_SoundscapeSystem;

// Reloads the server's table first, then has the client reload too. Players are sent a bare index,
// so both sides must number the names alike.
void CC_SoundscapeFlush()
{
	g_SoundscapeSystem.Flush();
	// The player who gave the command has his client flush its own.
	CBasePlayer* player = UTIL_GetCommandClient();
	if (player && engine)
		engine->ClientCommand(player->edict(), "cl_soundscape_flush\n");
}
ConCommand soundscape_flush("soundscape_flush", CC_SoundscapeFlush, "Flushes the server & client side soundscapes", 0);

void CC_PrintSoundscapes() { g_SoundscapeSystem.PrintDebugInfo(); }
ConCommand sv_soundscape_printdebuginfo("sv_soundscape_printdebuginfo", CC_PrintSoundscapes, "print soundscapes", 0);

// Writes one integer audio field, picked by member pointer, through m_Local.Set, so the change is
// made through the player's networked data and not behind its back.
void SetAudio(CBasePlayer* player, int32_t audioparams_t::*field, int32_t value)
{
	player->m_Local.Set(player->m_Local.m_audio.*field, value);
}
} // namespace

int SoundscapeIndexOf(const char* name) { return g_SoundscapeSystem.GetSoundscapeIndex(name); }

// --- env_soundscape --------------------------------------------------------------------------

DATA_BEGIN(CEnvSoundscape)
DATA_KEYFIELD(m_flRadius, FIELD_FLOAT, "radius")
DATA_FIELD(m_soundscapeName, FIELD_STRING)
DATA_FIELD(m_hProxySoundscape, FIELD_EHANDLE)
DATA_KEYFIELD(m_positionNames[0], FIELD_STRING, "position0")
DATA_KEYFIELD(m_positionNames[1], FIELD_STRING, "position1")
DATA_KEYFIELD(m_positionNames[2], FIELD_STRING, "position2")
DATA_KEYFIELD(m_positionNames[3], FIELD_STRING, "position3")
DATA_KEYFIELD(m_positionNames[4], FIELD_STRING, "position4")
DATA_KEYFIELD(m_positionNames[5], FIELD_STRING, "position5")
DATA_KEYFIELD(m_positionNames[6], FIELD_STRING, "position6")
DATA_KEYFIELD(m_positionNames[7], FIELD_STRING, "position7")
DATA_UTLVECTOR(m_hPlayersInPVS, FIELD_EHANDLE)
DATA_FIELD(m_flNextUpdatePlayersInPVS, FIELD_TIME)
DATA_KEYFIELD(m_bDisabled, FIELD_BOOLEAN, "StartDisabled")
DATA_INPUTFUNC(FIELD_VOID, "Enable", InputEnable)
DATA_INPUTFUNC(FIELD_VOID, "Disable", InputDisable)
DATA_INPUTFUNC(FIELD_VOID, "ToggleEnabled", InputToggleEnabled)
DATA_OUTPUT(m_OnPlay, "OnPlay")
DATA_END()

QV_ENTITY_FACTORY(env_soundscape, CEnvSoundscape);

// Joining in the constructor brings in the derived classes too, with no call of their own.
CEnvSoundscape::CEnvSoundscape() { g_SoundscapeSystem.AddSoundscapeEntity(this); }
CEnvSoundscape::~CEnvSoundscape() { g_SoundscapeSystem.RemoveSoundscapeEntity(this); }

// The "soundscape" key is taken by hand because m_soundscapeName is declared without a key name in
// the data table. Other keys go to the base class.
bool CEnvSoundscape::KeyValue(const char* keyName, const char* value)
{
	if (strcasecmp(keyName, "soundscape") == 0)
	{
		m_soundscapeName = AllocPooledString(value);
		return true;
	}
	return BaseClass::KeyValue(keyName, value);
}

void CEnvSoundscape::Spawn()
{
	Precache();
	AddEFlags(EFLAG_FORCE_CHECK_TRANSMIT);
	UpdateTransmitState();
}

// Turns the name into m_soundscapeIndex. The index is not among the saved fields, since it depends
// on the load order of the files, so the name is what lasts. With no name the index keeps its
// present value, -1 at first.
void CEnvSoundscape::Precache()
{
	if (m_soundscapeName == STRING_NONE)
	{
		DevMsg("Found soundscape entity with no soundscape name.\n");
		return;
	}
	m_soundscapeIndex = g_SoundscapeSystem.GetSoundscapeIndex(STRING(m_soundscapeName));
	if (!g_SoundscapeSystem.IsValidIndex(m_soundscapeIndex))
		DevMsg("Can't find soundscape: %s\n", STRING(m_soundscapeName));
}

int CEnvSoundscape::UpdateTransmitState() { return SetTransmitState(FL_EDICT_ALWAYS); }

// Needs both distance and a clear line. A radius of -1 means no limit, while the default 0 puts
// nobody in range because the test is "at or beyond". With radius 500, a player at 499 passes and
// one at 500 does not.
bool CEnvSoundscape::InRangeOfPlayer(CBasePlayer* player)
{
	Vector ear = EarPosition();
	Vector playerEar = player->EarPosition();
	if (m_flRadius != -1.0f && (playerEar - ear).Length() >= m_flRadius)
		return false;
	TraceResult tr;
	// The trace ignores the player, whose own body would otherwise end the line before the ear. A
	// trace that starts in solid counts as blocked, even at fraction 1.
	UTIL_TraceLine(ear, playerEar, kSoundscapeTraceMask, player, 0, &tr);
	return tr.fraction == 1.0f && !tr.startsolid;
}

// Makes this the soundscape the player hears and fires OnPlay on each call, even when the player
// already had it. Callers that do not want a repeated output must check first, as Update does.
void CEnvSoundscape::WriteAudioParamsTo(CBasePlayer* player)
{
	audioparams_t& audio = player->m_Local.m_audio;
	// The handle is assigned directly and not through Set, so the change has to be marked by hand.
	if (audio.ent.Get() != this)
	{
		audio.ent = this;
		player->m_Local.MarkChanged();
	}
	SetAudio(player, &audioparams_t::soundscapeIndex, m_soundscapeIndex);
	int32_t bits = 0;
	for (int i = 0; i < 8; ++i)
	{
		if (m_positionNames[i] == STRING_NONE)
			continue;
		CBaseEntity* position = gEntList.FindEntityByName(nullptr, m_positionNames[i]);
		if (!position)
			continue;
		// Bit i says that localSound[i] holds a position. With only position0 and position2 named
		// and found, bits is 1 | 4 = 5. A slot that is skipped keeps its old vector, and its clear
		// bit tells that it is not in use.
		bits |= 1 << i;
		// Brings the absolute origin up to date before it is read, which matters for a target that
		// moves with a parent.
		position->CalcAbsolutePosition();
		player->m_Local.Set(audio.localSound[i], position->GetAbsOrigin());
	}
	SetAudio(player, &audioparams_t::localBits, bits);
	m_OnPlay.FireOutput(this, this);
}

// Rebuilds the list of candidate players about every two seconds, so that Update runs its traces
// for those few and not for the whole server.
void CEnvSoundscape::UpdatePlayersInPVS()
{
	if (Now() < m_flNextUpdatePlayersInPVS || !engine)
		return;
	// The random part gives a gap of 1.7 to 2.3 seconds and keeps entities made together from
	// rebuilding their lists in the same frame.
	m_flNextUpdatePlayersInPVS = Now() + 2.0f + (enginerandom ? enginerandom->RandomFloat(-0.3f, 0.3f) : 0.0f);
	// One buffer shared by all the entities. It is filled and used within this call, so nothing
	// may rely on its contents afterwards.
	static uint8_t pvs[kPVSBytes];
	int cluster = engine->GetClusterForOrigin(GetAbsOrigin());
	engine->GetPVSForCluster(cluster, sizeof(pvs), pvs);
	m_hPlayersInPVS.RemoveAll();
	// Player entity indexes start at 1, as index 0 is the world.
	for (int i = 1; i <= MaxClients(); ++i)
	{
		CBasePlayer* player = ToBasePlayer(UTIL_PlayerByIndex(i));
		if (!player)
			continue;
		Vector mins, maxs;
		player->CollisionProp()->WorldSpaceAABB(&mins, &maxs);
		if (engine->CheckBoxInPVS(mins, maxs, pvs, sizeof(pvs)))
			m_hPlayersInPVS.AddToTail(EHANDLE(player));
	}
}

// Offers this soundscape to its nearby players. The player list is refreshed even while disabled,
// so it is recent when the entity is enabled again.
void CEnvSoundscape::Update()
{
	UpdatePlayersInPVS();
	if (m_bDisabled)
		return;
	for (int i = 0; i < m_hPlayersInPVS.Count(); ++i)
	{
		// The list can be two seconds old, so a handle may have gone empty. The cast holds because
		// UpdatePlayersInPVS puts in players only.
		auto* player = static_cast<CBasePlayer*>(m_hPlayersInPVS[i].Get());
		if (!player || !InRangeOfPlayer(player))
			continue;
		auto* current = static_cast<CEnvSoundscape*>(player->m_Local.m_audio.ent.Get());
		// A current soundscape that is disabled, out of range or out of sight gives way at once.
		// Otherwise the nearer one wins, and the current one keeps a tie, which stops two equally
		// near entities from swapping the player back and forth.
		if (current && current != this && current->IsEnabled() && current->InRangeOfPlayer(player))
		{
			Vector ear = player->EarPosition();
			if ((current->EarPosition() - ear).LengthSqr() <= (EarPosition() - ear).LengthSqr())
				continue;
		}
		// The player already hears this one, and writing again would fire OnPlay on each update.
		if (current == this)
			continue;
		WriteAudioParamsTo(player);
	}
}

void CEnvSoundscape::DrawDebugGeometryOverlays()
{
	if (m_debugOverlays & 0x2C)
	{
		CBasePlayer* player = UTIL_GetLocalPlayer();
		if (player && player->m_Local.m_audio.ent.Get() == this)
			DebugOverlay_Line(GetAbsOrigin(), player->WorldSpaceCenter(), 255, 0, 255, false, 0.0f);
	}
	BaseClass::DrawDebugGeometryOverlays();
}

// --- env_soundscape_proxy ---------------------------------------------------------------------

DATA_BEGIN(CEnvSoundscapeProxy)
DATA_KEYFIELD(m_MainSoundscapeName, FIELD_STRING, "MainSoundscapeName")
DATA_END()

QV_ENTITY_FACTORY(env_soundscape_proxy, CEnvSoundscapeProxy);

// Copies the target's index and position names, so the proxy plays the same set from its own place
// with its own radius. This is done in Activate because the target gets its index in Spawn. A
// target that is not a soundscape counts as not found.
void CEnvSoundscapeProxy::Activate()
{
	if (m_MainSoundscapeName != STRING_NONE)
	{
		CBaseEntity* found = gEntList.FindEntityByName(nullptr, m_MainSoundscapeName);
		m_hProxySoundscape = dynamic_cast<CEnvSoundscape*>(found);
	}
	auto* main = static_cast<CEnvSoundscape*>(m_hProxySoundscape.Get());
	if (main)
	{
		m_soundscapeIndex = main->m_soundscapeIndex;
		for (int i = 0; i < 8; ++i)
			m_positionNames[i] = main->m_positionNames[i];
	}
	else
		Warning("env_soundscape_proxy can't find target soundscape: '%s'\n", STRING(m_MainSoundscapeName));
	BaseClass::Activate();
}

// --- env_soundscape_triggerable and trigger_soundscape -----------------------------------------

QV_ENTITY_FACTORY(env_soundscape_triggerable, CEnvSoundscapeTriggerable);

// Puts this soundscape at the front of the player's list. The old entry is removed first, so
// touching again moves it forward and does not store it twice.
void CEnvSoundscapeTriggerable::DelegateStartTouch(CBaseEntity* entity)
{
	if (!entity || !entity->IsPlayer())
		return;
	auto* player = static_cast<CBasePlayer*>(entity);
	player->m_hTriggerSoundscapeList.FindAndRemove(EHANDLE(this));
	player->m_hTriggerSoundscapeList.InsertBefore(0, EHANDLE(this));
	WriteAudioParamsTo(player);
}

// Falls back to the latest soundscape the player is still inside. After entering A and then B the
// list is B, A: leaving B plays A, while leaving A first writes B again.
void CEnvSoundscapeTriggerable::DelegateEndTouch(CBaseEntity* entity)
{
	if (!entity || !entity->IsPlayer())
		return;
	auto* player = static_cast<CBasePlayer*>(entity);
	CUtlVector<EHANDLE>& list = player->m_hTriggerSoundscapeList;
	list.FindAndRemove(EHANDLE(this));
	while (list.Count() > 0)
	{
		auto* next = dynamic_cast<CEnvSoundscapeTriggerable*>(list[0].Get());
		if (next)
		{
			next->WriteAudioParamsTo(player);
			return;
		}
		// A handle that no longer leads to a triggerable soundscape is dropped, so the loop moves
		// on to the next or ends with an empty list.
		list.Remove(0);
	}
	if (player->m_Local.m_audio.ent.Get())
	{
		player->m_Local.m_audio.ent = nullptr;
		player->m_Local.MarkChanged();
	}
}

DATA_BEGIN(CTriggerSoundscape)
DATA_THINKFUNC(PlayerUpdateThink)
DATA_KEYFIELD(m_SoundscapeName, FIELD_STRING, "soundscape")
DATA_FIELD(m_hSoundscape, FIELD_EHANDLE)
DATA_END()

QV_ENTITY_FACTORY(trigger_soundscape, CTriggerSoundscape);

void CTriggerSoundscape::Spawn()
{
	BaseClass::Spawn();
	InitTrigger();
	SetThink(&CTriggerSoundscape::PlayerUpdateThink);
	SetNextThink(Now() + 0.2f);
}

void CTriggerSoundscape::Activate()
{
	m_hSoundscape = m_SoundscapeName != STRING_NONE
						? dynamic_cast<CEnvSoundscapeTriggerable*>(gEntList.FindEntityByName(nullptr, m_SoundscapeName))
						: nullptr;
	BaseClass::Activate();
}

void CTriggerSoundscape::StartTouch(CBaseEntity* other)
{
	if (auto* soundscape = static_cast<CEnvSoundscapeTriggerable*>(m_hSoundscape.Get()))
		soundscape->DelegateStartTouch(other);
	BaseClass::StartTouch(other);
}

void CTriggerSoundscape::EndTouch(CBaseEntity* other)
{
	if (auto* soundscape = static_cast<CEnvSoundscapeTriggerable*>(m_hSoundscape.Get()))
		soundscape->DelegateEndTouch(other);
	BaseClass::EndTouch(other);
}

// Stands in for touches for players who are not alive: five times a second it compares who is
// inside now with who was inside last time, and calls StartTouch or EndTouch for the difference.
void CTriggerSoundscape::PlayerUpdateThink()
{
	SetNextThink(Now() + 0.2f);
	CUtlVector<EHANDLE> previous;
	// The old list must be copied before m_spectators is cleared, or there would be nothing to
	// compare with.
	for (int i = 0; i < m_spectators.Count(); ++i)
		previous.AddToTail(m_spectators[i]);
	m_spectators.RemoveAll();
	for (int i = 1; i <= MaxClients(); ++i)
	{
		CBasePlayer* player = ToBasePlayer(UTIL_PlayerByIndex(i));
		if (player && player->GetLifeState() != 0 && Intersects(player))
			m_spectators.AddToTail(EHANDLE(player));
	}
	for (int i = 0; i < m_spectators.Count(); ++i)
	{
		if (previous.Find(m_spectators[i]) == -1)
			StartTouch(m_spectators[i].Get());
	}
	for (int i = 0; i < previous.Count(); ++i)
	{
		// A player who has left the game gives an empty handle and gets no EndTouch. One who comes
		// back to life also drops off the list and is sent EndTouch here.
		if (m_spectators.Find(previous[i]) == -1 && previous[i].Get())
			EndTouch(previous[i].Get());
	}
}

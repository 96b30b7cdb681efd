/*
 * Plays, stops, precaches and captions sounds for server entities, mostly by sound script name.
 * The CBaseEntity and UTIL functions at the end forward to one global CSoundEmitterSystem, which
 * uses soundemitterbase as the script table and m_core to turn a name into a wave with its volume,
 * level and pitch. Raw waves and '!' sentences go to the engine without that lookup. On level
 * start the system precaches flagged entries and, when -makereslists is given, opens a per-map
 * list that PrecacheScriptSound fills. Console commands reload or search the same table.
 */
#include "server/sound/soundemittersystem.h"

#include <strings.h>

#include <cctype>
#include <cstdarg>
#include <cstdio>
#include <cstring>
#include <set>
#include <string>

#include "brodel1/convar/convar.h"
#include "platform/brodel0/dbg.h"
#include "platform/brodel0/profile.h"
#include "platform/engine/engine_server.h"
#include "platform/engine/globalvars.h"
#include "platform/engine/ifilesystem.h"
#include "platform/engine/ienginesound.h"
#include "platform/engine/soundscripts.h"
#include "platform/quenlib/commandline.h"
#include "server/entity/baseentity.h"
#include "server/entity/modelsoundscache.h"
#include "server/entry/engine_interfaces.h"
#include "server/entry/recipientfilter.h"
#include "server/entry/server_clock.h"
#include "server/entry/util.h"
#include "server/scenes/scenecache.h"
#include "server/sound/env_microphone.h"
#include "shared/entry/gamesystem.h"
#include "shared/sound/soundenvelope.h"

namespace
{
// Names reported once for the library's life.
bool FirstReport(std::set<std::string>& reported, const char* name)
{
	// insert().second is true only when the name was not in the set yet. A null name is stored as
	// "", so null and empty share one report.
	return reported.insert(name ? name : "").second;
}
std::set<std::string>& FailedPrecaches()
{
	// Built on the first call and not emptied on level change or Flush, so a name that failed once
	// stays quiet even after the scripts are reloaded.
	static std::set<std::string> names;
	return names;
}

// Only a plain map name may name the reslist file: no folders, no drive, no dots.
bool IsPlainMapName(const char* name)
{
	if (!name || !name[0])
		return false;
	for (const char* c = name; *c; ++c)
	{
		// The cast matters: isalnum is undefined for negative values, which a plain char can hold
		// for non-ASCII bytes. As examples, "town_01-b" passes, while "maps/town" stops at the
		// slash and "town.bak" at the dot.
		if (!isalnum(static_cast<unsigned char>(*c)) && *c != '_' && *c != '-')
			return false;
	}
	return true;
}

// Falls back to entity 0 when the index has no entity. An entity without a model is looked up with
// an empty model name, and 0 is returned when there is no entity or no script table.
int GenderOfEntity(int entityIndex)
{
	CBaseEntity* entity = UTIL_EntityByIndex(entityIndex);
	if (!entity)
		entity = UTIL_EntityByIndex(0);
	if (!entity || !soundemitterbase)
		return 0;
	string_t model = entity->GetModelName();
	return soundemitterbase->GetActorGender(model != STRING_NONE ? STRING(model) : "");
}

class CSoundEmitterSystem final : public CBaseGameSystem
{
public:
	bool Init() override
	{
		m_bLogPrecache = CommandLine() && CommandLine()->HasParm("-makereslists");
		// Startup reports failure both when the table is absent and when its scripts do not load.
		return soundemitterbase && soundemitterbase->LoadScripts();
	}

	void Shutdown() override
	{
		CloseLog();
		m_PrecachedScriptSounds.clear();
		if (soundemitterbase)
			soundemitterbase->UnloadScripts();
	}

	void LevelInitPreEntity() override
	{
		StartLog();
		if (!soundemitterbase)
			return;
		// These entries go straight to PrecacheWaves, so they do not appear in the reslist; only
		// PrecacheScriptSound logs names.
		for (int32_t i = soundemitterbase->First(); i != soundemitterbase->InvalidIndex();
			 i = soundemitterbase->Next(i))
		{
			const SoundScriptEntryInfo* entry = soundemitterbase->GetEntry(i);
			if (entry && entry->precache)
				PrecacheWaves(i);
		}
	}

	void LevelShutdownPostEntity() override
	{
		CloseLog();
		m_PrecachedScriptSounds.clear();
	}

	// The road of a name, shared with the client's emitter.
	CSoundEmitterCore m_core{"(sv)"};

	void EmitSound(IRecipientFilter& filter, int entityIndex, const EmitSoundParams& ep);
	void EmitCloseCaption(IRecipientFilter& filter, int entityIndex, const SoundScriptParameters& script,
						  const EmitSoundParams& ep);
	void EmitAmbientSound(int entityIndex, const Vector& origin, const char* name, float volume, int soundLevel,
						  int flags, int pitch, float soundTime, float* duration);
	void EmitAmbientScriptSound(int entityIndex, const Vector& origin, const char* name, float volume, int flags,
								int pitch, float soundTime, float* duration);
	void StopSound(int entityIndex, const char* name);
	void StopSound(int entityIndex, int channel, const char* name);
	void PrecacheScriptSound(const char* name);
	void PrefetchScriptSound(const char* name);
	void Flush();

private:
	void PrecacheWaves(int32_t index, bool prefetch = false);
	void PrecacheWave(const char* waveName);
	void StartLog();
	// Clearing the handle makes a repeated call harmless and lets StartLog open a file again for
	// the next level.
	void CloseLog()
	{
		if (m_hPrecacheLogFile && filesystem)
			filesystem->Close(m_hPrecacheLogFile);
		m_hPrecacheLogFile = nullptr;
	}
	void LogPrecache(const char* name);

	// Taken from the command line in Init and Flush. StartLog clears it on failure, which keeps
	// logging off across later levels until a Flush reads the command line again.
	bool m_bLogPrecache = false;
	FileRef m_hPrecacheLogFile = nullptr;
	// Names already written to the current list, so each gets one line however often it is
	// precached. Emptied with every new list.
	std::set<std::string> m_PrecachedScriptSounds;
};

CSoundEmitterSystem g_SoundEmitterSystem;

// Raw names go directly to the engine through m_core. Script names are resolved, offered to the
// microphones, played, and then captioned.
void CSoundEmitterSystem::EmitSound(IRecipientFilter& filter, int entityIndex, const EmitSoundParams& ep)
{
	QV_PROFILE_BUDGET("CSoundEmitterSystem::EmitSound (calls engine)", QV_BUDGET_OTHER);
	if (!enginesound)
		return;
	const char* name = ep.m_pSoundName;
	// Tested before the table check, so raw sounds still play when no script table is present.
	if (IsRawSoundName(name))
	{
		m_core.EmitRawSample(enginesound, filter, entityIndex, ep);
		return;
	}
	if (!soundemitterbase || !name)
		return;

	SoundScriptParameters script;
	float soundTime = 0.0f;
	if (!m_core.ResolveScriptSound(soundemitterbase, name, GenderOfEntity(entityIndex), ep, Now(), script, soundTime))
		return;

	// Asked after resolving, so the microphone code sees the real wave, level, volume and pitch
	// instead of the script name. A true result ends the call: neither the sound nor its caption
	// goes out.
	if (CEnvMicrophone::NotifySoundPlayed(entityIndex, script.soundname, script.soundlevel, script.volume,
										  ep.m_nFlags, script.pitch, ep.m_pOrigin, ep.m_flSoundTime,
										  ep.m_UtlVecSoundOrigin))
		return;

	m_core.EmitScriptSound(enginesound, filter, entityIndex, ep, script, soundTime);

	// A volume or pitch change concerns a sound that is already playing, so captioning it would
	// show the same line again.
	if (!(ep.m_nFlags & (SND_CHANGE_VOL | SND_CHANGE_PITCH)))
		EmitCloseCaption(filter, entityIndex, script, ep);
}

// Climbs the move parents, so an entity attached to a player, directly or through others, counts
// as coming from the player.
bool IsFromPlayer(int entityIndex)
{
	for (CBaseEntity* entity = UTIL_EntityByIndex(entityIndex); entity; entity = entity->GetMoveParent())
	{
		if (entity->IsPlayer())
			return true;
	}
	return false;
}

void CSoundEmitterSystem::EmitCloseCaption(IRecipientFilter& filter, int entityIndex,
										   const SoundScriptParameters& script, const EmitSoundParams& ep)
{
	// Captions are sent from here in single player only; more than one client slot ends the call.
	if ((g_engineGlobals && g_engineGlobals->maxClients > 1) || !ep.m_bEmitCloseCaption)
		return;
	// Works on a copy because the removal edits the filter it is given. The copy only answers
	// whether anyone wants captions; the caller's own filter is what gets passed on.
	CRecipientFilter wanting;
	wanting.CopyFrom(filter);
	RemoveRecipientsNotWantingCaptions(wanting);
	if (wanting.GetRecipientCount() == 0)
		return;
	// A duration slot supplied by the caller is read as it stands. Without one, the length is
	// looked up by the resolved wave name, or is 0 without an engine sound interface.
	float duration = ep.m_pflSoundDuration ? *ep.m_pflSoundDuration
										   : (enginesound ? enginesound->GetSoundDuration(script.soundname) : 0.0f);
	InternalEmitCloseCaption(filter, entityIndex, IsFromPlayer(entityIndex), ep.m_pSoundName, ep.m_UtlVecSoundOrigin,
							duration, ep.m_bWarnOnMissingCloseCaption);
}

void CSoundEmitterSystem::EmitAmbientSound(int entityIndex, const Vector& origin, const char* name, float volume,
										   int soundLevel, int flags, int pitch, float soundTime, float* duration)
{
	// An ambient sound has the single origin passed by pointer, so the list of extra origins stays
	// empty.
	CUtlVector<Vector> noOrigins;
	// Unlike in EmitSound, this runs before any script lookup, so the microphone code receives the
	// name and values exactly as the caller gave them.
	if (CEnvMicrophone::NotifySoundPlayed(entityIndex, name, soundLevel, volume, flags, pitch, &origin, soundTime,
										  noOrigins))
		return;
	if (HasRawWaveMark(name))
	{
		if (engine)
			engine->EmitAmbientSound(entityIndex, origin, name, volume, soundLevel, flags, pitch, soundTime);
		if (duration && enginesound)
			*duration = enginesound->GetSoundDuration(name);
		m_core.TraceEmitSound("EmitAmbientSound:  Raw wave emitted '%s' (ent %i)\n", name, entityIndex);
		return;
	}
	// soundLevel is not handed on: for a script sound the level comes from the resolved script
	// parameters.
	EmitAmbientScriptSound(entityIndex, origin, name, volume, flags, pitch, soundTime, duration);
}

// CBaseEntity::EmitAmbientSound enters here directly, without the microphone step in
// EmitAmbientSound.
void CSoundEmitterSystem::EmitAmbientScriptSound(int entityIndex, const Vector& origin, const char* name,
												 float volume, int flags, int pitch, float soundTime, float* duration)
{
	SoundScriptParameters script;
	if (!m_core.ResolveAmbientScriptSound(soundemitterbase, name, volume, pitch, flags, script))
		return;
	if (engine)
		engine->EmitAmbientSound(entityIndex, origin, script.soundname, script.volume, script.soundlevel, flags,
								 script.pitch, soundTime);
	// Measured even when the caller passed no duration pointer, because the caption below needs it
	// too.
	float length = enginesound ? enginesound->GetSoundDuration(script.soundname) : 0.0f;
	if (duration)
		*duration = length;
	m_core.TraceEmitSound("EmitAmbientSound:  '%s' emitted as '%s' (ent %i)\n", name, script.soundname, entityIndex);
	// Stopping a sound or changing its volume or pitch must not bring up a new caption.
	if (!(flags & (SND_CHANGE_VOL | SND_CHANGE_PITCH | SND_STOP)))
	{
		// Ambient calls carry no recipient filter, so the caption is addressed to everyone.
		CReliableBroadcastRecipientFilter everyone;
		InternalEmitCloseCaption(everyone, entityIndex, false, name, CUtlVector<Vector>(), length, false);
	}
}

void CSoundEmitterSystem::StopSound(int entityIndex, const char* name)
{
	m_core.StopScriptSound(enginesound, soundemitterbase, entityIndex, name);
}

void CSoundEmitterSystem::StopSound(int entityIndex, int channel, const char* name)
{
	m_core.StopSound(enginesound, soundemitterbase, entityIndex, channel, name);
}

// Handles every wave of the entry, since an entry can list several and any of them may be the one
// played. Callers must have checked soundemitterbase; an index without an entry is ignored.
void CSoundEmitterSystem::PrecacheWaves(int32_t index, bool prefetch)
{
	const SoundScriptEntryInfo* entry = soundemitterbase->GetEntry(index);
	if (!entry)
		return;
	if (entry->waves.empty())
	{
		DevMsg("CSoundEmitterSystem:  sounds.txt entry '%s' has no waves listed under 'wave' or 'rndwave' key!!!\n",
			   soundemitterbase->GetSoundName(index));
		return;
	}
	for (const SoundWaveEntry& wave : entry->waves)
	{
		const char* waveName = soundemitterbase->GetWaveName(wave);
		if (prefetch)
		{
			enginesound->PrefetchSound(waveName);
			continue;
		}
		PrecacheWave(waveName);
	}
}

void CSoundEmitterSystem::PrecacheWave(const char* waveName)
{
	// Warns only when precaching is closed and the engine does not hold the wave already. The wave
	// is still handed to the engine afterwards.
	if (!CBaseEntity::IsPrecacheAllowed() && !enginesound->IsSoundPrecached(waveName))
		Warning("Late precache of %s\n", waveName);
	enginesound->PrecacheSound(waveName, true);
}

// Tries the name as a script entry first, then as a sound file, and otherwise reports it once.
// Only script entries reach the reslist.
void CSoundEmitterSystem::PrecacheScriptSound(const char* name)
{
	if (!soundemitterbase || !enginesound || !name)
		return;
	int32_t index = soundemitterbase->GetSoundIndex(name);
	if (index != -1)
	{
		LogPrecache(name);
		PrecacheWaves(index);
		return;
	}
	// Runs after the table lookup, so a script entry whose name happens to contain an extension
	// still wins. The extension may stand anywhere in the name.
	if (strcasestr(name, ".wav") || strstr(name, ".mp3"))
	{
		PrecacheWave(name);
		return;
	}
	if (FirstReport(FailedPrecaches(), name))
		DevMsg("PrecacheScriptSound '%s' failed, no such sound script entry\n", name);
}

// Follows the same order as PrecacheScriptSound but writes no log line, and an unknown name passes
// silently.
void CSoundEmitterSystem::PrefetchScriptSound(const char* name)
{
	if (!soundemitterbase || !enginesound || !name)
		return;
	int32_t index = soundemitterbase->GetSoundIndex(name);
	if (index != -1)
		PrecacheWaves(index, true);
	else if (strcasestr(name, ".wav") || strstr(name, ".mp3"))
		enginesound->PrefetchSound(name);
}

// Runs at level start, and again from LogPrecache when a name arrives while no file is open. The
// name set is emptied first, even if logging is off.
void CSoundEmitterSystem::StartLog()
{
	m_PrecachedScriptSounds.clear();
	// An open handle must be left alone: opening with "wt" again would wipe the lines already
	// written.
	if (!m_bLogPrecache || m_hPrecacheLogFile || !filesystem)
		return;
	const char* map = g_engineGlobals && g_engineGlobals->mapname ? g_engineGlobals->mapname : "";
	// The name becomes part of a path, so it is checked before the path is built. A missing map
	// name counts as empty and is refused too.
	if (!IsPlainMapName(map))
	{
		Warning("Disabling precache logging: map name '%s' is not a plain name (letters, digits, '_' and '-')\n",
				map);
		m_bLogPrecache = false;
		return;
	}
	char path[260];
	// Map "town_01" gives reslists\town_01.snd. snprintf cuts anything beyond 259 characters and
	// keeps the terminator.
	snprintf(path, sizeof(path), "reslists\\%s.snd", map);
	filesystem->CreateDirHierarchy("reslists", "DEFAULT_WRITE_PATH");
	m_hPrecacheLogFile = filesystem->Open(path, "wt", "DEFAULT_WRITE_PATH");
	if (!m_hPrecacheLogFile)
	{
		Warning("Disabling precache logging due to file i/o problem!!!\n");
		// Without this, LogPrecache would retry the open and repeat the warning for each precached
		// name.
		m_bLogPrecache = false;
	}
}

void CSoundEmitterSystem::LogPrecache(const char* name)
{
	if (!m_bLogPrecache || m_PrecachedScriptSounds.count(name))
		return;
	if (!m_hPrecacheLogFile)
	{
		// StartLog empties m_PrecachedScriptSounds, so the name may only be inserted after this
		// call; inserted earlier, it would be forgotten and could be written twice.
		StartLog();
		if (!m_hPrecacheLogFile)
			return;
	}
	m_PrecachedScriptSounds.insert(name);
	// The name Door.Open becomes a quoted line of 12 bytes: 9 for the name, 2 quotes and a
	// newline.
	std::string line = std::string("\"") + name + "\"\n";
	filesystem->Write(line.data(), static_cast<int>(line.size()), m_hPrecacheLogFile);
}

// Reloads the scripts in mid-level. The log is closed and the old table dropped before loading,
// then the level-start work is repeated so flagged entries are precached from the new table. That
// also reopens the map's reslist from empty. The scene and model sound caches reload last, when
// the new table is in place.
void CSoundEmitterSystem::Flush()
{
	CloseLog();
	m_PrecachedScriptSounds.clear();
	if (soundemitterbase)
	{
		soundemitterbase->UnloadScripts();
		m_bLogPrecache = CommandLine() && CommandLine()->HasParm("-makereslists");
		soundemitterbase->LoadScripts();
	}
	LevelInitPreEntity();
	SceneCacheReload();
	ModelSoundsCacheReload();
}

void CC_SoundEmitterFlush() { g_SoundEmitterSystem.Flush(); }
ConCommand sv_soundemitter_flush("sv_soundemitter_flush", CC_SoundEmitterFlush,
								 "Flushes the sounds.txt system (server only)", 0);

void CC_SoundEmitterFileCheck()
{
	// Prints 0 when there is no script table, so a zero can also mean nothing was examined.
	int32_t missing = soundemitterbase ? soundemitterbase->CheckSoundFiles(true) : 0;
	DevMsg("---------------------------\nTotal missing files %i\n", missing);
}
ConCommand sv_soundemitter_filecheck("sv_soundemitter_filecheck", CC_SoundEmitterFileCheck,
									 "Report missing wave files for sounds and game_sounds files.", 0);

void CC_FindSoundName()
{
	// The argument count includes the command itself, so 2 means exactly one search text.
	if (!engine || engine->Cmd_Argc() != 2 || !soundemitterbase)
		return;
	const char* text = engine->Cmd_Argv(1);
	for (int32_t i = soundemitterbase->First(); i != soundemitterbase->InvalidIndex(); i = soundemitterbase->Next(i))
	{
		const SoundScriptEntryInfo* entry = soundemitterbase->GetEntry(i);
		if (!entry)
			continue;
		for (const SoundWaveEntry& wave : entry->waves)
		{
			const char* waveName = soundemitterbase->GetWaveName(wave);
			// Matches the text anywhere in the wave name, ignoring case. An entry with several
			// matching waves prints one line for each.
			if (strcasestr(waveName, text))
				Msg("Referenced by '%s:%s' -- %s\n", soundemitterbase->GetSourceFileForSound(i),
					soundemitterbase->GetSoundName(i), waveName);
		}
	}
}
ConCommand sv_findsoundname("sv_findsoundname", CC_FindSoundName,
							"Find sound names which reference the specified wave files.", 0);

// The looping-sound controller is code both libraries compile; the count of its
// patches is the server's command, the client registers none of its own.
void CC_ReportSoundPatch() { Msg("Current sound patches: %d\n", SoundPatchCount()); }
ConCommand report_soundpatch("report_soundpatch", CC_ReportSoundPatch, "reports sound patch count", 0);
} // namespace

bool SoundEmitterSystem_Init(InterfaceFactoryFn engineFactory)
{
	return soundemitterbase && soundemitterbase->Connect(engineFactory);
}

// Points at a static object, so the caller must not delete it.
IGameSystem* SoundEmitterGameSystem() { return &g_SoundEmitterSystem; }

int GetSoundLevelForSound(const char* soundName)
{
	// 75 is the answer when there is no table or no name to look up.
	return soundemitterbase && soundName ? soundemitterbase->LookupSoundLevel(soundName) : 75;
}

float SoundLevelToAttenuation(int soundLevel)
{
	// Level 75 gives 20 / 25 = 0.8 and level 60 gives 20 / 10 = 2. Levels of 50 and below take the
	// fixed 4, which keeps the divisor from reaching zero or going negative.
	return soundLevel > 50 ? 20.0f / static_cast<float>(soundLevel - 50) : 4.0f;
}

void UTIL_EmitAmbientSound(int entityIndex, const Vector& origin, const char* name, float volume, int soundLevel,
						   int flags, int pitch, float soundTime, float* duration)
{
	// A leading '!' marks a sentence. Its name is turned into an index and sent as text, so index
	// 12 goes out as "!12". This branch returns before the microphone and script steps.
	if (name && name[0] == '!')
	{
		int32_t sentence = engine ? engine->SentenceIndexFromName(name + 1) : -1;
		// Also catches a missing engine, which yields -1 above, so the engine pointer is valid
		// from here on.
		if (sentence < 0)
			return;
		char text[32];
		snprintf(text, sizeof(text), "!%d", sentence);
		engine->EmitAmbientSound(entityIndex, origin, text, volume, soundLevel, flags, pitch, soundTime);
		if (duration && enginesound)
			*duration = enginesound->GetSoundDuration(text);
		g_SoundEmitterSystem.m_core.TraceEmitSound("UTIL_EmitAmbientSound:  Sentence emitted '%s' (ent %i)\n", text,
											entityIndex);
		return;
	}
	g_SoundEmitterSystem.EmitAmbientSound(entityIndex, origin, name, volume, soundLevel, flags, pitch, soundTime,
										  duration);
}

// The gender comes from the actor's model, with a null model treated as an empty name, and is 0
// without a script table.
const char* UTIL_TranslateSoundName(const char* name, const char* actorModel)
{
	const int gender = soundemitterbase ? soundemitterbase->GetActorGender(actorModel ? actorModel : "") : 0;
	return g_SoundEmitterSystem.m_core.TranslateSoundName(soundemitterbase, name, gender);
}

// --- the entity's sound operations ----------------------------------------------------------

void CBaseEntity::EmitSound(IRecipientFilter& filter, int entityIndex, const EmitSoundParams& params)
{
	QV_PROFILE_BUDGET("CBaseEntity::EmitSound", QV_BUDGET_OTHER);
	g_SoundEmitterSystem.EmitSound(filter, entityIndex, params);
}

void CBaseEntity::EmitSentenceByIndex(IRecipientFilter& filter, int entityIndex, int channel, int sentenceIndex,
									  float volume, int soundLevel, int flags, int pitch)
{
	if (enginesound)
		enginesound->EmitSentenceByIndex(filter, entityIndex, channel, sentenceIndex, volume, soundLevel, flags, pitch);
}

void CBaseEntity::EmitAmbientSound(int entityIndex, const Vector& origin, const char* soundName, int flags,
								   float soundTime, float* duration)
{
	// Callers of this form give no volume or pitch, so both go in as 0 and the engine receives
	// whatever ResolveAmbientScriptSound leaves in the script parameters.
	g_SoundEmitterSystem.EmitAmbientScriptSound(entityIndex, origin, soundName, 0.0f, flags, 0, soundTime, duration);
}

void CBaseEntity::StopSound(int entityIndex, const char* soundName)
{
	g_SoundEmitterSystem.StopSound(entityIndex, soundName);
}

void CBaseEntity::StopSoundOnEntity(int entityIndex, int channel, const char* soundName)
{
	g_SoundEmitterSystem.StopSound(entityIndex, channel, soundName);
}

bool CBaseEntity::PrecacheScriptSound(const char* soundName)
{
	g_SoundEmitterSystem.PrecacheScriptSound(soundName);
	// The emitter's method returns nothing, so the name is tested again here. True means it is a
	// script entry or looks like a sound file, not that the engine loaded it.
	return soundName && soundemitterbase &&
		   (soundemitterbase->GetSoundIndex(soundName) != -1 || strcasestr(soundName, ".wav") ||
			strstr(soundName, ".mp3"));
}

void CBaseEntity::PrefetchScriptSound(const char* soundName) { g_SoundEmitterSystem.PrefetchScriptSound(soundName); }

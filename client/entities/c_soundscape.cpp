/*
 * Plays the background sound of the place the player is in, from KeyValues scripts loaded at the
 * start of a level. A soundscape is picked by index from the player's audio params or by name from
 * the console, and both ways end in StartNewSoundscape, which walks the script block and fills a
 * list of loops and a list of random sounds. Update then runs per frame, fading loops towards
 * their target volume and firing random sounds when due. The lists borrow pointers from the loaded
 * script trees, so sounds must be dropped before the trees are freed.
 */
#include "client/entities/c_soundscape.h"

#include <strings.h>

#include <cmath>
#include <cstdio>
#include <cstdlib>
#include <cstring>

#include "brodel1/convar/convar.h"
#include "brodel1/keyvalues/keyvalues.h"
#include "brodel1/math/mathlib.h"
#include "client/effects/c_recipientfilter.h"
#include "client/entry/client_clock.h"
#include "client/entry/client_util.h"
#include "client/entry/engine_interfaces.h"
#include "client/game_layer/qv_textfileparser.h"
#include "client/player/c_baseplayer.h"
#include "client/player/input.h"
#include "client/view/cliententitylist.h"
#include "client/view/viewrender_state.h"
#include "platform/brodel0/dbg.h"
#include "platform/engine/convar_registry.h"
#include "platform/engine/engine_client.h"
#include "platform/engine/ienginesound.h"
#include "platform/engine/ifilesystem.h"
#include "platform/engine/random.h"
#include "platform/quenlib/commandline.h"
#include "platform/quenlib/random.h"
#include "shared/sound/emitsound.h"
#include "shared/sound/soundparams.h"
#include "shared/sound/soundscape_reader.h"

// Seconds a loop needs to go from silence to volume 1; smaller changes finish sooner, since
// UpdateLoopingSounds moves all loops at the same rate.
ConVar soundscape_fadetime("soundscape_fadetime", "3.0", 0, "Time to crossfade sound effects between soundscapes");

// Shared by the whole class and null until LevelInitPostEntity finds them, so code that sets or
// resets them checks for null first.
ConVar* C_SoundscapeSystem::m_pDSPVolumeVar = nullptr;
ConVar* C_SoundscapeSystem::m_pSoundMixerVar = nullptr;

namespace
{
// Start, volume change and stop must all name this channel, or a later call would not reach the
// loop that EmitLoop started.
constexpr int kLoopChannel = 6;
constexpr int kStopFlag = 4;
constexpr int kChangeVolumeFlag = 1;
constexpr int kMaxRecursion = 8;
constexpr int kLocalSounds = 8;

C_SoundscapeSystem g_SoundscapeSystem;

int FrameNumber() { return g_engineGlobals ? g_engineGlobals->framecount : 0; }

// Reads "start,end" into a start and a width: "0.2,0.8" gives start 0.2 and range 0.6. Text
// without a comma sets the start alone. Null reads as empty text, and atof turns text that is not
// a number into 0.
FloatInterval ReadInterval(const char* text)
{
	FloatInterval interval;
	char copy[128];
	snprintf(copy, sizeof(copy), "%s", text ? text : "");
	char* comma = strchr(copy, ',');
	if (comma)
		*comma = '\0';
	interval.start = static_cast<float>(atof(copy));
	if (comma)
		interval.range = static_cast<float>(atof(comma + 1)) - interval.start;
	return interval;
}

// Draws a new value at each call, so callers that need a steady value must keep the result. A zero
// range returns the start without using up a random number.
float RandomInterval(const FloatInterval& interval)
{
	return interval.range == 0.0f ? interval.start : interval.start + RandomFloat(0.0f, interval.range);
}

// A higher attenuation gives a lower level: 0.5 gives 20 / 0.5 + 50 = 90, and 2 gives 60. Zero is
// caught first because it would divide by zero; it maps to level 0. The fraction is cut off.
int LevelFromAttenuation(float attenuation)
{
	return attenuation == 0.0f ? 0 : static_cast<int>(20.0f / attenuation + 50.0f);
}

bool IsSoundLevelName(const char* text) { return text && !strncasecmp(text, "SNDLVL_", 7); }

// Compares the entities behind the handles, not the handles, so two handles that both resolve to
// nothing count as equal.
bool SameHandleTarget(const CHandleBase& a, const CHandleBase& b)
{
	return ClientEntityList().GetBaseEntityFromHandle(a) == ClientEntityList().GetBaseEntityFromHandle(b);
}

// The characters a sound name may start with to say how it plays.
const char* SkipSoundCharacters(const char* name)
{
	// Skips two characters at most, so "*#wind.wav" becomes "wind.wav". The test of *name is
	// needed because strchr also finds the terminating zero, which would move the pointer past the
	// end.
	for (int i = 0; i < 2 && *name && strchr("!#)*<>?^}@", *name); ++i)
		++name;
	return name;
}

// Fills all three vectors on both paths: from the input's camera when there is a local player,
// otherwise from the view last set up.
void CameraBasis(Vector& origin, Vector& forward, Vector& right)
{
	if (C_BasePlayer::GetLocalPlayer() && input)
	{
		origin = input->GetCameraOrigin();
		AnglesToVectors(input->GetCameraAngles(), &forward, &right, nullptr);
		return;
	}
	origin = CurrentViewOrigin();
	forward = CurrentViewForward();
	right = CurrentViewRight();
}

// Starts a sound at a point or, with kChangeVolumeFlag, changes one that already plays. It plays
// on entity 0 for the local player, the same entity StopLoopingSound names. PlayRandomSound uses
// it too, for single sounds with a position.
void EmitLoop(const char* wave, float volume, int soundLevel, int flags, int pitch, const Vector& position)
{
	CLocalPlayerFilter filter;
	EmitSoundParams params;
	params.m_nChannel = kLoopChannel;
	params.m_pSoundName = wave;
	params.m_flVolume = volume;
	params.m_SoundLevel = soundLevel;
	params.m_nFlags = flags;
	params.m_nPitch = pitch;
	params.m_pOrigin = &position;
	C_BaseEntity::EmitSound(filter, 0, params);
}

// Without an argument it prints the current soundscape; index -1 has no name and prints as "none".
// The optional second argument is the radius for the forced sound positions, 36 if left out.
void CC_PlaySoundscape()
{
	if (!engine || engine->Cmd_Argc() < 2)
	{
		const int index = ClientSoundscapeSystem()->Params().soundscapeIndex;
		const char* name = ClientSoundscapeSystem()->SoundscapeName(index);
		DevMsg(1, "Soundscape: %s\n", name ? name : "none");
		return;
	}
	const float radius = engine->Cmd_Argc() > 2 ? static_cast<float>(atof(engine->Cmd_Argv(2))) : 36.0f;
	ClientSoundscapeSystem()->ForceSoundscape(engine->Cmd_Argv(1), radius);
}

// The vector starts empty and CompleteSoundscapeName stops at COMMAND_COMPLETION_MAXITEMS, so the
// count cannot run past the commands array.
int CompletePlaySoundscape(const char* partial, char commands[COMMAND_COMPLETION_MAXITEMS][COMMAND_COMPLETION_ITEM_LENGTH])
{
	std::vector<std::string> suggestions;
	const int count = ClientSoundscapeSystem()->CompleteSoundscapeName(partial, suggestions);
	for (int i = 0; i < count; ++i)
		snprintf(commands[i], COMMAND_COMPLETION_ITEM_LENGTH, "%s", suggestions[i].c_str());
	return count;
}

void CC_StopSoundscape() { ClientSoundscapeSystem()->StartNewSoundscape(nullptr); }
void CC_FlushSoundscapes() { ClientSoundscapeSystem()->Flush(); }
void CC_PrintSoundscapes() { ClientSoundscapeSystem()->PrintDebugInfo(); }

ConCommand playsoundscape("playsoundscape", CC_PlaySoundscape, "Forces a soundscape to play", 0x4000,
						  CompletePlaySoundscape);
ConCommand stopsoundscape("stopsoundscape", CC_StopSoundscape,
						  "Stops all soundscape processing and fades current looping sounds", 0x4000);
ConCommand cl_soundscape_flush("cl_soundscape_flush", CC_FlushSoundscapes, "Flushes the client side soundscapes", 0);
ConCommand cl_soundscape_printdebuginfo("cl_soundscape_printdebuginfo", CC_PrintSoundscapes, "print soundscapes", 0);
} // namespace

C_SoundscapeSystem* ClientSoundscapeSystem() { return &g_SoundscapeSystem; }

// Index -1 stands for no soundscape.
C_SoundscapeSystem::C_SoundscapeSystem() { m_Params.soundscapeIndex = -1; }

C_SoundscapeSystem::~C_SoundscapeSystem()
{
	for (KeyValues* file : m_SoundscapeFiles)
		file->deleteThis();
}

// --- the scripts ---------------------------------------------------------------------------

bool C_SoundscapeSystem::Init()
{
	m_nLoopingSoundId = 0;
	// The map name is the server's: one that would reach outside the scripts folder reads no map file.
	const char* map = MapName();
	if (map && !QVIsNameInsideFolder(map))
		map = nullptr;
	std::vector<SoundscapeFileText> files;
	if (!ReadSoundscapeFileTexts(filesystem, map, "C_SoundscapeSystem", files))
	{
		Error("Unable to load manifest file '%s'\n", kSoundscapeManifest);
		return true;
	}
	for (const SoundscapeFileText& file : files)
	{
		KeyValues* root = new KeyValues("SoundscapeFile");
		// A script that fails to parse is freed and skipped; the other files still load.
		if (!root->LoadFromBuffer(file.path.c_str(), file.text.c_str()))
		{
			root->deleteThis();
			continue;
		}
		// m_SoundscapeFiles owns the tree, while m_Soundscapes holds borrowed pointers to its
		// blocks. A block's place in m_Soundscapes is the soundscapeIndex used by the audio
		// params, so load order matters and an extra block shifts the index of those after it.
		// Blocks without keys get no index.
		m_SoundscapeFiles.push_back(root);
		// The reader takes the first block as the root and the rest as its peers.
		for (KeyValues* block = root; block; block = block->GetNextKey())
			if (block->GetFirstSubKey())
				m_Soundscapes.push_back(block);
	}
	return true;
}

// The order matters: loops are stopped while their entries still exist, then the lists that point
// into the scripts are cleared, and the trees are deleted last.
void C_SoundscapeSystem::Shutdown()
{
	for (int i = static_cast<int>(m_LoopingSounds.size()) - 1; i >= 0; --i)
		StopLoopingSound(m_LoopingSounds[i]);
	m_LoopingSounds.clear();
	m_RandomSounds.clear();
	m_Soundscapes.clear();
	m_Params.ent = CHandleBase();
	m_Params.soundscapeIndex = -1;
	for (KeyValues* file : m_SoundscapeFiles)
		file->deleteThis();
	m_SoundscapeFiles.clear();
}

void C_SoundscapeSystem::LevelInitPreEntity()
{
	// Init appends to the lists, so without the Shutdown a second level would add its soundscapes
	// behind the old ones and indices would no longer fit.
	Shutdown();
	Init();
	if (!CommandLine()->CheckParm("-makereslists") || !filesystem)
		return;
	// The resource list learns every sound the soundscapes may play.
	auto probe = [](const char* wave)
	{
		char path[512];
		snprintf(path, sizeof(path), "sound/%s", SkipSoundCharacters(wave));
		// The result is dropped on purpose: the lookup itself is what counts here.
		filesystem->FileExists(path, "GAME");
	};
	// Nested "playsoundscape" blocks need no following, since the soundscapes they name are in
	// this same list and get their own turn.
	for (KeyValues* soundscape : m_Soundscapes)
	{
		for (KeyValues* key = soundscape->GetFirstSubKey(); key; key = key->GetNextKey())
		{
			if (!strcasecmp(key->GetNameString(), "playlooping"))
			{
				for (KeyValues* sub = key->GetFirstSubKey(); sub; sub = sub->GetNextKey())
					if (!strcasecmp(sub->GetNameString(), "wave"))
						probe(sub->GetString());
			}
			else if (!strcasecmp(key->GetNameString(), "playrandom"))
			{
				if (KeyValues* waves = key->FindKey("rndwave"))
					for (KeyValues* wave = waves->GetFirstSubKey(); wave; wave = wave->GetNextKey())
						probe(wave->GetString());
			}
		}
	}
}

void C_SoundscapeSystem::LevelInitPostEntity()
{
	if (!m_pSoundMixerVar && cvar)
		m_pSoundMixerVar = cvar->FindVar("snd_soundmixer");
	if (!m_pDSPVolumeVar && cvar)
		m_pDSPVolumeVar = cvar->FindVar("dsp_volume");
}

// Leaves the script trees loaded; the next LevelInitPreEntity frees them through Shutdown.
void C_SoundscapeSystem::LevelShutdownPostEntity()
{
	m_Params.ent = CHandleBase();
	m_Params.soundscapeIndex = -1;
	m_LoopingSounds.clear();
	m_RandomSounds.clear();
}

// Stamps the frame of the restore. Blocks with "suppress_on_restore" are left out if their
// soundscape starts in that same frame; one frame later they play as usual.
void C_SoundscapeSystem::OnRestore() { m_nRestoreFrame = FrameNumber(); }

void C_SoundscapeSystem::Flush()
{
	// A copy is needed because Shutdown resets the entity and the index. That reset also makes the
	// kept values differ from m_Params, so the update below does not return early and restarts the
	// soundscape from the fresh scripts.
	const audioparams_t kept = m_Params;
	Shutdown();
	Init();
	UpdateSoundscapeFromAudioParams(kept);
}

// Searches from the end, so when two blocks share a name the one loaded last wins. Case is
// ignored, and a null or unknown name gives null.
KeyValues* C_SoundscapeSystem::FindSoundscapeByName(const char* name) const
{
	if (!name)
		return nullptr;
	for (int i = static_cast<int>(m_Soundscapes.size()) - 1; i >= 0; --i)
		if (!strcasecmp(m_Soundscapes[i]->GetNameString(), name))
			return m_Soundscapes[i];
	return nullptr;
}

const char* C_SoundscapeSystem::SoundscapeName(int index) const
{
	return index >= 0 && index < SoundscapeCount() ? m_Soundscapes[index]->GetNameString() : nullptr;
}

int C_SoundscapeSystem::CompleteSoundscapeName(const char* partial, std::vector<std::string>& suggestions) const
{
	const char* prefix = "";
	const char* word = partial ? strstr(partial, "playsoundscape") : nullptr;
	// The command word has 14 letters, so the name starts 15 characters in: "playsoundscape cit"
	// gives the prefix "cit". With nothing after the space the prefix stays empty, and names are
	// listed until the limit.
	if (word && strlen(word) > strlen("playsoundscape") + 1)
		prefix = word + strlen("playsoundscape") + 1;
	const size_t length = strlen(prefix);
	for (KeyValues* soundscape : m_Soundscapes)
	{
		if (suggestions.size() >= COMMAND_COMPLETION_MAXITEMS)
			break;
		const char* name = soundscape->GetNameString();
		if (length && strncasecmp(name, prefix, length))
			continue;
		char line[COMMAND_COMPLETION_ITEM_LENGTH];
		snprintf(line, sizeof(line), "%s %s", "playsoundscape", name);
		suggestions.emplace_back(line);
	}
	return static_cast<int>(suggestions.size());
}

void C_SoundscapeSystem::PrintDebugInfo() const
{
	Msg("\n------- CLIENT SOUNDSCAPES -------\n");
	for (int i = 0; i < SoundscapeCount(); ++i)
		Msg("- %d: %s\n", i, m_Soundscapes[i]->GetNameString());
	Msg("- CURRENT SOUNDSCAPE: %d\n", m_Params.soundscapeIndex);
	Msg("----------------------------------\n\n");
}

// --- choosing a soundscape -----------------------------------------------------------------

void C_SoundscapeSystem::UpdateSoundscapeFromAudioParams(const audioparams_t& params)
{
	// Repeated params with the same index and entity change nothing. New positions or bits alone
	// are not taken over either; they arrive with the next change of index or entity.
	if (params.soundscapeIndex == m_Params.soundscapeIndex && SameHandleTarget(params.ent, m_Params.ent))
		return;
	// Stored before the soundscape starts, because the looping and random blocks read localBits
	// and localSound from m_Params while they are processed.
	m_Params.soundscapeIndex = params.soundscapeIndex;
	m_Params.localBits = params.localBits;
	m_Params.ent = params.ent;
	for (int i = 0; i < kLocalSounds; ++i)
		m_Params.localSound[i] = params.localSound[i];
	// A change in the audio params ends a forced soundscape, so Update stops placing its positions
	// around the camera.
	m_bForcedSoundscape = false;
	// Without a live entity nothing is started or stopped, though the params are already stored.
	// Index -1 is accepted quietly and also leaves the present sounds alone.
	const bool entityThere = ClientEntityList().GetBaseEntityFromHandle(params.ent) != nullptr;
	if (entityThere && params.soundscapeIndex >= 0 && params.soundscapeIndex < SoundscapeCount())
	{
		DevMsg(1, "Soundscape: %s\n", m_Soundscapes[params.soundscapeIndex]->GetNameString());
		StartNewSoundscape(m_Soundscapes[params.soundscapeIndex]);
	}
	else if (entityThere && params.soundscapeIndex != -1)
	{
		// What plays goes on playing.
		DevMsg(1, "Error: Bad soundscape!\n");
	}
}

// An unknown name leaves everything as it was, including an earlier forced soundscape.
void C_SoundscapeSystem::ForceSoundscape(const char* name, float radius)
{
	KeyValues* soundscape = FindSoundscapeByName(name);
	if (!soundscape)
	{
		Msg("Can't find soundscape %s\n", name ? name : "");
		return;
	}
	// m_Params keeps its index and entity, so audio params that repeat those two return early and
	// leave the forced soundscape playing.
	m_flForcedRadius = radius;
	m_bForcedSoundscape = true;
	StartNewSoundscape(soundscape);
}

// Does not cut the old loops but aims them at silence; AddLoopingSound then takes back those the
// new soundscape shares. With null the current volume is zeroed as well, so the next Update
// removes them without a fade.
void C_SoundscapeSystem::StartNewSoundscape(KeyValues* soundscape)
{
	for (int i = static_cast<int>(m_LoopingSounds.size()) - 1; i >= 0; --i)
	{
		m_LoopingSounds[i].targetVolume = 0.0f;
		if (!soundscape)
			m_LoopingSounds[i].currentVolume = 0.0f;
	}
	// The new id marks loops claimed by this start. Loops with an older id are free to be taken
	// over.
	++m_nLoopingSoundId;
	m_RandomSounds.clear();
	// UpdateRandomSounds may have set its next check up to an hour ahead. Setting it to now makes
	// the next Update look at the new sounds and work out the true time.
	m_flNextRandomTime = ClientCurTime();
	if (!soundscape)
		return;
	SubSoundscapeParams params;
	StartSubSoundscape(soundscape, params);
	// Settings the last soundscape made must not linger, so a variable this one did not write goes
	// back to its default. Nested soundscapes run with allowDSP off, so only the top one can set
	// these flags.
	if (!params.wroteDSPVolume && m_pDSPVolumeVar)
		m_pDSPVolumeVar->ResetToDefault();
	if (!params.wroteSoundMixer && m_pSoundMixerVar)
		m_pSoundMixerVar->ResetToDefault();
}

// Runs the keys in file order and calls itself through ProcessPlaySoundscape for nested
// soundscapes. The caller's params are taken by reference so that the wrote flags get back to
// StartNewSoundscape.
void C_SoundscapeSystem::StartSubSoundscape(KeyValues* soundscape, SubSoundscapeParams& params)
{
	// Kept and put back at the end, so messages after a nested soundscape name the outer one
	// again.
	const char* outerName = m_pCurrentName;
	m_pCurrentName = soundscape->GetNameString();
	for (KeyValues* key = soundscape->GetFirstSubKey(); key; key = key->GetNextKey())
	{
		const char* name = key->GetNameString();
		if (!strcasecmp(name, "dsp"))
		{
			if (params.allowDSP && enginesound)
			{
				CLocalPlayerFilter filter;
				enginesound->SetRoomType(filter, key->GetInt());
			}
		}
		else if (!strcasecmp(name, "dsp_player"))
		{
			if (params.allowDSP && enginesound)
			{
				CLocalPlayerFilter filter;
				enginesound->SetPlayerDSP(filter, key->GetInt(), false);
			}
		}
		else if (!strcasecmp(name, "playlooping"))
			ProcessPlayLooping(key, params);
		else if (!strcasecmp(name, "playrandom"))
			ProcessPlayRandom(key, params);
		else if (!strcasecmp(name, "playsoundscape"))
			ProcessPlaySoundscape(key, params);
		else if (!strcasecmp(name, "Soundmixer"))
		{
			if (params.allowDSP)
			{
				if (m_pSoundMixerVar)
					m_pSoundMixerVar->SetValueString(key->GetString());
				params.wroteSoundMixer = true;
			}
		}
		else if (!strcasecmp(name, "dsp_volume"))
		{
			if (params.allowDSP)
			{
				if (m_pDSPVolumeVar)
					m_pDSPVolumeVar->SetValueFloat(key->GetFloat());
				params.wroteDSPVolume = true;
			}
		}
		else
			DevMsg(1, "Soundscape %s:Unknown command %s\n", CurrentName(), name);
	}
	m_pCurrentName = outerName;
}

void C_SoundscapeSystem::ProcessPlaySoundscape(KeyValues* block, SubSoundscapeParams& params)
{
	// Works on a copy, so volume and positions set here reach the nested soundscape but not the
	// blocks that follow in the parent.
	SubSoundscapeParams nested = params;
	nested.recursionLevel = params.recursionLevel + 1;
	nested.allowDSP = false;
	// The top soundscape is level 0, so level 8 still runs and level 9 is refused. This ends
	// scripts that play themselves, directly or in a circle.
	if (nested.recursionLevel > kMaxRecursion)
	{
		DevMsg("Error!  Soundscape recursion overrun!\n");
		return;
	}
	const char* name = nullptr;
	// Volumes multiply down the levels: a drawn 0.6 under a parent at 0.5 gives 0.3. Positions add
	// up: "position" 1 under a starting position of 2 gives 3.
	for (KeyValues* key = block->GetFirstSubKey(); key; key = key->GetNextKey())
	{
		const char* keyName = key->GetNameString();
		if (!strcasecmp(keyName, "name"))
			name = key->GetString();
		else if (!strcasecmp(keyName, "volume"))
			nested.masterVolume = RandomInterval(ReadInterval(key->GetString())) * params.masterVolume;
		else if (!strcasecmp(keyName, "position"))
			nested.startingPosition = key->GetInt() + params.startingPosition;
		else if (!strcasecmp(keyName, "positionoverride"))
		{
			// An override set further out wins; a negative value means none is set yet. This key
			// also moves the ambient sounds, whereas "ambientpositionoverride" moves those alone.
			if (params.positionOverride < 0)
				nested.positionOverride = nested.ambientPositionOverride = key->GetInt() + params.startingPosition;
		}
		else if (!strcasecmp(keyName, "ambientpositionoverride"))
		{
			if (params.ambientPositionOverride < 0)
				nested.ambientPositionOverride = key->GetInt() + params.startingPosition;
		}
		else
			DevMsg(1, "Playsoundscape %s:Unknown command %s\n", CurrentName(), keyName);
	}
	if (!name)
		return;
	KeyValues* soundscape = FindSoundscapeByName(name);
	if (!soundscape)
	{
		DevMsg(1, "Trying to play unknown soundscape %s\n", name);
		return;
	}
	StartSubSoundscape(soundscape, nested);
}

bool C_SoundscapeSystem::RestoringThisFrame() const { return FrameNumber() == m_nRestoreFrame; }

void C_SoundscapeSystem::ProcessPlayLooping(KeyValues* block, const SubSoundscapeParams& params)
{
	// Volume starts at 0, so a block without a "volume" key plays nothing. Position -1 means no
	// place in the world, which makes the loop ambient.
	float volume = 0.0f;
	int pitch = 100, soundLevel = 74, position = -1;
	const char* wave = nullptr;
	bool suppress = false;
	for (KeyValues* key = block->GetFirstSubKey(); key; key = key->GetNextKey())
	{
		const char* name = key->GetNameString();
		if (!strcasecmp(name, "volume"))
			volume = RandomInterval(ReadInterval(key->GetString())) * params.masterVolume;
		else if (!strcasecmp(name, "pitch"))
			pitch = static_cast<int>(RandomInterval(ReadInterval(key->GetString())));
		else if (!strcasecmp(name, "wave"))
			wave = key->GetString();
		else if (!strcasecmp(name, "position"))
			position = key->GetInt() + params.startingPosition;
		else if (!strcasecmp(name, "attenuation"))
			soundLevel = LevelFromAttenuation(RandomInterval(ReadInterval(key->GetString())));
		else if (!strcasecmp(name, "soundlevel"))
			soundLevel = IsSoundLevelName(key->GetString())
							 ? TextToSoundLevel(key->GetString())
							 : static_cast<int>(RandomInterval(ReadInterval(key->GetString())));
		else if (!strcasecmp(name, "suppress_on_restore"))
			suppress = key->GetInt() != 0;
		else
			DevMsg(1, "Ambient %s:Unknown command %s\n", CurrentName(), name);
	}
	// A block without a position follows the ambient override, one with a position follows the
	// position override. Position 3 with an override of 5 plays at 5; with both overrides negative
	// the block's own choice stands.
	if (position < 0)
		position = params.ambientPositionOverride;
	else if (params.positionOverride >= 0)
		position = params.positionOverride;

	if ((suppress && RestoringThisFrame()) || volume == 0.0f || !wave || !wave[0])
		return;
	if (position < 0)
	{
		// The ambient branches use neither the level nor the position, so these two values are
		// just stored.
		AddLoopingSound(wave, true, volume, 75, pitch, Vector(0, 0, 0));
		return;
	}
	// The range is checked before the shift and the array access. Position 3 needs bit 1 << 3 = 8
	// in localBits; without it the point is not set and the loop is left out.
	if (position < kLocalSounds && (m_Params.localBits & (1 << position)))
		AddLoopingSound(wave, false, volume, soundLevel, pitch, m_Params.localSound[position]);
}

// Takes over a loop from an earlier soundscape if wave, pitch and kind match, and starts a new one
// otherwise. Either way the entry ends with the new target volume and the current id, and
// UpdateLoopingSounds does the fading.
void C_SoundscapeSystem::AddLoopingSound(const char* wave, bool ambient, float volume, int soundLevel, int pitch,
										 const Vector& position)
{
	SoundscapeLoop* loop = nullptr;
	for (int i = static_cast<int>(m_LoopingSounds.size()) - 1; i >= 0; --i)
	{
		SoundscapeLoop& candidate = m_LoopingSounds[i];
		// Loops with the current id already belong to this soundscape, so two equal blocks get two
		// loops and do not share one.
		if (candidate.id == m_nLoopingSoundId || candidate.pitch != pitch || strcasecmp(candidate.wave, wave))
			continue;
		if (candidate.ambient != ambient)
			continue;
		// Positions match if no axis differs by more than 0.1. Ambient loops skip this test,
		// having no place.
		if (!ambient && (fabsf(candidate.position.x - position.x) > 0.1f ||
						 fabsf(candidate.position.y - position.y) > 0.1f ||
						 fabsf(candidate.position.z - position.z) > 0.1f))
			continue;
		// Shared with the soundscape before: it keeps playing and fades to its new volume.
		loop = &candidate;
		break;
	}
	if (!loop)
	{
		m_LoopingSounds.emplace_back();
		loop = &m_LoopingSounds.back();
		if (ambient)
		{
			if (enginesound)
				enginesound->EmitAmbientSound(wave, 0.0f, pitch, 0, 0.0f);
			loop->currentVolume = 0.0f;
		}
		else
		{
			// currentVolume must equal the volume just emitted, because UpdateLoopingSounds sends
			// nothing while current and target are equal.
			EmitLoop(wave, 0.05f, soundLevel, 0, pitch, position);
			loop->currentVolume = 0.05f;
		}
	}
	loop->wave = wave;
	loop->pitch = pitch;
	loop->targetVolume = volume;
	loop->ambient = ambient;
	loop->id = m_nLoopingSoundId;
	loop->position = position;
	loop->soundLevel = soundLevel;
}

// Keeps the intervals rather than drawn values, unlike ProcessPlayLooping, so that each play can
// draw its own volume, pitch and level.
void C_SoundscapeSystem::ProcessPlayRandom(KeyValues* block, const SubSoundscapeParams& params)
{
	SoundscapeRandomSound sound;
	sound.masterVolume = params.masterVolume;
	int position = -1;
	bool suppress = false;
	for (KeyValues* key = block->GetFirstSubKey(); key; key = key->GetNextKey())
	{
		const char* name = key->GetNameString();
		if (!strcasecmp(name, "volume"))
			sound.volume = ReadInterval(key->GetString());
		else if (!strcasecmp(name, "pitch"))
			sound.pitch = ReadInterval(key->GetString());
		else if (!strcasecmp(name, "attenuation"))
		{
			// Both ends are converted, then the range is taken again, since the level is not
			// linear in attenuation. "0.5,1" gives levels 90 and 70, so start 90 and range -20.
			const FloatInterval attenuation = ReadInterval(key->GetString());
			sound.soundLevel.start = static_cast<float>(LevelFromAttenuation(attenuation.start));
			sound.soundLevel.range =
				static_cast<float>(LevelFromAttenuation(attenuation.start + attenuation.range)) - sound.soundLevel.start;
		}
		else if (!strcasecmp(name, "soundlevel"))
		{
			if (IsSoundLevelName(key->GetString()))
			{
				sound.soundLevel.start = static_cast<float>(TextToSoundLevel(key->GetString()));
				sound.soundLevel.range = 0.0f;
			}
			else
				sound.soundLevel = ReadInterval(key->GetString());
		}
		else if (!strcasecmp(name, "time"))
			sound.time = ReadInterval(key->GetString());
		else if (!strcasecmp(name, "rndwave"))
		{
			// Points at the first wave of the script's own list; PlayRandomSound walks it from
			// there. The count must match that list, and an empty one makes the block drop out
			// below.
			sound.waves = key->GetFirstSubKey();
			sound.waveCount = 0;
			for (KeyValues* wave = sound.waves; wave; wave = wave->GetNextKey())
				++sound.waveCount;
		}
		else if (!strcasecmp(name, "position"))
		{
			if (!strcasecmp(key->GetString(), "random"))
				sound.randomPosition = true;
			else
				position = key->GetInt() + params.startingPosition;
		}
		else if (!strcasecmp(name, "suppress_on_restore"))
			suppress = key->GetInt() != 0;
		else
			DevMsg(1, "Random Sound %s:Unknown command %s\n", CurrentName(), name);
	}
	if (position < 0)
		position = params.ambientPositionOverride;
	else if (params.positionOverride >= 0)
	{
		// A fixed override beats "random": with the flag left on, PlayRandomSound would replace
		// this point with a drawn one.
		position = params.positionOverride;
		sound.randomPosition = false;
	}
	if ((suppress && RestoringThisFrame()) || sound.waveCount == 0)
		return;
	if (position >= 0 || sound.randomPosition)
	{
		sound.ambient = false;
		if (position >= 0)
		{
			// A fixed point must be in range and marked in localBits, or the sound is not added at
			// all.
			if (position >= kLocalSounds || !(m_Params.localBits & (1 << position)))
				return;
			sound.position = m_Params.localSound[position];
		}
	}
	else
		sound.ambient = true;
	AddRandomSound(sound);
}

void C_SoundscapeSystem::AddRandomSound(const SoundscapeRandomSound& sound)
{
	m_RandomSounds.push_back(sound);
	// The first wait is half a drawn interval, so a new soundscape is heard sooner: a draw of 20
	// seconds plays after 10. Later waits use the full draw.
	m_RandomSounds.back().nextPlayTime = ClientCurTime() + 0.5f * RandomInterval(sound.time);
}

// --- every frame ---------------------------------------------------------------------------

void C_SoundscapeSystem::Update(float frameTime)
{
	if (m_bForcedSoundscape && C_BasePlayer::GetLocalPlayer())
	{
		Vector origin, forward, right;
		CameraBasis(origin, forward, right);
		const float r = m_flForcedRadius;
		// Four corners around the camera: front left, front right, back left, back right. The
		// radius is measured along each axis, so 36 puts a corner about 51 units away. The bits
		// 0xF mark positions 0 to 3 as set and 4 to 7 as not set.
		m_Params.localSound[0] = origin + (forward - right) * r;
		m_Params.localSound[1] = origin + (forward + right) * r;
		m_Params.localSound[2] = origin + (forward * -1.0f - right) * r;
		m_Params.localSound[3] = origin + (forward * -1.0f + right) * r;
		m_Params.localBits = 0xF;
	}
	UpdateLoopingSounds(frameTime);
	UpdateRandomSounds(ClientCurTime());
}

// Silences the sound but leaves the list alone; callers remove the entry. Entity, channel and wave
// must be those EmitLoop was given.
void C_SoundscapeSystem::StopLoopingSound(SoundscapeLoop& loop)
{
	if (loop.ambient)
	{
		if (enginesound)
			enginesound->EmitAmbientSound(loop.wave, 0.0f, 0, kStopFlag, 0.0f);
	}
	else
		C_BaseEntity::StopSound(0, kLoopChannel, loop.wave);
}

void C_SoundscapeSystem::UpdateLoopingSounds(float frameTime)
{
	const float fadeTime = soundscape_fadetime.GetFloat();
	// With a fade time of 3 seconds, a frame of 0.03 seconds moves the volume by 0.01. A fade time
	// of zero or less would break the division, so the step is then the frame time, one second for
	// a full swing.
	const float step = fadeTime > 0.0f ? frameTime / fadeTime : frameTime;
	// Goes backwards because a removed entry is replaced by the last one, which has then already
	// had its turn.
	for (int i = static_cast<int>(m_LoopingSounds.size()) - 1; i >= 0; --i)
	{
		SoundscapeLoop& loop = m_LoopingSounds[i];
		if (loop.currentVolume == loop.targetVolume)
			continue;
		loop.currentVolume = ApproachValue(loop.targetVolume, loop.currentVolume, step);
		if (loop.targetVolume == 0.0f && loop.currentVolume == 0.0f)
		{
			// Must come before the copy below: loop refers to slot i, which would then hold
			// another sound.
			StopLoopingSound(loop);
			m_LoopingSounds[i] = m_LoopingSounds.back();
			m_LoopingSounds.pop_back();
		}
		else
			UpdateLoopingSound(loop);
	}
	// A cancelled soundscape's loops were silenced at once: they go now.
	for (int i = static_cast<int>(m_LoopingSounds.size()) - 1; i >= 0; --i)
	{
		// The pass above skips loops whose two volumes are equal, so those set to zero on both
		// sides are still here.
		if (m_LoopingSounds[i].targetVolume != 0.0f || m_LoopingSounds[i].currentVolume != 0.0f)
			continue;
		StopLoopingSound(m_LoopingSounds[i]);
		m_LoopingSounds[i] = m_LoopingSounds.back();
		m_LoopingSounds.pop_back();
	}
}

void C_SoundscapeSystem::UpdateLoopingSound(SoundscapeLoop& loop)
{
	if (loop.ambient)
	{
		if (enginesound)
			enginesound->EmitAmbientSound(loop.wave, loop.currentVolume, loop.pitch, kChangeVolumeFlag, 0.0f);
		return;
	}
	EmitLoop(loop.wave, loop.currentVolume, loop.soundLevel, kChangeVolumeFlag, loop.pitch, loop.position);
}

void C_SoundscapeSystem::UpdateRandomSounds(float now)
{
	// Costs one comparison in most frames, as m_flNextRandomTime holds the earliest time any
	// random sound is due.
	if (now < m_flNextRandomTime)
		return;
	// An upper bound that the loop lowers to the nearest due time: sounds due at 104 and 112 leave
	// 104. With an empty list it stands until StartNewSoundscape resets it.
	m_flNextRandomTime = now + 3600.0f;
	for (int i = static_cast<int>(m_RandomSounds.size()) - 1; i >= 0; --i)
	{
		SoundscapeRandomSound& sound = m_RandomSounds[i];
		if (now >= sound.nextPlayTime)
		{
			PlayRandomSound(sound);
			// Counted from now and not from the missed time, so a long frame leads to one play and
			// not a burst to catch up.
			sound.nextPlayTime = now + RandomInterval(sound.time);
		}
		if (sound.nextPlayTime < m_flNextRandomTime)
			m_flNextRandomTime = sound.nextPlayTime;
	}
}

void C_SoundscapeSystem::PlayRandomSound(SoundscapeRandomSound& sound)
{
	// ProcessPlayRandom lets no sound with zero waves through, so the upper bound is 0 or more. A
	// pick of 2 walks two links to the third wave; without a random source the first one plays.
	const int pick = enginerandom ? enginerandom->RandomInt(0, sound.waveCount - 1) : 0;
	KeyValues* wave = sound.waves;
	for (int i = 0; i < pick && wave; ++i)
		wave = wave->GetNextKey();
	if (!wave)
		return;
	// Drawn one at a time, volume, then level, then pitch.
	if (sound.ambient)
	{
		const float volume = sound.masterVolume * RandomInterval(sound.volume);
		const int pitch = static_cast<int>(RandomInterval(sound.pitch));
		if (enginesound)
			enginesound->EmitAmbientSound(wave->GetString(), volume, pitch, 0, 0.0f);
		return;
	}
	// Drawn again for each play, so the sound moves around the listener.
	if (sound.randomPosition)
		sound.position = RandomSoundPosition();
	// Separate variables fix the order of the draws; C++ does not fix the order in which function
	// arguments are evaluated.
	const float volume = RandomInterval(sound.volume) * sound.masterVolume;
	const int level = static_cast<int>(RandomInterval(sound.soundLevel));
	const int pitch = static_cast<int>(RandomInterval(sound.pitch));
	EmitLoop(wave->GetString(), volume, level, 0, pitch, sound.position);
}

// Gives a point 36 units from the camera in the plane of its forward and right vectors, so the
// circle tilts with the view. Angle 0 lies directly to the right.
Vector C_SoundscapeSystem::RandomSoundPosition() const
{
	// The angle is drawn in degrees and used as radians: the point still lies on the circle.
	const float angle = enginerandom ? enginerandom->RandomFloat(-180.0f, 180.0f) : 0.0f;
	Vector origin, forward, right;
	CameraBasis(origin, forward, right);
	return origin + (forward * sinf(angle) + right * cosf(angle)) * 36.0f;
}

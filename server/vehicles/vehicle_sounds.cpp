// A vehicle's sounds: reading them from its script, and the engine-sound state
// machine that follows throttle, gears, turbo, water and crashes.
#include "server/vehicles/vehicle_sounds.h"

#include <algorithm>
#include <cmath>
#include <cstdlib>
#include <strings.h>

#include "brodel1/convar/convar.h"
#include "brodel1/math/mathlib.h"
#include "platform/brodel0/dbg.h"
#include "platform/engine/globalvars.h"
#include "server/entity/baseentity.h"
#include "server/entry/engine_interfaces.h"
#include "server/entry/gamestringpool.h"
#include "server/entry/recipientfilter.h"
#include "server/entry/server_clock.h"
#include "server/entry/util.h"
#include "server/scenes/scenecache.h"
#include "server/vehicles/vehicle_base.h"
#include "shared/entity/saverestore_utlvector.h"
#include "server/physics/physics_hook.h"
#include "shared/sound/emitsound.h"
#include "shared/sound/soundenvelope.h"

namespace
{
// Loads a vehicle's sound names, gears, crash thresholds and state loops from script text, then
// plays them as the vehicle is driven. Initialize parses the text into m_vehicleSounds and
// precaches the names found. SoundUpdate smooths the reported speed, derives the sound gear from
// it and lets SoundState_ChooseState pick the next state; only a change of state goes on to
// SoundState_OnNewState, which swaps the loop or plays a one-off. SoundStart resets the state
// before the updates begin, and SoundShutdown lets go of the patches. Gear, speed, state and its
// start time persist in the vehicle between updates.
ConVar g_debug_vehiclesound("g_debug_vehiclesound", "0", 0x4000);

// The numbered one-off sounds use this channel and the state loops use kChanStatic, so neither
// takes the other's place. StopSound must name the channel that PlaySound used.
constexpr int kChanVoice = 2;
constexpr int kChanStatic = 6;
constexpr int kSoundLevelNorm = 75;
constexpr int kPitchNorm = 100;
constexpr float kAttenuation = 0.8f;
constexpr float kStateFadeTime = 0.25f;

// Indexed by the vehiclesound enum, so the order here must follow it. ParseKeyValue matches these
// names against script keys without regard to case.
const char* const kVehicleSoundKeys[VS_NUM_SOUNDS] = {
	"skid_lowfriction", "skid_normalfriction", "skid_highfriction", "engine2_start", "engine2_stop",
	"misc1",			"misc2",			   "misc3",				"misc4",
};

// Indexed by sound_states and also the names a script's "state" block may use, so a state added to
// the enum needs its name at the same position here.
const char* const kStateNames[SS_NUM_STATES] = {
	"SS_NONE",			 "SS_SHUTDOWN",			  "SS_SHUTDOWN_WATER", "SS_START_WATER",	"SS_START_IDLE",
	"SS_IDLE",			 "SS_GEAR_0",			  "SS_GEAR_1",		   "SS_GEAR_2",			"SS_GEAR_3",
	"SS_GEAR_4",		 "SS_SLOWDOWN",			  "SS_SLOWDOWN_HIGHSPEED", "SS_GEAR_0_RESUME", "SS_GEAR_1_RESUME",
	"SS_GEAR_2_RESUME", "SS_GEAR_3_RESUME",	  "SS_GEAR_4_RESUME",  "SS_TURBO",			"SS_REVERSE",
};

// Level 1 reports sounds and state changes; level 2 adds the speed lines, which come with each
// update.
bool Debugging(int level = 1) { return g_debug_vehiclesound.GetInt() >= level; }

bool IsDrivingState(int state)
{
	// The range rests on the enum order: it also takes in SS_SLOWDOWN and SS_SLOWDOWN_HIGHSPEED,
	// which lie between the gears and their resume states. SS_TURBO is outside it and has its own
	// branch in SoundState_ChooseState.
	return (state >= SS_GEAR_0 && state <= SS_GEAR_4_RESUME) || state == SS_REVERSE;
}

// The state for a gear reached by ordinary shifting. Reverse counts in gear 0 only, and gears of 4
// and above share SS_GEAR_4.
int GearState(int gear, bool reverse)
{
	switch (gear)
	{
	case 0:
		return reverse ? SS_REVERSE : SS_GEAR_0;
	case 1:
		return SS_GEAR_1;
	case 2:
		return SS_GEAR_2;
	case 3:
		return SS_GEAR_3;
	default:
		return SS_GEAR_4;
	}
}

// The same choice for a return to a gear from slowing down, from turbo or from gear 4, so a script
// can give that return its own sound. Reverse has no resume state and gives SS_REVERSE here too.
int ResumeState(int gear, bool reverse)
{
	switch (gear)
	{
	case 0:
		return reverse ? SS_REVERSE : SS_GEAR_0_RESUME;
	case 1:
		return SS_GEAR_1_RESUME;
	case 2:
		return SS_GEAR_2_RESUME;
	case 3:
		return SS_GEAR_3_RESUME;
	default:
		return SS_GEAR_4_RESUME;
	}
}
} // namespace

const char* SoundStateIndexToName(int state) { return kStateNames[std::clamp(state, 0, SS_NUM_STATES - 1)]; }

int SoundStateNameToIndex(const char* name)
{
	// A null name ends the loop before the first comparison and gives -1.
	for (int i = 0; name && i < SS_NUM_STATES; ++i)
		if (!strcasecmp(name, kStateNames[i]))
			return i;
	return -1;
}

// The field descriptions of the three script records. The last one embeds the gears and crash
// sounds element by element, so those two records need descriptions of their own.
DATA_BEGIN_PLAIN(vehicle_gear_t)
DATA_FIELD(flMinSpeed, FIELD_FLOAT)
DATA_FIELD(flMaxSpeed, FIELD_FLOAT)
DATA_FIELD(flSpeedApproachFactor, FIELD_FLOAT)
DATA_END()

DATA_BEGIN_PLAIN(vehicle_crashsound_t)
DATA_FIELD(flMinSpeed, FIELD_FLOAT)
DATA_FIELD(flMinDeltaSpeed, FIELD_FLOAT)
DATA_FIELD(iszCrashSound, FIELD_STRING)
DATA_FIELD(gearLimit, FIELD_INTEGER)
DATA_END()

DATA_BEGIN_PLAIN(vehiclesounds_t)
DATA_ARRAY(iszSound, FIELD_STRING, VS_NUM_SOUNDS)
DATA_UTLVECTOR(pGears, FIELD_EMBEDDED)
DATA_UTLVECTOR(crashSounds, FIELD_EMBEDDED)
DATA_ARRAY(iszStateSounds, FIELD_STRING, SS_NUM_STATES)
DATA_ARRAY(minStateTime, FIELD_FLOAT, SS_NUM_STATES)
DATA_END()

// --- reading the script ----------------------------------------------------------------------------

void CVehicleSoundsParser::SetDefaults(void* data)
{
	vehiclesounds_t* sounds = static_cast<vehiclesounds_t*>(data);
	if (!sounds)
		return;
	// Sounds and gears left from an earlier read would otherwise mix with the new block: gears are
	// appended, and a new first gear would take its minimum speed from the old last one.
	for (string_t& sound : sounds->iszSound)
		sound = STRING_NONE;
	sounds->pGears.Purge();
}

// Keys arrive one at a time with no notice that an inner block has ended. The three m_iCurrent
// indexes therefore remember which gear, state or crash sound is being filled, -1 meaning none. A
// key that a gear or state does not know closes it and is tried on the next kind, and at last on
// the one-off sounds.
void CVehicleSoundsParser::ParseKeyValue(void* data, const char* key, const char* value)
{
	vehiclesounds_t* sounds = static_cast<vehiclesounds_t*>(data);
	if (!sounds || !key)
		return;
	if (!value)
		value = "";
	if (!strcasecmp(key, "gear"))
	{
		int index = sounds->pGears.AddToTail();
		vehicle_gear_t& gear = sounds->pGears[index];
		gear.flMaxSpeed = 0.0f;
		gear.flSpeedApproachFactor = 1.0f;
		// A gear starts where the one before it ends, so gears must be listed from slow to fast
		// with each maximum given before the next gear opens. With maxima 0.3 and 0.6 the second
		// gear starts at 0.3.
		gear.flMinSpeed = index > 0 ? sounds->pGears[index - 1].flMaxSpeed : 0.0f;
		m_iCurrentGear = index;
		return;
	}
	if (!strcasecmp(key, "state"))
	{
		// State 0 is only a placeholder until "name" arrives, so the name has to come before the
		// sound and the time meant for it.
		m_iCurrentState = 0;
		return;
	}
	if (!strcasecmp(key, "crashsound"))
	{
		m_iCurrentCrashSound = sounds->crashSounds.AddToTail();
		// The new element is set to the defaults, so keys the block leaves out read as 0, no gear
		// limit and no sound.
		sounds->crashSounds[m_iCurrentCrashSound] = vehicle_crashsound_t();
		return;
	}
	if (m_iCurrentGear >= 0)
	{
		vehicle_gear_t& gear = sounds->pGears[m_iCurrentGear];
		if (!strcasecmp(key, "max_speed"))
		{
			gear.flMaxSpeed = static_cast<float>(atof(value));
			return;
		}
		if (!strcasecmp(key, "speed_approach_factor"))
		{
			gear.flSpeedApproachFactor = static_cast<float>(atof(value));
			return;
		}
		// Not a gear key, so the gear is finished and the same key goes on to the checks below.
		// This is how the "name" of a state that follows a gear gets through.
		m_iCurrentGear = -1;
	}
	if (m_iCurrentState >= 0)
	{
		if (!strcasecmp(key, "name"))
		{
			// An unknown name gives -1, which closes the block at once: the keys after it can no
			// longer write to a state.
			m_iCurrentState = SoundStateNameToIndex(value);
			if (m_iCurrentState >= 0)
			{
				// Naming a state clears what it held, so a later block for the same state replaces
				// the earlier one whole instead of keeping its sound or time.
				sounds->iszStateSounds[m_iCurrentState] = STRING_NONE;
				sounds->minStateTime[m_iCurrentState] = 0.0f;
			}
			return;
		}
		if (!strcasecmp(key, "sound"))
		{
			sounds->iszStateSounds[m_iCurrentState] = AllocPooledString(value);
			return;
		}
		if (!strcasecmp(key, "min_time"))
		{
			sounds->minStateTime[m_iCurrentState] = static_cast<float>(atof(value));
			return;
		}
		m_iCurrentState = -1;
	}
	if (m_iCurrentCrashSound >= 0)
	{
		vehicle_crashsound_t& crash = sounds->crashSounds[m_iCurrentCrashSound];
		if (!strcasecmp(key, "min_speed"))
			crash.flMinSpeed = static_cast<float>(atof(value));
		else if (!strcasecmp(key, "sound"))
			crash.iszCrashSound = AllocPooledString(value);
		else if (!strcasecmp(key, "min_speed_change"))
			crash.flMinDeltaSpeed = static_cast<float>(atof(value));
		else if (!strcasecmp(key, "gear_limit"))
			crash.gearLimit = atoi(value);
		else
			m_iCurrentCrashSound = -1;
		// Still open means the key was one of the crash sound's own. Otherwise it falls through to
		// the one-off sounds.
		if (m_iCurrentCrashSound >= 0)
			return;
	}
	// A key that matches none of these either is ignored without a message.
	for (int i = 0; i < VS_NUM_SOUNDS; ++i)
	{
		if (!strcasecmp(key, kVehicleSoundKeys[i]))
		{
			sounds->iszSound[i] = AllocPooledString(value);
			return;
		}
	}
}

bool ReadVehicleScript(const char* path, const char* entityName, std::string* text)
{
	// The name comes from the map: only a file inside the game folder is opened.
	if (!path || !IsSafeSceneName(path))
	{
		Warning("%s: vehicle script \"%s\" is not a file inside the game folder\n", entityName ? entityName : "vehicle",
				path ? path : "");
		return false;
	}
	int length = 0;
	unsigned char* buffer = UTIL_LoadFileForMe(path, &length);
	if (!buffer)
		return false;
	// The text is copied by length because the buffer is freed on the next line. On the failure
	// paths above the caller's string is left as it was.
	text->assign(reinterpret_cast<const char*>(buffer), static_cast<size_t>(length));
	UTIL_FreeFile(buffer);
	return true;
}

// --- the server vehicle's sounds ---------------------------------------------------------------------

bool CBaseServerVehicle::Initialize(const char* scriptName)
{
	std::string text;
	const char* entityName = m_pVehicle ? m_pVehicle->GetDebugName() : "vehicle";
	if (!ReadVehicleScript(scriptName, entityName, &text))
		return false;
	// Without the collision interface nothing is parsed, yet the call still answers true: the
	// result tells whether the script could be read.
	if (IPhysicsShapes* collision = physcollision)
	{
		IPhysicsKeyParser* parser = collision->VPhysicsKeyParserCreate(text.c_str());
		// Every pass must consume one block, by parsing or by skipping it, or the loop would never
		// finish.
		while (!parser->Finished())
		{
			if (!strcasecmp(parser->GetCurrentBlockName(), "vehicle_sounds"))
			{
				// A handler per block, so its three indexes start at -1 and nothing stays open
				// from a previous block.
				CVehicleSoundsParser handler;
				parser->ParseCustom(&m_vehicleSounds, &handler);
			}
			else
			{
				parser->SkipBlock();
			}
		}
		collision->VPhysicsKeyParserDestroy(parser);
	}
	Precache();
	return true;
}

// Registers the names from all three groups, passing over empty ones since a script may leave any
// sound out.
void CBaseServerVehicle::Precache()
{
	for (const string_t& sound : m_vehicleSounds.iszSound)
		if (STRING(sound)[0])
			CBaseEntity::PrecacheScriptSound(STRING(sound));
	for (int i = 0; i < m_vehicleSounds.crashSounds.Count(); ++i)
		if (STRING(m_vehicleSounds.crashSounds[i].iszCrashSound)[0])
			CBaseEntity::PrecacheScriptSound(STRING(m_vehicleSounds.crashSounds[i].iszCrashSound));
	for (const string_t& sound : m_vehicleSounds.iszStateSounds)
		if (STRING(sound)[0])
			CBaseEntity::PrecacheScriptSound(STRING(sound));
}

// The volume is used by PlaySound only; loops and sounds from PlaySoundOnce do not read it.
void CBaseServerVehicle::SetVehicleVolume(float volume) { m_flVehicleVolume = std::clamp(volume, 0.0f, 1.0f); }

void CBaseServerVehicle::PlaySound(int index)
{
	if (index < 0 || index >= VS_NUM_SOUNDS || !m_pVehicle)
		return;
	const char* name = STRING(m_vehicleSounds.iszSound[index]);
	if (!name[0])
		return;
	if (Debugging())
		Msg("Playing vehicle sound: %s\n", name);
	CPASAttenuationFilter filter(m_pVehicle, kAttenuation);
	EmitSoundParams params;
	params.m_nChannel = kChanVoice;
	params.m_pSoundName = name;
	params.m_flVolume = m_flVehicleVolume;
	params.m_SoundLevel = kSoundLevelNorm;
	params.m_nPitch = kPitchNorm;
	CBaseEntity::EmitSound(filter, m_pVehicle->entindex(), params);
}

void CBaseServerVehicle::StopSound(int index)
{
	if (index < 0 || index >= VS_NUM_SOUNDS || !m_pVehicle)
		return;
	const char* name = STRING(m_vehicleSounds.iszSound[index]);
	if (name[0])
		CBaseEntity::StopSoundOnEntity(m_pVehicle->entindex(), kChanVoice, name);
}

void CBaseServerVehicle::SoundStart()
{
	// From SS_NONE the choice is always one of the two start states, so the update sees a change
	// and the start sound plays even when the machine had been running before.
	m_soundState = SS_NONE;
	vehicle_sound_params params;
	params.flFrameTime = FrameTime();
	params.bVehicleInWater = IsVehicleBodyInWater();
	SoundState_Update(params);
}

// Only asks which start state would be chosen and plays the water sound if it is that one. The
// state stays SS_NONE and no loop begins.
void CBaseServerVehicle::SoundStartDisabled()
{
	m_soundState = SS_NONE;
	vehicle_sound_params params;
	params.flFrameTime = FrameTime();
	params.bVehicleInWater = IsVehicleBodyInWater();
	if (SoundState_ChooseState(params) == SS_START_WATER)
		PlaySoundOnce(STRING(m_vehicleSounds.iszStateSounds[SS_START_WATER]));
}

void CBaseServerVehicle::SoundShutdown(float fadeTime)
{
	for (int index : {int(VS_ENGINE2_START), int(VS_ENGINE2_STOP), 0, 0})
		StopSound(index);
	CSoundEnvelopeController& controller = CSoundEnvelopeController::GetController();
	// Here the controller destroys the patches itself once they have faded, so both pointers must
	// be cleared below and never used again.
	if (m_pStateSoundFade)
		controller.FadeOut(m_pStateSoundFade, fadeTime, true);
	if (m_pStateSound)
		controller.FadeOut(m_pStateSound, fadeTime, true);
	m_pStateSoundFade = nullptr;
	m_pStateSound = nullptr;
}

void CBaseServerVehicle::PlaySoundOnce(const char* name)
{
	if (!name || !name[0] || !m_pVehicle)
		return;
	if (Debugging())
		Msg("Playing non-looping vehicle sound: %s\n", name);
	m_pVehicle->EmitSound(name);
}

void CBaseServerVehicle::StopLoopingSound(float fadeTime)
{
	CSoundEnvelopeController& controller = CSoundEnvelopeController::GetController();
	// No more than two patches are held: the current loop and the one fading out. The older fading
	// one is destroyed before the current loop takes its place, or its pointer would be lost.
	if (m_pStateSoundFade)
		controller.DestroyPatch(m_pStateSoundFade);
	m_pStateSoundFade = m_pStateSound;
	m_pStateSound = nullptr;
	// Kept (silent once faded) until the next change or the shutdown destroys it:
	// a patch the controller destroyed by itself would leave this pointer dangling.
	if (m_pStateSoundFade)
		controller.FadeOut(m_pStateSoundFade, fadeTime, false);
}

void CBaseServerVehicle::PlayLoopingSound(const char* name)
{
	CSoundEnvelopeController& controller = CSoundEnvelopeController::GetController();
	CSoundPatch* patch = nullptr;
	// With no name or no vehicle the patch stays null, and the code below then just fades out the
	// old loop and leaves silence.
	if (name && name[0] && m_pVehicle)
	{
		CPASAttenuationFilter filter(m_pVehicle, kAttenuation);
		patch = controller.CreatePatch(filter, m_pVehicle->entindex(), kChanStatic, name, kAttenuation);
	}
	// The new patch is made first so that both names come from the controller and can be compared
	// like for like; when they match, the new one is thrown away.
	if (m_pStateSound && patch &&
		!strcmp(STRING(controller.GetPatchName(patch)), STRING(controller.GetPatchName(m_pStateSound))))
	{
		// The same loop goes on without a restart.
		controller.DestroyPatch(patch);
		controller.ChangeVolume(m_pStateSound, 1.0f, 0.0f);
		if (m_pStateSoundFade)
			controller.DestroyPatch(m_pStateSoundFade);
		m_pStateSoundFade = nullptr;
		controller.Play(m_pStateSound, 1.0f, 100.0f);
		return;
	}
	if (Debugging())
		Msg("Stop %s, start %s\n", m_pStateSound ? STRING(controller.GetPatchName(m_pStateSound)) : "NULL",
			patch ? STRING(controller.GetPatchName(patch)) : "NULL");
	// This moves the current loop to the fading slot and clears m_pStateSound, so it has to run
	// before the new patch is stored there.
	StopLoopingSound(kStateFadeTime);
	m_pStateSound = patch;
	if (m_pStateSound)
		controller.Play(m_pStateSound, 1.0f, 100.0f);
}

bool CBaseServerVehicle::PlayCrashSound(float speed)
{
	float last = std::fabs(m_lastSpeed);
	// Only a loss of speed counts, measured on magnitudes so that reversing works alike: -500 to
	// -300 is a drop of 200, while 300 to 320 is none.
	float drop = std::fabs(speed) < last ? last - std::fabs(speed) : 0.0f;
	const CUtlVector<vehicle_crashsound_t>& crashes = m_vehicleSounds.crashSounds;
	// First pass: only sounds with a gear limit that the current gear does not exceed, in script
	// order.
	for (int i = 0; i < crashes.Count(); ++i)
	{
		const vehicle_crashsound_t& crash = crashes[i];
		if (!crash.gearLimit || m_iSoundGear > crash.gearLimit)
			continue;
		if (drop > crash.flMinDeltaSpeed && last > crash.flMinSpeed)
		{
			PlaySoundOnce(STRING(crash.iszCrashSound));
			return true;
		}
	}
	// Second pass: every crash sound from the last back, gear limits ignored. With thresholds of
	// 150 and then 100, a drop of 120 passes over neither until it reaches one it exceeds, here
	// the last.
	for (int i = crashes.Count() - 1; i >= 0; --i)
	{
		const vehicle_crashsound_t& crash = crashes[i];
		if (drop > crash.flMinDeltaSpeed && last > crash.flMinSpeed)
		{
			PlaySoundOnce(STRING(crash.iszCrashSound));
			return true;
		}
	}
	return false;
}

bool CBaseServerVehicle::CheckCrash(vehicle_sound_params& params)
{
	if (params.bVehicleInWater)
		return false;
	float previous = m_lastSpeed;
	bool crashed = PlayCrashSound(params.flWorldSpaceSpeed);
	// Stored only after the comparison, which needs the speed of the previous check.
	m_lastSpeed = params.flWorldSpaceSpeed;
	if (crashed && Debugging())
		Msg("Crashed!: speed %.2f, lastSpeed %.2f\n", params.flWorldSpaceSpeed, previous);
	return crashed;
}

// Picks the next state without entering it. It is not a pure question, though: in driving and
// turbo states CheckCrash may play a sound and overwrites m_lastSpeed, so call it once per update.
// Leaving comes first, then water, turbo and crashes, and only then the state's own rules.
int CBaseServerVehicle::SoundState_ChooseState(vehicle_sound_params& params)
{
	const int state = std::clamp(m_soundState, 0, SS_NUM_STATES - 1);
	// The comparison is strict, so even with a minimum of 0 a state is held for the rest of the
	// instant it began in.
	const bool mayLeave = Now() - m_soundStateStartTime > m_vehicleSounds.minStateTime[state];
	const bool throttle = params.bThrottleDown;
	const int gear = m_iSoundGear;

	if (params.bExitVehicle)
		return state <= SS_SHUTDOWN_WATER ? state : SS_SHUTDOWN;

	if (state == SS_SHUTDOWN_WATER || state == SS_START_WATER)
	{
		if (!params.bVehicleInWater)
			return SS_START_IDLE;
	}
	else if (state == SS_IDLE)
	{
		if (params.bVehicleInWater)
			return SS_SHUTDOWN_WATER;
	}
	else if (IsDrivingState(state))
	{
		if (params.bVehicleInWater)
			return SS_SHUTDOWN_WATER;
		// Turbo, water and crashes do not wait for the minimum time.
		if (params.bTurbo)
			return SS_TURBO;
		if (CheckCrash(params))
			return SS_IDLE;
	}
	else if (state == SS_TURBO)
	{
		if (params.bVehicleInWater)
			return SS_SHUTDOWN_WATER;
		if (CheckCrash(params))
			return SS_IDLE;
	}

	switch (state)
	{
	case SS_NONE:
		return params.bVehicleInWater ? SS_START_WATER : SS_START_IDLE;
	case SS_START_IDLE:
		return SS_IDLE;
	case SS_IDLE:
		if (mayLeave && throttle)
		{
			if (params.bTurbo)
				return SS_TURBO;
			return params.bReverse ? SS_REVERSE : SS_GEAR_0;
		}
		return state;
	case SS_GEAR_0:
	case SS_GEAR_0_RESUME:
		// Reverse goes through idle, which has its own minimum time before it gives SS_REVERSE.
		if ((mayLeave && !throttle) || params.bReverse)
			return SS_IDLE;
		// Gear 0 always steps to gear 1 first. If the sound gear is already 3, the next update
		// moves on from there, as gear 1 does not hold back a gear change.
		return gear > 0 ? SS_GEAR_1 : state;
	case SS_GEAR_1:
	case SS_GEAR_1_RESUME:
		if (mayLeave && !throttle)
			return SS_SLOWDOWN;
		return gear == 1 ? state : GearState(gear, params.bReverse);
	case SS_GEAR_2:
	case SS_GEAR_2_RESUME:
	case SS_GEAR_3:
	case SS_GEAR_3_RESUME:
	{
		if (!mayLeave)
			return state;
		if (!throttle)
			return SS_SLOWDOWN;
		const int own = (state == SS_GEAR_2 || state == SS_GEAR_2_RESUME) ? 2 : 3;
		return gear == own ? state : GearState(gear, params.bReverse);
	}
	case SS_GEAR_4:
	case SS_GEAR_4_RESUME:
		if (mayLeave && !throttle)
			return SS_SLOWDOWN;
		return gear == 4 ? state : ResumeState(gear, params.bReverse);
	case SS_SLOWDOWN:
	case SS_SLOWDOWN_HIGHSPEED:
		// Throttle resumes at once. Without it this state lasts until the sound gear has fallen to
		// 0.
		if (throttle)
			return ResumeState(gear, params.bReverse);
		return gear == 0 ? SS_IDLE : state;
	case SS_TURBO:
		if (!mayLeave || params.bTurbo)
			return state;
		return ResumeState(gear, params.bReverse);
	case SS_REVERSE:
		if (!mayLeave || params.bReverse)
			return state;
		return SS_SLOWDOWN;
	default:
		return state; // shutting down or starting in water
	}
}

void CBaseServerVehicle::SoundState_OnNewState(int lastState)
{
	(void)lastState;
	if (Debugging())
		Msg("Switched to state: %d (%s)\n", m_soundState, SoundStateIndexToName(m_soundState));
	const string_t* stateSounds = m_vehicleSounds.iszStateSounds;
	switch (m_soundState)
	{
	case SS_NONE:
		break;
	case SS_SHUTDOWN:
	case SS_SHUTDOWN_WATER:
	case SS_START_WATER:
		StopLoopingSound(kStateFadeTime);
		PlaySoundOnce(STRING(stateSounds[m_soundState]));
		break;
	case SS_IDLE:
		// Forgets the speed before the crash or the stop. The next check then sees a last speed of
		// 1, so the drop can be 1 at most and the same crash is not heard twice.
		m_lastSpeed = -1.0f;
		PlayLoopingSound(STRING(stateSounds[SS_IDLE]));
		break;
	case SS_SLOWDOWN:
	case SS_SLOWDOWN_HIGHSPEED:
		// The gear at entry decides which of the two sounds is heard, while m_soundState stays as
		// chosen. The sound is not picked again as the gear falls.
		PlayLoopingSound(STRING(stateSounds[m_iSoundGear < 2 ? SS_SLOWDOWN : SS_SLOWDOWN_HIGHSPEED]));
		break;
	default:
		PlayLoopingSound(STRING(stateSounds[m_soundState]));
		break;
	}
	// The minimum time of the new state counts from here.
	m_soundStateStartTime = Now();
}

void CBaseServerVehicle::SoundState_Update(vehicle_sound_params& params)
{
	int next = SoundState_ChooseState(params);
	if (next != m_soundState)
	{
		int last = m_soundState;
		// Set before the call, since SoundState_OnNewState reads the new state from the member.
		m_soundState = next;
		SoundState_OnNewState(last);
	}
}

void CBaseServerVehicle::RecalculateSoundGear(vehicle_sound_params& params)
{
	// From the top gear down, the first whose minimum lies strictly below the sound speed wins. At
	// exactly 0 none does, and the last gear stays.
	for (int i = m_vehicleSounds.pGears.Count() - 1; i >= 0; --i)
	{
		if (m_vehicleSounds.pGears[i].flMinSpeed < m_flSpeedPercentage)
		{
			m_iSoundGear = i;
			break;
		}
	}
	if (params.bReverse)
		m_iSoundGear = 0;
}

void CBaseServerVehicle::SoundUpdate(vehicle_sound_params& params)
{
	if (Debugging(2))
	{
		Msg("Throttle: %s, Reverse: %s\n", params.bThrottleDown ? "on" : "off", params.bReverse ? "on" : "off");
		Msg("CurrentSpeed: %.3f  ", params.flCurrentSpeedFraction);
	}
	float speed = params.flCurrentSpeedFraction;
	const CUtlVector<vehicle_gear_t>& gears = m_vehicleSounds.pGears;
	// Only a rise is smoothed; a fall, or any change when the script has no gears, is taken over
	// directly.
	if (gears.Count() && speed > m_flSpeedPercentage)
	{
		// With the throttle released the target becomes the present value, so the sound speed
		// cannot climb, for instance when rolling downhill.
		if (!params.bThrottleDown)
			speed = m_flSpeedPercentage;
		// Keeps the index within the gears the script gave.
		int gear = std::clamp(m_iSoundGear, 0, gears.Count() - 1);
		// From 0.1 towards 0.5 with factor 1 and a frame of 0.1 s this gives 0.2.
		speed = ApproachValue(speed, m_flSpeedPercentage, gears[gear].flSpeedApproachFactor * params.flFrameTime);
	}
	m_flSpeedPercentage = std::clamp(speed, 0.0f, 1.0f);
	if (Debugging(2))
		Msg("Sound Speed: %.3f\n", m_flSpeedPercentage);
	// The gear must be settled first, because the state choice reads it.
	RecalculateSoundGear(params);
	SoundState_Update(params);
}

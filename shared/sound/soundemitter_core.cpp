/*
 * Plays, resolves and stops sounds by name. A name marked as a raw sample goes to the engine as
 * given, while a script name is first looked up in the sound scripts for its wave, channel, level,
 * volume and pitch. Playing a script sound takes two calls in order: ResolveScriptSound fills a
 * parameter block and a start time, then EmitScriptSound hands both to the engine. Between calls
 * the object keeps only its trace tag and the set of directly named waves already reported.
 */
#include "shared/sound/soundemitter_core.h"

#include <strings.h>

#include <cctype>
#include <cstdarg>
#include <cstdio>

#include "brodel1/convar/convar.h"
#include "platform/brodel0/dbg.h"
#include "platform/engine/ienginesound.h"
#include "platform/engine/soundscripts.h"

namespace
{
ConVar sv_soundemitter_trace("sv_soundemitter_trace", "0", 0x2000,
							 "Show all EmitSound calls including their symbolic name and the actual wave file they "
							 "resolved to\n");
// Whether the name holds ".wav" or ".mp3" in any case, in one pass (every sound played asks, and
// the library's general search sets itself up anew for each needle).
bool HoldsSoundFileSuffix(const char* name)
{
	for (const char* at = name; *at; ++at)
	{
		// The characters are tested in order, so a name that ends right after a dot is not read
		// past its terminator. In "a.b.WAV" the first dot fails on 'b' and the scan goes on to
		// match at the second.
		if (at[0] != '.' || !at[1] || !at[2] || !at[3])
			continue;
		const char a = static_cast<char>(tolower(static_cast<unsigned char>(at[1])));
		const char b = static_cast<char>(tolower(static_cast<unsigned char>(at[2])));
		const char c = static_cast<char>(tolower(static_cast<unsigned char>(at[3])));
		if ((a == 'w' && b == 'a' && c == 'v') || (a == 'm' && b == 'p' && c == '3'))
			return true;
	}
	return false;
}
} // namespace

bool HasRawWaveMark(const char* name) { return name && HoldsSoundFileSuffix(name); }

bool IsRawSoundName(const char* name) { return name && (HasRawWaveMark(name) || name[0] == '!'); }

void CSoundEmitterCore::TraceEmitSound(const char* format, ...)
{
	va_list args;
	va_start(args, format);
	TraceEmitSoundV(format, args);
	va_end(args);
}

void CSoundEmitterCore::TraceEmitSoundV(const char* format, va_list args)
{
	// Tested before formatting, so a switched-off trace costs no string work.
	if (!sv_soundemitter_trace.GetInt())
		return;
	char text[256];
	vsnprintf(text, sizeof(text), format, args);
	Msg("%s %s", m_traceTag, text);
}

void CSoundEmitterCore::ReportDirectWave(const char* referrer, const char* wave)
{
	// insert() answers true only for a wave not yet in the set. The key is the wave alone, so a
	// second referrer naming the same wave prints nothing.
	if (m_reportedWaves.insert(wave ? wave : "").second)
		DevMsg("%s directly referenced wave %s (should use game_sounds.txt system instead)\n", referrer, wave);
}

void CSoundEmitterCore::EmitRawSample(IEngineSound* sound, IRecipientFilter& filter, int entityIndex,
									  const EmitSoundParams& ep)
{
	const char* name = ep.m_pSoundName;
	if (!sound || !name)
		return;
	// Narrower than HasRawWaveMark: an ".mp3" name plays without a report.
	if (ep.m_bWarnOnDirectWaveReference && strcasestr(name, ".wav"))
		ReportDirectWave("Emitsound", name);
	sound->EmitSound(filter, entityIndex, ep.m_nChannel, name, ep.m_flVolume, ep.m_SoundLevel, ep.m_nFlags,
					 ep.m_nPitch, ep.m_pOrigin, nullptr, &ep.m_UtlVecSoundOrigin, true, ep.m_flSoundTime,
					 ep.m_nSpeakerEntity);
	if (ep.m_pflSoundDuration)
		*ep.m_pflSoundDuration = sound->GetSoundDuration(name);
	TraceEmitSound("EmitSound:  Raw wave emitted '%s' (ent %i)\n", name, entityIndex);
}

// The script block is filled by the lookup first and adjusted afterwards, because the lookup would
// overwrite a pitch or volume set before it. On failure soundTime is left untouched, so callers
// must test the result before using it.
bool CSoundEmitterCore::ResolveScriptSound(ISoundScripts* scripts, const char* name, int gender,
										   const EmitSoundParams& ep, float now, SoundScriptParameters& script,
										   float& soundTime)
{
	script = SoundScriptParameters();
	// A script entry that is found but yields an empty wave name also counts as a failure.
	if (!scripts || !name || !scripts->GetParametersForSound(name, script, gender, true) || !script.soundname[0])
		return false;
	if (!strncasecmp(script.soundname, "vo", 2) && script.channel != kSoundChannelVoice &&
		script.channel != kSoundChannelStream)
		DevMsg("EmitSound:  Voice wave file %s doesn't specify CHAN_VOICE or CHAN_STREAM for sound %s\n",
			   script.soundname, name);
	if (ep.m_nFlags & SND_CHANGE_PITCH)
		script.pitch = ep.m_nPitch;
	if (ep.m_nFlags & SND_CHANGE_VOL)
		script.volume = ep.m_flVolume;
	soundTime = ep.m_flSoundTime;
	// A request time of 0 means none was given. With now at 10.0 and a delay of 250 ms the sound
	// starts at 10.25; with no delay either, 0 is passed on.
	if (soundTime == 0.0f && script.delay_msec != 0)
		soundTime = now + static_cast<float>(script.delay_msec) * 0.001f;
	return true;
}

// Volume, pitch, level and channel come from the resolved script, not from the request, whose
// overrides ResolveScriptSound has already merged in. The request still supplies the flags, origin
// and speaker entity.
float CSoundEmitterCore::EmitScriptSound(IEngineSound* sound, IRecipientFilter& filter, int entityIndex,
										 const EmitSoundParams& ep, const SoundScriptParameters& script,
										 float soundTime)
{
	if (!sound)
		return 0.0f;
	sound->EmitSound(filter, entityIndex, script.channel, script.soundname, script.volume, script.soundlevel,
					 ep.m_nFlags, script.pitch, ep.m_pOrigin, nullptr, &ep.m_UtlVecSoundOrigin, true, soundTime,
					 ep.m_nSpeakerEntity);
	const float duration = sound->GetSoundDuration(script.soundname);
	if (ep.m_pflSoundDuration)
		*ep.m_pflSoundDuration = duration;
	TraceEmitSound("EmitSound:  '%s' emitted as '%s' (ent %i)\n", ep.m_pSoundName, script.soundname, entityIndex);
	return duration;
}

// The script's delay is not applied here: it stays in script.delay_msec for the caller to read.
bool CSoundEmitterCore::ResolveAmbientScriptSound(ISoundScripts* scripts, const char* name, float volume,
												  int pitch, int flags, SoundScriptParameters& script)
{
	script = SoundScriptParameters();
	if (!scripts || !name || !scripts->GetParametersForSound(name, script, 0, false))
		return false;
	if (flags & SND_CHANGE_PITCH)
		script.pitch = pitch;
	if (flags & SND_CHANGE_VOL)
		script.volume = volume;
	return true;
}

void CSoundEmitterCore::StopSound(IEngineSound* sound, ISoundScripts* scripts, int entityIndex,
								  int channel, const char* name)
{
	// A null name is not raw either, so it takes the script branch and is turned away there. The
	// channel argument matters only to raw samples.
	if (!IsRawSoundName(name))
	{
		StopScriptSound(sound, scripts, entityIndex, name);
		return;
	}
	if (sound)
		sound->StopSound(entityIndex, channel, name);
	TraceEmitSound("StopSound:  Raw wave stopped '%s' (ent %i)\n", name, entityIndex);
}

void CSoundEmitterCore::StopScriptSound(IEngineSound* sound, ISoundScripts* scripts, int entityIndex,
										const char* name)
{
	if (!sound || !scripts || !name)
		return;
	const int32_t index = scripts->GetSoundIndex(name);
	const SoundScriptEntryInfo* entry = index >= 0 ? scripts->GetEntry(index) : nullptr;
	if (!entry)
		return;
	// The entry may list several waves and nothing here records which one was picked when the
	// sound was played, so a stop is sent for each.
	for (const SoundWaveEntry& wave : entry->waves)
	{
		const char* waveName = scripts->GetWaveName(wave);
		if (!waveName)
			continue;
		sound->StopSound(entityIndex, entry->channel, waveName);
		TraceEmitSound("StopSound:  '%s' stopped as '%s' (ent %i)\n", name, waveName, entityIndex);
	}
}

// For a raw wave the result is the caller's own pointer, valid only as long as the caller's
// string. Null comes back for a null name or when there are no scripts.
const char* CSoundEmitterCore::TranslateSoundName(ISoundScripts* scripts, const char* name, int gender)
{
	if (HasRawWaveMark(name))
	{
		if (strcasestr(name, ".wav"))
			ReportDirectWave("UTIL_TranslateSoundName", name);
		return name;
	}
	return scripts && name ? scripts->GetWavFileForSound(name, gender) : nullptr;
}

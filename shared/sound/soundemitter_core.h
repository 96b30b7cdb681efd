#pragma once
// The road a sound name takes through the sound emitter, the same in both
// libraries: a raw sample (a wave named outright, or a "!" sentence) plays as
// named; a script sound resolves through the sound scripts into the wave,
// channel, level, volume and pitch it plays with. Each library adds who hears
// it, captions and what else its own emitter does.
#include <cstdarg>
#include <set>
#include <string>

#include "platform/brodel0/brodel0_api.h"
#include "shared/sound/emitsound.h"

class IEngineSound;
class IRecipientFilter;
class ISoundScripts;

// ".wav" or ".mp3" in any case.
bool HasRawWaveMark(const char* name);
// A raw wave, or a sentence ("!NAME").
bool IsRawSoundName(const char* name);

class CSoundEmitterCore
{
public:
	// traceTag comes before every trace line: "(sv)" or "(cl)".
	explicit CSoundEmitterCore(const char* traceTag) : m_traceTag(traceTag) {}

	// Prints the tag and the text (at most 255 characters) while "sv_soundemitter_trace" is on.
	void TraceEmitSound(const char* format, ...) QV_PRINTF(2, 3);
	void TraceEmitSoundV(const char* format, va_list args);
	// Says once for the library's life that a caller named a wave outright.
	void ReportDirectWave(const char* referrer, const char* wave);

	// A raw sample on the request's channel, volume, level, flags and pitch; the
	// request's duration out gets its length.
	void EmitRawSample(IEngineSound* sound, IRecipientFilter& filter, int entityIndex, const EmitSoundParams& ep);
	// What a script sound plays with: the scripts' choice for the gender, then
	// the request's pitch and volume where its flags change them. soundTime is
	// the request's, or now plus the script's delay when the request gives none.
	// False when the name resolves to no wave.
	bool ResolveScriptSound(ISoundScripts* scripts, const char* name, int gender, const EmitSoundParams& ep,
							float now, SoundScriptParameters& script, float& soundTime);
	// Plays a resolved script sound; answers the wave's length, also written to the request's duration out.
	float EmitScriptSound(IEngineSound* sound, IRecipientFilter& filter, int entityIndex, const EmitSoundParams& ep,
						  const SoundScriptParameters& script, float soundTime);
	// An ambient script sound's parameters (no gender, not as an emission), with
	// the flags' pitch and volume; false for a name no script defines.
	bool ResolveAmbientScriptSound(ISoundScripts* scripts, const char* name, float volume, int pitch,
								   int flags, SoundScriptParameters& script);

	// A raw sample stops on the channel; a script name stops each of its waves on its entry's channel.
	void StopSound(IEngineSound* sound, ISoundScripts* scripts, int entityIndex, int channel,
				   const char* name);
	// Each wave of a script sound on its entry's channel; an unknown name stops nothing.
	void StopScriptSound(IEngineSound* sound, ISoundScripts* scripts, int entityIndex, const char* name);

	// The wave a name plays: a raw name as it is (a wave reported once), else the script's for the gender.
	const char* TranslateSoundName(ISoundScripts* scripts, const char* name, int gender);

private:
	const char* m_traceTag;
	std::set<std::string> m_reportedWaves;
};

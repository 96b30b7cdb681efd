#pragma once
// One emission of a sound, as game code hands it to the sound emitter.
#include "brodel1/containers/utlvector.h"
#include "brodel1/math/vector.h"
#include "shared/sound/soundparams.h"

// Emission flags: the first three are the game's; the others pass to the engine.
constexpr int SND_CHANGE_VOL = 1;
constexpr int SND_CHANGE_PITCH = 2;
constexpr int SND_STOP = 4;
constexpr int SND_SPEAKER = 0x40; // replayed by a microphone's speaker; never routed again

struct EmitSoundParams
{
	EmitSoundParams() = default;
	// The script's channel, volume, level and pitch, playing its wave; a delay
	// starts the sound that many milliseconds after now.
	EmitSoundParams(const SoundScriptParameters& script, float now);

	int m_nChannel = 0;
	const char* m_pSoundName = nullptr;
	float m_flVolume = 1.0f;
	int m_SoundLevel = 0;
	int m_nFlags = 0;
	int m_nPitch = 100;
	const Vector* m_pOrigin = nullptr;
	float m_flSoundTime = 0.0f;
	float* m_pflSoundDuration = nullptr;
	bool m_bEmitCloseCaption = true;
	bool m_bWarnOnMissingCloseCaption = false;
	bool m_bWarnOnDirectWaveReference = false;
	int m_nSpeakerEntity = -1;
	mutable CUtlVector<Vector> m_UtlVecSoundOrigin;
};

// The script's wave, level and pitch on the caller's channel, at its volume and place.
inline EmitSoundParams ScriptSoundAt(const SoundScriptParameters& script, int channel, float volume,
									 const Vector* origin)
{
	EmitSoundParams params;
	params.m_nChannel = channel;
	params.m_pSoundName = script.soundname;
	params.m_flVolume = volume;
	params.m_SoundLevel = script.soundlevel;
	params.m_nPitch = script.pitch;
	params.m_pOrigin = origin;
	return params;
}

inline EmitSoundParams::EmitSoundParams(const SoundScriptParameters& script, float now)
	: m_nChannel(script.channel), m_pSoundName(script.soundname), m_flVolume(script.volume),
	  m_SoundLevel(script.soundlevel), m_nPitch(script.pitch),
	  m_flSoundTime(script.delay_msec != 0 ? now + static_cast<float>(script.delay_msec) * 0.001f : 0.0f)
{
}

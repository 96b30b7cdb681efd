/*
 * Runs two separate listening paths for a microphone entity. Think polls the active AI sound list
 * on a timer and turns the loudest audible entry into the SoundLevel output. NotifySoundPlayed
 * walks a static list of registered microphones and lets each one judge the sound, replay it at
 * its speaker and say whether the original should be dropped. RegisterSpeaker puts a microphone on
 * that list, so it runs again after activation, restore, enabling and a change of speaker name.
 * Both paths measure from the target that Activate picks.
 */
#include "server/sound/env_microphone.h"

#include <cmath>
#include <cstdio>
#include <cstdlib>
#include <cstring>

#include "brodel1/convar/convar.h"
#include "platform/brodel0/dbg.h"
#include "platform/engine/convar_registry.h"
#include "platform/engine/globalvars.h"
#include "platform/engine/ienginesound.h"
#include "server/effects/soundent.h"
#include "server/entity/entitylist.h"
#include "server/entity/variant.h"
#include "server/entry/engine_interfaces.h"
#include "server/entry/entityfactory.h"
#include "server/entry/gamestringpool.h"
#include "server/entry/recipientfilter.h"
#include "server/entry/server_clock.h"
#include "server/entry/util.h"
#include "server/sound/soundemittersystem.h"
#include "server/world/filters.h"

namespace
{
constexpr float kThinkInterval = 0.1f;
constexpr int kSpawnSwallowRouted = 0x10;
// Replays and the stop in InputDisable have to name the same channel, or the stop would miss the
// sound.
constexpr int kSpeakerChannel = 6;

// The microphones with a speaker name, in the order they registered.
CUtlVector<EHANDLE>& Microphones()
{
	static CUtlVector<EHANDLE> list;
	return list;
}
} // namespace

// Membership of the microphone list is not saved here, which is why OnRestore registers again. The
// last sound's name is saved, so a disable after a load still knows what to stop.
DATA_BEGIN(CEnvMicrophone)
DATA_KEYFIELD(m_bDisabled, FIELD_BOOLEAN, "StartDisabled")
DATA_FIELD(m_hMeasureTarget, FIELD_EHANDLE)
DATA_KEYFIELD(m_nSoundMask, FIELD_INTEGER, "SoundMask")
DATA_KEYFIELD(m_flSensitivity, FIELD_FLOAT, "Sensitivity")
DATA_KEYFIELD(m_flSmoothFactor, FIELD_FLOAT, "SmoothFactor")
DATA_KEYFIELD(m_iszSpeakerName, FIELD_STRING, "SpeakerName")
DATA_KEYFIELD(m_iszListenFilter, FIELD_STRING, "ListenFilter")
DATA_FIELD(m_hListenFilter, FIELD_EHANDLE)
DATA_FIELD(m_hSpeaker, FIELD_EHANDLE)
DATA_KEYFIELD(m_iSpeakerDSPPreset, FIELD_INTEGER, "speaker_dsp_preset")
DATA_KEYFIELD(m_flMaxRange, FIELD_FLOAT, "MaxRange")
DATA_AUTO_ARRAY(m_szLastSound, FIELD_CHARACTER)
DATA_INPUTFUNC(FIELD_VOID, "Enable", InputEnable)
DATA_INPUTFUNC(FIELD_VOID, "Disable", InputDisable)
DATA_INPUTFUNC(FIELD_STRING, "SetSpeakerName", InputSetSpeakerName)
DATA_OUTPUT(m_SoundLevel, "SoundLevel")
DATA_OUTPUT(m_OnRoutedSound, "OnRoutedSound")
DATA_OUTPUT(m_OnHeardSound, "OnHeardSound")
DATA_END()

QV_ENTITY_FACTORY(env_microphone, CEnvMicrophone);

CEnvMicrophone::~CEnvMicrophone() { Microphones().FindAndRemove(EHANDLE(this)); }

void CEnvMicrophone::Spawn()
{
	// Pairs of spawn flag and sound mask bit. The two differ from the fourth row on: flag 0x8
	// gives mask 0x10, because flag 0x10 means swallowing routed sounds. The bits are added to
	// whatever the SoundMask key already set.
	static const int kMaskOfFlag[][2] = {{0x1, 0x1}, {0x2, 0x2}, {0x4, 0x4}, {0x8, 0x10}, {0x20, 0x2000000}};
	for (const auto& row : kMaskOfFlag)
	{
		if (m_spawnflags & row[0])
			m_nSoundMask |= row[1];
	}
	if (m_flSensitivity == 0.0f)
		m_flSensitivity = 1.0f;
	else if (m_flSensitivity > 10.0f)
		m_flSensitivity = 10.0f;
	// The factor is the share of the old level kept at each think. Capping it at 0.9 leaves at
	// least a tenth for the new reading, so the level cannot freeze.
	if (m_flSmoothFactor < 0.0f)
		m_flSmoothFactor = 0.0f;
	else if (m_flSmoothFactor > 0.9f)
		m_flSmoothFactor = 0.9f;
	SetThink(&CEnvMicrophone::Think);
	if (!m_bDisabled)
		SetNextThink(Now() + kThinkInterval);
}

void CEnvMicrophone::Activate()
{
	BaseClass::Activate();
	if (m_iszListenFilter != STRING_NONE)
		m_hListenFilter =
			dynamic_cast<CBaseFilter*>(gEntList.FindEntityByName(nullptr, m_iszListenFilter));
	CBaseEntity* target = m_target != STRING_NONE ? gEntList.FindEntityByName(nullptr, m_target) : nullptr;
	// A missing target, or one without an edict, makes the microphone measure from its own
	// position.
	m_hMeasureTarget = target && target->edict() ? target : this;
	RegisterSpeaker();
}

void CEnvMicrophone::OnRestore()
{
	BaseClass::OnRestore();
	RegisterSpeaker();
}

// Can be called repeatedly: the Find check keeps a microphone from being listed twice and so
// replaying a sound twice. A disabled one skips the DSP setting but is still listed;
// HearsEmittedSound turns sounds away until it is enabled.
void CEnvMicrophone::RegisterSpeaker()
{
	ConVar* dsp = !m_bDisabled && cvar ? cvar->FindVar("dsp_speaker") : nullptr;
	if (dsp)
	{
		// A preset of 0 means the convar's own default, not the value 0.
		int value = m_iSpeakerDSPPreset != 0 ? m_iSpeakerDSPPreset : atoi(dsp->DefaultText());
		DevMsg(2, "Microphone %s set dsp_speaker to %d.\n", STRING(GetEntityName()), value);
		dsp->SetValueInt(value);
	}
	if (m_iszSpeakerName != STRING_NONE && Microphones().Find(EHANDLE(this)) == -1)
		Microphones().AddToTail(EHANDLE(this));
}

void CEnvMicrophone::InputEnable(InputData&)
{
	if (!m_bDisabled)
		return;
	m_bDisabled = false;
	SetNextThink(Now() + kThinkInterval);
	RegisterSpeaker();
}

void CEnvMicrophone::InputDisable(InputData&)
{
	m_bDisabled = true;
	if (CBaseEntity* speaker = m_hSpeaker.Get())
	{
		CBaseEntity::StopSoundOnEntity(speaker->entindex(), kSpeakerChannel, m_szLastSound);
		m_szLastSound[0] = '\0';
		Microphones().FindAndRemove(EHANDLE(this));
	}
	SetNextThink(-1.0f);
}

void CEnvMicrophone::InputSetSpeakerName(InputData& data)
{
	m_iszSpeakerName = data.value.StringID();
	// Dropping the old handle makes RouteSound look up the new name at the next sound it hears.
	m_hSpeaker = nullptr;
	RegisterSpeaker();
}

void CEnvMicrophone::Think()
{
	float best = 0.0f;
	bool heard = false;
	for (int i = CSoundEnt::ActiveList(); i != SOUNDLIST_EMPTY;)
	{
		CSound* sound = CSoundEnt::SoundPointerForIndex(i);
		if (!sound)
			break;
		float volume = 0.0f;
		// Starting from 0 with a strict comparison means a sound that fades to exactly 0 at its
		// limit does not count as heard.
		if ((sound->SoundType() & m_nSoundMask) && HearsAISound(sound, volume) && volume > best)
		{
			best = volume;
			heard = true;
		}
		i = sound->NextSound();
	}
	if (heard)
		m_OnHeardSound.FireOutput(this, this);
	float level = SoundLevel();
	if (best != level)
	{
		// Small steps land exactly, so the level reaches 0 and 1.
		if (fabsf(best - level) >= 0.005f)
			best = best * (1.0f - m_flSmoothFactor) + level * m_flSmoothFactor;
		m_SoundLevel.Set(best, this, this);
	}
	SetNextThink(Now() + kThinkInterval);
}

bool CEnvMicrophone::HearsAISound(const CSound* sound, float& volume)
{
	CBaseEntity* target = m_hMeasureTarget.Get();
	if (m_bDisabled || !target)
	{
		volume = 0.0f;
		return false;
	}
	float distance = (sound->GetSoundOrigin() - target->GetAbsOrigin()).Length();
	// Handled before the division below, which would be 0/0 for a sound of volume 0 at the target
	// itself.
	if (distance == 0.0f)
	{
		volume = 1.0f;
		return true;
	}
	if (m_flMaxRange != 0.0f && distance > m_flMaxRange)
		return false;
	// Loudness falls off linearly up to this distance. Volume 400 with sensitivity 2 reaches 800
	// units, so at 200 units the result is 1 - 200/800 = 0.75.
	float reach = static_cast<float>(sound->Volume()) * m_flSensitivity;
	if (distance > reach)
	{
		volume = 0.0f;
		return false;
	}
	volume = 1.0f - distance / reach;
	volume = volume < 0.0f ? 0.0f : (volume > 1.0f ? 1.0f : volume);
	return true;
}

// On entry, volume is the level the sound plays at; on success it has been scaled by the distance
// gain. A given origin takes precedence over the source's centre, and with neither the distance
// counts as 0.
bool CEnvMicrophone::HearsEmittedSound(int sourceEntity, int soundLevel, float& volume, const Vector* origin)
{
	CBaseEntity* target = m_hMeasureTarget.Get();
	if (m_bDisabled || !target)
	{
		volume = 0.0f;
		return false;
	}
	CBaseEntity* source = sourceEntity != 0 ? UTIL_EntityByIndex(sourceEntity) : nullptr;
	// An index that no longer resolves falls back to entity 0, whereas an index of 0 leaves source
	// null and is refused by any listen filter.
	if (sourceEntity != 0 && !source)
		source = UTIL_EntityByIndex(0);
	auto* filter = static_cast<CBaseFilter*>(m_hListenFilter.Get());
	if (filter && (!source || !filter->PassesFilter(source)))
	{
		volume = 0.0f;
		return false;
	}
	float distance = 0.0f;
	if (origin)
		distance = (*origin - target->GetAbsOrigin()).Length();
	else if (source)
		distance = (source->WorldSpaceCenter() - target->GetAbsOrigin()).Length();
	if (m_flMaxRange != 0.0f && distance > m_flMaxRange)
		return false;
	volume *= enginesound ? enginesound->GetDistGainFromSoundLevel(soundLevel, distance) : 0.0f;
	return volume > 0.0f;
}

CEnvMicrophone::RouteResult CEnvMicrophone::RouteSound(int sourceEntity, const char* soundName, int soundLevel,
													   float volume, int flags, int pitch, const Vector* origin,
													   float soundTime, CUtlVector<Vector>& origins)
{
	// Stops feedback: replays carry SND_SPEAKER, so no microphone routes them again, and the
	// member flag blocks this one from re-entering while it emits.
	if (m_bRoutingSound || (flags & SND_SPEAKER))
		return kPlayOn;
	if (!HearsEmittedSound(sourceEntity, soundLevel, volume, origin))
		return kPlayOn;
	if (!m_hSpeaker.Get())
	{
		m_hSpeaker = gEntList.FindEntityByName(nullptr, m_iszSpeakerName);
		if (!m_hSpeaker.Get())
		{
			Warning("EnvMicrophone %s specifies a non-existent speaker name: %s\n", STRING(GetEntityName()),
					STRING(m_iszSpeakerName));
			// Clearing the name keeps RegisterSpeaker from listing this microphone again until a
			// new name is set, and the warning from repeating for each sound.
			m_iszSpeakerName = STRING_NONE;
		}
	}
	CBaseEntity* speaker = m_hSpeaker.Get();
	if (!speaker)
		return kRemoveMe;

	m_bRoutingSound = true;
	CPASAttenuationFilter filter(speaker, 0.8f);
	EmitSoundParams params;
	params.m_nChannel = kSpeakerChannel;
	params.m_pSoundName = soundName;
	// This is the gain-scaled volume. It is a by-value copy, so other microphones still judge the
	// original.
	params.m_flVolume = volume;
	params.m_SoundLevel = soundLevel;
	params.m_nFlags = flags | SND_SPEAKER;
	params.m_nPitch = pitch;
	Vector speakerOrigin = speaker->GetAbsOrigin();
	params.m_pOrigin = &speakerOrigin;
	params.m_flSoundTime = soundTime;
	params.m_nSpeakerEntity = sourceEntity;
	CBaseEntity::EmitSound(filter, speaker->entindex(), params);
	snprintf(m_szLastSound, sizeof(m_szLastSound), "%s", soundName ? soundName : "");
	m_OnRoutedSound.FireOutput(this, this);
	m_bRoutingSound = false;
	// Hands the replay's positions back to the caller along with those from other microphones.
	for (int i = 0; i < params.m_UtlVecSoundOrigin.Count(); ++i)
		origins.AddToTail(params.m_UtlVecSoundOrigin[i]);
	return (m_spawnflags & kSpawnSwallowRouted) ? kSwallow : kPlayOn;
}

bool CEnvMicrophone::NotifySoundPlayed(int sourceEntity, const char* soundName, int soundLevel, float volume,
									   int flags, int pitch, const Vector* origin, float soundTime,
									   CUtlVector<Vector>& origins)
{
	bool swallowed = false;
	CUtlVector<EHANDLE>& list = Microphones();
	// Walking backwards allows removal by swapping: the last entry moved into slot i has already
	// been visited. With three entries and i = 1, entry 2 moves to slot 1 and the loop goes on to
	// 0.
	for (int i = list.Count() - 1; i >= 0; --i)
	{
		auto* microphone = static_cast<CEnvMicrophone*>(list[i].Get());
		if (!microphone)
			continue;
		RouteResult result = microphone->RouteSound(sourceEntity, soundName, soundLevel, volume, flags, pitch,
													origin, soundTime, origins);
		// One swallowing microphone is enough for a true result, yet the rest still get their turn
		// to replay the sound.
		if (result == kSwallow)
			swallowed = true;
		else if (result == kRemoveMe)
		{
			list[i] = list[list.Count() - 1];
			list.Remove(list.Count() - 1);
		}
	}
	return swallowed;
}

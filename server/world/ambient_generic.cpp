/*
 * Plays a looping or one-shot sound from a chosen entity and bends its pitch and volume over time.
 * Key values or a preset fill one modulation record, which InitModulationParms turns into starting
 * values at precache and again at each start from ToggleSound. Activate then finds the source
 * entity and starts sounds marked active, while the inputs go through ToggleSound or change pitch
 * and volume directly. RampThink advances the ramps and the slow wave in that record, sends the
 * results to the engine and schedules itself again while there is something to move. SetTransmit
 * sends the source along to clients in hearing range.
 */
#include "server/world/ambient_generic.h"

#include <cmath>
#include <cstdlib>
#include <cstring>

#include "platform/brodel0/dbg.h"
#include "platform/engine/globalvars.h"
#include "platform/engine/ienginesound.h"
#include "platform/engine/server_game_entities.h"
#include "platform/quenlib/qstrings.h"
#include "server/entity/entitylist.h"
#include "server/entity/variant.h"
#include "server/entry/engine_interfaces.h"
#include "server/entry/entityfactory.h"
#include "server/entry/gamestringpool.h"
#include "server/entry/server_clock.h"
#include "server/entry/util.h"
#include "server/sound/soundemittersystem.h"
#include "shared/sound/emitsound.h"

namespace
{
// Added when Activate starts a sound, except after a saved game or a level transition.
constexpr int kSndSpawning = 8;
constexpr float kToggleThink = 0.1f;
// Seconds between ramp steps, so rates are applied five times a second.
constexpr float kRampThink = 0.2f;
// Gain at or below this counts as silence when the hearing range is worked out.
constexpr float kAudibleGain = 0.00101f;
constexpr float kFarthestAudible = 100000.0f;

int Clamp(int value, int low, int high) { return value < low ? low : (value > high ? high : value); }
// An input's number, clamped before it becomes an integer; not a number reads as the low end.
float ClampInput(float value, float low, float high) { return !(value > low) ? low : (value > high ? high : value); }

// Key units: 0..100, where 100 is fastest; 0 means no ramp.
int RampRate(int value)
{
	// Rates are in 1/256 units per think. A key of 1 becomes 6400, or 25 whole units per think,
	// and a key of 100 becomes 64, a quarter of a unit.
	value = Clamp(value, 0, 100);
	return value > 0 ? (101 - value) * 64 : 0;
}

// Fields 0..13 of each preset in key units, in the record's order; the rest start at 0.
constexpr int kPresetFields = 14;
// Rows are copied as raw memory over the start of the modulation record, so the columns must keep
// its field order. Row N - 1 is picked for preset N, so rows must stay in number order.
const int32_t kPresets[CAmbientGeneric::kPresetCount][kPresetFields] = {
	{1, 255, 75, 95, 95, 10, 1, 50, 95, 0, 0, 0, 0, 0},
	{2, 255, 85, 70, 88, 10, 1, 20, 88, 0, 0, 0, 0, 0},
	{3, 255, 100, 50, 75, 10, 1, 10, 75, 0, 0, 0, 0, 0},
	{4, 100, 100, 0, 0, 10, 1, 90, 90, 0, 0, 0, 0, 0},
	{5, 100, 100, 0, 0, 10, 1, 80, 80, 0, 0, 0, 0, 0},
	{6, 100, 100, 0, 0, 10, 1, 50, 70, 0, 0, 0, 0, 0},
	{7, 100, 100, 0, 0, 5, 1, 40, 50, 1, 50, 0, 10, 0},
	{8, 100, 100, 0, 0, 5, 1, 40, 50, 1, 150, 0, 10, 0},
	{9, 100, 100, 0, 0, 5, 1, 40, 50, 1, 750, 0, 10, 0},
	{10, 128, 100, 50, 75, 10, 1, 30, 40, 2, 8, 20, 0, 0},
	{11, 128, 100, 50, 75, 10, 1, 30, 40, 2, 25, 20, 0, 0},
	{12, 128, 100, 50, 75, 10, 1, 30, 40, 2, 70, 20, 0, 0},
	{13, 50, 50, 0, 0, 10, 1, 20, 50, 0, 0, 0, 0, 0},
	{14, 70, 70, 0, 0, 10, 1, 20, 50, 0, 0, 0, 0, 0},
	{15, 90, 90, 0, 0, 10, 1, 20, 50, 0, 0, 0, 0, 0},
	{16, 120, 120, 0, 0, 10, 1, 20, 50, 0, 0, 0, 0, 0},
	{17, 180, 180, 0, 0, 10, 1, 20, 50, 0, 0, 0, 0, 0},
	{18, 255, 255, 0, 0, 10, 1, 20, 50, 0, 0, 0, 0, 0},
	{19, 200, 75, 90, 90, 10, 1, 50, 90, 2, 100, 20, 0, 0},
	{20, 255, 75, 97, 90, 10, 1, 50, 90, 1, 40, 50, 0, 0},
	{21, 100, 100, 0, 0, 10, 1, 30, 50, 3, 15, 20, 0, 0},
	{22, 160, 160, 0, 0, 10, 1, 50, 50, 3, 500, 25, 0, 0},
	{23, 255, 75, 88, 0, 10, 1, 40, 0, 0, 0, 0, 0, 5},
	{24, 200, 20, 95, 70, 10, 1, 70, 70, 3, 20, 50, 0, 0},
	{25, 180, 100, 50, 60, 10, 1, 40, 60, 2, 90, 100, 100, 0},
	{26, 60, 60, 0, 0, 10, 1, 40, 70, 3, 80, 20, 50, 0},
	{27, 128, 90, 10, 10, 10, 1, 20, 40, 1, 5, 10, 20, 0},
};
// One think of a pitch or volume ramp: the fraction moves up, or else down;
// reaching the running value ends the rise. False when it fell below the start
// value (the ramp ends and the sound must stop).
bool StepRamp(int32_t& fraction, int32_t& up, int32_t& down, int32_t running, int32_t start, int highest, int& value,
			  bool& changed)
{
	const int before = fraction / 256;
	// Up wins while both rates are set, so a caller that wants a fall must clear up first.
	if (up >= 1)
		fraction += up;
	else if (down > 0)
		fraction -= down;
	value = fraction / 256;
	// Only the reported value is held; the fraction keeps its overshoot. From 100 with a rate of
	// 6400 the fraction reaches 125, and a running value of 110 is reported as 110 and ends the
	// rise.
	if (value > running)
	{
		value = running;
		up = 0;
	}
	if (value < start)
	{
		down = 0;
		return false;
	}
	// A ramp that is still going never reports 0, even when its start value is 0.
	value = Clamp(value, 1, highest);
	changed |= before != value;
	return true;
}
} // namespace

// The modulation record is listed as 100 raw characters, so that count is tied to its size. The
// source handle is not listed; Activate looks it up whenever it is empty.
DATA_BEGIN(CAmbientGeneric)
DATA_KEYFIELD(m_iszSound, FIELD_SOUNDNAME, "message")
DATA_KEYFIELD(m_radius, FIELD_FLOAT, "radius")
DATA_KEYFIELD(m_sSourceEntName, FIELD_STRING, "SourceEntityName")
DATA_FIELD(m_flMaxRadius, FIELD_FLOAT)
DATA_FIELD(m_fActive, FIELD_BOOLEAN)
DATA_FIELD(m_fLooping, FIELD_BOOLEAN)
DATA_FIELD(m_iSoundLevel, FIELD_INTEGER)
DATA_ARRAY(m_dpv, FIELD_CHARACTER, 100)
DATA_THINKFUNC(RampThink)
DATA_INPUTFUNC(FIELD_VOID, "PlaySound", InputPlaySound)
DATA_INPUTFUNC(FIELD_VOID, "StopSound", InputStopSound)
DATA_INPUTFUNC(FIELD_VOID, "ToggleSound", InputToggleSound)
DATA_INPUTFUNC(FIELD_FLOAT, "Pitch", InputPitch)
DATA_INPUTFUNC(FIELD_FLOAT, "Volume", InputVolume)
DATA_END()

QV_ENTITY_FACTORY(ambient_generic, CAmbientGeneric);

// Each ramp rate is stored twice: the live copy is zeroed when its ramp ends, and the "sav" copy
// arms it again on the next start. A valid preset later replaces all the modulation values set
// here.
bool CAmbientGeneric::KeyValue(const char* keyName, const char* value)
{
	// Text that is not a number reads as 0, which for the ramp keys means no ramp.
	const int number = atoi(value);
	if (Q_strcasecmp(keyName, "preset") == 0)
		m_dpv.preset = number;
	else if (Q_strcasecmp(keyName, "pitch") == 0)
		m_dpv.pitchrun = Clamp(number, 0, 255);
	else if (Q_strcasecmp(keyName, "pitchstart") == 0)
		m_dpv.pitchstart = Clamp(number, 0, 255);
	else if (Q_strcasecmp(keyName, "spinup") == 0)
		m_dpv.spinup = m_dpv.spinupsav = RampRate(number);
	else if (Q_strcasecmp(keyName, "spindown") == 0)
		m_dpv.spindown = m_dpv.spindownsav = RampRate(number);
	else if (Q_strcasecmp(keyName, "volstart") == 0)
		m_dpv.volstart = Clamp(number, 0, 10) * 10;
	else if (Q_strcasecmp(keyName, "fadein") == 0)
		m_dpv.fadein = m_dpv.fadeinsav = RampRate(number);
	else if (Q_strcasecmp(keyName, "fadeout") == 0)
		m_dpv.fadeout = m_dpv.fadeoutsav = RampRate(number);
	else if (Q_strcasecmp(keyName, "lfotype") == 0)
		m_dpv.lfotype = number > 4 ? 2 : number;
	else if (Q_strcasecmp(keyName, "lforate") == 0)
		m_dpv.lforate = Clamp(number, 0, 1000) * 256;
	else if (Q_strcasecmp(keyName, "lfomodpitch") == 0)
		m_dpv.lfomodpitch = Clamp(number, 0, 100);
	else if (Q_strcasecmp(keyName, "lfomodvol") == 0)
		m_dpv.lfomodvol = Clamp(number, 0, 100);
	else if (Q_strcasecmp(keyName, "cspinup") == 0)
		m_dpv.cspinup = Clamp(number, 0, 100);
	else
		return BaseClass::KeyValue(keyName, value);
	return true;
}

void CAmbientGeneric::Spawn()
{
	// Level 0 marks a sound heard everywhere. Otherwise the level grows by 20 for each tenfold
	// radius: 36 gives 40 and 360 gives 60.
	if (m_radius <= 0.0f || (m_spawnflags & SF_AMBIENT_PLAY_EVERYWHERE))
		m_iSoundLevel = 0;
	else
		m_iSoundLevel = static_cast<int>(20.0f * std::log10(m_radius / 36.0f) + 40.0f);
	ComputeMaxAudibleDistance();

	const char* sound = STRING(m_iszSound);
	if (!m_iszSound || !sound[0])
	{
		const Vector origin = GetAbsOrigin();
		Warning("Empty %s (%s) at %.2f, %.2f, %.2f\n", GetClassname(), GetDebugName(), origin.x, origin.y, origin.z);
		UTIL_Remove(this);
		return;
	}
	SetSolid(SHAPE_NONE);
	SetMoveType(MOVETYPE_NONE);
	SetThink(&CAmbientGeneric::RampThink);
	// No think is due yet; Activate or ToggleSound schedules the first one.
	SetNextThink(-1.0f);
	m_fLooping = !(m_spawnflags & SF_AMBIENT_NOT_LOOPING);
	m_fActive = false;
	m_hSoundSource = nullptr;
	m_nSoundSourceEntIndex = -1;
	// Must come after the looping and active flags are set, because it reads the first and may
	// turn on the second.
	Precache();
}

// Finds the distance at which the sound fades out, assuming gain falls with distance. A result of
// -1 means no known limit, and SetTransmit then skips its distance test.
void CAmbientGeneric::ComputeMaxAudibleDistance()
{
	m_flMaxRadius = -1.0f;
	if (m_iSoundLevel == 0 || m_radius == 0.0f || !enginesound)
		return;
	auto gain = [this](float distance) { return enginesound->GetDistGainFromSoundLevel(m_iSoundLevel, distance); };
	if (gain(m_radius) <= kAudibleGain)
	{
		m_flMaxRadius = m_radius;
		return;
	}
	float heard = m_radius;
	float silent = m_radius * 2.0f;
	// Doubles outward until the sound is silent, keeping the last audible distance as the inner
	// bound. Past the farthest distance it gives up and leaves -1.
	while (gain(silent) > kAudibleGain)
	{
		heard = silent;
		silent *= 2.0f;
		if (silent > kFarthestAudible)
			return;
	}
	// Four halvings shrink the gap to a sixteenth: bounds of 1000 and 2000 end 62.5 apart.
	for (int step = 0; step < 4; ++step)
	{
		const float middle = 0.5f * (heard + silent);
		if (gain(middle) > kAudibleGain)
			heard = middle;
		else
			silent = middle;
	}
	// The outer bound is kept, so rounding errs towards sending the sound a little too far out.
	m_flMaxRadius = silent;
}

void CAmbientGeneric::Precache()
{
	const char* sound = STRING(m_iszSound);
	// Names of a single character or starting with '!' are not precached as script sounds.
	if (m_iszSound && strlen(sound) > 1 && sound[0] != '!')
		PrecacheScriptSound(sound);
	InitModulationParms();
	// Only marks the sound as active; Activate sends it once the source is known. One-shot sounds
	// wait for an input.
	if (!(m_spawnflags & SF_AMBIENT_START_SILENT) && m_fLooping)
		m_fActive = true;
}

void CAmbientGeneric::Activate()
{
	BaseClass::Activate();
	// A source that is still valid is kept, so activating again does not search again.
	if (!m_hSoundSource.Get())
	{
		CBaseEntity* source = m_sSourceEntName ? gEntList.FindEntityByName(nullptr, m_sSourceEntName) : nullptr;
		if (!source)
			source = this;
		m_hSoundSource = source;
		// The index is stored beside the handle so that a stop can still be sent after the source
		// is gone.
		m_nSoundSourceEntIndex = source->entindex();
		if (source != this && !(m_spawnflags & SF_AMBIENT_PLAY_EVERYWHERE))
		{
			// The sound comes from another entity, so this one must be asked about transmission
			// for SetTransmit to pass the request on.
			AddEFlags(EFLAG_FORCE_CHECK_TRANSMIT);
			UpdateTransmitState();
		}
	}
	if (m_fActive)
	{
		// Without engine globals the load counts as a new game.
		const int loadType = g_engineGlobals ? g_engineGlobals->eLoadType : MapLoad_NewGame;
		SendSound(loadType == MapLoad_LoadGame || loadType == MapLoad_Transition ? 0 : kSndSpawning);
		SetNextThink(Now() + kToggleThink);
	}
}

// Only the source is sent: the sound plays from it, and the ambient entity has nothing to show.
void CAmbientGeneric::SetTransmit(TransmitCheck* info, bool always)
{
	CBaseEntity* source = m_hSoundSource.Get();
	if (!source || source == this || !m_fActive || (m_spawnflags & SF_AMBIENT_PLAY_EVERYWHERE))
		return;
	// Without a known limit or a known client, the source is sent whatever the distance.
	if (m_flMaxRadius >= 0.0f)
	{
		CBaseEntity* client = info ? CBaseEntity::FromEdict(info->m_pClientEnt) : nullptr;
		if (client && (client->GetAbsOrigin() - source->GetAbsOrigin()).Length() > m_flMaxRadius)
			return;
	}
	source->SetTransmit(info, always);
}

void CAmbientGeneric::InitModulationParms()
{
	// The running volume comes from the health value in tenths: health 7 gives 70 percent.
	m_dpv.volrun = Clamp(m_iHealth * 10, 0, 100);
	if (m_dpv.volrun > 98)
		m_dpv.volrun = 100;

	if (m_dpv.preset >= 1 && m_dpv.preset <= kPresetCount)
	{
		const int preset = m_dpv.preset - 1;
		// Clears the whole record first, because the copy covers only its leading fields and old
		// ramp state must not remain behind them.
		m_dpv = dynpitchvol_t{};
		std::memcpy(&m_dpv, kPresets[preset], sizeof(kPresets[preset]));
		// Same conversion as RampRate; the table holds key units, so it must be applied once to
		// each fresh copy.
		auto convert = [](int32_t& rate)
		{
			if (rate > 0)
				rate = (101 - rate) * 64;
		};
		convert(m_dpv.spinup);
		convert(m_dpv.spindown);
		convert(m_dpv.fadein);
		convert(m_dpv.fadeout);
		m_dpv.volstart *= 10;
		m_dpv.volrun *= 10;
		m_dpv.lforate *= 256;
		// Saved after conversion, since the lines below and later toggles reload the live rates
		// from these copies.
		m_dpv.fadeinsav = m_dpv.fadein;
		m_dpv.fadeoutsav = m_dpv.fadeout;
		m_dpv.spinupsav = m_dpv.spinup;
		m_dpv.spindownsav = m_dpv.spindown;
	}

	// A start arms only the rising ramps; the falling ones are armed by ToggleSound when the sound
	// is turned off.
	m_dpv.fadein = m_dpv.fadeinsav;
	m_dpv.fadeout = 0;
	m_dpv.vol = m_dpv.fadein ? m_dpv.volstart : m_dpv.volrun;
	m_dpv.spinup = m_dpv.spinupsav;
	m_dpv.spindown = 0;
	m_dpv.pitch = m_dpv.spinup ? m_dpv.pitchstart : m_dpv.pitchrun;
	// Pitch 0 is taken as not set and becomes normal pitch.
	if (m_dpv.pitch == 0)
		m_dpv.pitch = 100;

	// Fractions carry 8 extra bits, so pitch 100 is held as 25600. They are taken before the 101
	// adjustment below, which therefore does not shift the ramp.
	m_dpv.pitchfrac = m_dpv.pitch << 8;
	m_dpv.volfrac = m_dpv.vol << 8;
	m_dpv.lfofrac = 0;
	// The wave may have been falling when the sound last ran, so its rate is made positive to
	// start from the bottom.
	m_dpv.lforate = std::abs(m_dpv.lforate);
	m_dpv.cspincount = 1;

	if (m_dpv.cspinup > 0)
	{
		// Splits the range up to 255 into equal steps. A start of 75 with 5 steps gives steps of
		// 36, so the first running pitch is 111.
		const int step = (255 - m_dpv.pitchstart) / m_dpv.cspinup;
		m_dpv.pitchrun = m_dpv.pitchstart + step;
		if (m_dpv.pitchrun > 255)
			m_dpv.pitchrun = 255;
	}

	// The engine reads pitch 100 as "no change"; a sound that will bend must say it.
	const bool pitchWillChange =
		m_dpv.spinupsav || m_dpv.spindownsav || (m_dpv.lfotype && m_dpv.lfomodpitch);
	if (pitchWillChange && m_dpv.pitch == 100)
		m_dpv.pitch = 101;
}

void CAmbientGeneric::SendSound(int flags)
{
	const char* sound = STRING(m_iszSound);
	CBaseEntity* source = m_hSoundSource.Get();
	// With the source gone, starts and changes are dropped, but a stop still goes out under the
	// remembered index.
	if (source)
	{
		if (flags & SND_STOP)
			UTIL_EmitAmbientSound(m_nSoundSourceEntIndex, source->GetAbsOrigin(), sound, 0.0f, 0, SND_STOP, 0);
		else
			UTIL_EmitAmbientSound(m_nSoundSourceEntIndex, source->GetAbsOrigin(), sound, m_dpv.vol * 0.01f,
								  m_iSoundLevel, flags, m_dpv.pitch);
	}
	else if (flags & SND_STOP)
	{
		UTIL_EmitAmbientSound(m_nSoundSourceEntIndex, GetAbsOrigin(), sound, 0.0f, 0, SND_STOP, 0);
	}
}

// Turns an inactive sound on, and an active one off or, with a cyclic spin-up, one step higher. A
// sound that is winding down already counts as inactive, so a toggle then restarts it.
void CAmbientGeneric::ToggleSound()
{
	if (m_fActive)
	{
		if (m_dpv.cspinup)
		{
			// Each toggle of a cyclic spin-up climbs one more step; past the last one it holds.
			if (m_dpv.cspincount <= m_dpv.cspinup)
			{
				m_dpv.spinup = m_dpv.spinupsav;
				++m_dpv.cspincount;
				m_dpv.spindown = 0;
				const int step = (255 - m_dpv.pitchstart) / m_dpv.cspinup;
				// Continuing from 75 in steps of 36, the second count gives 147, and the sixth
				// gives 291, which is cut to 255.
				m_dpv.pitchrun = m_dpv.pitchstart + step * m_dpv.cspincount;
				if (m_dpv.pitchrun > 255)
					m_dpv.pitchrun = 255;
			}
		}
		else
		{
			m_fActive = false;
			// Keeps a later Precache from marking the sound active again.
			AddSpawnFlags(SF_AMBIENT_START_SILENT);
			// With no falling ramp there is nothing for the think to wind down, so the sound stops
			// at once.
			if (!m_dpv.spindownsav && !m_dpv.fadeoutsav)
			{
				SendSound(SND_STOP);
			}
			else
			{
				// The think winds it down and stops it below the start values.
				m_dpv.spindown = m_dpv.spindownsav;
				// The rising rates must be cleared, because StepRamp would follow them and ignore
				// the falling ones.
				m_dpv.spinup = 0;
				m_dpv.fadeout = m_dpv.fadeoutsav;
				m_dpv.fadein = 0;
			}
		}
	}
	else
	{
		// One-shot sounds are never marked active, so every toggle lands here; a stop goes first
		// in case the last play is still running.
		if (m_fLooping)
			m_fActive = true;
		else
			SendSound(SND_STOP);
		// Must come before the send, which uses the volume and pitch set here.
		InitModulationParms();
		SendSound(0);
	}
	SetNextThink(Now() + kToggleThink);
}

void CAmbientGeneric::RampThink()
{
	// Returning without a new think time ends the thinking until the next toggle.
	if (!m_dpv.spinup && !m_dpv.spindown && !m_dpv.fadein && !m_dpv.fadeout && !m_dpv.lfotype)
		return;

	// The wave bends these local copies only. Writing its offset back would add it again on every
	// think.
	int pitch = m_dpv.pitch;
	int vol = m_dpv.vol;
	int flags = 0;
	bool changed = false;

	if (m_dpv.spinup || m_dpv.spindown)
	{
		// Falling below the start pitch stops the sound and skips the next think. When pitch and
		// volume both fall, the first to pass its start value ends both.
		if (!StepRamp(m_dpv.pitchfrac, m_dpv.spinup, m_dpv.spindown, m_dpv.pitchrun, m_dpv.pitchstart, 255, pitch,
					  changed))
		{
			SendSound(SND_STOP);
			return;
		}
		m_dpv.pitch = pitch;
		flags |= SND_CHANGE_PITCH;
	}

	if (m_dpv.fadein || m_dpv.fadeout)
	{
		if (!StepRamp(m_dpv.volfrac, m_dpv.fadein, m_dpv.fadeout, m_dpv.volrun, m_dpv.volstart, 100, vol, changed))
		{
			SendSound(SND_STOP);
			return;
		}
		m_dpv.vol = vol;
		flags |= SND_CHANGE_VOL;
	}

	if (m_dpv.lfotype)
	{
		// Guards the addition below against integer overflow.
		if (m_dpv.lfofrac > 0x6FFFFFFF)
			m_dpv.lfofrac = 0;
		// The position climbs to 255 and falls back to 0, turning at each end. A rate key of 10
		// adds 2560 per think, so a climb takes 26 thinks, about 5.2 seconds.
		m_dpv.lfofrac += m_dpv.lforate;
		int position;
		if (m_dpv.lfofrac < 0)
		{
			m_dpv.lfofrac = 0;
			m_dpv.lforate = std::abs(m_dpv.lforate);
			position = 0;
		}
		else if (m_dpv.lfofrac < 0x10000)
		{
			position = m_dpv.lfofrac >> 8;
		}
		else
		{
			// Pinned to 255 in 8-bit fractions, so the fall starts exactly at the top.
			m_dpv.lfofrac = 0xFF00;
			m_dpv.lforate = -std::abs(m_dpv.lforate);
			position = 255;
		}

		// Type 1 jumps between full and zero at the halfway point, type 3 draws a new random level
		// only at the top, and the other types follow the position itself.
		if (m_dpv.lfotype == 1)
			m_dpv.lfomult = position < 128 ? 255 : 0;
		else if (m_dpv.lfotype == 3)
		{
			if (position == 255)
				m_dpv.lfomult = EngineRandomInt(0, 255);
		}
		else
			m_dpv.lfomult = position;

		if (m_dpv.lfomodpitch)
		{
			const int before = pitch;
			// 128 is the centre of the wave. A depth of 20 shifts pitch by 20 * 127 / 100 = 25 at
			// the top and by -25 at the bottom.
			pitch = Clamp(pitch + m_dpv.lfomodpitch * (m_dpv.lfomult - 128) / 100, 1, 255);
			flags |= SND_CHANGE_PITCH;
			changed |= before != pitch;
		}
		if (m_dpv.lfomodvol)
		{
			const int before = vol;
			// Unlike the fade, the wave may take the volume all the way to 0 without ending the
			// sound.
			vol = Clamp(vol + m_dpv.lfomodvol * (m_dpv.lfomult - 128) / 100, 0, 100);
			flags |= SND_CHANGE_VOL;
			changed |= before != vol;
		}
	}

	if (flags && changed)
	{
		if (pitch == 100)
			pitch = 101;
		CBaseEntity* source = m_hSoundSource.Get();
		// Sent directly, not through SendSound, which would use the stored pitch and volume
		// without the wave's offset.
		UTIL_EmitAmbientSound(m_nSoundSourceEntIndex, source ? source->GetAbsOrigin() : GetAbsOrigin(),
							  STRING(m_iszSound), vol * 0.01f, m_iSoundLevel, flags, pitch);
	}
	SetNextThink(Now() + kRampThink);
}

void CAmbientGeneric::InputPlaySound(InputData&)
{
	if (m_fActive)
		return;
	// An inactive sound may still be fading out, so it is stopped before the fresh start.
	SendSound(SND_STOP);
	ToggleSound();
}

// An inactive sound is left alone, as a toggle would start it.
void CAmbientGeneric::InputStopSound(InputData&)
{
	if (m_fActive)
		ToggleSound();
}

void CAmbientGeneric::InputPitch(InputData& data)
{
	// Only the current pitch is set, not its fraction, so a ramp still running replaces it at the
	// next think.
	m_dpv.pitch = static_cast<int>(ClampInput(data.value.Float(), 0.0f, 255.0f));
	SendSound(SND_CHANGE_PITCH);
}

void CAmbientGeneric::InputVolume(InputData& data)
{
	// The input runs from 0 to 10 and is scaled before rounding down, so 7.5 becomes 75 percent.
	m_dpv.vol = static_cast<int>(ClampInput(data.value.Float(), 0.0f, 10.0f) * 10.0f);
	SendSound(SND_CHANGE_VOL);
}

// Sends the current volume and pitch of each active ambient sound again, without touching its
// ramps.
void RestartAmbientSounds()
{
	for (CBaseEntity* entity = gEntList.FindEntityByClassname(nullptr, "ambient_generic"); entity;
		 entity = gEntList.FindEntityByClassname(entity, "ambient_generic"))
	{
		// The class name search is what makes this unchecked cast valid.
		auto* ambient = static_cast<CAmbientGeneric*>(entity);
		if (ambient->IsActive())
			ambient->SendSound(SND_CHANGE_VOL);
	}
}

#pragma once
// "ambient_generic": a sound at a point of the map, looping or once, whose
// looping sound can ramp its pitch and volume up and down and wobble them with
// a slow oscillator.
#include <cstdint>

#include "server/entity/pointentity.h"

// The modulation record: 25 integers, rates in 1/256 steps per think and
// fractions as value x 256.
struct dynpitchvol_t
{
	int32_t preset;
	int32_t pitchrun;   // pitch after spin-up, 0..255
	int32_t pitchstart; // pitch at start; below it a spin-down stops the sound
	int32_t spinup;
	int32_t spindown;
	int32_t volrun;   // volume after fade-in, 0..100
	int32_t volstart; // volume at start; below it a fade-out stops the sound
	int32_t fadein;
	int32_t fadeout;
	int32_t lfotype; // 0 off, 1 square, 2 triangle, 3 random
	int32_t lforate;
	int32_t lfomodpitch; // percent
	int32_t lfomodvol;   // percent
	int32_t cspinup;     // toggles to reach full pitch
	int32_t cspincount;
	int32_t pitch;
	int32_t spinupsav;
	int32_t spindownsav;
	int32_t pitchfrac;
	int32_t vol;
	int32_t fadeinsav;
	int32_t fadeoutsav;
	int32_t volfrac;
	int32_t lfofrac;
	int32_t lfomult;
};
static_assert(sizeof(dynpitchvol_t) == 25 * sizeof(int32_t), "the modulation record is 25 integers");

class CAmbientGeneric : public CPointEntity
{
public:
	QV_CLASS(CAmbientGeneric, CPointEntity);
	DATA_DECLARE();

	enum
	{
		SF_AMBIENT_PLAY_EVERYWHERE = 0x1,
		SF_AMBIENT_START_SILENT = 0x10,
		SF_AMBIENT_NOT_LOOPING = 0x20,
	};
	static constexpr int kPresetCount = 27;

	bool KeyValue(const char* keyName, const char* value) override;
	void Spawn() override;
	void Precache() override;
	void Activate() override;
	void SetTransmit(TransmitCheck* info, bool always) override;

	void RampThink();
	void InitModulationParms();
	void ToggleSound();
	// Sends the sound's state with the given change flags (or a stop).
	void SendSound(int flags);

	void InputPlaySound(InputData&);
	void InputStopSound(InputData&);
	void InputToggleSound(InputData&) { ToggleSound(); }
	void InputPitch(InputData& data);
	void InputVolume(InputData& data);

	bool IsActive() const { return m_fActive; }
	int SoundLevel() const { return m_iSoundLevel; }
	float MaxRadius() const { return m_flMaxRadius; }
	const dynpitchvol_t& Modulation() const { return m_dpv; }

	string_t m_iszSound;
	float m_radius = 0.0f;
	string_t m_sSourceEntName;
	float m_flMaxRadius = -1.0f;
	bool m_fActive = false;
	bool m_fLooping = false;
	int m_iSoundLevel = 0;
	dynpitchvol_t m_dpv{};

private:
	void ComputeMaxAudibleDistance();
	EHANDLE m_hSoundSource;
	int m_nSoundSourceEntIndex = -1;
};

// Every playing ambient sound sends itself again (a client lost its sounds).
void RestartAmbientSounds();

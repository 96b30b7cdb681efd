#pragma once
// The wind both libraries compute alike: only the seed, the start time, the
// start state and the limits travel; each side runs the same steps from them.
#include "brodel1/math/vector.h"
#include "platform/quenlib/random.h"

class CSoundPatch;

class CEnvWindShared
{
public:
	CEnvWindShared() = default;
	// A wind sound patch goes with the record (through the library's sound controller).
	~CEnvWindShared();
	// The owner's copy marks the owner's network state changed.
	virtual void NetworkStateChanged() {}

	void Init(int ownerIndex, int seed, float startTime, int initialDir, float initialSpeed);
	// Runs the simulation up to the time and returns how long after the engine's
	// current time the next step is due (0.01 once caught up). Each library reads
	// its own engine clock (env_wind_sound.cpp).
	float WindThink(float time);
	// The same with the current time given.
	float WindThinkAt(float time, float currentTime);

	// The networked limits: each assignment of a different value notifies first.
	void SetMinWind(int value) { Set(m_iMinWind, value); }
	void SetMaxWind(int value) { Set(m_iMaxWind, value); }
	void SetMinGust(int value) { Set(m_iMinGust, value); }
	void SetMaxGust(int value) { Set(m_iMaxGust, value); }
	void SetMinGustDelay(float value) { Set(m_flMinGustDelay, value); }
	void SetMaxGustDelay(float value) { Set(m_flMaxGustDelay, value); }
	void SetGustDirChange(int value) { Set(m_iGustDirChange, value); }

	// The looping wind sound follows the speed: its pitch and volume bend toward it
	// over a second or two. Nothing on the server, which has no wind sound
	// (env_wind_sound.cpp, compiled by each library).
	void AdjustWindSound(float speed);
	// How the library that plays the wind's sound destroys a patch; set by env_wind_sound.cpp.
	static void (*s_pfnDestroyWindSound)(CSoundPatch* patch);

	// A direction turned through the 16-bit angle wrap: 0..359, one lower than
	// the exact wrap where the quantisation falls short.
	static int WrapDirection(int degrees);

	float m_flStartTime = 0.0f;
	int m_iWindSeed = 0;
	int m_iMinWind = 0;
	int m_iMaxWind = 0;
	int m_iMinGust = 0;
	int m_iMaxGust = 0;
	float m_flMinGustDelay = 0.0f;
	float m_flMaxGustDelay = 0.0f;
	int m_iGustDirChange = 0;
	int m_iWindDir = 0;
	float m_flWindSpeed = 0.0f;
	int m_iInitialWindDir = 0;
	float m_flInitialWindSpeed = 0.0f;
	float m_flNextVariationTime = 0.0f;
	float m_flSimulatedTime = 0.0f;
	float m_flNextSwitchTime = 0.0f;
	float m_flTargetWindSpeed = 0.0f;
	bool m_bInGust = false;
	float m_flDirVariation = 0.0f;
	float m_flSpeedVariation = 0.0f;
	int m_iOwnerIndex = 0;
	CUniformRandomStream m_GustStream;
	CUniformRandomStream m_VariationStream;
	CSoundPatch* m_pWindSoundPatch = nullptr;

private:
	template <class T> void Set(T& field, T value)
	{
		if (field != value)
		{
			NetworkStateChanged();
			field = value;
		}
	}
};

// The wind velocity most recently computed by any wind record; the time is not
// used.
void GetCurrentWindVelocity(float time, Vector& velocity);
// Every level starts calm.
void ResetWindVelocity();

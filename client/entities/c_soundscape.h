#pragma once
// The level's ambience on the client. The server picks a soundscape by index
// and where its sources stand (the local player's audio parameters); the client
// reads every soundscape script itself, turns the chosen one into looping and
// randomly timed sounds and room effects, and cross-fades loops between
// soundscapes.
#include <cstdint>
#include <string>
#include <vector>

#include "brodel1/math/vector.h"
#include "client/player/c_playerlocaldata.h"
#include "shared/entry/gamesystem.h"

class ConVar;
class KeyValues;

// A value drawn from start..start + range; "a" or "a,b" in text.
struct FloatInterval
{
	float start = 0.0f;
	float range = 0.0f;
};

struct SoundscapeLoop
{
	Vector position;
	const char* wave = nullptr; // owned by the script tree
	float targetVolume = 0.0f;
	float currentVolume = 0.0f;
	int soundLevel = 0;
	int pitch = 0;
	int id = 0; // the soundscape generation that last claimed it
	bool ambient = false;
};

struct SoundscapeRandomSound
{
	Vector position;
	float nextPlayTime = 0.0f;
	FloatInterval time, volume, pitch, soundLevel;
	float masterVolume = 0.0f;
	int waveCount = 0;
	bool ambient = false;
	bool randomPosition = false;
	KeyValues* waves = nullptr; // the first of the "rndwave" block's children
};

struct SubSoundscapeParams
{
	int recursionLevel = 0;
	float masterVolume = 1.0f;
	int startingPosition = 0;
	int positionOverride = -1;
	int ambientPositionOverride = -1;
	bool allowDSP = true;
	bool wroteSoundMixer = false;
	bool wroteDSPVolume = false;
};

class C_SoundscapeSystem final : public CBaseGameSystem
{
public:
	C_SoundscapeSystem();
	~C_SoundscapeSystem() override;
	C_SoundscapeSystem(const C_SoundscapeSystem&) = delete;
	C_SoundscapeSystem& operator=(const C_SoundscapeSystem&) = delete;

	bool Init() override;
	void Shutdown() override;
	void LevelInitPreEntity() override;
	void LevelInitPostEntity() override;
	void LevelShutdownPostEntity() override;
	void OnRestore() override;
	void Update(float frameTime) override;

	// From the local player's network update.
	void UpdateSoundscapeFromAudioParams(const audioparams_t& params);
	void ForceSoundscape(const char* name, float radius);
	// The later of two soundscapes of one name.
	KeyValues* FindSoundscapeByName(const char* name) const;
	// Null for an index out of range.
	const char* SoundscapeName(int index) const;
	int SoundscapeCount() const { return static_cast<int>(m_Soundscapes.size()); }
	// Null stops every loop at the next update and every random sound at once.
	void StartNewSoundscape(KeyValues* soundscape);
	// The "playsoundscape" suggestions for the text typed so far, at most 64.
	int CompleteSoundscapeName(const char* partial, std::vector<std::string>& suggestions) const;
	void PrintDebugInfo() const;
	// Throws the scripts away and reads them again, keeping the server's choice.
	void Flush();

	const audioparams_t& Params() const { return m_Params; }
	const std::vector<SoundscapeLoop>& Loops() const { return m_LoopingSounds; }
	const std::vector<SoundscapeRandomSound>& RandomSounds() const { return m_RandomSounds; }
	int GenerationId() const { return m_nLoopingSoundId; }

private:
	void StartSubSoundscape(KeyValues* soundscape, SubSoundscapeParams& params);
	void ProcessPlaySoundscape(KeyValues* block, SubSoundscapeParams& params);
	void ProcessPlayLooping(KeyValues* block, const SubSoundscapeParams& params);
	void ProcessPlayRandom(KeyValues* block, const SubSoundscapeParams& params);
	void AddLoopingSound(const char* wave, bool ambient, float volume, int soundLevel, int pitch,
						 const Vector& position);
	void AddRandomSound(const SoundscapeRandomSound& sound);
	void UpdateLoopingSounds(float frameTime);
	void UpdateLoopingSound(SoundscapeLoop& loop);
	void StopLoopingSound(SoundscapeLoop& loop);
	void UpdateRandomSounds(float now);
	void PlayRandomSound(SoundscapeRandomSound& sound);
	Vector RandomSoundPosition() const;
	bool RestoringThisFrame() const;
	// The name of the soundscape block a key belongs to, for messages.
	const char* CurrentName() const { return m_pCurrentName ? m_pCurrentName : ""; }

	int m_nRestoreFrame = -1;
	std::vector<KeyValues*> m_SoundscapeFiles;
	std::vector<KeyValues*> m_Soundscapes;
	audioparams_t m_Params;
	std::vector<SoundscapeLoop> m_LoopingSounds;
	std::vector<SoundscapeRandomSound> m_RandomSounds;
	float m_flNextRandomTime = 0.0f;
	int m_nLoopingSoundId = 0;
	bool m_bForcedSoundscape = false;
	float m_flForcedRadius = 0.0f;
	const char* m_pCurrentName = nullptr;
	static ConVar* m_pDSPVolumeVar;
	static ConVar* m_pSoundMixerVar;
};

C_SoundscapeSystem* ClientSoundscapeSystem();

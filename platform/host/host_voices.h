#pragma once
// The voices the host's sound system plays on entities' voice channel (2), as
// the client's faces see them: each speaking entity's mouth record holds the
// wave's audio source and the seconds it has played, and the engine client
// answers an audio source's sentence data and length. A wave "PATH.wav" has
// sentence data when the game folder holds "sound/PATH.txt" (the sentence
// data's text form); without one it has none.
#include <map>
#include <memory>
#include <string>
#include <vector>

class CSentenceData;
class IClientEntityList;

class CHostVoices
{
public:
	CHostVoices();
	~CHostVoices();

	// The entity starts speaking the wave (any earlier voice of it stops) at time now;
	// the voice lasts duration seconds, or, given 0, to the end of its sentence data.
	void Play(int entity, const char* wave, float now, float duration);
	void Stop(int entity);
	// Every voice stops, without touching mouth records (their entities are going).
	void StopAll()
	{
		m_voices.clear();
		m_silenced.clear();
	}
	// Brings every speaking entity's mouth record up to time now; a voice that has
	// ended leaves its mouth. Entities the list lacks are skipped.
	void FillMouths(IClientEntityList* entities, float now);

	// The sentence data of an audio source handed out in a mouth record; null for
	// anything else and for a wave without any.
	CSentenceData* Sentence(const void* source) const;
	float Length(const void* source) const;
	// The audio source a mouth record holds for the wave (its sentence data loaded on first use).
	const void* AudioSource(const char* wave) { return Find(wave); }
	// How many entities are speaking.
	int Speaking() const { return static_cast<int>(m_voices.size()); }

private:
	struct Source
	{
		// Longer when a play knows the wave lasts longer than its words.
		std::string wave;
		std::unique_ptr<CSentenceData> sentence;
		mutable float length = 0.0f; // the sentence data's end, 0 without it
	};
	struct Voice
	{
		const Source* source = nullptr;
		float start = 0.0f;
		float end = 0.0f;
	};
	const Source* Find(const char* wave);

	std::map<std::string, std::unique_ptr<Source>> m_sources; // by lower-case wave name
	std::map<int, Voice> m_voices;							  // by entity
	std::vector<int> m_silenced;							  // entities whose mouths are to be emptied
};

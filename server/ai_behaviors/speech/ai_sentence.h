#pragma once
// Sentences shouted by soldier-type NPCs: whether the NPC may speak at all,
// the sound priority it and its squad keep, a random sentence of a group at
// the NPC's pitch, and one sentence held back to be tried on later ticks.
#include <string>

#include "server/ai/ai_component.h"
#include "shared/entity/datadesc.h"

enum SentenceCondition_t
{
	SENTENCE_ALWAYS = 0,
	SENTENCE_NOT_GAGGED,
	SENTENCE_IN_SQUAD,
	SENTENCE_SQUAD_LEADER,
};

// A priority of -1: the NPC's sound bookkeeping is neither asked nor told.
constexpr int SENTENCE_PRIORITY_NONE = -1;

class CAI_SentenceBase : public CAI_Component
{
public:
	DATA_DECLARE_PLAIN();
	explicit CAI_SentenceBase(CAI_BaseNPC* outer = nullptr) : CAI_Component(outer) {}

	virtual float GetVolume() = 0;
	virtual int GetSoundLevel() = 0;

	void SetVoicePitch(int pitch) { m_voicePitch = pitch; }
	int GetVoicePitch() const { return m_voicePitch; }
	bool MatchesCondition(int condition);
	// The sentence index played, -1 when none.
	int PlayGroupSentence(const char* group);
	int Speak(const char* group, int priority = SENTENCE_PRIORITY_NONE, int condition = SENTENCE_ALWAYS);
	// As Speak; a sentence held back by the sound priority is queued for the next ticks.
	int SpeakQueued(const char* group, int priority = SENTENCE_PRIORITY_NONE, int condition = SENTENCE_ALWAYS);
	void UpdateSentenceQueue();
	int GetQueuedSentenceIndex() const { return m_nQueuedSentenceIndex; }
	float GetQueueTimeout() const { return m_flQueueTimeout; }
	// Forgets the line held back.
	void ClearQueue();

private:
	void SentenceMessage(const char* status, const char* name);

	int m_voicePitch = 100;
	int m_nQueuedSentenceIndex = -1;
	float m_flQueueTimeout = 0.0f;
	int m_nQueueSoundPriority = 0;
};

// The voice a class reads once from its sound script entry ("NPC_Class.SentenceParameters"): the
// volume, sound level and pitch bounds; without the entry, volume 1.0, level 75 and pitch 100.
struct AI_SentenceVoice
{
	float volume = 1.0f;
	int soundLevel = 75;
	int lowestPitch = 0;
	int highestPitch = 0;

	// Reads the entry while no pitch bounds are known yet.
	void LoadOnce(const char* entry);
	// With even chance a pitch between the bounds (0 while none were read), else 100.
	int PickPitch() const;
	// The same draws, but without bounds the voice keeps pitch 100 whichever way the first one falls.
	int PickPitchOrOrdinary() const;
};

// A class's sentences at the volume and sound level the class gives.
template <class NPC_CLASS> class CAI_Sentence : public CAI_SentenceBase
{
public:
	using CAI_SentenceBase::CAI_SentenceBase;
	float GetVolume() override { return NPC_CLASS::SentenceVolume(); }
	int GetSoundLevel() override { return NPC_CLASS::SentenceSoundLevel(); }
};

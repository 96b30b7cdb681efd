#pragma once
// NPCs that speak through an expresser: the host forwards speech to it, says
// the NPC uses the global response system, and adds the NPC's speech facts to
// every criteria set.
#include "server/ai_behaviors/speech/ai_responsesystem.h"
#include "server/ai_behaviors/speech/ai_speech.h"

template <class BASE_NPC> class CAI_ExpresserHost : public BASE_NPC, public CAI_ExpresserSink
{
public:
	typedef BASE_NPC BaseClass;

	virtual void NoteSpeaking(float duration, float delay)
	{
		if (CAI_Expresser* expresser = this->GetExpresser())
			expresser->NoteSpeaking(duration, delay);
	}
	virtual bool Speak(const char* concept, const char* modifiers = nullptr)
	{
		CAI_Expresser* expresser = this->GetExpresser();
		return expresser && expresser->Speak(concept, modifiers);
	}
	int PlaySentence(const char* sentence, float delay, float volume, int soundLevel,
					 CBaseEntity* listener = nullptr) override
	{
		CAI_Expresser* expresser = this->GetExpresser();
		return expresser ? expresser->SpeakRawSentence(sentence, delay, volume, soundLevel, listener) : -1;
	}
	IResponseSystem* GetResponseSystem() override { return DefaultResponseSystem(); }
	void DispatchResponse(const char* concept) override { Speak(concept); }
	void AppendResponseCriteria(AI_CriteriaSet& set) override
	{
		BaseClass::AppendResponseCriteria(set);
		CAI_Expresser::AppendNPCSpeechCriteria(this, set);
	}
};

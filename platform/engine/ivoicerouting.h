#pragma once
#define INTERFACEVERSION_VOICESERVER "VoiceServer001"

class IVoiceRouting
{
public:
	virtual bool GetClientListening(int receiver, int sender) = 0;
	virtual bool SetClientListening(int receiver, int sender, bool listen) = 0;

protected:
	~IVoiceRouting() = default;
};

/*
 * Reads and sets listening by ordered pair, receiver first: (1, 2) differs from (2, 1).
 */
#pragma once
#define QV_VERSION_VOICE_ROUTING "VoiceServer001"

class IVoiceRouting
{
public:
	virtual bool GetClientListening(int receiver, int sender) = 0;
	virtual bool SetClientListening(int receiver, int sender, bool listen) = 0;

protected:
	~IVoiceRouting() = default;
};

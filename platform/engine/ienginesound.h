#pragma once
#define IENGINESOUND_SERVER_INTERFACE_VERSION "IEngineSoundServer003"

class IEngineSound
{
public:
	virtual bool PrecacheSound(const char* sample, bool preload = false) = 0;
	virtual bool IsSoundPrecached(const char* sample) = 0;

protected:
	~IEngineSound() = default;
};

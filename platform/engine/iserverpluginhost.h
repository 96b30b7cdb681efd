#pragma once
#define INTERFACEVERSION_ISERVERPLUGINHELPERS "ISERVERPLUGINHELPERS001"

class IServerPluginHost
{
public:
	virtual int PluginCount() const = 0;

protected:
	~IServerPluginHost() = default;
};

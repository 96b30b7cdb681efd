/*
 * Gives out a plug-in count through an interface its holders cannot delete.
 */
#pragma once
#define INTERFACEVERSION_ISERVERPLUGINHELPERS "ISERVERPLUGINHELPERS001"

class IServerPluginHelpers
{
public:
	virtual int PluginCount() const = 0;

protected:
	~IServerPluginHelpers() = default;
};

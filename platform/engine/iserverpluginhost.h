/*
 * Exposes a plug-in count in slot 0, with deletion barred to callers.
 */
#pragma once
#define QV_VERSION_SERVER_PLUGIN_HOST "ISERVERPLUGINHELPERS001"

class IServerPluginHost
{
public:
	virtual int PluginCount() const = 0;

protected:
	~IServerPluginHost() = default;
};

#pragma once
#define ENGINECACHE_INTERFACE_VERSION "VEngineCache001"

// Calls into game systems, spawning and restore callbacks run inside one
// lock/unlock pair of the engine cache.
class IEngineCache
{
public:
	virtual void Lock() = 0;
	virtual void Unlock() = 0;

protected:
	~IEngineCache() = default;
};

#pragma once
#define QV_VERSION_ENGINE_CACHE "VEngineCache001"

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

// Holds the cache locked for one scope; a null cache does nothing.
class CEngineCacheScope
{
public:
	explicit CEngineCacheScope(IEngineCache* cache) : m_cache(cache)
	{
		if (m_cache)
			m_cache->Lock();
	}
	~CEngineCacheScope()
	{
		if (m_cache)
			m_cache->Unlock();
	}
	CEngineCacheScope(const CEngineCacheScope&) = delete;
	CEngineCacheScope& operator=(const CEngineCacheScope&) = delete;

private:
	IEngineCache* m_cache;
};

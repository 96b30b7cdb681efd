#pragma once

#define QV_VERSION_GAME_EVENT_HUB "GAMEEVENTSMANAGER002"

// One fired game event: a declared name and typed keys.
class IGameEvent
{
public:
	virtual ~IGameEvent() = default;
	virtual const char* GetName() const = 0;
	virtual bool IsEmpty(const char* key = nullptr) = 0;
	virtual bool GetBool(const char* key = nullptr, bool defaultValue = false) = 0;
	virtual int GetInt(const char* key = nullptr, int defaultValue = 0) = 0;
	virtual float GetFloat(const char* key = nullptr, float defaultValue = 0.0f) = 0;
	virtual const char* GetString(const char* key = nullptr, const char* defaultValue = "") = 0;
	virtual void SetBool(const char* key, bool value) = 0;
	virtual void SetInt(const char* key, int value) = 0;
	virtual void SetFloat(const char* key, float value) = 0;
	virtual void SetString(const char* key, const char* value) = 0;
};

class IGameEventListener2
{
public:
	virtual ~IGameEventListener2() = default;
	virtual void FireGameEvent(IGameEvent* event) = 0;
};

class IGameEventHub
{
public:
	// Reads event declarations; answers how many events the file declared (0 on failure).
	virtual int LoadEventsFromFile(const char* fileName) = 0;
	virtual void Reset() = 0;
	virtual bool AddListener(IGameEventListener2* listener, const char* name, bool serverSide) = 0;
	virtual bool FindListener(IGameEventListener2* listener, const char* name) = 0;
	virtual void RemoveListener(IGameEventListener2* listener) = 0;
	// Null for an undeclared name; with force, also when nobody listens.
	virtual IGameEvent* CreateEvent(const char* name, bool force = false) = 0;
	// Delivers the event and frees it, whatever the answer.
	virtual bool FireEvent(IGameEvent* event, bool dontBroadcast = false) = 0;
	virtual bool FireEventClientSide(IGameEvent* event) = 0;
	virtual IGameEvent* DuplicateEvent(IGameEvent* event) = 0;
	virtual void FreeEvent(IGameEvent* event) = 0;

protected:
	~IGameEventHub() = default;
};

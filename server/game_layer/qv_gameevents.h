#pragma once
// How the game layer talks to the client's screens: game events created, filled
// and fired through the engine's game-event manager, listeners that hear the
// client's events, and the inventory's user messages.
#include <cstdint>
#include <string>

#include "platform/engine/game_events.h"

class variant_t;

// The text an input's parameter stands for: a string value's text ("" when
// unset), any other value's text form.
std::string QV_ParameterText(const variant_t& value);

// One event on its way to the client. Creation is not forced, so an event nobody
// declared (or nobody listens to) is not made: the sender's create warning is
// printed with the request's text and the setters and Fire do nothing. Once
// fired, the manager owns the event; one never fired is freed here.
class CQVGameEvent
{
public:
	// createWarning and the fire warning are formats taking the request's text (%s).
	CQVGameEvent(const char* name, const char* createWarning, std::string requestText);
	~CQVGameEvent();
	CQVGameEvent(const CQVGameEvent&) = delete;
	CQVGameEvent& operator=(const CQVGameEvent&) = delete;

	explicit operator bool() const { return m_event != nullptr; }
	CQVGameEvent& SetString(const char* key, const char* value);
	CQVGameEvent& SetInt(const char* key, int32_t value);
	CQVGameEvent& SetFloat(const char* key, float value);
	// Fires with broadcasting to clients allowed; prints fireWarning when the manager
	// reports failure. Nothing is retried.
	bool Fire(const char* fireWarning);

private:
	IGameEvent* m_event = nullptr;
	std::string m_requestText;
};

// The listener part of a game-layer entity. Every registration made through it is
// removed when the entity goes, whether or not the manager took it: removing a
// listener that is not registered does nothing, and one left behind would be
// called on freed memory by the next event of its name.
class CQVGameEventListener : public IGameEventListener2
{
public:
	~CQVGameEventListener() override;

protected:
	// False when the manager refuses (no declaration of the name, or no manager).
	bool ListenForEvent(const char* name, bool serverSide);
};

// Sends "QVAddItemData", "QVRemoveItemData" or "QVReplaceItemData" with the
// input's text (a string value's text, else "") to the local player, reliably.
// Without a local player nothing is sent.
void QV_SendItemMessage(const char* messageName, const variant_t& parameter);

/*
 * Carries game events from entities to the engine's event manager, registers entities as
 * listeners, and sends item messages to the local player. A sender builds a CQVGameEvent, sets its
 * fields and then calls Fire; the event pointer is null after a failed creation or after firing,
 * and the setters, Fire and the destructor test it before acting. Senders and listeners share the
 * global manager pointer, which is checked for null before an event is created or a listener added
 * or removed.
 */
#include "server/game_layer/qv_gameevents.h"

#include "platform/brodel0/dbg.h"
#include "server/entity/variant.h"
#include "server/entry/engine_interfaces.h"
#include "server/entry/recipientfilter.h"
#include "server/entry/usermessages.h"
#include "server/entry/util.h"
#include "server/player/player.h"

std::string QV_ParameterText(const variant_t& value)
{
	// Returning a std::string copies the text, so the result does not depend on the variant
	// staying alive.
	return value.FieldType() == FIELD_STRING ? STRING(value.StringID()) : value.ToString();
}

// --- firing ---------------------------------------------------------------------------

CQVGameEvent::CQVGameEvent(const char* name, const char* createWarning, std::string requestText)
	: m_requestText(std::move(requestText))
{
	m_event = gameeventmanager ? gameeventmanager->CreateEvent(name, false) : nullptr;
	if (!m_event)
		Warning(createWarning, m_requestText.c_str());
}

CQVGameEvent::~CQVGameEvent()
{
	// A pointer still set here means the event was never handed to the manager by Fire.
	if (m_event)
		gameeventmanager->FreeEvent(m_event);
}

CQVGameEvent& CQVGameEvent::SetString(const char* key, const char* value)
{
	if (m_event)
		m_event->SetString(key, value);
	return *this;
}

CQVGameEvent& CQVGameEvent::SetInt(const char* key, int32_t value)
{
	if (m_event)
		m_event->SetInt(key, value);
	return *this;
}

CQVGameEvent& CQVGameEvent::SetFloat(const char* key, float value)
{
	if (m_event)
		m_event->SetFloat(key, value);
	return *this;
}

bool CQVGameEvent::Fire(const char* fireWarning)
{
	// This also ends a second call, since the first one cleared the pointer.
	if (!m_event)
		return false;
	IGameEvent* event = m_event;
	m_event = nullptr; // the manager's from here on, fired or not
	if (gameeventmanager->FireEvent(event, false))
		return true;
	Warning(fireWarning, m_requestText.c_str());
	return false;
}

// --- listening ------------------------------------------------------------------------

CQVGameEventListener::~CQVGameEventListener()
{
	if (gameeventmanager)
		gameeventmanager->RemoveListener(this);
}

bool CQVGameEventListener::ListenForEvent(const char* name, bool serverSide)
{
	return gameeventmanager && gameeventmanager->AddListener(this, name, serverSide);
}

// --- item messages --------------------------------------------------------------------

void QV_SendItemMessage(const char* messageName, const variant_t& parameter)
{
	// Unlike in QV_ParameterText, a number is not turned into text here: it sends an empty string.
	const char* text = parameter.FieldType() == FIELD_STRING ? STRING(parameter.StringID()) : "";
	CBasePlayer* player = UTIL_GetLocalPlayer();
	if (!player)
		return;
	CSingleUserRecipientFilter filter(player);
	filter.MakeReliable();
	// The text has to be written between begin and end, which enclose one message.
	UserMessageBegin(filter, messageName);
	WriteString(text);
	MessageEnd();
}

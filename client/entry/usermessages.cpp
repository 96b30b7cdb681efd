/*
 * Keeps the client's list of user messages and passes each arriving one to its handlers.
 * Registration gives a message the next index, and the lookup maps its name to that index. Hooks
 * are added by name, so a message must be registered before it can be hooked; dispatch then goes
 * by index alone.
 */
#include "client/entry/usermessages.h"

#include "brodel1/bitbuf/bitbuf.h"
#include "client/gameplay/kr_usermessages.h"
#include "platform/brodel0/dbg.h"

namespace
{
CUserMessages g_UserMessages;
} // namespace

// The address of a static object is a constant, so this pointer is set before g_UserMessages is
// constructed and its constructor can already read it.
CUserMessages* usermessages = &g_UserMessages;

CUserMessages::CUserMessages()
{
	// The shared list registers through the library's registry pointer: this one while it is made.
	CUserMessages* library = usermessages;
	usermessages = this;
	RegisterGameUserMessages();
	usermessages = library;
}

CUserMessages::~CUserMessages()
{
	for (int i = 0; i < m_Messages.Count(); ++i)
		delete m_Messages[i];
}

int CUserMessages::Register(const char* name, int size)
{
	// Indices follow the order of registration, so a second entry for one name would shift those
	// after it.
	if (m_Lookup.Find(name) != -1)
		Error("CUserMessages::Register '%s' already registered\n", name);
	Message* message = new Message;
	message->size = size;
	message->name = name;
	int index = m_Messages.AddToTail(message);
	m_Lookup.AddString(name, index);
	return index;
}

void CUserMessages::HookMessage(const char* name, pfnUserMsgHook hook)
{
	int index = FindMessageIndex(name);
	if (index == -1)
	{
		DevMsg("CUserMessages::HookMessage:  no such message %s\n", name ? name : "");
		return;
	}
	// Duplicates are not filtered: a handler hooked twice is called twice.
	m_Messages[index]->hooks.AddToTail(hook);
}

int CUserMessages::FindMessageIndex(const char* name) { return name ? m_Lookup.GetValue(name) : -1; }

int CUserMessages::GetUserMessageSize(int index)
{
	if (!IsValidMessageIndex(index))
		Error("CUserMessages::GetUserMessageSize( %i ) out of range!!!\n", index);
	return m_Messages[index]->size;
}

const char* CUserMessages::GetMessageName(int index)
{
	if (!IsValidMessageIndex(index))
		Error("CUserMessages::GetMessageName( %i ) out of range!!!\n", index);
	return m_Messages[index]->name;
}

bool CUserMessages::DispatchUserMessage(int index, CBitBufferReader& message)
{
	if (!IsValidMessageIndex(index))
	{
		DevMsg("CUserMessages::DispatchUserMessage:  Bogus msg type %i (max == %i)\n", index, m_Messages.Count());
		return false;
	}
	Message* entry = m_Messages[index];
	if (!entry)
	{
		DevMsg("CUserMessages::DispatchUserMessage:  Missing client entry for msg type %i\n", index);
		return false;
	}
	if (entry->hooks.Count() == 0)
	{
		DevMsg("CUserMessages::DispatchUserMessage:  missing client hook for %s\n", entry->name);
		return false;
	}
	for (int i = 0; i < entry->hooks.Count(); ++i)
	{
		// Every handler starts where the message starts, whatever the one before read.
		CBitBufferReader copy = message;
		// Handlers run in the order they were hooked.
		entry->hooks[i](copy);
	}
	return true;
}

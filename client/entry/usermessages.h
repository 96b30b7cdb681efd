#pragma once
// User messages on the client: one-off messages from the server, which travel
// as the index of their name in the list both libraries register in the same
// order. Client code hooks handlers to a name; dispatch hands each handler its
// own reader over the message, from the first byte.
#include "brodel1/containers/stringindexmap.h"
#include "brodel1/containers/utlvector.h"

class CBitBufferReader;

typedef void (*pfnUserMsgHook)(CBitBufferReader& message);

class CUserMessages
{
public:
	// Registers the shared list.
	CUserMessages();
	~CUserMessages();
	CUserMessages(const CUserMessages&) = delete;
	CUserMessages& operator=(const CUserMessages&) = delete;

	// The new message's index; size -1 is variable, 0 no payload. The name is
	// kept, not copied. A name registered twice (in any letter case) is fatal.
	int Register(const char* name, int size);
	// An unknown name is reported at developer level and changes nothing.
	void HookMessage(const char* name, pfnUserMsgHook hook);
	// -1 when unknown; names match in any letter case.
	int FindMessageIndex(const char* name);
	// Fatal for an index that names no message.
	int GetUserMessageSize(int index);
	const char* GetMessageName(int index);
	bool IsValidMessageIndex(int index) const { return index >= 0 && index < m_Messages.Count(); }
	int Count() const { return m_Messages.Count(); }

	// False (with a developer message) for a bad index or a message nobody hooked.
	bool DispatchUserMessage(int index, CBitBufferReader& message);

private:
	struct Message
	{
		int size;
		const char* name;
		CUtlVector<pfnUserMsgHook> hooks;
	};
	CStringIndexMap m_Lookup;
	CUtlVector<Message*> m_Messages;
};

extern CUserMessages* usermessages;

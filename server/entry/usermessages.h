#pragma once
// User messages: small one-off messages from the server to chosen clients.
// Both libraries register the same names and sizes in the same order, so a
// message travels as its index. One message is built at a time, between
// UserMessageBegin (or EntityMessageBegin) and MessageEnd, with the writers
// below; using a writer outside a message, or an unknown name, is fatal.
#include <cstdint>

#include "brodel1/containers/stringindexmap.h"
#include "brodel1/containers/utlvector.h"

class CBaseEntity;
class CBitBufferReader;
class CBitBufferWriter;
class IRecipientFilter;
struct QAngle;
struct Vector;

class CUserMessages
{
public:
	// Registers the game's table.
	CUserMessages();
	CUserMessages(const CUserMessages&) = delete;
	CUserMessages& operator=(const CUserMessages&) = delete;

	// The new message's index; a name registered twice is fatal.
	int Register(const char* name, int size);
	// The index of a name in any letter case, -1 when unknown.
	int LookupUserMessage(const char* name);
	// Fatal for an index outside the registry.
	int GetUserMessageSize(int index);
	const char* GetUserMessageName(int index);
	bool IsValidIndex(int index) const { return index >= 0 && index < m_Messages.Count(); }
	int Count() const { return m_Messages.Count(); }

	// The client's; fatal here.
	void HookMessage(const char* name, void* hook);
	bool DispatchUserMessage(int type, CBitBufferReader& message);

private:
	struct Message
	{
		int size;
		const char* name;
	};
	CStringIndexMap m_Lookup;
	CUtlVector<Message> m_Messages;
};

extern CUserMessages* usermessages;

CBitBufferWriter* UserMessageBegin(IRecipientFilter& filter, const char* messageName);
CBitBufferWriter* EntityMessageBegin(CBaseEntity* entity, bool reliable = false);
void MessageEnd();

void WRITE_BYTE(int value);
void WRITE_CHAR(int value);
void WRITE_SHORT(int value);
void WRITE_WORD(int value);
void WriteLong(int value);
void WriteFloat(float value);
void WriteAngle(float degrees);
void WriteCoord(float value);
void WriteVec3Coord(const Vector& value);
void WriteVec3Normal(const Vector& value);
void WriteAngles(const QAngle& value);
void WriteString(const char* text);
void WriteEntity(int entityIndex);
void WriteUBitLong(uint32_t value, int bits);
void WriteSBitLong(int value, int bits);
void WriteBits(const void* data, int bits);
void WriteBool(bool value);

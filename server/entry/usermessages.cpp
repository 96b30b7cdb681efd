/*
 * Keeps the registry of user messages and builds one outgoing message at a time. Registration
 * gives each name the next index and files it both in a list and in a name lookup. A begin call
 * asks the engine for a buffer and stores it in g_pMessageBuffer, the writers append to that
 * buffer, and MessageEnd closes the message and clears the pointer. Writers therefore work only
 * between a begin call and MessageEnd.
 */
#include "server/entry/usermessages.h"

#include "brodel1/bitbuf/bitbuf.h"
#include "brodel1/math/vector.h"
#include "platform/brodel0/dbg.h"
#include "platform/engine/engine_server.h"
#include "server/entity/baseentity.h"
#include "server/entry/engine_interfaces.h"
#include "shared/gameplay/usermessage_table.h"

namespace
{
CUserMessages g_UserMessages;
CBitBufferWriter* g_pMessageBuffer = nullptr;

// The buffer of the open message; without one the writer's name goes to the host as fatal.
CBitBufferWriter& Buffer(const char* writer)
{
	// Error must not return here, because the next statement dereferences the pointer.
	if (!g_pMessageBuffer)
		Error("%s called with no active message\n", writer);
	return *g_pMessageBuffer;
}
} // namespace

CUserMessages* usermessages = &g_UserMessages;

void RegisterUserMessage(const char* name, int size) { g_UserMessages.Register(name, size); }

// The members are built before this body runs, so the table can be registered into the object
// while it is still being constructed.
CUserMessages::CUserMessages() { DeclareUserMessageTable(); }

int CUserMessages::Register(const char* name, int size)
{
	// The lookup ignores letter case, so "shake" clashes with "Shake". Checking first means a
	// refused name changes neither container.
	if (m_Lookup.Find(name) != -1)
		Error("CUserMessages::Register '%s' already registered\n", name);
	// The position in the list is the message's index: the first name gets 0, the next 1. Only the
	// name's pointer is stored, so the text must live as long as the registry.
	int index = m_Messages.AddToTail(Message{size, name});
	m_Lookup.AddString(name, index);
	return index;
}

int CUserMessages::LookupUserMessage(const char* name) { return name ? m_Lookup.GetValue(name) : -1; }

int CUserMessages::GetUserMessageSize(int index)
{
	if (!IsValidIndex(index))
		Error("CUserMessages::GetUserMessageSize( %i ) out of range!!!\n", index);
	return m_Messages[index].size;
}

const char* CUserMessages::GetUserMessageName(int index)
{
	if (!IsValidIndex(index))
		Error("CUserMessages::GetUserMessageSize( %i ) out of range!!!\n", index);
	return m_Messages[index].name;
}

void CUserMessages::HookMessage(const char*, void*)
{
	Error("CUserMessages::HookMessage called from server code!!!\n");
}

bool CUserMessages::DispatchUserMessage(int, CBitBufferReader&)
{
	Error("CUserMessages::DispatchUserMessage called from server code!!!\n");
	return false;
}

// --- building one message -----------------------------------------------------------------

CBitBufferWriter* UserMessageBegin(IRecipientFilter& filter, const char* messageName)
{
	int index = usermessages->LookupUserMessage(messageName);
	// A null name ends up here as well, since the lookup answers -1 for it. The check comes before
	// the engine call, so an unknown name opens no message.
	if (index == -1)
		Error("UserMessageBegin:  Unregistered message '%s'\n", messageName ? messageName : "");
	g_pMessageBuffer = engine->UserMessageBegin(&filter, index);
	return g_pMessageBuffer;
}

CBitBufferWriter* EntityMessageBegin(CBaseEntity* entity, bool reliable)
{
	// Entity messages bypass the name table: the entity's index and server class identify them,
	// and no recipient filter is given.
	g_pMessageBuffer = engine->EntityMessageBegin(entity->entindex(), entity->GetServerClass(), reliable);
	return g_pMessageBuffer;
}

void MessageEnd()
{
	engine->MessageEnd();
	// Cleared so that a writer called too late is fatal instead of writing into a closed message.
	g_pMessageBuffer = nullptr;
}

// Each writer passes its own name, so the fatal text says which call was misplaced.
void WRITE_BYTE(int value) { Buffer("WRITE_BYTE").WriteByte(value); }
void WRITE_CHAR(int value) { Buffer("WRITE_CHAR").WriteChar(value); }
void WRITE_SHORT(int value) { Buffer("WRITE_SHORT").WriteShort(value); }
void WRITE_WORD(int value) { Buffer("WRITE_WORD").WriteWord(value); }
void WriteLong(int value) { Buffer("WriteLong").WriteLong(value); }
void WriteFloat(float value) { Buffer("WriteFloat").WriteFloat(value); }
// Eight bits split the circle into 256 steps of 1.40625 degrees; 90 is exactly 64 steps, while
// other angles may be rounded.
void WriteAngle(float degrees) { Buffer("WriteAngle").WriteBitAngle(degrees, 8); }
void WriteCoord(float value) { Buffer("WriteCoord").WriteBitCoord(value); }
void WriteVec3Coord(const Vector& value) { Buffer("WriteVec3Coord").WriteBitVec3Coord(value); }
void WriteVec3Normal(const Vector& value) { Buffer("WriteVec3Normal").WriteBitVec3Normal(value); }
void WriteAngles(const QAngle& value) { Buffer("WriteAngles").WriteBitAngles(value); }
void WriteString(const char* text) { Buffer("WriteString").WriteString(text); }
// The index travels as 16 bits, and a reader has to take it back with ReadShort.
void WriteEntity(int entityIndex) { Buffer("WriteEntity").WriteShort(entityIndex); }
void WriteUBitLong(uint32_t value, int bits) { Buffer("WriteUBitLong").WriteUBitLong(value, bits); }
void WriteSBitLong(int value, int bits) { Buffer("WriteSBitLong").WriteSBitLong(value, bits); }
void WriteBits(const void* data, int bits) { Buffer("WriteBits").WriteBits(data, bits); }
void WriteBool(bool value) { Buffer("WriteBool").WriteOneBit(value ? 1 : 0); }

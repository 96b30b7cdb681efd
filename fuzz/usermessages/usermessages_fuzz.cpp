// A user message as the client receives it: a message index (4 bytes,
// little-endian), then its payload, dispatched by the registry to hooks that
// read every kind of field far past what any message holds. Reads past the end
// give zeros and set the overflow flag; nothing leaves the payload.
#include <cstdint>
#include <vector>

#include "brodel1/bitbuf/bitbuf.h"
#include "brodel1/math/vector.h"
#include "client/entry/usermessages.h"
#include "fuzz/fuzz_support.h"

namespace
{
int64_t g_sink = 0;

void ReadEverything(CBitBufferReader& message)
{
	char text[64];
	Vector vector;
	QAngle angles;
	for (int i = 0; i < 8; ++i)
	{
		g_sink += message.ReadByte() + message.ReadChar() + message.ReadShort() + message.ReadWord();
		g_sink += message.ReadLong() + static_cast<int64_t>(message.ReadFloat() == 0.0f);
		g_sink += message.ReadUBitLong(1 + i * 4) + message.ReadSBitLong(1 + i * 3);
		message.ReadString(text, sizeof(text));
		message.ReadBitVec3Coord(vector);
		message.ReadBitAngles(angles);
		g_sink += static_cast<int64_t>(message.ReadBitNormal() > 0.0f) + message.ReadOneBit();
		g_sink += message.ReadVarUInt();
	}
	QV_FUZZ_CHECK(message.GetNumBitsRead() <= message.GetMaxNumBits());
	if (message.GetNumBitsLeft() <= 0)
		QV_FUZZ_CHECK(message.ReadLong() == 0);
}

void ReadAString(CBitBufferReader& message)
{
	bool overflowed = false;
	char* text = message.ReadAndAllocateString(&overflowed);
	QV_FUZZ_CHECK(text != nullptr);
	g_sink += text[0];
	delete[] text;
}

CUserMessages& Registry()
{
	static CUserMessages* registry = []
	{
		auto* made = new CUserMessages;
		made->Register("FuzzFields", -1);
		made->Register("FuzzString", -1);
		made->Register("FuzzUnhooked", 0);
		made->HookMessage("FuzzFields", ReadEverything);
		made->HookMessage("FuzzFields", ReadAString);
		made->HookMessage("FuzzString", ReadAString);
		return made;
	}();
	return *registry;
}
} // namespace

extern "C" int LLVMFuzzerTestOneInput(const uint8_t* data, size_t size)
{
	qvfuzz::Begin();
	int32_t index = 0;
	for (size_t i = 0; i < 4 && i < size; ++i)
		index |= static_cast<int32_t>(static_cast<uint32_t>(data[i]) << (8 * i));
	const std::vector<uint8_t> payload(size > 4 ? data + 4 : data + size, data + size);
	CBitBufferReader reader("fuzz", payload.data(), static_cast<int32_t>(payload.size()));
	Registry().DispatchUserMessage(index, reader);
	return 0;
}

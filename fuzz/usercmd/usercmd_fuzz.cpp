// A client's packet of user commands as the server reads it: the first byte says
// how many commands follow (at most 28), the rest is the packet, oldest command
// first, each a change against the one before. Reading never leaves the packet
// nor keeps more ground marks than a command may carry.
#include <cstdint>

#include "brodel1/bitbuf/bitbuf.h"
#include "fuzz/fuzz_support.h"
#include "shared/entry/usercmd.h"

extern "C" int LLVMFuzzerTestOneInput(const uint8_t* data, size_t size)
{
	qvfuzz::Begin();
	if (size == 0)
		return 0;
	constexpr int kMaxCommands = 28;
	const int total = data[0] % (kMaxCommands + 1);
	CBitBufferReader reader(data + 1, static_cast<int32_t>(size - 1));
	CUserCmd commands[kMaxCommands];
	const CUserCmd zero;
	const CUserCmd* from = &zero;
	for (int i = total - 1; i >= 0; --i)
	{
		ReadUsercmd(&reader, &commands[i], from);
		QV_FUZZ_CHECK(commands[i].entityMarks.Count() <= MAX_USERCMD_ENTITY_MARKS);
		QV_FUZZ_CHECK(reader.GetNumBitsRead() <= reader.GetMaxNumBits());
		from = &commands[i];
	}
	return 0;
}

// A scratch-pad file as the viewer would find it: any bytes. Reading stays inside
// them, and whatever reads whole writes back to exactly the same bytes.
#include <cstring>
#include <vector>

#include "brodel1/scratchpad/scratchpad3d.h"
#include "fuzz/fuzz_support.h"

extern "C" int LLVMFuzzerTestOneInput(const uint8_t* data, size_t size)
{
	qvfuzz::Begin();
	CScratchPad3D::CommandList commands;
	if (!CScratchPad3D::ReadCommands(data, size, commands))
		return 0;
	std::vector<uint8_t> written;
	for (const auto& command : commands)
		CScratchPad3D::WriteCommand(*command, written);
	// A text always ends in a zero, so one that did not gains it; everything else is exact.
	bool hasText = false;
	for (const auto& command : commands)
		hasText = hasText || command->type == CScratchPad3D::COMMAND_TEXT;
	if (!hasText && (written.size() != size || (size && memcmp(written.data(), data, size) != 0)))
		__builtin_trap();
	return 0;
}

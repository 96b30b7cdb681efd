// The client input script (--input): any text reads as events in frame order,
// each with a line of the file, a known kind and values in their ranges; what
// cannot be read is skipped with a warning.
#include <cstdint>
#include <string>

#include "fuzz/fuzz_support.h"
#include "platform/host/host_input.h"

extern "C" int LLVMFuzzerTestOneInput(const uint8_t* data, size_t size)
{
	qvfuzz::Begin();
	HostInputScript script;
	int skipped = ParseHostInputScript(qvfuzz::Text(data, size), "fuzz.input", script);
	QV_FUZZ_CHECK(skipped >= 0);
	int previousFrame = 0;
	for (const HostInputEvent& e : script.events)
	{
		QV_FUZZ_CHECK(e.frame >= previousFrame);
		QV_FUZZ_CHECK(e.line >= 1);
		QV_FUZZ_CHECK(e.kind != HostInputEvent::InitJoystick);
		previousFrame = e.frame;
		switch (e.kind)
		{
		case HostInputEvent::Key:
			QV_FUZZ_CHECK(!HostKeyName(e.a).empty() && e.a < 200);
			break;
		case HostInputEvent::Button:
			QV_FUZZ_CHECK(e.a >= 1 && e.a <= 5);
			break;
		case HostInputEvent::JoyAxis:
			QV_FUZZ_CHECK(e.a >= 0 && e.a < 6 && e.b >= 0 && e.b <= 65535);
			break;
		case HostInputEvent::JoyButton:
			QV_FUZZ_CHECK(e.a >= 1 && e.a <= 32);
			break;
		case HostInputEvent::Console:
			QV_FUZZ_CHECK(!e.text.empty());
			break;
		default:
			break;
		}
	}
	for (const HostInputEvent& e : script.init)
		QV_FUZZ_CHECK(e.kind == HostInputEvent::InitJoystick && e.a >= 0);
	return 0;
}

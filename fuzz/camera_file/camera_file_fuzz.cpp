// A map's camera file as the camera system reads it, then a few frames through
// zones and player positions chosen by the input. Counts are never trusted past
// the bytes; what was read writes back as a file that reads the same.
#include <string>

#include "client/game_layer/qv_camerainfo.h"
#include "fuzz/fuzz_support.h"

extern "C" int LLVMFuzzerTestOneInput(const uint8_t* data, size_t size)
{
	qvfuzz::Begin();
	const std::string bytes = qvfuzz::Text(data, size);
	QVCameraInfo info;
	info.ParseFile(bytes, "fuzz");
	QV_FUZZ_CHECK(info.Cameras().size() <= size / 4);
	QVCameraInfo again;
	again.ParseFile(info.BuildFile(), "again");
	QV_FUZZ_CHECK(again.Cameras().size() == info.Cameras().size());
	bool moved = false;
	for (size_t i = 0; i < size && i < 16; ++i)
	{
		unsigned char c = data[i];
		Vector eye(static_cast<float>(c) * 8.0f, static_cast<float>(i) * 16.0f, 0.0f);
		Vector velocity(c & 1 ? 200.0f : 0.0f, 0.0f, 0.0f);
		info.Update(0.02f, static_cast<int32_t>(c % 6) - 1, eye, QAngle(0, static_cast<float>(c), 0), velocity, moved);
	}
	return 0;
}

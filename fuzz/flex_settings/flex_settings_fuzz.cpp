// A flex-settings file (".vfe") as the server reads it: a file the reader
// accepts is then walked the way expressions use it (every setting found by
// name, random choices drawn and followed, every weight read), and none of it
// may leave the file's bytes.
#include <cstdint>
#include <string>
#include <vector>

#include "fuzz/fuzz_support.h"
#include "platform/engine/random.h"
#include "shared/animation/flexsettings.h"

namespace
{
// Draws from the input's own bytes, so a run repeats.
class CInputRandom final : public IUniformRandomStream
{
public:
	explicit CInputRandom(const uint8_t* data, size_t size) : m_data(data), m_size(size) {}
	void SetSeed(int) override {}
	float RandomFloat(float low, float) override { return low; }
	int RandomInt(int low, int high) override
	{
		int value = m_size ? m_data[m_next++ % m_size] : 0;
		// The span in 64 bits: a range up to INT_MAX holds 2^31 values or more.
		return high > low ? static_cast<int>(low + value % (static_cast<int64_t>(high) - low + 1)) : low;
	}

private:
	const uint8_t* m_data;
	size_t m_size;
	size_t m_next = 0;
};
} // namespace

extern "C" int LLVMFuzzerTestOneInput(const uint8_t* data, size_t size)
{
	qvfuzz::Begin();
	std::string error;
	auto image = CFlexSettingsImage::Load(std::vector<uint8_t>(data, data + size), &error);
	QV_FUZZ_CHECK(image || !error.empty());
	if (!image)
		return 0;
	CInputRandom random(data, size);
	for (int i = 0; i < image->ControllerCount(); ++i)
		QV_FUZZ_CHECK(image->ControllerName(i) != nullptr);
	for (int s = 0; s < image->SettingCount() && s < 4096; ++s)
	{
		const char* name = image->SettingName(s);
		QV_FUZZ_CHECK(name != nullptr);
		int found = FindFlexSetting(*image, name);
		QV_FUZZ_CHECK(found >= 0 && found <= s);
		PickRandomFlexSetting(*image, s, &random);
		int reached = -1;
		int count = GetFlexSettingWeights(s, *image, &reached);
		QV_FUZZ_CHECK(count < 0 || (reached >= 0 && reached < image->SettingCount() && !image->IsRandom(reached)));
		for (int i = 0; i < count && i < 4096; ++i)
		{
			int controller;
			float value;
			image->Weight(reached, i, &controller, &value);
		}
	}
	return 0;
}

// The host's material files: any text reads as a material with sizes and
// frames above zero, finite page offsets and a bounded "Proxies" block, or is
// refused with a warning.
#include <cmath>
#include <cstdint>
#include <string>

#include "fuzz/fuzz_support.h"
#include "platform/host/host_materialfile.h"

extern "C" int LLVMFuzzerTestOneInput(const uint8_t* data, size_t size)
{
	qvfuzz::Begin();
	std::string text = qvfuzz::Text(data, size);
	HostMaterialRecord record;
	if (HostMaterial_Parse(text.c_str(), "materials/fuzz.vmt", record))
	{
		QV_FUZZ_CHECK(record.width > 0 && record.height > 0 && record.frames > 0);
		for (int i = 0; i < 2; ++i)
			QV_FUZZ_CHECK(std::isfinite(record.pageOffset[i]) && std::isfinite(record.pageScale[i]));
		for (const auto& variable : record.variables)
			QV_FUZZ_CHECK(!variable.first.empty());
		// A "Proxies" block is bounded however the file is written.
		QV_FUZZ_CHECK(record.proxies.size() <= 64);
		for (const HostProxyRecord& proxy : record.proxies)
			QV_FUZZ_CHECK(proxy.keys.size() <= 64);
	}
	HostMaterial_IsUnsafeName(text);
	return 0;
}

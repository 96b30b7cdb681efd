// A map's detail lumps as the host hands them over (an int32 version, then the
// lump's bytes): every object read names an entry of its dictionary and a leaf
// below the level's count, and nothing is read past the bytes.
#include <cstdint>
#include <cstring>
#include <vector>

#include "client/view/detaillump.h"
#include "fuzz/fuzz_support.h"

extern "C" int LLVMFuzzerTestOneInput(const uint8_t* data, size_t size)
{
	qvfuzz::Begin();
	int32_t version = 4;
	if (size >= 4)
	{
		std::memcpy(&version, data, 4);
		data += 4;
		size -= 4;
	}
	// A copy of exactly the lump's size, so a read past it is caught.
	const std::vector<uint8_t> lump(data, data + size);
	constexpr int kLeaves = 64;
	DetailPropLump props;
	ReadDetailPropLump(lump.data(), lump.size(), version, kLeaves, props);
	for (const std::string& name : props.models)
		QV_FUZZ_CHECK(name.size() < DETAIL_MODEL_NAME_SIZE);
	QV_FUZZ_CHECK(props.models.size() * DETAIL_MODEL_NAME_SIZE <= size);
	for (const DetailObjectRecord& object : props.objects)
	{
		QV_FUZZ_CHECK(object.leaf < kLeaves);
		QV_FUZZ_CHECK(object.type <= DETAIL_TYPE_SPRITE);
		QV_FUZZ_CHECK(object.detailModel < (object.type == DETAIL_TYPE_MODEL ? props.models.size() : props.sprites.size()));
	}
	if (version != DETAIL_PROP_LUMP_VERSION)
		QV_FUZZ_CHECK(props.sprites.empty() && props.objects.empty());
	std::vector<DetailLightStyleRecord> styles;
	ReadDetailLightStyleLump(lump.data(), lump.size(), styles);
	QV_FUZZ_CHECK(styles.size() * DETAIL_LIGHT_STYLE_SIZE <= size);
	return 0;
}

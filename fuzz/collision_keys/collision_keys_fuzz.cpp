// Collision key text as the physics engine's parser walks it for the game:
// every block is parsed as the kind the game would ask for, or skipped, and the
// walk always ends, one block at a time; texts copied into records stay
// terminated within their fields and world material numbers stay in the table.
#include <cstring>
#include <string>

#include "fuzz/fuzz_support.h"
#include "platform/host/world/host_physics.h"

namespace
{
class CountingKeys final : public IVPhysicsKeyHandler
{
public:
	void ParseKeyValue(void*, const char* key, const char* value) override
	{
		QV_FUZZ_CHECK(key && value);
		++keys;
	}
	void SetDefaults(void*) override { ++defaults; }
	int keys = 0;
	int defaults = 0;
};
} // namespace

extern "C" int LLVMFuzzerTestOneInput(const uint8_t* data, size_t size)
{
	qvfuzz::Begin();
	const std::string text = qvfuzz::Text(data, size);
	static CHostPhysics physics;
	CountingKeys handler;
	IPhysicsKeyParser* parser = physics.VPhysicsKeyParserCreate(text.c_str());
	size_t blocks = 0;
	while (!parser->Finished())
	{
		// Each pass takes at least a name and a brace: the walk cannot outrun the text.
		QV_FUZZ_CHECK(++blocks <= text.size());
		const char* name = parser->GetCurrentBlockName();
		if (!strcmp(name, "solid"))
		{
			solid_t solid;
			parser->ParseSolid(&solid, &handler);
			QV_FUZZ_CHECK(memchr(solid.name, 0, sizeof(solid.name)) && memchr(solid.surfaceprop, 0, sizeof(solid.surfaceprop)));
		}
		else if (!strcmp(name, "fluid"))
		{
			fluid_t fluid;
			parser->ParseFluid(&fluid, &handler);
			QV_FUZZ_CHECK(memchr(fluid.surfaceprop, 0, sizeof(fluid.surfaceprop)));
		}
		else if (!strcmp(name, "materialtable"))
		{
			int table[CHostPhysics::kMaxWorldMaterials + 1] = {};
			table[CHostPhysics::kMaxWorldMaterials] = 0x5EED;
			parser->ParseSurfaceTable(table, &handler);
			QV_FUZZ_CHECK(table[CHostPhysics::kMaxWorldMaterials] == 0x5EED);
		}
		else if (!strcmp(name, "break"))
		{
			parser->ParseCustom(nullptr, &handler);
		}
		else
		{
			parser->SkipBlock();
		}
	}
	physics.VPhysicsKeyParserDestroy(parser);
	return 0;
}

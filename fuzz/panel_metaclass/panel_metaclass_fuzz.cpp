// A panel definition file ("scripts/panex_screens.txt") from outside text: read
// twice (the second read replaces what the first defined, so it reports no
// duplicates), every meta class made with and without a variant key, and every
// value of every block given to the colour, coordinate and rectangle readers.
// Failed reads leave their outputs at the starting values.
#include <cstdint>
#include <string>
#include <vector>

#include "brodel1/keyvalues/keyvalues.h"
#include "brodel1/keyvalues/kv_test_util.h"
#include "client/entry/engine_interfaces.h"
#include "client/view/panelmetaclassmgr.h"
#include "fuzz/fuzz_support.h"
#include "platform/engine/dt_send.h"

// The server library defines this; here no networked class is listed.
ServerClass::ServerClass(const char* networkName, SendTable* table)
	: m_pNetworkName(networkName), m_pTable(table), m_pNext(nullptr), m_ClassID(0), m_InstanceBaselineIndex(0)
{
}

namespace
{
// Makes no panel; keeps the names and settings it was asked for.
class CNamesFactory final : public IPanelFactory
{
public:
	panex::Panel* Create(const char* metaClassName, KeyValues* settings, void*, panex::Panel*) override
	{
		names.push_back(metaClassName ? metaClassName : "");
		blocks.push_back(settings);
		return nullptr;
	}
	std::vector<std::string> names;
	std::vector<KeyValues*> blocks;
};

void ReadEveryValue(KeyValues* block, int depth)
{
	for (KeyValues* key = block->GetFirstSubKey(); key && depth < 8; key = key->GetNextKey())
	{
		if (key->GetFirstSubKey())
		{
			ReadEveryValue(key, depth + 1);
			continue;
		}
		const char* name = key->GetNameString();
		int r, g, b, a, x, y, w, h;
		if (!ParseRGBA(block, name, r, g, b, a))
			QV_FUZZ_CHECK(r == 255 && g == 255 && b == 255 && a == 255);
		if (!ParseCoord(block, name, x, y))
			QV_FUZZ_CHECK(x == 0 && y == 0);
		if (!ParseRect(block, name, x, y, w, h))
			QV_FUZZ_CHECK(x == 0 && y == 0 && w == 0 && h == 0);
	}
}
} // namespace

extern "C" int LLVMFuzzerTestOneInput(const uint8_t* data, size_t size)
{
	qvfuzz::Begin();
	static CMemoryFileSystem files;
	static CNamesFactory factory;
	static bool registered = false;
	if (!registered)
	{
		// In place of the client's own screen panels, which need a running toolkit.
		PanelMetaClassMgr()->RegisterPanelType("panex_screen_panel", &factory);
		PanelMetaClassMgr()->RegisterPanelType("teleport_countdown_screen", &factory);
		PanelMetaClassMgr()->RegisterPanelType("Fuzz_Panel", &factory);
		registered = true;
	}
	filesystem = &files;
	files.Add("scripts/fuzz_screens.txt", qvfuzz::Text(data, size));

	// Names of the file's blocks, read the way the manager reads them.
	std::vector<std::string> names;
	KeyValues* tree = new KeyValues("scripts/fuzz_screens.txt");
	if (tree->LoadFromFile(&files, "scripts/fuzz_screens.txt"))
		for (KeyValues* block = tree; block; block = block->GetNextKey())
			names.push_back(block->GetNameString());
	tree->deleteThis();

	for (int pass = 0; pass < 2; ++pass)
	{
		PanelMetaClassMgr()->LoadDefinitionFile("scripts/fuzz_screens.txt");
		for (const std::string& name : names)
		{
			factory.blocks.clear();
			for (const char* variant : {static_cast<const char*>(nullptr), "variant", "type"})
				QV_FUZZ_CHECK(PanelMetaClassMgr()->CreateMetaClassPanel(name.c_str(), pass, nullptr, nullptr,
																		variant) == nullptr);
			for (KeyValues* block : factory.blocks)
				ReadEveryValue(block, 0);
		}
	}
	filesystem = nullptr;
	return 0;
}

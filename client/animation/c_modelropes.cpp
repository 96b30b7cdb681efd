#include "client/animation/c_modelropes.h"

#include <strings.h>

#include "brodel1/keyvalues/keyvalues.h"
#include "platform/brodel0/dbg.h"

namespace
{
// The key-value reader keeps what it could read of a cut-off block; a rope made from half a
// block would hang from the wrong place, so text whose braces do not close is refused whole.
bool BracesClose(const char* text)
{
	int depth = 0;
	for (const char* c = text; *c; ++c)
	{
		if (*c == '"')
		{
			while (*++c && *c != '"')
			{
			}
			if (!*c)
				return false;
		}
		else if (c[0] == '/' && c[1] == '/')
		{
			while (c[1] && c[1] != '\n')
				++c;
		}
		else if (*c == '{')
			++depth;
		else if (*c == '}' && --depth < 0)
			return false;
	}
	return depth == 0;
}
} // namespace

std::vector<CModelRope> ReadModelRopes(const char* modelName, const char* keyText)
{
	std::vector<CModelRope> ropes;
	if (!keyText || !keyText[0])
		return ropes;
	if (!BracesClose(keyText))
	{
		DevMsg(2, "%s: the model's key text does not close its blocks; no model ropes\n",
			   modelName ? modelName : "model");
		return ropes;
	}
	KeyValues* tree = new KeyValues("");
	if (tree->LoadFromBuffer(modelName ? modelName : "", keyText))
	{
		for (KeyValues* section = tree; section; section = section->GetNextKey())
		{
			if (strcasecmp(section->GetNameString(), "Cables") != 0)
				continue;
			for (KeyValues* block = section->GetFirstSubKey(); block; block = block->GetNextKey())
			{
				CModelRope rope;
				rope.name = block->GetNameString();
				for (KeyValues* key = block->GetFirstSubKey(); key; key = key->GetNextKey())
					rope.keys.emplace_back(key->GetNameString(), key->GetString());
				DevMsg(2, "%s: model rope \"%s\" (%d keys)\n", modelName ? modelName : "model", rope.name.c_str(),
					   static_cast<int>(rope.keys.size()));
				ropes.push_back(std::move(rope));
			}
		}
	}
	tree->deleteThis();
	return ropes;
}

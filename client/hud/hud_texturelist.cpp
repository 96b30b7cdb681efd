#include <algorithm>
#include <cstdint>
#include <cstdio>
#include <strings.h>
#include <string>

#include "brodel1/keyvalues/keyvalues.h"
#include "client/hud/hud.h"

namespace
{
void CopyText(char (&to)[64], const char* from)
{
	std::snprintf(to, sizeof(to), "%s", from ? from : "");
}


// An edge of the rectangle; a corner past the int range stops at its end.
int32_t Edge(int origin, int size)
{
	int64_t edge = static_cast<int64_t>(origin) + size;
	return static_cast<int32_t>(std::clamp<int64_t>(edge, INT32_MIN, INT32_MAX));
}
} // namespace

// Reads the "TextureData" section of a texture list.
void ReadHudTextureData(std::vector<CHudTexture>& out, KeyValues* root)
{
	// The file's first block is the tree's root; a wrapper around it is looked into.
	KeyValues* data = nullptr;
	if (root && !strcasecmp(root->GetNameString(), "TextureData"))
		data = root;
	else if (root)
		data = root->FindKey("TextureData");
	if (!data)
		return;
	for (KeyValues* icon = data->GetFirstSubKey(); icon; icon = icon->GetNextKey())
	{
		CHudTexture texture;
		CopyText(texture.szShortName, icon->GetNameString());
		const char* font = icon->GetString("font", nullptr);
		if (font)
		{
			texture.bRenderUsingFont = true;
			texture.cCharacterInFont = icon->GetString("character", "")[0];
			CopyText(texture.szTextureFile, font);
		}
		else
		{
			CopyText(texture.szTextureFile, icon->GetString("file", ""));
			texture.rc[0] = icon->GetInt("x", 0);
			texture.rc[2] = icon->GetInt("y", 0);
			texture.rc[1] = Edge(texture.rc[0], icon->GetInt("width", 0));
			texture.rc[3] = Edge(texture.rc[2], icon->GetInt("height", 0));
		}
		out.push_back(texture);
	}
}

bool ParseHudTextures(std::vector<CHudTexture>& out, const char* text, int length)
{
	std::string buffer(text ? text : "", text && length > 0 ? length : 0);
	KeyValues* root = new KeyValues("textures");
	bool loaded = root->LoadFromBuffer("textures", buffer.c_str());
	if (loaded)
		ReadHudTextureData(out, root);
	root->deleteThis();
	return loaded;
}


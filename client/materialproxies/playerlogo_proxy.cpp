// A player's own spray logo on the decal material: the texture named by the
// identifier of the player's first custom file, cached per identifier.
#include <cstdint>
#include <cstdio>
#include <cstring>
#include <map>

#include "client/entry/engine_interfaces.h"
#include "client/materialproxies/entity_proxies.h"
#include "client/materialproxies/proxybase.h"
#include "platform/engine/engine_client.h"
#include "platform/engine/globalvars.h"
#include "platform/engine/material_system.h"
#include "platform/quenlib/qstrings.h"

#define TEXTURE_GROUP_DECAL "Decal textures"

// The texture name of a logo: "temp/" and the identifier's four bytes, in memory
// order, as eight hex digits. The identifier is all that reaches the name, so a
// name from the network can never point anywhere else.
void PlayerLogoHex(uint32_t logo, char* out, size_t size)
{
	unsigned char bytes[4];
	std::memcpy(bytes, &logo, sizeof(bytes));
	if (size > 0 && !Q_binarytohex(bytes, sizeof(bytes), out, static_cast<int>(size)))
		out[0] = '\0';
}

void PlayerLogoTextureName(uint32_t logo, char* out, size_t size)
{
	char hex[16];
	PlayerLogoHex(logo, hex, sizeof(hex));
	std::snprintf(out, size, "temp/%s", hex);
}

namespace
{
class CPlayerLogoProxy final : public IMaterialProxy
{
public:
	~CPlayerLogoProxy() override { ReleaseTextures(); }

	bool Init(IMaterial* material, KeyValues*) override
	{
		m_pBaseTextureVar = ProxyFindVar(material, "$basetexture", true);
		if (!m_pBaseTextureVar || !materials)
			return false;
		m_pDefaultTexture = materials->LookupTexture("decals/YBlood1", TEXTURE_GROUP_DECAL, true);
		if (!m_pDefaultTexture || m_pDefaultTexture->IsMissingTexture())
		{
			m_pDefaultTexture = nullptr;
			return false;
		}
		m_pDefaultTexture->AddReference();
		return true;
	}

	// The bind argument is the player's index, widened to a pointer.
	void OnBind(void* bindArg) override
	{
		const intptr_t index = reinterpret_cast<intptr_t>(bindArg);
		const int maxClients = g_engineGlobals ? g_engineGlobals->maxClients : 1;
		if (index < 1 || index > maxClients || !m_pBaseTextureVar || !engine)
			return;
		player_info_t info;
		if (!engine->QueryPlayerInfo(static_cast<int>(index), &info))
			return;
		const uint32_t logo = info.customFiles[0];
		if (logo == 0)
			return;
		auto found = m_LogoTextures.find(logo);
		if (found == m_LogoTextures.end())
		{
			char name[512];
			PlayerLogoTextureName(logo, name, sizeof(name));
			ITexture* texture = materials ? materials->LookupTexture(name, TEXTURE_GROUP_DECAL, false) : nullptr;
			if (texture && texture->IsMissingTexture())
				texture = nullptr;
			if (texture)
				texture->AddReference();
			// A logo not here yet stays on the default until the proxy ends.
			found = m_LogoTextures.emplace(logo, texture).first;
		}
		ITexture* texture = found->second ? found->second : m_pDefaultTexture;
		if (texture)
			m_pBaseTextureVar->SetTexture(texture);
	}

	// The material system ends the proxy's life here, as with every other proxy.
	void Release() override { delete this; }

private:
	void ReleaseTextures()
	{
		if (m_pDefaultTexture)
			m_pDefaultTexture->ReleaseReference();
		m_pDefaultTexture = nullptr;
		for (auto& entry : m_LogoTextures)
			if (entry.second)
				entry.second->ReleaseReference();
		m_LogoTextures.clear();
	}

	IMaterialVar* m_pBaseTextureVar = nullptr;
	ITexture* m_pDefaultTexture = nullptr;
	std::map<uint32_t, ITexture*> m_LogoTextures;
};
} // namespace

QV_MATERIAL_PROXY(CPlayerLogoProxy, "PlayerLogo");

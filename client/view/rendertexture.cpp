#include "client/view/rendertexture.h"

#include <cstdio>

#include "brodel1/convar/convar.h"
#include "client/entry/engine_interfaces.h"
#include "platform/engine/convar_registry.h"
#include "platform/engine/material_system.h"

namespace
{
// Holds a texture and one reference on it; assigning another releases the first.
class CTextureReference
{
public:
	CTextureReference() = default;
	CTextureReference(const CTextureReference&) = delete;
	CTextureReference& operator=(const CTextureReference&) = delete;
	// The material system may be gone at library unload: the engine drops its textures itself.
	~CTextureReference() = default;
	bool IsValid() const { return m_pTexture != nullptr; }
	ITexture* Get() const { return m_pTexture; }
	void Init(ITexture* texture)
	{
		if (texture)
			texture->AddReference();
		if (m_pTexture)
			m_pTexture->ReleaseReference();
		m_pTexture = texture;
	}

private:
	ITexture* m_pTexture = nullptr;
};

ITexture* Lookup(CTextureReference& reference, const char* name)
{
	if (!reference.IsValid() && materials)
		reference.Init(materials->LookupTexture(name, TEXTURE_GROUP_RENDER_TARGET, true));
	return reference.Get();
}

constexpr int kMaxFullFrameCopies = 4;
CTextureReference s_pPowerOfTwoFrameBufferTexture;
CTextureReference s_pCameraTexture;
CTextureReference s_pFullFrameFrameBufferTexture[kMaxFullFrameCopies];
CTextureReference s_pWaterReflectionTexture;
CTextureReference s_pWaterRefractionTexture;
CTextureReference s_pQuarterSizedFB0;
CTextureReference s_pQuarterSizedFB1;
} // namespace

ITexture* GetPowerOfTwoFrameBufferTexture() { return Lookup(s_pPowerOfTwoFrameBufferTexture, "_rt_PowerOfTwoFB"); }
ITexture* GetCameraTexture() { return Lookup(s_pCameraTexture, "_rt_Camera"); }

ITexture* GetFullFrameFrameBufferTexture(int index)
{
	// Only a few copies exist; an index past them finds nothing.
	if (index < 0 || index >= kMaxFullFrameCopies)
		return nullptr;
	char name[256];
	if (index == 0)
		std::snprintf(name, sizeof(name), "_rt_FullFrameFB");
	else
		std::snprintf(name, sizeof(name), "_rt_FullFrameFB%d", index);
	return Lookup(s_pFullFrameFrameBufferTexture[index], name);
}

ITexture* GetWaterReflectionTexture() { return Lookup(s_pWaterReflectionTexture, "_rt_WaterReflection"); }
ITexture* GetWaterRefractionTexture() { return Lookup(s_pWaterRefractionTexture, "_rt_WaterRefraction"); }
ITexture* GetSmallBufferHDR0() { return Lookup(s_pQuarterSizedFB0, "_rt_SmallHDR0"); }
ITexture* GetSmallBufferHDR1() { return Lookup(s_pQuarterSizedFB1, "_rt_SmallHDR1"); }

void UpdateRefractTexture()
{
	if (!materials)
		return;
	// What was queued so far is drawn first, so that the copy holds it.
	materials->Flush();
	const ConVar* update = cvar ? cvar->FindVar("r_updaterefracttexture") : nullptr;
	if (update && !update->GetInt())
		return;
	ITexture* copy = GetPowerOfTwoFrameBufferTexture();
	materials->CopyRenderTargetToTexture(copy);
	materials->SetFrameBufferCopyTexture(copy, 0);
}

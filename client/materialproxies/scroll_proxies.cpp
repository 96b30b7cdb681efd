// Materials that animate by themselves: a scrolling texture, the client's
// time, a texture frame an entity picks, a lamp's beam and halo that fade with
// the viewing angle, and a shield that follows its entity's alpha.
#include <cmath>
#include <new>

#include "brodel1/keyvalues/keyvalues.h"
#include "client/entry/c_baseentity.h"
#include "client/materialproxies/proxybase.h"
#include "client/view/viewrender_state.h"

namespace
{
// The variable a key names, looked up quietly; null when the key is absent.
IMaterialVar* NamedVar(IMaterial* material, KeyValues* keys, const char* key)
{
	KeyValues* found = keys ? keys->FindKey(key) : nullptr;
	return found ? ProxyFindVar(material, found->GetString(), false) : nullptr;
}

class CTextureScrollMaterialProxy final : public IMaterialProxy
{
public:
	bool Init(IMaterial* material, KeyValues* keys) override
	{
		m_scroll = NamedVar(material, keys, "textureScrollVar");
		if (!m_scroll)
			return false;
		// A rate or angle naming a missing variable does not fail; it reads what the lookup handed back.
		m_rate.Init(material, keys, "textureScrollRate", 1.0f);
		m_angle.Init(material, keys, "textureScrollAngle", 0.0f);
		return true;
	}
	void OnBind(void*) override
	{
		if (!m_scroll)
			return;
		float s = 0.0f, t = 0.0f;
		ScrollOffsets(m_rate.GetFloat(), m_angle.GetFloat(), ProxyCurrentTime(), s, t);
		ProxyWriteScroll(m_scroll, s, t);
	}
	void Release() override { delete this; }

private:
	IMaterialVar* m_scroll = nullptr;
	CProxyInput m_rate, m_angle;
};

class CTimeMaterialProxy final : public CResultProxy
{
public:
	void OnBind(void*) override { SetFloatResult(ProxyCurrentTime()); }
};

class CBaseToggleTextureProxy final : public IMaterialProxy
{
public:
	bool Init(IMaterial* material, KeyValues* keys) override
	{
		m_texture = NamedVar(material, keys, "toggleTextureVar");
		m_frame = NamedVar(material, keys, "toggleTextureFrameNumVar");
		m_wrap = keys->GetInt("toggleShouldWrap", 1) != 0;
		return m_texture && m_frame;
	}
	void OnBind(void* bindArg) override
	{
		if (!bindArg || m_texture->GetType() != MATERIAL_VAR_TYPE_TEXTURE)
			return;
		C_BaseEntity* entity = BindArgToEntity(bindArg);
		const ITexture* texture = m_texture->GetTexture();
		const int frames = texture ? texture->AnimationFrameCount() : 0;
		if (!entity || frames <= 0)
			return;
		const int index = entity->GetTextureFrameIndex();
		int frame = index % frames;
		if (!m_wrap && index > frames)
			frame = frames;
		m_frame->SetInt(frame);
	}
	void Release() override { delete this; }

private:
	IMaterialVar* m_texture = nullptr;
	IMaterialVar* m_frame = nullptr;
	bool m_wrap = true;
};

// How steeply the view being drawn looks at the lamp: |z| of the direction from its eye.
class CLampProxy : public CEntityMaterialProxy
{
public:
	bool Init(IMaterial* material, KeyValues*) override
	{
		bool found = false;
		m_alpha = ProxyFindVar(material, "$alpha", true, &found);
		return found;
	}
	void OnBindEntity(C_BaseEntity* entity) override
	{
		Vector d = entity->GetAbsOrigin() - CurrentViewOrigin();
		NormalizeVector(d);
		m_alpha->SetFloat(Alpha(std::fabs(d.z)));
	}

protected:
	virtual float Alpha(float z) const = 0;
	IMaterialVar* m_alpha = nullptr;
};

// Opaque from the side, fading when seen along the vertical.
class CLampBeamProxy final : public CLampProxy
{
	float Alpha(float z) const override { return 1.0f - z; }
};

// Only seen from well above or below.
class CLampHaloProxy final : public CLampProxy
{
	float Alpha(float z) const override { return z < 0.25f ? 0.0f : std::fmin((z - 0.25f) * 1.35f, 1.0f); }
};

class CShieldProxy final : public CEntityMaterialProxy
{
public:
	bool Init(IMaterial* material, KeyValues* keys) override
	{
		m_translucency = ProxyFindVar(material, "$translucency", false);
		m_scroll = NamedVar(material, keys, "textureScrollVar");
		m_rate = keys->GetFloat("textureScrollRate", 1.0f);
		m_angle = keys->GetFloat("textureScrollAngle", 0.0f);
		return m_translucency && m_scroll;
	}
	void OnBindEntity(C_BaseEntity* entity) override
	{
		m_translucency->SetFloat(static_cast<float>(entity->GetRenderColor().a));
		// The sine term comes first here, unlike a texture scroll.
		const float time = ProxyCurrentTime();
		const float values[3] = {ScrollWrap(ScrollSine(m_angle) * m_rate * time),
								 ScrollWrap(ScrollCosine(m_angle) * m_rate * time), 0.0f};
		m_scroll->SetVector(values, 3);
	}

private:
	IMaterialVar* m_translucency = nullptr;
	IMaterialVar* m_scroll = nullptr;
	float m_rate = 1.0f;
	float m_angle = 0.0f;
};
} // namespace

QV_MATERIAL_PROXY(CTextureScrollMaterialProxy, "TextureScroll");
QV_MATERIAL_PROXY(CTimeMaterialProxy, "CurrentTime");
QV_MATERIAL_PROXY(CBaseToggleTextureProxy, "ToggleTexture");
QV_MATERIAL_PROXY(CLampBeamProxy, "lampbeam");
QV_MATERIAL_PROXY(CLampHaloProxy, "lamphalo");
QV_MATERIAL_PROXY(CShieldProxy, "Shield");

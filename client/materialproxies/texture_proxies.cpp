// Proxies bound to the entity a material is drawn on: its alpha, a texture
// animated in time, and a conveyor belt's scrolling texture.
#include <cmath>
#include <new>

#include "brodel1/keyvalues/keyvalues.h"
#include "client/entry/dt_recv.h"
#include "client/entry/engine_interfaces.h"
#include "client/materialproxies/c_func_conveyor.h"
#include "client/materialproxies/proxybase.h"
#include "platform/engine/engine_client.h"
#include "platform/engine/iclientnetworkable.h"

EXTERN_RECV_TABLE(DT_BaseEntity);

QV_CLIENT_CLASS_IMPL(C_FuncConveyor, DT_FuncConveyor, CFuncConveyor);
RECV_TABLE_BEGIN(C_FuncConveyor, DT_FuncConveyor)
RecvPropDataTable("baseclass", 0, 0, &REFERENCE_RECV_TABLE(DT_BaseEntity)),
	RecvPropFloat(RECV_MEMBER(m_flConveyorSpeed)),
RECV_TABLE_END()

QV_CLIENT_CLASS_IMPL(C_MaterialModifyControl, DT_MaterialModifyControl, CMaterialModifyControl);
RECV_TABLE_BEGIN(C_MaterialModifyControl, DT_MaterialModifyControl)
RecvPropDataTable("baseclass", 0, 0, &REFERENCE_RECV_TABLE(DT_BaseEntity)),
	RecvPropString(RECV_MEMBER(m_szMaterialName), C_MaterialModifyControl::kTextLength),
	RecvPropString(RECV_MEMBER(m_szMaterialVar), C_MaterialModifyControl::kTextLength),
	RecvPropString(RECV_MEMBER(m_szMaterialVarValue), C_MaterialModifyControl::kTextLength),
RECV_TABLE_END()

void C_MaterialModifyControl::OnDataChanged(DataUpdateKind updateType)
{
	C_BaseEntity::OnDataChanged(updateType);
	// Later changes of the name are not followed.
	if (updateType == UPDATE_KIND_CREATED && materials)
	{
		m_szMaterialName[kTextLength - 1] = '\0';
		IMaterial* material = materials->LookupMaterial(m_szMaterialName, TEXTURE_GROUP_OTHER, true);
		m_pMaterial = material && !material->IsMissingMaterial() ? material : nullptr;
	}
}

namespace
{
IMaterialVar* RequiredVar(IMaterial* material, KeyValues* keys, const char* key)
{
	KeyValues* found = keys ? keys->FindKey(key) : nullptr;
	return found ? ProxyFindVar(material, found->GetString(), false) : nullptr;
}

class CAlphaMaterialProxy final : public CEntityMaterialProxy
{
public:
	bool Init(IMaterial* material, KeyValues*) override
	{
		m_alpha = ProxyFindVar(material, "$alpha", false);
		return m_alpha != nullptr;
	}
	// The alpha byte as it is, 0 to 255.
	void OnBindEntity(C_BaseEntity* entity) override
	{
		m_alpha->SetFloat(static_cast<float>(entity->GetRenderColor().a));
	}

private:
	IMaterialVar* m_alpha = nullptr;
};

// A texture's frame follows time from a start; without wrapping it stops on
// its last frame and reports the wrap the first time the end is passed.
class CBaseAnimatedTextureProxy : public IMaterialProxy
{
public:
	bool Init(IMaterial* material, KeyValues* keys) override
	{
		m_texture = RequiredVar(material, keys, "animatedTextureVar");
		m_frame = RequiredVar(material, keys, "animatedTextureFrameNumVar");
		if (!m_texture || !m_frame)
			return false;
		m_flFrameRate = keys->GetFloat("animatedTextureFrameRate", 15.0f);
		m_bWrapAnimation = keys->GetInt("animationNoWrap", 0) == 0;
		return true;
	}
	void OnBind(void* bindArg) override
	{
		if (!m_texture || !m_frame || m_texture->GetType() != MATERIAL_VAR_TYPE_TEXTURE)
			return;
		const ITexture* texture = m_texture->GetTexture();
		const int frames = texture ? texture->AnimationFrameCount() : 0;
		if (frames <= 0)
			return;
		const float frameTime = g_engineGlobals ? g_engineGlobals->frametime : 0.0f;
		float elapsed = ProxyCurrentTime() - GetAnimationStartTime(bindArg);
		elapsed = elapsed < 0.0f ? 0.0f : elapsed;
		float previous = elapsed - frameTime;
		previous = previous < 0.0f ? 0.0f : previous;
		const int frame = FrameOf(m_flFrameRate * elapsed, frames);
		const int previousFrame = FrameOf(m_flFrameRate * previous, frames);
		if (previousFrame <= frame)
		{
			m_frame->SetInt(frame);
			return;
		}
		if (m_bWrapAnimation)
		{
			AnimationWrapped(bindArg);
			m_frame->SetInt(frame);
			return;
		}
		if (m_flFrameRate * previous < static_cast<float>(frames))
			AnimationWrapped(bindArg);
		m_frame->SetInt(frames - 1);
	}
	void Release() override { delete this; }
	// Drops both variable references; the proxy binds nothing after.
	void ForgetVariables()
	{
		m_texture = nullptr;
		m_frame = nullptr;
	}
	virtual float GetAnimationStartTime(void* bindArg) = 0;
	virtual void AnimationWrapped(void* bindArg) = 0;

	float m_flFrameRate = 15.0f;
	bool m_bWrapAnimation = true;

private:
	// Far beyond any frame count the product is no longer a usable index.
	static int FrameOf(float position, int frames)
	{
		const double whole = std::trunc(static_cast<double>(position));
		if (!std::isfinite(whole))
			return 0;
		const double frame = std::fmod(whole, static_cast<double>(frames));
		return static_cast<int>(frame < 0.0 ? frame + frames : frame);
	}
	IMaterialVar* m_texture = nullptr;
	IMaterialVar* m_frame = nullptr;
};

class CAnimatedTextureProxy final : public CBaseAnimatedTextureProxy
{
public:
	float GetAnimationStartTime(void*) override { return 0.0f; }
	void AnimationWrapped(void*) override {}
};

// Starts the animation at the bound entity's own start time and tells it of wraps.
class CAnimatedEntityTextureProxy final : public CBaseAnimatedTextureProxy
{
public:
	float GetAnimationStartTime(void* bindArg) override
	{
		C_BaseEntity* entity = BindArgToEntity(bindArg);
		return entity ? entity->GetTextureAnimationStartTime() : 0.0f;
	}
	void AnimationWrapped(void* bindArg) override
	{
		if (C_BaseEntity* entity = BindArgToEntity(bindArg))
			entity->TextureAnimationWrapped();
	}
};

// Keeps the start time of the last entity bound with it.
class CAnimatedOffsetTextureProxy final : public CBaseAnimatedTextureProxy
{
public:
	void OnBind(void* bindArg) override
	{
		if (C_BaseEntity* entity = BindArgToEntity(bindArg))
			m_flFrameOffset = entity->GetTextureAnimationStartTime();
		CBaseAnimatedTextureProxy::OnBind(bindArg);
	}
	float GetAnimationStartTime(void*) override { return m_flFrameOffset; }
	void AnimationWrapped(void*) override {}

	float m_flFrameOffset = 0.0f;
};

// Never binds: the camouflage it once drew is gone.
class CCamoMaterialProxy final : public CEntityMaterialProxy
{
public:
	bool Init(IMaterial*, KeyValues*) override { return false; }
	void OnBindEntity(C_BaseEntity*) override {}
};

class CConveyorMaterialProxy final : public IMaterialProxy
{
public:
	bool Init(IMaterial* material, KeyValues* keys) override
	{
		m_scroll = RequiredVar(material, keys, "textureScrollVar");
		return m_scroll != nullptr;
	}
	void OnBind(void* bindArg) override
	{
		auto* conveyor = dynamic_cast<C_FuncConveyor*>(BindArgToEntity(bindArg));
		if (!conveyor || !m_scroll)
			return;
		// A belt running forwards moves its texture back along s.
		const float speed = conveyor->GetConveyorSpeed();
		float s = 0.0f, t = 0.0f;
		ScrollOffsets(std::fabs(speed) / 128.0f, speed >= 0.0f ? 180.0f : 0.0f, ProxyCurrentTime(), s, t);
		ProxyWriteScroll(m_scroll, s, t);
	}
	void Release() override { delete this; }

private:
	IMaterialVar* m_scroll = nullptr;
};
// Sets the variable its parent entity's controls name to the text they carry,
// parsed again at every bind.
class CMaterialModifyProxy final : public CEntityMaterialProxy
{
public:
	bool Init(IMaterial* material, KeyValues*) override
	{
		m_material = material;
		return true;
	}
	void OnBindEntity(C_BaseEntity* entity) override
	{
		for (C_BaseEntity* child = entity->FirstMoveChild(); child; child = child->NextMovePeer())
		{
			auto* control = dynamic_cast<C_MaterialModifyControl*>(child);
			if (!control || control->m_pMaterial != m_material)
				continue;
			control->m_szMaterialVar[C_MaterialModifyControl::kTextLength - 1] = '\0';
			control->m_szMaterialVarValue[C_MaterialModifyControl::kTextLength - 1] = '\0';
			IMaterialVar* var = ProxyFindVar(m_material, control->m_szMaterialVar, false);
			if (var && control->m_szMaterialVarValue[0])
				var->SetString(control->m_szMaterialVarValue);
		}
	}

private:
	IMaterial* m_material = nullptr;
};
} // namespace

QV_MATERIAL_PROXY(CMaterialModifyProxy, "MaterialModify");
QV_MATERIAL_PROXY(CAlphaMaterialProxy, "Alpha");
QV_MATERIAL_PROXY(CAnimatedTextureProxy, "AnimatedTexture");
QV_MATERIAL_PROXY(CAnimatedEntityTextureProxy, "AnimatedEntityTexture");
QV_MATERIAL_PROXY(CAnimatedOffsetTextureProxy, "AnimatedOffsetTexture");
QV_MATERIAL_PROXY(CCamoMaterialProxy, "Camo");
QV_MATERIAL_PROXY(CConveyorMaterialProxy, "ConveyorScroll");

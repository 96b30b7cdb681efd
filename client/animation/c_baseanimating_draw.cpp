// Handing animated models to the engine's model renderer.
#include "brodel1/convar/convar.h"
#include "brodel1/studio/studio.h"
#include "client/animation/c_baseanimating.h"
#include "client/entry/engine_interfaces.h"
#include "platform/brodel0/dbg.h"
#include "platform/brodel0/profile.h"
#include "platform/engine/iclientrender.h"
#include "platform/engine/iengine_cache.h"
#include "platform/engine/modelinfo.h"

ConVar r_drawothermodels("r_drawothermodels", "1", 0x4000, "0=Off, 1=Normal, 2=Wireframe");

namespace
{
constexpr int kStudioModelType = 3;

// The entity this one follows, when it can be drawn as something to follow.
C_BaseEntity* FollowedForDrawing(C_BaseAnimating& follower)
{
	C_BaseEntity* followed = follower.GetFollowedEntity();
	if (!followed)
		return nullptr;
	const model_t* model = followed->GetModel();
	if (!model)
	{
		Warning("mod_studio: MOVETYPE_FOLLOW with no model.\n");
		return nullptr;
	}
	const int type = modelinfo ? modelinfo->GetModelType(model) : 0;
	if (type != kStudioModelType)
	{
		Warning("Attached %s (mod_studio) to %s (%d)\n", follower.GetModelName(), followed->GetModelName(), type);
		return nullptr;
	}
	return followed;
}
} // namespace

int C_BaseAnimating::DrawModel(int flags)
{
	QV_PROFILE_BUDGET("C_BaseAnimating::DrawModel", "Other Model Rendering");
	FireAnimationEvents();
	if (!WasInterpolatedThisFrame())
		return 0;
	int drawn = 0;
	if (r_drawothermodels.GetInt() != 0)
	{
		CEngineCacheScope cache(engineCache);
		CreateModelInstance();
		if (IsFollowingEntity())
		{
			C_BaseEntity* followed = FollowedForDrawing(*this);
			if (followed && followed->DrawModel(0))
				drawn = InternalDrawModel(1);
		}
		else
			drawn = InternalDrawModel(flags);
	}
	DrawDebugBoxes();
	return drawn;
}

int C_BaseAnimating::InternalDrawModel(int flags)
{
	QV_PROFILE_BUDGET("C_BaseAnimating::InternalDrawModel", "Unaccounted");
	const model_t* model = GetModel();
	if (!model)
		return 0;
	if (!modelinfo || modelinfo->GetModelType(model) != kStudioModelType)
		return C_BaseEntity::DrawModel(flags);
	if (!GetModelPtr() || !modelrender)
		return 0;
	ModelRenderInfo_t info;
	info.flags = flags;
	info.renderable = this;
	info.entityIndex = entindex();
	info.model = model;
	info.origin = &GetRenderOrigin();
	info.angles = &GetRenderAngles();
	info.skin = m_nSkin;
	info.body = m_nBody;
	info.hitboxSet = m_nHitboxSet;
	info.instance = m_hModelInstance;
	// Stand-in: waits for C_InfoLightingRelative.
	return modelrender->DrawModel(info);
}

ShadowType_t C_BaseAnimating::GetShadowCastType()
{
	const StudioHdr* header = GetModel() ? GetModelPtr() : nullptr;
	if (!header || IsEffectActive(EFFECTF_NODRAW | EFFECTF_NOSHADOW))
		return SHADOW_CAST_NONE;
	// Stand-in: waits for C_ClientRagdoll.
	if (StudioHeader_SequenceCount(header) == 0)
		return SHADOW_CAST_RENDER_TO_TEXTURE;
	if (StudioHeader_PoseParameterCount(header) == 0 && StudioHeader_BoneControllerCount(header) == 0 &&
		StudioHeader_IKChainCount(header) == 0)
		return SHADOW_CAST_RENDER_TO_TEXTURE;
	return SHADOW_CAST_RENDER_TO_TEXTURE_DYNAMIC;
}

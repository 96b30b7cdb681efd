// Handing animated models to the engine's model renderer.
#include <algorithm>

#include "brodel1/convar/convar.h"
#include "brodel1/studio/studio.h"
#include "client/animation/c_baseanimating.h"
#include "client/animation/c_info_lighting_relative.h"
#include "client/physics/ragdoll.h"
#include "client/entry/engine_interfaces.h"
#include "platform/brodel0/dbg.h"
#include "platform/brodel0/profile.h"
#include "platform/engine/iclientrender.h"
#include "platform/engine/iengine_cache.h"
#include "platform/engine/engine_client.h"
#include "platform/engine/modelinfo.h"
#include "platform/engine/physics_engine.h"
#include "shared/animation/studio_queries.h"

// Turns an animated entity's state into a ModelDrawInfo and hands it to the engine's model
// renderer. DrawModel fires animation events, applies the early exits and settles whether a
// follower draws; InternalDrawModel then fills the info, makes the call and adds the collision
// wireframe. Bounds take a separate path: AnimatedRenderBounds answers from a memo kept on the
// entity, which RefreshRenderBox refills when its key no longer matches. FollowParentRenderBounds
// reads the sequence box from that memo, so the memo must be current before it runs.
ConVar r_drawothermodels("r_drawothermodels", "1", 0x4000);
extern ConVar vcollide_wireframe;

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
	// Without modelinfo the type falls to 0, which fails the check below, so the follower is
	// refused with a warning.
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
	// Events come before both early exits, so they fire even when the entity was not interpolated
	// this frame or r_drawothermodels is 0.
	FireAnimationEvents();
	if (!WasInterpolatedThisFrame())
		return 0;
	int drawn = 0;
	if (r_drawothermodels.GetInt() != 0)
	{
		CEngineCacheScope cache(engineCache);
		// Must precede InternalDrawModel, which copies m_hModelInstance into the draw info.
		CreateModelInstance();
		if (IsFollowingEntity())
		{
			C_BaseEntity* followed = FollowedForDrawing(*this);
			// The caller's flags stop here: the followed entity is asked with 0 and the follower
			// draws with 1. If the followed entity answers 0, the follower is not drawn either.
			if (followed && followed->DrawModel(0))
				drawn = InternalDrawModel(1);
		}
		else
			drawn = InternalDrawModel(flags);
	}
	DrawDebugBoxes();
	return drawn;
}

void C_BaseAnimating::FillStudioRenderInfo(ModelDrawInfo& info, int flags)
{
	info.flags = flags;
	info.renderable = this;
	info.entityIndex = entindex();
	info.model = GetModel();
	// Origin and angles are passed by address, so the info is good only while the referenced
	// values live.
	info.origin = &GetRenderOrigin();
	info.angles = &GetRenderAngles();
	info.skin = m_nSkin;
	info.body = m_nBody;
	info.hitboxSet = m_nHitboxSet;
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
	ModelDrawInfo info;
	FillStudioRenderInfo(info, flags);
	info.instance = m_hModelInstance;
	info.renderGroup = ChooseRenderGroup();
	// Declared outside the if because info keeps its address until DrawModel has run.
	Matrix3x4 lightingOffset;
	// The cast gives null for an empty result as well as for an entity of another class;
	// lightingOffset is then left untouched.
	if (auto* lighting = dynamic_cast<C_InfoLightingRelative*>(ClientEntityFromHandle(m_hLightingOrigin)))
	{
		lighting->GetLightingOriginTransform(lightingOffset);
		info.lightingOffset = &lightingOffset;
	}
	const int drawn = modelrender->DrawModel(info);
	// A shown ragdoll shows its own pieces; a model of one solid shows that one.
	if (IsRagdoll())
	{
		if (CollisionWireframeWanted())
			m_pRagdoll->DrawCollisionWireframe();
	}
	else
		DrawCollisionWireframe();
	return drawn;
}

void C_BaseAnimating::DrawCollisionWireframe()
{
	if (vcollide_wireframe.GetInt() == 0 || !engine || !modelinfo)
		return;
	// Only a model of one solid: the pieces of a many-solid model are shown by its ragdoll.
	PhysModelCollide_t* collide = modelinfo->GetVCollide(GetModelIndex());
	if (!collide || collide->solidCount != 1)
		return;
	static const uint8_t kColour[4] = {0, 255, 255, 0};
	engine->DebugDrawPhysCollide(collide->solids[0], nullptr, EntityToWorldTransform(), kColour);
}

void C_BaseAnimating::GetRenderBounds(Vector& mins, Vector& maxs) { AnimatedRenderBounds(mins, maxs); }

const StudioHdr* C_BaseAnimating::AnimatedRenderBounds(Vector& mins, Vector& maxs)
{
	if (IsRagdoll())
	{
		// A ragdoll's box comes from its physics pieces and skips the memo; callers get a null
		// header with it.
		m_pRagdoll->GetLocalBounds(mins, maxs);
		return nullptr;
	}
	const model_t* model = GetModel();
	if (!model || !modelinfo)
	{
		mins = maxs = Vector();
		return nullptr;
	}
	const StudioHdr* header = GetModelPtr();
	// With no globals the frame is -1, which forces a refresh on every call instead of trusting an
	// undatable memo.
	const int frame = g_engineGlobals ? g_engineGlobals->framecount : -1;
	const RenderBoxMemo& memo = m_RenderBoxMemo;
	if (frame < 0 || memo.frame != frame || memo.info != modelinfo || memo.model != model || memo.header != header ||
		memo.sequence != GetSequence())
		RefreshRenderBox(model, header, frame);
	mins = memo.mins;
	maxs = memo.maxs;
	constexpr uint16_t kShadowBounds = 0x1;
	constexpr int kParentBoundsEffects = EFFECTF_BONEMERGE | 0x80;
	if ((m_nClientFlags & kShadowBounds) || !IsEffectActive(kParentBoundsEffects))
		return header;
	FollowParentRenderBounds(mins, maxs);
	return header;
}

[[gnu::noinline]] void C_BaseAnimating::RefreshRenderBox(const model_t* model, const StudioHdr* header, int frame)
{
	RenderBoxMemo& memo = m_RenderBoxMemo;
	// Cleared first so that a model without a header leaves a zero sequence box, not the previous
	// model's.
	memo.seqMins = memo.seqMaxs = Vector();
	modelinfo->GetModelRenderBounds(model, memo.mins, memo.maxs);
	if (header && StudioHdr_ExtractBbox(header, GetSequence(), memo.seqMins, memo.seqMaxs))
	{
		for (int i = 0; i < 3; ++i)
		{
			// The result is the union of both boxes: a model spanning -10 to 10 with a sequence
			// spanning -4 to 25 gives -10 to 25.
			memo.mins[i] = std::min(memo.mins[i], memo.seqMins[i]);
			memo.maxs[i] = std::max(memo.maxs[i], memo.seqMaxs[i]);
		}
	}
	memo.frame = frame;
	memo.info = modelinfo;
	memo.model = model;
	memo.header = header;
	memo.sequence = GetSequence();
}

[[gnu::noinline]] void C_BaseAnimating::FollowParentRenderBounds(Vector& mins, Vector& maxs)
{
	C_BaseEntity* parent = GetMoveParent();
	if (!parent)
		return;
	// A follower is drawn where its parent is: it takes the parent's box, around the parent's centre.
	parent->GetRenderBounds(mins, maxs);
	Vector parentMins, parentMaxs;
	parent->WorldSpaceAABB(&parentMins, &parentMaxs);
	// For example, a parent at 100 with a world box from 90 to 130 has its centre at 110, so the
	// offset is -10 and a local box of -10 to 30 becomes -20 to 20.
	const Vector offset = parent->GetRenderOrigin() - (parentMins + parentMaxs) * 0.5f;
	mins += offset;
	maxs += offset;
	// The follower's own say over that box, given its sequence's box.
	NearestPointOnLine(mins, maxs, m_RenderBoxMemo.seqMins, m_RenderBoxMemo.seqMaxs);
}

ShadowKind C_BaseAnimating::GetShadowCastType()
{
	const StudioHdr* header = GetModel() ? GetModelPtr() : nullptr;
	if (!header || IsEffectActive(EFFECTF_NODRAW | EFFECTF_NOSHADOW))
		return SHADOW_CAST_NONE;
	if (IsRagdoll() || StudioHeader_SequenceCount(header) == 0)
		return SHADOW_CAST_RENDER_TO_TEXTURE;
	// Having sequences is not enough for the dynamic kind: at least one pose parameter, bone
	// controller or IK chain is needed too.
	if (StudioHeader_PoseParameterCount(header) == 0 && StudioHeader_BoneControllerCount(header) == 0 &&
		StudioHeader_IKChainCount(header) == 0)
		return SHADOW_CAST_RENDER_TO_TEXTURE;
	return SHADOW_CAST_RENDER_TO_TEXTURE_DYNAMIC;
}

// What every client entity answers as a renderable: whether and how it is
// drawn, its blend, bounds and shadow, its light effects and decals.
#include <cmath>
#include <cstdint>

#include "brodel1/convar/convar.h"
#include "brodel1/math/collision.h"
#include "client/entry/c_baseentity.h"
#include "client/entry/client_util.h"
#include "client/entry/engine_interfaces.h"
#include "client/view/clientleafsystem.h"
#include "client/view/clientshadowmgr.h"
#include "client/view/viewrender_state.h"
#include "platform/brodel0/dbg.h"
#include "platform/brodel0/profile.h"
#include "platform/engine/debug_overlay.h"
#include "platform/engine/enginetrace.h"
#include "platform/engine/engine_client.h"
#include "platform/engine/iclientrender.h"
#include "platform/engine/modelinfo.h"
#include "platform/engine/random.h"
#include "shared/physics/contents.h"

// Answers what a renderer asks of a client entity: is it transparent, how large is it, how
// strongly is it blended, does it cast a shadow. ComputeFxBlend is the hub: it turns render
// effect, stored alpha and fade into m_nFxBlend, then passes the resulting render group to the
// leaf system and the matching falloff to the shadow. Drawing and decals first sort the model by
// kind, since brush and studio models take different paths. The shadow and the model instance are
// held as handles, made on demand and reset to their "none" value once given up, so the making and
// releasing methods can be called repeatedly.
ConVar r_drawmodeldecals("r_drawmodeldecals", "1", 0, "Draw the decals on studio models.");
ConVar r_drawrenderboxes("r_drawrenderboxes", "0", 0x4000, "Show the render box of every drawn entity.");

namespace
{
enum
{
	kBrushModel = 1,
	kSpriteModel = 2,
	kStudioModel = 3,
};
// The client flag set while the shadow asks for the render bounds.
constexpr uint16_t kClientFlagShadowBounds = 0x1;
// Every nonzero mode counts as transparent in IsTransparent. Modes 6 and 10 also steer
// ChooseRenderGroup.
constexpr int kRenderModeNormal = 0;
constexpr int kRenderModeOther = 6;
constexpr int kRenderModeNone = 10;

// Gives 0 without a model or without modelinfo. As 0 matches none of the kinds above, a caller
// that has found a kind may use modelinfo with no test of its own.
int ModelType(const model_t* model) { return model && modelinfo ? modelinfo->GetModelType(model) : 0; }

// A wave of the render effects that pulse: the alpha while it is not below zero, else nothing.
int Flicker(float wave, int alpha) { return static_cast<int>(wave) >= 0 ? alpha : 0; }
} // namespace

// --- the renderable ---------------------------------------------------------------------

bool C_BaseEntity::IsTransparent()
{
	const bool translucent = m_pRenderModel && modelinfo && modelinfo->IsTranslucent(m_pRenderModel);
	// The mode alone is enough: an opaque model at full alpha is still transparent here once its
	// mode is not 0.
	return translucent || m_nRenderMode != kRenderModeNormal;
}

void C_BaseEntity::GetColorModulation(float* color) const
{
	color[0] = m_clrRender.r / 255.0f;
	color[1] = m_clrRender.g / 255.0f;
	color[2] = m_clrRender.b / 255.0f;
}

void C_BaseEntity::GetRenderBounds(Vector& mins, Vector& maxs)
{
	const int type = ModelType(m_pRenderModel);
	if (type == kBrushModel || type == kStudioModel)
	{
		modelinfo->GetModelRenderBounds(m_pRenderModel, mins, maxs);
		return;
	}
	// Anything else is drawn over its collision box, turned into the render angles' frame.
	mins = m_Collision.OBBMins();
	maxs = m_Collision.OBBMaxs();
	const QAngle& collisionAngles = m_Collision.GetCollisionAngles();
	if (collisionAngles == GetRenderAngles())
		return;
	// A box without size has nothing to turn, so both corners become its midpoint.
	if (m_Collision.BoundingRadius() == 0.0f)
	{
		mins = maxs = (mins + maxs) * 0.5f;
		return;
	}
	// The corners are copied because mins and maxs are also where the turned box is written.
	const Vector boxMins = mins, boxMaxs = maxs;
	RotateBoundingBox(EntityToWorldTransform(), boxMins, boxMaxs, mins, maxs);
}

void C_BaseEntity::GetShadowRenderBounds(Vector& mins, Vector& maxs, ShadowKind)
{
	// The flag is up only while GetRenderBounds runs, so code reached from there can tell a
	// shadow's question from any other.
	m_nClientFlags |= kClientFlagShadowBounds;
	GetRenderBounds(mins, maxs);
	m_nClientFlags &= ~kClientFlagShadowBounds;
}

bool C_BaseEntity::ShouldReceiveProjectedTextures(int flags)
{
	if (IsEffectActive(EFFECTF_NODRAW))
		return false;
	constexpr int kFlashlight = 0x1;
	// Decided before the no-receive-shadow effect is looked at, so that effect does not keep a
	// flashlight off. Only a blended entity with alpha 0 is refused.
	if (flags & kFlashlight)
		return m_nRenderMode == kRenderModeNormal || m_clrRender.a != 0;
	if (IsEffectActive(EFFECTF_NORECEIVESHADOW))
		return false;
	return ModelType(m_pRenderModel) != kStudioModel;
}

bool C_BaseEntity::GetShadowCastDistance(float* distance, ShadowKind) const
{
	// Zero means no distance of its own; *distance is then left as the caller had it.
	if (m_flShadowCastDistance == 0.0f)
		return false;
	*distance = m_flShadowCastDistance;
	return true;
}

C_BaseEntity* C_BaseEntity::GetShadowParentEntity() const { return ClientEntityFromHandle(m_hShadowParent); }

void C_BaseEntity::SetShadowParent(C_BaseEntity* parent)
{
	// A null parent stores a default handle, which clears the link.
	m_hShadowParent = parent ? parent->GetRefEHandle() : CHandleBase();
}

bool C_BaseEntity::QueryShadowDirection(Vector* direction, ShadowKind type)
{
	C_BaseEntity* parent = GetShadowParentEntity();
	// A chain that leads back here would never answer.
	if (!parent || parent == this)
		return false;
	// Each entity hands the question one parent up. Where the chain ends, this version answers
	// false and leaves direction unwritten.
	return parent->QueryShadowDirection(direction, type);
}

int C_BaseEntity::DrawModel(int flags)
{
	// Leaving here also skips the debug boxes, unlike the model kinds below that only warn.
	if (!WasInterpolatedThisFrame() || !m_pRenderModel)
		return 0;
	int drawn = 0;
	switch (ModelType(m_pRenderModel))
	{
	case kBrushModel:
		// The top bit of flags says whether this is the translucent pass.
		drawn = DrawBrushModel((static_cast<unsigned>(flags) & 0x80000000u) != 0);
		break;
	case kSpriteModel:
		Warning("ERROR:  Sprite model's not supported any more except in legacy temp ents\n");
		break;
	case kStudioModel:
	{
		ClientClass* clientClass = GetClientClass();
		Warning("ERROR:  Can't draw studio model %s because %s is not derived from C_BaseAnimating\n",
				modelinfo->GetModelName(m_pRenderModel), clientClass ? clientClass->GetName() : "unknown");
		break;
	}
	default:
		break;
	}
	DrawDebugBoxes();
	return drawn;
}

// --- blend and render group ---------------------------------------------------------------

void C_BaseEntity::ComputeFxBlend()
{
	// Without the globals the waves stand still at time 0, while effects 5 to 8 still move on, as
	// they step once per call.
	const float t = g_engineGlobals ? g_engineGlobals->curtime : 0.0f;
	// Shifts the waves by entity index so that neighbours do not pulse together: 363 radians is 57
	// full turns and about 4.86 radians more.
	const float phase = m_nEntityIndex * 363.0f;
	int a = m_clrRender.a;
	int blend = 0;
	switch (m_nRenderFX)
	{
	case 1:
		// The swing may leave the byte range, such as 250 + 16 = 266; the clamp after the switch
		// brings it back to 255.
		blend = a + static_cast<int>(16.0f * std::sin(2.0f * t + phase));
		break;
	case 2:
		// The stored alpha plays no part here: the wave alone runs between 0 and 255.
		blend = static_cast<int>(std::fabs(std::sin(3.0f * t + phase)) * 255.0f);
		break;
	case 3:
		blend = a + static_cast<int>(64.0f * std::sin(2.0f * t + phase));
		break;
	case 4:
		blend = a + static_cast<int>(64.0f * std::sin(8.0f * t + phase));
		break;
	case 5:
		// Effects 5 to 8 write the new alpha back, so the next call goes on from it. The pace
		// follows the number of calls, not the time: from 255 to 0 this takes 255 calls, the step
		// of 4 below takes 64.
		a = a > 0 ? a - 1 : 0;
		m_clrRender.a = static_cast<uint8_t>(a);
		blend = a;
		break;
	case 6:
		// Testing for more than 3 keeps the subtraction from going negative; 3 - 4 stored in a
		// byte would come back as 255.
		a = a > 3 ? a - 4 : 0;
		m_clrRender.a = static_cast<uint8_t>(a);
		blend = a;
		break;
	case 7:
		a = a < 255 ? a + 1 : 255;
		m_clrRender.a = static_cast<uint8_t>(a);
		blend = a;
		break;
	case 8:
		a = a < 252 ? a + 4 : 255;
		m_clrRender.a = static_cast<uint8_t>(a);
		blend = a;
		break;
	case 9:
		blend = Flicker(20.0f * std::sin(4.0f * t + phase), a);
		break;
	case 10:
		blend = Flicker(20.0f * std::sin(16.0f * t + phase), a);
		break;
	case 11:
		blend = Flicker(20.0f * std::sin(36.0f * t + phase), a);
		break;
	case 12:
		// Two sines of different speed make the flicker uneven. The second has no phase, so it is
		// common to all entities with this effect.
		blend = Flicker(20.0f * (std::sin(17.0f * t + phase) + std::sin(2.0f * t)), a);
		break;
	case 13:
		blend = Flicker(20.0f * (std::sin(23.0f * t + phase) + std::sin(16.0f * t)), a);
		break;
	case 15:
	case 16:
	{
		// Measured in the view being drawn: a monitor or a reflection sees it from its own eye.
		float distance = DotProduct(GetAbsOrigin() - CurrentViewOrigin(), CurrentViewForward());
		// The distance is measured along the view direction, so zero or less means beside or
		// behind the eye. Effect 15 skips this test and is shown there too.
		if (m_nRenderFX == 16 && distance <= 0.0f)
		{
			blend = 0;
			break;
		}
		if (m_nRenderFX == 15)
			distance = 1.0f;
		// Overwrites whatever alpha was stored. An entity hidden by the test above has already
		// left and keeps its own.
		m_clrRender.a = 180;
		// Full up to 100 units, then falling in a line to 0 at 500: at 300 it is (1 - 200 *
		// 0.0025) * 180 = 90. Further out it is negative, and the clamp makes it 0 after the noise
		// is added.
		blend = distance <= 100.0f ? 180 : static_cast<int>((1.0f - (distance - 100.0f) * 0.0025f) * 180.0f);
		blend += enginerandom ? enginerandom->RandomInt(-32, 31) : 0;
		break;
	}
	case 24:
		blend = static_cast<int>(std::fabs(std::sin(12.0f * t + phase)) * 255.0f);
		break;
	default:
		blend = m_nRenderMode != kRenderModeNormal ? a : 255;
		break;
	}
	blend = blend < 0 ? 0 : (blend > 255 ? 255 : blend);
	const int fade = GetFadeAlpha();
	if (fade != 255)
	{
		// Scales one byte by the other and rounds to the nearest: fade 128 on blend 128 gives 64.
		blend = static_cast<int>((fade / 255.0f) * (blend / 255.0f) * 255.0f + 0.5f);
		blend = blend < 0 ? 0 : (blend > 255 ? 255 : blend);
	}
	// Must be stored before ChooseRenderGroup runs, which reads it back through GetFxBlend.
	m_nFxBlend = blend;
	if (IsInLeafSystem())
		if (CClientLeafSystem* leaves = ClientLeafSystem())
			leaves->ChangeRenderGroup(m_hLeafRenderable, static_cast<RenderGroup_t>(ChooseRenderGroup()));
	if (m_hShadow != SHADOW_HANDLE_INVALID)
		ClientShadowMgr()->SetShadowFalloffBias(m_hShadow, static_cast<uint8_t>(255 - blend));
}

int C_BaseEntity::ChooseRenderGroup()
{
	if (m_nRenderMode == kRenderModeNone)
		return RENDER_GROUP_OPAQUE;
	// Must come before the translucency questions below, whose answers it may change.
	if (m_pRenderModel && modelinfo && modelinfo->ModelHasMaterialProxy(m_pRenderModel))
		modelinfo->RecomputeTranslucency(m_pRenderModel);
	const int blend = GetFxBlend();
	// An invisible entity has nothing to blend, so 0 is grouped with the fully opaque.
	if (blend == 0 || (blend == 255 && !IsTransparent()))
		return RENDER_GROUP_OPAQUE;
	// Tested before the two-pass question, so a two-pass model in this mode still lands in the
	// other group.
	if (m_nRenderMode == kRenderModeOther)
		return RENDER_GROUP_OTHER;
	if (m_pRenderModel && modelinfo && modelinfo->IsTranslucentTwoPass(m_pRenderModel))
		return RENDER_GROUP_TWOPASS;
	return RENDER_GROUP_TRANSLUCENT;
}

int C_BaseEntity::GetPartitionCategory()
{
	if (m_nModelIndex == 0 || !m_pRenderModel)
		return 0;
	if (m_Collision.m_Solid == SHAPE_NONE || (m_Collision.m_usSolidFlags & SOLIDF_NOT_SOLID))
		return 0;
	const int type = ModelType(m_pRenderModel);
	if (type != kBrushModel && type != kStudioModel)
		return 0;
	// Half the diagonal is 0 only when the box is a single point; a flat box still counts. Model
	// index 1 is let through without a size.
	const float radius = (m_Collision.m_vecMaxs - m_Collision.m_vecMins).Length() * 0.5f;
	return m_nModelIndex == 1 || radius != 0.0f ? 1 : 0;
}

// --- shadow ------------------------------------------------------------------------------

void C_BaseEntity::UpdateShadow()
{
	const ShadowKind type = GetShadowCastType();
	if (type == SHADOW_CAST_NONE)
	{
		DestroyShadow();
		return;
	}
	// A live shadow keeps the flags it was made with. Only after DestroyShadow is one made with
	// new flags.
	if (m_hShadow != SHADOW_HANDLE_INVALID)
		return;
	int flags = type == SHADOW_CAST_BLOBBY ? 0x2 : 0x6;
	if (type == SHADOW_CAST_RENDER_TO_TEXTURE_DYNAMIC)
		flags |= 0x8;
	m_hShadow = ClientShadowMgr()->CreateShadow(GetRefEHandle(), flags);
}

void C_BaseEntity::DestroyShadow()
{
	if (m_hShadow == SHADOW_HANDLE_INVALID)
		return;
	ClientShadowMgr()->DestroyShadow(m_hShadow);
	m_hShadow = SHADOW_HANDLE_INVALID;
}

// --- brush models and lights ----------------------------------------------------------------

bool C_BaseEntity::GetSoundSpatialization(SoundSpatialization& info)
{
	// The world answers yes without writing anything, so the caller's values stand.
	if (entindex() == 0)
		return true;
	if (IsDormant())
		return false;
	// Each output is optional; a null pointer means the caller does not want it.
	if (info.radius)
		*info.radius = modelinfo && m_pRenderModel ? modelinfo->GetModelRadius(m_pRenderModel) : 0.0f;
	if (info.origin)
	{
		*info.origin = GetAbsOrigin();
		// A brush model's origin is often the world's; its sound comes from its middle.
		if (IsBrushModel())
		{
			Vector mins, maxs;
			modelinfo->GetModelBounds(m_pRenderModel, mins, maxs);
			*info.origin += (mins + maxs) * 0.5f;
		}
	}
	if (info.angles)
		*info.angles = GetAbsAngles();
	return true;
}

bool C_BaseEntity::IsBrushModel() const
{
	if (ModelType(m_pRenderModel) != kBrushModel)
		return false;
	const char* name = modelinfo->GetModelName(m_pRenderModel);
	// The brush type is not enough: the name must also start with an asterisk, as in "*1".
	return name && name[0] == '*';
}

int C_BaseEntity::DrawBrushModel(bool translucent)
{
	QV_PROFILE_BUDGET("C_BaseEntity::DrawBrushModel", "Brush Model Rendering");
	if (render)
	{
		const Vector& origin = GetAbsOrigin();
		const QAngle& angles = GetAbsAngles();
		render->DrawBrushModel(this, m_pRenderModel, origin, angles, translucent);
	}
	// Reported as drawn even when there is no render view.
	return 1;
}

void C_BaseEntity::CreateLightEffects()
{
	// Without either light there is nothing to make, for the view entity or any other.
	if (!IsEffectActive(EFFECTF_BRIGHTLIGHT | EFFECTF_DIMLIGHT))
		return;
	if (!effects || (render && m_nEntityIndex == render->GetViewEntity()))
		return;
	const float now = g_engineGlobals ? g_engineGlobals->curtime : 0.0f;
	auto shine = [&](const Vector& origin, uint8_t level, float radius)
	{
		DynamicLight* light = effects->AllocateDynamicLight(m_nEntityIndex);
		if (!light)
			return;
		light->origin = origin;
		light->red = light->green = light->blue = level;
		light->radius = radius;
		// The light outlives this moment by a thousandth of a second, so it lasts only as long as
		// this method keeps being called.
		light->dieTime = now + 0.001f;
	};
	// Picked anew on each call, so the light wavers: 400 to 431 for the bright one, 200 to 231 for
	// the dim one.
	auto radius = [](float low) { return enginerandom ? enginerandom->RandomFloat(low, low + 31.0f) : low; };
	if (IsEffectActive(EFFECTF_BRIGHTLIGHT))
		shine(GetAbsOrigin() + Vector(0, 0, 16), 250, radius(400.0f));
	if (IsEffectActive(EFFECTF_DIMLIGHT))
		shine(GetAbsOrigin(), 100, radius(200.0f));
}

// --- debug boxes ------------------------------------------------------------------------------

void C_BaseEntity::DrawDebugBoxes()
{
	// Bit 1 asks for the collision box, 2 for the surrounding box, 4 for the render box; the
	// variable turns on the last for every entity.
	const bool renderBox = (m_nDebugOverlayBits & 4) || r_drawrenderboxes.GetInt() != 0;
	if (!debugoverlay || (!(m_nDebugOverlayBits & 3) && !renderBox))
		return;
	DrawDebugBoxesAsked(renderBox);
}

// Uses debugoverlay untested because DrawDebugBoxes has already checked it.
[[gnu::noinline]] void C_BaseEntity::DrawDebugBoxesAsked(bool renderBox)
{
	constexpr float kLife = 0.01f;
	const QAngle none;
	if (m_nDebugOverlayBits & 1)
	{
		const Vector& origin = GetAbsOrigin();
		const QAngle& angles = GetAbsAngles();
		debugoverlay->OverlayBox(&origin.x, &m_Collision.m_vecMins.x, &m_Collision.m_vecMaxs.x, &angles.x, 190, 190, 0, 0,
								 kLife);
	}
	if (m_nDebugOverlayBits & 2)
	{
		Vector mins, maxs;
		m_Collision.WorldSpaceSurroundingBounds(&mins, &maxs);
		// These bounds are already in world space, so they are placed with a default origin and
		// default angles.
		const Vector origin;
		debugoverlay->OverlayBox(&origin.x, &mins.x, &maxs.x, &none.x, 0, 255, 255, 0, kLife);
	}
	if (renderBox)
	{
		Vector mins, maxs;
		GetRenderBounds(mins, maxs);
		const Vector& origin = GetRenderOrigin();
		const QAngle& angles = GetRenderAngles();
		debugoverlay->OverlayBox(&origin.x, &mins.x, &maxs.x, &angles.x, 255, 0, 255, 0, kLife);
	}
}

// --- model instances and decals --------------------------------------------------------------

void C_BaseEntity::CreateModelInstance()
{
	// 0xFFFF stands for no instance; an entity that has one keeps it.
	if (m_hModelInstance == 0xFFFF && modelrender)
		m_hModelInstance = modelrender->CreateInstance(this);
}

void C_BaseEntity::ReleaseModelInstance()
{
	if (m_hModelInstance == 0xFFFF)
		return;
	if (modelrender)
		modelrender->DestroyInstance(m_hModelInstance);
	m_hModelInstance = 0xFFFF;
}

bool C_BaseEntity::SnatchModelInstance(C_BaseEntity* target)
{
	// The renderer must agree to the new owner first. If it refuses, neither entity has been
	// changed.
	if (!target || target == this || m_hModelInstance == 0xFFFF || !modelrender ||
		!modelrender->ChangeInstance(m_hModelInstance, target))
		return false;
	// The target's old instance goes before its handle is overwritten. Done afterwards, this would
	// destroy the instance just handed over.
	target->ReleaseModelInstance();
	target->m_hModelInstance = m_hModelInstance;
	m_hModelInstance = 0xFFFF;
	return true;
}

void C_BaseEntity::PlaceDecal(const Vector& start, const Vector& end, const Vector& decalCenter, int, int decalIndex,
							  bool doTrace, TraceResult& trace, int)
{
	Ray ray;
	// The ray runs a tenth past the end, from 0 to 110 for a shot from 0 to 100, so a surface
	// lying right at the end is still crossed.
	ray.Init(start, start + (end - start) * 1.1f);
	const int type = ModelType(m_pRenderModel);
	if (type != kBrushModel && type != kStudioModel)
	{
		// A fraction of 1 reads as a miss, and it is set even if no trace was asked for.
		trace.fraction = 1.0f;
		return;
	}
	if (type == kBrushModel)
		AddDecalToBrushModel(ray, decalCenter, decalIndex, doTrace, trace);
	else
		AddDecalToStudioModel(ray, decalIndex, doTrace, trace);
}

bool C_BaseEntity::ClipDecalRay(const Ray& ray, TraceResult& trace)
{
	if (!enginetrace)
		return false;
	enginetrace->ClipRayToEntity(ray, HITS_SHOT, this, &trace);
	return trace.fraction != 1.0f;
}

void C_BaseEntity::AddDecalToBrushModel(const Ray& ray, const Vector& decalCenter, int decalIndex, bool doTrace,
										TraceResult& trace)
{
	// Without doTrace the decal goes straight to decalCenter and the trace is left untouched.
	if (doTrace && !ClipDecalRay(ray, trace))
		return;
	if (effects)
	{
		const Vector& origin = GetAbsOrigin();
		const QAngle& angles = GetAbsAngles();
		effects->DecalShoot(decalIndex, m_nEntityIndex, m_pRenderModel, origin, angles, decalCenter, nullptr, 0);
	}
}

void C_BaseEntity::AddDecalToStudioModel(const Ray& ray, int decalIndex, bool doTrace, TraceResult& trace)
{
	if (doTrace)
	{
		if (!ClipDecalRay(ray, trace))
			return;
		trace.m_pEnt = this;
	}
	// Comes after the trace, so the caller learns what was hit even with model decals turned off.
	if (r_drawmodeldecals.GetInt() == 0)
		return;
	CreateModelInstance();
	// Creation can leave the handle at 0xFFFF, so it is tested again before use.
	if (!modelrender || m_hModelInstance == 0xFFFF)
		return;
	const Vector up(0, 0, 1);
	// A trace that began inside something solid has no dependable plane, so those cases use the
	// full ray.
	if (doTrace && m_Collision.m_Solid == SHAPE_VPHYSICS && !trace.startsolid && !trace.allsolid)
	{
		// Back out of the surface along its normal, so the decal lands where the shot met it.
		Ray along;
		// A ray one unit long: for a hit at x 50 with normal (-1, 0, 0) it runs from x 50 to x 51.
		along.Init(trace.endpos, trace.endpos - trace.plane.normal);
		modelrender->AddDecal(m_hModelInstance, along, up, decalIndex, GetBody());
	}
	else
		modelrender->AddDecal(m_hModelInstance, ray, up, decalIndex, GetBody());
}

void C_BaseEntity::RemoveModelDecals()
{
	if (ModelType(m_pRenderModel) != kStudioModel)
		return;
	CreateModelInstance();
	if (modelrender && m_hModelInstance != 0xFFFF)
		modelrender->RemoveAllDecals(m_hModelInstance);
}

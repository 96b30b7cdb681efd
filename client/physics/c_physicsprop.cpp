/*
 * Draws networked props, works out their bounds and fading, and runs client-only gibs. Each
 * receive table begins with its base's under "baseclass", so a class lists just the fields it
 * adds. The networked awake state decides how a physics prop is lit, and hitbox bounds of a
 * dynamic prop are kept for one frame. A door gets its physics shadow when it is created and
 * traces against that object later. A gib with a physics object is thrown, given a time to think,
 * faded and then released.
 */
#include "client/view/clientleafsystem.h"
#include "client/physics/c_physicsprop.h"

#include "brodel1/convar/convar.h"
#include "brodel1/math/collision.h"
#include "platform/brodel0/profile.h"
#include "client/entry/client_util.h"
#include "client/gameplay/c_antlion_gibs.h"
#include "client/entry/engine_interfaces.h"
#include "client/physics/physics.h"
#include "client/physics/ragdoll.h"
#include "shared/physics/physics_setup.h"
#include "platform/engine/physics_engine.h"
#include "platform/engine/engine_client.h"
#include "platform/engine/iclientrender.h"
#include "platform/engine/modelinfo.h"

EXTERN_RECV_TABLE(DT_BaseAnimating);
EXTERN_RECV_TABLE(DT_BaseEntity);

namespace
{
// Studio models are the only ones the prop draws itself.
constexpr int kStudioModel = 3;
// The model renderer's flag for a model lit once and kept.
constexpr int kDrawStaticLighting = 0x10;
// Gibs collide with the world and little else.
constexpr int kCollisionGroupDebris = 1;
// Gibs fade fast once their time is up.
constexpr int kRenderTransTexture = 4, kRenderFxFadeFast = 6;
} // namespace

ConVar r_PhysPropStaticLighting("r_PhysPropStaticLighting", "1", 0);
ConVar r_visualizeproplightcaching("r_visualizeproplightcaching", "0", 0);

QV_CLIENT_CLASS_IMPL(C_BreakableProp, DT_BreakableProp, CBreakableProp);
RECV_TABLE_BEGIN(C_BreakableProp, DT_BreakableProp)
RecvPropDataTable("baseclass", 0, 0, &REFERENCE_RECV_TABLE(DT_BaseAnimating)),
	RecvPropFloat(RECV_MEMBER(m_fadeMinDist)), RecvPropFloat(RECV_MEMBER(m_fadeMaxDist)),
	RecvPropFloat(RECV_MEMBER(m_flFadeScale)),
RECV_TABLE_END()

QV_CLIENT_CLASS_IMPL(C_PhysicsProp, DT_PhysicsProp, CPhysicsProp);
RECV_TABLE_BEGIN(C_PhysicsProp, DT_PhysicsProp)
RecvPropDataTable("baseclass", 0, 0, &REFERENCE_RECV_TABLE(DT_BreakableProp)),
	RecvPropInt(RECV_MEMBER(m_bAwake)),
RECV_TABLE_END()

QV_CLIENT_CLASS_IMPL(C_DynamicProp, DT_DynamicProp, CDynamicProp);
RECV_TABLE_BEGIN(C_DynamicProp, DT_DynamicProp)
RecvPropDataTable("baseclass", 0, 0, &REFERENCE_RECV_TABLE(DT_BreakableProp)),
	RecvPropInt(RECV_MEMBER(m_bUseHitboxesForRenderBox)),
RECV_TABLE_END()

QV_CLIENT_CLASS_IMPL(C_BasePropDoor, DT_BasePropDoor, CBasePropDoor);
RECV_TABLE_BEGIN(C_BasePropDoor, DT_BasePropDoor)
RecvPropDataTable("baseclass", 0, 0, &REFERENCE_RECV_TABLE(DT_DynamicProp)),
RECV_TABLE_END()

QV_CLIENT_CLASS_IMPL(C_PhysBox, DT_PhysBox, CPhysBox);
RECV_TABLE_BEGIN(C_PhysBox, DT_PhysBox)
RecvPropDataTable("baseclass", 0, 0, &REFERENCE_RECV_TABLE(DT_BaseEntity)),
	RecvPropFloat(RECV_MEMBER(m_mass)),
RECV_TABLE_END()

QV_CLIENT_CLASS_IMPL(CPhysBoxMultiplayer, DT_PhysBoxMultiplayer, CPhysBoxMultiplayer);
// m_fMass is a field of this class, separate from the m_mass that arrives through the base table.
RECV_TABLE_BEGIN(CPhysBoxMultiplayer, DT_PhysBoxMultiplayer)
RecvPropDataTable("baseclass", 0, 0, &REFERENCE_RECV_TABLE(DT_PhysBox)),
	RecvPropInt(RECV_MEMBER(m_iPhysicsMode)), RecvPropFloat(RECV_MEMBER(m_fMass)),
RECV_TABLE_END()

QV_CLIENT_CLASS_IMPL(CPhysicsPropMultiplayer, DT_PhysicsPropMultiplayer, CPhysicsPropMultiplayer);
RECV_TABLE_BEGIN(CPhysicsPropMultiplayer, DT_PhysicsPropMultiplayer)
RecvPropDataTable("baseclass", 0, 0, &REFERENCE_RECV_TABLE(DT_PhysicsProp)),
	RecvPropInt(RECV_MEMBER(m_iPhysicsMode)), RecvPropFloat(RECV_MEMBER(m_fMass)),
RECV_TABLE_END()

QV_CLIENT_CLASS_IMPL(C_PhysMagnet, DT_PhysMagnet, CPhysMagnet);
RECV_TABLE_BEGIN(C_PhysMagnet, DT_PhysMagnet)
RecvPropDataTable("baseclass", 0, 0, &REFERENCE_RECV_TABLE(DT_BaseAnimating)),
RECV_TABLE_END()

C_BreakableProp::C_BreakableProp()
{
	// The base's client-side shot handling acts on props.
	m_nTakeDamage = 2;
}

int C_BreakableProp::GetFadeAlpha() { return ComputeFadeAlpha(this, m_fadeMinDist, m_fadeMaxDist, m_flFadeScale); }

// Returns what the model renderer reports, or 0 when there is nothing to draw. A model of another
// type goes to the base class, and a studio model whose data is not available is skipped for this
// frame.
int C_PhysicsProp::InternalDrawModel(int flags)
{
	QV_PROFILE_BUDGET("C_PhysicsProp::InternalDrawModel", "Unaccounted");
	const model_t* model = GetModel();
	if (!model)
		return 0;
	if (!modelinfo || modelinfo->GetModelType(model) != kStudioModel)
		return C_BreakableProp::InternalDrawModel(flags);
	if (!GetModelPtr())
		return 0;
	// Has to come first: both the lighting refresh and the draw below refer to the model by this
	// instance.
	CreateModelInstance();
	const bool staticLighting = r_PhysPropStaticLighting.GetBool();
	// Runs just on the draw where the state flips. A prop that stays asleep keeps the lighting
	// computed at that moment, so it is not lit anew each frame.
	if (staticLighting && m_bAwake != m_bAwakeLastTime)
	{
		// Fallen asleep, it is lit once where it lies; green as it sleeps, red as it wakes.
		if (!m_bAwake && modelrender)
			modelrender->RefreshStaticLighting(GetModelInstance());
		if (r_visualizeproplightcaching.GetBool() && render)
		{
			const float asleep[3] = {0.0f, 1.0f, 0.0f}, awake[3] = {1.0f, 0.0f, 0.0f};
			render->SetColorModulation(m_bAwake ? awake : asleep);
		}
	}
	// Unlike the refresh, the flag is needed on each draw while the prop sleeps.
	if (staticLighting && !m_bAwake)
		flags |= kDrawStaticLighting;
	// The model once, through the model-render service; then its collision wireframe once.
	ModelDrawInfo info;
	FillStudioRenderInfo(info, flags);
	info.instance = GetModelInstance();
	info.renderGroup = ChooseRenderGroup();
	const int drawn = modelrender ? modelrender->DrawModel(info) : 0;
	// A ragdoll draws its own pieces' wireframe; a prop of several pieces has none worth drawing.
	if (CollisionWireframeWanted() && IsRagdoll())
		GetRagdoll()->DrawCollisionWireframe();
	else if (CollisionWireframeWanted())
	{
		// modelinfo needs no check here, as a missing one has already led to the base class above.
		const PhysModelCollide_t* collide = modelinfo->GetVCollide(GetModelIndex());
		if (collide && collide->solidCount == 1)
		{
			Matrix3x4 placement;
			const QAngle& angles = GetAbsAngles();
			const Vector& origin = GetAbsOrigin();
			AnglesToMatrixWithPosition(angles, origin, placement);
			DrawCollideWireframe(collide->solids[0], placement);
		}
	}
	// Stored at the end, so a draw that returned early leaves the old value and the change of
	// state is still noticed by the next complete one.
	m_bAwakeLastTime = m_bAwake;
	return drawn;
}

void C_DynamicProp::GetRenderBounds(Vector& mins, Vector& maxs)
{
	const model_t* model = GetModel();
	if (!m_bUseHitboxesForRenderBox || !model)
	{
		C_BreakableProp::GetRenderBounds(mins, maxs);
		return;
	}
	// Hitboxes are placed by the animation, so without model data or a sequence there is nothing
	// to measure and the bounds shrink to a point at the origin.
	if (!GetModelPtr() || GetSequence() == -1)
	{
		mins = maxs = Vector(0, 0, 0);
		return;
	}
	// The bounds are computed at most once a frame, however many callers ask. A failure is kept as
	// an empty box for the frame too, and a pose that changes within the frame shows in the bounds
	// from the next one.
	if (m_iCachedFrameCount != g_engineGlobals->framecount)
	{
		if (!GetHitboxLocalBounds(m_vecCachedRenderMins, m_vecCachedRenderMaxs))
			m_vecCachedRenderMins = m_vecCachedRenderMaxs = Vector(0, 0, 0);
		m_iCachedFrameCount = g_engineGlobals->framecount;
	}
	mins = m_vecCachedRenderMins;
	maxs = m_vecCachedRenderMaxs;
}

// A sequence with a cycle rate of 0 counts as still, the same as having no sequence at all.
bool C_DynamicProp::AnimatesItself()
{
	if (GetSequence() == -1)
		return false;
	return GetSequenceCycleRate(GetSequence()) != 0.0f;
}

void C_BasePropDoor::OnDataChanged(DataUpdateKind updateType)
{
	C_DynamicProp::OnDataChanged(updateType);
	// Later updates stop here, so the shadow is not built again each time the door's data changes.
	if (updateType != UPDATE_KIND_CREATED)
		return;
	// The solid type is set before the shadow is made, so the door is already marked as using its
	// physics shape by then.
	CollisionProp()->SetSolid(SHAPE_VPHYSICS);
	VPhysicsInitShadow(false, false);
}

// Traces against the physics object's shape at the entity's current place. The contents mask is
// ignored, and the trace is written to even when the result is false.
bool C_BasePropDoor::TestCollision(const Ray& ray, unsigned int, TraceResult& trace)
{
	IPhysicsObject* physics = VPhysicsGetObject();
	if (!physics || !GetModelPtr() || !g_PhysicsCollision)
		return false;
	const Vector& origin = GetAbsOrigin();
	const QAngle& angles = GetAbsAngles();
	g_PhysicsCollision->TraceBox(ray, physics->GetCollide(), origin, angles, &trace);
	// A box that starts inside the door counts as a hit even if the fraction stayed at 1.
	if (trace.fraction < 1.0f || trace.startsolid || trace.allsolid)
	{
		trace.surface.surfaceProps = static_cast<int16_t>(physics->GetMaterialIndex());
		return true;
	}
	return false;
}

ShadowKind C_PhysBox::GetShadowCastType()
{
	return IsEffectActive(EFFECTF_NOSHADOW | EFFECTF_NODRAW) ? SHADOW_CAST_NONE : SHADOW_CAST_RENDER_TO_TEXTURE;
}

C_Gib* C_Gib::CreateClientsideGib(const char* modelName, const Vector& origin, const Vector& velocity,
								  const Vector& angularImpulse, float lifetime)
{
	C_Gib* gib = new C_Gib;
	// A gib that fails to initialise has already released itself, so the pointer must not be used
	// or released again; the caller gets null.
	return gib->InitializeGib(modelName, origin, velocity, angularImpulse, lifetime) ? gib : nullptr;
}

bool C_Gib::InitializeGib(const char* modelName, const Vector& origin, const Vector& velocity, const Vector&,
						  float lifetime)
{
	if (!InitializeAsClientEntity(modelName, RENDER_GROUP_OPAQUE))
	{
		Release();
		return false;
	}
	SetAbsOrigin(origin);
	SetCollisionGroup(kCollisionGroupDebris);
	solid_t solid;
	IPhysicsObject* physics = nullptr;
	if (PhysModelParseSolid(solid, this, GetModelIndex()))
		physics = VPhysicsInitNormal(SHAPE_VPHYSICS, 0, false, &solid);
	if (physics)
	{
		// The push is scaled by mass so that the speed does not depend on weight: for 100 units a
		// second at mass 5 it is 500, and 500 / 5 gives 100 again.
		physics->ApplyForceOffset(velocity * physics->GetMass(), origin);
		// The new bits are added to the flags the object already has.
		physics->SetCallbackFlags(physics->GetCallbackFlags() | 0xC);
		SetNextClientThink(g_engineGlobals->curtime + lifetime);
	}
	return true;
}

void C_Gib::StartTouch(C_BaseEntity* other)
{
	// Touches are handled at most once per 0.1 s. After one at 2.0 s, a touch at 2.05 is ignored
	// and one at 2.15 is handled.
	if (m_flTouchDelta >= g_engineGlobals->curtime)
		return;
	HitSurface(other);
	m_flTouchDelta = g_engineGlobals->curtime + 0.1f;
}

// First called when the lifetime is over. It switches the gib to a fading render mode and then
// looks again once a second until the alpha has reached 0, so the gib can outlast the end of its
// fade by up to a second.
void C_Gib::ClientThink()
{
	m_nRenderMode = kRenderTransTexture;
	m_nRenderFX = kRenderFxFadeFast;
	if (GetRenderColor().a != 0)
	{
		SetNextClientThink(g_engineGlobals->curtime + 1.0f);
		return;
	}
	// A gib that leaves takes itself off the antlion gibs' list (if it is on it).
	s_AntlionGibManager.UnregisterGib(this);
	// Comes last, after the list has let go of the gib, because the object must not be used once
	// it is released.
	Release();
}

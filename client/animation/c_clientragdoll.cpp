/*
 * Runs a physics ragdoll on a client-side entity: a think draws the optional debug box, steps the
 * joint friction through its phases, then lowers the alpha if a fade was asked for. Removal is
 * spread over several thinks: SUB_Remove sets the fading flag, UpdateFade sets the release flag
 * once the alpha reaches zero, and the think after that calls Release. Saving goes through the
 * data map, with the ragdoll itself written by custom ops. OnRestore relies on those fields having
 * been read, and sends a ragdoll it cannot rebuild down the same release path.
 */
#include "client/animation/c_clientragdoll.h"

#include <algorithm>
#include <cstddef>

#include "brodel1/convar/convar.h"
#include "brodel1/math/collision.h"
#include "brodel1/math/mathlib.h"
#include "brodel1/studio/studio.h"
#include "client/entry/c_descfield.h"
#include "client/entry/client_clock.h"
#include "client/entry/client_util.h"
#include "client/entry/engine_interfaces.h"
#include "client/physics/ragdoll.h"
#include "client/effects/c_fire_smoke.h"
#include "client/physics/ragdoll_effects.h"
#include "client/physics/ragdoll_retirement.h"
#include "client/view/clientthinklist.h"
#include "platform/brodel0/dbg.h"
#include "platform/engine/convar_registry.h"
#include "platform/engine/debug_overlay.h"
#include "platform/engine/engine_client.h"
#include "platform/engine/iclientrender.h"
#include "platform/engine/modelinfo.h"
#include "platform/engine/physics_engine.h"
#include "shared/entity/isaverestore.h"
#include "shared/entity/saverestore_ops.h"

// Alpha units lost per second, out of 255: at 600 an opaque ragdoll clears in 255 / 600 = 0.425 s,
// at the low-violence 100 in 2.55 s.
ConVar g_ragdoll_fadespeed("g_ragdoll_fadespeed", "600", 0);
ConVar g_ragdoll_lvfadespeed("g_ragdoll_lvfadespeed", "100", 0);
ConVar g_debug_ragdoll_visualize("g_debug_ragdoll_visualize", "0", 0x4000);

QV_ENTITY_FACTORY(client_ragdoll, C_ClientRagdoll);

namespace
{
constexpr int kRenderTransTexture = 4;
constexpr int kDamageBlast = 64;
constexpr int kAllBones = 0x7FF00;

// Both libraries may declare a variable; the host keeps the first registered.
float FloatVar(const ConVar& own)
{
	// With no registry, or no variable of that name in it, this library's own copy answers.
	const ConVar* var = cvar ? cvar->FindVar(own.GetName()) : nullptr;
	return var ? var->GetFloat() : own.GetFloat();
}

// Where value lies between a and b, carried onto c..d and held inside it. A zero-length span
// has already ended: it gives d.
float RemapClamped(float value, float a, float b, float c, float d)
{
	if (a == b)
		return d;
	// This works for spans that run downwards too, which the ramps need because they pass time
	// left: a 0.5, b 0 and value 0.25 give -0.25 / -0.5 = 0.5.
	float t = (value - a) / (b - a);
	t = t < 0.0f ? 0.0f : (t > 1.0f ? 1.0f : t);
	return c + (d - c) * t;
}

// The physics ragdoll of a client ragdoll, saved through its own map.
class CRagdollSaveRestoreOps final : public CDefSaveRestoreOps
{
public:
	void Save(const SaveRestoreFieldInfo_t& info, ISave* save) override
	{
		// The field is typed as the interface; the cast down holds because the constructor and
		// Restore both put a CRagdoll there.
		auto* ragdoll = static_cast<CRagdoll*>(*static_cast<IRagdoll**>(info.pField));
		if (ragdoll)
			save->WriteAll(ragdoll, ragdoll->GetDataDescMap());
	}
	void Restore(const SaveRestoreFieldInfo_t& info, IRestore* restore) override
	{
		auto** field = static_cast<IRagdoll**>(info.pField);
		// An entity made by the default constructor already has an empty ragdoll, which is filled
		// in place; one is allocated only when the field is null.
		if (!*field)
			*field = new CRagdoll;
		auto* ragdoll = static_cast<CRagdoll*>(*field);
		restore->ReadAll(ragdoll, ragdoll->GetDataDescMap());
	}
	bool IsEmpty(const SaveRestoreFieldInfo_t& info) override { return !*static_cast<IRagdoll**>(info.pField); }
	// Nulling the field after the delete makes IsEmpty true and a second call harmless.
	void MakeEmpty(const SaveRestoreFieldInfo_t& info) override
	{
		auto** field = static_cast<IRagdoll**>(info.pField);
		delete *field;
		*field = nullptr;
	}
};
CRagdollSaveRestoreOps g_RagdollSaveRestoreOps;
} // namespace

ISaveRestoreOps* GetRagdollSaveRestoreOps() { return &g_RagdollSaveRestoreOps; }

C_ClientRagdoll::C_ClientRagdoll(bool withPhysicsRagdoll)
{
	if (withPhysicsRagdoll)
		m_pRagdoll = new CRagdoll;
}

bool C_ClientRagdoll::InitializeAsClientEntity(const char* modelName, int renderGroup)
{
	if (!C_BaseAnimating::InitializeAsClientEntity(modelName, renderGroup))
		return false;
	OnNewModel();
	return true;
}

int C_ClientRagdoll::GetClassFlags() const { return C_BaseAnimating::GetClassFlags() | ENTCLASS_SAVED_CLIENT_ONLY; }

// The tables are function statics, built on the first call and shared by all ragdolls. A new field
// changes the count of 19 given to the map, and m_pRagdoll must stay at index 18, where the custom
// ops are attached.
datadesc_t* C_ClientRagdoll::GetDataDescMap()
{
	// The class has virtual functions and bases, so GCC would warn about the offsets taken for
	// this table; the warning is silenced just around it.
	_Pragma("GCC diagnostic push") _Pragma("GCC diagnostic ignored \"-Winvalid-offsetof\"") static fielddesc_t
		fields[] = {
			DESC_FIELD(C_ClientRagdoll, FIELD_BOOLEAN, m_bFadeOut, FDESC_SAVE),
			DESC_FIELD(C_ClientRagdoll, FIELD_INTEGER, m_iCurrentFriction, FDESC_SAVE),
			DESC_FIELD(C_ClientRagdoll, FIELD_INTEGER, m_iMinFriction, FDESC_SAVE),
			DESC_FIELD(C_ClientRagdoll, FIELD_INTEGER, m_iMaxFriction, FDESC_SAVE),
			DESC_FIELD(C_ClientRagdoll, FIELD_FLOAT, m_flFrictionModTime, FDESC_SAVE),
			DESC_FIELD(C_ClientRagdoll, FIELD_TIME, m_flFrictionTime, FDESC_SAVE),
			DESC_FIELD(C_ClientRagdoll, FIELD_INTEGER, m_iFrictionAnimState, FDESC_SAVE),
			DESC_FIELD(C_ClientRagdoll, FIELD_BOOLEAN, m_bReleaseRagdoll, FDESC_SAVE),
			DESC_FIELD(C_ClientRagdoll, FIELD_INTEGER, m_nBody, FDESC_SAVE),
			DESC_FIELD(C_ClientRagdoll, FIELD_INTEGER, m_nSkin, FDESC_SAVE),
			DESC_FIELD(C_ClientRagdoll, FIELD_INTEGER, m_nRenderFX, FDESC_SAVE),
			DESC_FIELD(C_ClientRagdoll, FIELD_INTEGER, m_nRenderMode, FDESC_SAVE),
			DESC_FIELD(C_ClientRagdoll, FIELD_COLOR32, m_clrRender, FDESC_SAVE),
			DESC_FIELD(C_ClientRagdoll, FIELD_TIME, m_flEffectTime, FDESC_SAVE),
			DESC_FIELD(C_ClientRagdoll, FIELD_BOOLEAN, m_bFadingOut, FDESC_SAVE),
			DESC_ARRAY(C_ClientRagdoll, FIELD_FLOAT, m_flScaleEnd, FDESC_SAVE),
			DESC_ARRAY(C_ClientRagdoll, FIELD_FLOAT, m_flScaleTimeStart, FDESC_SAVE),
			DESC_ARRAY(C_ClientRagdoll, FIELD_FLOAT, m_flScaleTimeEnd, FDESC_SAVE),
			DESC_FIELD(C_ClientRagdoll, FIELD_CUSTOM, m_pRagdoll, FDESC_SAVE),
		};
	_Pragma("GCC diagnostic pop") static bool opsSet = false;
	if (!opsSet)
	{
		fields[18].pSaveRestoreOps = GetRagdollSaveRestoreOps();
		fields[18].fieldSizeInBytes = 0;
		opsSet = true;
	}
	// The chain goes to C_BaseEntity's map and not to C_BaseAnimating's, so an inherited field
	// missing from that map has to be named in the table above to be saved.
	static datadesc_t map = {fields, 19, "C_ClientRagdoll", C_BaseEntity::GetDataDescMap(), 0, 0, 0};
	return &map;
}

// The class map finds "client_ragdoll" by this table's class name.
datadesc_t* C_ClientRagdoll::GetPredictionDescMap()
{
	static datadesc_t map = {nullptr, 0, "C_ClientRagdoll", C_BaseAnimating::GetPredictionDescMap(), 0, 0, 0};
	return &map;
}

// Repeated calls are harmless: the message is printed once, and the fade goes on from the alpha
// already reached. Thinking has to be switched on because the fade advances only in ClientThink.
void C_ClientRagdoll::SUB_Remove()
{
	if (!m_bFadingOut)
		DevMsg(2, "client: a ragdoll fades out\n");
	m_bFadingOut = true;
	SetNextClientThink(CLIENT_THINK_ALWAYS);
}

void C_ClientRagdoll::ClientThink()
{
	// Tested before anything else because a failed restore also sets this flag and leaves no
	// ragdoll. Returning at once keeps the rest of the think off an entity that was just released.
	if (m_bReleaseRagdoll)
	{
		Release();
		return;
	}
	if (g_debug_ragdoll_visualize.GetInt() != 0 && debugoverlay && m_pRagdoll)
	{
		Vector mins, maxs;
		m_pRagdoll->GetLocalBounds(mins, maxs);
		const Vector origin = m_pRagdoll->GetRootOrigin();
		const QAngle angles(0, 0, 0);
		debugoverlay->OverlayBox(origin.Base(), mins.Base(), maxs.Base(), &angles.x, 0, 255, 0, 16, 0.0f);
	}
	UpdateFrictionRamp();
	UpdateFade();
}

// Moves through at most one phase change per think. m_flFrictionTime is when the current phase
// ends and m_flFrictionModTime how long it lasts. Once the state is -2 the early return leaves the
// joints with the last friction they were given.
void C_ClientRagdoll::UpdateFrictionRamp()
{
	if (m_iFrictionAnimState == -2 || !m_pRagdoll || m_pRagdoll->GetElementCount() == 0)
		return;
	const ragdollbody_t& body = static_cast<CRagdoll*>(m_pRagdoll)->Body();
	m_iMinFriction = body.m_iAnimFrictionMin;
	m_iMaxFriction = body.m_iAnimFrictionMax;
	const float now = ClientCurTime();
	switch (m_iFrictionAnimState)
	{
	case -1:
		if (m_iMinFriction == 0 && m_iMaxFriction == 0)
		{
			// Done, but the joints hear the friction once.
			m_iFrictionAnimState = -2;
			break;
		}
		m_iFrictionAnimState = 0;
		m_flFrictionModTime = body.m_flAnimFrictionTimeIn;
		m_flFrictionTime = now + m_flFrictionModTime;
		m_iCurrentFriction = m_iMinFriction;
		break;
	case 0:
	{
		// Time left falls from the phase's length to 0, so that span is mapped onto minimum to
		// maximum. With 0.5 s, friction 2 to 40 and 0.25 s left, the result is 2 + 38 * 0.5 = 21.
		const float left = m_flFrictionTime - now;
		m_iCurrentFriction = static_cast<int>(RemapClamped(left, m_flFrictionModTime, 0.0f,
														   static_cast<float>(m_iMinFriction),
														   static_cast<float>(m_iMaxFriction)));
		if (left <= 0.0f)
		{
			m_iFrictionAnimState = 1;
			m_flFrictionModTime = body.m_flAnimFrictionTimeHold;
			m_flFrictionTime = now + m_flFrictionModTime;
		}
		break;
	}
	case 1:
		// Holding leaves the friction at the maximum that the ramp in ended on, since clamping
		// makes its last value exact.
		if (m_flFrictionTime < now)
		{
			m_iFrictionAnimState = 2;
			m_flFrictionModTime = body.m_flAnimFrictionTimeOut;
			m_flFrictionTime = now + m_flFrictionModTime;
		}
		break;
	case 2:
	{
		const float left = m_flFrictionTime - now;
		// Ramping out runs from the maximum down to the minimum.
		m_iCurrentFriction = static_cast<int>(RemapClamped(left, m_flFrictionModTime, 0.0f,
														   static_cast<float>(m_iMaxFriction),
														   static_cast<float>(m_iMinFriction)));
		if (left <= 0.0f)
			m_iFrictionAnimState = -2;
		break;
	}
	default:
		break;
	}
	// Joints take the friction as a motor that holds them still with that much torque.
	for (int i = 0; i < body.listCount; ++i)
	{
		// An element with no joint to a parent, such as the root, is passed over.
		if (IPhysicsConstraint* joint = body.list[i].pConstraint)
			joint->SetAngularMotor(0.0f, static_cast<float>(m_iCurrentFriction));
	}
	// Repeated on each think of the ramp, since a sleeping object would not respond to the new
	// motor strength.
	if (IPhysicsObject* object = VPhysicsGetObject())
		object->Wake();
}

void C_ClientRagdoll::UpdateFade()
{
	if (!m_bFadingOut)
		return;
	m_nRenderMode = kRenderTransTexture;
	const float speed = FloatVar(IsRagdollLowViolence() ? g_ragdoll_lvfadespeed : g_ragdoll_fadespeed);
	float alpha = static_cast<float>(m_clrRender.a) - speed * ClientFrameTime();
	// Clamped before the cast below, because converting a negative float to an unsigned byte is
	// undefined. Release waits for the next think, so the entity is not destroyed in the middle of
	// its own update.
	if (alpha <= 0.0f)
	{
		alpha = 0.0f;
		m_bReleaseRagdoll = true;
	}
	SetRenderAlpha(static_cast<uint8_t>(alpha));
}

// The attached effect goes first, while its handle is still at hand, and is left alone if its
// deletion is already under way. The handle is cleared before the base class releases the entity.
void C_ClientRagdoll::Release()
{
	C_BaseEntity* effect = ClientEntityFromHandle(m_hEffectEntity);
	if (effect && !effect->IsMarkedForDeletion())
		effect->Release();
	m_hEffectEntity = CHandleBase();
	C_BaseAnimating::Release();
}

void C_ClientRagdoll::ImpactTrace(const TraceResult& trace, int damageType, const char*)
{
	IPhysicsObject* object = VPhysicsGetObject();
	if (!object)
		return;
	// Left at full length: the blast push grows with the trace, 100 units giving 100 * 500 =
	// 50000, and the hit point below needs the real distance. The ordinary push normalizes a copy,
	// so its strength is 4000 whatever the length.
	const Vector direction = trace.endpos - trace.startpos;
	if (damageType == kDamageBlast)
	{
		object->ApplyForceCenter(direction * 500.0f);
		return;
	}
	Vector push = direction;
	NormalizeVector(push);
	const Vector hit = trace.startpos + direction * trace.fraction;
	object->ApplyForceOffset(push * 4000.0f, hit);
}

// Copies the live flame settings into the saved arrays, so it has to run before the fields are
// written. The cast gives null for no effect or for one of another kind, such as a dissolve, and
// the arrays then stay as they were.
void C_ClientRagdoll::OnSave()
{
	C_BaseAnimating::OnSave();
	auto* flame = dynamic_cast<C_EntityFlame*>(ClientEntityFromHandle(m_hEffectEntity));
	if (!flame)
		return;
	for (int k = 0; k < kRagdollFlames; ++k)
	{
		const C_FireSmoke* fire = flame->HitboxFire(k);
		if (!fire)
			continue;
		m_flScaleEnd[k] = fire->m_flBlendEndScale;
		m_flScaleTimeStart[k] = fire->m_flBlendStartTime;
		m_flScaleTimeEnd[k] = fire->m_flBlendEndTime;
	}
}

void C_ClientRagdoll::OnRestore()
{
	// The name outlives the loaded model, so the model can be fetched again from it.
	if (!GetModelPtr() && GetModelName())
		SetModel(GetModelName());
	if (!GetModelPtr())
		return;
	auto* ragdoll = static_cast<CRagdoll*>(m_pRagdoll);
	// The entity's object is one of the elements: let go of it before they may go.
	VPhysicsSetObject(nullptr);
	if (!ragdoll || !RestoreRagdollBody(this, *ragdoll))
	{
		// Nothing to show: the entity goes at its next think.
		delete m_pRagdoll;
		m_pRagdoll = nullptr;
		m_bReleaseRagdoll = true;
		SetNextClientThink(CLIENT_THINK_ALWAYS);
		return;
	}
	// A ragdoll with both flags comes back dissolving, not burning.
	if (GetFlags() & FL_DISSOLVING)
		CreateRagdollDissolve(this, m_flEffectTime);
	else if (GetFlags() & FL_ONFIRE)
	{
		if (C_EntityFlame* flame = CreateRagdollFlame(this, m_flScaleEnd, m_flScaleTimeStart, m_flScaleTimeEnd))
			m_hEffectEntity = flame->GetRefEHandle();
	}
	VPhysicsSetObject(m_pRagdoll->GetElementObject(0));
	SetupBones(nullptr, -1, kAllBones, ClientCurTime());
	AddToLeafSystem(0);
	// Dropping the old shadow first makes UpdateShadow start a new one.
	DestroyShadow();
	UpdateShadow();
	SetNextClientThink(CLIENT_THINK_ALWAYS);
	// The retirement list is not among the saved fields; the saved flag is what puts the ragdoll
	// back on it.
	if (m_bFadeOut)
		g_RagdollRetirement.NoteRagdollUse(this);
	RecordNewRagdoll(this);
	C_BaseAnimating::OnRestore();
	FollowRagdollPhysics();
	DevMsg(2, "client: a ragdoll of %d elements comes back%s\n", m_pRagdoll->GetElementCount(),
		   m_bFadingOut ? ", fading" : "");
}

void C_ClientRagdoll::NotifyPVSStatus(bool inPVS)
{
	if (inPVS)
		UpdateShadow();
	else
		DestroyShadow();
}

void C_ClientRagdoll::ComputeFlexWeights()
{
	const StudioHdr* header = GetModelPtr();
	if (!header || !modelrender)
		return;
	// The count is capped at this array's length, so a model with 200 flexes is given 128 zeros
	// and the read stays inside the array.
	static const float s_zeros[128] = {};
	if (const int count = StudioHeader_FlexDescCount(header); count > 0)
		modelrender->SetFlexWeights(std::min(count, 128), s_zeros, nullptr);
	Vector eyes;
	QAngle angles;
	// Attachment numbers start at 1, so a lower value means the model has no eyes to aim.
	if (GetEyesAttachment() >= 1 && GetAttachment(GetEyesAttachment(), eyes, angles))
	{
		Vector forward;
		AnglesToForward(angles, forward);
		modelrender->SetViewTarget(eyes + forward * 1000.0f);
	}
}

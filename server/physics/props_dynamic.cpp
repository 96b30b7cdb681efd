// The dynamic prop, which plays sequences on request or at random, and the
// ornament prop, which rides on another entity.
#include <cstring>

#include "brodel1/keyvalues/keyvalues.h"
#include "platform/brodel0/dbg.h"
#include "platform/engine/globalvars.h"
#include "platform/engine/modelinfo.h"
#include "platform/engine/random.h"
#include "server/entity/entitylist.h"
#include "server/entity/sendprop.h"
#include "server/entry/engine_interfaces.h"
#include "server/entry/entityfactory.h"
#include "server/entry/gamestringpool.h"
#include "server/entry/server_clock.h"
#include "server/physics/physics_bone_follower.h"
#include "server/physics/props.h"
#include "server/player/gamerules.h"
#include "shared/animation/activities.h"
#include "shared/animation/studio_queries.h"
#include "shared/entity/entity_consts.h"

namespace
{
constexpr int SF_DYNAMICPROP_USEHITBOX_FOR_RENDERBOX = 0x40;
constexpr int kAnimEventFireInput = 1100;
constexpr float kAnimThinkInterval = 0.1f;
} // namespace

// Three map names share one class. Spawn renames the other two to prop_dynamic, so code that looks
// the entity up after spawning should use that name.
QV_ENTITY_FACTORY(prop_dynamic, CDynamicProp);
QV_ENTITY_FACTORY(prop_dynamic_override, CDynamicProp);
QV_ENTITY_FACTORY(dynamic_prop, CDynamicProp);

DATA_BEGIN(CDynamicProp)
DATA_KEYFIELD(m_iszDefaultAnim, FIELD_STRING, "DefaultAnim")
DATA_KEYFIELD(m_bRandomAnimator, FIELD_BOOLEAN, "RandomAnimation")
DATA_FIELD(m_flNextRandAnim, FIELD_TIME)
DATA_KEYFIELD(m_flMinRandAnimTime, FIELD_FLOAT, "MinAnimTime")
DATA_KEYFIELD(m_flMaxRandAnimTime, FIELD_FLOAT, "MaxAnimTime")
DATA_KEYFIELD(m_bStartDisabled, FIELD_BOOLEAN, "StartDisabled")
DATA_FIELD(m_bUseHitboxesForRenderBox, FIELD_BOOLEAN)
DATA_OUTPUT(m_pOutputAnimBegun, "OnAnimationBegun")
DATA_OUTPUT(m_pOutputAnimOver, "OnAnimationDone")
DATA_INPUTFUNC(FIELD_STRING, "SetAnimation", InputSetAnimation)
DATA_INPUTFUNC(FIELD_STRING, "SetDefaultAnimation", InputSetDefaultAnimation)
DATA_INPUTFUNC(FIELD_VOID, "TurnOn", InputTurnOn)
DATA_INPUTFUNC(FIELD_VOID, "TurnOff", InputTurnOff)
DATA_INPUTFUNC(FIELD_VOID, "Enable", InputTurnOn)
DATA_INPUTFUNC(FIELD_VOID, "Disable", InputTurnOff)
DATA_THINKFUNC(AnimThink)
DATA_END()

EXTERN_SEND_TABLE(DT_BreakableProp);

QV_SERVER_CLASS_IMPL(CDynamicProp, DT_DynamicProp)
SEND_TABLE_BEGIN(CDynamicProp, DT_DynamicProp)
SendPropDataTable("baseclass", 0, &REFERENCE_SEND_TABLE(DT_BreakableProp)),
	SendPropInt(SEND_MEMBER(m_bUseHitboxesForRenderBox), 1, PROPF_UNSIGNED),
SEND_TABLE_END()

CDynamicProp::CDynamicProp()
{
	// The rules object may not exist yet, so it is tested before it is asked.
	if (g_gameRules && g_gameRules->IsMultiplayer())
		UseClientSideAnimation();
}

CDynamicProp::~CDynamicProp() = default;

void CDynamicProp::Spawn()
{
	// Renaming comes before the collision test below, so a dynamic_prop placed without collision
	// gets its bounds too. A prop_dynamic_override does not take that branch and keeps SHAPE_NONE.
	if (!strcmp(GetClassname(), "dynamic_prop"))
		SetClassname("prop_dynamic");
	// Placed without collision it still has bounds (turned with the prop), it just collides with nothing.
	if (!strcmp(GetClassname(), "prop_dynamic") && GetSolid() == SHAPE_NONE)
	{
		SetSolid(SHAPE_OBB);
		AddSolidFlags(SOLIDF_NOT_SOLID);
	}
	BaseClass::Spawn();
	// The base spawn can reject the prop, and nothing below may then start thinking or create
	// physics for it.
	if (IsMarkedForDeletion())
		return;
	// The override name has to last through the base spawn, because OverridesPropData answers by
	// comparing the classname and says no from here on.
	if (!strcmp(GetClassname(), "prop_dynamic_override"))
		SetClassname("prop_dynamic");

	// A prop counts as static until it animates. The branch below clears the flag at spawn, and
	// PlaySequence clears it when an input starts a sequence later.
	AddFlag(FL_STATICPROP);
	if (m_bRandomAnimator || m_iszDefaultAnim != STRING_NONE)
	{
		RemoveFlag(FL_STATICPROP);
		if (m_bRandomAnimator)
		{
			SetThink(&CDynamicProp::AnimThink);
			ScheduleNextRandomAnim();
			// The extra interval gets the first think past the strict comparison in AnimThink.
			// With a pick due at 15.0 the think comes at 15.1, and 15.0 < 15.1 lets it choose.
			SetNextThink(m_flNextRandAnim + kAnimThinkInterval);
		}
		else
		{
			PropSetAnim(STRING(m_iszDefaultAnim));
		}
	}
	CreateVPhysics();
	if (m_bStartDisabled)
		AddEffects(EFFECTF_NODRAW);
	if (!m_bBlockLOSSetByPropData)
		CalculateBlockLOS();
	NetworkSet(m_bUseHitboxesForRenderBox, (m_spawnflags & SF_DYNAMICPROP_USEHITBOX_FOR_RENDERBOX) != 0);
}

bool CDynamicProp::OverridesPropData() { return !strcmp(GetClassname(), "prop_dynamic_override"); }

bool CDynamicProp::CreateVPhysics()
{
	// The moving bones collide in the prop's place.
	if (AddModelBoneFollowers(this, m_pBoneFollowerManager))
		AddSolidFlags(SOLIDF_NOT_SOLID);
	else if (GetSolid() != SHAPE_NONE)
		VPhysicsInitStatic();
	// True even when neither followers nor a static body were made, so the result does not show
	// that a physics object exists.
	return true;
}

void CDynamicProp::UpdateOnRemove()
{
	// The followers are entities of their own, so they are destroyed while the prop still holds
	// their manager.
	if (m_pBoneFollowerManager)
		m_pBoneFollowerManager->DestroyBoneFollowers();
	BaseClass::UpdateOnRemove();
}

// With bone followers the first one's object stands in for the prop. If there is no manager, no
// first follower or its handle is empty, the prop's own object is used, which may be null.
IPhysicsObject* CDynamicProp::GetBreakPhysicsObject()
{
	if (m_pBoneFollowerManager)
		if (physfollower_t* first = m_pBoneFollowerManager->GetBoneFollower(0))
			if (CBoneFollower* follower = first->hFollower.Get())
				return follower->VPhysicsGetObject();
	return VPhysicsGetObject();
}

void CDynamicProp::OnRestore()
{
	BaseClass::OnRestore();
	if (!VPhysicsGetObject())
		CreateVPhysics();
}

void CDynamicProp::PropSetAnim(const char* name)
{
	int sequence = LookupSequence(name);
	// An unknown name falls back to sequence 0 and returns early, so OnAnimationBegun does not
	// fire and no think is scheduled.
	if (sequence < 0)
	{
		Msg("Dynamic prop %s: no sequence named:%s\n", GetDebugName(), name);
		SetSequence(0);
		return;
	}
	PlaySequence(sequence);
	m_pOutputAnimBegun.FireOutput(nullptr, this);
}

void CDynamicProp::PlaySequence(int sequence)
{
	// Starting from cycle zero makes a request for the sequence already playing run it again from
	// its beginning.
	SetCycle(0.0f);
	NetworkSet(m_flAnimTime, Now());
	ResetSequence(sequence);
	ResetClientsideFrame();
	RemoveFlag(FL_STATICPROP);
	SetThink(&CDynamicProp::AnimThink);
	SetNextThink(Now() + kAnimThinkInterval);
}

void CDynamicProp::InputSetDefaultAnimation(InputData& data)
{
	// This only stores the name. The current sequence plays on, and AnimThink starts the new
	// default when a non-looping one ends. A value that is not a string clears the default.
	m_iszDefaultAnim = data.value.FieldType() == FIELD_STRING ? AllocPooledString(data.value.String()) : STRING_NONE;
}

void CDynamicProp::ScheduleNextRandomAnim()
{
	m_flNextRandAnim = Now() + EngineRandomFloat(m_flMinRandAnimTime, m_flMaxRandAnimTime);
}

// Drives playback every 0.1 s: picks a random idle when one is due, deals with a finished
// sequence, then moves the followers, advances the frame and dispatches its events.
void CDynamicProp::AnimThink()
{
	if (m_bRandomAnimator && m_flNextRandAnim < Now())
	{
		ResetSequence(SelectWeightedSequence(ACT_IDLE));
		ResetClientsideFrame();
		m_pOutputAnimBegun.FireOutput(nullptr, this);
		ScheduleNextRandomAnim();
	}
	// Only a non-looping sequence finishes. A random prop then sleeps until its next pick, and one
	// with a default replays it, so OnAnimationDone comes before the new OnAnimationBegun. With
	// neither, no further think is set here.
	if (GetCycle() >= kLastCycle && !m_bSequenceLoops)
	{
		m_pOutputAnimOver.FireOutput(nullptr, this);
		if (m_bRandomAnimator)
			SetNextThink(m_flNextRandAnim + kAnimThinkInterval);
		else if (m_iszDefaultAnim != STRING_NONE)
			PropSetAnim(STRING(m_iszDefaultAnim));
	}
	else
	{
		SetNextThink(Now() + kAnimThinkInterval);
	}
	if (m_pBoneFollowerManager)
		m_pBoneFollowerManager->UpdateBoneFollowers();
	StudioFrameAdvance();
	DispatchAnimEvents(this);
}

void CDynamicProp::HandleAnimEvent(animevent_t* event)
{
	// The event's option text is used as the name of an input, which the prop sends to itself with
	// an empty value.
	if (event->event == kAnimEventFireInput)
		AcceptInput(event->options, this, this, variant_t(), 0);
}

void CDynamicProp::InputTurnOn(InputData&)
{
	RemoveEffects(EFFECTF_NODRAW);
	UpdateTransmitState();
}

// Only drawing stops; the think and the solid flags are left alone, so a hidden prop goes on
// animating and colliding.
void CDynamicProp::InputTurnOff(InputData&) { AddEffects(EFFECTF_NODRAW); }

// --- COrnamentProp ----------------------------------------------------------------------------------------------

QV_ENTITY_FACTORY(prop_dynamic_ornament, COrnamentProp);

DATA_BEGIN(COrnamentProp)
DATA_KEYFIELD(m_initialOwner, FIELD_STRING, "InitialOwner")
DATA_INPUTFUNC(FIELD_STRING, "SetAttached", InputSetAttached)
DATA_INPUTFUNC(FIELD_VOID, "Detach", InputDetach)
DATA_END()

void COrnamentProp::Spawn()
{
	BaseClass::Spawn();
	// An ornament starts hidden and non-solid, and stays so until AttachTo finds it an owner.
	if (!IsMarkedForDeletion())
		DetachFromOwner();
}

void COrnamentProp::Activate()
{
	CBaseProp::Activate();
	// The owner is looked up here and not in Spawn, since an entity placed later in the map may
	// not exist while this one spawns.
	if (m_initialOwner != STRING_NONE)
		AttachTo(STRING(m_initialOwner));
}

void COrnamentProp::DetachFromOwner()
{
	SetOwnerEntity(nullptr);
	AddSolidFlags(SOLIDF_NOT_SOLID);
	SetMoveType(MOVETYPE_NONE);
	AddEffects(EFFECTF_NODRAW);
}

void COrnamentProp::AttachTo(const char* name, CBaseEntity* activator)
{
	CBaseEntity* owner = gEntList.FindEntityByName(nullptr, name, activator);
	// When nothing has the name, the ornament stays as it was, whether hidden or still riding on
	// an earlier owner.
	if (!owner)
		return;
	RemoveEffects(EFFECTF_NODRAW);
	UpdateTransmitState();
	FollowEntity(owner, true);
}

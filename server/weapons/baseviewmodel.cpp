/*
 * Drives the weapon model a player sees in first person, from its animation to who receives it.
 * SetWeaponModel binds a weapon, and PlaySequence restarts the animation and steps a counter sent
 * to clients. ApplyViewLag shifts the model against the turn of the view, using the facing kept
 * from earlier calls. UpdateTransmitState withholds a hidden model, ShouldTransmit judges a single
 * recipient, and SetTransmit takes the attached screens along.
 */
#include "server/weapons/baseviewmodel.h"

#include <cmath>

#include "brodel1/math/mathlib.h"
#include "platform/engine/engine_server.h"
#include "platform/engine/globalvars.h"
#include "server/entry/engine_interfaces.h"
#include "server/entry/entityfactory.h"
#include "platform/engine/server_game_entities.h"
#include "server/animation/basecombatweapon.h"
#include "shared/entity/entity_consts.h"
#include "shared/entity/saverestore_utlvector.h"
#include "server/entity/sendprop.h"
#include "server/entry/krtv_director.h"
#include "server/entry/util.h"
#include "platform/engine/krtv.h"
#include "server/player/player.h"

QV_ENTITY_FACTORY(viewmodel, CBaseViewModel);

DATA_BEGIN(CBaseViewModel)
DATA_FIELD(m_hOwner, FIELD_EHANDLE)
DATA_FIELD(m_nViewModelIndex, FIELD_INTEGER)
DATA_FIELD(m_flTimeWeaponIdle, FIELD_TIME)
DATA_FIELD(m_nAnimationParity, FIELD_INTEGER)
DATA_FIELD(m_vecLastFacing, FIELD_VECTOR)
DATA_FIELD(m_hWeapon, FIELD_EHANDLE)
DATA_UTLVECTOR(m_hScreens, FIELD_EHANDLE)
DATA_END()

QV_SERVER_CLASS_IMPL(CBaseViewModel, DT_BaseViewModel)
SEND_TABLE_BEGIN(CBaseViewModel, DT_BaseViewModel)
SendPropInt("m_nModelIndex", static_cast<int>(offsetof(CBaseViewModel, m_nModelIndex)), 4, 11, 0),
	SendPropInt(SEND_MEMBER(m_nBody), 8, 0), SendPropInt(SEND_MEMBER(m_nSkin), 10, 0),
	SendPropInt(SEND_MEMBER(m_nSequence), 8, PROPF_UNSIGNED), SendPropInt(SEND_MEMBER(m_nViewModelIndex), 1, PROPF_UNSIGNED),
	SendPropFloat(SEND_MEMBER(m_flPlaybackRate), 8, PROPF_ROUNDUP, -4.0f, 12.0f),
	SendPropInt("m_fEffects", static_cast<int>(offsetof(CBaseViewModel, m_fEffects)), 4, 10, PROPF_UNSIGNED),
	SendPropInt(SEND_MEMBER(m_nAnimationParity), 3, PROPF_UNSIGNED), SendPropEHandle(SEND_MEMBER(m_hWeapon)),
	SendPropEHandle(SEND_MEMBER(m_hOwner)), SendPropInt(SEND_MEMBER(m_nNewSequenceParity), 3, PROPF_UNSIGNED),
	SendPropInt(SEND_MEMBER(m_nResetEventsParity), 3, PROPF_UNSIGNED),
	SendPropInt(SEND_MEMBER(m_nMuzzleFlashParity), 2, PROPF_UNSIGNED),
	SendPropFloat(SEND_MEMBER_ARRAY(m_flPoseParameter), 8, 0, 0.0f, 1.0f),
	SendPropArray(STUDIO_MAX_POSE_PARAMS, sizeof(float), "m_flPoseParameter"), SEND_TABLE_END()

		CBaseViewModel::CBaseViewModel()
{
	SetRenderColorRGB(255, 255, 255);
	m_clrRender.a = 255;
}

void CBaseViewModel::Spawn()
{
	Precache();
	SetCollisionBounds(Vector(-8, -4, -2), Vector(8, 4, 2));
	SetSolid(SHAPE_NONE);
}

// Prediction also covers the cycle, activity, animation time and idle time, which this class's
// send table does not list.
DATA_PRED_BEGIN(CBaseViewModel)
DATA_PRED_FIELD(FIELD_INTEGER, m_nModelIndex)
DATA_PRED_FIELD(FIELD_INTEGER, m_nSkin)
DATA_PRED_FIELD(FIELD_INTEGER, m_nBody)
DATA_PRED_FIELD(FIELD_INTEGER, m_nSequence)
DATA_PRED_FIELD(FIELD_INTEGER, m_nViewModelIndex)
DATA_PRED_FIELD(FIELD_FLOAT, m_flPlaybackRate)
DATA_PRED_FIELD(FIELD_INTEGER, m_fEffects)
DATA_PRED_FIELD(FIELD_INTEGER, m_nAnimationParity)
DATA_PRED_FIELD(FIELD_EHANDLE, m_hWeapon)
DATA_PRED_FIELD(FIELD_FLOAT, m_flAnimTime)
DATA_PRED_FIELD(FIELD_EHANDLE, m_hOwner)
DATA_PRED_FIELD(FIELD_FLOAT, m_flTimeWeaponIdle)
DATA_PRED_FIELD(FIELD_INTEGER, m_Activity)
DATA_PRED_FIELD(FIELD_FLOAT, m_flCycle)
DATA_PRED_END()

CBasePlayer* CBaseViewModel::GetOwnerPlayer() const { return m_hOwner.Get(); }

CBaseEntity* CBaseViewModel::GetWeapon() const { return m_hWeapon.Get(); }

void CBaseViewModel::SetOwner(CBasePlayer* player) { NetworkSet(m_hOwner, player); }

void CBaseViewModel::SetIndex(int index)
{
	if (index == m_nViewModelIndex)
		return;
	// The send table gives the index one unsigned bit, so only 0 and 1 reach a client intact.
	m_nViewModelIndex = index;
	NetworkStateChanged();
}

void CBaseViewModel::PlaySequence(int sequence)
{
	if (m_nSequence != sequence)
	{
		m_nSequence = sequence;
		NetworkStateChanged();
	}
	// Steps even when the same sequence plays again, which would otherwise leave the sequence
	// number unchanged for a client. Wrapping at 8 fits the three bits sent: 7 is followed by 0.
	m_nAnimationParity = (m_nAnimationParity + 1) % 8;
	NetworkStateChanged();
	if (CBaseCombatWeapon* weapon = m_hWeapon.Get())
		weapon->TrueQueryTwo();
	SetCycle(0.0f);
	ResetSequenceInfo();
}

void CBaseViewModel::SetWeaponModel(const char* modelName, CBaseCombatWeapon* weapon)
{
	// Done before the model check, so that two weapons sharing a model still hand over the handle.
	if (m_hWeapon.Get() != weapon)
	{
		m_hWeapon = weapon;
		NetworkStateChanged();
	}
	if (modelName && !modelName[0])
		modelName = nullptr;
	if (modelName == m_sVMName)
		return;
	m_sVMName = modelName;
	if (modelName)
		SetModel(modelName);
	else
	{
		// No model: the precache table's empty first slot (an empty name is no precached model).
		SetModelIndex(0);
		m_ModelName = STRING_NONE;
	}
	if (weapon)
		weapon->TrueQueryTwo();
}

void CBaseViewModel::ApplyViewLag(Vector& origin, QAngle& angles, const QAngle& referenceAngles)
{
	Vector forward;
	AnglesToVectors(angles, &forward, nullptr, nullptr);
	const float frameTime = g_engineGlobals ? g_engineGlobals->frametime : 0.0f;
	// With no time passed there is no sway step, though the pitch offset below still applies.
	if (frameTime != 0.0f)
	{
		Vector difference = forward - m_vecLastFacing;
		// A jump of the view (a teleport, a respawn) restarts the sway instead of swinging across.
		if (std::fabs(difference.x) > 1.5f || std::fabs(difference.y) > 1.5f || std::fabs(difference.z) > 1.5f)
			m_vecLastFacing = forward;
		// Closes part of the gap per frame: at 0.02 seconds the kept facing moves a tenth of the
		// way. Normalising then restores the unit length that the blend changes.
		m_vecLastFacing = m_vecLastFacing + difference * (frameTime * 5.0f);
		NormalizeVector(m_vecLastFacing);
		// Uses the gap from before the blend; a gap of 0.1 moves the model 0.5 units against the
		// turn.
		origin = origin + difference * -5.0f;
	}
	Vector forwardRef, rightRef, upRef;
	AnglesToVectors(referenceAngles, &forwardRef, &rightRef, &upRef);
	// The signed range matters here: 350 counts as -10, not as a huge pitch. Looking down by 40
	// moves the model 1.4 back, 1.2 left and 0.8 down.
	const float pitch = AngleNormalize(referenceAngles.x);
	origin = origin + forwardRef * (pitch * -0.035f) + rightRef * (pitch * -0.03f) + upRef * (pitch * -0.02f);
}

int CBaseViewModel::UpdateTransmitState()
{
	if (IsEffectActive(EFFECTF_NODRAW))
		return SetTransmitState(FL_EDICT_DONTSEND);
	// Whom it reaches is decided per client.
	return SetTransmitState(0);
}

int CBaseViewModel::ShouldTransmit(const TransmitCheck* info)
{
	CBasePlayer* owner = GetOwnerPlayer();
	CBaseEntity* recipient = info ? CBaseEntity::FromEdict(info->m_pClientEnt) : nullptr;
	// Both can be null, and without the owner check a missing owner would match a missing
	// recipient.
	if (owner && recipient == owner)
		return FL_EDICT_ALWAYS;
	CBasePlayer* viewer = ToBasePlayer(recipient);
	if (!viewer)
		return FL_EDICT_DONTSEND;
	// The relay sees through the eyes of whoever its director is watching.
	if (viewer->pl.relay)
	{
		IKRTVDirector* director = KRTVDirector();
		const int watched = director ? director->GetViewEntity() : 0;
		viewer = watched > 0 ? ToBasePlayer(UTIL_PlayerByIndex(watched)) : nullptr;
		if (!viewer)
			return FL_EDICT_DONTSEND;
	}
	// Following the owner in another observer mode, such as from behind, does not qualify.
	if (owner && viewer->GetObserverMode() == OBSERVE_IN_EYE && viewer->GetObserverTarget() == owner)
		return FL_EDICT_ALWAYS;
	return FL_EDICT_DONTSEND;
}

void CBaseViewModel::SetTransmit(TransmitCheck* info, bool always)
{
	// A model already marked for this client needs no second walk over its screens.
	if (info->m_pTransmitEdict->Get(entindex()))
		return;
	BaseClass::SetTransmit(info, always);
	for (int i = 0; i < m_hScreens.Count(); ++i)
	{
		// A handle whose screen is gone yields null and is skipped.
		if (CBaseEntity* screen = m_hScreens[i].Get())
			screen->SetTransmit(info, always);
	}
}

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

CBasePlayer* CBaseViewModel::GetOwnerPlayer() const
{
	CBaseEntity* owner = m_hOwner.Get();
	return owner && owner->IsPlayer() ? static_cast<CBasePlayer*>(owner) : nullptr;
}

void CBaseViewModel::SetOwner(CBasePlayer* player) { m_hOwner = player; }

void CBaseViewModel::SetIndex(int index)
{
	if (index == m_nViewModelIndex)
		return;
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
	m_nAnimationParity = (m_nAnimationParity + 1) % 8;
	SetCycle(0.0f);
	ResetSequenceInfo();
}

void CBaseViewModel::SetWeaponModel(const char* modelName, CBaseCombatWeapon* weapon)
{
	m_hWeapon = weapon;
	if (modelName && !modelName[0])
		modelName = nullptr;
	if (modelName == m_sVMName)
		return;
	m_sVMName = modelName;
	if (modelName)
	{
		SetModel(modelName);
		return;
	}
	// No model: the precache table's empty first slot (an empty name is no precached model).
	SetModelIndex(0);
	m_ModelName = STRING_NONE;
}

void CBaseViewModel::ApplyViewLag(Vector& origin, QAngle& angles, const QAngle& referenceAngles)
{
	Vector forward;
	AnglesToVectors(angles, &forward, nullptr, nullptr);
	const float frameTime = g_engineGlobals ? g_engineGlobals->frametime : 0.0f;
	if (frameTime != 0.0f)
	{
		Vector difference = forward - m_vecLastFacing;
		// A jump of the view (a teleport, a respawn) restarts the sway instead of swinging across.
		if (std::fabs(difference.x) > 1.5f || std::fabs(difference.y) > 1.5f || std::fabs(difference.z) > 1.5f)
			m_vecLastFacing = forward;
		m_vecLastFacing = m_vecLastFacing + difference * (frameTime * 5.0f);
		NormalizeVector(m_vecLastFacing);
		origin = origin + difference * -5.0f;
	}
	Vector forwardRef, rightRef, upRef;
	AnglesToVectors(referenceAngles, &forwardRef, &rightRef, &upRef);
	float pitch = referenceAngles.x;
	if (pitch > 180.0f)
		pitch -= 360.0f;
	else if (pitch < -180.0f)
		pitch += 360.0f;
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
	if (IsEffectActive(EFFECTF_NODRAW))
		return FL_EDICT_DONTSEND;
	CBasePlayer* owner = GetOwnerPlayer();
	CBaseEntity* recipient = info ? CBaseEntity::FromEdict(info->m_pClientEnt) : nullptr;
	if (owner && recipient == owner)
		return FL_EDICT_ALWAYS;
	if (!recipient || !recipient->IsPlayer())
		return FL_EDICT_DONTSEND;
	// No broadcast relay client exists in this game: a spectator is an ordinary player.
	CBasePlayer* viewer = static_cast<CBasePlayer*>(recipient);
	if (owner && viewer->GetObserverMode() == OBSERVE_IN_EYE && viewer->GetObserverTarget() == owner)
		return FL_EDICT_ALWAYS;
	return FL_EDICT_DONTSEND;
}

void CBaseViewModel::SetTransmit(TransmitCheck* info, bool always)
{
	if (info->m_pTransmitEdict->Get(entindex()))
		return;
	BaseClass::SetTransmit(info, always);
	for (int i = 0; i < m_hScreens.Count(); ++i)
	{
		if (CBaseEntity* screen = m_hScreens[i].Get())
			screen->SetTransmit(info, always);
	}
}

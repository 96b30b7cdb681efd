// What clients receive of animated entities: their animation state, the
// server's cycle unless the clients animate the model themselves, and the
// lighting origin with the model.
#include "platform/engine/server_game_entities.h"
#include "server/animation/baseanimating.h"
#include "server/entity/sendprop.h"

// Two kinds of code decide what a client learns of an animated entity. The send tables describe
// which members are sent and in how many bits, and the nested cycle table passes through
// SendProxy_ServerAnimationData, which can withhold it for each entity. The SetTransmit overrides
// mark further entities for sending, from an animated entity to its lighting origin and from there
// to the landmark.
EXTERN_SEND_TABLE(DT_BaseEntity);

// The server's cycle goes only to clients that do not animate the model themselves.
void* SendProxy_ServerAnimationData(const SendProp*, const void* structBase, const void* data, CSendProxyRecipients*,
									int)
{
	CBaseEntity* entity = const_cast<CBaseEntity*>(static_cast<const CBaseEntity*>(structBase));
	CBaseAnimating* animating = entity->GetBaseAnimating();
	// A null result withholds the whole nested table, so m_flCycle stays behind when the entity is
	// not animating or its clients run the animation.
	return animating && !animating->m_bClientSideAnimation ? const_cast<void*>(data) : nullptr;
}

// 15 bits split the range 0 to 1 into steps of about 0.00003.
SEND_TABLE_BEGIN(CBaseAnimating, DT_ServerAnimationData)
SendPropFloat(SEND_MEMBER(m_flCycle), 15, PROPF_ROUNDDOWN, 0.0f, 1.0f),
	SEND_TABLE_END()

		QV_SERVER_CLASS_IMPL(CBaseAnimating, DT_BaseAnimating) SEND_TABLE_BEGIN(CBaseAnimating, DT_BaseAnimating)
			SendPropDataTable("baseclass", 0, &REFERENCE_SEND_TABLE(DT_BaseEntity)),
	SendPropInt(SEND_MEMBER(m_nForceBone), 8, 0), SendPropVector(SEND_MEMBER(m_vecForce), -1, PROPF_NOSCALE),
	SendPropInt(SEND_MEMBER(m_nSkin), 10, 0), SendPropInt(SEND_MEMBER(m_nBody), 32, 0),
	SendPropInt(SEND_MEMBER(m_nHitboxSet), 2, PROPF_UNSIGNED),
	SendPropFloat(SEND_MEMBER(m_flModelWidthScale), 6, PROPF_ROUNDUP, 0.0f, 1.0f),
	SendPropFloat(SEND_MEMBER_ARRAY(m_flPoseParameter), 11, 0, 0.0f, 1.0f),
	SendPropArray(STUDIO_MAX_POSE_PARAMS, sizeof(float), "m_flPoseParameter"),
	SendPropInt(SEND_MEMBER(m_nSequence), 10, PROPF_UNSIGNED),
	SendPropFloat(SEND_MEMBER(m_flPlaybackRate), 8, PROPF_ROUNDUP, -4.0f, 12.0f),
	SendPropFloat(SEND_MEMBER_ARRAY(m_flEncodedController), 11, PROPF_ROUNDDOWN, 0.0f, 1.0f),
	SendPropArray(STUDIO_MAX_BONE_CTRLS, sizeof(float), "m_flEncodedController"),
	SendPropInt(SEND_MEMBER(m_bClientSideAnimation), 1, PROPF_UNSIGNED),
	SendPropInt(SEND_MEMBER(m_bClientSideFrameReset), 1, PROPF_UNSIGNED),
	SendPropInt(SEND_MEMBER(m_nNewSequenceParity), 3, PROPF_UNSIGNED | PROPF_CHANGES_OFTEN),
	SendPropInt(SEND_MEMBER(m_nResetEventsParity), 3, PROPF_UNSIGNED | PROPF_CHANGES_OFTEN),
	SendPropInt(SEND_MEMBER(m_nMuzzleFlashParity), 2, PROPF_UNSIGNED | PROPF_CHANGES_OFTEN),
	SendPropEHandle(SEND_MEMBER(m_hLightingOrigin)),
	SendPropDataTable("serveranimdata", 0, &REFERENCE_SEND_TABLE(DT_ServerAnimationData),
					  SendProxy_ServerAnimationData),
	SEND_TABLE_END()

		void CBaseAnimating::SetTransmit(TransmitCheck* info, bool always)
{
	// A bit already set ends the walk here, so entities that refer to each other in a circle
	// cannot recurse forever.
	if (info->m_pTransmitEdict->Get(entindex()))
		return;
	// The entity's own bit has to be set before the lighting origin is followed, or the check
	// above could not stop a circle.
	BaseClass::SetTransmit(info, always);
	if (CBaseEntity* lighting = m_hLightingOrigin.Get())
		lighting->SetTransmit(info, always);
}

QV_SERVER_CLASS_IMPL(CInfoLightingRelative, DT_InfoLightingRelative)
SEND_TABLE_BEGIN(CInfoLightingRelative, DT_InfoLightingRelative)
SendPropDataTable("baseclass", 0, &REFERENCE_SEND_TABLE(DT_BaseEntity)), SendPropEHandle(SEND_MEMBER(m_hLightingLandmark)),
	SEND_TABLE_END()

		void CInfoLightingRelative::SetTransmit(TransmitCheck* info, bool always)
{
	// Several lit entities can share this one; after the first has marked it, the others stop
	// here.
	if (info->m_pTransmitEdict->Get(entindex()))
		return;
	BaseClass::SetTransmit(info, always);
	// An empty handle gives null, and then just this entity is marked.
	if (CBaseEntity* landmark = m_hLightingLandmark.Get())
		landmark->SetTransmit(info, always);
}

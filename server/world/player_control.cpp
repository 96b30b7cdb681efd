/*
 * Swaps the local player into the controller's place and back, and probes for clip surfaces around
 * the controller. InputActivate copies the player's state into the save fields before it changes
 * the player, and InputDeactivate writes from those fields, so it relies on an earlier activation.
 * MeasureClipDistance is a five-step cycle whose direction and minima live in fields between
 * calls; InputActivate sets it to begin a new round.
 */
#include "server/world/player_control.h"

#include "brodel1/math/collision.h"
#include "brodel1/math/mathlib.h"
#include "platform/engine/engine_server.h"
#include "platform/engine/globalvars.h"
#include "platform/engine/physics_engine.h"
#include "server/animation/basecombatweapon.h"
#include "server/entry/engine_interfaces.h"
#include "server/entry/server_clock.h"
#include "server/entry/util.h"
#include "server/entry/util_trace.h"
#include "server/physics/physics_hook.h"
#include "server/player/kr2_player.h"

namespace
{
// What the clip search's traces stop at.
constexpr unsigned int kClipTraceMask = 0x40;
// The game material of clip surfaces.
constexpr int kClipMaterial = 'I';
} // namespace

// The kept player state is saved along with the active flag, so a game saved during a takeover can
// still hand the player back after a load.
DATA_BEGIN(CPlayer_Control)
DATA_FIELD(m_bActive, FIELD_BOOLEAN)
DATA_FIELD(m_nPClipTraceDir, FIELD_INTEGER)
DATA_FIELD(m_flCurrMinClipDist, FIELD_FLOAT)
DATA_FIELD(m_flLastMinClipDist, FIELD_FLOAT)
DATA_FIELD(m_nSaveFOV, FIELD_INTEGER)
DATA_FIELD(m_vSaveOrigin, FIELD_POSITION_VECTOR)
DATA_FIELD(m_vSaveAngles, FIELD_VECTOR)
DATA_FIELD(m_nSaveMoveType, FIELD_INTEGER)
DATA_FIELD(m_nSaveMoveCollide, FIELD_INTEGER)
DATA_FIELD(m_vSaveViewOffset, FIELD_VECTOR)
DATA_FIELD(m_pSaveWeapon, FIELD_EHANDLE)
DATA_INPUTFUNC(FIELD_VOID, "Activate", InputActivate)
DATA_INPUTFUNC(FIELD_VOID, "Deactivate", InputDeactivate)
DATA_INPUTFUNC(FIELD_FLOAT, "SetThrust", InputSetThrust)
DATA_INPUTFUNC(FIELD_FLOAT, "SetSideThrust", InputSetSideThrust)
DATA_END()

void CPlayer_Control::Spawn()
{
	Precache();
	SetFriction(0.55f);
	m_bActive = false;
	CreateVPhysics();
}

bool CPlayer_Control::CreateVPhysics()
{
	VPhysicsInitNormal(SHAPE_BBOX, 0, false);
	return true;
}

int CPlayer_Control::UpdateTransmitState()
{
	// The answer hangs on m_bActive, so both inputs set that flag before they call this.
	if (m_bActive)
		return SetTransmitState(FL_EDICT_ALWAYS);
	return BaseClass::UpdateTransmitState();
}

void CPlayer_Control::InputActivate(InputData&)
{
	m_bActive = true;
	AddEffects(EFFECTF_NODRAW);
	m_nPClipTraceDir = kClipRoundStart;
	// The minima are lowered by a less-than test, so they must start at the search's limit; from 0
	// no distance could lower them.
	m_flCurrMinClipDist = kClipSearchDistance;
	SetNextThink(Now());

	// With no local player of this class the cast gives null: the controller still turns active,
	// but nothing is saved or moved.
	if (auto* player = dynamic_cast<CKR2_Player*>(UTIL_GetLocalPlayer()))
	{
		m_nSaveFOV = player->GetFOV();
		m_vSaveOrigin = player->GetLocalOrigin();
		m_vSaveAngles = player->PlayerData()->v_angle;
		m_nSaveMoveType = player->GetMoveType();
		m_nSaveMoveCollide = player->GetMoveCollide();
		m_vSaveViewOffset = player->GetViewOffset();
		m_pSaveWeapon = player->GetActiveWeapon();

		player->AddSolidFlags(SOLIDF_NOT_SOLID);
		player->SetLocalOrigin(GetLocalOrigin());
		player->PlayerData()->v_angle = GetLocalAngles();
		player->SetViewOffset(Vector(0, 0, 0));
	}
	UpdateTransmitState();
}

void CPlayer_Control::InputDeactivate(InputData&)
{
	m_bActive = false;
	RemoveEffects(EFFECTF_NODRAW);
	UpdateTransmitState();
	SetThink(nullptr);
	SetTouch(nullptr);

	if (auto* player = dynamic_cast<CKR2_Player*>(UTIL_GetLocalPlayer()))
	{
		player->SetFOV(this, m_nSaveFOV, 0.0f);
		player->RemoveSolidFlags(SOLIDF_NOT_SOLID);
		player->SetLocalOrigin(m_vSaveOrigin);
		player->SetLocalAngles(m_vSaveAngles);
		player->SnapEyeAngles(m_vSaveAngles);
		player->StopFollowingEntity();
		player->SetMoveType(m_nSaveMoveType, m_nSaveMoveCollide);
		player->SetViewOffset(m_vSaveViewOffset);
		player->m_nControlClass = 0;
	}
	UpdateTransmitState();
}

float CPlayer_Control::MeasureClipDistance()
{
	// Directions 0 to 4 make a round; at index 5 the finished minimum is published and direction 0
	// is traced again in the same call.
	if (m_nPClipTraceDir == kClipRoundStart)
	{
		m_nPClipTraceDir = 0;
		m_flLastMinClipDist = m_flCurrMinClipDist;
		m_flCurrMinClipDist = kClipSearchDistance;
	}

	Vector forward, right, up;
	AnglesToVectors(GetLocalAngles(), &forward, &right, &up);
	const Vector start = GetAbsOrigin();
	Vector end = start;
	switch (m_nPClipTraceDir)
	{
	case 0:
		end = start - right * kClipSearchDistance;
		break;
	case 1:
		end = start + right * kClipSearchDistance;
		break;
	case 2:
		end = start + up * kClipSearchDistance;
		break;
	case 3:
		end = start - up * kClipSearchDistance;
		break;
	default:
		// The trace ahead is twice as long, 3200 units, but a hit still counts only below 1600: at
		// fraction 0.625 it is 2000 away and changes nothing, at 0.25 it is 800 away and can
		// count.
		end = start + forward * (2.0f * kClipSearchDistance);
		break;
	}
	++m_nPClipTraceDir;

	TraceResult trace;
	UTIL_TraceLine(start, end, kClipTraceMask, this, 0, &trace);
	const surfacedata_t* surface = physprops ? physprops->GetSurfaceData(trace.surface.surfaceProps) : nullptr;
	if (trace.fraction < 1.0f && surface && surface->game.material == kClipMaterial)
	{
		const float distance = (end - start).Length() * trace.fraction;
		if (distance < m_flCurrMinClipDist)
			m_flCurrMinClipDist = distance;
		// A nearer surface lowers the answer at once, in mid-round, while the answer can rise only
		// when the next round begins.
		if (distance < m_flLastMinClipDist)
			m_flLastMinClipDist = distance;
	}
	return m_flLastMinClipDist;
}

/*
 * Plays a networked list of full-screen materials through the view's single overlay slot. Data
 * updates start the sequence, end it or make it jump to the overlay the server wants, and the
 * think moves it on when the current overlay's time is up. Each of these goes through
 * StartCurrentOverlay, which checks the index, sets the end time and fills the slot.
 */
#include "client/effects/c_screen_overlay.h"

#include "client/entry/engine_interfaces.h"
#include "client/view/clientthinklist.h"
#include "client/view/iviewrender.h"
#include "platform/engine/engine_client.h"
#include "platform/brodel0/dbg.h"
#include "platform/engine/material_system.h"
#include "platform/quenlib/commandline.h"

EXTERN_RECV_TABLE(DT_BaseEntity);

QV_CLIENT_CLASS_IMPL(C_EnvScreenOverlay, DT_EnvScreenOverlay, CEnvScreenOverlay);
RECV_TABLE_BEGIN(C_EnvScreenOverlay, DT_EnvScreenOverlay)
RecvPropDataTable("baseclass", 0, 0, &REFERENCE_RECV_TABLE(DT_BaseEntity)),
	RecvPropString(RECV_MEMBER_TABLE(m_iszOverlayNames), C_EnvScreenOverlay::kNameSize),
	RecvPropArray(C_EnvScreenOverlay::kMaxOverlays, C_EnvScreenOverlay::kNameSize, "m_iszOverlayNames"),
	RecvPropFloat(RECV_MEMBER_ARRAY(m_flOverlayTimes)),
	RecvPropArray(C_EnvScreenOverlay::kMaxOverlays, static_cast<int>(sizeof(float)), "m_flOverlayTimes"),
	RecvPropFloat(RECV_MEMBER(m_flStartTime)), RecvPropInt(RECV_MEMBER(m_iDesiredOverlay)),
	RecvPropInt(RECV_MEMBER(m_bIsActive)),
RECV_TABLE_END()

namespace
{
// Every name goes through the material system's own lookup, which refuses names that would
// leave the materials folder: a name from the network reaches nothing else.
IMaterial* FindOverlay(const char* name)
{
	return materials ? materials->LookupMaterial(name, TEXTURE_GROUP_CLIENT_EFFECTS, false) : nullptr;
}
} // namespace

void C_EnvScreenOverlay::PreDataUpdate(DataUpdateKind updateType)
{
	C_BaseEntity::PreDataUpdate(updateType);
	// Saved before the new values arrive, so that PostDataUpdate can tell an active flag that has
	// just gone off from one that was off already.
	m_bWasActive = m_bIsActive;
}

void C_EnvScreenOverlay::PostDataUpdate(DataUpdateKind updateType)
{
	C_BaseEntity::PostDataUpdate(updateType);
	// A received name may fill its whole buffer, and the code below reads it as a terminated
	// string.
	for (auto& name : m_iszOverlayNames)
		name[kNameSize - 1] = '\0';
	// The sequence starts only into an empty slot, so an update during a running overlay does not
	// set it back to the first.
	if (m_bIsActive && m_flStartTime > 0.0f && view && !view->GetScreenOverlayMaterial())
		StartOverlays();
	if (m_flStartTime == -1.0f)
	{
		SetNextClientThink(CLIENT_THINK_REMOVE);
		if (m_bWasActive && !m_bIsActive && view)
			view->SetScreenOverlayMaterial(nullptr);
	}
	if (m_iDesiredOverlay != m_iCachedDesiredOverlay)
	{
		m_iCachedDesiredOverlay = m_iDesiredOverlay;
		m_iCurrentOverlay = m_iDesiredOverlay;
		StartCurrentOverlay();
	}
	if (updateType == UPDATE_KIND_CREATED && CommandLine()->CheckParm("-makereslists"))
		for (const auto& name : m_iszOverlayNames)
			if (name[0])
				FindOverlay(name);
}

void C_EnvScreenOverlay::StartOverlays()
{
	m_iCurrentOverlay = 0;
	m_flCurrentOverlayTime = 0.0f;
	m_iCachedDesiredOverlay = 0;
	SetNextClientThink(CLIENT_THINK_ALWAYS);
	StartCurrentOverlay();
	// The cached value was just set to 0, so a wanted overlay other than the first is started
	// here, and PostDataUpdate then finds no difference and does not start it again.
	if (m_iDesiredOverlay != m_iCachedDesiredOverlay)
	{
		m_iCachedDesiredOverlay = m_iDesiredOverlay;
		m_iCurrentOverlay = m_iDesiredOverlay;
		StartCurrentOverlay();
	}
}

void C_EnvScreenOverlay::StopOverlays()
{
	SetNextClientThink(CLIENT_THINK_REMOVE);
	if (m_bWasActive && !m_bIsActive && view)
		view->SetScreenOverlayMaterial(nullptr);
}

void C_EnvScreenOverlay::StartCurrentOverlay()
{
	// The index comes from the network: only one inside the list names an overlay.
	if (m_iCurrentOverlay < 0 || m_iCurrentOverlay >= kMaxOverlays || !m_iszOverlayNames[m_iCurrentOverlay][0])
	{
		// A start time of 0 fails the test in PostDataUpdate, so the ended sequence stays ended
		// until the server sends a new one.
		m_flStartTime = 0.0f;
		StopOverlays();
		return;
	}
	const float time = m_flOverlayTimes[m_iCurrentOverlay];
	// A time of -1 means no end, and ClientThink then never moves on. Otherwise 3 seconds begun at
	// 12 end at 15.
	m_flCurrentOverlayTime = time == -1.0f ? -1.0f : (g_engineGlobals ? g_engineGlobals->curtime : 0.0f) + time;
	const char* name = m_iszOverlayNames[m_iCurrentOverlay];
	IMaterial* material = FindOverlay(name);
	if (!material || material->IsMissingMaterial())
	{
		Warning("env_screenoverlay couldn't find overlay %s.\n", name);
		StopOverlays();
		return;
	}
	if (view)
		view->SetScreenOverlayMaterial(material);
}

void C_EnvScreenOverlay::ClientThink()
{
	const float now = g_engineGlobals ? g_engineGlobals->curtime : 0.0f;
	if (m_flCurrentOverlayTime != -1.0f && m_flCurrentOverlayTime < now)
	{
		++m_iCurrentOverlay;
		StartCurrentOverlay();
	}
}

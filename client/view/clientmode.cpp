#include "client/view/clientmode.h"

#include "brodel1/keyvalues/keyvalues.h"
#include "client/entry/engine_interfaces.h"
#include "client/hud/baseviewport.h"
#include "client/hud/hud.h"
#include "client/panex/animationcontroller.h"
#include "platform/engine/engine_client.h"
#include "platform/engine/game_events.h"
#include "client/panex/clientpanex.h"
#include "client/panex/panel.h"
#include "client/panex/toolkit.h"
#include "client/player/c_baseplayer.h"
#include "client/view/panelmetaclassmgr.h"
#include "platform/engine/panex/ischeme.h"
#include "platform/engine/panex/isurface.h"

void ClientModeShared::Init()
{
	if (m_pViewport)
		m_pViewport->LoadHudLayout();
}

void ClientModeShared::Enable()
{
	if (!m_pViewport)
		return;
	if (panex::PanelHandle root = GetClientRootPanel())
		m_pViewport->SetParent(root);
	m_pViewport->SetVisible(true);
	Layout();
}

void ClientModeShared::Disable()
{
	if (!m_pViewport)
		return;
	if (GetClientRootPanel())
		m_pViewport->SetParent(panex::kNoPanel);
	m_pViewport->SetVisible(false);
}

void ClientModeShared::Layout()
{
	if (!m_pViewport || !panex::GetSurface())
		return;
	int wide, tall;
	panex::GetSurface()->GetScreenSize(wide, tall);
	m_pViewport->SetBounds(0, 0, wide, tall);
}

void ClientModeShared::ProcessInput(bool active) { gHUD.ProcessInput(active); }

void ClientModeShared::CreateMove(float inputSampleTime, CUserCmd* cmd)
{
	if (C_BasePlayer* player = C_BasePlayer::GetLocalPlayer())
		player->CreateMove(inputSampleTime, cmd);
}

void ClientModeShared::LevelInit(const char* mapName)
{
	if (m_pViewport && m_pViewport->GetAnimationController())
		m_pViewport->GetAnimationController()->RunEvent("LevelInit");
	if (!gameeventmanager)
		return;
	if (IGameEvent* event = gameeventmanager->CreateEvent("game_newmap"))
	{
		event->SetString("mapname", mapName ? mapName : "");
		gameeventmanager->FireEventClientSide(event);
	}
}

panex::Panel* ClientModeShared::GetViewport() { return m_pViewport; }

panex::AnimationController* ClientModeShared::GetViewportAnimationController()
{
	return m_pViewport ? m_pViewport->GetAnimationController() : nullptr;
}

void ClientModeShared::ReloadScheme()
{
	if (m_pViewport)
		m_pViewport->ReloadScheme("resource/ClientScheme.res");
}

void ClientModeShared::ShutdownViewportPanels()
{
	delete m_pViewport;
	m_pViewport = nullptr;
}

IClientMode* g_pClientMode = nullptr;

namespace
{
CKRModeManager g_ModeManager;
} // namespace

CKRModeManager* modemanager = &g_ModeManager;

void CKRModeManager::Init()
{
	g_pClientMode = GetClientModeNormal();
	PanelMetaClassMgr()->LoadDefinitionFile("scripts/panex_screens.txt");
}

void CKRModeManager::LevelInit(const char* mapName)
{
	if (g_pClientMode)
		g_pClientMode->LevelInit(mapName);
}

void CKRModeManager::LevelShutdown()
{
	if (g_pClientMode)
		g_pClientMode->LevelShutdown();
}

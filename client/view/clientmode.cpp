#include "client/view/clientmode.h"

#include "brodel1/keyvalues/keyvalues.h"
#include "client/entry/engine_interfaces.h"
#include "client/hud/hud.h"
#include "client/panex/animationcontroller.h"
#include "platform/engine/engine_client.h"
#include "client/panex/clientpanex.h"
#include "client/panex/panel.h"
#include "client/panex/toolkit.h"
#include "client/player/c_baseplayer.h"
#include "platform/engine/panex/ischeme.h"
#include "platform/engine/panex/isurface.h"

void ClientModeShared::InitViewport()
{
	if (m_pViewport)
		return;
	m_pViewport = new panex::Panel(nullptr, "Viewport");
	m_pViewport->SetParent(GetClientRootPanel());
	m_pViewport->SetPaintBackgroundEnabled(false);
	// The HUD's panels live under the viewport and take its scheme.
	if (panex::IScheme* schemes = panex::GetSchemeManager())
		if (panex::HScheme scheme = schemes->LoadSchemeFromFile("resource/ClientScheme.res", "ClientScheme"))
			m_pViewport->SetScheme(scheme);
	m_pAnimationController = new panex::AnimationController(m_pViewport);
	m_pAnimationController->LoadScript("scripts/HudAnimations.txt");
	Layout();
}

void ClientModeShared::Init()
{
	if (!m_pViewport)
		return;
	KeyValues* layout = new KeyValues("layout");
	if (layout->LoadFromFile(filesystem, "scripts/HudLayout.res"))
		for (KeyValues* block = layout->GetFirstSubKey(); block; block = block->GetNextKey())
			if (panex::Panel* panel = m_pViewport->FindChildByName(block->GetNameString()))
				panel->ApplySettings(block);
	layout->deleteThis();
}

void ClientModeShared::Enable()
{
	if (m_pViewport)
		m_pViewport->SetVisible(true);
}

void ClientModeShared::Disable()
{
	if (m_pViewport)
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

void ClientModeShared::Update()
{
	if (m_pAnimationController && engine)
		m_pAnimationController->Advance(engine->Time());
}

void ClientModeShared::ShutdownViewportPanels()
{
	// The controller is a child of the viewport and goes with it.
	m_pAnimationController = nullptr;
	delete m_pViewport;
	m_pViewport = nullptr;
}

IClientMode* g_pClientMode = nullptr;

namespace
{
CKRModeManager g_ModeManager;
} // namespace

CKRModeManager* modemanager = &g_ModeManager;

void CKRModeManager::Init() { g_pClientMode = GetClientModeNormal(); }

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

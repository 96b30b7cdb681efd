#include "client/view/clientmode.h"

#include <cstring>

#include "brodel1/convar/convar.h"
#include "brodel1/keyvalues/keyvalues.h"
#include "client/entry/engine_interfaces.h"
#include "client/hud/baseviewport.h"
#include "client/hud/hud.h"
#include "client/hud/hud_chat.h"
#include "client/hud/weapon_selection.h"
#include "client/panex/animationcontroller.h"
#include "platform/engine/engine_client.h"
#include "platform/engine/game_events.h"
#include "client/panex/clientpanex.h"
#include "client/panex/panel.h"
#include "client/panex/toolkit.h"
#include "client/player/c_basecombatweapon.h"
#include "client/player/c_baseplayer.h"
#include "client/player/input.h"
#include "client/view/panelmetaclassmgr.h"
#include "platform/engine/panex/ischeme.h"
#include "platform/engine/panex/iinput.h"
#include "platform/engine/panex/isurface.h"

void ClientModeShared::Init()
{
	m_pChatElement = dynamic_cast<CBaseHudChat*>(gHUD.FindElement("CHudChat"));
	m_pWeaponSelection = dynamic_cast<CBaseHudWeaponSelection*>(gHUD.FindElement("CHudWeaponSelection"));
	if (m_pViewport)
		m_pViewport->LoadHudLayout();
}

int ClientModeShared::KeyInput(int down, int keyNumber, const char* currentBinding)
{
	// The console on screen takes the keys; the game leaves them to the engine.
	if (engine && engine->Con_IsVisible())
		return 1;
	if (currentBinding)
	{
		// Exact names only: "messagemode " with a space is some other binding.
		if (!std::strcmp(currentBinding, "messagemode") || !std::strcmp(currentBinding, "say"))
		{
			if (down)
				StartMessageMode(1);
			return 0;
		}
		if (!std::strcmp(currentBinding, "messagemode2") || !std::strcmp(currentBinding, "say_team"))
		{
			if (down)
				StartMessageMode(2);
			return 0;
		}
	}
	C_BasePlayer* player = C_BasePlayer::GetLocalPlayer();
	if (player && player->GetObserverMode() > 1 && down && currentBinding)
	{
		if (!std::strcmp(currentBinding, "+duck"))
		{
			if (m_pViewport)
				m_pViewport->ShowPanel("specmenu", true);
			return 0;
		}
		static const char* const kSpectatorKeys[][2] = {
			{"+attack", "spec_next"}, {"+attack2", "spec_prev"}, {"+jump", "spec_mode"}};
		for (const auto& key : kSpectatorKeys)
			if (!std::strcmp(currentBinding, key[0]))
			{
				if (engine)
					engine->ClientCmd(key[1]);
				return 0;
			}
	}
	// The open weapon selection takes its cancel key; then the weapon in hand may want the key.
	if (m_pWeaponSelection && !m_pWeaponSelection->KeyInput(down, keyNumber, currentBinding))
		return 0;
	if (C_BaseCombatWeapon* weapon = GetActiveWeapon())
		return weapon->KeyInput(down, keyNumber, currentBinding);
	return 1;
}

void ClientModeShared::StartMessageMode(int mode)
{
	if ((g_engineGlobals && g_engineGlobals->maxClients <= 1) || !m_pChatElement)
		return;
	m_pChatElement->StartMessageMode(mode);
}

panex::Panel* ClientModeShared::GetMessagePanel()
{
	if (m_pChatElement && m_pChatElement->GetInputLine() && m_pChatElement->GetInputLine()->IsVisible())
		return m_pChatElement->GetInputLine()->GetInputPanel();
	return nullptr;
}

namespace
{
// The in-game panel input context of the level; the default context when there is none.
panex::InputContextHandle g_InGameInputContext = panex::kDefaultInputContext;
} // namespace

void ClientModeShared::LevelShutdown()
{
	if (m_pChatElement)
		m_pChatElement->StopMessageMode();
	if (g_InGameInputContext != panex::kDefaultInputContext)
	{
		if (panex::IInput* input = panex::GetInput())
			input->DestroyInputContext(g_InGameInputContext);
		g_InGameInputContext = panex::kDefaultInputContext;
	}
}

void ClientModeShared::ActivateInGamePanelContext(panex::Panel* panel)
{
	panex::IInput* input = panex::GetInput();
	if (!input || !panel || g_InGameInputContext == panex::kDefaultInputContext)
		return;
	input->AssociatePanelWithInputContext(g_InGameInputContext, panel->GetPanelHandle());
	input->ActivateInputContext(g_InGameInputContext);
}

void ClientModeShared::DeactivateInGamePanelContext()
{
	if (panex::IInput* input = panex::GetInput())
		input->ActivateInputContext(panex::kDefaultInputContext);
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

void ClientModeShared::ProcessInput(bool active)
{
	// The elements see this frame's buttons (the weapon selection takes an attack from them).
	if (active && input)
		gHUD.m_iKeyBits = input->GetButtonBits(false);
	gHUD.ProcessInput(active);
}

void ClientModeShared::CreateMove(float inputSampleTime, CUserCmd* cmd)
{
	if (C_BasePlayer* player = C_BasePlayer::GetLocalPlayer())
		player->CreateMove(inputSampleTime, cmd);
}

void ClientModeShared::LevelInit(const char* mapName)
{
	if (m_pChatElement)
		m_pChatElement->StopMessageMode();
	if (m_pViewport && m_pViewport->GetAnimationController())
		m_pViewport->GetAnimationController()->RunEvent("LevelInit");
	if (g_InGameInputContext == panex::kDefaultInputContext)
		if (panex::IInput* input = panex::GetInput())
			g_InGameInputContext = input->CreateInputContext();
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
ConVar viewmodel_fov("viewmodel_fov", "54", 0x4000);
} // namespace

float ClientModeShared::GetViewModelFOV() { return viewmodel_fov.GetFloat(); }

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

#include "client/view/clientmode.h"

#include <cstring>
#include <string>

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
#include "client/player/c_team.h"
#include "client/player/c_basecombatweapon.h"
#include "client/player/c_baseplayer.h"
#include "client/player/input.h"
#include "client/view/panelmetaclassmgr.h"
#include "brodel1/bitbuf/bitbuf.h"
#include "client/effects/c_recipientfilter.h"
#include "client/effects/particlemgr.h"
#include "client/entities/c_panexscreen.h"
#include "client/entry/c_tracefilters.h"
#include "client/entry/usermessages.h"
#include "client/hud/iviewport.h"
#include "client/view/krtvcamera.h"
#include "client/game_layer/qv_camerainfo.h"
#include "platform/engine/iclientrender.h"
#include "platform/engine/ienginesound.h"
#include "platform/engine/viewsetup.h"
#include "platform/engine/convar_registry.h"
#include "platform/brodel0/dbg.h"
#include "platform/engine/panex/ischeme.h"
#include "platform/engine/panex/iinput.h"
#include "platform/engine/panex/ipanel.h"
#include "platform/engine/panex/isurface.h"

namespace
{
// The texts a "PANEXMenu" message carries are cut to these buffers; the rest of each is read past.
constexpr int kPanelNameBytes = 2048;
constexpr int kPanelDataBytes = 255;
// The toolkit's cursor code that shows no cursor.
constexpr panex::HCursor kCursorNone = 1;

const char* const kModeEvents[] = {"player_connect", "player_disconnect", "player_team", "server_cvar",
								   "player_changename"};

ConVar* FindVarByName(const char* name) { return cvar ? cvar->FindVar(name) : nullptr; }

// The entity index of the player with that user id; 0 when no player has it.
int PlayerIndexOfUserId(int userId)
{
	if (!engine)
		return 0;
	const int maxClients = engine->GetMaxClients();
	for (int index = 1; index <= maxClients; ++index)
	{
		player_info_t info;
		if (engine->QueryPlayerInfo(index, &info) && info.userID == userId)
			return index;
	}
	return 0;
}

std::string PlayerName(int index)
{
	player_info_t info;
	if (engine && index > 0 && engine->QueryPlayerInfo(index, &info))
		return std::string(info.name, strnlen(info.name, sizeof(info.name)));
	return std::string();
}

// The per-player sound effect back to none, at once.
void ResetPlayerSoundEffect()
{
	if (!enginesound)
		return;
	CLocalPlayerFilter filter;
	enginesound->SetPlayerDSP(filter, 0, true);
}

// The name of the team entity of that number; null when there is none.
const char* TeamNameOf(int team)
{
	C_Team* found = FindTeamByNumber(team);
	return found ? found->GetTeamNameText() : nullptr;
}

// The game's client mode once the mode manager has set it, else the mode it will set.
void ReloadSchemeCommand()
{
	if (IClientMode* mode = g_pClientMode ? g_pClientMode : GetClientModeNormal())
		mode->ReloadScheme();
}
ConCommand hud_reloadscheme("hud_reloadscheme", ReloadSchemeCommand, "Reloads hud layout and animation scripts.");
} // namespace

void ClientModeShared::Init()
{
	m_pChatElement = dynamic_cast<CBaseHudChat*>(gHUD.FindElement("CHudChat"));
	m_pWeaponSelection = dynamic_cast<CBaseHudWeaponSelection*>(gHUD.FindElement("CHudWeaponSelection"));
	if (m_pViewport)
		m_pViewport->LoadHudLayout();
	if (gameeventmanager)
		for (const char* name : kModeEvents)
			gameeventmanager->AddListener(this, name, false);
	KRTVCamera()->Init();
	m_CursorNone = kCursorNone;
	if (usermessages)
		usermessages->HookMessage("PANEXMenu", MsgFunc_PANEXMenu);
}

void ClientModeShared::Shutdown()
{
	KRTVCamera()->Shutdown();
	if (gameeventmanager)
		gameeventmanager->RemoveListener(this);
}

void ClientModeShared::MsgFunc_PANEXMenu(CBitBufferReader& message)
{
	char name[kPanelNameBytes];
	message.ReadString(name, sizeof(name));
	const bool show = message.ReadByte() != 0;
	IViewPortPanel* panel = g_pViewportInterface ? g_pViewportInterface->FindPanelByName(name) : nullptr;
	if (!panel)
		return;
	const int count = message.ReadByte();
	if (count > 0)
	{
		KeyValues* data = new KeyValues("data");
		for (int i = 0; i < count; ++i)
		{
			// A count beyond the message's end stops where the message does.
			if (message.IsOverflowed() || message.GetNumBitsLeft() <= 0)
				break;
			char key[kPanelDataBytes];
			char value[kPanelDataBytes];
			message.ReadString(key, sizeof(key));
			message.ReadString(value, sizeof(value));
			if (message.IsOverflowed())
				break;
			data->SetString(key, value);
		}
		panel->SetData(data);
		data->deleteThis();
	}
	g_pViewportInterface->ShowPanel(panel, show);
}

void ClientModeShared::FireGameEvent(IGameEvent* event)
{
	m_pChatElement = dynamic_cast<CBaseHudChat*>(gHUD.FindElement("CHudChat"));
	const char* name = event->GetName();
	if (!std::strcmp(name, "player_connect"))
	{
		if (m_pChatElement)
			m_pChatElement->Printf("%s has joined the game\n", event->GetString("name"));
	}
	else if (!std::strcmp(name, "player_disconnect"))
	{
		const int index = PlayerIndexOfUserId(event->GetInt("userid"));
		if (m_pChatElement && index > 0 && PlayerEntityByIndex(index))
			m_pChatElement->Printf("%s left the game (%s)\n", PlayerName(index).c_str(), event->GetString("reason"));
	}
	else if (!std::strcmp(name, "player_team"))
	{
		const int index = PlayerIndexOfUserId(event->GetInt("userid"));
		if (m_pChatElement && index > 0 && PlayerEntityByIndex(index))
		{
			const int team = event->GetInt("team");
			if (const char* teamName = TeamNameOf(team))
				m_pChatElement->Printf("Player %s joined team %s\n", PlayerName(index).c_str(), teamName);
			else
				m_pChatElement->Printf("Player %s joined team %i\n", PlayerName(index).c_str(), team);
		}
	}
	else if (!std::strcmp(name, "player_changename"))
	{
		if (m_pChatElement)
			m_pChatElement->Printf("%s changed name to %s\n", event->GetString("oldname"), event->GetString("newname"));
	}
	else if (!std::strcmp(name, "server_cvar"))
	{
		if (m_pChatElement)
			m_pChatElement->Printf("Server cvar \"%s\" changed to %s\n", event->GetString("cvarname"),
								   event->GetString("cvarvalue"));
	}
	else
	{
		DevMsg(2, "Unhandled GameEvent in ClientModeShared::FireGameEvent - %s\n", name);
	}
}

void ClientModeShared::OverrideView(viewsetup_t* view)
{
	if (C_BasePlayer* player = C_BasePlayer::GetLocalPlayer())
		player->OverrideView(view);
	// Without a camera of the level's camera file and without the fixed camera, the input's camera
	// holds no view of its own: a cut to no camera leaves it the empty record's (field of view 0,
	// which the 0..200 rule lets through), a view no wider than a line. The view stays the player's.
	if (!input || (!input->GetCameraInfo().IsOverridden() && input->GetCameraInfo().Cameras().empty()))
		return;
	view->origin = input->GetCameraOrigin();
	view->angles = input->GetCameraAngles();
	view->fov = input->GetCameraFOV();
}

void ClientModeShared::OverrideMouseInput(float* x, float* y)
{
	if (C_BaseCombatWeapon* weapon = GetActiveWeapon())
		weapon->OverrideMouseInput(x, y);
}

bool ClientModeShared::ShouldDrawLocalPlayer(C_BasePlayer* player)
{
	const int viewEntity = render ? render->GetViewEntity() : 0;
	if (!player || viewEntity != player->entindex())
		return true;
	return input && input->CAM_IsThirdPerson();
}

void ClientModeShared::UpdateViewportVisibility()
{
	if (!m_pViewport)
		return;
	// Without the variable the HUD is drawn.
	ConVar* drawHud = FindVarByName("cl_drawhud");
	const bool visible = !drawHud || drawHud->GetInt() != 0;
	if (m_pViewport->IsVisible() != visible)
		m_pViewport->SetVisible(visible);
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
	ResetPlayerSoundEffect();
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
	// The HUD takes no keys, whatever its new parent takes: they stay the game's bindings'
	// (a panel that wants them, the chat's line or a menu, is a popup of its own).
	m_pViewport->SetKeyboardInputEnabled(false);
	// The game holds the mouse: no cursor over the HUD, whatever a menu showed before.
	m_pViewport->SetCursor(m_CursorNone);
	if (panex::ISurface* surface = panex::GetSurface())
		surface->SetCursor(m_CursorNone);
	m_pViewport->SetVisible(true);
	m_pViewport->RequestFocus();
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

void ClientModeShared::PostRenderPanels() { g_ParticleMgr.SimulateUndrawnEffects(); }

void ClientModeShared::Layout()
{
	const panex::PanelHandle root = GetClientRootPanel();
	if (!m_pViewport || root == panex::kNoPanel || !panex::GetPanelInterface())
		return;
	int wide = 0, tall = 0;
	panex::GetPanelInterface()->GetSize(root, wide, tall);
	m_pViewport->SetBounds(0, 0, wide, tall);
}

void ClientModeShared::ProcessInput(bool active)
{
	if (!active)
		return;
	// The elements see this frame's buttons (the weapon selection takes an attack from them).
	if (input)
		gHUD.m_iKeyBits = input->GetButtonBits(false);
	gHUD.ProcessInput();
}

void ClientModeShared::CreateMove(float inputSampleTime, CUserCmd* cmd)
{
	if (C_BasePlayer* player = C_BasePlayer::GetLocalPlayer())
		player->CreateMove(inputSampleTime, cmd);
}

void ClientModeShared::LevelInit(const char* mapName)
{
	if (m_pViewport && m_pViewport->GetAnimationController())
		m_pViewport->GetAnimationController()->RunEvent("LevelInit");
	if (m_pChatElement)
		m_pChatElement->StopMessageMode();
	if (gameeventmanager)
		if (IGameEvent* event = gameeventmanager->CreateEvent("game_newmap"))
		{
			event->SetString("mapname", mapName ? mapName : "");
			gameeventmanager->FireEventClientSide(event);
		}
	if (g_InGameInputContext == panex::kDefaultInputContext)
		if (panex::IInput* input = panex::GetInput())
			g_InGameInputContext = input->CreateInputContext();
	ResetPlayerSoundEffect();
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
	// The in-world screens read their layouts again when they are next made.
	FlushScreenResourceCache();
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

IVModeManager* modemanager = &g_ModeManager;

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

#pragma once
// The client mode: the viewport the HUD and the game's screens live in, its
// layout and its share of input. The mode manager picks the mode at start-up.
namespace panex
{
class Panel;
class AnimationController;
} // namespace panex
class CUserCmd;
struct viewsetup_t;
class CBaseViewport;
class C_BaseEntity;
class C_BasePlayer;
class CBitBufferReader;

#include "platform/engine/game_events.h"

class IClientMode
{
public:
	virtual ~IClientMode() = default;
	virtual void InitViewport() = 0;
	virtual void Init() = 0;
	virtual void ShutdownViewportPanels() = 0;
	virtual void Shutdown() = 0;
	virtual void Enable() = 0;
	virtual void Disable() = 0;
	// Lays the viewport out over the whole screen.
	virtual void Layout() = 0;
	// Null before the derived mode made it and after ShutdownViewportPanels.
	virtual panex::Panel* GetViewport() = 0;
	// Runs the HUD's animation sequences; null without a viewport.
	virtual panex::AnimationController* GetViewportAnimationController() { return nullptr; }
	virtual void ProcessInput(bool active) = 0;
	virtual bool ShouldDrawDetailObjects() { return true; }
	virtual bool ShouldDrawEntity(C_BaseEntity* /*entity*/) { return true; }
	// Whether the local player's own model draws (the view does not look from its eyes).
	virtual bool ShouldDrawLocalPlayer(C_BasePlayer* /*player*/) { return true; }
	// False keeps every particle effect undrawn (they still simulate).
	virtual bool ShouldDrawParticles() { return true; }
	virtual bool ShouldDrawFog() { return true; }
	// The view renderer's hooks: the view may be changed, the view model's field of view, whether
	// the view model and detail objects draw, and the steps around the frame's drawing.
	virtual void OverrideView(viewsetup_t* /*view*/) {}
	// 0 when the mode consumed the key, 1 to let the engine run its binding.
	virtual int KeyInput(int down, int keyNumber, const char* currentBinding) { return 1; }
	// Opens the chat's input line (1 say, 2 say to the team).
	virtual void StartMessageMode(int mode) {}
	// The panel that takes typed text while the chat's input line shows; null otherwise.
	virtual panex::Panel* GetMessagePanel() { return nullptr; }
	virtual void OverrideMouseInput(float* x, float* y) {}
	virtual void CreateMove(float inputSampleTime, CUserCmd* cmd) {}
	virtual void LevelInit(const char* mapName) = 0;
	virtual void LevelShutdown() = 0;
	virtual bool ShouldDrawViewModel() { return true; }
	virtual bool ShouldDrawCrosshair() { return true; }
	virtual void AdjustEngineViewport(int& /*x*/, int& /*y*/, int& /*width*/, int& /*height*/) {}
	virtual void PreRender(viewsetup_t* /*view*/) {}
	virtual void PostRender() {}
	virtual void PostRenderPanels() {}
	virtual void PostRender2D() {}
	// The mouse goes to the panel (a screen in the world) until deactivated.
	virtual void ActivateInGamePanelContext(panex::Panel* panel) {}
	virtual void DeactivateInGamePanelContext() {}
	virtual float GetViewModelFOV() { return 54.0f; }
	// The viewport shows exactly while the HUD is drawn ("cl_drawhud").
	virtual void UpdateViewportVisibility() {}
	// Reads the HUD's scheme and layout again.
	virtual void ReloadScheme() {}
};

// The mode both games share: it owns the viewport the derived mode creates
// (deleted with the toolkit's panels, never at library unload, when the
// toolkit is gone), lays it over the client's root panel and hands the HUD
// its input step.
class CBaseHudChat;
class CBaseHudWeaponSelection;

class ClientModeShared : public IClientMode, public IGameEventListener2
{
public:
	void InitViewport() override {}
	// Places the HUD's panels as "scripts/HudLayout.res" says, listens for the players' and
	// server variables' events, starts the broadcast camera and hooks "PANEXMenu".
	void Init() override;
	// Stops the broadcast camera and the event listening.
	void Shutdown() override;
	// The connection, team, name and server-variable changes, as chat lines.
	void FireGameEvent(IGameEvent* event) override;
	// The player's own override, then the input system's camera.
	void OverrideView(viewsetup_t* view) override;
	void OverrideMouseInput(float* x, float* y) override;
	bool ShouldDrawLocalPlayer(C_BasePlayer* player) override;
	void UpdateViewportVisibility() override;
	// The chat's bindings open its input line; an observer's keys move the camera;
	// then the weapon selection and the active weapon may take the key.
	int KeyInput(int down, int keyNumber, const char* currentBinding) override;
	// Nothing with one player slot or without the chat.
	void StartMessageMode(int mode) override;
	// "viewmodel_fov".
	float GetViewModelFOV() override;
	panex::Panel* GetMessagePanel() override;
	void Enable() override;
	void Disable() override;
	void Layout() override;
	void ProcessInput(bool active) override;
	// Starts the HUD's "LevelInit" sequence and tells the client's listeners of the
	// new map ("game_newmap").
	void LevelInit(const char* mapName) override;
	// The chat's message mode ends with the level.
	void LevelShutdown() override;
	panex::Panel* GetViewport() override;
	void ShutdownViewportPanels() override;
	panex::AnimationController* GetViewportAnimationController() override;
	// The local player makes its own part of the command.
	void CreateMove(float inputSampleTime, CUserCmd* cmd) override;
	void ReloadScheme() override;
	// Through the level's in-game input context, made at its start and gone at its end.
	void ActivateInGamePanelContext(panex::Panel* panel) override;
	void DeactivateInGamePanelContext() override;
	// The particles' end of frame: what was drawn counts as seen.
	void PostRenderPanels() override;

	CBaseViewport* GetBaseViewport() { return m_pViewport; }
	// The "PANEXMenu" message: a viewport panel by name, shown or hidden, with its data.
	static void MsgFunc_PANEXMenu(CBitBufferReader& message);

protected:
	CBaseViewport* m_pViewport = nullptr;
	CBaseHudChat* m_pChatElement = nullptr; // found at Init
	CBaseHudWeaponSelection* m_pWeaponSelection = nullptr; // found at Init
	// The cursor while the mode is enabled: none (set at Init).
	int m_CursorNone = 0;
};

// The mode in use; null before the mode manager starts.
extern IClientMode* g_pClientMode;

// The game's mode, defined by the game-specific client code.
IClientMode* GetClientModeNormal();

// What the client entry asks of the game's mode manager, in slot order.
class IVModeManager
{
public:
	virtual void Init() = 0;
	virtual void SwitchMode(bool commander, bool force) = 0;
	virtual void LevelInit(const char* mapName) = 0;
	virtual void LevelShutdown() = 0;
	virtual ~IVModeManager() = default;
	virtual void SetMouseActive(bool active) = 0;
	virtual void SetViewSize(int width, int height) = 0;
};

class CKRModeManager final : public IVModeManager
{
public:
	// Selects the game's mode and reads the in-world screens' panel definitions.
	void Init() override;
	// This game has one mode: a new world switches nothing, and the mode
	// itself follows the mouse and the view.
	void SwitchMode(bool /*commander*/, bool /*force*/) override {}
	void LevelInit(const char* mapName) override;
	void LevelShutdown() override;
	void SetMouseActive(bool /*active*/) override {}
	void SetViewSize(int /*width*/, int /*height*/) override {}
};

extern IVModeManager* modemanager;

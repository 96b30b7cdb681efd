#pragma once
// The client mode: the viewport the HUD and the game's screens live in, its
// layout and its share of input. The mode manager picks the mode at start-up.
namespace panex
{
class Panel;
class AnimationController;
} // namespace panex
class CUserCmd;

class IClientMode
{
public:
	virtual ~IClientMode() = default;
	virtual void InitViewport() = 0;
	virtual void Init() = 0;
	virtual void Shutdown() = 0;
	virtual void Enable() = 0;
	virtual void Disable() = 0;
	// Lays the viewport out over the whole screen.
	virtual void Layout() = 0;
	virtual void ProcessInput(bool active) = 0;
	// The HUD's per-frame update: the viewport's visibility.
	virtual void Update() = 0;
	virtual void LevelInit(const char* mapName) = 0;
	virtual void LevelShutdown() = 0;
	// Null before InitViewport and after ShutdownViewportPanels.
	virtual panex::Panel* GetViewport() = 0;
	virtual void ShutdownViewportPanels() = 0;
	// Runs the HUD's animation sequences; null without a viewport.
	virtual panex::AnimationController* GetViewportAnimationController() { return nullptr; }
	// Passes every key to the engine's bindings and leaves commands and mouse
	// motion as they are.
	// Stand-in: waits for ClientModeShared::KeyInput.
	virtual int KeyInput(int down, int keyNumber, const char* currentBinding) { return 1; }
	virtual void CreateMove(float inputSampleTime, CUserCmd* cmd) {}
	virtual void OverrideMouseInput(float* x, float* y) {}
	// False keeps every particle effect undrawn (they still simulate).
	virtual bool ShouldDrawParticles() { return true; }
};

// The viewport is a panel over the client's root that carries the HUD's scheme
// and animation controller: it holds no dialogue or score panel, draws nothing
// of its own and takes no input.
// Stand-in: waits for CBaseViewport.
class ClientModeShared : public IClientMode
{
public:
	void InitViewport() override;
	// Places the HUD's panels as "scripts/HudLayout.res" says.
	void Init() override;
	void Shutdown() override {}
	void Enable() override;
	void Disable() override;
	void Layout() override;
	void ProcessInput(bool active) override;
	void LevelInit(const char* mapName) override {}
	void LevelShutdown() override {}
	panex::Panel* GetViewport() override { return m_pViewport; }
	void ShutdownViewportPanels() override;
	panex::AnimationController* GetViewportAnimationController() override { return m_pAnimationController; }
	// Advances the HUD's animations on the engine's clock.
	void Update() override;
	// The local player makes its own part of the command.
	void CreateMove(float inputSampleTime, CUserCmd* cmd) override;

protected:
	panex::Panel* m_pViewport = nullptr;
	panex::AnimationController* m_pAnimationController = nullptr;
};

// The mode in use; null before the mode manager starts.
extern IClientMode* g_pClientMode;

// The game's mode, defined by the game-specific client code.
IClientMode* GetClientModeNormal();

class CKRModeManager
{
public:
	// Selects the game's mode. No panel definitions are loaded.
	// Stand-in: waits for CPanelMetaClassMgrImp.
	void Init();
	void LevelInit(const char* mapName);
	void LevelShutdown();
};

extern CKRModeManager* modemanager;

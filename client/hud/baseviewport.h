#pragma once
// The full-screen root panel of the client's interface: the HUD's scheme,
// layout and animation controller, and the registry of viewport panels.
#include <vector>

#include "client/hud/iviewport.h"
#include "client/panex/editablepanel.h"
#include "client/panex/frame.h"
#include "platform/engine/game_events.h"

class IBindingLookup;
namespace panex
{
class AnimationController;
} // namespace panex

class CBaseViewport : public panex::EditablePanel, public IViewPort, public IGameEventListener2
{
	PANEX_DECLARE_CLASS(CBaseViewport, panex::EditablePanel);

public:
	CBaseViewport();
	~CBaseViewport() override;

	// IViewPort
	void UpdateAllPanels() override;
	void ShowPanel(IViewPortPanel* panel, bool state) override;
	void ShowPanel(const char* name, bool state) override;
	void ShowBackGround(bool show) override;
	IViewPortPanel* FindPanelByName(const char* name) override;
	IViewPortPanel* GetActivePanel() override { return m_pActivePanel; }

	// A new panel for a registry name; null for a name this viewport cannot make.
	virtual IViewPortPanel* CreatePanelByName(const char* name);
	virtual void RemoveAllPanels();
	// False (with a developer message) for null or a name already registered.
	virtual bool AddNewPanel(IViewPortPanel* panel);
	virtual void CreateDefaultPanels();
	virtual void Start(IBindingLookup* gameUIFuncs, IGameEventHub* gameEventManager);
	// With a file, that scheme first becomes the HUD's; then the animation
	// script, the layout and the HUD's icons are read again and the HUD reset.
	virtual void ReloadScheme(const char* fromFile);
	// Two hooks a derived viewport may fill; this one does nothing at either.
	virtual void SpareHookA() {}
	virtual void SpareHookB() {}
	virtual bool HasNoActivePanel() { return m_pActivePanel == nullptr; }
	virtual panex::HScheme GetBackgroundScheme();
	virtual panex::PanelHandle GetBackgroundParent();
	virtual panex::AnimationController* GetAnimationController() { return m_pAnimController; }
	virtual int GetTopMargin();

	// Applies "scripts/HudLayout.res" to the children its blocks name.
	void LoadHudLayout();
	bool IsStarted() const { return m_bStarted; }
	panex::Frame* GetBackground() { return m_pBackGround; }
	const std::vector<IViewPortPanel*>& Panels() const { return m_Panels; }

	void SetParent(panex::PanelHandle parent) override;
	using panex::EditablePanel::SetParent;
	void OnThink() override;
	void Paint() override;
	void OnScreenSizeChanged(int oldWide, int oldTall) override;
	void FireGameEvent(IGameEvent* event) override;

	// Covers the screen behind the viewport panels; never takes the mouse.
	class CBackGroundPanel : public panex::Frame
	{
		PANEX_DECLARE_CLASS(CBackGroundPanel, panex::Frame);

	public:
		CBackGroundPanel();
		void ApplySchemeSettings(panex::ISchemeData* scheme) override;
		void PerformLayout() override;
		bool IsWithin(int x, int y) override { return false; }
		void OnMousePressed(panex::MouseCode code) override {}
	};

private:
	void CreateBackground();

	IBindingLookup* m_GameuiFuncs = nullptr;
	IGameEventHub* m_GameEventManager = nullptr;
	CBackGroundPanel* m_pBackGround = nullptr;
	std::vector<IViewPortPanel*> m_Panels;
	bool m_bHasParent = false;
	bool m_bStarted = false;
	IViewPortPanel* m_pActivePanel = nullptr;
	IViewPortPanel* m_pLastActivePanel = nullptr;
	panex::AnimationController* m_pAnimController = nullptr;
};

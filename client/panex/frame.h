#pragma once
// Frame: the toolkit's top-level window. A popup with a title bar, title-bar
// buttons and a system menu, resize grips on its edges and a caption that
// drags it and snaps it to the workspace and to other windows, fades in and
// out, follows the keyboard focus with its colours and keeps its placement in
// the user configuration.
#include <array>

#include "client/panex/button.h"
#include "client/panex/editablepanel.h"
#include "client/panex/menubutton.h"

namespace panex
{
class Frame;
class Menu;
class TextImage;

// One of the invisible edges and corners that resize the frame.
class GripPanel : public Panel
{
	PANEX_DECLARE_CLASS(GripPanel, Panel);

public:
	// Directions are -1, 0 or 1 along each axis.
	GripPanel(Frame* frame, const char* name, int xDirection, int yDirection);

	void ApplySchemeSettings(ISchemeData* scheme) override;
	void OnMousePressed(MouseCode code) override;
	void OnCursorMoved(int x, int y) override;
	void OnMouseReleased(MouseCode code) override;
	void OnMouseCaptureLost() override;
	void Paint() override;
	void PaintBackground() override;

	int GetSnapRange() const { return m_iSnapRange; }
	bool IsDragging() const { return m_bDragging; }

protected:
	// The cursor has moved (dx, dy) since the press.
	virtual void Moved(int dx, int dy);
	void EndDrag();

	Frame* m_pFrame;
	int m_iXDir, m_iYDir;
	bool m_bDragging;
	int m_iStartFrame[4]; // x, y, wide, tall at the press
	int m_iStartCursor[2];
	int m_iSnapRange;
	HFont m_hMarlettFont;
};

// The title bar's drag area.
class CaptionGripPanel : public GripPanel
{
	PANEX_DECLARE_CLASS(CaptionGripPanel, GripPanel);

public:
	explicit CaptionGripPanel(Frame* frame, const char* name);

protected:
	void Moved(int dx, int dy) override;

private:
	// Moves x, y onto a nearby edge of another popup; true when it did.
	bool SnapToPopup(PanelHandle popup, int& x, int& y, int wide, int tall);
	void SnapAmongPopups(PanelHandle root, int& x, int& y, int wide, int tall);
};

// A title-bar button showing one glyph of the symbol font.
class FrameButton : public Button
{
	PANEX_DECLARE_CLASS(FrameButton, Button);

public:
	FrameButton(Panel* parent, const char* name, const char* glyph);

	virtual void SetDisabledLook(bool state);
	bool HasDisabledLook() const { return m_bDisabledLook; }

	using Button::GetBorder;
	IBorder* GetBorder(bool depressed, bool armed, bool selected, bool keyFocus) override;
	void OnMousePressed(MouseCode code) override;
	void ApplySchemeSettings(ISchemeData* scheme) override;
	void PerformLayout() override;

private:
	Color m_EnabledFgColor, m_EnabledBgColor, m_DisabledFgColor, m_DisabledBgColor;
	IBorder* m_pBrightBorder;
	IBorder* m_pDepressedBorder;
	IBorder* m_pDisabledBorder;
	bool m_bDisabledLook;
};

// The icon at the left of the title bar that opens the system menu.
class FrameSystemButton : public MenuButton
{
	PANEX_DECLARE_CLASS(FrameSystemButton, MenuButton);

public:
	FrameSystemButton(Panel* parent, const char* name);

	void SetEnabled(bool state) override;
	void SetMenuResponsive(bool state) { m_bMenuEnabled = state; }
	using MenuButton::GetBorder;
	IBorder* GetBorder(bool, bool, bool, bool) override { return nullptr; }
	void OnMousePressed(MouseCode code) override;
	void OnMouseReleased(MouseCode code) override;
	void OnMouseDoublePressed(MouseCode code) override;
	void ApplySchemeSettings(ISchemeData* scheme) override;

private:
	IImage* m_pEnabledIcon;
	IImage* m_pDisabledIcon;
	Color m_EnabledColor, m_DisabledColor;
	bool m_bMenuEnabled;
};

class Frame : public EditablePanel
{
	PANEX_DECLARE_CLASS(Frame, EditablePanel);

public:
	static void DeclareMessages(PanelMessageMapBuilder<Frame>& map);

	Frame(Panel* parent, const char* panelName, bool showTaskbarIcon = true);
	~Frame() override;

	virtual void SetTitle(const char16_t* title, bool surfaceTitle);
	virtual void SetTitle(const char* title, bool surfaceTitle);
	virtual void Activate();
	virtual void ActivateMinimized();
	virtual void Close();
	virtual void SetDeleteSelfOnClose(bool state) { m_bDeleteSelfOnClose = state; }
	virtual void MoveToCenterOfScreen();
	virtual void SetMoveable(bool state) { m_bMoveable = state; }
	virtual bool IsMoveable() { return m_bMoveable; }
	virtual void SetSizeable(bool state);
	virtual bool IsSizeable() { return m_bSizeable; }
	virtual void SetMenuButtonVisible(bool state);
	virtual void SetMinimizeButtonVisible(bool state);
	virtual void SetMaximizeButtonVisible(bool state);
	virtual void SetMinimizeToSysTrayButtonVisible(bool state);
	virtual void SetCloseButtonVisible(bool state);
	virtual bool IsMinimized();
	virtual void FlashWindow();
	virtual void FlashWindowStop();
	virtual Menu* GetSysMenu();
	virtual void SetSysMenu(Menu* menu);
	virtual void SetTitleBarVisible(bool state);
	virtual void OnMinimize();
	virtual void OnMinimizeToSysTray() {}
	virtual void OnCloseFrameButtonPressed();
	virtual void LoadControlSettings(const char* resourceName, const char* pathID = nullptr,
									 KeyValues* keyValues = nullptr) override;
	// A derived window answers true and fills these to choose where it first shows.
	virtual bool GetDefaultScreenPosition(int& x, int& y, int& wide, int& tall) { return false; }
	// With the title bar hidden y is left as the caller set it.
	virtual void GetClientArea(int& x, int& y, int& wide, int& tall);
	virtual void OnSetTitle(const char* text) { SetTitle(text, true); }
	virtual void OnFlashWindow();
	virtual void OnDialogVariablesChanged(KeyValues* variables);

	void SetMenuButtonResponsive(bool state);
	bool HasFocusAppearance() const { return m_bHasFocus; }
	bool IsFadingOut() const { return m_bFadingOut; }
	bool IsFlashing() const { return m_bFlashWindow; }
	TextImage* GetTitleImage() { return m_pTitle; }
	FrameButton* GetCloseButton() { return m_pCloseButton; }
	FrameButton* GetMinimizeButton() { return m_pMinimizeButton; }
	FrameButton* GetMaximizeButton() { return m_pMaximizeButton; }
	FrameButton* GetMinimizeToSysTrayButton() { return m_pMinimizeToSysTrayButton; }
	FrameSystemButton* GetMenuButton() { return m_pMenuButton; }
	// Edges and corners: top, bottom, left, right, top-left, top-right, bottom-left, bottom-right.
	GripPanel* GetGrip(int index) { return Grips()[index]; }
	CaptionGripPanel* GetCaptionGrip() { return m_pCaptionGrip; }
	bool IsTitleBarVisible() const { return m_bTitleBarVisible; }

	void ApplySchemeSettings(ISchemeData* scheme) override;
	void ApplySettings(KeyValues* inResourceData) override;
	void GetSettings(KeyValues* outResourceData) override;
	const char* GetDescription() override;
	void ApplyUserConfigSettings(KeyValues* userConfig) override;
	void GetUserConfigSettings(KeyValues* userConfig) override;
	bool HasUserConfigSettings() override { return true; }
	void OnCommand(const char* command) override;
	void OnThink() override;
	void OnMousePressed(MouseCode code) override;
	void OnKeyCodePressed(KeyCode code) override;
	void OnKeyCodeTyped(KeyCode code) override;
	void OnKeyTyped(char16_t unichar) override;
	void OnKeyCodeReleased(KeyCode code) override {}
	void OnKeyFocusTicked() override {}
	void PaintBackground() override;
	void PerformLayout() override;
	void OnScreenSizeChanged(int oldWide, int oldTall) override;
	void OnClose() override;

	enum
	{
		kGripCount = 8
	};

private:
	// The eight grips in the order GetGrip numbers them.
	std::array<GripPanel*, kGripCount> Grips() const
	{
		return {m_pTopGrip,		m_pBottomGrip,	  m_pLeftGrip,		  m_pRightGrip,
				m_pTopLeftGrip, m_pTopRightGrip, m_pBottomLeftGrip, m_pBottomRightGrip};
	}
	// Whether the focused panel lies inside this frame.
	bool FocusIsInside();
	void NewTitleImage();
	void ApplyFocusAppearance();
	void FinishClosing();
	void AnimateAlpha(float target);

	Color m_TitleBarBgColor;
	Color m_TitleBarDisabledBgColor;
	Color m_TitleBarFgColor;
	Color m_TitleBarDisabledFgColor;
	Color m_InFocusBgColor;
	Color m_OutOfFocusBgColor;
	TextImage* m_pTitle;
	GripPanel* m_pTopGrip;
	GripPanel* m_pBottomGrip;
	GripPanel* m_pLeftGrip;
	GripPanel* m_pRightGrip;
	GripPanel* m_pTopLeftGrip;
	GripPanel* m_pTopRightGrip;
	GripPanel* m_pBottomLeftGrip;
	GripPanel* m_pBottomRightGrip;
	CaptionGripPanel* m_pCaptionGrip;
	FrameButton* m_pMinimizeButton;
	FrameButton* m_pMaximizeButton;
	FrameButton* m_pMinimizeToSysTrayButton;
	FrameButton* m_pCloseButton;
	FrameSystemButton* m_pMenuButton;
	bool m_bSizeable;
	bool m_bMoveable;
	bool m_bHasFocus;
	bool m_bFlashWindow;
	bool m_bTitleBarVisible;
	bool m_bFadingIn;
	bool m_bFadingOut;
	bool m_bDeleteSelfOnClose;
	float m_flTransitionEffectTime;
	float m_flFocusTransitionEffectTime;
	int m_iClientInsetX;
	int m_iClientInsetY;
	int m_iTitleTextInsetX;
	Menu* m_pSysMenu;
	HFont m_hTitleFont;
};
} // namespace panex

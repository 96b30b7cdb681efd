#pragma once
// The base of every widget, HUD element and game-layer screen: one engine
// panel, called back by the engine through IClientPanel, with a name, colours,
// a border, background styles, a tooltip, action-signal targets, proportional
// layout from settings and overridable event handlers.
#include <type_traits>

#include "brodel1/containers/utlvector.h"
#include "brodel1/keyvalues/color.h"
#include "client/panex/messagemap.h"
#include "client/panex/panelanimationvar.h"
#include "platform/engine/panex/iclientpanel.h"
#include "platform/engine/panex/keycode.h"

namespace panex
{
namespace detail
{
template <class T> struct ClassThinks;
}
class BuildGroup;
class ISchemeData;
class Tooltip;

// In a class deriving from Panel (or from a class deriving from it):
//   class Label : public panex::Panel { PANEX_DECLARE_CLASS(Label, panex::Panel); ... };
// and RegisterPanelClass<Label>() first thing in each constructor.
#define PANEX_DECLARE_CLASS(className, baseClassName)                                                                  \
public:                                                                                                                \
	typedef baseClassName BaseClass;                                                                                   \
	typedef className ThisClass;                                                                                       \
	static const char* GetPanelClassName() { return #className; }                                                      \
	template <class> friend struct panex::detail::ClassThinks;                                                         \
	panex::PanelMessageMap* GetMessageMap() override { return panex::ClassMessageMap<className>(); }                   \
	panex::PanelAnimationMap* GetAnimMap() override { return panex::ClassAnimationMap<className>(); }                  \
                                                                                                                       \
private:

class Panel : public IClientPanel
{
public:
	typedef Panel ThisClass;
	static const char* GetPanelClassName() { return "Panel"; }
	static void DeclareMessages(PanelMessageMapBuilder<Panel>& map);
	static void DeclareAnimationVariables(PanelAnimationMapBuilder<Panel>& vars);

	Panel();
	explicit Panel(Panel* parent);
	Panel(Panel* parent, const char* panelName);
	Panel(Panel* parent, const char* panelName, HScheme scheme);

	// IClientPanel
	PanelHandle GetPanelHandle() override { return m_hPanel; }
	void Think() override;
	void PerformApplySchemeSettings() override;
	void PaintTraverse(bool repaint, bool allowForce = true) override;
	void Repaint() override;
	PanelHandle IsWithinTraverse(int x, int y, bool traversePopups) override;
	void GetInset(int& left, int& top, int& right, int& bottom) override;
	void GetClipRect(int& x0, int& y0, int& x1, int& y1) override;
	void OnChildAdded(PanelHandle child) override {}
	void OnSizeChanged(int newWide, int newTall) override;
	void InternalFocusChanged(bool lost) override {}
	bool RequestInfo(KeyValues* outputData) override;
	void RequestFocus(int direction = 0) override;
	bool RequestFocusPrev(PanelHandle panel = kNoPanel) override;
	bool RequestFocusNext(PanelHandle panel = kNoPanel) override;
	void OnMessage(KeyValues* params, PanelHandle fromPanel) override;
	PanelHandle GetCurrentKeyFocus() override { return kNoPanel; }
	int GetTabPosition() override { return m_iTabPosition; }
	const char* GetName() override;
	const char* GetClassName() override;
	HScheme GetScheme() override;
	bool IsProportional() override { return m_bIsProportional; }
	bool IsAutoDeleteSet() override { return m_bAutoDelete; }
	void DeletePanel() override { delete this; }
	void* QueryInterface(int id) override { return id == 0 ? this : nullptr; }
	Panel* GetPanel() override { return this; }
	const char* GetModuleName() override;

	virtual PanelMessageMap* GetMessageMap() { return ClassMessageMap<Panel>(); }
	virtual PanelAnimationMap* GetAnimMap() { return ClassAnimationMap<Panel>(); }
	virtual ~Panel();

	virtual void SetVisible(bool state);
	virtual bool IsVisible();
	virtual void PostMessage(Panel* target, KeyValues* message, float delaySeconds = 0.0f);
	virtual void PostMessage(PanelHandle target, KeyValues* message, float delaySeconds = 0.0f);
	// x0 <= x < x1 and y0 <= y < y1 of the clip rectangle, in screen pixels.
	virtual bool IsWithin(int x, int y);
	virtual void OnMove() {}
	virtual Panel* GetParent();
	virtual PanelHandle GetVParent();
	virtual void SetParent(PanelHandle newParent);
	virtual void SetParent(Panel* newParent);
	virtual bool HasParent(PanelHandle potentialParent);
	virtual void SetAutoDelete(bool state) { m_bAutoDelete = state; }
	virtual void AddActionSignalTarget(PanelHandle messageTarget);
	virtual void AddActionSignalTarget(Panel* messageTarget);
	virtual void RemoveActionSignalTarget(Panel* oldTarget);
	// Targets hear the signal newest first; the first target gets the message itself.
	virtual void PostActionSignal(KeyValues* message);
	virtual bool RequestInfoFromChild(const char* childName, KeyValues* outputData);
	virtual void PostMessageToChild(const char* childName, KeyValues* message);
	virtual bool SetInfo(KeyValues* inputData);
	virtual void SetEnabled(bool state);
	virtual bool IsEnabled();
	virtual bool IsPopup();
	virtual void MoveToFront();
	virtual void SetBgColor(Color color) { m_BgColor = color; }
	virtual void SetFgColor(Color color) { m_FgColor = color; }
	virtual Color GetBgColor() { return m_BgColor; }
	virtual Color GetFgColor() { return m_FgColor; }
	virtual void SetCursor(HCursor cursor) { m_iCursor = cursor; }
	virtual HCursor GetCursor() { return m_iCursor; }
	virtual bool HasFocus();
	virtual void InvalidateLayout(bool layoutNow = false, bool reloadScheme = false);
	virtual void SetTabPosition(int position) { m_iTabPosition = position; }
	virtual void SetBorder(IBorder* border);
	virtual IBorder* GetBorder() { return m_pBorder; }
	virtual void SetPaintBorderEnabled(bool state) { m_bPaintBorderEnabled = state; }
	virtual void SetPaintBackgroundEnabled(bool state) { m_bPaintBackgroundEnabled = state; }
	virtual void SetPaintEnabled(bool state) { m_bPaintEnabled = state; }
	virtual void SetPostChildPaintEnabled(bool state) { m_bPostChildPaintEnabled = state; }
	// 0 filled rectangle, 1 textured box, 2 rounded box; other values are clamped.
	virtual void SetPaintBackgroundType(int type);
	virtual void GetPaintSize(int& wide, int& tall);
	virtual void SetBuildGroup(BuildGroup* buildGroup);
	virtual bool IsBuildModeActive();
	virtual bool IsCursorNone() { return m_iCursor == 0; }
	virtual bool IsCursorOver();
	virtual void MarkForDeletion();
	virtual bool IsLayoutInvalid() { return m_bNeedsLayout; }
	virtual Panel* HasHotkey(char16_t key) { return nullptr; }
	virtual bool IsOpaque();
	virtual void SetScheme(HScheme scheme) { m_iScheme = scheme; }
	virtual void SetScheme(const char* tag);
	virtual Color GetSchemeColor(const char* keyName, Color defaultColor, ISchemeData* scheme);
	virtual Color GetSchemeColor(const char* keyName, ISchemeData* scheme);
	virtual void ApplySchemeSettings(ISchemeData* scheme);
	virtual void ApplySettings(KeyValues* inResourceData);
	virtual void GetSettings(KeyValues* outResourceData);
	virtual const char* GetDescription();
	virtual void ApplyUserConfigSettings(KeyValues* userConfig) {}
	virtual void GetUserConfigSettings(KeyValues* userConfig) {}
	virtual bool HasUserConfigSettings() { return false; }
	virtual void OnCommand(const char* command) {}
	virtual void OnMouseCaptureLost();
	virtual void OnSetFocus() { Repaint(); }
	virtual void OnKillFocus() { Repaint(); }
	virtual void OnDelete() { delete this; }
	virtual void OnThink() {}
	virtual void OnTick() {}
	virtual void OnCursorMoved(int x, int y) {}
	virtual void OnCursorEntered() {}
	virtual void OnCursorExited() {}
	virtual void OnMousePressed(MouseCode code) {}
	virtual void OnMouseDoublePressed(MouseCode code) {}
	virtual void OnMouseReleased(MouseCode code) {}
	virtual void OnMouseWheeled(int delta);
	virtual void OnKeyCodePressed(KeyCode code);
	virtual void OnKeyCodeTyped(KeyCode code);
	virtual void OnKeyTyped(char16_t unichar);
	virtual void OnKeyCodeReleased(KeyCode code);
	virtual void OnKeyFocusTicked();
	virtual void OnMouseFocusTicked();
	virtual void PaintBackground();
	virtual void Paint() {}
	virtual void PaintBorder();
	virtual void PaintBuildOverlay();
	virtual void PostChildPaint() {}
	virtual void PerformLayout() {}
	virtual PanelMap_t* GetPanelMap();
	virtual void SetProportional(bool state);
	virtual void SetMouseInputEnabled(bool state);
	virtual void SetKeyboardInputEnabled(bool state);
	virtual bool IsMouseInputEnabled();
	virtual bool IsKeyboardInputEnabled();
	virtual void DrawBox(int x, int y, int wide, int tall, Color color, float normalizedAlpha);
	virtual void DrawRoundedBox(int x, int y, int wide, int tall, Color color, float normalizedAlpha);
	virtual void OnRequestFocus(PanelHandle subFocus, PanelHandle defaultPanel);
	virtual void OnScreenSizeChanged(int oldWide, int oldTall);
	virtual void InternalCursorMoved(int xpos, int ypos);
	virtual void InternalCursorEntered();
	virtual void InternalCursorExited();
	virtual void InternalMousePressed(int code);
	virtual void InternalMouseDoublePressed(int code);
	virtual void InternalMouseReleased(int code);
	virtual void InternalMouseWheeled(int delta);
	virtual void InternalKeyCodePressed(int code);
	virtual void InternalKeyCodeTyped(int code);
	virtual void InternalKeyTyped(int unichar);
	virtual void InternalKeyCodeReleased(int code);
	virtual void InternalKeyFocusTicked();
	virtual void InternalMouseFocusTicked();
	virtual void InternalInvalidateLayout() { InvalidateLayout(false, false); }
	virtual void InternalMove();

	void SetPos(int x, int y);
	void GetPos(int& x, int& y);
	void SetSize(int wide, int tall);
	void GetSize(int& wide, int& tall);
	void SetBounds(int x, int y, int wide, int tall);
	void GetBounds(int& x, int& y, int& wide, int& tall);
	int GetWide();
	int GetTall();
	void SetWide(int wide);
	void SetTall(int tall);
	void SetZPos(int z);
	int GetZPos();
	void SetMinimumSize(int wide, int tall);
	void GetMinimumSize(int& wide, int& tall);
	void SetName(const char* panelName);
	// Meanings in the settings keys: which corner keeps its distance, how the panel grows.
	void SetPinCorner(int corner) { m_iPinCorner = corner; }
	int GetPinCorner() const { return m_iPinCorner; }
	void SetAutoResize(int mode) { m_iAutoResize = mode; }
	int GetAutoResize() const { return m_iAutoResize; }
	void SetAlpha(int alpha) { m_flAlpha = static_cast<float>(alpha); }
	int GetAlpha() const { return static_cast<int>(m_flAlpha); }
	void MakePopup(bool showTaskbarIcon = true, bool disabled = false);
	void LocalToScreen(int& x, int& y);
	void ScreenToLocal(int& x, int& y);
	void ParentLocalToScreen(int& x, int& y);
	// Names compared without case; children of other libraries are skipped.
	Panel* FindChildByName(const char* childName, bool recurseDown = false);
	Panel* FindSiblingByName(const char* siblingName);
	int GetChildCount();
	Panel* GetChild(int index);
	Tooltip* GetTooltip();
	bool IsRightAligned() const { return (m_nAlignmentFlags & kAlignXRight) != 0; }
	bool IsBottomAligned() const { return (m_nAlignmentFlags & kAlignYBottom) != 0; }
	void MarkSurfacePanel();
	bool IsMarkedForDeletion() const { return m_bMarkedForDeletion; }
	int GetPaintBackgroundType() const { return m_nPaintBackgroundType; }
	HTexture GetBackgroundTexture(int corner) const;
	bool IsPaintBackgroundEnabled() const { return m_bPaintBackgroundEnabled; }
	bool IsPaintBorderEnabled() const { return m_bPaintBorderEnabled; }
	// The layout editor's group this panel reports to (an editable panel's own group is its
	// GetBuildGroup).
	BuildGroup* GetPanelBuildGroup() { return m_pBuildGroup; }

	// The alignment flags of a panel (settings keys and the layout loader).
	enum
	{
		kBuiltByLayout = 0x01,
		kDeletableByLayout = 0x02,
		kAlignXRight = 0x04,
		kAlignXCenter = 0x08,
		kAlignYBottom = 0x10,
		kAlignYCenter = 0x20,
	};
	void AddAlignmentFlags(int flags) { m_nAlignmentFlags = static_cast<unsigned char>(m_nAlignmentFlags | flags); }
	int GetAlignmentFlags() const { return m_nAlignmentFlags; }

protected:
	// An event nobody consumed goes up to the parent as the message of that name.
	void ForwardToParent(const char* messageName, const char* paramName = nullptr, int value = 0);

	float m_flAlpha;
	int m_nPaintBackgroundType;
	HTexture m_nBgTextureId1;
	HTexture m_nBgTextureId2;
	HTexture m_nBgTextureId3;
	HTexture m_nBgTextureId4;

private:
	friend void ApplyAnimationDefaults(PanelAnimationMap* map, Panel* panel);
	Panel(const Panel&) = delete;
	Panel& operator=(const Panel&) = delete;

	void Init(Panel* parent, const char* panelName, HScheme scheme);
	void UpdateCursor();
	void RunLayout();
	// What the engine's think walk must do for this panel now (a ThinkNeeds).
	int ThinkNeeds();
	// Tells the engine when a flag just set widens what its think walk must do.
	void NoteThinkNeeds();
	// A mouse button event: the build group's in build mode, else the panel's own handler.
	void RouteMouseButton(int code, void (BuildGroup::*buildMode)(MouseCode, Panel*),
						  void (Panel::*handler)(MouseCode));

	PanelHandle m_hPanel;
	HCursor m_iCursor;
	bool m_bMarkedForDeletion;
	IBorder* m_pBorder;
	bool m_bNeedsRepaint;
	BuildGroup* m_pBuildGroup;
	Color m_FgColor;
	Color m_BgColor;
	bool m_bPaintBorderEnabled;
	bool m_bPaintBackgroundEnabled;
	bool m_bPaintEnabled;
	bool m_bPostChildPaintEnabled;
	char* m_pszName;
	bool m_bNeedsLayout;
	bool m_bNeedsSchemeUpdate;
	bool m_bAnimationDefaultsPending;
	bool m_bAutoDelete;
	int m_iTabPosition;
	CUtlVector<HPanel> m_ActionSignalTargets;
	int m_iPinCorner;
	int m_iAutoResize;
	HScheme m_iScheme;
	unsigned char m_nAlignmentFlags;
	bool m_bIsProportional;
	bool m_bInPerformLayout;
	Tooltip* m_pTooltips;
	int m_nThinkNeeds;			 // what the engine last heard; kThinkAlways until it hears
	signed char m_nClassThinks; // whether the panel's class has its own OnThink; -1 not known yet
};

namespace detail
{
// Whether T itself (not a base) declares its messages or variables.
template <class T, class = void> struct DeclaresMessages : std::false_type
{
};
template <class T>
struct DeclaresMessages<
	T, std::enable_if_t<std::is_same_v<decltype(&T::DeclareMessages), void (*)(PanelMessageMapBuilder<T>&)>>>
	: std::true_type
{
};
template <class T, class = void> struct DeclaresAnimationVariables : std::false_type
{
};
template <class T>
struct DeclaresAnimationVariables<
	T,
	std::enable_if_t<std::is_same_v<decltype(&T::DeclareAnimationVariables), void (*)(PanelAnimationMapBuilder<T>&)>>>
	: std::true_type
{
};
// Whether T or a class between it and Panel has its own OnThink (a friend of each declared class).
template <class T> struct ClassThinks
{
	static constexpr bool Value() { return !std::is_same_v<decltype(&T::OnThink), void (Panel::*)()>; }
};
template <class T> const char* BaseClassName()
{
	if constexpr (std::is_same_v<T, Panel>)
		return nullptr;
	else
		return T::BaseClass::GetPanelClassName();
}
} // namespace detail

// Once per process: the class's message map and animation variables, chained
// to its base class's. Each constructor of a panel class calls it first.
template <class T> void RegisterPanelClass()
{
	static bool s_registered = false;
	if (s_registered)
		return;
	s_registered = true;
	const char* baseName = detail::BaseClassName<T>();

	PanelMessageMap* messages = ClassMessageMap<T>();
	messages->pfnClassName = &T::GetPanelClassName;
	// A class that does not declare itself answers nothing for itself.
	if constexpr (std::is_same_v<typename T::ThisClass, T>)
	{
		messages->panelType = &typeid(T);
		messages->declaresThink = detail::ClassThinks<T>::Value();
	}
	messages->baseMap = baseName ? FindOrAddPanelMessageMap(baseName) : nullptr;
	NotePanelMessageMapChange();
	if constexpr (detail::DeclaresMessages<T>::value)
	{
		PanelMessageMapBuilder<T> builder(messages);
		T::DeclareMessages(builder);
	}

	PanelAnimationMap* variables = ClassAnimationMap<T>();
	variables->pfnClassName = &T::GetPanelClassName;
	variables->baseMap = baseName ? FindOrAddPanelAnimationMap(baseName) : nullptr;
	if constexpr (detail::DeclaresAnimationVariables<T>::value)
	{
		PanelAnimationMapBuilder<T> builder(variables);
		T::DeclareAnimationVariables(builder);
	}
}
} // namespace panex

#pragma once
// Input state of the GUI library and the host's way to inject input: each
// injected event becomes a message posted to the panel it concerns (the mouse
// capture, else the panel under the cursor; the key focus for keys).
#include <bitset>
#include <map>

#include "platform/engine/panex/iinputinternal.h"
#include "platform/host/gui/gui_ime.h"

class CHostGui;

class CGuiInput final : public panex::IInputInternal
{
public:
	explicit CGuiInput(CHostGui& gui);

	// A panel inside a hidden window holds no key focus: its keys go to the game's bindings.
	panex::PanelHandle GetFocus() override { return VisibleFocus(); }
	void SetFocus(panex::PanelHandle panel) override;
	panex::PanelHandle GetMouseOver() override { return m_mouseOver; }
	void GetCursorPos(int& x, int& y) override;
	void SetCursorPos(int x, int y) override;
	bool IsKeyDown(panex::KeyCode code) override;
	bool IsMouseDown(panex::MouseCode code) override;
	bool WasKeyPressed(panex::KeyCode code) override;
	bool WasMousePressed(panex::MouseCode code) override;
	bool WasMouseReleased(panex::MouseCode code) override;
	void SetMouseCapture(panex::PanelHandle panel) override;
	panex::PanelHandle GetMouseCapture() override { return m_capture; }
	void SetModalPanel(panex::PanelHandle panel) override;
	void ReleaseModalPanel() override { m_modal = panex::kNoPanel; }
	panex::PanelHandle GetModalPanel() override { return m_modal; }
	void SetAppModalSurface(panex::PanelHandle panel) override;
	panex::PanelHandle GetAppModalSurface() override { return m_appModal; }
	void ReleaseAppModalSurface() override { m_appModal = panex::kNoPanel; }
	panex::InputContextHandle CreateInputContext() override;
	void DestroyInputContext(panex::InputContextHandle context) override;
	void AssociatePanelWithInputContext(panex::InputContextHandle context, panex::PanelHandle root) override;
	void ActivateInputContext(panex::InputContextHandle context) override;
	panex::InputContextHandle ActiveInputContext() const { return m_context; }
	void SetCursorOverride(panex::HCursor cursor) override { m_cursorOverride = cursor; }
	panex::HCursor GetCursorOverride() override { return m_cursorOverride; }
	panex::ImeHandle GetCurrentIMEHandle() override { return m_ime.CurrentHandle(); }
	panex::ImeHandle GetEnglishIMEHandle() override { return m_ime.englishLanguage; }
	void GetIMELanguageShortCode(char16_t* buffer, int bufferBytes) override { m_ime.ShortCode(buffer, bufferBytes); }
	void OnChangeIME(bool forward) override { m_ime.ChangeLanguage(forward); }
	void OnChangeIMEByHandle(panex::ImeHandle handle) override { m_ime.ChangeLanguageByHandle(handle); }
	void OnChangeIMEConversionModeByHandle(panex::ImeHandle handle) override { m_ime.ChangeConversionMode(handle); }
	void OnChangeIMESentenceModeByHandle(panex::ImeHandle handle) override { m_ime.ChangeSentenceMode(handle); }
	int GetIMELanguageList(panex::ImeLanguageItem* items, int maxItems) override
	{
		return m_ime.LanguageList(items, maxItems);
	}
	int GetIMEConversionModes(panex::ImeModeItem* items, int maxItems) override
	{
		return CGuiIme::ModeList(m_ime.conversionModes, items, maxItems);
	}
	int GetIMESentenceModes(panex::ImeModeItem* items, int maxItems) override
	{
		return CGuiIme::ModeList(m_ime.sentenceModes, items, maxItems);
	}
	int GetCandidateListCount() override { return static_cast<int>(m_ime.candidates.size()); }
	void GetCandidate(int index, char16_t* buffer, int bufferBytes) override
	{
		m_ime.Candidate(index, buffer, bufferBytes);
	}
	int GetCandidateListSelectedItem() override { return m_ime.selectedCandidate; }
	int GetCandidateListPageSize() override { return m_ime.pageSize; }
	int GetCandidateListPageStart() override { return m_ime.pageStart; }
	void SetCandidateListPageStart(int start) override { m_ime.SetPageStart(start); }
	bool CandidateListStartsAtOne() override { return m_ime.startsAtOne; }
	bool GetShouldInvertCompositionString() override { return m_ime.invertComposition; }
	void SetCandidateWindowPos(int x, int y) override { m_ime.SetCandidateWindowPos(x, y); }

	// The input methods the host offers: English alone unless a test scripts more.
	CGuiIme& Ime() { return m_ime; }

	// IInputInternal
	void InjectCursorPos(int x, int y) override;
	void InjectMousePressed(panex::MouseCode code) override;
	void InjectMouseDoublePressed(panex::MouseCode code) override;
	void InjectMouseReleased(panex::MouseCode code) override;
	void InjectMouseWheeled(int delta) override;
	// A key going down is pressed and typed; InjectKeyCodeTyped repeats it while held.
	void InjectKeyPressed(panex::KeyCode code) override;
	void InjectKeyCodeTyped(panex::KeyCode code) override;
	void InjectKeyReleased(panex::KeyCode code) override;
	void InjectKeyTyped(char16_t unichar) override;

	// Frame step: what went down or up since the last frame becomes this frame's
	// news, the panel under the cursor is found again (the tree may have moved),
	// then the key and mouse focus hear their ticks.
	void RunFrame();
	void OnPanelFreed(panex::PanelHandle panel);

private:
	// The panel under the cursor, popups first, front to back; none outside the modal panel.
	panex::PanelHandle HitTest();
	void UpdateMouseOver();
	bool InsideModal(panex::PanelHandle panel);
	panex::PanelHandle MouseTarget();
	panex::PanelHandle KeyTarget();
	panex::PanelHandle VisibleFocus();
	void Post(panex::PanelHandle target, KeyValues* message);
	void PostMouse(const char* name, panex::MouseCode code);
	// With developer 2: "gui: in-world panel ROOT/TARGET: left|right button WHAT at X Y" while a
	// context other than the screen's is active.
	void ReportContextClick(panex::MouseCode code, const char* what);

	CHostGui& m_gui;
	panex::PanelHandle m_focus = panex::kNoPanel;
	// VisibleFocus's last answer: whether m_keptFocus was fully visible under the tree's
	// m_keptVisibility (its count of changes to which panels show and which hold them).
	panex::PanelHandle m_keptFocus = panex::kNoPanel;
	uint32_t m_keptVisibility = 0;
	bool m_keptFocusVisible = false;
	panex::PanelHandle m_mouseOver = panex::kNoPanel;
	panex::PanelHandle m_capture = panex::kNoPanel;
	panex::PanelHandle m_modal = panex::kNoPanel;
	panex::PanelHandle m_appModal = panex::kNoPanel;
	// The panel whose subtree alone takes input: the modal panel, else the application-modal one.
	panex::PanelHandle Gate() const { return m_modal ? m_modal : m_appModal; }
	panex::HCursor m_cursorOverride = 0;
	int m_cursorX = 0;
	int m_cursorY = 0;
	std::bitset<panex::KEY_COUNT> m_keys;
	std::bitset<panex::MOUSE_COUNT> m_buttons;
	// Keys and buttons that went down (or up) before this frame, and since it began.
	std::bitset<panex::KEY_COUNT> m_keysPressed, m_keysPressedNext;
	std::bitset<panex::MOUSE_COUNT> m_buttonsPressed, m_buttonsPressedNext;
	std::bitset<panex::MOUSE_COUNT> m_buttonsReleased, m_buttonsReleasedNext;
	CGuiIme m_ime;
	// Contexts other than the default: their root and the cursor each keeps while another is active.
	struct InputContext
	{
		panex::PanelHandle root = panex::kNoPanel;
		int cursorX = 0, cursorY = 0;
	};
	std::map<panex::InputContextHandle, InputContext> m_contexts;
	panex::InputContextHandle m_context = panex::kDefaultInputContext;
	panex::InputContextHandle m_nextContext = 0;
	InputContext m_defaultContext; // the screen's cursor while another context is active
};

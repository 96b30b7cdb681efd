#pragma once
// Input state of the engine's GUI library, "PANEX_Input005".
#include <cstdint>

#include "platform/engine/panex/keycode.h"
#include "platform/engine/panex/panex_types.h"

#define PANEX_INPUT_VERSION "PANEX_Input005"

namespace panex
{
// An input method (IME) language or mode as the platform names it; carried as a 32-bit int.
typedef int32_t ImeHandle;

struct ImeLanguageItem
{
	char16_t shortName[4]; // "EN"
	char16_t menuName[128];
	ImeHandle handle;
	bool active;
};

struct ImeModeItem
{
	char16_t menuName[128];
	ImeHandle handle;
	bool active;
};

class IInput
{
public:
	// The panel with the key focus; changing it tells both panels.
	virtual PanelHandle GetFocus() = 0;
	virtual void SetFocus(PanelHandle panel) = 0;
	// The panel under the cursor (or the capture).
	virtual PanelHandle GetMouseOver() = 0;

	virtual void GetCursorPos(int& x, int& y) = 0;
	virtual void SetCursorPos(int x, int y) = 0;

	virtual bool IsKeyDown(KeyCode code) = 0;
	virtual bool IsMouseDown(MouseCode code) = 0;
	// Whether the key or button went down (or came up) since the frame before this one.
	virtual bool WasKeyPressed(KeyCode code) = 0;
	virtual bool WasMousePressed(MouseCode code) = 0;
	virtual bool WasMouseReleased(MouseCode code) = 0;

	// Every mouse event goes to the capturing panel; a panel that loses the
	// capture hears "MouseCaptureLost".
	virtual void SetMouseCapture(PanelHandle panel) = 0;
	virtual PanelHandle GetMouseCapture() = 0;

	// While set, only this panel's subtree (and popups above it) takes input.
	virtual void SetModalPanel(PanelHandle panel) = 0;
	virtual void ReleaseModalPanel() = 0;
	virtual PanelHandle GetModalPanel() = 0;
	// A window the application waits on: while set, only its subtree takes input.
	virtual void SetAppModalSurface(PanelHandle panel) = 0;
	virtual PanelHandle GetAppModalSurface() = 0;
	virtual void ReleaseAppModalSurface() = 0;

	// A cursor shown over every panel while non-zero.
	virtual void SetCursorOverride(HCursor cursor) = 0;
	virtual HCursor GetCursorOverride() = 0;

	// Input methods: the installed languages and the active one's modes.
	virtual ImeHandle GetCurrentIMEHandle() = 0;
	virtual ImeHandle GetEnglishIMEHandle() = 0;
	// The active language's short code ("EN"); always terminated, size in bytes.
	virtual void GetIMELanguageShortCode(char16_t* buffer, int bufferBytes) = 0;
	// Moves to the next (forward) or previous installed language.
	virtual void OnChangeIME(bool forward) = 0;
	virtual void OnChangeIMEByHandle(ImeHandle handle) = 0;
	virtual void OnChangeIMEConversionModeByHandle(ImeHandle handle) = 0;
	virtual void OnChangeIMESentenceModeByHandle(ImeHandle handle) = 0;
	// Fill at most maxItems entries; answer how many there are.
	virtual int GetIMELanguageList(ImeLanguageItem* items, int maxItems) = 0;
	virtual int GetIMEConversionModes(ImeModeItem* items, int maxItems) = 0;
	virtual int GetIMESentenceModes(ImeModeItem* items, int maxItems) = 0;
	// The candidates of the composition in progress, by index over the whole list.
	virtual int GetCandidateListCount() = 0;
	// Always terminated, size in bytes; an index outside the list gives "".
	virtual void GetCandidate(int index, char16_t* buffer, int bufferBytes) = 0;
	virtual int GetCandidateListSelectedItem() = 0;
	virtual int GetCandidateListPageSize() = 0;
	virtual int GetCandidateListPageStart() = 0;
	virtual void SetCandidateListPageStart(int start) = 0;
	virtual bool CandidateListStartsAtOne() = 0;
	// Input contexts. While a context is active the mouse goes to the panel tree of the root
	// associated with it (a panel drawn in the world), its cursor in that root's pixels, instead
	// of the screen's panels; the default context (kDefaultInputContext) is the screen.
	virtual InputContextHandle CreateInputContext() = 0;
	// Destroying the active context makes the default one active.
	virtual void DestroyInputContext(InputContextHandle context) = 0;
	virtual void AssociatePanelWithInputContext(InputContextHandle context, PanelHandle root) = 0;
	// An unknown context activates the default one.
	virtual void ActivateInputContext(InputContextHandle context) = 0;
	// Whether the composition is shown highlighted (drawn inverted).
	virtual bool GetShouldInvertCompositionString() = 0;
	// Where the platform would put its own candidate window, in screen pixels.
	virtual void SetCandidateWindowPos(int x, int y) = 0;

protected:
	~IInput() = default;
};
} // namespace panex

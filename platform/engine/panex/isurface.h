#pragma once
// Drawing for the engine's GUI library, "PANEX_Surface028". Coordinates are
// relative to the panel made current by PushDrawTarget; every draw is cut to
// that panel's clip rectangle and its alpha scaled by the alpha multiplier.
#include "platform/engine/panex/panex_types.h"

#define PANEX_SURFACE_VERSION "PANEX_Surface028"

namespace panex
{
class IHTMLEvents;
class IHTMLWindow;

// Features a surface may have (SupportsFeature).
enum SurfaceFeature
{
	// Escape in a frame asks it to cancel.
	SURFACE_FEATURE_ESCAPE_CANCELS = 3,
	// Top-level frames may be minimised and maximised.
	SURFACE_FEATURE_FRAME_MINIMIZE_MAXIMIZE = 5,
	// The surface paints HTML windows itself: panels neither repaint nor draw them, nor set their cursor.
	SURFACE_FEATURE_DIRECT_HTML = 7,
};

// One corner of a textured polygon: its position and its texture coordinate.
struct SurfaceVertex
{
	float x = 0.0f;
	float y = 0.0f;
	float s = 0.0f;
	float t = 0.0f;
};

// One character as the surface would draw it: its quad (top left, bottom right) with the
// glyph's texture coordinates. A caller may move the corners and coordinates together to
// draw part of the character.
struct CharRenderInfo
{
	HFont font = 0;
	char16_t ch = 0;
	int drawType = 0;
	SurfaceVertex verts[2];
};

class ISurface
{
public:
	virtual void GetScreenSize(int& wide, int& tall) = 0;
	// The part of the screen windows may use (the screen less any task bar).
	virtual void GetWorkspaceBounds(int& x, int& y, int& wide, int& tall) = 0;
	// The root of the panel tree; every other root and popup sits under it.
	virtual PanelHandle GetEmbeddedPanel() = 0;

	virtual void PushDrawTarget(PanelHandle panel, bool useInsets) = 0;
	virtual void PopDrawTarget(PanelHandle panel) = 0;

	virtual void SetDrawColor(int r, int g, int b, int a) = 0;
	virtual void SetDrawColor(Color color) = 0;
	virtual void FillRect(int x0, int y0, int x1, int y1) = 0;
	virtual void OutlineRect(int x0, int y0, int x1, int y1) = 0;
	virtual void DrawLine(int x0, int y0, int x1, int y1) = 0;
	virtual void DrawPolyLine(const int* xs, const int* ys, int count) = 0;
	// A circle's outline as a closed line of that many straight segments.
	virtual void DrawOutlinedCircle(int x, int y, int radius, int segments) = 0;

	virtual void SetTextFont(HFont font) = 0;
	virtual void SetTextColor(int r, int g, int b, int a) = 0;
	virtual void SetTextColor(Color color) = 0;
	virtual void SetTextPos(int x, int y) = 0;
	virtual void GetTextPos(int& x, int& y) = 0;
	// Prints at the text position and moves it on by the text's advance.
	virtual void PrintText(const char16_t* text, int length, int drawType = 0) = 0;
	virtual void PrintChar(char16_t ch, int drawType = 0) = 0;
	// The character at the text position in the text font, and the position moved on by its
	// advance; false (and nothing to draw) for a character of no size.
	virtual bool DrawGetCharRenderInfo(char16_t ch, CharRenderInfo& info, int drawType = 0) = 0;
	// Draws a character from its (perhaps trimmed) quad in the text colour.
	virtual void DrawRenderCharFromInfo(const CharRenderInfo& info) = 0;
	// Draws the text printed so far before what follows (text may be batched until then).
	virtual void DrawFlushText() = 0;

	// Textures are named by file; the id of a name already bound is reused by FindTextureForFile.
	virtual int CreateTextureId(bool procedural = false) = 0;
	virtual int FindTextureForFile(const char* fileName) = 0;
	virtual void BindTextureFile(int id, const char* fileName, int hardwareFilter, bool forceReload) = 0;
	// False (and the empty text) for an id without a file.
	virtual bool GetTextureFile(int id, char* fileName, int maxLength) = 0;
	virtual void GetTextureSize(int id, int& wide, int& tall) = 0;
	virtual void SetTexture(int id) = 0;
	virtual void DrawTexturedRect(int x0, int y0, int x1, int y1) = 0;
	// The part (s0, t0)-(s1, t1) of the texture, in 0..1 of its size, drawn over the rectangle.
	virtual void DrawTexturedSubRect(int x0, int y0, int x1, int y1, float s0, float t0, float s1, float t1) = 0;
	// The current texture over a convex polygon, its corners in order.
	virtual void DrawTexturedPolygon(int count, const SurfaceVertex* vertices) = 0;

	virtual void SetAlphaMultiplier(float alpha) = 0;
	virtual float GetAlphaMultiplier() = 0;

	// Paint bookkeeping: a panel asks to be painted again, asks whether a child
	// needs painting, and says when its painting is done.
	virtual void Invalidate(PanelHandle panel) = 0;
	virtual bool ChildNeedsPaint(PanelHandle childPanel) = 0;
	virtual void FinishPanelPaint(PanelHandle panel) = 0;

	virtual void SetCursor(HCursor cursor) = 0;
	virtual bool IsCursorVisible() = 0;
	// Whether the cursor is locked to the game (the game holds the mouse).
	virtual bool IsCursorLocked() = 0;
	virtual void RecomputeMouseVisibility() = 0;

	// A popup is painted, hit-tested and sorted by the surface as a root of its own.
	virtual void MakePopup(PanelHandle panel, bool minimised, bool showTaskbarIcon = true, bool disabled = false,
						   bool mouseInput = true, bool kbInput = true) = 0;
	virtual void MovePopupToFront(PanelHandle panel) = 0;
	virtual void MovePopupToBack(PanelHandle panel) = 0;
	virtual int GetPopupCount() = 0;
	virtual PanelHandle GetPopup(int index) = 0;
	// A popup's window: its title, minimised state and a flash that asks for attention.
	virtual void SetTitle(PanelHandle panel, const char16_t* title) = 0;
	virtual void SetMinimized(PanelHandle panel, bool state) = 0;
	virtual bool IsMinimized(PanelHandle panel) = 0;
	virtual void FlashWindow(PanelHandle panel, bool state) = 0;

	// Fonts of the scheme and their metrics: a character's advance is a + b + c of its ABC widths.
	virtual int GetFontTall(HFont font) = 0;
	virtual int GetCharacterWidth(HFont font, int ch) = 0;
	virtual void GetCharABCWidths(HFont font, int ch, int& a, int& b, int& c) = 0;
	virtual void GetTextSize(HFont font, const char16_t* text, int& wide, int& tall) = 0;

	// Recorded, never played.
	virtual void PlaySound(const char* fileName) = 0;
	// A per-panel switch the surface keeps for panels drawn in a special way.
	virtual void SetPanelSurfaceSwitch(PanelHandle panel, bool state) = 0;
	// Drops what the surface keeps of a panel (its popup, switch and window).
	virtual void ReleasePanel(PanelHandle panel) = 0;

	// HTML windows belong to the surface: made for a panel and its events, deleted on request.
	virtual IHTMLWindow* CreateHTMLWindow(IHTMLEvents* events, PanelHandle context) = 0;
	virtual void DeleteHTMLWindow(IHTMLWindow* window) = 0;
	// Renders the window's page into its bitmap.
	virtual void PaintHTMLWindow(IHTMLWindow* window) = 0;
	virtual bool SupportsFeature(SurfaceFeature feature) = 0;

	// A further interface of the surface by version ("MatSystemSurface003"), or null.
	virtual void* QueryInterface(const char* version) = 0;

protected:
	~ISurface() = default;
};
} // namespace panex

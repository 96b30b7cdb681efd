#pragma once
// Drawing for the engine's GUI library, "PANEX_Surface028". Coordinates are
// relative to the panel made current by PushMakeCurrent; every draw is cut to
// that panel's clip rectangle and its alpha scaled by the alpha multiplier.
#include "platform/engine/panex/panex_types.h"

#define PANEX_SURFACE_VERSION "PANEX_Surface028"

namespace panex
{
class ISurface
{
public:
	virtual void GetScreenSize(int& wide, int& tall) = 0;
	// The root of the panel tree; every other root and popup sits under it.
	virtual PanelHandle GetEmbeddedPanel() = 0;

	virtual void PushMakeCurrent(PanelHandle panel, bool useInsets) = 0;
	virtual void PopMakeCurrent(PanelHandle panel) = 0;

	virtual void DrawSetColor(int r, int g, int b, int a) = 0;
	virtual void DrawSetColor(Color color) = 0;
	virtual void DrawFilledRect(int x0, int y0, int x1, int y1) = 0;
	virtual void DrawOutlinedRect(int x0, int y0, int x1, int y1) = 0;
	virtual void DrawLine(int x0, int y0, int x1, int y1) = 0;
	virtual void DrawPolyLine(const int* xs, const int* ys, int count) = 0;

	virtual void DrawSetTextFont(HFont font) = 0;
	virtual void DrawSetTextColor(int r, int g, int b, int a) = 0;
	virtual void DrawSetTextColor(Color color) = 0;
	virtual void DrawSetTextPos(int x, int y) = 0;
	virtual void DrawGetTextPos(int& x, int& y) = 0;
	// Prints at the text position and moves it on by the text's advance.
	virtual void DrawPrintText(const char16_t* text, int length, int drawType = 0) = 0;
	virtual void DrawUnicodeChar(char16_t ch, int drawType = 0) = 0;

	// Textures are named by file; the id of a name already bound is reused by DrawGetTextureId.
	virtual int CreateNewTextureID(bool procedural = false) = 0;
	virtual int DrawGetTextureId(const char* fileName) = 0;
	virtual void DrawSetTextureFile(int id, const char* fileName, int hardwareFilter, bool forceReload) = 0;
	// False (and the empty text) for an id without a file.
	virtual bool DrawGetTextureFile(int id, char* fileName, int maxLength) = 0;
	virtual void DrawGetTextureSize(int id, int& wide, int& tall) = 0;
	virtual void DrawSetTexture(int id) = 0;
	virtual void DrawTexturedRect(int x0, int y0, int x1, int y1) = 0;

	virtual void DrawSetAlphaMultiplier(float alpha) = 0;
	virtual float DrawGetAlphaMultiplier() = 0;

	// Paint bookkeeping: a panel asks to be painted again, asks whether a child
	// needs painting, and says when its painting is done.
	virtual void Invalidate(PanelHandle panel) = 0;
	virtual bool ShouldPaintChildPanel(PanelHandle childPanel) = 0;
	virtual void SwapBuffers(PanelHandle panel) = 0;

	virtual void SetCursor(HCursor cursor) = 0;
	virtual bool IsCursorVisible() = 0;
	virtual void CalculateMouseVisible() = 0;

	// A popup is painted, hit-tested and sorted by the surface as a root of its own.
	virtual void CreatePopup(PanelHandle panel, bool minimised, bool showTaskbarIcon = true, bool disabled = false,
							 bool mouseInput = true, bool kbInput = true) = 0;
	virtual void MovePopupToFront(PanelHandle panel) = 0;
	virtual void MovePopupToBack(PanelHandle panel) = 0;
	virtual int GetPopupCount() = 0;
	virtual PanelHandle GetPopup(int index) = 0;

	// Fixed-metric fonts of the scheme.
	virtual int GetFontTall(HFont font) = 0;
	virtual int GetCharacterWidth(HFont font, int ch) = 0;
	virtual void GetCharABCwide(HFont font, int ch, int& a, int& b, int& c) = 0;
	virtual void GetTextSize(HFont font, const char16_t* text, int& wide, int& tall) = 0;

	// Recorded, never played.
	virtual void PlaySound(const char* fileName) = 0;
	// A per-panel switch the surface keeps for panels drawn in a special way.
	virtual void SetPanelSurfaceSwitch(PanelHandle panel, bool state) = 0;

protected:
	~ISurface() = default;
};
} // namespace panex

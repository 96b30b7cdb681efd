#pragma once
// Schemes of the engine's GUI library, "PANEX_Scheme010": named sets of colours,
// fonts, borders, images and resource strings, and the proportional scaling of
// layouts made for 640 x 480 to the screen.
#include "platform/engine/panex/panex_types.h"

#define PANEX_SCHEME_VERSION "PANEX_Scheme010"

namespace panex
{
// A border the scheme owns; a panel paints it around itself.
class IBorder
{
public:
	virtual const char* GetName() = 0;
	// Paints around the current drawing target, which is wide x tall.
	virtual void Paint(int wide, int tall) = 0;
	// Paints around the rectangle (x0, y0)-(x1, y1) of the current drawing target.
	virtual void Paint(int x0, int y0, int x1, int y1) = 0;
	// Paints around the panel, with the panel made current by the caller.
	virtual void Paint(PanelHandle panel) = 0;
	virtual void GetInset(int& left, int& top, int& right, int& bottom) = 0;
	// The background a panel with this border paints (0 filled, 1 textured box, 2 rounded box).
	virtual int GetBackgroundType() = 0;

protected:
	~IBorder() = default;
};

// One loaded scheme.
class ISchemeData
{
public:
	// The setting's text, "" when the scheme lacks it.
	virtual const char* GetResourceString(const char* name) = 0;
	virtual IBorder* GetBorder(const char* name) = 0;
	// kInvalidFont for a name the scheme does not know; "Default" always exists.
	virtual HFont GetFont(const char* name, bool proportional = false) = 0;
	// "" for a font this scheme did not make.
	virtual const char* GetFontName(HFont font) = 0;
	// A colour name, a setting that names a colour, or "r g b a" text; else the default.
	virtual Color GetColor(const char* name, Color defaultColor) = 0;

protected:
	~ISchemeData() = default;
};

class IScheme
{
public:
	// Loads (or reloads) the file under the tag; answers the scheme's handle.
	virtual HScheme LoadSchemeFromFile(const char* fileName, const char* tag) = 0;
	virtual HScheme GetDefaultScheme() = 0;
	// 0 for a tag that names no scheme.
	virtual HScheme GetScheme(const char* tag) = 0;
	// Null for a handle that names no scheme.
	virtual ISchemeData* GetSchemeData(HScheme scheme) = 0;
	// An image a scheme describes, owned by the scheme; null for a name none describes.
	virtual IImage* GetImage(const char* imageName, bool hardwareFiltered) = 0;
	// Layouts are made for a 480-pixel-tall screen: value x screen tall / 480, and back.
	virtual int ScaleProportional(int normalizedValue) = 0;
	// Reads every scheme again from its file.
	virtual void ReloadSchemes() = 0;
	virtual int NormalizeProportional(int scaledValue) = 0;

protected:
	~IScheme() = default;
};
} // namespace panex

#pragma once
// The GUI library's surface: it draws nothing itself but records each draw
// call in screen coordinates with its clip rectangle and alpha, so tests can
// read a frame and CGuiRaster can turn it into a picture.
#include <memory>
#include <string>
#include <unordered_map>
#include <vector>

#include "brodel1/math/vector.h"
#include "platform/engine/panex/imaterialsurface.h"
#include "platform/host/gui/gui_tree.h"

class CHostGui;
class CGuiHTMLWindow;
class CGuiRaster;

struct CGuiDrawCommand
{
	enum Kind
	{
		kFilledRect,
		kOutlinedRect,
		kLine,
		kPolyLine,
		kTexturedRect,
		kText,
	};
	Kind kind;
	panex::PanelHandle panel; // the drawing target, kNoPanel outside painting
	int x0, y0, x1, y1;       // screen pixels; for text the start and end of the run
	Color color;
	float alpha;       // the surface's alpha multiplier, 0..1
	int clip[4];       // x0, y0, x1, y1 on the screen
	int texture;       // textured rectangles
	float tex[4];      // textured rectangles: the part of the texture drawn, s0, t0, s1, t1
	                   // (a textured polygon is recorded as the rectangle around it, its corners in Polygons())
	panex::HFont font; // text
	size_t dataStart;  // text: into Text(); poly-lines: into Points(), x then y pairs
	size_t dataLength;
};

// What the scheme says of a font. Every font is fixed-metric: a character is
// tall / 2 wide (a symbol font's tall wide, square), control characters none.
struct CGuiFontStyle
{
	int tall = 16;
	// Its letters are the shapes of check and radio marks (box, borders, check mark, circle, dot).
	bool symbol = false;
	bool underline = false;
};

// What the scheme says of a texture file: its size and how the picture draws it.
struct CGuiTextureDesc
{
	enum Shape
	{
		kSolid,    // a tinted quad
		kCornerTL, // a quarter disc whose round side is at the top left
		kCornerTR,
		kCornerBR,
		kCornerBL,
		kDisc,
		kArrowLeft, // a triangle pointing left, filling the height
		kArrowRight,
		kPointer, // a mouse pointer: an arrowhead whose tip is the top-left corner
	};
	int wide = 8;
	int tall = 8;
	Shape shape = kSolid;
	// The picture's own colour, multiplied by the draw colour.
	Color color = Color(255, 255, 255, 255);
};

// One panel the game asked to see on a rectangle in the world (see
// IMaterialSurface::DrawPanelIn3DSpace).
struct CGuiWorldPanelDraw
{
	panex::PanelHandle panel = panex::kNoPanel;
	float panelToWorld[3][4] = {};
	int pixelWide = 0, pixelTall = 0;
	float worldWide = 0.0f, worldTall = 0.0f;
};

class CGuiSurface final : public panex::IMaterialSurface
{
public:
	explicit CGuiSurface(CHostGui& gui);
	~CGuiSurface();

	void SetScreenSize(int wide, int tall);
	// The workspace is the whole screen unless set; a size below 1 returns to that.
	void SetWorkspace(int x, int y, int wide, int tall);
	// Starts a frame's record.
	void BeginFrame();
	// The root being painted: popups are painted only as roots.
	panex::PanelHandle PaintingRoot() const { return m_paintingRoot; }
	void SetPaintingRoot(panex::PanelHandle root) { m_paintingRoot = root; }
	void OnPanelFreed(panex::PanelHandle panel);

	const std::vector<CGuiDrawCommand>& DrawLog() const { return m_log; }
	const std::u16string& Text() const { return m_text; }
	const std::vector<int>& Points() const { return m_points; }
	std::u16string TextOf(const CGuiDrawCommand& command) const;
	const std::vector<std::string>& Sounds() const { return m_sounds; }
	panex::HCursor CurrentCursor() const { return m_cursor; }
	bool SurfaceSwitch(panex::PanelHandle panel) const;

	// Fonts: one per name and style.
	panex::HFont CreateFont(const char* name, const CGuiFontStyle& style);
	const char* FontName(panex::HFont font) const;
	int FontTall(panex::HFont font) const;
	// The font's style; the default style (0 tall) for a handle that names no font.
	CGuiFontStyle FontStyle(panex::HFont font) const;
	int CharWide(panex::HFont font, int ch) const;
	// Texture descriptions come from the schemes; undescribed textures are 8 x 8 quads.
	void DescribeTexture(const char* fileName, const CGuiTextureDesc& desc);
	CGuiTextureDesc TextureDesc(int id) const;
	bool IsTextureDescribed(const char* fileName) const;
	const char* TextureFile(int id) const;

	// ISurface
	void GetScreenSize(int& wide, int& tall) override;
	void GetWorkspaceBounds(int& x, int& y, int& wide, int& tall) override;
	panex::PanelHandle GetEmbeddedPanel() override;
	// Most targets are a panel whose kept clip is current and exact, without insets: their
	// origin and clip are the kept ones, read without a call.
	void PushDrawTarget(panex::PanelHandle panel, bool useInsets) override
	{
		const CGuiPanelRecord* rec = m_tree->Find(panel);
		if (rec && rec->clipGeneration == m_tree->Geometry() && rec->clipSmall &&
			(!useInsets || !(rec->inset[0] | rec->inset[1] | rec->inset[2] | rec->inset[3])))
		{
			Target& target = m_targets.emplace_back();
			target.panel = panel;
			target.originX = rec->clipOrigin[0];
			target.originY = rec->clipOrigin[1];
			std::copy(rec->clip, rec->clip + 4, target.clip);
			return;
		}
		PushDrawTargetCut(panel, useInsets);
	}
	void PopDrawTarget(panex::PanelHandle panel) override;
	void SetDrawColor(int r, int g, int b, int a) override { m_drawColor.SetColor(r, g, b, a); }
	void SetDrawColor(Color color) override { m_drawColor = color; }
	void FillRect(int x0, int y0, int x1, int y1) override;
	void OutlineRect(int x0, int y0, int x1, int y1) override;
	void DrawLine(int x0, int y0, int x1, int y1) override;
	void DrawPolyLine(const int* xs, const int* ys, int count) override;
	// Recorded as the closed polyline of its segments.
	void DrawOutlinedCircle(int x, int y, int radius, int segments) override;
	void SetTextFont(panex::HFont font) override { m_textFont = font; }
	void SetTextColor(int r, int g, int b, int a) override { m_textColor.SetColor(r, g, b, a); }
	void SetTextColor(Color color) override { m_textColor = color; }
	void SetTextPos(int x, int y) override;
	void GetTextPos(int& x, int& y) override;
	void PrintText(const char16_t* text, int length, int drawType = 0) override;
	void PrintChar(char16_t ch, int drawType = 0) override;
	bool DrawGetCharRenderInfo(char16_t ch, panex::CharRenderInfo& info, int drawType = 0) override;
	void DrawRenderCharFromInfo(const panex::CharRenderInfo& info) override;
	void DrawFlushText() override {}
	int CreateTextureId(bool procedural = false) override;
	int FindTextureForFile(const char* fileName) override;
	void BindTextureFile(int id, const char* fileName, int hardwareFilter, bool forceReload) override;
	bool GetTextureFile(int id, char* fileName, int maxLength) override;
	void GetTextureSize(int id, int& wide, int& tall) override;
	void SetTexture(int id) override { m_texture = id; }
	void DrawTexturedRect(int x0, int y0, int x1, int y1) override;
	void DrawTexturedSubRect(int x0, int y0, int x1, int y1, float s0, float t0, float s1, float t1) override;
	void DrawTexturedPolygon(int count, const panex::SurfaceVertex* vertices) override;
	// A textured polygon's corners in screen pixels; none for any other command.
	std::vector<panex::SurfaceVertex> PolygonOf(const CGuiDrawCommand& command) const;
	void SetAlphaMultiplier(float alpha) override { m_alpha = alpha; }
	float GetAlphaMultiplier() override { return m_alpha; }
	void Invalidate(panex::PanelHandle panel) override {}
	bool ChildNeedsPaint(panex::PanelHandle childPanel) override;
	// ChildNeedsPaint of a child whose live record is found: everything is painted every frame,
	// popups only as roots of their own.
	static bool ChildNeedsPaint(const CGuiPanelRecord& child) { return !child.popup; }
	void FinishPanelPaint(panex::PanelHandle panel) override {}
	void SetCursor(panex::HCursor cursor) override { m_cursor = cursor; }
	// The engine shows the cursor unless the game holds the mouse (the host says which).
	bool IsCursorVisible() override { return m_cursorShown; }
	// The engine hides the cursor exactly while it locks it to the game.
	bool IsCursorLocked() override { return !m_cursorShown; }
	void SetCursorShown(bool shown) { m_cursorShown = shown; }
	void RecomputeMouseVisibility() override {}
	void MakePopup(panex::PanelHandle panel, bool minimised, bool showTaskbarIcon = true, bool disabled = false,
				   bool mouseInput = true, bool kbInput = true) override;
	void MovePopupToFront(panex::PanelHandle panel) override;
	void MovePopupToBack(panex::PanelHandle panel) override;
	int GetPopupCount() override { return static_cast<int>(m_popups.size()); }
	panex::PanelHandle GetPopup(int index) override;
	// The popups back to front.
	const std::vector<panex::PanelHandle>& Popups() const { return m_popups; }
	void SetTitle(panex::PanelHandle panel, const char16_t* title) override;
	void SetMinimized(panex::PanelHandle panel, bool state) override;
	bool IsMinimized(panex::PanelHandle panel) override;
	void FlashWindow(panex::PanelHandle panel, bool state) override;
	// What the host's window manager would show of a popup.
	struct PopupWindow
	{
		std::u16string title;
		bool minimised = false;
		bool flashing = false;
		int flashes = 0; // flash requests so far
	};
	PopupWindow WindowOf(panex::PanelHandle panel) const;
	// Features are off unless switched on.
	void SetFeature(panex::SurfaceFeature feature, bool state);
	int GetFontTall(panex::HFont font) override;
	int GetCharacterWidth(panex::HFont font, int ch) override;
	void GetCharABCWidths(panex::HFont font, int ch, int& a, int& b, int& c) override;
	void GetTextSize(panex::HFont font, const char16_t* text, int& wide, int& tall) override;
	void PlaySound(const char* fileName) override;
	void SetPanelSurfaceSwitch(panex::PanelHandle panel, bool state) override;
	void ReleasePanel(panex::PanelHandle panel) override { OnPanelFreed(panel); }
	void* QueryInterface(const char* version) override;
	panex::IHTMLWindow* CreateHTMLWindow(panex::IHTMLEvents* events, panex::PanelHandle context) override;
	void DeleteHTMLWindow(panex::IHTMLWindow* window) override;
	void PaintHTMLWindow(panex::IHTMLWindow* window) override;
	bool SupportsFeature(panex::SurfaceFeature feature) override;
	// Panels drawn into the world are only kept, from one world frame's start to the next's,
	// with what was handed over; the picture paints them where they stand (PaintPanelInto).
	void DrawPanelIn3DSpace(panex::PanelHandle panel, const Matrix3x4& panelToWorld, int pixelWide, int pixelTall,
							float worldWide, float worldTall) override;
	void BeginWorldFrame() { m_worldPanels.clear(); }
	const std::vector<CGuiWorldPanelDraw>& WorldPanels() const { return m_worldPanels; }
	// Where a world panel's pixel (x right, y down) lies in the world.
	static Vector WorldPoint(const CGuiWorldPanelDraw& draw, float x, float y);
	// "draw: frame F panel NAME pixels WxT size W H centre X Y Z", one per world panel.
	std::vector<std::string> WorldPanelLines(int frame) const;
	// Paints the panel and its children alone into the picture, the panel's top left at the
	// picture's; the frame's own record is left as it was.
	void PaintPanelInto(panex::PanelHandle panel, CGuiRaster& picture);
	// Lets tests take "MatSystemSurface003" away.
	bool m_offerMatSystemSurface = true;
	// The HTML window made for a panel, or null.
	CGuiHTMLWindow* HTMLWindowFor(panex::PanelHandle context) const;

private:
	struct Target
	{
		panex::PanelHandle panel;
		int originX, originY;
		int clip[4];
	};
	struct Font
	{
		std::string name;
		CGuiFontStyle style;
	};
	struct Texture
	{
		std::string file;
		bool owns = false; // m_textureIds' entry for the file's lower-case name holds this texture
	};
	CGuiDrawCommand& Record(CGuiDrawCommand::Kind kind, Color color);
	void RecordRect(CGuiDrawCommand::Kind kind, int x0, int y0, int x1, int y1);
	void Translate(int& x, int& y) const;
	// PushDrawTarget of a panel gone, one whose clip must be cut again, or with insets.
	void PushDrawTargetCut(panex::PanelHandle panel, bool useInsets);

	CHostGui& m_gui;
	CGuiPanelTree* m_tree; // m_gui's tree, which outlives the surface
	int m_screenWide = 1024;
	int m_screenTall = 768;
	int m_workspace[4] = {0, 0, 0, 0}; // x, y, wide, tall; no size means the screen
	panex::PanelHandle m_embedded = panex::kNoPanel;
	panex::PanelHandle m_paintingRoot = panex::kNoPanel;
	std::vector<Target> m_targets;
	std::vector<panex::PanelHandle> m_popups; // back to front
	std::vector<panex::PanelHandle> m_switched;
	std::unordered_map<panex::PanelHandle, PopupWindow> m_windows;
	std::vector<panex::SurfaceFeature> m_features;

	std::vector<CGuiWorldPanelDraw> m_worldPanels;
	std::vector<CGuiDrawCommand> m_log;
	std::u16string m_text;
	std::vector<int> m_points;
	std::vector<panex::SurfaceVertex> m_polygons; // textured polygons' corners, by command
	std::vector<size_t> m_polygonCommands;       // the command of each polygon, its corners from m_polygonStarts
	std::vector<size_t> m_polygonStarts;
	Color m_drawColor;
	Color m_textColor;
	panex::HFont m_textFont = panex::kInvalidFont;
	int m_textX = 0, m_textY = 0;
	int m_texture = -1;
	float m_alpha = 1.0f;
	panex::HCursor m_cursor = 0;
	bool m_cursorShown = true;
	std::vector<std::string> m_sounds;
	std::vector<std::unique_ptr<CGuiHTMLWindow>> m_htmlWindows;

	std::vector<Font> m_fonts;                         // HFont n is m_fonts[n - 1]
	std::vector<Texture> m_textures;                   // id n is m_textures[n - 1]
	std::unordered_map<std::string, int> m_textureIds; // lower-case file name to id
	std::unordered_map<std::string, CGuiTextureDesc> m_textureDescs;
};

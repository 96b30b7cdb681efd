/*
 * Turns panel drawing calls into a record of commands in screen coordinates, which a CGuiRaster
 * later replays into a picture. A panel pushes a draw target with its origin and clip, the drawing
 * calls shift their coordinates by the top target, and Record stamps the command with the colour,
 * alpha and clip of that moment. Text, line points and polygon corners sit in side arrays that
 * commands refer to by index, so BeginFrame clears them together with the log. Textures, fonts,
 * popups and HTML windows are kept apart from that record and outlast the frame.
 */
#include "platform/host/gui/gui_surface.h"

#include <algorithm>
#include <cctype>
#include <cmath>
#include <cstdio>
#include <cstring>
#include <strings.h>

#include "brodel1/math/mathlib.h"
#include "platform/brodel0/dbg.h"
#include "platform/engine/panex/iclientpanel.h"
#include "platform/host/gui/gui_raster.h"
#include "platform/host/gui/gui_html.h"
#include "platform/host/gui/gui_tree.h"
#include "platform/host/gui/gui_util.h"
#include "platform/host/gui/host_gui.h"

using panex::kNoPanel;
using panex::PanelHandle;

CGuiSurface::CGuiSurface(CHostGui& gui) : m_gui(gui), m_tree(&gui.Tree()) {}

void CGuiSurface::SetScreenSize(int wide, int tall)
{
	// Both sides are held to at least 1, so the screen has an area even when a window reports 0.
	m_screenWide = std::max(wide, 1);
	m_screenTall = std::max(tall, 1);
	// Every kept clip was cut from the old screen.
	m_gui.Tree().GeometryChanged();
	// The embedded panel is resized if it has been made already; otherwise GetEmbeddedPanel gives
	// it the current screen size when it creates it.
	if (m_embedded)
		m_gui.Tree().SetSize(m_embedded, m_screenWide, m_screenTall);
}

void CGuiSurface::GetScreenSize(int& wide, int& tall)
{
	wide = m_screenWide;
	tall = m_screenTall;
}

void CGuiSurface::SetWorkspace(int x, int y, int wide, int tall)
{
	// Both sides must be positive or all four numbers are cleared, which lets GetWorkspaceBounds
	// test the width alone. For example 10, 20, 0, 600 stores zeros, and the bounds reported are
	// then the whole screen from 0, 0.
	const bool set = wide > 0 && tall > 0;
	m_workspace[0] = set ? x : 0;
	m_workspace[1] = set ? y : 0;
	m_workspace[2] = set ? wide : 0;
	m_workspace[3] = set ? tall : 0;
}

void CGuiSurface::GetWorkspaceBounds(int& x, int& y, int& wide, int& tall)
{
	const bool set = m_workspace[2] > 0;
	x = m_workspace[0];
	y = m_workspace[1];
	wide = set ? m_workspace[2] : m_screenWide;
	tall = set ? m_workspace[3] : m_screenTall;
}

PanelHandle CGuiSurface::GetEmbeddedPanel()
{
	// Made on first use, and made again if the earlier one has been freed, so callers should ask
	// for the handle rather than keep it.
	if (!m_gui.Tree().IsAlive(m_embedded))
	{
		m_embedded = m_gui.Tree().CreateHostPanel("PanexRoot");
		m_gui.Tree().SetSize(m_embedded, m_screenWide, m_screenTall);
	}
	return m_embedded;
}

void CGuiSurface::BeginFrame()
{
	// The record's arrays go together: a command holds offsets into them, so clearing one alone
	// would leave commands pointing at the wrong data. The list of world panels is not touched
	// here.
	m_log.clear();
	m_text.clear();
	m_points.clear();
	m_polygons.clear();
	m_polygonCommands.clear();
	m_polygonStarts.clear();
	m_targets.clear();
	m_alpha = 1.0f;
}

// Defined here, where gui_html.h is included, because the unique_ptr that owns a CGuiHTMLWindow
// needs the complete type to delete it.
CGuiSurface::~CGuiSurface() = default;

void CGuiSurface::DrawPanelIn3DSpace(PanelHandle panel, const Matrix3x4& panelToWorld, int pixelWide, int pixelTall,
									 float worldWide, float worldTall)
{
	// Nothing is drawn yet: the request is copied, matrix included, so the caller's matrix may
	// change afterwards.
	CGuiWorldPanelDraw draw;
	draw.panel = panel;
	for (int row = 0; row < 3; ++row)
		for (int column = 0; column < 4; ++column)
			draw.panelToWorld[row][column] = panelToWorld[row][column];
	draw.pixelWide = pixelWide;
	draw.pixelTall = pixelTall;
	draw.worldWide = worldWide;
	draw.worldTall = worldTall;
	m_worldPanels.push_back(draw);
	// No root's frame reaches a panel in the world: it takes its scheme when it is drawn.
	std::vector<PanelHandle> panels;
	// The handles are collected first and each is looked up again in the loop, because applying a
	// scheme runs panel code that can create or free other panels.
	m_gui.Tree().CollectSubtree(panel, panels);
	for (PanelHandle each : panels)
		if (CGuiPanelRecord* rec = m_gui.Tree().Find(each); rec && rec->client)
			rec->client->PerformApplySchemeSettings();
}

// Maps a pixel of the panel to the world. Pixels count down from the top left while the panel's
// own y axis points up, hence the minus sign. On a 256x128 panel sized 64 by 32, pixel 128, 64
// gives across 32 and down -16. Column 2 of the matrix is left out because the point lies in the
// panel's plane, and column 3 adds the position.
Vector CGuiSurface::WorldPoint(const CGuiWorldPanelDraw& draw, float x, float y)
{
	const float across = draw.pixelWide > 0 ? x / draw.pixelWide * draw.worldWide : 0.0f;
	const float down = draw.pixelTall > 0 ? -y / draw.pixelTall * draw.worldTall : 0.0f;
	const auto& m = draw.panelToWorld;
	return Vector(m[0][0] * across + m[0][1] * down + m[0][3], m[1][0] * across + m[1][1] * down + m[1][3],
				  m[2][0] * across + m[2][1] * down + m[2][3]);
}

std::vector<std::string> CGuiSurface::WorldPanelLines(int frame) const
{
	std::vector<std::string> lines;
	for (const CGuiWorldPanelDraw& draw : m_worldPanels)
	{
		const Vector centre = WorldPoint(draw, draw.pixelWide * 0.5f, draw.pixelTall * 0.5f);
		const char* name = m_gui.Tree().IsAlive(draw.panel) ? m_gui.Tree().GetName(draw.panel) : nullptr;
		char line[256];
		// A long panel name is cut to fit the buffer, which may cost the numbers after it but
		// never overruns the line.
		snprintf(line, sizeof(line), "draw: frame %d panel %s pixels %dx%d size %.1f %.1f centre %.1f %.1f %.1f",
				 frame, name && *name ? name : "(unnamed)", draw.pixelWide, draw.pixelTall, draw.worldWide,
				 draw.worldTall, centre.x, centre.y, centre.z);
		lines.emplace_back(line);
	}
	return lines;
}

void CGuiSurface::PaintPanelInto(PanelHandle panel, CGuiRaster& picture)
{
	if (!m_gui.Tree().IsAlive(panel))
		return;
	// The frame's record is set aside while the panel paints alone, then put back.
	std::vector<CGuiDrawCommand> log;
	// These locals start empty and trade places with the members. The first swap gives the panel a
	// blank record, the second restores the frame's record with its offsets still matching.
	std::u16string text;
	std::vector<int> points;
	std::vector<panex::SurfaceVertex> polygons;
	std::vector<size_t> polygonCommands, polygonStarts;
	std::vector<Target> targets;
	auto swapRecord = [&]
	{
		m_log.swap(log);
		m_text.swap(text);
		m_points.swap(points);
		m_polygons.swap(polygons);
		m_polygonCommands.swap(polygonCommands);
		m_polygonStarts.swap(polygonStarts);
		m_targets.swap(targets);
	};
	swapRecord();
	// The alpha and painting root are saved too, since painting may happen in the middle of
	// another panel's paint with a faded alpha.
	const float alpha = m_alpha;
	const PanelHandle root = m_paintingRoot;
	m_alpha = 1.0f;
	m_paintingRoot = panel;
	m_gui.Tree().PaintTraverse(panel, true, true);
	// The replay has to come before the second swap, while the surface still holds this panel's
	// commands and their data.
	picture.Replay(*this);
	m_paintingRoot = root;
	m_alpha = alpha;
	swapRecord();
}

panex::IHTMLWindow* CGuiSurface::CreateHTMLWindow(panex::IHTMLEvents* events, PanelHandle context)
{
	if (!events)
		return nullptr;
	// The surface owns the window. The pointer handed out stays good as the list grows, since the
	// list moves its unique_ptrs and not the windows, and it dies with DeleteHTMLWindow.
	m_htmlWindows.emplace_back(new CGuiHTMLWindow(events, context));
	return m_htmlWindows.back().get();
}

void CGuiSurface::DeleteHTMLWindow(panex::IHTMLWindow* window)
{
	// Erasing the owner destroys the window. A pointer that is null or not in the list matches
	// nothing and is ignored.
	m_htmlWindows.erase(std::remove_if(m_htmlWindows.begin(), m_htmlWindows.end(),
									   [window](const std::unique_ptr<CGuiHTMLWindow>& owned)
									   { return owned.get() == window; }),
						m_htmlWindows.end());
}

void CGuiSurface::PaintHTMLWindow(panex::IHTMLWindow* window)
{
	// Matching by address means an unknown or already deleted window is passed over without being
	// dereferenced.
	for (const std::unique_ptr<CGuiHTMLWindow>& owned : m_htmlWindows)
		if (owned.get() == window)
			owned->CountPaint();
}

// The host paints no page itself: the panels draw their windows.
bool CGuiSurface::SupportsFeature(panex::SurfaceFeature feature)
{
	return std::find(m_features.begin(), m_features.end(), feature) != m_features.end();
}

void CGuiSurface::SetFeature(panex::SurfaceFeature feature, bool state)
{
	// Removed before it is added, so turning a feature on twice keeps one entry. A request to turn
	// on SURFACE_FEATURE_DIRECT_HTML is not stored.
	m_features.erase(std::remove(m_features.begin(), m_features.end(), feature), m_features.end());
	if (state && feature != panex::SURFACE_FEATURE_DIRECT_HTML)
		m_features.push_back(feature);
}

void CGuiSurface::SetTitle(PanelHandle panel, const char16_t* title)
{
	// The first call for a panel creates its window entry here, which OnPanelFreed later removes.
	// A null title is stored as an empty one.
	if (panel)
		m_windows[panel].title = title ? title : u"";
}

void CGuiSurface::SetMinimized(PanelHandle panel, bool state)
{
	if (panel)
		m_windows[panel].minimised = state;
}

bool CGuiSurface::IsMinimized(PanelHandle panel)
{
	// Looked up with find rather than [], so that asking does not create an entry; a panel without
	// one counts as not minimised.
	auto found = m_windows.find(panel);
	return found != m_windows.end() && found->second.minimised;
}

void CGuiSurface::FlashWindow(PanelHandle panel, bool state)
{
	if (!panel)
		return;
	PopupWindow& window = m_windows[panel];
	window.flashing = state;
	// Counts requests to flash, even while the panel is already flashing; switching off leaves the
	// count. The calls true, true, false end with flashing off and the count 2 higher.
	window.flashes += state ? 1 : 0;
}

CGuiSurface::PopupWindow CGuiSurface::WindowOf(PanelHandle panel) const
{
	// Gives a copy, so changing the result does not change the surface's entry. A panel without an
	// entry gets a default PopupWindow.
	auto found = m_windows.find(panel);
	return found != m_windows.end() ? found->second : PopupWindow();
}

CGuiHTMLWindow* CGuiSurface::HTMLWindowFor(PanelHandle context) const
{
	// Windows are searched in order of creation, so if several share a context the oldest is
	// returned.
	for (const std::unique_ptr<CGuiHTMLWindow>& owned : m_htmlWindows)
		if (owned->Context() == context)
			return owned.get();
	return nullptr;
}

void CGuiSurface::OnPanelFreed(PanelHandle panel)
{
	// Drops the handle from the lists that would otherwise keep naming a dead panel. The target
	// stack is left alone, because a pop that is still to come must find its entry there.
	m_popups.erase(std::remove(m_popups.begin(), m_popups.end(), panel), m_popups.end());
	m_switched.erase(std::remove(m_switched.begin(), m_switched.end(), panel), m_switched.end());
	m_windows.erase(panel);
}

// Pushes one target even for a panel that is gone, so that the matching PopDrawTarget does not
// remove someone else's. The zero clip of such a target leaves its commands no area.
void CGuiSurface::PushDrawTargetCut(PanelHandle panel, bool useInsets)
{
	CGuiPanelTree& tree = m_gui.Tree();
	// One look-up serves the origin, clip, insets and size (a panel gone leaves them all zero).
	const CGuiPanelRecord* rec = tree.FindWithClip(panel);
	Target& target = m_targets.emplace_back();
	target.panel = panel;
	if (!rec)
	{
		target.originX = target.originY = 0;
		std::fill(target.clip, target.clip + 4, 0);
		return;
	}
	if (rec->clipSmall)
	{
		// With clipSmall set, the origin kept beside the clip serves; otherwise the tree is asked
		// for the position.
		target.originX = rec->clipOrigin[0];
		target.originY = rec->clipOrigin[1];
	}
	else
		tree.GetAbsPos(panel, target.originX, target.originY);
	std::copy(rec->clip, rec->clip + 4, target.clip);
	// Without insets (most panels) the kept clip already lies inside the panel's rectangle.
	if (useInsets && (!rec->clipSmall || rec->inset[0] || rec->inset[1] || rec->inset[2] || rec->inset[3]))
	{
		const int left = rec->inset[0], top = rec->inset[1], right = rec->inset[2], bottom = rec->inset[3];
		const int wide = rec->wide, tall = rec->tall;
		// The right and bottom edges are measured from the outer corner, so it is kept before the
		// origin moves. A 200x80 panel at 100, 50 with insets 5, 10, 5, 10 draws from 105, 60 and
		// is cut to 105, 60, 295, 120. Measuring from the moved origin would take the left and top
		// insets off twice.
		int ax = target.originX, ay = target.originY;
		target.originX = gui::SatAdd(ax, left);
		target.originY = gui::SatAdd(ay, top);
		target.clip[0] = std::max(target.clip[0], target.originX);
		target.clip[1] = std::max(target.clip[1], target.originY);
		target.clip[2] = std::min(target.clip[2], gui::SatAdd(gui::SatAdd(ax, wide), -right));
		target.clip[3] = std::min(target.clip[3], gui::SatAdd(gui::SatAdd(ay, tall), -bottom));
	}
}

void CGuiSurface::PopDrawTarget(PanelHandle panel)
{
	// The top entry goes whatever panel is named, so pushes and pops must nest. An extra pop on an
	// empty stack does nothing.
	if (!m_targets.empty())
		m_targets.pop_back();
}

void CGuiSurface::Translate(int& x, int& y) const
{
	// Without a target the coordinates are taken as the screen's own, matching the whole-screen
	// clip that Record then uses.
	if (m_targets.empty())
		return;
	x = gui::SatAdd(x, m_targets.back().originX);
	y = gui::SatAdd(y, m_targets.back().originY);
}

// Appends a command carrying the current state, which later changes of alpha or target do not
// affect. The reference points into the log, so it must be filled in before the next command is
// recorded, as growth can move the log.
CGuiDrawCommand& CGuiSurface::Record(CGuiDrawCommand::Kind kind, Color color)
{
	// Made in place in the record, every field zero to start with.
	CGuiDrawCommand& command = m_log.emplace_back();
	command.kind = kind;
	command.color = color;
	command.alpha = m_alpha;
	// -1 marks a command without a texture, and the coordinates 0, 0 to 1, 1 take in a whole one;
	// the textured calls overwrite them as needed.
	command.texture = -1;
	command.tex[2] = command.tex[3] = 1.0f;
	if (m_targets.empty())
	{
		command.panel = kNoPanel;
		command.clip[0] = command.clip[1] = 0;
		command.clip[2] = m_screenWide;
		command.clip[3] = m_screenTall;
	}
	else
	{
		command.panel = m_targets.back().panel;
		std::copy(m_targets.back().clip, m_targets.back().clip + 4, command.clip);
	}
	return command;
}

void CGuiSurface::RecordRect(CGuiDrawCommand::Kind kind, int x0, int y0, int x1, int y1)
{
	// Both corners move by the same origin, so the command no longer depends on the target once it
	// is recorded.
	Translate(x0, y0);
	Translate(x1, y1);
	CGuiDrawCommand& command = Record(kind, m_drawColor);
	command.x0 = x0;
	command.y0 = y0;
	command.x1 = x1;
	command.y1 = y1;
}

void CGuiSurface::FillRect(int x0, int y0, int x1, int y1) { RecordRect(CGuiDrawCommand::kFilledRect, x0, y0, x1, y1); }

void CGuiSurface::OutlineRect(int x0, int y0, int x1, int y1)
{
	RecordRect(CGuiDrawCommand::kOutlinedRect, x0, y0, x1, y1);
}

void CGuiSurface::DrawLine(int x0, int y0, int x1, int y1) { RecordRect(CGuiDrawCommand::kLine, x0, y0, x1, y1); }

void CGuiSurface::DrawOutlinedCircle(int x, int y, int radius, int segments)
{
	// Fewer than three segments enclose nothing, and the upper limit bounds the memory taken for
	// the points.
	if (segments < 3 || segments > 4096)
		return;
	std::vector<int> xs(segments + 1), ys(segments + 1);
	for (int i = 0; i <= segments; ++i)
	{
		// The remainder brings the last point back to angle 0, so it equals the first exactly and
		// the outline closes. Radius 10 with 4 segments round 0, 0 gives 10,0, 0,10, -10,0, 0,-10
		// and 10,0 again. The points stay in panel coordinates because DrawPolyLine shifts them.
		const double angle = 2.0 * 3.14159265358979323846 * (i % segments) / segments;
		xs[i] = x + static_cast<int>(std::lround(radius * std::cos(angle)));
		ys[i] = y + static_cast<int>(std::lround(radius * std::sin(angle)));
	}
	DrawPolyLine(xs.data(), ys.data(), segments + 1);
}

void CGuiSurface::DrawPolyLine(const int* xs, const int* ys, int count)
{
	if (!xs || !ys || count < 2)
		return;
	CGuiDrawCommand& command = Record(CGuiDrawCommand::kPolyLine, m_drawColor);
	// The start counts ints while the length counts points of two ints. With 6 ints stored
	// already, a line of 3 points gets start 6 and length 3, and fills ints 6 to 11.
	command.dataStart = m_points.size();
	command.dataLength = static_cast<size_t>(count);
	for (int i = 0; i < count; ++i)
	{
		int x = xs[i], y = ys[i];
		Translate(x, y);
		m_points.push_back(x);
		m_points.push_back(y);
	}
}

void CGuiSurface::SetTextPos(int x, int y)
{
	m_textX = x;
	m_textY = y;
}

void CGuiSurface::GetTextPos(int& x, int& y)
{
	x = m_textX;
	y = m_textY;
}

void CGuiSurface::PrintText(const char16_t* text, int length, int drawType)
{
	if (!text || length <= 0)
		return;
	// The shift is applied to copies: the text position itself stays in the panel's coordinates,
	// ready for the next call.
	int x = m_textX, y = m_textY;
	Translate(x, y);
	int advance = 0;
	for (int i = 0; i < length; ++i)
		advance += GetCharacterWidth(m_textFont, text[i]);
	CGuiDrawCommand& command = Record(CGuiDrawCommand::kText, m_textColor);
	command.font = m_textFont;
	command.x0 = x;
	command.y0 = y;
	command.x1 = gui::SatAdd(x, advance);
	command.y1 = gui::SatAdd(y, GetFontTall(m_textFont));
	command.dataStart = m_text.size();
	command.dataLength = static_cast<size_t>(length);
	m_text.append(text, static_cast<size_t>(length));
	// The next text carries on where this one ended. Three plain letters in a font 16 tall are 8
	// wide each, so a position of 10 becomes 34. The y position does not change, even for a
	// newline, which has no width.
	m_textX = gui::SatAdd(m_textX, advance);
}

void CGuiSurface::PrintChar(char16_t ch, int drawType) { PrintText(&ch, 1, drawType); }

bool CGuiSurface::DrawGetCharRenderInfo(char16_t ch, panex::CharRenderInfo& info, int drawType)
{
	const int wide = GetCharacterWidth(m_textFont, ch);
	const int tall = GetFontTall(m_textFont);
	info = panex::CharRenderInfo();
	info.font = m_textFont;
	info.ch = ch;
	info.drawType = drawType;
	// The corners are left in panel coordinates, since DrawRenderCharFromInfo shifts them by the
	// target at the time of drawing.
	info.verts[0].x = static_cast<float>(m_textX);
	info.verts[0].y = static_cast<float>(m_textY);
	info.verts[1].x = static_cast<float>(gui::SatAdd(m_textX, wide));
	info.verts[1].y = static_cast<float>(gui::SatAdd(m_textY, tall));
	info.verts[1].s = info.verts[1].t = 1.0f;
	// The position advances whatever the result; false just says the glyph has no area, as with a
	// control character or an unknown font.
	m_textX = gui::SatAdd(m_textX, wide);
	return wide > 0 && tall > 0;
}

void CGuiSurface::DrawRenderCharFromInfo(const panex::CharRenderInfo& info)
{
	const float top = info.verts[0].y, bottom = info.verts[1].y;
	const float spanT = info.verts[1].t - info.verts[0].t;
	// Written as negated comparisons so that a NaN in the texture span is refused too, before it
	// is used as a divisor and the result rounded to an int.
	if (!std::isfinite(top) || !std::isfinite(bottom) || !(bottom > top) || !(spanT > 0.0f))
		return;
	// The glyph is drawn whole where its full quad would stand and cut to the part the
	// corners keep.
	const float tall = (bottom - top) / spanT;
	// The full glyph is worked back from the part that is kept. Corners at y 104 and 112 with t
	// from 0.5 to 1 cover half a glyph, so the whole is 16 tall and starts at 104 - 0.5 * 16 = 96,
	// while the cut keeps 104 to 112.
	int x = static_cast<int>(std::lround(info.verts[0].x));
	int y = static_cast<int>(std::lround(top - info.verts[0].t * tall));
	const int panelY = y;
	Translate(x, y);
	// The cut moves to the screen with the glyph.
	const int cutTop = gui::SatAdd(static_cast<int>(std::lround(top)), y - panelY);
	const int cutBottom = gui::SatAdd(static_cast<int>(std::lround(bottom)), y - panelY);
	CGuiDrawCommand& command = Record(CGuiDrawCommand::kText, m_textColor);
	command.font = info.font;
	command.x0 = x;
	command.y0 = y;
	command.x1 = gui::SatAdd(x, GetCharacterWidth(info.font, info.ch));
	command.y1 = gui::SatAdd(y, GetFontTall(info.font));
	// The cut can narrow the target's clip but not widen it, so a glyph cannot escape its panel.
	// The left and right limits stay the target's.
	command.clip[1] = std::max(command.clip[1], cutTop);
	command.clip[3] = std::min(command.clip[3], cutBottom);
	command.dataStart = m_text.size();
	command.dataLength = 1;
	m_text.push_back(info.ch);
}

std::u16string CGuiSurface::TextOf(const CGuiDrawCommand& command) const
{
	if (command.kind != CGuiDrawCommand::kText)
		return std::u16string();
	// The offsets belong to the present record, so the text must be asked for before BeginFrame
	// clears it.
	return m_text.substr(command.dataStart, command.dataLength);
}

int CGuiSurface::CreateTextureId(bool procedural)
{
	m_textures.emplace_back();
	// An id is the index plus one, which leaves 0 free to mean no texture; the other calls
	// subtract one after checking the range.
	return static_cast<int>(m_textures.size());
}

int CGuiSurface::FindTextureForFile(const char* fileName)
{
	// Names are keyed in lower case, so spelling that differs in case finds the same texture; -1
	// means that no texture holds the name.
	auto it = m_textureIds.find(gui::Lower(fileName));
	return it == m_textureIds.end() ? -1 : it->second;
}

void CGuiSurface::BindTextureFile(int id, const char* fileName, int hardwareFilter, bool forceReload)
{
	// Keeps each bound name leading to one texture, the last bound to it. If texture 1 holds
	// "a.tga" and texture 2 is bound to "A.tga", a search for the name gives 2, while 1 keeps its
	// file name but no longer owns it. Binding 1 to "a.tga" again then passes the early return and
	// takes the name back.
	if (id < 1 || id > static_cast<int>(m_textures.size()) || !fileName)
		return;
	Texture& texture = m_textures[id - 1];
	// Bound again to the file it holds, whose name still finds it (most frames): nothing changes.
	if (texture.owns && texture.file == fileName)
		return;
	if (!texture.file.empty())
	{
		// The old name is dropped only while it still leads here; if another texture has taken it
		// over, erasing it would lose that one.
		auto it = m_textureIds.find(gui::Lower(texture.file.c_str()));
		if (it != m_textureIds.end() && it->second == id)
			m_textureIds.erase(it);
	}
	texture.file = fileName;
	// A new name starts with the value 0, which is no id, so the test below passes over it. The
	// previous holder must be marked, or its early return would later leave the name with this
	// texture.
	int& entry = m_textureIds[gui::Lower(fileName)];
	if (entry >= 1 && entry != id && entry <= static_cast<int>(m_textures.size()))
		m_textures[entry - 1].owns = false; // the name now finds this texture instead
	entry = id;
	texture.owns = true;
}

const char* CGuiSurface::TextureFile(int id) const
{
	if (id < 1 || id > static_cast<int>(m_textures.size()))
		return "";
	// The text belongs to the texture, so the pointer should not be kept past a new binding;
	// GetTextureFile makes a copy for that.
	return m_textures[id - 1].file.c_str();
}

bool CGuiSurface::GetTextureFile(int id, char* fileName, int maxLength)
{
	const char* file = TextureFile(id);
	if (fileName && maxLength > 0)
	{
		// One place is kept for the ending zero: "abcdef" into a buffer of 4 leaves "abc". The
		// result says whether the texture has a file, not whether the name fitted.
		size_t n = std::min(strlen(file), static_cast<size_t>(maxLength - 1));
		memcpy(fileName, file, n);
		fileName[n] = 0;
	}
	return *file != 0;
}

void CGuiSurface::DescribeTexture(const char* fileName, const CGuiTextureDesc& desc)
{
	// Kept by file name and not by id, so a description may come before the binding and serves all
	// textures holding that name.
	m_textureDescs[gui::Lower(fileName)] = desc;
}

bool CGuiSurface::IsTextureDescribed(const char* fileName) const
{
	return fileName && m_textureDescs.count(gui::Lower(fileName)) != 0;
}

CGuiTextureDesc CGuiSurface::TextureDesc(int id) const
{
	auto it = m_textureDescs.find(gui::Lower(TextureFile(id)));
	return it == m_textureDescs.end() ? CGuiTextureDesc() : it->second;
}

void CGuiSurface::GetTextureSize(int id, int& wide, int& tall)
{
	CGuiTextureDesc desc = TextureDesc(id);
	wide = desc.wide;
	tall = desc.tall;
}

void CGuiSurface::DrawTexturedRect(int x0, int y0, int x1, int y1)
{
	RecordRect(CGuiDrawCommand::kTexturedRect, x0, y0, x1, y1);
	// RecordRect has just appended the command, so the last one in the log is the one to complete.
	m_log.back().texture = m_texture;
}

void CGuiSurface::DrawTexturedSubRect(int x0, int y0, int x1, int y1, float s0, float t0, float s1, float t1)
{
	DrawTexturedRect(x0, y0, x1, y1);
	CGuiDrawCommand& command = m_log.back();
	command.tex[0] = s0;
	command.tex[1] = t0;
	command.tex[2] = s1;
	command.tex[3] = t1;
}

void CGuiSurface::DrawTexturedPolygon(int count, const panex::SurfaceVertex* vertices)
{
	if (!vertices || count < 3)
		return;
	// The box is rounded outwards further on so that no part of a corner falls outside it: x from
	// 1.2 to 3.5 becomes 1 to 4.
	float bounds[4] = {vertices[0].x, vertices[0].y, vertices[0].x, vertices[0].y};
	for (int i = 1; i < count; ++i)
	{
		bounds[0] = std::min(bounds[0], vertices[i].x);
		bounds[1] = std::min(bounds[1], vertices[i].y);
		bounds[2] = std::max(bounds[2], vertices[i].x);
		bounds[3] = std::max(bounds[3], vertices[i].y);
	}
	// The picture draws the rectangle around the polygon.
	DrawTexturedRect(static_cast<int>(std::floor(bounds[0])), static_cast<int>(std::floor(bounds[1])),
					 static_cast<int>(std::ceil(bounds[2])), static_cast<int>(std::ceil(bounds[3])));
	// The command is noted by index because its address changes when the log grows. This list and
	// the starts grow in step, one entry a polygon, which PolygonOf relies on.
	m_polygonCommands.push_back(m_log.size() - 1);
	m_polygonStarts.push_back(m_polygons.size());
	// Shifting 0, 0 yields the target's origin, which is then added to the corners as floats to
	// keep their fractions.
	int originX = 0, originY = 0;
	Translate(originX, originY);
	for (int i = 0; i < count; ++i)
	{
		panex::SurfaceVertex corner = vertices[i];
		corner.x += static_cast<float>(originX);
		corner.y += static_cast<float>(originY);
		m_polygons.push_back(corner);
	}
}

std::vector<panex::SurfaceVertex> CGuiSurface::PolygonOf(const CGuiDrawCommand& command) const
{
	// The index comes from the address, so the command must be the one in the log itself; a copy
	// would not be found.
	const size_t index = static_cast<size_t>(&command - m_log.data());
	for (size_t i = 0; i < m_polygonCommands.size(); ++i)
	{
		if (m_polygonCommands[i] != index)
			continue;
		// A polygon ends where the next one starts, or at the end of the array for the last. With
		// starts 0 and 3, the first has corners 0 to 2.
		const size_t end = i + 1 < m_polygonStarts.size() ? m_polygonStarts[i + 1] : m_polygons.size();
		return std::vector<panex::SurfaceVertex>(m_polygons.begin() + static_cast<std::ptrdiff_t>(m_polygonStarts[i]),
												 m_polygons.begin() + static_cast<std::ptrdiff_t>(end));
	}
	return {};
}

bool CGuiSurface::ChildNeedsPaint(PanelHandle childPanel)
{
	const CGuiPanelRecord* rec = m_gui.Tree().Find(childPanel);
	// A handle with no record is answered with true, so a doubtful child is painted rather than
	// skipped.
	return rec ? ChildNeedsPaint(*rec) : true;
}

void CGuiSurface::MakePopup(PanelHandle panel, bool minimised, bool showTaskbarIcon, bool disabled, bool mouseInput,
							bool kbInput)
{
	CGuiPanelTree& tree = m_gui.Tree();
	if (!tree.IsAlive(panel))
		return;
	// A popup without a parent is hung under the embedded panel, which is created at this point if
	// need be.
	if (!tree.GetParent(panel))
		tree.SetParent(panel, GetEmbeddedPanel());
	// The parent heard of its new child and may have made panels: the record is looked up afresh.
	CGuiPanelRecord* rec = tree.Find(panel);
	if (!rec)
		return;
	// Its position was inside its parent; from now on it is on the screen.
	if (!rec->popup)
	{
		// The position is read before the popup flag is set, while it still counts from the
		// parent. A child at 10, 10 in a parent at 100, 50 becomes a popup at 110, 60 and so stays
		// where it was. A second call skips this step, so the position is not converted twice.
		int ax, ay;
		tree.GetAbsPos(panel, ax, ay);
		rec->popup = true;
		rec->x = ax;
		rec->y = ay;
		tree.GeometryChanged();
	}
	rec->mouseInput = mouseInput;
	rec->keyboardInput = kbInput;
	MovePopupToFront(panel);
}

void CGuiSurface::MovePopupToFront(PanelHandle panel)
{
	if (!m_gui.Tree().IsPopup(panel))
		return;
	// The list runs from back to front and holds a popup once, so the old entry goes before the
	// new one is added at the end.
	m_popups.erase(std::remove(m_popups.begin(), m_popups.end(), panel), m_popups.end());
	m_popups.push_back(panel);
}

void CGuiSurface::MovePopupToBack(PanelHandle panel)
{
	if (!m_gui.Tree().IsPopup(panel))
		return;
	m_popups.erase(std::remove(m_popups.begin(), m_popups.end(), panel), m_popups.end());
	m_popups.insert(m_popups.begin(), panel);
}

PanelHandle CGuiSurface::GetPopup(int index)
{
	// Index 0 is the popup furthest back; an index out of range gives kNoPanel.
	return index >= 0 && index < static_cast<int>(m_popups.size()) ? m_popups[index] : kNoPanel;
}

panex::HFont CGuiSurface::CreateFont(const char* name, const CGuiFontStyle& style)
{
	CGuiFontStyle wanted = style;
	// Clamped before the search, so sizes that end up equal share a font: heights of 2000 and 5000
	// both become 1024 and get one handle.
	wanted.tall = std::clamp(wanted.tall, 1, 1024);
	name = name ? name : "";
	// The same name, without regard to case, and the same style return the handle made earlier, so
	// repeated calls do not grow the list. Handles are the index plus one, leaving 0 for no font.
	for (size_t i = 0; i < m_fonts.size(); ++i)
	{
		const CGuiFontStyle& have = m_fonts[i].style;
		if (have.tall == wanted.tall && have.symbol == wanted.symbol && have.underline == wanted.underline &&
			strcasecmp(m_fonts[i].name.c_str(), name) == 0)
			return static_cast<panex::HFont>(i + 1);
	}
	m_fonts.push_back({name, wanted});
	return static_cast<panex::HFont>(m_fonts.size());
}

const char* CGuiSurface::FontName(panex::HFont font) const
{
	return font >= 1 && font <= static_cast<int>(m_fonts.size()) ? m_fonts[font - 1].name.c_str() : "";
}

CGuiFontStyle CGuiSurface::FontStyle(panex::HFont font) const
{
	if (font >= 1 && font <= static_cast<int>(m_fonts.size()))
		return m_fonts[font - 1].style;
	CGuiFontStyle none;
	// Set to zero outright so that an unknown font measures 0 in height and width, which makes
	// DrawGetCharRenderInfo report nothing to draw.
	none.tall = 0;
	return none;
}

int CGuiSurface::FontTall(panex::HFont font) const { return FontStyle(font).tall; }

int CGuiSurface::CharWide(panex::HFont font, int ch) const
{
	// Control characters such as tabs and newlines take no room. Others depend on the font alone:
	// at 16 tall a letter is 8 wide and a symbol 16, and an odd height rounds down, so 15 gives 7.
	if (ch >= 0 && ch < 0x20)
		return 0;
	CGuiFontStyle style = FontStyle(font);
	return style.symbol ? style.tall : style.tall / 2;
}

int CGuiSurface::GetFontTall(panex::HFont font) { return FontTall(font); }

int CGuiSurface::GetCharacterWidth(panex::HFont font, int ch) { return CharWide(font, ch); }

void CGuiSurface::GetCharABCWidths(panex::HFont font, int ch, int& a, int& b, int& c)
{
	// With no space before or after the glyph, the three widths add up to what GetCharacterWidth
	// gives, so both ways of measuring agree.
	a = c = 0;
	b = CharWide(font, ch);
}

void CGuiSurface::GetTextSize(panex::HFont font, const char16_t* text, int& wide, int& tall)
{
	// The text is measured as a single line: a newline adds neither width nor height, and null or
	// empty text is still one line tall.
	wide = 0;
	tall = GetFontTall(font);
	for (const char16_t* p = text; p && *p; ++p)
		wide += GetCharacterWidth(font, *p);
}

// The name is noted in a list instead of being played; null is noted as an empty name.
void CGuiSurface::PlaySound(const char* fileName) { m_sounds.emplace_back(fileName ? fileName : ""); }

void CGuiSurface::SetPanelSurfaceSwitch(PanelHandle panel, bool state)
{
	// Removed first, so that switching on twice keeps one entry. Switching off works for a dead
	// panel as well, while switching on needs a live one.
	m_switched.erase(std::remove(m_switched.begin(), m_switched.end(), panel), m_switched.end());
	if (state && m_gui.Tree().IsAlive(panel))
		m_switched.push_back(panel);
}

void* CGuiSurface::QueryInterface(const char* version)
{
	// The cast picks out the IMaterialSurface part before the type is lost in void*, so the caller
	// must cast back to that same interface. The version has to match exactly, and the offer must
	// be switched on.
	if (m_offerMatSystemSurface && version && strcmp(version, QV_VERSION_MATERIAL_SURFACE) == 0)
		return static_cast<panex::IMaterialSurface*>(this);
	return nullptr;
}

bool CGuiSurface::SurfaceSwitch(PanelHandle panel) const
{
	return std::find(m_switched.begin(), m_switched.end(), panel) != m_switched.end();
}

/*
 * Draws text over the game through three panels: a frame-rate and position readout, a list of
 * timed strings, and a queue of single-character drawing commands. Callers reach the panels
 * through the service objects at the end, which pass calls on to a panel when one exists and
 * otherwise do nothing or hand back a neutral result. Strings and characters are stored when asked
 * for and drawn later by Paint, which also drops expired strings and empties the character queue.
 * The ticks show or hide each panel, so that one with nothing to draw does not stay up. The
 * readout's history lives in file-level variables, outside the panel object.
 */
#include "client/view/textpanels.h"

#include <cstdio>
#include <cstring>

#include "brodel1/convar/convar.h"
#include "brodel1/math/vector.h"
#include "client/entry/client_clock.h"
#include "client/entry/client_util.h"
#include "client/entry/engine_interfaces.h"
#include "client/panex/toolkit.h"
#include "client/player/c_baseplayer.h"
#include "client/view/globalpanels.h"
#include "platform/engine/engine_client.h"
#include "platform/engine/material_system.h"
#include "platform/engine/panex/ipanel.h"
#include "platform/engine/panex/ischeme.h"
#include "platform/engine/panex/isurface.h"

namespace
{
ConVar cl_showfps("cl_showfps", "0", 0, "Draw fps meter at top of screen (1 = fps, 2 = smooth fps)");
ConVar cl_showpos("cl_showpos", "0", 0, "Draw current position at top of screen");

float RealTime() { return g_engineGlobals ? g_engineGlobals->realtime : 0.0f; }

// --- the frame-rate readout's state, one per program ---------------------------------------------
float g_flLastRealTime = -1.0f;
float g_flSmoothedFps = -1.0f; // below 0: restart
int g_nLowestFps = 0;
int g_nHighestFps = 0;

// The limits fall with the hardware's support level, so 55 fps is yellow at level 90 (green from
// 60) but green at level 80 (green from 30). Without a hardware config the strictest limits apply.
Color RateColor(float rate)
{
	const int level = g_pMaterialSystemHardwareConfig ? g_pMaterialSystemHardwareConfig->GetSupportLevel() : 90;
	const float green = level >= 90 ? 60.0f : level >= 80 ? 30.0f : 20.0f;
	const float yellow = level >= 90 ? 50.0f : level >= 80 ? 25.0f : 15.0f;
	if (rate >= green)
		return Color(0, 255, 0, 255);
	if (rate >= yellow)
		return Color(255, 255, 0, 255);
	return Color(255, 0, 0, 255);
}

const char* LevelName() { return engine ? engine->GetLevelName() : ""; }

} // namespace

// --- frame-rate readout --------------------------------------------------------------------------

CFPSPanel::CFPSPanel(panex::PanelHandle parent) : panex::Panel(nullptr, "CFPSPanel")
{
	panex::RegisterPanelClass<CFPSPanel>();
	SetParent(parent);
	int parentWide = 0, parentTall = 0;
	if (panex::GetPanelInterface() && parent != panex::kNoPanel)
		panex::GetPanelInterface()->GetSize(parent, parentWide, parentTall);
	// The panel is 300 wide, so this puts it flush with the parent's right edge: a parent 1280
	// wide gives x = 980.
	SetPos(parentWide - 300, 0);
	SetVisible(false);
	SetCursor(0);
	SetFgColor(Color(0, 0, 0, 255));
	SetPaintBackgroundEnabled(false);
	panex::ISurface* surface = panex::GetSurface();
	SetSize(300, (surface ? surface->GetFontTall(m_hFont) : 0) + 10);
	UseClientScheme(this);
	RequestTicks(this, 250);
}

// The negative last time makes the next paint skip the rate and only note the time. The zeros in
// the lowest and highest rates are never compared against, since the negative smoothed rate makes
// mode 2 overwrite both first.
void CFPSPanel::Reset()
{
	g_flLastRealTime = -1.0f;
	g_flSmoothedFps = -1.0f;
	g_nLowestFps = g_nHighestFps = 0;
}

void CFPSPanel::ApplySchemeSettings(panex::ISchemeData* scheme)
{
	BaseClass::ApplySchemeSettings(scheme);
	m_hFont = scheme->GetFont("DefaultFixedOutline", false);
	// Made before its font was known, the panel was one line of no height tall: with the font,
	// it holds the rate's line and the three position lines.
	panex::ISurface* surface = panex::GetSurface();
	// Must match the line height in Paint, or the last line is cut off. A font 12 tall gives lines
	// of 14 and a panel of 2 + 56 + 10 = 68.
	const int lineHeight = (surface ? surface->GetFontTall(m_hFont) : 0) + 2;
	SetSize(300, 2 + 4 * lineHeight + 10);
}

void CFPSPanel::OnTick()
{
	// The rate needs a frame time above zero to be worth showing; the position lines keep the
	// panel up without one.
	const bool frameTime = g_engineGlobals && g_engineGlobals->absoluteframetime > 0.0f;
	SetVisible((cl_showfps.GetInt() != 0 && frameTime) || cl_showpos.GetInt() != 0);
}

void CFPSPanel::Paint()
{
	panex::ISurface* surface = panex::GetSurface();
	const int lineHeight = (surface ? surface->GetFontTall(m_hFont) : 0) + 2;
	int line = 0;
	char text[256];
	const float now = RealTime();
	// This is the time between two paints of this panel, not the engine's own frame time. It can
	// be zero when the clock has not moved, and the test below then avoids dividing by it.
	const float frameTime = now - g_flLastRealTime;
	if (cl_showfps.GetInt() != 0 && frameTime > 0.0f && g_flLastRealTime >= 0.0f)
	{
		const float rate = 1.0f / frameTime;
		if (cl_showfps.GetInt() == 2)
		{
			const bool restart = g_flSmoothedFps < 0.0f;
			// Each new rate counts for a tenth: a smoothed 60 followed by a rate of 100 gives 54 +
			// 10 = 64.
			g_flSmoothedFps = restart ? rate : 0.9f * g_flSmoothedFps + 0.1f * rate;
			const int whole = static_cast<int>(rate);
			// Both bounds start at the first measured rate; from 0 the lowest could never rise to
			// a real value.
			if (restart)
				g_nLowestFps = g_nHighestFps = whole;
			g_nLowestFps = whole < g_nLowestFps ? whole : g_nLowestFps;
			g_nHighestFps = whole > g_nHighestFps ? whole : g_nHighestFps;
			snprintf(text, sizeof(text), "%3i fps (%3i, %3i) on %s", static_cast<int>(g_flSmoothedFps), g_nLowestFps,
					 g_nHighestFps, LevelName());
			DrawNarrowText(m_hFont, 2, 2, RateColor(g_flSmoothedFps), text);
		}
		else
		{
			// Leaving mode 2 drops its history, so coming back to it starts the average and both
			// bounds anew.
			g_flSmoothedFps = -1.0f;
			snprintf(text, sizeof(text), "%3i fps on %s", static_cast<int>(rate), LevelName());
			DrawNarrowText(m_hFont, 2, 2, RateColor(rate), text);
		}
		// Moves the position lines down by one. When no rate was drawn they start on the top line
		// instead.
		line = 1;
	}
	// Noted even with the rate switched off, so that turning it on while the position is shown
	// measures one paint and not the whole time it was off.
	g_flLastRealTime = now;
	if (cl_showpos.GetInt() == 0)
		return;
	const Color white(255, 255, 255, 255);
	const Vector& origin = MainViewOrigin();
	const QAngle& angles = MainViewAngles();
	snprintf(text, sizeof(text), "pos:  %.2f %.2f %.2f", origin.x, origin.y, origin.z);
	DrawNarrowText(m_hFont, 2, 2 + line++ * lineHeight, white, text);
	snprintf(text, sizeof(text), "ang:  %.2f %.2f %.2f", angles.x, angles.y, angles.z);
	DrawNarrowText(m_hFont, 2, 2 + line++ * lineHeight, white, text);
	C_BasePlayer* player = C_BasePlayer::GetLocalPlayer();
	snprintf(text, sizeof(text), "vel:  %.2f", player ? player->GetAbsVelocity().Length() : 0.0f);
	DrawNarrowText(m_hFont, 2, 2 + line * lineHeight, white, text);
}

// --- timed strings -------------------------------------------------------------------------------

CMessageCharsPanel::CMessageCharsPanel(panex::PanelHandle parent) : panex::Panel(nullptr, "CMessageCharsPanel")
{
	panex::RegisterPanelClass<CMessageCharsPanel>();
	SetParent(parent);
	SetBounds(0, 0, ScreenWidth(), ScreenHeight());
	SetKeyboardInputEnabled(false);
	SetMouseInputEnabled(false);
	SetPaintBackgroundEnabled(false);
	// Builds the free list. Until this has run m_free is -1 and AddText would turn every string
	// away.
	Clear();
	RequestTicks(this, 100);
}

CMessageCharsPanel::~CMessageCharsPanel()
{
	// Slots on the free list hold a null text, which delete[] accepts, so the whole array can be
	// walked without asking which slots are active.
	for (Message& message : m_messages)
		delete[] message.text;
}

void CMessageCharsPanel::ApplySchemeSettings(panex::ISchemeData* scheme)
{
	BaseClass::ApplySchemeSettings(scheme);
	m_hDefaultFont = scheme->GetFont("Default", false);
}

// Frees the texts and chains all slots into one free list, 0 to 1 to 2 and so on, with -1 after
// the last. Every slot is then on exactly one of the two lists, a rule that AddText and Paint
// keep.
void CMessageCharsPanel::Clear()
{
	m_active = -1;
	for (int i = 0; i < kMaxMessages; ++i)
	{
		delete[] m_messages[i].text;
		m_messages[i].text = nullptr;
		m_messages[i].next = i + 1 < kMaxMessages ? i + 1 : -1;
	}
	m_free = 0;
	SetVisible(false);
}

int CMessageCharsPanel::ActiveCount() const
{
	int count = 0;
	for (int i = m_active; i != -1; i = m_messages[i].next)
		++count;
	return count;
}

// Formats the text, moves a slot from the free list to the head of the active list and returns the
// x just past the text, so a caller can place the next piece there: text 50 wide at x = 10 returns
// 60.
int CMessageCharsPanel::AddText(float time, panex::HFont font, int x, int y, int r, int g, int b, int a,
								const char* format, int messageId, va_list args)
{
	char text[kMaxText];
	// Longer text is cut to kMaxText - 1 characters and still terminated; a null format counts as
	// empty text.
	vsnprintf(text, sizeof(text), format ? format : "", args);
	// With all 1024 slots in use the string is dropped, and the unchanged x tells the caller that
	// nothing was added.
	if (m_free == -1)
		return x;
	const int slot = m_free;
	Message& message = m_messages[slot];
	// The free list's head must move on before message.next is overwritten, or the remaining free
	// slots are lost.
	m_free = message.next;
	message.next = m_active;
	m_active = slot;
	message.x = x;
	message.y = y;
	// The casts keep the low eight bits only, so a colour value of 256 becomes 0.
	message.r = static_cast<unsigned char>(r);
	message.g = static_cast<unsigned char>(g);
	message.b = static_cast<unsigned char>(b);
	message.a = static_cast<unsigned char>(a);
	delete[] message.text;
	message.text = new char[strlen(text) + 1];
	strcpy(message.text, text);
	message.font = font ? font : m_hDefaultFont;
	message.messageId = messageId;
	// A time of 2.5 at clock 100 expires at 102.5. Time 0 stores 0, which a running clock has
	// already passed, so the first paint draws the string and then drops it.
	message.expiry = time == 0.0f ? 0.0f : ClientCurTime() + time;
	SetVisible(true);
	int wide = 0, tall = 0;
	NarrowTextSize(message.font, text, wide, tall);
	return x + wide;
}

// Backdates the expiry and unlinks nothing, so the walk stays valid. Paint frees the slots, and as
// it draws before it sweeps, a removed string can still appear in that one paint.
void CMessageCharsPanel::RemoveStringsByID(int messageId)
{
	for (int i = m_active; i != -1; i = m_messages[i].next)
		if (m_messages[i].messageId == messageId)
			m_messages[i].expiry = ClientCurTime() - 1000.0f;
}

void CMessageCharsPanel::GetTextExtents(panex::HFont font, int* wide, int* tall, const char* format, va_list args)
{
	char text[kMaxText];
	vsnprintf(text, sizeof(text), format ? format : "", args);
	int w = 0, t = 0;
	panex::HFont used = font ? font : m_hDefaultFont;
	NarrowTextSize(used, text, w, t);
	// The font's height replaces the measured one, so the height does not depend on which
	// characters the text holds.
	if (panex::ISurface* surface = panex::GetSurface())
		t = surface->GetFontTall(used);
	if (wide)
		*wide = w;
	if (tall)
		*tall = t;
}

void CMessageCharsPanel::OnTick() { SetVisible(m_active != -1); }

void CMessageCharsPanel::Paint()
{
	// Everything is drawn before anything is dropped; this is what gives even an already expired
	// string its one paint. Older strings come later in the list and so land on top of newer ones.
	for (int i = m_active; i != -1; i = m_messages[i].next)
	{
		const Message& message = m_messages[i];
		DrawNarrowText(message.font, message.x, message.y, Color(message.r, message.g, message.b, message.a),
					   message.text);
	}
	const float now = ClientCurTime();
	// Points at the index that leads to the current slot, either m_active or the previous slot's
	// next, so the head needs no special case. In the list 5, 3, 1 with 3 expired, slot 5's next
	// becomes 1.
	int* link = &m_active;
	while (*link != -1)
	{
		Message& message = m_messages[*link];
		if (message.expiry > now)
		{
			link = &message.next;
			continue;
		}
		// Kept because the next line overwrites *link. The slot must leave the active list before
		// its next is reused for the free list.
		const int freed = *link;
		*link = message.next;
		delete[] message.text;
		message.text = nullptr;
		message.next = m_free;
		m_free = freed;
	}
}

// --- the HUD's text messages ---------------------------------------------------------------------

CTextMessagePanel::CTextMessagePanel(panex::PanelHandle parent) : panex::Panel(nullptr, "CTextMessagePanel")
{
	panex::RegisterPanelClass<CTextMessagePanel>();
	SetParent(parent);
	SetBounds(0, 0, ScreenWidth(), ScreenHeight());
	SetVisible(false);
	SetKeyboardInputEnabled(false);
	SetMouseInputEnabled(false);
	SetPaintBackgroundEnabled(false);
	if (panex::IScheme* schemes = panex::GetSchemeManager())
	{
		const panex::HScheme scheme = schemes->LoadSchemeFromFile("resource/ClientScheme.res", "ClientScheme");
		SetScheme(scheme);
		// Fetched here so that both fonts are known before any text is queued. If this fails they
		// stay 0, and Paint passes over characters until a font is set.
		if (panex::ISchemeData* data = schemes->GetSchemeData(scheme))
			m_hCurrentFont = m_hDefaultFont = data->GetFont("CenterPrintText", true);
	}
	RequestTicks(this, 100);
}

void CTextMessagePanel::ApplySchemeSettings(panex::ISchemeData* scheme) { BaseClass::ApplySchemeSettings(scheme); }

// A full queue refuses the command and leaves those already queued as they are.
bool CTextMessagePanel::Queue(const Command& command)
{
	if (m_nCount >= kMaxCommands)
		return false;
	m_commands[m_nCount++] = command;
	return true;
}

void CTextMessagePanel::SetPosition(int x, int y)
{
	Command command;
	command.kind = Command::kPosition;
	command.x = x;
	command.y = y;
	Queue(command);
	SetVisible(true);
}

void CTextMessagePanel::AddChar(int r, int g, int b, int a, char16_t ch)
{
	Command command;
	command.kind = Command::kCharacter;
	command.r = static_cast<unsigned char>(r);
	command.g = static_cast<unsigned char>(g);
	command.b = static_cast<unsigned char>(b);
	command.a = static_cast<unsigned char>(a);
	command.ch = ch;
	Queue(command);
	SetVisible(true);
}

// Takes effect twice: at once for callers that measure with CurrentFont, and as a queued command
// so that it switches at the right place among the characters.
void CTextMessagePanel::SetFont(panex::HFont font)
{
	m_hCurrentFont = font;
	Command command;
	command.kind = Command::kFont;
	command.font = font;
	Queue(command);
}

void CTextMessagePanel::OnTick() { SetVisible(m_nCount > 0); }

void CTextMessagePanel::Paint()
{
	panex::ISurface* surface = panex::GetSurface();
	if (!surface)
		return;
	// A local copy, so font commands played from the queue do not alter m_hCurrentFont.
	panex::HFont font = m_hCurrentFont;
	surface->SetTextFont(font);
	int x = 0, y = 0;
	for (int i = 0; i < m_nCount; ++i)
	{
		const Command& command = m_commands[i];
		if (command.kind == Command::kPosition)
		{
			x = command.x;
			y = command.y;
		}
		else if (command.kind == Command::kFont)
		{
			font = command.font;
			surface->SetTextFont(font);
		}
		else if (command.kind == Command::kCharacter && font)
		{
			// Spaces and control characters take their room but draw nothing.
			if (command.ch > 32)
			{
				surface->SetTextColor(command.r, command.g, command.b, command.a);
				surface->SetTextPos(x, y);
				surface->PrintChar(command.ch);
			}
			// The pen moves by all three widths, so 1 + 7 + 1 takes x from 100 to 109. Characters
			// never change y; a new line needs a position command.
			int a = 0, b = 0, c = 0;
			surface->GetCharABCWidths(font, command.ch, a, b, c);
			x += a + b + c;
		}
	}
	// The queue lasts for one paint, so text that should stay must be queued again each time. The
	// early return for a missing surface leaves it waiting.
	m_nCount = 0;
	SetVisible(false);
}

// --- the services --------------------------------------------------------------------------------

namespace
{
class CFPS final : public IFPSPanel
{
public:
	void Create(panex::PanelHandle parent) override { m_panel.Create(parent); }
	void Destroy() override { m_panel.Destroy(); }

private:
	CGlobalPanelHolder<CFPSPanel> m_panel;
};

class CMessageChars final : public IMessageChars
{
public:
	void Create(panex::PanelHandle parent) override { m_panel.Create(parent); }
	void Destroy() override { m_panel.Destroy(); }
	int DrawString(panex::HFont font, int x, int y, const char* format, int messageId, ...) override
	{
		va_list args;
		// The variable arguments follow messageId, not the format, so messageId is the name
		// va_start needs. Time 0 and light grey are this overload's defaults.
		va_start(args, messageId);
		const int end = Add(0.0f, font, x, y, 192, 192, 192, 255, format, messageId, args);
		va_end(args);
		return end;
	}
	int DrawString(panex::HFont font, int x, int y, int r, int g, int b, int a, const char* format, int messageId,
				   ...) override
	{
		va_list args;
		va_start(args, messageId);
		const int end = Add(0.0f, font, x, y, r, g, b, a, format, messageId, args);
		va_end(args);
		return end;
	}
	int DrawStringForTime(float time, panex::HFont font, int x, int y, const char* format, int messageId, ...) override
	{
		va_list args;
		va_start(args, messageId);
		const int end = Add(time, font, x, y, 192, 192, 192, 255, format, messageId, args);
		va_end(args);
		return end;
	}
	int DrawStringForTime(float time, panex::HFont font, int x, int y, int r, int g, int b, int a, const char* format,
						  int messageId, ...) override
	{
		va_list args;
		va_start(args, messageId);
		const int end = Add(time, font, x, y, r, g, b, a, format, messageId, args);
		va_end(args);
		return end;
	}
	void RemoveStringsByID(int messageId) override
	{
		if (m_panel.Get())
			m_panel.Get()->RemoveStringsByID(messageId);
	}
	void GetStringLength(panex::HFont font, int* wide, int* tall, const char* format, ...) override
	{
		// Without a panel the caller's width and height are left as they were.
		if (!m_panel.Get())
			return;
		va_list args;
		va_start(args, format);
		m_panel.Get()->GetTextExtents(font, wide, tall, format, args);
		va_end(args);
	}
	void Clear() override
	{
		if (m_panel.Get())
			m_panel.Get()->Clear();
	}

private:
	// Gives x back unmoved without a panel, the same answer AddText gives when it has no free
	// slot.
	int Add(float time, panex::HFont font, int x, int y, int r, int g, int b, int a, const char* format, int messageId,
			va_list args)
	{
		return m_panel.Get() ? m_panel.Get()->AddText(time, font, x, y, r, g, b, a, format, messageId, args) : x;
	}
	CGlobalPanelHolder<CMessageCharsPanel> m_panel;
};

class CTextMessage final : public ITextMessage
{
public:
	void Create(panex::PanelHandle parent) override { m_panel.Create(parent); }
	void Destroy() override { m_panel.Destroy(); }
	void SetPosition(int x, int y) override
	{
		if (m_panel.Get())
			m_panel.Get()->SetPosition(x, y);
	}
	void AddChar(int r, int g, int b, int a, char16_t ch) override
	{
		if (m_panel.Get())
			m_panel.Get()->AddChar(r, g, b, a, ch);
	}
	void GetTextSize(int* wide, int* tall, const char* text) override
	{
		// Starting from zero means that both results are written even when there is no panel.
		int w = 0, t = 0;
		if (m_panel.Get())
		{
			NarrowTextSize(m_panel.Get()->CurrentFont(), text, w, t);
			if (panex::ISurface* surface = panex::GetSurface())
				t = surface->GetFontTall(m_panel.Get()->CurrentFont());
		}
		if (wide)
			*wide = w;
		if (tall)
			*tall = t;
	}
	// The table is optional: a null one still yields the height. A null font stands for the
	// current one, and the result is 0 without a panel or a surface.
	int GetFontInfo(GlyphWidths* table, panex::HFont font) override
	{
		panex::ISurface* surface = panex::GetSurface();
		if (!m_panel.Get() || !surface)
			return 0;
		if (!font)
			font = m_panel.Get()->CurrentFont();
		if (table && font)
		{
			for (int ch = 0; ch < 256; ++ch)
			{
				surface->GetCharABCWidths(font, ch, table[ch].abcA, table[ch].abcB, table[ch].abcC);
				// The same sum by which Paint moves its pen, so a width worked out from the table
				// agrees with what is drawn.
				table[ch].total = table[ch].abcA + table[ch].abcB + table[ch].abcC;
			}
		}
		return surface->GetFontTall(font);
	}
	void SetFont(panex::HFont font) override
	{
		if (m_panel.Get())
			m_panel.Get()->SetFont(font);
	}
	void SetDefaultFont() override
	{
		// Goes through SetFont like any other change, so the return to the default also keeps its
		// place in the queue.
		if (m_panel.Get())
			m_panel.Get()->SetFont(m_panel.Get()->DefaultFont());
	}

private:
	CGlobalPanelHolder<CTextMessagePanel> m_panel;
};

CFPS g_FPS;
CMessageChars g_MessageChars;
CTextMessage g_TextMessage;
} // namespace

// The objects live as long as the program, so these pointers are valid before Create and after
// Destroy; the calls then simply find no panel.
IFPSPanel* fps = &g_FPS;
IMessageChars* messagechars = &g_MessageChars;
ITextMessage* textmessage = &g_TextMessage;

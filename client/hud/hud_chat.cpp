/*
 * Shows multiplayer chat as a short stack of fading lines with an entry below them for typing.
 * Text said by players comes in through a message hook and goes by Printf to PrintText, which
 * splits it to the line's width, and to ShowLine, which fills a line panel. OnTick hides, orders,
 * fades and places those panels, and Paint draws a box of the height OnTick worked out. Typing
 * goes the other way: StartMessageMode opens the input line, and Enter has Send give the engine a
 * say or say_team command. Init must create the panels before any of this.
 */
#include "client/hud/hud_chat.h"

#include <algorithm>
#include <cmath>
#include <cstdarg>
#include <cstdio>
#include <cstring>

#include "brodel1/bitbuf/bitbuf.h"
#include "brodel1/convar/convar.h"
#include "client/effects/c_recipientfilter.h"
#include "client/entry/c_baseentity.h"
#include "client/entry/client_clock.h"
#include "client/entry/engine_interfaces.h"
#include "client/entry/usermessages.h"
#include "client/hud/hud_textmessage.h"
#include "client/panex/label.h"
#include "client/panex/toolkit.h"
#include "client/player/c_baseplayer.h"
#include "client/view/clientmode.h"
#include "platform/engine/engine_client.h"
#include "platform/engine/game_events.h"
#include "platform/engine/panex/ilocalize.h"
#include "platform/engine/panex/ipanex.h"
#include "platform/engine/panex/ischeme.h"
#include "platform/engine/panex/isurface.h"

QV_HUD_ELEMENT(CHudChat)

namespace
{
// Seconds a line stays up. ShowLine reads it as the line appears, so a change does not touch the
// lines already showing.
ConVar hud_saytext_time("hud_saytext_time", "12", 0);

// Missing globals count as single player. StartMessageMode, Printf and PrintText ask this first,
// so the chat then neither opens nor shows text.
bool SinglePlayer() { return !g_engineGlobals || g_engineGlobals->maxClients <= 1; }

// Shared by every line: which message came later among lines shown at once.
int g_iChatLineCount = 0;

// Looked up anew for each message, so the hooks keep no pointer to the element. A failed lookup
// stays null through the cast, and the message is dropped.
CHudChat* ChatElement() { return static_cast<CHudChat*>(gHUD.FindElement("CHudChat")); }
void HookSayText(CBitBufferReader& message)
{
	if (CHudChat* chat = ChatElement())
		chat->MsgFunc_SayText(message);
}
void HookTextMsg(CBitBufferReader& message)
{
	if (CHudChat* chat = ChatElement())
		chat->MsgFunc_TextMsg(message);
}


// The full advance of a character: the space before the glyph, the glyph itself and the space
// after it, where either space can be negative for a glyph that overhangs.
int ChatCharWidth(panex::HFont font, char16_t ch)
{
	panex::ISurface* surface = panex::GetSurface();
	if (!surface)
		return 0;
	int a = 0, b = 0, c = 0;
	surface->GetCharABCWidths(font, ch, a, b, c);
	return a + b + c;
}
} // namespace

// ---- a line ----

CBaseHudChatLine::CBaseHudChatLine(panex::Panel* parent, const char* panelName) : panex::RichText(parent, panelName)
{
	panex::RegisterPanelClass<CBaseHudChatLine>();
	SetVerticalScrollbar(false);
	SetPaintBackgroundEnabled(true);
	SetKeyboardInputEnabled(false);
	SetMouseInputEnabled(false);
}

void CBaseHudChatLine::ApplySchemeSettings(panex::ISchemeData* scheme)
{
	BaseClass::ApplySchemeSettings(scheme);
	m_hFont = scheme->GetFont("Default", false);
	m_hFontMarlett = scheme->GetFont("Marlett", false);
	// The resting colour. PerformFadeout starts from it each time, so a fade never builds on a
	// colour that has already faded.
	m_clrText = scheme->GetColor("FgColor", GetFgColor());
	SetFont(m_hFont);
	SetBgColor(Color(0, 0, 0, 100));
}

// At least one, since OnTick multiplies this by the font height: with 0 a visible line would have
// no height and the next would be placed over it.
int CBaseHudChatLine::GetNumRows()
{
	// The rows the rich text laid its text out in, wrapped ones too.
	return std::max(1, GetNumLines());
}

// Writes the whole text again in the colour of this moment. With the default 12 seconds a line
// flashes for 5, rests until 11 and fades through the last one. The flash is tested first, so a
// lifetime of 5 seconds or less has no fade.
void CBaseHudChatLine::PerformFadeout()
{
	const float now = ClientCurTime();
	int r = m_clrText.r(), g = m_clrText.g(), b = m_clrText.b(), a = 255;
	if (now >= m_flStartTime && now < m_flStartTime + 5.0f)
	{
		// Eight flashes toward white, each weaker than the one before.
		const float f = (now - m_flStartTime) * 0.2f;
		// At the start k is 1, full white. After 0.625 seconds f is 0.125, the cosine has gone
		// round once and k peaks again at 0.875. The clamp cuts off the wave's negative half, so
		// the text rests in its own colour between flashes.
		float k = std::clamp(std::cos(f * 8.0f * 2.0f * static_cast<float>(M_PI)), 0.0f, 1.0f) * (1.0f - f);
		r = static_cast<int>(r + k * (255 - r));
		g = static_cast<int>(g + k * (255 - g));
		b = static_cast<int>(b + k * (255 - b));
	}
	else if (now <= m_flExpireTime && now + 1.0f > m_flExpireTime)
	{
		// Half a second before the end this is 0.5: the colours are halved and the alpha is 127.
		const float left = m_flExpireTime - now;
		r = static_cast<int>(r * left);
		g = static_cast<int>(g * left);
		b = static_cast<int>(b * left);
		a = std::clamp(static_cast<int>(left * 255), 0, 255);
	}
	// The text has to be read out before SetText empties the line, and the colour goes in ahead of
	// the string so that it applies to all of it.
	char16_t text[8192];
	GetText(0, text, sizeof(text));
	SetText(u"");
	InsertColorChange(Color(r, g, b, a));
	InsertString(text);
}

// ---- the entry ----

CBaseHudChatEntry::CBaseHudChatEntry(panex::Panel* parent, const char* panelName, CBaseHudChat* chat)
	: panex::TextEntry(parent, panelName), m_pHudChat(chat)
{
	panex::RegisterPanelClass<CBaseHudChatEntry>();
	// With a terminator, 127 characters fill the 128 units that Send reads into.
	SetMaximumCharCount(127);
}

void CBaseHudChatEntry::ApplySchemeSettings(panex::ISchemeData* scheme)
{
	BaseClass::ApplySchemeSettings(scheme);
	SetPaintBorderEnabled(false);
}

// Both Enter keys send and close, Escape only closes, and Tab does nothing; none of them reaches
// the base class. Text left behind by Escape is cleared by the next StartMessageMode.
void CBaseHudChatEntry::OnKeyCodeTyped(panex::KeyCode code)
{
	const int key = static_cast<int>(code);
	if (key == panex::KEY_ENTER || key == kKeyPadEnter || key == panex::KEY_ESCAPE)
	{
		if (key != panex::KEY_ESCAPE && m_pHudChat)
			m_pHudChat->Send();
		if (m_pHudChat)
		{
			m_pHudChat->SetKeyboardInputEnabled(false);
			m_pHudChat->GetInputLine()->SetVisible(false);
		}
		return;
	}
	if (key == panex::KEY_TAB)
		return;
	BaseClass::OnKeyCodeTyped(code);
}

// ---- the input line ----

CBaseHudChatInputLine::CBaseHudChatInputLine(CBaseHudChat* parent, const char* panelName)
	: panex::Panel(parent, panelName)
{
	panex::RegisterPanelClass<CBaseHudChatInputLine>();
	SetMouseInputEnabled(false);
	m_pPrompt = new panex::Label(this, "ChatInputPrompt", "Enter text:");
	m_pInput = new CBaseHudChatEntry(this, "ChatInput", parent);
	m_pInput->SetMaximumCharCount(127);
}

void CBaseHudChatInputLine::SetPrompt(const char16_t* prompt)
{
	m_pPrompt->SetText(prompt);
	// The entry begins where the prompt ends, so a prompt of another width moves it.
	InvalidateLayout();
}

void CBaseHudChatInputLine::ClearEntry() { m_pInput->SetText(u""); }

// The size is in bytes, not characters: Send passes 256 for its 128 units of two bytes.
void CBaseHudChatInputLine::GetMessageText(char16_t* buffer, int bufferBytes)
{
	m_pInput->GetText(buffer, bufferBytes);
}

panex::Panel* CBaseHudChatInputLine::GetInputPanel() { return m_pInput; }

void CBaseHudChatInputLine::ApplySchemeSettings(panex::ISchemeData* scheme)
{
	BaseClass::ApplySchemeSettings(scheme);
	const panex::HFont font = scheme->GetFont("Trebuchet18", false);
	m_pPrompt->SetFont(font);
	m_pInput->SetFont(font);
	SetPaintBackgroundEnabled(false);
	m_pPrompt->SetPaintBackgroundEnabled(false);
	m_pPrompt->SetContentAlignment(panex::Label::a_west);
	m_pPrompt->SetTextInset(2, 0);
	m_pInput->SetFgColor(scheme->GetColor("FgColor", GetFgColor()));
	m_pInput->SetBgColor(scheme->GetColor("BgColor", GetBgColor()));
}

void CBaseHudChatInputLine::PerformLayout()
{
	BaseClass::PerformLayout();
	int wide, tall;
	GetSize(wide, tall);
	int promptWide, promptTall;
	m_pPrompt->GetContentSize(promptWide, promptTall);
	// The prompt takes the width of its text and the entry the rest after a gap of 2: in a panel
	// 300 wide with a prompt of 60, the entry starts at 62 and is 238 wide.
	m_pPrompt->SetBounds(0, 0, promptWide, tall);
	m_pInput->SetBounds(promptWide + 2, 0, wide - promptWide - 2, tall);
}

// ---- the element ----

CBaseHudChat::CBaseHudChat(const char* elementName)
	: CHudElement(elementName), panex::EditablePanel(nullptr, "HudChat")
{
	panex::RegisterPanelClass<CBaseHudChat>();
	if (g_pClientMode && g_pClientMode->GetViewport())
		SetParent(g_pClientMode->GetViewport());
	if (panex::IScheme* schemes = panex::GetSchemeManager())
		SetScheme(schemes->LoadSchemeFromFile("resource/ClientScheme.res", "ClientScheme"));
	m_nMessageMode = 0;
	// This signal drives OnTick, and with it the expiry, fading and placing of the lines.
	if (panex::IPanex* core = panex::GetCore())
		core->AddTickSignal(GetPanelHandle(), 0);
	MakePopup(true, false);
	SetZPos(-30);
	SetHiddenBits(HUD_HIDE_CHAT);
}

CBaseHudChat::~CBaseHudChat()
{
	// Init registered this object as a listener, so it has to be taken out before it is gone.
	if (gameeventmanager)
		gameeventmanager->RemoveListener(this);
}

void CBaseHudChat::FireGameEvent(IGameEvent* event)
{
	if (event && !std::strcmp(event->GetName(), "krtv_chat") && C_BasePlayer::GetLocalPlayer())
		ChatPrintf(C_BasePlayer::GetLocalPlayer()->entindex(), "(MirefoldTV) %s", event->GetString("text"));
}

void CBaseHudChat::Init()
{
	CreateChatInputLine();
	CreateChatLines();
	if (gameeventmanager)
		gameeventmanager->AddListener(this, "krtv_chat", false);
}

void CBaseHudChat::Reset()
{
	m_nVisibleHeight = 0;
	StopMessageMode();
}

void CBaseHudChat::CreateChatInputLine()
{
	m_pChatInput = new CBaseHudChatInputLine(this, "ChatInputLine");
	m_pChatInput->SetVisible(false);
}

void CBaseHudChat::CreateChatLines()
{
	for (int i = 0; i < kChatLines; ++i)
	{
		char name[32];
		std::snprintf(name, sizeof(name), "ChatLine%02i", i);
		m_ChatLines[i] = new CBaseHudChatLine(this, name);
		// Hidden means free: ShowLine looks for a line that is not visible.
		m_ChatLines[i]->SetVisible(false);
	}
}

void CBaseHudChat::ApplySchemeSettings(panex::ISchemeData* scheme)
{
	BaseClass::ApplySchemeSettings(scheme);
	// Paint draws a background of its own, just as high as the lines showing, in place of one over
	// the whole panel.
	SetPaintBackgroundEnabled(false);
	SetKeyboardInputEnabled(false);
	SetMouseInputEnabled(false);
	m_nVisibleHeight = 0;
	PlaceInputLine();
	SetBgColor(Color(0, 0, 0, 100));
}

// OnTick calls this too, since the first line may have no font yet when the scheme is applied;
// until it has one, nothing changes. With a font 14 tall in a panel 200 tall, the row is 16 high
// at y = 183, where OnTick also begins to stack the lines upward.
void CBaseHudChat::PlaceInputLine()
{
	CBaseHudChatLine* first = m_ChatLines[0];
	if (!first || !first->GetFont() || !m_pChatInput)
		return;
	panex::ISurface* surface = panex::GetSurface();
	m_iFontHeight = (surface ? surface->GetFontTall(first->GetFont()) : 0) + 2;
	m_pChatInput->SetBounds(1, GetTall() - m_iFontHeight - 1, GetWide() - 2, m_iFontHeight);
}

// Mode 1 speaks to everyone and any other mode to the team; Send reads the mode later to choose
// its command. The panel accepts keys and the input line shows before the entry asks for the
// focus.
void CBaseHudChat::StartMessageMode(int mode)
{
	if (SinglePlayer() || !m_pChatInput)
		return;
	m_nMessageMode = mode;
	m_pChatInput->ClearEntry();
	m_pChatInput->SetPrompt(mode == 1 ? u"Say :" : u"Say (TEAM) :");
	InvalidateLayout();
	MoveToFront();
	SetKeyboardInputEnabled(true);
	m_pChatInput->SetVisible(true);
	if (panex::ISurface* surface = panex::GetSurface())
		surface->RecomputeMouseVisibility();
	m_pChatInput->GetInputPanel()->RequestFocus();
}

// Hides the chat lines along with the input line, so Reset leaves an empty chat. The entry's keys
// close the input line without coming through here, which keeps recent lines up after a message is
// sent.
void CBaseHudChat::StopMessageMode()
{
	SetKeyboardInputEnabled(false);
	if (m_pChatInput)
		m_pChatInput->SetVisible(false);
	for (CBaseHudChatLine* line : m_ChatLines)
		if (line && line->IsVisible())
			line->SetVisible(false);
}

void CBaseHudChat::Send()
{
	if (!m_pChatInput)
		return;
	char16_t wide[128];
	m_pChatInput->GetMessageText(wide, sizeof(wide));
	char text[128] = {};
	if (panex::ILocalize* localize = panex::GetLocalize())
		localize->ConvertWideToNarrow(wide, text, sizeof(text));
	size_t length = std::strlen(text);
	if (length > 0)
	{
		if (text[length - 1] == '\n')
			text[length - 1] = '\0';
		// The quotes keep the text one argument of a console line; a quote inside would end it
		// early and let the rest of the chat line (after a ';') run as console commands, so it
		// becomes an apostrophe.
		for (char* c = text; *c; ++c)
			if (*c == '"')
				*c = '\'';
		// The longest command fits: say_team, a space, two quotes and 127 characters make 138, and
		// the terminator 139.
		char command[160];
		std::snprintf(command, sizeof(command), "%s \"%s\"", m_nMessageMode == 1 ? "say" : "say_team", text);
		if (engine)
			engine->ClientCmd(command);
	}
	m_pChatInput->ClearEntry();
}

void CBaseHudChat::ShowLine(const char* text)
{
	CBaseHudChatLine* line = nullptr;
	for (CBaseHudChatLine* candidate : m_ChatLines)
		if (candidate && !candidate->IsVisible())
		{
			line = candidate;
			break;
		}
	if (!line)
	{
		// All six show: the oldest gives way.
		line = m_ChatLines[0];
		for (CBaseHudChatLine* candidate : m_ChatLines)
			if (candidate->m_flStartTime < line->m_flStartTime)
				line = candidate;
		line->SetVisible(false);
	}
	if (!line)
		return;
	const float now = ClientCurTime();
	line->SetText(u"");
	line->InsertColorChange(line->m_clrText);
	// The start time drives the flash and the order in the stack, the expiry time the fade and the
	// hiding.
	line->m_flStartTime = now;
	line->m_flExpireTime = now + hud_saytext_time.GetFloat();
	line->m_nCount = g_iChatLineCount++;
	line->InsertString(text);
	line->SetVisible(true);
	CLocalPlayerFilter filter;
	C_BaseEntity::EmitSound(filter, -1, "HudChat.Message");
}

// Shows the text as one or more lines, calling itself for the parts. This ends because each call
// passes on less than it was given: a newline, a blank or at least one character is gone.
void CBaseHudChat::PrintText(const char* message)
{
	if (SinglePlayer())
		return;
	char text[4096];
	std::snprintf(text, sizeof(text), "%s", message ? message : "");
	size_t length = std::strlen(text);
	// One newline goes from the end here and any number from the front below, so a message of
	// nothing but newlines takes up no line.
	if (length && text[length - 1] == '\n')
		text[--length] = '\0';
	const char* start = text;
	while (*start == '\n' || *start == 0x01 || *start == 0x02)
		++start;
	if (!*start)
		return;
	if (const char* newline = std::strchr(start, '\n'))
	{
		std::string first(start, newline);
		PrintText(first.c_str());
		PrintText(newline + 1);
		return;
	}

	// Where the line's width runs out: the last space (or any byte of 32 or
	// below as a signed character) before it, else one character before it.
	CBaseHudChatLine* line = m_ChatLines[0];
	const int available = line ? line->GetWide() - 10 : 0;
	const panex::HFont font = line ? line->GetFont() : 0;
	panex::ILocalize* localize = panex::GetLocalize();
	int width = 0;
	int lastBreak = -1;
	int split = -1;
	const int length2 = static_cast<int>(std::strlen(start));
	for (int i = 0; i < length2; ++i)
	{
		if (static_cast<signed char>(start[i]) <= 32)
			lastBreak = i;
		char one[2] = {start[i], 0};
		char16_t wide[4] = {};
		if (localize)
			localize->ConvertNarrowToWide(one, wide, sizeof(wide));
		width += ChatCharWidth(font, wide[0] ? wide[0] : static_cast<char16_t>(static_cast<unsigned char>(start[i])));
		if (width >= available)
		{
			// With room for 100 and characters 10 wide, the tenth (i = 9) reaches the limit.
			// "hello worlds" then splits at its space, 5; a text without any break splits at 8, so
			// eight characters show and the rest goes round again.
			split = lastBreak >= 0 ? lastBreak : std::max(i - 1, 0);
			break;
		}
	}
	if (split < 0 || split >= length2)
	{
		ShowLine(start);
		return;
	}
	std::string first(start, start + split);
	const bool skip = static_cast<signed char>(start[split]) <= 32;
	std::string rest(start + split + (skip ? 1 : 0));
	// A split that takes nothing off would break the same text again without end: it shows whole.
	if (first.empty() && !skip)
	{
		ShowLine(rest.c_str());
		return;
	}
	// An empty first part is dropped, as every empty text is.
	if (!first.empty())
		ShowLine(first.c_str());
	PrintText(rest.c_str());
}

void CBaseHudChat::Printf(const char* format, ...)
{
	if (SinglePlayer())
		return;
	// The format is first tried as the name of a title. Getting back the very pointer passed in
	// means there is none, and only then are the arguments used.
	const char* looked = hudtextmessage->LookupString(format);
	char text[4096];
	if (looked != format)
	{
		// A title's text stands as it is: it was never meant as a format.
		std::snprintf(text, sizeof(text), "%s", looked);
	}
	else
	{
		va_list args;
		va_start(args, format);
		std::vsnprintf(text, sizeof(text), format, args);
		va_end(args);
	}
	PrintText(text);
}

// The order matters: expired lines are hidden before the sort puts hidden ones last, and the font
// height is settled before lines are placed by it. Out of a game every line goes at once.
void CBaseHudChat::OnTick()
{
	const float now = ClientCurTime();
	const bool playing = engine && (engine->IsInGame() || engine->IsConnected());
	for (CBaseHudChatLine* line : m_ChatLines)
		if (line && line->IsVisible() && (!playing || now >= line->m_flExpireTime))
			line->SetVisible(false);
	PlaceInputLine();

	// A copy is sorted, so the array keeps its slots: PlaceInputLine and PrintText measure by the
	// line in slot 0.
	CBaseHudChatLine* sorted[kChatLines];
	std::copy(std::begin(m_ChatLines), std::end(m_ChatLines), sorted);
	if (!sorted[0])
		return;
	const auto before = [](CBaseHudChatLine* a, CBaseHudChatLine* b) {
		if (a->IsVisible() != b->IsVisible())
			return a->IsVisible();
		if (a->m_flStartTime != b->m_flStartTime)
			return a->m_flStartTime < b->m_flStartTime;
		// The pieces of one split message can share a start time; the count keeps them in reading
		// order.
		return a->m_nCount < b->m_nCount;
	};
	// A stable insertion sort: for this handful of lines std::stable_sort took its merge
	// buffer from the heap every tick. Equal lines keep their order either way.
	for (int i = 1; i < kChatLines; ++i)
	{
		CBaseHudChatLine* line = sorted[i];
		int j = i;
		for (; j > 0 && before(line, sorted[j - 1]); --j)
			sorted[j] = sorted[j - 1];
		sorted[j] = line;
	}
	const int start = GetTall() - m_iFontHeight - 1;
	int y = start - GetChatInputOffset();
	// Taken from the back, the hidden lines come first, then the newest visible one, which lands
	// lowest, with each older one above it.
	for (int i = kChatLines - 1; i >= 0; --i)
	{
		CBaseHudChatLine* line = sorted[i];
		if (!line->IsVisible())
		{
			line->SetSize(GetWide(), m_iFontHeight);
			continue;
		}
		line->PerformFadeout();
		const int rows = line->GetNumRows();
		line->SetSize(GetWide(), rows * m_iFontHeight);
		// With y at 183 and a font height of 16, a line of two rows goes to 167 and is 32 tall, so
		// its last row is at 183. The next line starts from 151.
		line->SetPos(0, y + (1 - rows) * m_iFontHeight);
		y -= rows * m_iFontHeight;
	}
	m_nVisibleHeight = start == y ? 0 : start - y + 2;
}

void CBaseHudChat::Paint()
{
	if (m_nVisibleHeight == 0)
		return;
	int w, h;
	GetSize(w, h);
	panex::ISurface* surface = panex::GetSurface();
	if (!surface)
		return;
	surface->SetDrawColor(GetBgColor());
	// The box stands on the panel's bottom edge and grows upward with the lines.
	surface->FillRect(0, h - m_nVisibleHeight, w, h);
	surface->SetDrawColor(GetFgColor());
	surface->OutlineRect(0, h - m_nVisibleHeight, w, h);
}

// ---- the created element ----

void CHudChat::Init()
{
	// The lines and the input line are created first, so they exist by the time a hooked message
	// arrives.
	CBaseHudChat::Init();
	if (usermessages)
	{
		usermessages->HookMessage("SayText", HookSayText);
		usermessages->HookMessage("TextMsg", HookTextMsg);
	}
}

void CHudChat::MsgFunc_SayText(CBitBufferReader& message)
{
	// The value is not used, but it has to be read to bring the reader to the text.
	message.ReadByte(); // the sender
	char text[256];
	message.ReadString(text, sizeof(text));
	// As an argument, the text keeps its percent signs as plain characters, and the title lookup
	// sees the format and not what a player typed.
	Printf("%s", text);
}

void CHudChat::MsgFunc_TextMsg(CBitBufferReader& message) { HudTextMsg(message, this); }

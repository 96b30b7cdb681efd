/*
 * Shows timed text messages and the game title, fading or scanning them by the client clock. The
 * handlers for network messages end in MessageAdd or set the title; Paint then works out the age
 * of what is held, draws it and lets go of what has run out. DrawMessage lays out one message and
 * passes its characters to the shared text drawer, with m_parms carrying font, time, position and
 * colour between it and the two scan methods. MessageScanStart has to run before the first
 * MessageScanNextChar of a message, because it resets the character clock. m_bHaveMessage links
 * the two halves: new content raises it, and a paint that draws nothing lowers it.
 */
#include "client/hud/hud_message.h"

#include <algorithm>
#include <cmath>
#include <cstdio>
#include <cstring>

#include "brodel1/bitbuf/bitbuf.h"
#include "client/entry/client_clock.h"
#include "client/entry/client_util.h"
#include "client/entry/engine_interfaces.h"
#include "client/entry/usermessages.h"
#include "client/panex/toolkit.h"
#include "client/view/clientmode.h"
#include "client/view/globalpanels.h"
#include "client/view/textpanels.h"
#include "client/view/iviewrender.h"
#include "platform/brodel0/dbg.h"
#include "platform/engine/engine_client.h"
#include "platform/engine/panex/ilocalize.h"
#include "platform/engine/panex/ischeme.h"
#include "platform/engine/panex/isurface.h"

QV_HUD_ELEMENT(CHudMessage)

namespace
{

// Null when no element of that name is found; the hooks below then drop their message.
CHudMessage* Element() { return static_cast<CHudMessage*>(gHUD.FindElement("CHudMessage")); }
void HookHudText(CBitBufferReader& message)
{
	if (CHudMessage* element = Element())
		element->MsgFunc_HudText(message);
}
void HookHudMsg(CBitBufferReader& message)
{
	if (CHudMessage* element = Element())
		element->MsgFunc_HudMsg(message);
}
void HookGameTitle(CBitBufferReader& message)
{
	if (CHudMessage* element = Element())
		element->MsgFunc_GameTitle(message);
}

// A fade fraction as a blend of 0 to 255, clamped before it becomes an integer:
// a fade time near 0 makes the fraction huge.
int Blend(float fraction)
{
	// A fraction of 0.5 gives 127; a negative one gives 0. A fraction that is not a number fails
	// both tests and also gives 0.
	const float blend = fraction * 255.0f;
	return blend >= 255.0f ? 255 : (blend > 0.0f ? static_cast<int>(blend) : 0);
}

// One name per channel. The array size must match the remainder taken in MsgFunc_HudMsg, which
// indexes it.
const char* const kNetMessageNames[6] = {"__NETMESSAGE__1", "__NETMESSAGE__2", "__NETMESSAGE__3",
										 "__NETMESSAGE__4", "__NETMESSAGE__5", "__NETMESSAGE__6"};

// Both sizes are 0 without a surface, so callers get defined values and positions come out as 0.
void ScreenSize(int& wide, int& tall)
{
	wide = tall = 0;
	if (panex::ISurface* surface = panex::GetSurface())
		surface->GetScreenSize(wide, tall);
}

int CharWidth(panex::HFont font, char16_t ch)
{
	panex::ISurface* surface = panex::GetSurface();
	return surface ? surface->GetCharacterWidth(font, ch) : 0;
}

int FontTall(panex::HFont font)
{
	panex::ISurface* surface = panex::GetSurface();
	return surface ? surface->GetFontTall(font) : 0;
}

// 0 means not found yet.
panex::HFont g_hFontHudMessage = 0;
} // namespace

// Looks the font up on first use and keeps the handle. While the scheme cannot be had the handle
// stays 0, and the next call tries again.
panex::HFont HudMessageFont()
{
	if (!g_hFontHudMessage)
	{
		panex::IScheme* schemes = panex::GetSchemeManager();
		panex::ISchemeData* scheme = schemes ? schemes->GetSchemeData(schemes->GetScheme("ClientScheme")) : nullptr;
		if (scheme)
			g_hFontHudMessage = scheme->GetFont("CenterPrintText", true);
	}
	return g_hFontHudMessage;
}

CHudMessage::CHudMessage(const char* elementName) : CHudElement(elementName), panex::Panel(nullptr, "HudMessage")
{
	panex::RegisterPanelClass<CHudMessage>();
	if (g_pClientMode && g_pClientMode->GetViewport())
		SetParent(g_pClientMode->GetViewport());
	SetHiddenBits(0);
}

void CHudMessage::Init()
{
	if (usermessages)
	{
		usermessages->HookMessage("HudText", HookHudText);
		usermessages->HookMessage("HudMsg", HookHudMsg);
		usermessages->HookMessage("GameTitle", HookGameTitle);
	}
	Reset();
}

void CHudMessage::VidInit()
{
	// Paint draws the title only when both icons were found.
	m_iconTitleHalf = gHUD.GetIcon("title_half");
	m_iconTitleLife = gHUD.GetIcon("title_life");
}

// The slots point at records this class does not own, so they are cleared and nothing is freed.
void CHudMessage::Reset()
{
	for (int i = 0; i < kMaxMessages; ++i)
	{
		m_pMessages[i] = nullptr;
		m_startTime[i] = 0.0f;
	}
	m_gameTitleTime = 0.0f;
	m_pGameTitle = nullptr;
	m_bHaveMessage = false;
}

// Paint is where finished messages are removed and the flag is lowered, so the flag has to stay up
// until a paint finds nothing left.
bool CHudMessage::ShouldDraw() { return CHudElement::ShouldDraw() && m_bHaveMessage; }

void CHudMessage::ApplySchemeSettings(panex::ISchemeData* scheme)
{
	BaseClass::ApplySchemeSettings(scheme);
	SetPaintBackgroundEnabled(false);
}

// Turns a relative position into a pixel that keeps the text on screen. For a width of 100 on a
// screen of 640, -1 centres it at 270, -0.25 puts its right edge at three quarters and so starts
// at 380, and 0.9 would start at 576 but is pulled back to 540.
int CHudMessage::XPosition(float x, int width, int screenWide)
{
	// A fraction of the screen in whole pixels, kept within a screen's size either
	// way before it becomes an integer: a position far off the screen (a title's
	// or a message's) ends at the edge like any other.
	auto pixels = [screenWide](float fraction)
	{
		const float p = fraction * static_cast<float>(screenWide);
		return p >= screenWide ? screenWide : (p > -screenWide ? static_cast<int>(p) : -screenWide);
	};
	int position;
	// Exactly -1 is the mark for centred, so it must be tested before the other negative values,
	// which count from the far edge.
	if (x == -1.0f)
		position = (screenWide - width) / 2;
	else if (x < 0.0f)
		position = pixels(1.0f + x) - width;
	else
		position = pixels(x);
	if (position + width > screenWide)
		position = screenWide - width;
	// Applied last, so text wider than the screen starts at 0 and is cut at its far end, not its
	// beginning.
	return std::max(position, 0);
}

// The rule is the same along either axis, with height in place of width.
int CHudMessage::YPosition(float y, int height, int screenTall) { return XPosition(y, height, screenTall); }

float CHudMessage::FadeBlend(float fadein, float fadeout, float hold, float t)
{
	if (t < 0.0f)
		return 0.0f;
	// With a fade-in of 0 this test fails for every t that gets here, so the division by 0 is not
	// reached.
	if (t < fadein)
		return t / fadein;
	float fadeTime = fadein + hold;
	if (t > fadeTime)
		return fadeout > 0.0f ? 1.0f - (t - fadeTime) / fadeout : 0.0f;
	return 1.0f;
}

// Puts a title's record in the first free slot, with the current time as its start. The slot holds
// the pointer, so a later change to the record shows in what is drawn. When all slots are taken
// the new message is dropped.
void CHudMessage::MessageAdd(const char* name)
{
	const float now = ClientCurTime();
	// A leading '#' is not part of the name the record is looked up by.
	if (name && name[0] == '#')
		++name;
	const client_textmessage_t* title = GetEngineTextMessage(name);
	if (title)
		for (int i = 0; i < kMaxMessages; ++i)
			if (!m_pMessages[i])
			{
				m_pMessages[i] = title;
				m_startTime[i] = now;
				break;
			}
	m_flPrevPaintTime = now;
	// Raised even for an unknown name; the next paint then finds nothing to draw and lowers it
	// again.
	m_bHaveMessage = true;
}

void CHudMessage::MsgFunc_HudText(CBitBufferReader& message)
{
	char name[2048];
	message.ReadString(name, sizeof(name));
	MessageAdd(name);
}

void CHudMessage::MsgFunc_HudMsg(CBitBufferReader& message)
{
	// The remainder keeps any byte inside the name table: 7 gives index 1, the second name.
	const int channel = message.ReadByte() % 6;
	client_textmessage_t* record = engine ? engine->TextMessageGet(kNetMessageNames[channel]) : nullptr;
	// The text is written into the record's own buffer further down, so a record without one
	// cannot be used.
	if (!record || !record->pMessage)
		return;
	// Positions and times the drawing divides by and places with; a value that is
	// not finite would spread through every character: it is refused, and the
	// message is centred and shown without fades.
	record->x = record->y = -1.0f;
	record->fadein = record->fadeout = record->holdtime = record->fxtime = 0.0f;
	// The reads from here on follow the order of the fields in the message; moving one would shift
	// all that come after it.
	message.ReadFiniteFloat(record->x, "x");
	message.ReadFiniteFloat(record->y, "y");
	record->r1 = static_cast<uint8_t>(message.ReadByte());
	record->g1 = static_cast<uint8_t>(message.ReadByte());
	record->b1 = static_cast<uint8_t>(message.ReadByte());
	record->a1 = static_cast<uint8_t>(message.ReadByte());
	record->r2 = static_cast<uint8_t>(message.ReadByte());
	record->g2 = static_cast<uint8_t>(message.ReadByte());
	record->b2 = static_cast<uint8_t>(message.ReadByte());
	record->a2 = static_cast<uint8_t>(message.ReadByte());
	record->effect = message.ReadByte();
	message.ReadFiniteFloat(record->fadein, "fade-in time");
	message.ReadFiniteFloat(record->fadeout, "fade-out time");
	message.ReadFiniteFloat(record->holdtime, "hold time");
	message.ReadFiniteFloat(record->fxtime, "effect time");
	// The record's text buffer is the engine's, writable by the client.
	message.ReadString(const_cast<char*>(record->pMessage), kNetMessageTextSize);
	record->pName = kNetMessageNames[channel];
	// Added only now that the record is filled, by the same route as a named title.
	MessageAdd(kNetMessageNames[channel]);
}

void CHudMessage::MsgFunc_GameTitle(CBitBufferReader&)
{
	m_pGameTitle = GetEngineTextMessage("GAMETITLE");
	if (m_pGameTitle)
	{
		m_gameTitleTime = ClientCurTime();
		m_bHaveMessage = true;
	}
	// The screen fade is requested whether or not a title record was found.
	ScreenFade_t fade;
	fade.duration = 2560;
	fade.holdTime = 512;
	fade.fadeFlags = FFADE_IN | FFADE_PURGE;
	fade.a = 255;
	if (vieweffects)
		vieweffects->Fade(fade);
	Msg("%i gametitle fade\n", g_engineGlobals ? g_engineGlobals->framecount : 0);
}

// Works out the values that hold for the whole message. fadeBlend counts towards black, the
// opposite of FadeBlend: 0 is full colour and 255 is gone. With a fade-in of 2 seconds, effects 0
// and 1 have a blend of 191 at t = 0.5.
void CHudMessage::MessageScanStart()
{
	const client_textmessage_t* message = m_parms.pMessage;
	const float t = m_parms.time;
	switch (message->effect)
	{
	case 0:
	case 1:
		m_parms.fadeTime = message->fadein + message->holdtime;
		if (t < message->fadein)
			m_parms.fadeBlend = Blend((message->fadein - t) / message->fadein);
		else if (t > m_parms.fadeTime)
			m_parms.fadeBlend = message->fadeout > 0.0f ? Blend((t - m_parms.fadeTime) / message->fadeout) : 255;
		else
			m_parms.fadeBlend = 0;
		break;
	case 2:
		// For effect 2 the fade-in is the time per character, so the fade-out starts after the
		// whole text has been scanned: 20 characters at 0.05 and a hold of 3 give 4 seconds.
		m_parms.fadeTime = message->fadein * m_parms.length + message->holdtime;
		if (t > m_parms.fadeTime && message->fadeout > 0.0f)
			m_parms.fadeBlend = Blend((t - m_parms.fadeTime) / message->fadeout);
		else
			m_parms.fadeBlend = 0;
		break;
	}
	// The scan adds to this character by character, so it must start from 0 for each message
	// drawn.
	m_parms.charTime = 0.0f;
}

// Sets the colour of the next character. For effect 2 each call moves the character clock on, so
// it has to be called once per character in text order, line after line.
void CHudMessage::MessageScanNextChar()
{
	const client_textmessage_t* message = m_parms.pMessage;
	int srcRed = message->r1, srcGreen = message->g1, srcBlue = message->b1;
	int destRed = 0, destGreen = 0, destBlue = 0;
	int blend = 0;
	switch (message->effect)
	{
	case 0:
	case 1:
		blend = m_parms.fadeBlend;
		break;
	case 2:
		// The first character is due after one fade-in step, the third after three.
		m_parms.charTime += message->fadein;
		if (m_parms.charTime > m_parms.time)
		{
			// The scan has not reached the character.
			srcRed = srcGreen = srcBlue = 0;
			blend = 0;
		}
		else
		{
			const float since = m_parms.time - m_parms.charTime;
			// Once the fade-out has begun, the target colour stays black and the whole text
			// darkens together.
			if (m_parms.time > m_parms.fadeTime)
				blend = m_parms.fadeBlend;
			else if (since <= message->fxtime)
			{
				// Without an effect time the character takes the main colour at once.
				blend = message->fxtime > 0.0f ? 255 - static_cast<int>(since / message->fxtime * 255 + 0.5f) : 0;
				destRed = message->r2;
				destGreen = message->g2;
				destBlue = message->b2;
			}
		}
		break;
	}
	// The weights add up to 255 and the division is by 256, so the result fits a byte; a red of
	// 200 at blend 0 comes out as 199.
	m_parms.r = ((255 - blend) * srcRed + blend * destRed) / 256;
	m_parms.g = ((255 - blend) * srcGreen + blend * destGreen) / 256;
	m_parms.b = ((255 - blend) * srcBlue + blend * destBlue) / 256;
}

// Measures the text first, because the vertical place needs the total height and effect 2 needs
// the length, then walks it again line by line to place and colour the characters.
void CHudMessage::DrawMessage(const client_textmessage_t* message, float time)
{
	int screenWide, screenTall;
	ScreenSize(screenWide, screenTall);
	m_parms.pMessage = message;
	m_parms.time = time;
	// A font named by the record comes from the default scheme; otherwise the shared message font
	// is used.
	if (message->pVGuiSchemeFontName && message->pVGuiSchemeFontName[0])
	{
		panex::IScheme* schemes = panex::GetSchemeManager();
		panex::ISchemeData* scheme = schemes ? schemes->GetSchemeData(schemes->GetDefaultScheme()) : nullptr;
		m_parms.font = scheme ? scheme->GetFont(message->pVGuiSchemeFontName, false) : panex::kInvalidFont;
	}
	else
		m_parms.font = HudMessageFont();

	// The text without one final white-space character; a token of the
	// localisation stands for its text.
	char narrow[2048];
	std::snprintf(narrow, sizeof(narrow), "%s", message->pMessage ? message->pMessage : "");
	size_t narrowLength = std::strlen(narrow);
	if (narrowLength && std::strchr(" \t\r\n", narrow[narrowLength - 1]))
		narrow[narrowLength - 1] = '\0';
	// Zeroed so that the text is empty, and nothing is drawn, when there is no localisation
	// interface to fill it.
	char16_t text[2048] = {};
	panex::ILocalize* localize = panex::GetLocalize();
	// An empty text is not looked up.
	const char16_t* localized = localize && narrow[0] ? localize->Find(narrow) : nullptr;
	if (localized)
	{
		size_t i = 0;
		for (; localized[i] && i + 1 < 2048; ++i)
			text[i] = localized[i];
		text[i] = 0;
	}
	else if (localize)
		localize->ConvertNarrowToWide(narrow, text, sizeof(text));

	// The size of the whole text: lines ended by a line break are measured.
	m_parms.lines = 1;
	m_parms.length = 0;
	m_parms.totalWidth = 0;
	int width = 0;
	for (const char16_t* c = text; *c; ++c)
	{
		++m_parms.length;
		if (*c == u'\n')
		{
			++m_parms.lines;
			m_parms.totalWidth = std::max(m_parms.totalWidth, width);
			width = 0;
		}
		else
			width += CharWidth(m_parms.font, *c);
	}
	const int lineTall = FontTall(m_parms.font);
	m_parms.totalHeight = m_parms.lines * lineTall;
	// The block is placed vertically as a whole, while x is worked out for each line, so every
	// line of a centred message is centred by itself.
	m_parms.y = YPosition(message->y, m_parms.totalHeight, screenTall);

	// Needs the time, the record and the length set above.
	MessageScanStart();
	if (textmessage)
		textmessage->SetFont(m_parms.font);
	// The alpha falls along with the colour: a blend of 191 leaves an alpha of 64.
	const int alpha = 255 - std::min(m_parms.fadeBlend, 255);
	for (const char16_t* line = text; *line;)
	{
		char16_t lineText[512];
		int length = 0;
		const char16_t* c = line;
		// Characters past 511 in a line are skipped but still walked over, so the next line starts
		// after the real line break.
		for (; *c && *c != u'\n'; ++c)
			if (length < 511)
				lineText[length++] = *c;
		lineText[length] = 0;
		int lineWidth = 0;
		for (int i = 0; i < length; ++i)
			lineWidth += CharWidth(m_parms.font, lineText[i]);
		m_parms.x = XPosition(message->x, lineWidth, screenWide);
		if (textmessage)
			textmessage->SetPosition(m_parms.x, m_parms.y);
		for (int i = 0; i < length; ++i)
		{
			MessageScanNextChar();
			if (textmessage)
				textmessage->AddChar(m_parms.r, m_parms.g, m_parms.b, alpha, lineText[i]);
		}
		// An empty line adds no characters but still moves y down by a line.
		m_parms.y += lineTall;
		// Steps over the line break, or stays on the terminator, which ends the loop.
		line = *c ? c + 1 : c;
	}
	// The drawer goes back to its own font for whoever queues text next.
	if (textmessage)
		textmessage->SetDefaultFont();
}

void CHudMessage::Paint()
{
	const float now = ClientCurTime();
	bool drawn = false;

	if (m_gameTitleTime > 0.0f && m_pGameTitle)
	{
		float t = now - m_gameTitleTime;
		// A start ahead of the clock, as after a level change, is set to now. t was taken before
		// that and is negative, so FadeBlend gives 0 for this frame and the title begins again
		// from the next.
		if (m_gameTitleTime > now)
			m_gameTitleTime = now;
		const client_textmessage_t* title = m_pGameTitle;
		if (t > title->fadein + title->fadeout + title->holdtime)
			m_gameTitleTime = 0.0f;
		else
		{
			// Counts as drawn even without the icons, so painting goes on until the title's time
			// is over.
			drawn = true;
			const float brightness = FadeBlend(title->fadein, title->fadeout, title->holdtime, t);
			if (m_iconTitleHalf && m_iconTitleLife)
			{
				int screenWide, screenTall;
				ScreenSize(screenWide, screenTall);
				// The two icons form one picture and are placed by their joint width, the second
				// starting where the first ends.
				const int fullWidth = m_iconTitleLife->Width() + m_iconTitleHalf->Width();
				const int x = XPosition(title->x, fullWidth, screenWide);
				const int y = YPosition(title->y, m_iconTitleHalf->Height(), screenTall);
				const Color colour(title->r1, title->g1, title->b1, Blend(brightness));
				m_iconTitleHalf->DrawSelf(x, y, colour);
				m_iconTitleLife->DrawSelf(x + m_iconTitleHalf->Width(), y, colour);
			}
		}
	}

	// After a level load the clock runs from a smaller value and a start lies ahead of
	// it. The first paint moves the start ahead by the time shown and the new level's
	// 0.2 s start-up, the message unseen for that frame; the next paint finds it ahead
	// again and brings it back by the same step, so the message carries on where it stood.
	for (int i = 0; i < kMaxMessages; ++i)
		if (m_pMessages[i] && m_startTime[i] > now)
			m_startTime[i] = now + m_flPrevPaintTime - m_startTime[i] + 0.2f;

	for (int i = 0; i < kMaxMessages; ++i)
	{
		const client_textmessage_t* message = m_pMessages[i];
		if (!message)
			continue;
		// An effect other than 0, 1 or 2 leaves the end at 0, so its message is removed once the
		// clock is past 0.
		float endTime = 0.0f;
		switch (message->effect)
		{
		case 0:
		case 1:
			endTime = m_startTime[i] + message->fadein + message->fadeout + message->holdtime;
			break;
		case 2:
			// The fade-in is per character here, so it is multiplied by the length of the text.
			endTime = m_startTime[i] + message->fadein * static_cast<float>(std::strlen(message->pMessage)) +
					  message->fadeout + message->holdtime;
			break;
		}
		// The end moment itself is still drawn. A finished message frees its slot for MessageAdd.
		if (endTime >= now)
		{
			DrawMessage(message, now - m_startTime[i]);
			drawn = true;
		}
		else
			m_pMessages[i] = nullptr;
	}
	// Stored after the loop that moves start times, which needs the time of the previous paint.
	// With a last paint at 100, a start at 98 and a clock now at 1, the start becomes 3.2; at the
	// next paint, at 1.02, it becomes -0.98, and the message is 2 seconds old again.
	m_flPrevPaintTime = now;
	// With no title and no message drawn, ShouldDraw returns false until a handler raises the flag
	// again.
	if (!drawn)
		m_bHaveMessage = false;
}

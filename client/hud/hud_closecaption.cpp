/*
 * Shows captions for sounds and speech in a box anchored to the bottom of its panel. A caption
 * arrives as a CRC in a user message, as a token or as a sentence's word list, and each route ends
 * in ProcessCaptionText, which cuts the text at its delay tags into queued items. OnTick counts
 * the items down and drops finished ones, while Paint lays them out, animates the box and draws.
 * The queue runs oldest first, and the expiry and overflow rules rely on that. The token lookup
 * and repeat list are sorted vectors, so insertions must keep their order.
 */
#include "client/hud/hud_closecaption.h"

#include <algorithm>
#include <cctype>
#include <cstdio>
#include <cstdlib>
#include <cstring>
#include <set>
#include <string>
#include <strings.h>

#include "brodel1/bitbuf/bitbuf.h"
#include "brodel1/checksum/checksum_crc.h"
#include "brodel1/convar/convar.h"
#include "client/entry/client_clock.h"
#include "client/entry/engine_interfaces.h"
#include "client/entry/usermessages.h"
#include "client/panex/toolkit.h"
#include "client/view/clientmode.h"
#include "platform/brodel0/dbg.h"
#include "platform/engine/engine_client.h"
#include "platform/engine/ifilesystem.h"
#include "platform/engine/panex/ilocalize.h"
#include "platform/engine/panex/ipanex.h"
#include "platform/engine/panex/ischeme.h"
#include "platform/engine/panex/isurface.h"

QV_HUD_ELEMENT(CHudCloseCaption)

namespace
{
const char* const kCaptionFile = "resource/closecaption_%language%.txt";

// Declared ahead because the definition of cc_lang names it as its change callback.
void CC_LangChanged(ConVar* var, const char* oldValue);

ConVar cc_linger_time("cc_linger_time", "1.0", 0x80, "Close caption linger time.");
ConVar cc_predisplay_time("cc_predisplay_time", "0.25", 0x80, "Close caption delay before showing caption.");
ConVar cc_captiontrace("cc_captiontrace", "1", 0,
					   "Show missing closecaptions (0 = no, 1 = devconsole, 2 = show in hud)");
ConVar cc_subtitles("cc_subtitles", "0", 0x80,
					"If set, don't show sound effect captions, just voice overs (i.e., won't help hearing impaired "
					"players).");
ConVar cc_sentencecaptionnorepeat("cc_sentencecaptionnorepeat", "4", 0, "How often a sentence can repeat.");
ConVar cc_lang("cc_lang", "", 0x80, "Current close caption language (emtpy = use game UI language)", CC_LangChanged);
ConVar english("english", "1", 0x200, "If set to 1, running the english language set of assets.");

int Tick() { return g_engineGlobals ? g_engineGlobals->tickcount : 0; }

bool IsSpace16(char16_t c) { return c == u' ' || c == u'\t' || c == u'\r' || c == u'\n'; }

// A tag at text (which points at "<"): its command and parameter, each cut to
// 255 characters; answers where the text goes on after the tag.
const char16_t* ParseTag(const char16_t* text, std::string& command, std::u16string& parameter)
{
	// Both outputs are reused by callers across tags, so they are emptied first.
	// "<playerclr:1,2,3:4,5,6>" gives the command "playerclr" and the parameter "1,2,3:4,5,6",
	// since only the first colon separates.
	command.clear();
	parameter.clear();
	const char16_t* c = text + 1;
	for (; *c && *c != u':' && *c != u'>' && !IsSpace16(*c); ++c)
		if (command.size() < 255)
			command += static_cast<char>(*c < 128 ? *c : '?');
	if (*c == u':')
		for (++c; *c && *c != u'>'; ++c)
			if (parameter.size() < 255)
				parameter += *c;
	// Anything else before the ">" belongs to the tag.
	while (*c && *c != u'>')
		++c;
	// An unterminated tag runs to the end of the text. Answering the terminator itself, not one
	// past it, is what ends the callers' loops.
	return *c ? c + 1 : c;
}

std::string Narrow(const std::u16string& text)
{
	std::string out;
	for (char16_t c : text)
		out += c < 128 ? static_cast<char>(c) : '?';
	return out;
}

// "r,g,b" into a colour; false when it does not read.
bool ParseColour(const std::string& text, Color& out)
{
	// Channels are clamped and alpha is fixed, so "300,-5,10" gives (255, 0, 10, 255). On failure
	// out keeps its old value.
	int r, g, b;
	if (std::sscanf(text.c_str(), "%d,%d,%d", &r, &g, &b) != 3)
		return false;
	out = Color(std::clamp(r, 0, 255), std::clamp(g, 0, 255), std::clamp(b, 0, 255), 255);
	return true;
}

// The size counts characters, not bytes, and must be at least 1 because the terminator is written
// in every case. A null source gives an empty string, and longer text is cut to size - 1.
void Copy16(char16_t* to, size_t size, const char16_t* from)
{
	size_t i = 0;
	for (; from && from[i] && i + 1 < size; ++i)
		to[i] = from[i];
	to[i] = 0;
}

std::u16string Widen(const char* text)
{
	std::u16string out;
	char16_t buffer[2048];
	if (panex::ILocalize* localize = panex::GetLocalize())
	{
		localize->ConvertNarrowToWide(text, buffer, sizeof(buffer));
		return buffer;
	}
	// Without a localizer each byte becomes one character of the same value, which is right for
	// ASCII.
	for (const char* c = text; *c; ++c)
		out += static_cast<char16_t>(static_cast<unsigned char>(*c));
	return out;
}

void MsgFunc_CloseCaptionHook(CBitBufferReader& message)
{
	if (CHudCloseCaption* caption = GetCloseCaption())
		caption->MsgFunc_CloseCaption(message);
}

// The caption language names a file: a value with a path in it names none.
bool IsPlainLanguageName(const char* value)
{
	return !std::strchr(value, '/') && !std::strchr(value, '\\') && !std::strstr(value, "..") &&
		   !std::strchr(value, ':');
}

void CC_LangChanged(ConVar* var, const char*)
{
	panex::ILocalize* localize = panex::GetLocalize();
	if (!localize)
		return;
	// The file for the UI language is added first, and a different cc_lang then adds its own file
	// on top. When that file is refused or absent, the first one remains in use, as the messages
	// below say.
	localize->AddFile(kCaptionFile);
	const char* value = var->GetString();
	char uiLanguage[64] = "english";
	if (engine)
		engine->GetUILanguage(uiLanguage, sizeof(uiLanguage));
	if (value[0] && strcasecmp(value, uiLanguage) != 0)
	{
		char fileName[512];
		std::snprintf(fileName, sizeof(fileName), "resource/closecaption_%s.txt", value);
		// The name test comes first, so a value with a path in it never reaches the file system.
		if (IsPlainLanguageName(value) && filesystem && filesystem->FileExists(fileName, "GAME"))
			localize->AddFile(fileName);
		else
		{
			Msg("%s not found\n", fileName);
			char fallback[512];
			std::snprintf(fallback, sizeof(fallback), "resource/closecaption_%s.txt", uiLanguage);
			Msg("%s will be used\n", fallback);
		}
	}
	DevMsg("cc_lang = %s\n", value);
}

void CC_Emit()
{
	// The count includes the command's own name, so 2 means exactly one token.
	if (!engine || engine->Cmd_Argc() != 2)
	{
		Msg("usage:  cc_emit tokenname\n");
		return;
	}
	if (CHudCloseCaption* caption = GetCloseCaption())
		caption->ProcessCaption(engine->Cmd_Argv(1), 5.0f, false);
}

int CC_EmitCompletion(const char* partial, char commands[COMMAND_COMPLETION_MAXITEMS][COMMAND_COMPLETION_ITEM_LENGTH])
{
	panex::ILocalize* localize = panex::GetLocalize();
	if (!localize || !partial)
		return 0;
	// When partial does not begin with "cc_emit ", typed stays empty and matches every token, so
	// the list fills from the start of the dictionary up to its limit.
	const char* typed = "";
	if (!strncasecmp(partial, "cc_emit ", 8))
		typed = partial + 8;
	const size_t typedLength = std::strlen(typed);
	int count = 0;
	for (panex::StringIndex_t i = localize->GetFirstStringIndex();
		 i != panex::kInvalidLocalizeStringIndex && count < COMMAND_COMPLETION_MAXITEMS;
		 i = localize->GetNextStringIndex(i))
	{
		const char* name = localize->GetNameByIndex(i);
		if (!name || strncasecmp(name, typed, typedLength) != 0)
			continue;
		std::snprintf(commands[count++], 64, "%s %s", "cc_emit", name);
	}
	return count;
}

ConCommand cc_emit("cc_emit", CC_Emit, "Emits a closed caption", 0, CC_EmitCompletion);

// Tokens reported missing in this run of the program.
std::set<std::string>& ReportedMissing()
{
	static std::set<std::string> reported;
	return reported;
}
} // namespace

// The cast keeps a null result null, so callers can test for an absent element.
CHudCloseCaption* GetCloseCaption() { return static_cast<CHudCloseCaption*>(gHUD.FindElement("CHudCloseCaption")); }

// ---- an item ----

CCloseCaptionItem::CCloseCaptionItem(const char16_t* text, float timeToLive, float addedTime, float predisplay,
									 bool valid, bool fromPlayer)
	: m_flPreDisplayTime(predisplay), m_flTimeToLive(timeToLive), m_flInitialLifeSpan(timeToLive),
	  m_flAddedTime(addedTime), m_bValid(valid), m_bFromPlayer(fromPlayer)
{
	// The life span is stored twice above: one copy counts down in OnTick, and the other stays put
	// so that GetAlpha can tell how long the item has been showing.
	Copy16(m_text, kMaxText, text);
}

float CCloseCaptionItem::GetAlpha(float hiddenTime, float fadeInTime, float fadeOutTime) const
{
	// With times of 0.2 hidden, 0.15 fading in and 0.3 fading out, an item shown for 0.275 seconds
	// gets alpha 0.5, and so does one with 0.15 seconds left. The 0.001 tests keep zero-length
	// phases out of the divisions. Fading in is tested first and wins for an item too short for
	// both.
	const float since = m_flInitialLifeSpan - m_flTimeToLive;
	if (hiddenTime + fadeInTime > 0.001f && since < hiddenTime + fadeInTime)
	{
		if (since < hiddenTime)
			return 0.0f;
		return fadeInTime > 0.001f ? std::clamp((since - hiddenTime) / fadeInTime, 0.0f, 1.0f) : 1.0f;
	}
	if (fadeOutTime > 0.001f && m_flTimeToLive < fadeOutTime)
		return std::clamp(m_flTimeToLive / fadeOutTime, 0.0f, 1.0f);
	return 1.0f;
}

// ---- the element ----

CHudCloseCaption::CHudCloseCaption(const char* elementName)
	: CHudElement(elementName), panex::Panel(nullptr, "HudCloseCaption")
{
	panex::RegisterPanelClass<CHudCloseCaption>();
	if (g_pClientMode && g_pClientMode->GetViewport())
		SetParent(g_pClientMode->GetViewport());
	SetPaintBackgroundEnabled(false);
	SetPaintBorderEnabled(false);
	m_flGoalAlpha = m_flCurrentAlpha = 1.0f;
	if (panex::IPanex* core = panex::GetCore())
		core->AddTickSignal(GetPanelHandle(), 0);
	if (panex::ILocalize* localize = panex::GetLocalize())
		localize->AddFile(kCaptionFile);
	if (usermessages)
		usermessages->HookMessage("CloseCaption", MsgFunc_CloseCaptionHook);
	// Has to follow the AddFile above, because it indexes the tokens that the dictionary holds at
	// this moment.
	BuildTokenLookup();
	char uiLanguage[64] = "";
	if (engine)
		engine->GetUILanguage(uiLanguage, sizeof(uiLanguage));
	english.SetValueInt(strcasecmp(uiLanguage, "english") == 0 ? 1 : 0);
}

CHudCloseCaption::~CHudCloseCaption() = default;

void CHudCloseCaption::DeclareAnimationVariables(panex::PanelAnimationMapBuilder<CHudCloseCaption>& vars)
{
	vars.Add<&CHudCloseCaption::m_flBackgroundAlpha>("BgAlpha", "m_flBackgroundAlpha", "float", "192");
	vars.Add<&CHudCloseCaption::m_flGrowTime>("GrowTime", "m_flGrowTime", "float", "0.25");
	vars.Add<&CHudCloseCaption::m_flItemHiddenTime>("ItemHiddenTime", "m_flItemHiddenTime", "float", "0.2");
	vars.Add<&CHudCloseCaption::m_flItemFadeInTime>("ItemFadeInTime", "m_flItemFadeInTime", "float", "0.15");
	vars.Add<&CHudCloseCaption::m_flItemFadeOutTime>("ItemFadeOutTime", "m_flItemFadeOutTime", "float", "0.3");
}

void CHudCloseCaption::LevelInit()
{
	panex::IScheme* schemes = panex::GetSchemeManager();
	panex::ISchemeData* scheme = schemes ? schemes->GetSchemeData(GetScheme()) : nullptr;
	if (scheme)
	{
		// The order matches FontFor: italic adds 1 and bold adds 2 to the index.
		m_hFonts[0] = scheme->GetFont("CloseCaption_Normal", false);
		m_hFonts[1] = scheme->GetFont("CloseCaption_Italic", false);
		m_hFonts[2] = scheme->GetFont("CloseCaption_Bold", false);
		m_hFonts[3] = scheme->GetFont("CloseCaption_BoldItalic", false);
	}
	panex::ISurface* surface = panex::GetSurface();
	const int tall = surface ? surface->GetFontTall(m_hFonts[0]) : 0;
	// Rows are at least 6 high, so text still advances downward when no surface or font gives a
	// height.
	m_nLineHeight = tall > 5 ? tall : 6;
	// Repeat entries hold times and ticks, and those of an earlier level must not hold back
	// captions in this one.
	m_Repeats.clear();
}

void CHudCloseCaption::Reset() { m_Items.clear(); }

panex::HFont CHudCloseCaption::FontFor(bool bold, bool italic) const
{
	return m_hFonts[bold && italic ? 3 : bold ? 2 : italic ? 1 : 0];
}

// Builds the table that turns a message's CRC back into a dictionary index. Names are lower-cased
// before hashing, so the sender has to hash the lower-case name too, and they are cut to 255
// characters.
void CHudCloseCaption::BuildTokenLookup()
{
	m_TokenLookup.clear();
	panex::ILocalize* localize = panex::GetLocalize();
	if (!localize)
		return;
	for (panex::StringIndex_t i = localize->GetFirstStringIndex(); i != panex::kInvalidLocalizeStringIndex;
		 i = localize->GetNextStringIndex(i))
	{
		char name[256];
		std::snprintf(name, sizeof(name), "%s", localize->GetNameByIndex(i) ? localize->GetNameByIndex(i) : "");
		for (char* c = name; *c; ++c)
			*c = static_cast<char>(std::tolower(static_cast<unsigned char>(*c)));
		CrcValue crc;
		Crc32_Begin(&crc);
		Crc32_Update(&crc, name, static_cast<int>(std::strlen(name)));
		Crc32_Finish(&crc);
		// INT32_MIN is the smallest possible second member, so the search lands on the first entry
		// with this CRC whatever its index. If two names share a CRC, the one met first is kept.
		auto at = std::lower_bound(m_TokenLookup.begin(), m_TokenLookup.end(), std::make_pair(crc, INT32_MIN));
		if (at == m_TokenLookup.end() || at->first != crc)
			m_TokenLookup.insert(at, {crc, i});
	}
}

CHudCloseCaption::CaptionRepeat* CHudCloseCaption::FindRepeat(int tokenIndex)
{
	// Answers a pointer into the vector, which AddRepeat may invalidate by inserting. Use it
	// before adding another entry.
	auto at = std::lower_bound(m_Repeats.begin(), m_Repeats.end(), tokenIndex,
							   [](const CaptionRepeat& entry, int index) { return entry.tokenIndex < index; });
	return at != m_Repeats.end() && at->tokenIndex == tokenIndex ? &*at : nullptr;
}

void CHudCloseCaption::AddRepeat(int tokenIndex, float interval)
{
	// Does not look for an existing entry, so callers try FindRepeat first; otherwise an index
	// could appear twice.
	auto at = std::lower_bound(m_Repeats.begin(), m_Repeats.end(), tokenIndex,
							   [](const CaptionRepeat& entry, int index) { return entry.tokenIndex < index; });
	m_Repeats.insert(at, CaptionRepeat{tokenIndex, Tick(), ClientCurTime(), interval});
}

void CHudCloseCaption::UpdateRepeat(CaptionRepeat& entry)
{
	entry.lastTime = ClientCurTime();
	entry.lastTick = Tick();
}

// Stops at the first tag with this name and compares case-sensitively. Without a match value is
// left untouched, so the caller's default stands; a tag without a number gives 0.
bool CHudCloseCaption::FindTagValue(const char16_t* text, const char* command, float* value)
{
	std::string tag;
	std::u16string parameter;
	for (const char16_t* c = text; c && *c;)
	{
		if (*c != u'<')
		{
			++c;
			continue;
		}
		c = ParseTag(c, tag, parameter);
		if (tag == command)
		{
			if (value)
				*value = static_cast<float>(std::atof(Narrow(parameter).c_str()));
			return true;
		}
	}
	return false;
}

void CHudCloseCaption::MsgFunc_CloseCaption(CBitBufferReader& message)
{
	// The reads must stay in this order: the CRC, a byte in tenths of a second, then the flags. A
	// byte of 35 means 3.5 seconds, and the longest duration is 25.5.
	const uint32_t crc = static_cast<uint32_t>(message.ReadLong());
	const float duration = message.ReadByte() * 0.1f;
	const int flags = message.ReadByte();
	auto at = std::lower_bound(m_TokenLookup.begin(), m_TokenLookup.end(), std::make_pair(crc, INT32_MIN));
	if (at != m_TokenLookup.end() && at->first == crc)
	{
		panex::ILocalize* localize = panex::GetLocalize();
		const char* name = localize ? localize->GetNameByIndex(at->second) : nullptr;
		if (name)
			ProcessCaption(name, duration, (flags & 2) != 0);
		else
			Warning("MsgFunc_CloseCaption to find token name for index %i\n", at->second);
		return;
	}
	// For an unknown CRC, bit 1 of the flags asks for a cc_lookup_crc command to be sent. Bit 2,
	// read above, marks a caption that comes from the player.
	if ((flags & 1) && engine)
	{
		char command[64];
		std::snprintf(command, sizeof(command), "cc_lookup_crc %u\n", crc);
		engine->ClientCmd(command);
	}
}

void CHudCloseCaption::ProcessCaption(const char* token, float duration, bool fromPlayer)
{
	if (!token)
		return;
	panex::ILocalize* localize = panex::GetLocalize();
	const char16_t* found = localize ? localize->Find(token) : nullptr;
	char16_t text[CCloseCaptionItem::kMaxText];
	if (found)
	{
		Copy16(text, CCloseCaptionItem::kMaxText, found);
		float interval = 0.0f;
		const bool noRepeat = FindTagValue(text, "norepeat", &interval);
		const int index = localize->FindIndex(token);
		if (CaptionRepeat* entry = FindRepeat(index))
		{
			// A token with an interval is held back by time, any other just within one tick. With
			// an interval of 4 last shown at 10 seconds, a call at 12 is dropped and one at 14
			// goes through. A dropped call returns before UpdateRepeat, so it does not prolong the
			// wait.
			if (entry->interval > 0.0f)
			{
				if (noRepeat && entry->lastTime + entry->interval > ClientCurTime())
					return;
			}
			else if (entry->lastTick >= Tick())
				return; // a second emission in the same tick
			UpdateRepeat(*entry);
		}
		else
			AddRepeat(index, interval);
	}
	else
	{
		if (!ReportedMissing().insert(token).second)
			return;
		char notice[512];
		// ProcessCaptionText recognises the leading "-->" as the mark of a missing caption, so the
		// two must change together.
		std::snprintf(notice, sizeof(notice), "--> Missing Caption[%s]", token);
		Copy16(text, CCloseCaptionItem::kMaxText, Widen(notice).c_str());
	}
	ProcessCaptionText(text, duration, token, fromPlayer);
}

void CHudCloseCaption::ProcessCaptionText(const char16_t* text, float duration, const char* token, bool fromPlayer)
{
	if (!IsCloseCaptionEnabled())
	{
		Reset();
		return;
	}
	if (!text)
		return;
	const char16_t* c = text;
	while (*c && IsSpace16(*c))
		++c;
	if (!*c)
		return;
	if (cc_subtitles.GetInt() && HasTag(text, "sfx"))
		return;
	bool valid = true;
	const std::u16string whole(text);
	if (whole.rfind(u"!!!", 0) == 0)
		valid = false;
	if (whole.rfind(u"-->", 0) == 0)
	{
		// Trace level 2 or more shows the notice as an item in the box, level 1 writes it to the
		// console, and 0 drops it.
		valid = false;
		if (cc_captiontrace.GetInt() < 2)
		{
			if (cc_captiontrace.GetInt() == 1)
				Msg("Missing caption for '%s'\n", token ? token : "");
			return;
		}
	}

	// A new item must not end before the one queued ahead of it. With 3 seconds of its own and 5
	// left on the last item, it gets 5 and records 2 as added time, which Paint takes off once the
	// item is at the top.
	float lifeSpan = duration + cc_linger_time.GetFloat();
	float addedTime = 0.0f;
	if (!m_Items.empty())
	{
		const float previous = m_Items.back()->m_flTimeToLive;
		if (previous > lifeSpan)
		{
			addedTime = previous - lifeSpan;
			lifeSpan = previous;
		}
	}

	float delay = 0.0f;
	std::u16string phrase;
	// Queues the phrase gathered so far with the delay in force now. The captures are by
	// reference, so each call sees the current values, and clearing the phrase lets the next one
	// start empty.
	auto addItem = [&]() {
		if (phrase.empty())
			return;
		auto item = std::make_unique<CCloseCaptionItem>(phrase.c_str(), lifeSpan, addedTime,
														 delay + cc_predisplay_time.GetFloat(), valid, fromPlayer);
		// Sound effects appear at once: this drops the general pre-display time and the phrase's
		// own delay.
		if (HasTag(item->m_text, "sfx"))
			item->m_flPreDisplayTime = 0.0f;
		float length = 0.0f;
		if (FindTagValue(item->m_text, "len", &length))
			item->m_flTimeToLive = length;
		m_Items.push_back(std::move(item));
		phrase.clear();
	};
	std::string tag;
	std::u16string parameter;
	for (const char16_t* at = text; *at;)
	{
		if (*at != u'<')
		{
			if (phrase.size() < CCloseCaptionItem::kMaxText - 1)
				phrase += *at;
			++at;
			continue;
		}
		const char16_t* after = ParseTag(at, tag, parameter);
		if (tag == "delay")
		{
			addItem();
			// Replaces the delay and does not add to it, so each one counts from the caption's
			// arrival. With 0.25 pre-display, "A<delay:1>B<delay:3>C" shows A after 0.25, B after
			// 1.25 and C after 3.25 seconds.
			delay = std::max(0.0f, static_cast<float>(std::atof(Narrow(parameter).c_str())));
		}
		else if (phrase.size() + (after - at) < CCloseCaptionItem::kMaxText - 1)
			phrase.append(at, after);
		// Other tags stay in the phrase for ComputeStreamWork to read. One that would not fit is
		// left out whole, so no half tag reaches the item's text.
		at = after;
	}
	addItem();
}

void CHudCloseCaption::OnTick()
{
	SetVisible(IsCloseCaptionEnabled());
	const float dt = g_engineGlobals ? g_engineGlobals->frametime : 0.0f;
	for (auto& item : m_Items)
	{
		// An item's life does not start until its delay has run out, so a long delay does not
		// shorten the time on screen.
		if (item->m_flPreDisplayTime > 0.0f)
			item->m_flPreDisplayTime = std::max(0.0f, item->m_flPreDisplayTime - dt);
		else
			item->m_flTimeToLive = std::max(0.0f, item->m_flTimeToLive - dt);
	}
	// Expired items go only while no live one stands before them. With 0, 3 and 0 seconds left,
	// the first is erased and the third stays, faded out but keeping its rows, so the text does
	// not jump. Items still waiting to appear do not count as live.
	bool live = false;
	for (size_t i = 0; i < m_Items.size();)
	{
		CCloseCaptionItem* item = m_Items[i].get();
		if (item->m_flPreDisplayTime > 0.0f)
		{
			++i;
			continue;
		}
		if (item->m_flTimeToLive > 0.0f)
		{
			live = true;
			++i;
			continue;
		}
		if (!live)
			m_Items.erase(m_Items.begin() + static_cast<long>(i));
		else
			++i;
	}
}

// Stores a copy of the unit, then readies the original for the next run: text and width are
// emptied, while colour and style carry on. An empty unit stores nothing but can still end a row,
// so a trailing "cr" adds no height.
void CHudCloseCaption::AddWorkUnit(CCloseCaptionItem* item, CCloseCaptionWorkUnit& unit, bool lastOfLine)
{
	if (!unit.text.empty())
	{
		auto added = std::make_unique<CCloseCaptionWorkUnit>(unit);
		added->height = m_nLineHeight;
		item->m_nTotalWidth = std::max(item->m_nTotalWidth, unit.x + unit.width);
		item->m_nTotalHeight = std::max(item->m_nTotalHeight, unit.y + m_nLineHeight);
		item->m_WorkUnits.push_back(std::move(added));
	}
	unit.text.clear();
	unit.x += unit.width;
	unit.width = 0;
	if (lastOfLine)
	{
		unit.x = 0;
		unit.y += m_nLineHeight;
	}
}

// Breaks an item's text into runs of one style on one row and measures the whole. Styles and
// colours start afresh for each item, so a tag before a "delay" has no effect on the phrase after
// it.
void CHudCloseCaption::ComputeStreamWork(int availableWidth, CCloseCaptionItem* item)
{
	item->m_WorkUnits.clear();
	item->m_nTotalWidth = item->m_nTotalHeight = 0;
	panex::ISurface* surface = panex::GetSurface();
	CCloseCaptionWorkUnit unit;
	// White is at the bottom of the stack: a bare "clr" returns to it.
	std::vector<Color> colours{Color(255, 255, 255, 255)};
	int lastSpace = -1; // index into the unit's text
	int widthThroughSpace = 0;
	auto width = [&](char16_t ch) {
		return surface ? surface->GetCharacterWidth(FontFor(unit.bold, unit.italic), ch) : 0;
	};
	std::string tag;
	std::u16string parameter;
	for (const char16_t* at = item->m_text; *at;)
	{
		if (*at == u'<')
		{
			at = ParseTag(at, tag, parameter);
			if (tag == "cr")
				AddWorkUnit(item, unit, true);
			else if (tag == "clr" || tag == "playerclr")
			{
				AddWorkUnit(item, unit, false);
				const std::string value = Narrow(parameter);
				Color colour;
				if (value.empty())
				{
					// The bottom entry is never popped, so surplus bare tags leave white in place
					// and back() stays valid.
					if (colours.size() >= 2)
						colours.pop_back();
				}
				else if (tag == "clr" ? ParseColour(value, colour)
									  : ParseColour(item->m_bFromPlayer ? value.substr(0, value.find(':'))
																		: value.substr(value.find(':') + 1),
													colour))
					colours.push_back(colour);
				unit.color = colours.back();
			}
			else if (tag == "I" || tag == "B")
			{
				AddWorkUnit(item, unit, false);
				(tag == "I" ? unit.italic : unit.bold) = !(tag == "I" ? unit.italic : unit.bold);
			}
			else
				continue;
			// The unit was just flushed, so an index into its old text would point at the wrong
			// place. Tags without a layout effect skip this through the continue above and keep
			// the break point.
			lastSpace = -1;
			continue;
		}
		const char16_t ch = *at++;
		const int w = width(ch);
		// With characters 10 wide and 80 available, "hello wo" fits exactly and the "r" of "world"
		// does not. The row is cut at the space, "hello" is stored, and "wo" with a width of 20
		// starts the next row before "r" joins it. A run without a space is cut right here.
		if (unit.x + unit.width + w > availableWidth)
		{
			if (lastSpace >= 0)
			{
				std::u16string taken = unit.text.substr(static_cast<size_t>(lastSpace) + 1);
				unit.text.resize(static_cast<size_t>(lastSpace));
				unit.width = widthThroughSpace;
				AddWorkUnit(item, unit, true);
				unit.text = taken;
				for (char16_t t : taken)
					unit.width += width(t);
			}
			else
				AddWorkUnit(item, unit, true);
			lastSpace = -1;
		}
		unit.text += ch;
		unit.width += w;
		if (IsSpace16(ch))
		{
			lastSpace = static_cast<int>(unit.text.size()) - 1;
			widthThroughSpace = unit.width;
		}
	}
	AddWorkUnit(item, unit, true);
	item->m_bSizeComputed = true;
}

void CHudCloseCaption::DrawItem(CCloseCaptionItem* item, int left, int top, float alpha)
{
	panex::ISurface* surface = panex::GetSurface();
	if (!surface)
		return;
	for (const auto& unit : item->m_WorkUnits)
	{
		const int x = left + unit->x + 3;
		const int y = top + unit->y;
		Color colour = unit->color;
		if (item->m_bValid)
			colour = Color(colour.r(), colour.g(), colour.b(), static_cast<int>(colour.a() * alpha));
		else
		{
			// Invalid captions ignore their own colours and get white text on a filled box, so
			// they stand out.
			surface->SetDrawColor(Color(100, 100, 40, static_cast<int>(255 * alpha)));
			surface->FillRect(x, y, x + unit->width + 2, y + unit->height);
			colour = Color(255, 255, 255, static_cast<int>(255 * alpha));
		}
		surface->SetTextFont(FontFor(unit->bold, unit->italic));
		surface->SetTextColor(colour);
		surface->SetTextPos(x, y);
		surface->PrintText(unit->text.c_str(), static_cast<int>(unit->text.size()));
	}
}

void CHudCloseCaption::Paint()
{
	int w, h;
	GetSize(w, h);
	const float now = ClientCurTime();
	const int inset = 12;

	std::vector<CCloseCaptionItem*> visible;
	std::vector<int> heights;
	int total = 0;
	for (auto& item : m_Items)
	{
		if (item->m_flPreDisplayTime > 0.0f)
			continue;
		// Layout happens once per item, on its first paint after the delay, using the panel's
		// width at that moment.
		if (!item->m_bSizeComputed)
			ComputeStreamWork(w - 2 * inset, item.get());
		visible.push_back(item.get());
		heights.push_back(item->m_nTotalHeight);
		total += item->m_nTotalHeight;
		// Too much to show: the oldest shown items end now.
		while (total > h - 2 * inset && !visible.empty())
		{
			// Ends the item here but leaves the erasing to OnTick, since m_Items is being
			// iterated. In a panel 100 high there is room for 76, so two items of 40 drop the
			// older one.
			visible.front()->m_flTimeToLive = 0.0f;
			total -= heights.front();
			visible.erase(visible.begin());
			heights.erase(heights.begin());
		}
	}

	const float desiredAlpha = visible.empty() ? 0.0f : 1.0f;
	// The box keeps the height of at least one row, so it fades away without first collapsing.
	total = std::max(total, m_nLineHeight);
	if (total != m_nGoalHeight)
	{
		m_nGoalHeight = total;
		m_flGoalHeightStartTime = now;
		m_flGoalHeightFinishTime = now + m_flGrowTime;
	}
	if (desiredAlpha != m_flGoalAlpha)
	{
		m_flGoalAlpha = desiredAlpha;
		m_flGoalHeightStartTime = now;
		m_flGoalHeightFinishTime = now + m_flGrowTime;
	}
	// With nothing to show and the fade finished, no box is drawn. Until then the empty box is
	// still painted on its way out.
	if (visible.empty() && m_nCurrentHeight == m_nGoalHeight && m_flCurrentAlpha == m_flGoalAlpha)
	{
		m_flGoalHeightStartTime = m_flGoalHeightFinishTime = 0.0f;
		return;
	}
	bool shrinking = false;
	if (m_flGoalHeightFinishTime != 0.0f && m_flGoalHeightStartTime != 0.0f &&
		m_flGoalHeightFinishTime > m_flGoalHeightStartTime)
	{
		const int togo = m_nGoalHeight - m_nCurrentHeight;
		shrinking = togo < 0;
		const float frac = std::clamp((now - m_flGoalHeightStartTime) /
										  (m_flGoalHeightFinishTime - m_flGoalHeightStartTime),
									  0.0f, 1.0f);
		// Covers a fraction of what is left, not of the whole way: halfway through, a box at 20
		// heading for 40 goes to 30. The cast drops partial pixels, but at fraction 1 the whole
		// rest is added, so the goal is met exactly.
		m_nCurrentHeight += static_cast<int>(frac * togo);
		m_flCurrentAlpha = std::clamp(m_flCurrentAlpha + frac * (m_flGoalAlpha - m_flCurrentAlpha), 0.0f, 1.0f);
	}
	else
	{
		m_nCurrentHeight = m_nGoalHeight;
		m_flCurrentAlpha = m_flGoalAlpha;
	}

	Color background = GetBgColor();
	background = Color(background.r(), background.g(), background.b(), static_cast<int>(m_flBackgroundAlpha));
	DrawBox(0, h - m_nCurrentHeight - 2 * inset, w, m_nCurrentHeight + 2 * inset, background, m_flCurrentAlpha);

	if (visible.empty())
		return;
	// While growing, the text follows the moving top edge of the box. While shrinking, it sits at
	// its final place at once and the box closes down to it.
	int top = h - inset - (shrinking ? total : m_nCurrentHeight);
	const int left = inset;
	for (size_t i = 0; i < visible.size(); ++i)
	{
		CCloseCaptionItem* item = visible[i];
		// At the top of the stack the item no longer has to outlast an older one, so the time it
		// was lent comes off. Zeroing the field makes this happen once.
		if (i == 0 && item->m_flAddedTime > 0.0f)
		{
			item->m_flTimeToLive = std::max(0.0f, item->m_flTimeToLive - item->m_flAddedTime);
			item->m_flAddedTime = 0.0f;
		}
		DrawItem(item, left, top, item->GetAlpha(m_flItemHiddenTime, m_flItemFadeInTime, m_flItemFadeOutTime));
		top += item->m_nTotalHeight;
		if (top >= h)
			break;
	}
}

// ---- sentences ----

void ProcessSentenceCaption(const char* tokenStream)
{
	CHudCloseCaption* caption = GetCloseCaption();
	if (!caption || !tokenStream)
		return;
	std::vector<std::string> words;
	for (const char* c = tokenStream; *c;)
	{
		while (*c && std::isspace(static_cast<unsigned char>(*c)))
			++c;
		const char* start = c;
		while (*c && !std::isspace(static_cast<unsigned char>(*c)))
			++c;
		if (c > start)
			words.emplace_back(start, c);
	}
	if (words.empty())
		return;
	// Sentences keep their repeat entries apart from the dictionary's tokens.
	const int sentence = engine ? engine->SentenceIndexFromName(words[0].c_str()) : -1;
	if (sentence >= 0)
	{
		// Sentence 0 maps to -2 and sentence 3 to -5, so each sentence has its own negative key in
		// the shared repeat list.
		const int key = -2 - sentence;
		if (CHudCloseCaption::CaptionRepeat* entry = caption->FindRepeat(key))
		{
			if (entry->lastTime + entry->interval > ClientCurTime())
				return;
			caption->UpdateRepeat(*entry);
		}
		else
			caption->AddRepeat(key, std::clamp(cc_sentencecaptionnorepeat.GetFloat(), 0.1f, 60.0f));
	}
	panex::ILocalize* localize = panex::GetLocalize();
	std::u16string text;
	for (size_t i = 1; i < words.size(); ++i)
	{
		if (!text.empty())
			text += u' ';
		const char16_t* found = localize ? localize->Find(words[i].c_str()) : nullptr;
		// A word without a caption shows as itself behind "!!!". ProcessCaptionText tests just the
		// start of the text, so the whole caption counts as invalid only when the first word is
		// the missing one.
		text += found ? std::u16string(found) : u"!!!" + Widen(words[i].c_str());
	}
	if (text.size() > CCloseCaptionItem::kMaxText - 1)
		text.resize(CCloseCaptionItem::kMaxText - 1);
	// Allows 0.75 seconds per word plus one word more: a sentence name and three words last 3
	// seconds, before the linger time is added.
	caption->ProcessCaptionText(text.c_str(), (static_cast<float>(words.size() - 1) + 1.0f) * 0.75f,
								words[0].c_str(), false);
}

// Label: text and images aligned in the panel, hotkeys, the associate control,
// dialog variables, settings and scheme.
#include "client/panex/label.h"

#include <strings.h>

#include <algorithm>
#include <cctype>
#include <cstdio>
#include <cstring>
#include <cwctype>

#include "brodel1/keyvalues/keyvalues.h"
#include "client/panex/image.h"
#include "client/panex/saturate.h"
#include "client/panex/toolkit.h"
#include "platform/engine/panex/iinput.h"
#include "platform/engine/panex/ilocalize.h"
#include "platform/engine/panex/ipanel.h"
#include "platform/engine/panex/ipanex.h"
#include "platform/engine/panex/ischeme.h"
#include "platform/engine/panex/isurface.h"

namespace panex
{
namespace
{
// Indexed by the alignment's number, row by row from the top left. ComputeAlignment splits the
// same number into column and row, so the order here, the Alignment values and that arithmetic
// have to change together.
const char* const kAlignmentNames[] = {"north-west", "north",      "north-east", "west",      "center",
									   "east",       "south-west", "south",      "south-east"};
constexpr int kAlignmentCount = 9;
// The prefix under which placeholders are registered as tokens.
constexpr char kVariablePrefix[] = "#var_";
} // namespace

void Label::DeclareMessages(PanelMessageMapBuilder<Label>& map)
{
	// The names under which other panels reach these handlers by message; a renamed handler must
	// keep its string.
	map.Add<&Label::OnSetText>("SetText");
	map.Add<&Label::OnHotkeyPressed>("Hotkey");
	map.Add<&Label::OnDialogVariablesChanged>("DialogVariables");
}

// Ignores case, so "SOUTH-EAST" gives 8. A null or unknown name gives -1, which ApplySettings
// takes as "leave the alignment alone".
int Label::AlignmentFromName(const char* name)
{
	for (int i = 0; name && i < kAlignmentCount; ++i)
		if (strcasecmp(name, kAlignmentNames[i]) == 0)
			return i;
	return -1;
}

const char* Label::AlignmentName(int alignment)
{
	return alignment >= 0 && alignment < kAlignmentCount ? kAlignmentNames[alignment] : "west";
}

Label::Label(Panel* parent, const char* panelName, const char* text) : Panel(parent, panelName)
{
	RegisterPanelClass<Label>();
	// Init must come before SetText, which writes straight to m_pTextImage. The text image then
	// goes into the empty row and takes index 0.
	Init(new TextImage(text));
	SetText(text);
	m_nTextImageIndex = AddImage(m_pTextImage, 0);
}

Label::Label(Panel* parent, const char* panelName, const char16_t* text) : Panel(parent, panelName)
{
	RegisterPanelClass<Label>();
	Init(new TextImage(text));
	m_pTextImage->SetText(text);
	// Wide text is taken literally: unlike the narrow SetText, a leading '#' causes no token
	// lookup for the hotkey.
	SetHotkey(CalculateHotkey(text));
	InvalidateLayout();
	Repaint();
	m_nTextImageIndex = AddImage(m_pTextImage, 0);
}

void Label::Init(TextImage* textImage)
{
	m_bFixedTextImageSize = false;
	m_nContentAlignment = a_west;
	m_pTextImage = textImage;
	m_nTextInsetX = m_nTextInsetY = 0;
	// -1 means that the text image has no place in the row. The constructors replace it with the
	// index AddImage returns.
	m_nTextImageIndex = -1;
	m_nTextColorState = 0;
	m_hAssociate = kInvalidHPanel;
	m_chHotkey = 0;
	m_bWrap = false;
	m_pTextImage->SetColor(Color(0, 0, 0, 0));
}

// The text image is the only one deleted here. Other images in the row stay with whoever added
// them.
Label::~Label() { delete m_pTextImage; }

// ---- text and hotkey

void Label::SetText(const char* text)
{
	if (!text)
		text = "";
	m_pTextImage->SetText(text);
	if (text[0] == '#')
	{
		// The hotkey is the localised text's; an unknown token has none.
		const char16_t* localised = GetLocalize()->Find(text);
		SetHotkey(localised ? CalculateHotkey(localised) : 0);
	}
	else
		SetHotkey(CalculateHotkey(text));
	InvalidateLayout();
	Repaint();
}

void Label::SetText(const char16_t* text)
{
	m_pTextImage->SetText(text);
	SetHotkey(CalculateHotkey(text));
	InvalidateLayout();
	Repaint();
}

void Label::GetText(char16_t* buffer, int bufferBytes) { m_pTextImage->GetText(buffer, bufferBytes); }
void Label::GetText(char* buffer, int bufferBytes) { m_pTextImage->GetText(buffer, bufferBytes); }

// The hotkey is the first letter or digit that follows a single '&', in lower case. "&&" stands
// for a plain ampersand and is skipped as a pair, so "Save && &Exit" gives 'e'. An '&' before a
// space or punctuation is passed over and the search goes on. Null, empty or unmarked text and a
// final '&' give 0.
char16_t Label::CalculateHotkey(const char16_t* text)
{
	for (const char16_t* p = text; p && *p; ++p)
	{
		if (*p != u'&')
			continue;
		if (p[1] == u'&')
		{
			++p;
			continue;
		}
		if (!p[1])
			return 0;
		if (std::iswalnum(static_cast<wint_t>(p[1])))
			return static_cast<char16_t>(std::towlower(static_cast<wint_t>(p[1])));
	}
	return 0;
}

char16_t Label::CalculateHotkey(const char* text)
{
	for (const char* p = text; p && *p; ++p)
	{
		if (*p != '&')
			continue;
		if (p[1] == '&')
		{
			++p;
			continue;
		}
		if (!p[1])
			return 0;
		// Through unsigned char, because isalnum and tolower are undefined for negative values,
		// which a plain char above 127 may have.
		const unsigned char c = static_cast<unsigned char>(p[1]);
		if (std::isalnum(c))
			return static_cast<char16_t>(std::tolower(c));
	}
	return 0;
}

Panel* Label::HasHotkey(char16_t key)
{
	// CalculateHotkey stores lower case, so the key is lowered before comparing. The check on
	// m_chHotkey keeps a label without a hotkey from answering to key 0.
	if (std::iswalnum(static_cast<wint_t>(key)))
		key = static_cast<char16_t>(std::towlower(static_cast<wint_t>(key)));
	return m_chHotkey && key == m_chHotkey ? this : nullptr;
}

void Label::OnSetText(KeyValues* params)
{
	// Accepts narrow and wide strings; a message without "text", or with a value of another type,
	// leaves the label as it was.
	KeyValues* text = params->FindKey("text");
	if (!text)
		return;
	if (text->GetDataType() == KeyValues::TYPE_STRING)
		SetText(text->GetString());
	else if (text->GetDataType() == KeyValues::TYPE_WIDE_STRING)
		SetText(text->GetWString());
}

bool Label::RequestInfo(KeyValues* outputData)
{
	if (strcasecmp(outputData->GetNameString(), "GetText") == 0)
	{
		char16_t text[128];
		// The size is in bytes, not characters: 128 characters of two bytes make 256, so 255 stays
		// inside the array and longer text is cut.
		m_pTextImage->GetText(text, 255);
		outputData->SetWString("text", text);
		return true;
	}
	return Panel::RequestInfo(outputData);
}

void Label::OnDialogVariablesChanged(KeyValues* variables)
{
	// Only text that came from a token can be rebuilt with new variables. Literal text has no
	// token and is left alone.
	const int token = m_pTextImage->GetUnlocalizedTextSymbol();
	if (token == kInvalidLocalizeStringIndex)
		return;
	char16_t text[1024];
	// The size passed is in bytes. The result goes through the wide SetText, which also renews the
	// hotkey and the layout.
	GetLocalize()->ConstructString(text, sizeof(text), token, variables);
	SetText(text);
}

// ---- colours and font

void Label::SetFgColor(Color color)
{
	// The text image holds a colour of its own, so a new colour goes to both the panel and the
	// image.
	if (GetFgColor() == color)
		return;
	Panel::SetFgColor(color);
	m_pTextImage->SetColor(color);
	Repaint();
}

void Label::SetTextColorState(int state)
{
	if (state == m_nTextColorState)
		return;
	// Only the state is stored here: 1 is dull, 2 is bright, anything else normal.
	// ApplySchemeSettings turns it into a colour.
	m_nTextColorState = state;
	InvalidateLayout();
}

void Label::SetFont(HFont font)
{
	m_pTextImage->SetFont(font);
	Repaint();
}

HFont Label::GetFont() { return m_pTextImage->GetFont(); }

void Label::SetFontByName(const char* fontName)
{
	ISchemeData* scheme = GetSchemeManager()->GetSchemeData(GetScheme());
	if (!scheme)
		return;
	HFont font = scheme->GetFont(fontName, IsProportional());
	// A name the scheme does not know would leave the text undrawn.
	SetFont(font != kInvalidFont ? font : scheme->GetFont("Default", IsProportional()));
}

void Label::SetWrap(bool state)
{
	m_bWrap = state;
	m_pTextImage->SetWrap(state);
	InvalidateLayout();
}

// ---- images and layout

int Label::AddImage(IImage* image, int preOffset)
{
	// The two -1 values mean no fixed x and no width limit; Paint follows them only from 0 up. The
	// returned index stays valid until ClearImages, since entries are emptied but not taken out
	// one by one.
	m_Images.AddToTail(ImageEntry{image, static_cast<int16_t>(preOffset), -1, -1});
	InvalidateLayout();
	return m_Images.Count() - 1;
}

void Label::EnsureImageCapacity(int index)
{
	// Fills with null entries until the index exists: one image and index 3 give nulls at 1 to 3.
	// A negative index adds nothing.
	while (m_Images.Count() <= index)
		m_Images.AddToTail(ImageEntry{nullptr, 0, -1, -1});
}

void Label::SetImageAtIndex(int index, IImage* image, int preOffset)
{
	if (index < 0)
		return;
	EnsureImageCapacity(index);
	ImageEntry& entry = m_Images[index];
	if (entry.m_pImage != image || entry.m_nOffset != preOffset)
	{
		entry.m_pImage = image;
		entry.m_nOffset = static_cast<int16_t>(preOffset);
		InvalidateLayout();
	}
}

void Label::SetImagePreOffset(int index, int preOffset)
{
	if (index < 0 || index >= m_Images.Count() || m_Images[index].m_nOffset == preOffset)
		return;
	m_Images[index].m_nOffset = static_cast<int16_t>(preOffset);
	InvalidateLayout();
}

IImage* Label::GetImageAtIndex(int index)
{
	return index >= 0 && index < m_Images.Count() ? m_Images[index].m_pImage : nullptr;
}

void Label::ClearImages()
{
	// Forgets the images without deleting them. The text image drops out of the row too but still
	// belongs to the label; SetTextImageIndex can put it back.
	m_Images.RemoveAll();
	m_nTextImageIndex = -1;
}

void Label::SetImageBounds(int index, int x, int width)
{
	if (index < 0 || index >= m_Images.Count())
		return;
	m_Images[index].m_nXPos = static_cast<int16_t>(x);
	m_Images[index].m_nWidth = static_cast<int16_t>(width);
}

void Label::SetTextImageIndex(int index)
{
	if (index == m_nTextImageIndex)
		return;
	// The slot has to exist before it is written. The old slot is set to null, not removed, so the
	// other images keep their indices. A negative index takes the text out of the row.
	EnsureImageCapacity(index);
	if (m_nTextImageIndex >= 0)
		m_Images[m_nTextImageIndex].m_pImage = nullptr;
	if (index >= 0)
		m_Images[index].m_pImage = m_pTextImage;
	m_nTextImageIndex = index;
}

void Label::SetContentAlignment(Alignment alignment)
{
	m_nContentAlignment = alignment;
	Repaint();
}

void Label::SetTextInset(int xInset, int yInset)
{
	m_nTextInsetX = xInset;
	m_nTextInsetY = yInset;
	// The text may draw only in what the inset leaves: 100 wide with an inset of 6 gives 94.
	// Negating as long long keeps the smallest int from overflowing.
	m_pTextImage->SetDrawWidth(SatAdd(GetWide(), -static_cast<long long>(xInset)));
}

void Label::SetSize(int wide, int tall)
{
	// The text image first gets the label's full size; PerformLayout later cuts it down to its
	// content or to the room beside other images.
	m_pTextImage->SetSize(wide, tall);
	Panel::SetSize(wide, tall);
}

void Label::SetBounds(int x, int y, int wide, int tall)
{
	m_pTextImage->SetSize(wide, tall);
	Panel::SetPos(x, y);
	Panel::SetSize(wide, tall);
}

void Label::SizeToContents()
{
	// A text image of fixed size sets its own measure, so the label is not fitted to it.
	if (m_bFixedTextImageSize)
		return;
	int wide, tall;
	GetContentSize(wide, tall);
	SetSize(wide, tall);
}

void Label::ComputeAlignment(int& x0, int& y0, int& x1, int& y1)
{
	int wide, tall;
	GetPaintSize(wide, tall);
	// The remainder by 3 is the column and the quotient the row: south, 7, gives 1 and 2, so
	// centred and at the bottom. A value outside the nine is placed at the top left.
	const bool known = m_nContentAlignment >= 0 && m_nContentAlignment < kAlignmentCount;
	int horizontal = known ? m_nContentAlignment % 3 : 0;
	const int vertical = known ? m_nContentAlignment / 3 : 0;
	long long total = 0;
	int tallest = 0;
	for (int i = 0; i < m_Images.Count(); ++i)
	{
		IImage* image = m_Images[i].m_pImage;
		if (!image)
			continue;
		int w, h;
		image->GetSize(w, h);
		// A row wider than the label starts at its left edge.
		if (w > wide)
			horizontal = 0;
		tallest = std::max(tallest, h);
		// Summed in 64 bits so that huge images cannot overflow. In a label 100 wide, images of 20
		// and 30, each with an offset of 4, total 58; centred, the row runs from 21 to 79.
		total += static_cast<long long>(w) + m_Images[i].m_nOffset;
	}
	x0 = Saturate(horizontal == 1 ? (wide - total) / 2 : horizontal == 2 ? wide - total : 0);
	y0 = Saturate(vertical == 1   ? (static_cast<long long>(tall) - tallest) / 2
				  : vertical == 2 ? static_cast<long long>(tall) - tallest
								  : 0);
	x1 = SatAdd(x0, total);
	y1 = SatAdd(y0, tallest);
}

void Label::GetContentSize(int& wide, int& tall)
{
	// Text cannot be measured without a font, and a label may be asked for its size before its
	// scheme has been applied.
	if (GetFont() == kInvalidFont)
		if (ISchemeData* scheme = GetSchemeManager()->GetSchemeData(GetScheme()))
			SetFont(scheme->GetFont("Default", IsProportional()));
	int x0, y0, x1, y1;
	ComputeAlignment(x0, y0, x1, y1);
	long long width = static_cast<long long>(m_nTextInsetX) + x1 - x0;
	int textWide, textTall, contentWide, contentTall;
	m_pTextImage->GetSize(textWide, textTall);
	m_pTextImage->GetContentSize(contentWide, contentTall);
	// The row was measured with the text image's present size. This swaps in the width its content
	// needs: text now 50 wide that needs 80 adds 30.
	width += static_cast<long long>(contentWide) - textWide;
	for (int i = 0; i < m_Images.Count(); ++i)
		width += m_Images[i].m_nOffset;
	wide = Saturate(width);
	tall = Saturate(std::max(static_cast<long long>(m_nTextInsetY) + y1 - y0, static_cast<long long>(contentTall)));
}

void Label::PerformLayout()
{
	int wide, tall;
	GetSize(wide, tall);
	// The width left for content after the text inset. SatAdd stops at the int limits instead of
	// wrapping round.
	const int available = SatAdd(wide, -static_cast<long long>(m_nTextInsetX));
	if (m_bFixedTextImageSize)
		return;
	// The usual case, text alone. Wrapped text takes the whole width so that its lines break at
	// the label's edge; other text takes its content width, cut to what is available.
	if (m_Images.Count() == 1 && m_nTextImageIndex == 0)
	{
		int contentWide, contentTall;
		m_pTextImage->GetContentSize(contentWide, contentTall);
		m_pTextImage->SetSize(m_bWrap ? available : std::min(available, contentWide), contentTall);
		return;
	}
	if (m_nTextImageIndex < 0)
		return;
	// With other images in the row, the text gets the width they leave: 200 available beside an
	// icon of 16 gives 184. If they need more than there is, the text keeps its size.
	long long others = 0;
	for (int i = 0; i < m_Images.Count(); ++i)
	{
		if (i == m_nTextImageIndex || !m_Images[i].m_pImage)
			continue;
		int w, h;
		m_Images[i].m_pImage->GetSize(w, h);
		others += w;
	}
	if (available - others < 0)
		return;
	int textWide, textTall;
	m_pTextImage->GetSize(textWide, textTall);
	m_pTextImage->SetSize(Saturate(available - others), textTall);
}

void Label::ApplySchemeSettings(ISchemeData* scheme)
{
	Panel::ApplySchemeSettings(scheme);
	if (!m_pszFontName.empty())
		SetFont(scheme->GetFont(m_pszFontName.c_str(), IsProportional()));
	// Also catches a named font that came back invalid. The font has to be settled before the text
	// is measured below.
	if (GetFont() == kInvalidFont)
		SetFont(scheme->GetFont("Default", IsProportional()));

	int wide, tall;
	if (m_bWrap)
	{
		// Wrapping depends on the width, so it is set before the line breaks are worked out. The
		// content size read afterwards then includes the wrapped lines' height.
		if (!m_bFixedTextImageSize)
			m_pTextImage->SetSize(SatAdd(GetWide(), -static_cast<long long>(m_nTextInsetX)), GetTall());
		m_pTextImage->RecalculateNewLinePositions();
	}
	else
	{
		m_pTextImage->GetContentSize(wide, tall);
		if (!m_bFixedTextImageSize)
			m_pTextImage->SetSize(wide, tall);
	}
	m_pTextImage->GetContentSize(wide, tall);
	if (!m_bFixedTextImageSize)
		m_pTextImage->SetSize(wide, tall);

	// Owners that show other images add them again after this.
	for (int i = 0; i < m_Images.Count(); ++i)
		if (i != m_nTextImageIndex)
			m_Images[i].m_pImage = nullptr;

	m_DisabledFgColor1 = GetSchemeColor("Label.DisabledFgColor1", scheme);
	m_DisabledFgColor2 = GetSchemeColor("Label.DisabledFgColor2", scheme);
	SetBgColor(GetSchemeColor("Label.BgColor", scheme));
	// The colour state set by SetTextColorState takes effect here. SetFgColor then hands the
	// chosen colour to the text image as well.
	const char* textColor = m_nTextColorState == 1   ? "Label.TextDullColor"
							: m_nTextColorState == 2 ? "Label.TextBrightColor"
													 : "Label.TextColor";
	SetFgColor(GetSchemeColor(textColor, scheme));
	m_SelectedTextColor = GetSchemeColor("Label.SelectedTextColor", scheme);
}

// ---- settings

void Label::ApplySettings(KeyValues* inResourceData)
{
	Panel::ApplySettings(inResourceData);
	// A layout without "labelText" keeps the present text.
	if (inResourceData->FindKey("labelText"))
	{
		const char* text = inResourceData->GetString("labelText");
		const size_t length = strlen(text);
		// Text such as "%score%" is a dialog variable. It is registered under "var_%score%" and
		// set as the token "#var_%score%", which gives it the token OnDialogVariablesChanged needs
		// to rebuild it.
		if (length > 0 && text[0] == '%' && text[length - 1] == '%')
		{
			// A placeholder shows as itself until the dialog's variables rebuild it.
			char token[256];
			snprintf(token, sizeof(token), "#var_%s", text);
			char16_t placeholder[256];
			GetLocalize()->ConvertNarrowToWide(text, placeholder, sizeof(placeholder));
			// AddString takes the name without its '#', hence the + 1.
			GetLocalize()->AddString(token + 1, placeholder, "");
			SetText(token);
		}
		else
			SetText(text);
	}
	const int alignment = AlignmentFromName(inResourceData->GetString("textAlignment", ""));
	if (alignment >= 0)
		SetContentAlignment(static_cast<Alignment>(alignment));
	// Only the name is kept here, as the sibling may not have been created yet; Paint looks it up.
	const char* associate = inResourceData->GetString("associate", "");
	if (*associate)
		m_pszAssociateName = associate;
	// Dull wins when both keys are 1. With neither, the state goes back to normal, so a reload can
	// undo an earlier setting.
	if (inResourceData->GetInt("dulltext", 0) == 1)
		SetTextColorState(1);
	else if (inResourceData->GetInt("brighttext", 0) == 1)
		SetTextColorState(2);
	else
		SetTextColorState(0);
	const char* font = inResourceData->GetString("font", "");
	if (*font)
	{
		m_pszFontName = font;
		SetFontByName(font);
	}
	else if (!m_pszFontName.empty())
	{
		// A font named by an earlier layout is dropped when the new one names none. A label that
		// never had a named font keeps the one it has.
		m_pszFontName.clear();
		SetFontByName("Default");
	}
	SetWrap(inResourceData->GetInt("wrap", 0) > 0);
	InvalidateLayout(true, false);
}

void Label::GetSettings(KeyValues* outResourceData)
{
	Panel::GetSettings(outResourceData);
	char text[256];
	m_pTextImage->GetUnlocalizedText(text, 255);
	const size_t prefix = sizeof(kVariablePrefix) - 1;
	// Takes the prefix added by ApplySettings off again, so "#var_%score%" is saved as "%score%"
	// and reads back as the same placeholder.
	outResourceData->SetString("labelText", strncasecmp(text, kVariablePrefix, prefix) == 0 ? text + prefix : text);
	outResourceData->SetString("textAlignment", AlignmentName(m_nContentAlignment));
	// An associate that was never looked up is written by the name it was given.
	if (Panel* associate = GetAssociatedControl())
		outResourceData->SetString("associate", associate->GetName());
	else if (!m_pszAssociateName.empty())
		outResourceData->SetString("associate", m_pszAssociateName.c_str());
	outResourceData->SetInt("dulltext", m_nTextColorState == 1 ? 1 : 0);
	outResourceData->SetInt("brighttext", m_nTextColorState == 2 ? 1 : 0);
	if (!m_pszFontName.empty())
		outResourceData->SetString("font", m_pszFontName.c_str());
	outResourceData->SetInt("wrap", m_bWrap ? 1 : 0);
}

const char* Label::GetDescription()
{
	// One static buffer serves all labels: the text is valid until the next call, and a caller
	// that keeps it must copy it.
	static char description[1024];
	snprintf(description, sizeof(description),
			 "%s, string labelText, string associate, alignment textAlignment, int wrap, int dulltext, int "
			 "brighttext, string font",
			 Panel::GetDescription());
	return description;
}

// ---- the associate

void Label::SetAssociatedControl(Panel* control)
{
	// Stores a handle, not a pointer; GetAssociatedControl turns it back into a panel at each use
	// and may find none. The label itself is refused, because OnRequestFocus would pass the focus
	// straight back to it.
	m_hAssociate = control && control != this ? GetCore()->PanelToHPanel(control->GetPanelHandle()) : kInvalidHPanel;
}

Panel* Label::GetAssociatedControl()
{
	if (m_hAssociate == kInvalidHPanel)
		return nullptr;
	PanelHandle handle = GetCore()->HPanelToPanel(m_hAssociate);
	return handle ? GetPanelInterface()->GetPanel(handle, GetControlsModuleName()) : nullptr;
}

void Label::FocusAssociate()
{
	Panel* associate = GetAssociatedControl();
	// In build mode controls are being edited, so clicks and hotkeys must not move the focus.
	if (associate && !IsBuildModeActive())
		associate->RequestFocus(0);
}

void Label::OnHotkeyPressed() { FocusAssociate(); }

void Label::OnMousePressed(MouseCode code) { FocusAssociate(); }

void Label::OnRequestFocus(PanelHandle subFocus, PanelHandle defaultPanel)
{
	// Redirects only requests for the label itself. Requests from its children, and those made in
	// build mode or without an associate, take the usual path.
	if (subFocus == GetPanelHandle() && GetAssociatedControl() && !IsBuildModeActive())
	{
		FocusAssociate();
		return;
	}
	Panel::OnRequestFocus(subFocus, defaultPanel);
}

// ---- painting

void Label::DrawDashedLine(int x0, int y0, int x1, int y1, int dashLength, int gapLength)
{
	ISurface* surface = GetSurface();
	// At least 1: a step of zero would divide by zero in firstDash and never end the loops below.
	const long long step = std::max(static_cast<long long>(dashLength) + gapLength, 1LL);
	// Only the dashes inside the panel's visible part are drawn: a panel may be
	// far larger than the screen.
	int clipX0, clipY0, clipX1, clipY1, screenX = 0, screenY = 0;
	GetClipRect(clipX0, clipY0, clipX1, clipY1);
	// Converts the panel's origin, so that subtracting it from the clip rectangle gives the
	// visible part in local coordinates.
	LocalToScreen(screenX, screenY);
	// Jumps by whole steps to the last dash that starts at or before the visible edge, which keeps
	// the pattern in place: from 0 with step 4 and visible edge 10 it starts at 8.
	auto firstDash = [step](long long from, long long visible)
	{ return from >= visible ? from : from + (visible - from) / step * step; };
	// The longer side gives the direction of the dashes; a square is drawn downwards. The last
	// dash is cut at the line's end.
	if (static_cast<long long>(x1) - x0 > static_cast<long long>(y1) - y0)
	{
		const long long end = std::min(static_cast<long long>(x1), static_cast<long long>(clipX1) - screenX);
		for (long long x = firstDash(x0, static_cast<long long>(clipX0) - screenX); x < end; x += step)
			surface->FillRect(static_cast<int>(x), y0, Saturate(std::min(x + dashLength, static_cast<long long>(x1))),
							  y1);
	}
	else
	{
		const long long end = std::min(static_cast<long long>(y1), static_cast<long long>(clipY1) - screenY);
		for (long long y = firstDash(y0, static_cast<long long>(clipY0) - screenY); y < end; y += step)
			surface->FillRect(x0, static_cast<int>(y), x1,
							  Saturate(std::min(y + dashLength, static_cast<long long>(y1))));
	}
}

void Label::Paint()
{
	int x0, y0, x1, y1;
	ComputeAlignment(x0, y0, x1, y1);
	if (!m_pszAssociateName.empty())
	{
		// Looked up at the first paint, when the siblings have had time to be created. The name is
		// cleared whatever the result, so the search is not repeated at each paint.
		SetAssociatedControl(FindSiblingByName(m_pszAssociateName.c_str()));
		m_pszAssociateName.clear();
	}
	Panel* associate = GetAssociatedControl();
	const int y = SatAdd(y0, m_nTextInsetY);
	int x = x0;
	for (int i = 0; i < m_Images.Count(); ++i)
	{
		const ImageEntry& entry = m_Images[i];
		IImage* image = entry.m_pImage;
		if (!image)
			continue;
		x = SatAdd(x, entry.m_nOffset);
		if (i == m_nTextImageIndex)
			x = SatAdd(x, m_nTextInsetX);
		// A fixed position replaces the running x, offset and inset included, and the images after
		// it continue from there.
		if (entry.m_nXPos >= 0)
			x = entry.m_nXPos;
		int wide, tall;
		image->GetSize(wide, tall);
		// Rows centred vertically centre each image that is less tall than the row.
		int imageY = y;
		// In a row 20 high, an image 12 high moves down by 4. Top and bottom rows keep their
		// images at the row's upper edge.
		const long long row = static_cast<long long>(y1) - y0;
		if (m_nContentAlignment >= a_west && m_nContentAlignment <= a_east && tall < row)
			imageY = SatAdd(y, (row - tall) / 2);
		image->SetPos(x, imageY);
		// The limit only narrows an image; one that is already smaller keeps its width.
		if (entry.m_nWidth >= 0 && wide > entry.m_nWidth)
			image->SetSize(entry.m_nWidth, tall);

		if (i != m_nTextImageIndex)
			image->Paint();
		else if (IsEnabled())
		{
			PanelHandle focus = GetInput()->GetFocus();
			// The text is highlighted while the associate, or a panel inside it, has the focus.
			const bool associateFocused = associate && focus &&
										  (focus == associate->GetPanelHandle() ||
										   GetPanelInterface()->HasParent(focus, associate->GetPanelHandle()));
			m_pTextImage->SetColor(associateFocused ? m_SelectedTextColor : GetFgColor());
			m_pTextImage->Paint();
		}
		else
		{
			// Disabled text: an etched copy one pixel down and right, then the text.
			m_pTextImage->SetPos(SatAdd(x, 1), SatAdd(imageY, 1));
			m_pTextImage->SetColor(m_DisabledFgColor1);
			m_pTextImage->Paint();
			// Flushed between the two passes so that the offset copy is drawn before the position
			// and colour change, and ends up under the text.
			GetSurface()->DrawFlushText();
			m_pTextImage->SetPos(x, imageY);
			m_pTextImage->SetColor(m_DisabledFgColor2);
			m_pTextImage->Paint();
		}
		// Measured again because the width limit may have narrowed the image; the next one starts
		// at its actual right edge.
		image->GetSize(wide, tall);
		x = SatAdd(x, wide);
	}
}
} // namespace panex

/*
 * Keeps an address beside a label's text and passes it to the shell on a left press. Constructors
 * and the "URLText" setting both store it through SetURL, which owns the buffer. A setting that
 * starts with # is looked up as a localisation token and narrowed first, so GetSettings later
 * writes the resolved address and not the token.
 */
#include "client/panex/urllabel.h"

#include <cstdio>
#include <cstring>

#include "brodel1/keyvalues/keyvalues.h"
#include "client/panex/toolkit.h"
#include "platform/engine/panex/ilocalize.h"
#include "platform/engine/panex/ischeme.h"

namespace panex
{
URLLabel::URLLabel(Panel* parent, const char* panelName, const char* text, const char* url)
	: Label(parent, panelName, text)
{
	RegisterPanelClass<URLLabel>();
	if (url && *url)
		SetURL(url);
}

URLLabel::URLLabel(Panel* parent, const char* panelName, const char16_t* text, const char* url)
	: Label(parent, panelName, text)
{
	RegisterPanelClass<URLLabel>();
	if (url && *url)
		SetURL(url);
}

URLLabel::~URLLabel() { delete[] m_pszURL; }

void URLLabel::SetURL(const char* url)
{
	// Null clears the address: an empty string is stored, which a click ignores but GetSettings
	// still writes out.
	if (!url)
		url = "";
	const size_t length = strlen(url);
	// m_iURLSize is the length of the current address, not the buffer's capacity. The buffer holds
	// at least that many characters plus the terminator; after 20 characters and then 5, an
	// address of 10 allocates again.
	if (!m_pszURL || length > static_cast<size_t>(m_iURLSize))
	{
		delete[] m_pszURL;
		m_pszURL = new char[length + 1];
	}
	memcpy(m_pszURL, url, length + 1);
	m_iURLSize = static_cast<int32_t>(length);
}

void URLLabel::OnMousePressed(MouseCode code)
{
	if (code == MOUSE_LEFT && m_pszURL && *m_pszURL)
		OpenAddressInShell(m_pszURL);
}

void URLLabel::ApplySchemeSettings(ISchemeData* scheme)
{
	// Before the label's, so that a "font" setting still wins.
	SetFont(scheme->GetFont("DefaultUnderline", IsProportional()));
	Label::ApplySchemeSettings(scheme);
	SetCursor(15);
}

void URLLabel::ApplySettings(KeyValues* inResourceData)
{
	Label::ApplySettings(inResourceData);
	if (!inResourceData->FindKey("URLText"))
		return;
	const char* url = inResourceData->GetString("URLText");
	if (url[0] != '#')
	{
		SetURL(url);
		return;
	}
	// A token that is not known leaves the address as it was.
	if (const char16_t* localised = GetLocalize()->Find(url + 1))
	{
		char narrow[512];
		GetLocalize()->ConvertWideToNarrow(localised, narrow, sizeof(narrow));
		SetURL(narrow);
	}
}

void URLLabel::GetSettings(KeyValues* outResourceData)
{
	Label::GetSettings(outResourceData);
	if (m_pszURL)
		outResourceData->SetString("URLText", m_pszURL);
}

const char* URLLabel::GetDescription()
{
	// The buffer is shared by all labels of this class and rewritten by each call; text past 1023
	// characters is cut off.
	static char description[1024];
	snprintf(description, sizeof(description), "%s, string URLText", Label::GetDescription());
	return description;
}
} // namespace panex

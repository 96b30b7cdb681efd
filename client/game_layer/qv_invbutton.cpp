/*
 * Draws a picture under a toolkit button's own painting, choosing it by the enabled state. Each
 * button creates two texture ids up front and binds later pictures to those same ids. A separate
 * index per state, -1 when there is no picture, tells painting what it may use.
 */
#include "client/game_layer/qv_invbutton.h"

#include "client/panex/toolkit.h"
#include "platform/engine/panex/ischeme.h"
#include "platform/engine/panex/isurface.h"

CQVInvButton::CQVInvButton(panex::Panel* parent, const char* name, const char* command)
	: panex::Button(parent, name, "")
{
	panex::RegisterPanelClass<CQVInvButton>();
	if (command)
		SetCommand(command);
	SetProportional(true);
	if (panex::ISurface* surface = panex::GetSurface())
	{
		m_iTexture = surface->CreateTextureId();
		m_iDisabledTexture = surface->CreateTextureId();
	}
}

void CQVInvButton::Load(int texture, int& inUse, const char* name)
{
	panex::ISurface* surface = panex::GetSurface();
	// Clearing resets just the in-use index; the texture id survives, so a later name can be bound
	// to it. A button built without a surface has id -1 and ends here too.
	if (!name || !*name || !surface || texture < 0)
	{
		inUse = -1;
		return;
	}
	surface->BindTextureFile(texture, name, 0, false);
	inUse = texture;
}

void CQVInvButton::SetImage(const char* name) { Load(m_iTexture, m_iImage, name); }

void CQVInvButton::SetDisabledImage(const char* name) { Load(m_iDisabledTexture, m_iDisabledImage, name); }

void CQVInvButton::SetImageRect(float s0, float t0, float s1, float t1) { m_Rect = {s0, t0, s1, t1}; }

void CQVInvButton::SetDisabledImageRect(float s0, float t0, float s1, float t1)
{
	m_DisabledRect = {s0, t0, s1, t1};
}

void CQVInvButton::Paint()
{
	panex::ISurface* surface = panex::GetSurface();
	int texture = -1;
	const Rect* rect = nullptr;
	// A disabled button without a disabled picture falls through to the normal one; with neither,
	// rect stays null and no picture is drawn.
	if (!IsEnabled() && m_iDisabledImage >= 0)
	{
		texture = m_iDisabledImage;
		rect = &m_DisabledRect;
	}
	else if (m_iImage >= 0)
	{
		texture = m_iImage;
		rect = &m_Rect;
	}
	if (surface && rect)
	{
		// The shift moves the picture without resizing it: a button 96 wide is drawn from 0 to 96,
		// or from 1 to 97 while depressed.
		const int offset = IsDepressed() ? 1 : 0;
		int wide, tall;
		GetSize(wide, tall);
		surface->SetDrawColor(255, 255, 255, 255);
		surface->SetTexture(texture);
		surface->DrawTexturedSubRect(offset, offset, offset + wide, offset + tall, rect->s0, rect->t0, rect->s1,
									 rect->t1);
	}
	// The base paints last, so whatever it draws lands on top of the picture.
	panex::Button::Paint();
}

void CQVInvButton::DrawFocusBorder(int x0, int y0, int x1, int y1)
{
	if (m_bDrawBorder)
		panex::Button::DrawFocusBorder(x0, y0, x1, y1);
}

void CQVInvButton::ApplySchemeSettings(panex::ISchemeData* scheme)
{
	panex::Button::ApplySchemeSettings(scheme);
	// The borders are replaced after the base call so that these assignments come last.
	// SetDrawBorder merely stores the flag, so a change made later reaches these borders when
	// scheme settings are next applied, while DrawFocusBorder follows it at once.
	if (!m_bDrawBorder && scheme)
	{
		SetDefaultBorder(scheme->GetBorder("NoBorder"));
		SetDepressedBorder(scheme->GetBorder("ButtonDepressedNoBorder"));
		SetKeyFocusBorder(scheme->GetBorder("NoBorder"));
	}
	InvalidateLayout();
}

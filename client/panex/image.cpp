// Image: position, size and colour, and the surface's drawing operations
// offset by the position.
#include "client/panex/image.h"

#include "client/panex/saturate.h"
#include "client/panex/toolkit.h"
#include "platform/engine/panex/isurface.h"

namespace panex
{
Image::Image() : m_nPosX(0), m_nPosY(0), m_nWide(0), m_nTall(0), m_Color(255, 255, 255, 255)
{
	GetSurface()->SetTextColor(m_Color);
}

void Image::SetPos(int x, int y)
{
	m_nPosX = x;
	m_nPosY = y;
}

void Image::GetPos(int& x, int& y)
{
	x = m_nPosX;
	y = m_nPosY;
}

void Image::GetSize(int& wide, int& tall)
{
	wide = m_nWide;
	tall = m_nTall;
}

void Image::SetSize(int wide, int tall)
{
	m_nWide = wide;
	m_nTall = tall;
}

void Image::SetColor(Color color)
{
	m_Color = color;
	GetSurface()->SetTextColor(color);
}

void Image::SetDrawColor(int r, int g, int b, int a) { GetSurface()->SetDrawColor(r, g, b, a); }
void Image::SetDrawColor(Color color) { GetSurface()->SetDrawColor(color); }

void Image::FillRect(int x0, int y0, int x1, int y1)
{
	GetSurface()->FillRect(SatAdd(x0, m_nPosX), SatAdd(y0, m_nPosY), SatAdd(x1, m_nPosX), SatAdd(y1, m_nPosY));
}

void Image::OutlineRect(int x0, int y0, int x1, int y1)
{
	GetSurface()->OutlineRect(SatAdd(x0, m_nPosX), SatAdd(y0, m_nPosY), SatAdd(x1, m_nPosX), SatAdd(y1, m_nPosY));
}

void Image::DrawLine(int x0, int y0, int x1, int y1)
{
	GetSurface()->DrawLine(SatAdd(x0, m_nPosX), SatAdd(y0, m_nPosY), SatAdd(x1, m_nPosX), SatAdd(y1, m_nPosY));
}

void Image::DrawPolyLine(int* xs, int* ys, int count)
{
	for (int i = 0; i < count; ++i)
	{
		xs[i] = SatAdd(xs[i], m_nPosX);
		ys[i] = SatAdd(ys[i], m_nPosY);
	}
	GetSurface()->DrawPolyLine(xs, ys, count);
}

void Image::SetTextFont(HFont font) { GetSurface()->SetTextFont(font); }
void Image::SetTextColor(int r, int g, int b, int a) { GetSurface()->SetTextColor(r, g, b, a); }
void Image::SetTextColor(Color color) { GetSurface()->SetTextColor(color); }
void Image::SetTextPos(int x, int y) { GetSurface()->SetTextPos(SatAdd(x, m_nPosX), SatAdd(y, m_nPosY)); }

void Image::PrintText(int x, int y, const char16_t* text, int length)
{
	SetTextPos(x, y);
	PrintText(text, length);
}

void Image::PrintText(const char16_t* text, int length) { GetSurface()->PrintText(text, length, 0); }

void Image::PrintChar(int x, int y, char16_t ch)
{
	SetTextPos(x, y);
	PrintChar(ch);
}

void Image::PrintChar(char16_t ch) { GetSurface()->PrintChar(ch, 0); }
void Image::SetTexture(int id) { GetSurface()->SetTexture(id); }
void Image::DrawTexturedRect(int x0, int y0, int x1, int y1) { GetSurface()->DrawTexturedRect(x0, y0, x1, y1); }
} // namespace panex

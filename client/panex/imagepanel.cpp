// The image panels: the scheme's images drawn plain, fitted or animated.
#include "client/panex/imagepanel.h"

#include <strings.h>

#include <cstdio>

#include "brodel1/keyvalues/keyvalues.h"
#include "client/panex/label.h"
#include "client/panex/toolkit.h"
#include "platform/brodel0/dbg.h"
#include "platform/engine/panex/iimage.h"
#include "platform/engine/panex/ipanex.h"
#include "platform/engine/panex/ischeme.h"
#include "platform/engine/panex/isurface.h"
#include "platform/engine/panex/isystem.h"

namespace panex
{
namespace
{
constexpr int kFrameMilliseconds = 100;
} // namespace

// ---- ImagePanel

ImagePanel::ImagePanel(Panel* parent, const char* panelName)
	: Panel(parent, panelName), m_pImage(nullptr), m_bScaleImage(false), m_FillColor(0, 0, 0, 0)
{
	RegisterPanelClass<ImagePanel>();
	SetImage(static_cast<IImage*>(nullptr));
}

ImagePanel::~ImagePanel() = default;

void ImagePanel::SetImage(const char* imageName)
{
	m_pszImageName = imageName ? imageName : "";
	InvalidateLayout(false, true);
}

void ImagePanel::SetImage(IImage* image)
{
	m_pImage = image;
	if (m_pImage)
	{
		if (m_bScaleImage)
			m_pImage->SetSize(GetWide(), GetTall());
		else
		{
			// The picture's own size: the image is shared by name, and a scaling
			// panel leaves its size on it.
			int wide, tall;
			m_pImage->GetContentSize(wide, tall);
			SetSize(wide, tall);
		}
	}
	Repaint();
}

void ImagePanel::OnSizeChanged(int newWide, int newTall)
{
	Panel::OnSizeChanged(newWide, newTall);
	if (m_bScaleImage && m_pImage)
		m_pImage->SetSize(newWide, newTall);
}

void ImagePanel::ApplySchemeSettings(ISchemeData* scheme)
{
	Panel::ApplySchemeSettings(scheme);
	if (!m_pszImageName.empty())
		SetImage(GetSchemeManager()->GetImage(m_pszImageName.c_str(), m_bScaleImage));
}

void ImagePanel::ApplySettings(KeyValues* inResourceData)
{
	m_bScaleImage = inResourceData->GetInt("scaleImage", 0) != 0;
	const char* image = inResourceData->GetString("image", "");
	if (*image)
		SetImage(image);
	const char* fill = inResourceData->GetString("fillcolor", "");
	if (*fill)
	{
		m_pszFillColorName = fill;
		int r = 0, g = 0, b = 0, a = 255;
		if (sscanf(fill, "%d %d %d %d", &r, &g, &b, &a) >= 3)
			m_FillColor.SetColor(r, g, b, a);
		else if (ISchemeData* scheme = GetSchemeManager()->GetSchemeData(GetScheme()))
			m_FillColor = scheme->GetColor(fill, Color(0, 0, 0, 0));
		else
			m_FillColor = Color(0, 0, 0, 0);
	}
	const char* border = inResourceData->GetString("border", "");
	if (*border)
		if (ISchemeData* scheme = GetSchemeManager()->GetSchemeData(GetScheme()))
			SetBorder(scheme->GetBorder(border));
	Panel::ApplySettings(inResourceData);
}

void ImagePanel::GetSettings(KeyValues* outResourceData)
{
	Panel::GetSettings(outResourceData);
	outResourceData->SetInt("scaleImage", m_bScaleImage ? 1 : 0);
	outResourceData->SetString("image", m_pszImageName.c_str());
	outResourceData->SetString("fillcolor", m_pszFillColorName.c_str());
	if (IBorder* border = GetBorder())
		outResourceData->SetString("border", border->GetName());
}

const char* ImagePanel::GetDescription()
{
	static char description[1024];
	snprintf(description, sizeof(description), "%s, string image, string border, string fillcolor, bool scaleImage",
			 Panel::GetDescription());
	return description;
}

void ImagePanel::PaintBackground()
{
	ISurface* surface = GetSurface();
	if (m_FillColor.a() != 0)
	{
		surface->SetDrawColor(m_FillColor);
		surface->FillRect(0, 0, GetWide(), GetTall());
	}
	if (m_pImage)
	{
		// Shared by name: the size this panel draws it at is set each time.
		int wide = GetWide(), tall = GetTall();
		if (!m_bScaleImage)
			m_pImage->GetContentSize(wide, tall);
		m_pImage->SetSize(wide, tall);
		surface->SetDrawColor(255, 255, 255, 255);
		m_pImage->SetPos(0, 0);
		m_pImage->Paint();
	}
}

// ---- CBitmapImagePanel

CBitmapImagePanel::CBitmapImagePanel(Panel* parent, const char* panelName, const char* imageName)
	: Panel(parent, panelName), m_nImageAlignment(Label::a_center), m_bPreserveAspectRatio(false),
	  m_bHardwareFiltered(false), m_pImage(nullptr), m_ImageColor(255, 255, 255, 255)
{
	RegisterPanelClass<CBitmapImagePanel>();
	SetBounds(0, 0, 100, 100);
	if (imageName && *imageName)
	{
		m_pImage = GetSchemeManager()->GetImage(imageName, false);
		m_pszImageName = imageName;
	}
}

CBitmapImagePanel::~CBitmapImagePanel() = default;

void CBitmapImagePanel::SetImage(const char* imageName, bool hardwareFiltered)
{
	m_bHardwareFiltered = hardwareFiltered;
	m_pszImageName.clear();
	m_pImage = nullptr;
	if (imageName && *imageName)
	{
		m_pImage = GetSchemeManager()->GetImage(imageName, m_bHardwareFiltered);
		m_pszImageName = imageName;
	}
}

void CBitmapImagePanel::SetImageAlignment(int alignment)
{
	m_nImageAlignment = alignment;
	Repaint();
}

void CBitmapImagePanel::ComputeImagePosition(int& x, int& y, int& wide, int& tall)
{
	x = y = wide = tall = 0;
	if (!m_pImage)
		return;
	int panelWide, panelTall;
	GetSize(panelWide, panelTall);
	if (!m_bPreserveAspectRatio)
	{
		wide = panelWide;
		tall = panelTall;
		return;
	}
	int imageWide, imageTall;
	m_pImage->GetSize(imageWide, imageTall);
	if (panelWide <= 0 || panelTall <= 0 || imageWide <= 0 || imageTall <= 0)
	{
		wide = panelWide;
		tall = panelTall;
		return;
	}
	const double scaleX = static_cast<double>(panelWide) / imageWide;
	const double scaleY = static_cast<double>(panelTall) / imageTall;
	const double scale = scaleX < scaleY ? scaleX : scaleY;
	wide = static_cast<int>(imageWide * scale);
	tall = static_cast<int>(imageTall * scale);
	if (m_nImageAlignment < 0 || m_nImageAlignment > 8)
		return;
	const int column = m_nImageAlignment % 3;
	const int row = m_nImageAlignment / 3;
	x = column == 0 ? 0 : column == 1 ? (panelWide - wide) / 2 : panelWide - wide;
	y = row == 0 ? 0 : row == 1 ? (panelTall - tall) / 2 : panelTall - tall;
}

void CBitmapImagePanel::ApplySchemeSettings(ISchemeData* scheme)
{
	Panel::ApplySchemeSettings(scheme);
	if (!m_pszColorName.empty())
		m_ImageColor = scheme->GetColor(m_pszColorName.c_str(), m_ImageColor);
}

void CBitmapImagePanel::ApplySettings(KeyValues* inResourceData)
{
	const char* image = inResourceData->GetString("image", "");
	if (*image)
		SetImage(image, true);
	const char* color = inResourceData->GetString("imagecolor", "");
	if (*color)
	{
		m_pszColorName = color;
		InvalidateLayout(false, true);
	}
	const int alignment = Label::AlignmentFromName(inResourceData->GetString("imageAlignment", ""));
	if (alignment >= 0)
		SetImageAlignment(alignment);
	const char* preserve = inResourceData->GetString("preserveAspectRatio", "");
	if (*preserve)
		m_bPreserveAspectRatio = inResourceData->GetInt("preserveAspectRatio") != 0;
	const char* filtered = inResourceData->GetString("filtered", "");
	if (*filtered)
		m_bHardwareFiltered = inResourceData->GetInt("filtered") != 0;
	Panel::ApplySettings(inResourceData);
}

void CBitmapImagePanel::GetSettings(KeyValues* outResourceData)
{
	Panel::GetSettings(outResourceData);
	// The factory's name for the class, so that a saved layout makes it again.
	outResourceData->SetString("ControlName", "BitmapImagePanel");
	outResourceData->SetString("image", m_pszImageName.c_str());
	outResourceData->SetString("imagecolor", m_pszColorName.c_str());
	const bool known = m_nImageAlignment >= 0 && m_nImageAlignment <= 8;
	outResourceData->SetString("imageAlignment", Label::AlignmentName(known ? m_nImageAlignment : Label::a_center));
	outResourceData->SetInt("preserveAspectRatio", m_bPreserveAspectRatio ? 1 : 0);
	outResourceData->SetInt("filtered", m_bHardwareFiltered ? 1 : 0);
}

const char* CBitmapImagePanel::GetDescription()
{
	static char description[1024];
	snprintf(description, sizeof(description),
			 "%s, string image, string imagecolor, alignment imageAlignment, int preserveAspectRatio, int filtered",
			 Panel::GetDescription());
	return description;
}

void CBitmapImagePanel::PaintBackground()
{
	if (!m_pImage)
		return;
	int x, y, wide, tall;
	ComputeImagePosition(x, y, wide, tall);
	m_pImage->SetPos(x, y);
	m_pImage->SetSize(wide, tall);
	m_pImage->SetColor(m_ImageColor);
	GetSurface()->SetDrawColor(m_ImageColor);
	m_pImage->Paint();
}

void CBitmapImagePanel::PaintBorder()
{
	IBorder* border = GetBorder();
	if (!border)
		return;
	int x, y, wide, tall;
	ComputeImagePosition(x, y, wide, tall);
	border->Paint(x, y, x + wide, y + tall);
}

// ---- AnimatingImagePanel

AnimatingImagePanel::AnimatingImagePanel(Panel* parent, const char* panelName)
	: Panel(parent, panelName), m_iCurrentImage(0), m_iNextFrameTime(0), m_bAnimating(false), m_bFiltered(false)
{
	RegisterPanelClass<AnimatingImagePanel>();
	GetCore()->AddTickSignal(GetPanelHandle(), 0);
}

AnimatingImagePanel::~AnimatingImagePanel() = default;

void AnimatingImagePanel::AddImage(IImage* image)
{
	m_Frames.AddToTail(image);
	if (image)
	{
		int wide, tall;
		image->GetSize(wide, tall);
		SetSize(wide, tall);
	}
}

void AnimatingImagePanel::LoadAnimation(const char* baseName, int frameCount)
{
	m_Frames.RemoveAll();
	// The count comes from a layout file: a huge one would hang the load and fill memory
	// with empty frames, so it stops at 1000 (a hundred seconds of animation).
	constexpr int kMostFrames = 1000;
	if (frameCount > kMostFrames)
	{
		Warning("AnimatingImagePanel: '%s' asks for %d frames; the first %d are loaded\n", baseName ? baseName : "",
				frameCount, kMostFrames);
		frameCount = kMostFrames;
	}
	// A frame the scheme lacks is added as none and shows nothing in its turn.
	for (int n = 1; n <= frameCount; ++n)
	{
		char name[512];
		snprintf(name, sizeof(name), "%s%d", baseName ? baseName : "", n);
		AddImage(GetSchemeManager()->GetImage(name, m_bFiltered));
	}
}

void AnimatingImagePanel::SetFrame(int index)
{
	m_iCurrentImage = index >= 0 && index < m_Frames.Count() ? index : 0;
	Repaint();
}

void AnimatingImagePanel::ApplySettings(KeyValues* inResourceData)
{
	Panel::ApplySettings(inResourceData);
	if (KeyValues* image = inResourceData->FindKey("image"))
	{
		m_ImageName = image->GetString();
		LoadAnimation(m_ImageName.c_str(), inResourceData->GetInt("frames", 0));
	}
}

void AnimatingImagePanel::GetSettings(KeyValues* outResourceData)
{
	Panel::GetSettings(outResourceData);
	outResourceData->SetString("image", m_ImageName.c_str());
}

const char* AnimatingImagePanel::GetDescription()
{
	static char description[1024];
	snprintf(description, sizeof(description), "%s, string image", Panel::GetDescription());
	return description;
}

void AnimatingImagePanel::OnTick()
{
	if (!m_bAnimating)
		return;
	const int32_t now = GetSystem()->GetTimeMillis();
	if (now < m_iNextFrameTime)
		return;
	m_iNextFrameTime = now + kFrameMilliseconds;
	if (++m_iCurrentImage >= m_Frames.Count())
		m_iCurrentImage = 0;
	Repaint();
}

void AnimatingImagePanel::PaintBackground()
{
	if (m_iCurrentImage < 0 || m_iCurrentImage >= m_Frames.Count() || !m_Frames[m_iCurrentImage])
		return;
	GetSurface()->SetDrawColor(255, 255, 255, 255);
	m_Frames[m_iCurrentImage]->Paint();
}
} // namespace panex

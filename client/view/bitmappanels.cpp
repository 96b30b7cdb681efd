/*
 * Draws textured images and the small panels built on them. BitmapImage keeps a texture id, tint,
 * place and size, and its DrawImage does the drawing for the image itself, for CBitmapPanel and
 * for CBitmapButton. Settings pass through InitializeImage or InitializeSizedImage to
 * ApplyImageSettings, which loads the texture and sets the tint. Texture work needs the surface
 * and is skipped while there is none. CBasePanel binds and draws a background texture of its own
 * and can post mouse events to its parent, while CHudLabel takes its background colour from the
 * scheme.
 */
#include "client/view/bitmappanels.h"

#include <cmath>
#include <cstdio>
#include <cstring>

#include "brodel1/keyvalues/keyvalues.h"
#include "client/panex/toolkit.h"
#include "client/view/panelmetaclassmgr.h"
#include "platform/engine/panex/ipanel.h"
#include "platform/engine/panex/ischeme.h"
#include "platform/engine/panex/isurface.h"

namespace
{
// Pi divided by 180.
constexpr double kDegreesToRadians = 0.017453292519943295;

// Texture names from settings are cut to what a texture name holds.
void BindTexture(panex::ISurface* surface, int id, const char* name)
{
	// Holds 255 characters and the terminator, which snprintf writes even when it cuts. A null
	// name binds as an empty one.
	char cut[256];
	snprintf(cut, sizeof(cut), "%s", name ? name : "");
	surface->BindTextureFile(id, cut, 1, true);
}
} // namespace

// --- BitmapImage ---------------------------------------------------------------------------------

BitmapImage::BitmapImage() = default;

BitmapImage::BitmapImage(panex::PanelHandle panel, const char* materialName) { LoadMaterial(panel, materialName); }

// Returns true on both paths. Without a surface only the panel is stored, and the texture id and
// size stay as they were.
bool BitmapImage::LoadMaterial(panex::PanelHandle panel, const char* materialName)
{
	m_hPanel = panel;
	panex::ISurface* surface = panex::GetSurface();
	if (!surface)
		return true;
	m_nTextureId = surface->CreateTextureId();
	BindTexture(surface, m_nTextureId, materialName);
	// This overwrites any size set before, so a caller who wants another size must call SetSize
	// after loading.
	surface->GetTextureSize(m_nTextureId, m_nWide, m_nTall);
	return true;
}

void BitmapImage::SetTextureFile(const char* materialName)
{
	panex::ISurface* surface = panex::GetSurface();
	if (!surface)
		return;
	// An id of -1 means no texture was made yet. Otherwise the same id is bound to the new file.
	if (m_nTextureId == -1)
		m_nTextureId = surface->CreateTextureId();
	BindTexture(surface, m_nTextureId, materialName);
}

// Uses the stored panel, so with one set the image is painted at that panel's size and not at its
// own.
void BitmapImage::Paint() { DrawImage(m_hPanel, 0.0f, 1.0f); }

void BitmapImage::SetPos(int x, int y)
{
	m_nX = x;
	m_nY = y;
}

void BitmapImage::GetPos(int& x, int& y)
{
	x = m_nX;
	y = m_nY;
}

void BitmapImage::GetSize(int& wide, int& tall)
{
	wide = m_nWide;
	tall = m_nTall;
}

void BitmapImage::SetSize(int wide, int tall)
{
	m_nWide = wide;
	m_nTall = tall;
}

void BitmapImage::GetContentSize(int& wide, int& tall)
{
	// Zeroed first, so a caller gets 0 by 0 when there is no surface.
	wide = tall = 0;
	if (panex::ISurface* surface = panex::GetSurface())
		surface->GetTextureSize(m_nTextureId, wide, tall);
}

void BitmapImage::GetColor(int& r, int& g, int& b, int& a)
{
	r = m_Color.r();
	g = m_Color.g();
	b = m_Color.b();
	a = m_Color.a();
}

// The part takes effect only in unrotated draws: DrawImage tests the rotation first and maps the
// whole texture onto turned corners.
void BitmapImage::SetSubRect(bool use, float s0, float t0, float s1, float t1)
{
	m_bUseSubRect = use;
	m_s0 = s0;
	m_t0 = t0;
	m_s1 = s1;
	m_t1 = t1;
}

void BitmapImage::DrawImage(panex::PanelHandle panel, float rotationDegrees, float alphaFactor)
{
	panex::ISurface* surface = panex::GetSurface();
	if (!surface)
		return;
	// Local copies, so drawing at a panel's size leaves the image's own size unchanged. The
	// position still applies as an offset.
	int wide = m_nWide, tall = m_nTall;
	if (panel != panex::kNoPanel && panex::GetPanelInterface())
		panex::GetPanelInterface()->GetSize(panel, wide, tall);
	const int x = m_nX, y = m_nY;
	surface->SetTexture(m_nTextureId);
	// The product is truncated: an alpha of 255 at a factor of 0.5 is drawn as 127.
	surface->SetDrawColor(m_Color.r(), m_Color.g(), m_Color.b(), static_cast<int>(m_Color.a() * alphaFactor));
	if (rotationDegrees != 0.0f)
	{
		const double cx = x + wide / 2.0, cy = y + tall / 2.0;
		// The sign is turned so that positive degrees move the right-hand side towards smaller y.
		// For a 40 by 20 image at 90 degrees, the corner at (-20, -10) from the centre lands at
		// (-10, 20).
		const double angle = -rotationDegrees * kDegreesToRadians;
		const double c = std::cos(angle), s = std::sin(angle);
		const double halfWide = wide / 2.0, halfTall = tall / 2.0;
		const double offsets[4][2] = {
			{-halfWide, -halfTall}, {halfWide, -halfTall}, {halfWide, halfTall}, {-halfWide, halfTall}};
		// Same corner order as offsets, so each corner keeps its own part of the texture as it
		// turns. Changing one table alone would twist or mirror the picture.
		const float coords[4][2] = {{0, 0}, {1, 0}, {1, 1}, {0, 1}};
		panex::SurfaceVertex corners[4];
		for (int i = 0; i < 4; ++i)
		{
			const double dx = offsets[i][0], dy = offsets[i][1];
			corners[i].x = static_cast<float>(cx + dx * c - dy * s);
			corners[i].y = static_cast<float>(cy + dx * s + dy * c);
			corners[i].s = coords[i][0];
			corners[i].t = coords[i][1];
		}
		surface->DrawTexturedPolygon(4, corners);
	}
	else if (m_bUseSubRect)
		surface->DrawTexturedSubRect(x, y, x + wide, y + tall, m_s0, m_t0, m_s1, m_t1);
	else
		surface->DrawTexturedRect(x, y, x + wide, y + tall);
}

bool BitmapImage::ApplyImageSettings(panex::PanelHandle panel, KeyValues* settings)
{
	// Null settings count as having no material, so the code below can use settings without
	// another check.
	const char* material = settings ? settings->GetString("material", "") : "";
	if (!material[0])
		return false;
	// An absent or unreadable colour sets white rather than keeping the tint of earlier settings.
	Color color;
	if (!ParseRGBA(settings, "color", color))
		color.SetColor(255, 255, 255, 255);
	LoadMaterial(panel, material);
	SetColor(color);
	return true;
}

bool BitmapImage::ApplySizedImageSettings(panex::Panel* owner, KeyValues* settings)
{
	if (!ApplyImageSettings(owner ? owner->GetPanelHandle() : panex::kNoPanel, settings))
		return false;
	// Settings can't be null here, since ApplyImageSettings would have returned false.
	const int size = settings->GetInt("size", 32);
	// Must follow the load, which sets the size to the texture's.
	SetSize(size, size);
	int ownerWide = 0, ownerTall = 0;
	if (owner)
		owner->GetSize(ownerWide, ownerTall);
	// An owner 100 wide and a size of 32 give x = 34. Without an owner the centre is taken as 0,
	// so x is -16.
	SetPos((ownerWide - size) / 2, (ownerTall - size) / 2);
	return true;
}

namespace
{
// A missing block and a missing section both give null, which the two callers turn into false
// without touching the image.
KeyValues* ImageSection(KeyValues* settings, const char* section)
{
	if (!settings)
		return nullptr;
	return section ? settings->FindKey(section) : settings;
}
} // namespace

bool InitializeImage(KeyValues* settings, const char* section, panex::Panel* owner, BitmapImage* image)
{
	KeyValues* found = ImageSection(settings, section);
	return found && image->ApplyImageSettings(owner ? owner->GetPanelHandle() : panex::kNoPanel, found);
}

bool InitializeSizedImage(KeyValues* settings, const char* section, panex::Panel* owner, BitmapImage* image)
{
	KeyValues* found = ImageSection(settings, section);
	return found && image->ApplySizedImageSettings(owner, found);
}

// --- CBitmapPanel --------------------------------------------------------------------------------

CBitmapPanel::CBitmapPanel() : panex::Panel(nullptr, "CBitmapPanel") { Init(); }

CBitmapPanel::CBitmapPanel(panex::Panel* parent, const char* name) : panex::Panel(parent, name) { Init(); }

// Shared by both constructors.
void CBitmapPanel::Init()
{
	panex::RegisterPanelClass<CBitmapPanel>();
	SetPaintBackgroundEnabled(false);
}

CBitmapPanel::~CBitmapPanel()
{
	// An image handed in through SetImage belongs to the caller and must outlive its use here.
	if (m_bOwnsImage)
		delete m_pImage;
}

void CBitmapPanel::ApplySettings(KeyValues* settings)
{
	BaseClass::ApplySettings(settings);
	// An owned image goes before the material is read, so settings without one leave the panel
	// empty. An image from SetImage stays, but it is still painted in the colour read below.
	if (m_bOwnsImage)
	{
		delete m_pImage;
		m_pImage = nullptr;
	}
	// Opaque white unless "color" scans as four numbers.
	ParseRGBA(settings, "color", m_r, m_g, m_b, m_a);
	const char* material = settings->GetString("material", "");
	if (material[0] && m_bOwnsImage)
		m_pImage = new BitmapImage(GetPanelHandle(), material);
}

void CBitmapPanel::SetImage(BitmapImage* image)
{
	if (m_bOwnsImage)
		delete m_pImage;
	m_pImage = image;
	// A null image leaves the panel empty and gives it back the right to make its own image.
	m_bOwnsImage = image == nullptr;
	// Paint writes the panel's colour into the image, so the image's colour is taken over first;
	// otherwise its tint would be lost at the next paint.
	if (image)
		image->GetColor(m_r, m_g, m_b, m_a);
}

void CBitmapPanel::Paint()
{
	if (!m_pImage)
		return;
	// Done at every paint, so a colour set directly on the image after SetImage doesn't last.
	m_pImage->SetColor(Color(m_r, m_g, m_b, m_a));
	m_pImage->DrawImage(GetPanelHandle(), 0.0f, 1.0f);
}

// --- CBitmapButton -------------------------------------------------------------------------------

CBitmapButton::CBitmapButton(panex::Panel* parent, const char* name, const char* text)
	: panex::Button(parent, name, text)
{
	panex::RegisterPanelClass<CBitmapButton>();
	SetPaintBackgroundEnabled(false);
}

void CBitmapButton::ApplySettings(KeyValues* settings)
{
	BaseClass::ApplySettings(settings);
	// The order must match ButtonImageType_t, because the state number is the index here.
	static const char* const kSections[BUTTON_STATE_COUNT] = {"enabledImage", "mouseOverImage", "pressedImage",
															  "disabledImage"};
	// A missing section marks its state as not loaded, even if SetStateImage had given it an
	// image, and Paint then draws none for it.
	for (int state = 0; state < BUTTON_STATE_COUNT; ++state)
		m_bImageLoaded[state] = InitializeImage(settings, kSections[state], this, &m_pImage[state]);
}

void CBitmapButton::SetStateImage(ButtonImageType_t state, const char* materialName, Color color)
{
	// BUTTON_STATE_COUNT is itself a value of the enum, so it can be passed in and would index
	// past the arrays.
	if (state < 0 || state >= BUTTON_STATE_COUNT)
		return;
	m_bImageLoaded[state] = m_pImage[state].LoadMaterial(GetPanelHandle(), materialName);
	m_pImage[state].SetColor(color);
}

void CBitmapButton::Paint()
{
	int state;
	// Armed is tested before enabled, so an armed button shows the pressed or mouse-over image
	// whatever IsEnabled says.
	if (IsArmed())
		state = IsDepressed() ? BUTTON_PRESSED : BUTTON_ENABLED_MOUSE_OVER;
	else
		state = IsEnabled() ? BUTTON_ENABLED : BUTTON_DISABLED;
	if (m_bImageLoaded[state])
		m_pImage[state].DrawImage(GetPanelHandle(), 0.0f, 1.0f);
	// Comes after the image, so what the base button paints lies on top of it.
	BaseClass::Paint();
}

// --- CBasePanel ----------------------------------------------------------------------------------

CBasePanel::CBasePanel(panex::Panel* parent, const char* name) : panex::Panel(parent, name)
{
	panex::RegisterPanelClass<CBasePanel>();
}

CBasePanel::CBasePanel(panex::Panel* parent, const char* name, int x, int y, int wide, int tall)
	: panex::Panel(parent, name)
{
	panex::RegisterPanelClass<CBasePanel>();
	SetBounds(x, y, wide, tall);
}

void CBasePanel::SetBackgroundTexture(const char* fileName, bool tile)
{
	m_bTexturedBackground = true;
	m_bTiled = tile;
	// The name is kept because the surface may not exist yet; PaintBackground then makes and binds
	// the texture at its first chance.
	snprintf(m_szBgTexture, sizeof(m_szBgTexture), "%s", fileName ? fileName : "");
	if (panex::ISurface* surface = panex::GetSurface())
	{
		m_nBackgroundTexture = surface->CreateTextureId();
		BindTexture(surface, m_nBackgroundTexture, m_szBgTexture);
	}
}

void CBasePanel::PaintBackground()
{
	panex::ISurface* surface = panex::GetSurface();
	if (!m_bTexturedBackground || !surface)
	{
		BaseClass::PaintBackground();
		return;
	}
	if (m_nBackgroundTexture == -1)
	{
		m_nBackgroundTexture = surface->CreateTextureId();
		BindTexture(surface, m_nBackgroundTexture, m_szBgTexture);
	}
	// The texture is tinted with the foreground colour, not the background colour.
	surface->SetDrawColor(GetFgColor());
	surface->SetTexture(m_nBackgroundTexture);
	// A width of 0 means the tile hasn't been measured yet, so the surface is normally asked once.
	if (m_bTiled && m_nTileWidth == 0)
		surface->GetTextureSize(m_nBackgroundTexture, m_nTileWidth, m_nTileHeight);
	int wide, tall;
	GetSize(wide, tall);
	// A texture without a size is stretched instead. This also protects the loops below, which
	// would never end with a step of 0.
	if (!m_bTiled || m_nTileWidth <= 0 || m_nTileHeight <= 0)
	{
		surface->DrawTexturedRect(0, 0, wide, tall);
		return;
	}
	// Tiles aren't cut to the panel: at 100 wide with 64-wide tiles, the second one runs from 64
	// to 128.
	for (int y = 0; y < tall; y += m_nTileHeight)
		for (int x = 0; x < wide; x += m_nTileWidth)
			surface->DrawTexturedRect(x, y, x + m_nTileWidth, y + m_nTileHeight);
}

// With forwarding off or no parent the event ends here, as the mouse handlers below don't call the
// base class.
void CBasePanel::Forward(const char* messageName, const char* key, int value)
{
	if (!m_bForwardMouse || !GetVParent())
		return;
	PostMessage(GetVParent(), new KeyValues(messageName, key, value));
}

void CBasePanel::OnCursorMoved(int x, int y)
{
	if (!m_bForwardMouse || !GetVParent())
		return;
	// Converts x and y in place. The parent has another origin, so coordinates local to this panel
	// would mislead it.
	LocalToScreen(x, y);
	PostMessage(GetVParent(), new KeyValues("CursorMoved", "xpos", x, "ypos", y));
}

void CBasePanel::OnMousePressed(panex::MouseCode code) { Forward("MousePressed", "code", code); }
void CBasePanel::OnMouseDoublePressed(panex::MouseCode code) { Forward("MouseDoublePressed", "code", code); }
void CBasePanel::OnMouseReleased(panex::MouseCode code) { Forward("MouseReleased", "code", code); }
void CBasePanel::OnMouseWheeled(int delta) { Forward("MouseWheeled", "delta", delta); }

// --- CHudLabel -----------------------------------------------------------------------------------

CHudLabel::CHudLabel(panex::Panel* parent, const char* name, const char* text) : panex::Label(parent, name, text)
{
	panex::RegisterPanelClass<CHudLabel>();
}

void CHudLabel::ApplySchemeSettings(panex::ISchemeData* scheme)
{
	BaseClass::ApplySchemeSettings(scheme);
	// Follows the base call so that this colour is the one that stays. The selected flag is read
	// only here, so SetSelected shows once the scheme settings are applied again.
	SetBgColor(GetSchemeColor(m_bSelected ? "HudStatusSelectedBgColor" : "HudStatusBgColor", scheme));
}

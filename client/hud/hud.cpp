/*
 * Owns the HUD's elements and icons and drives them through startup, level changes, thinking and
 * shutdown. Elements register factories in a priority-ordered list; Init creates them, initialises
 * them and then reads the icon lists. Think asks each element whether it should draw and passes
 * the answer to its panel, with IsHidden combining the game's state and the hide bits. Icons are
 * either a rectangle of a texture or one character of a font, and are cached by name, so that
 * RefreshHudTextures can update them in place while elements hold pointers to them.
 */
#include "client/hud/hud.h"

#include <strings.h>

#include <algorithm>
#include <cstdio>

#include "client/hud/hud_message.h"
#include "shared/gameplay/weapon_parse.h"
#include "brodel1/convar/convar.h"
#include "brodel1/keyvalues/keyvalues.h"
#include "client/entry/engine_interfaces.h"
#include "client/entry/usermessages.h"
#include "platform/engine/engine_client.h"
#include "client/panex/animationcontroller.h"
#include "client/panex/panel.h"
#include "client/panex/toolkit.h"
#include "client/player/c_basecombatweapon.h"
#include "client/player/c_baseplayer.h"
#include "client/view/clientmode.h"
#include "platform/brodel0/dbg.h"
#include "platform/engine/ifilesystem.h"
#include "platform/engine/panex/ischeme.h"
#include "platform/engine/panex/isurface.h"

CHud gHUD;

namespace
{
ConVar closecaption("closecaption", "0", 640, "Enable close captioning.");
ConVar hidehud("hidehud", "0", 0x4000);

// Setting it in game asks the server for that field of view.
void FovChanged(ConVar* var, const char* oldValue)
{
	// Outside a game there is no server to ask. A value of 90 is sent as "fov 90.000000".
	if (!engine || !engine->IsInGame())
		return;
	char command[64];
	std::snprintf(command, sizeof(command), "fov %f\n", var->GetFloat());
	engine->ServerCmd(command, true);
}
ConVar fovRequest("_fov", "0", 0, "Automates fov command to server.", FovChanged);

// What a frame's HUD update clears of the key bits.
constexpr int kPerFrameKeyBits = 0x300000;

void TestHudAnim()
{
	// The count includes the command itself, so exactly one animation name is wanted.
	if (!engine || engine->Cmd_Argc() != 2)
	{
		Msg("Usage:\n   testhudanim <anim name>\n");
		return;
	}
	StartHudAnimation(engine->Cmd_Argv(1));
}
ConCommand testhudanim("testhudanim", TestHudAnim, "Test a hud element animation.\n\tArguments: <anim name>\n",
					   0x4000);

void MsgFunc_ResetHUD(CBitBufferReader&) { gHUD.ResetHUD(); }

// Null becomes an empty string and longer text is cut to 63 characters. Taking the array by
// reference keeps its size known to sizeof.
void CopyText(char (&to)[64], const char* from)
{
	std::snprintf(to, sizeof(to), "%s", from ? from : "");
}

// Looked up on each call rather than kept; null when there is no scheme manager.
panex::ISchemeData* ClientScheme()
{
	panex::IScheme* schemes = panex::GetSchemeManager();
	return schemes ? schemes->GetSchemeData(schemes->GetScheme("ClientScheme")) : nullptr;
}

void ReadBothLists(std::vector<CHudTexture>& out)
{
	LoadHudTextures(out, "scripts/hud_textures");
	LoadHudTextures(out, "scripts/mod_textures");
}

// Only reports, and changes nothing: it names elements that aren't panels, that have no block in
// the layout file, or that lack a parent without being marked as attached to the root. It needs
// the elements to exist, so Init runs it after creating them.
void CheckLayout()
{
	KeyValues* layout = new KeyValues("layout");
	if (layout->LoadFromFile(filesystem, "scripts/HudLayout.res"))
	{
		for (CHudElement* element : gHUD.Elements())
		{
			auto* panel = dynamic_cast<panex::Panel*>(element);
			if (!panel)
			{
				Msg("Non-panex hud element %s\n", element->GetName());
				continue;
			}
			if (!layout->FindKey(panel->GetName()))
				Msg("Hud element '%s' doesn't have an entry '%s' in scripts/HudLayout.res\n", element->GetName(),
					panel->GetName());
			if (!element->m_bIsParentedToRoot && !panel->GetParent())
				DevMsg("Hud element '%s'/'%s' doesn't have a parent\n", element->GetName(), panel->GetName());
		}
	}
	layout->deleteThis();
}

// A static inside a function is set up on first use. Registrations are global objects in different
// source files, whose order of construction isn't fixed, so a plain global head might not be ready
// for the first of them.
CHudElementRegistration*& RegistrationHead()
{
	static CHudElementRegistration* head = nullptr;
	return head;
}
} // namespace

// ---- icons ----

void CHudTexture::Precache()
{
	panex::ISurface* surface = panex::GetSurface();
	if (!surface)
		return;
	if (bRenderUsingFont)
	{
		// For a font icon szTextureFile holds the font's name. The rectangle is made from the
		// character's measurements, left and top 0, right its width and bottom the font's height,
		// so that it gives a size as a texture icon's does.
		panex::ISchemeData* scheme = ClientScheme();
		hFont = scheme ? scheme->GetFont(szTextureFile, true) : panex::kInvalidFont;
		rc[0] = rc[2] = 0;
		// The cast keeps characters above 127 from turning negative where char is signed.
		rc[1] = surface->GetCharacterWidth(hFont, static_cast<unsigned char>(cCharacterInFont));
		rc[3] = surface->GetFontTall(hFont);
		return;
	}
	// Each call makes a new texture id, so AddIcon runs this once per icon and RefreshHudTextures
	// binds again to the existing id.
	textureId = surface->CreateTextureId();
	surface->BindTextureFile(textureId, szTextureFile, 0, false);
	ComputeTexCoords();
}

void CHudTexture::ComputeTexCoords()
{
	int wide = 0, tall = 0;
	if (panex::GetSurface() && textureId != -1)
		panex::GetSurface()->GetTextureSize(textureId, wide, tall);
	// A texture of no size (missing file) leaves every coordinate 0 rather than dividing by it.
	if (wide <= 0 || tall <= 0)
	{
		texCoords[0] = texCoords[1] = texCoords[2] = texCoords[3] = 0.0f;
		return;
	}
	// The edges move in by half a texel so that filtering doesn't pick up neighbouring pictures:
	// columns 0 to 32 of a 256-wide texture become 0.5 / 256 and 31.5 / 256. Note the orders: rc
	// is left, right, top, bottom, while texCoords is left, top, right, bottom.
	texCoords[0] = (rc[0] + 0.5f) / wide;
	texCoords[1] = (rc[2] + 0.5f) / tall;
	texCoords[2] = (rc[1] - 0.5f) / wide;
	texCoords[3] = (rc[3] - 0.5f) / tall;
}

// Texture icons are stretched to w by h. A font icon ignores both and is drawn at its font's own
// size.
void CHudTexture::DrawSelf(int x, int y, int w, int h, Color color) const
{
	panex::ISurface* surface = panex::GetSurface();
	if (!surface)
		return;
	if (bRenderUsingFont)
	{
		surface->SetTextFont(hFont);
		surface->SetTextColor(color);
		surface->SetTextPos(x, y);
		surface->PrintChar(static_cast<unsigned char>(cCharacterInFont));
		return;
	}
	if (textureId == -1)
		return;
	surface->SetTexture(textureId);
	surface->SetDrawColor(color);
	surface->DrawTexturedSubRect(x, y, x + w, y + h, texCoords[0], texCoords[1], texCoords[2], texCoords[3]);
}

void CHudTexture::DrawSelfCropped(int x, int y, int cropX, int cropY, int cropW, int cropH, Color color) const
{
	panex::ISurface* surface = panex::GetSurface();
	if (!surface)
		return;
	if (bRenderUsingFont)
	{
		surface->SetTextFont(hFont);
		surface->SetTextColor(color);
		// Raised by cropY, so that the first row kept lands on y.
		surface->SetTextPos(x, y - cropY);
		panex::CharRenderInfo info;
		if (!surface->DrawGetCharRenderInfo(static_cast<unsigned char>(cCharacterInFont), info))
			return;
		// Only the rows cropH high below cropY stay: the top is cut for a crop from below the
		// character's top, else the bottom for a crop shorter than the font.
		const int fontTall = surface->GetFontTall(hFont);
		if (fontTall > 0)
		{
			panex::SurfaceVertex& top = info.verts[0];
			panex::SurfaceVertex& bottom = info.verts[1];
			// The share of the height to remove. With a font 40 tall and cropH 10 it is 0.75: for
			// cropY 30 the top edge moves down 30 rows, leaving the last 10, and for cropY 0 the
			// bottom edge moves up, leaving the first 10. Position and texture coordinate move by
			// the same share, so the character isn't squashed.
			const float cut = static_cast<float>(fontTall - cropH) / static_cast<float>(fontTall);
			if (cropY != 0)
			{
				top.y += (bottom.y - top.y) * cut;
				top.t += (bottom.t - top.t) * cut;
			}
			else if (cropH != fontTall)
			{
				const float keep = 1.0f - cut;
				bottom.y = top.y + (bottom.y - top.y) * keep;
				bottom.t = top.t + (bottom.t - top.t) * keep;
			}
		}
		surface->DrawRenderCharFromInfo(info);
		return;
	}
	// An icon of no size (a list entry without "width" or "height") has nothing to crop.
	if (textureId == -1 || Width() <= 0 || Height() <= 0)
		return;
	// Texture distance per icon pixel. In an icon 32 wide, a cropX of 8 starts a quarter of the
	// way from the left coordinate to the right one.
	float sw = (texCoords[2] - texCoords[0]) / Width();
	float th = (texCoords[3] - texCoords[1]) / Height();
	surface->SetTexture(textureId);
	surface->SetDrawColor(color);
	surface->DrawTexturedSubRect(x, y, x + cropW, y + cropH, texCoords[0] + cropX * sw, texCoords[1] + cropY * th,
								 texCoords[0] + (cropX + cropW) * sw, texCoords[1] + (cropY + cropH) * th);
}

// Makes icon names equal whatever their case, so "Ammo" and "ammo" are one entry.
bool CHud::NoCaseLess::operator()(const std::string& a, const std::string& b) const
{
	return strcasecmp(a.c_str(), b.c_str()) < 0;
}

// Entries are added to those already in out, and a script that can't be read adds none.
void LoadHudTextures(std::vector<CHudTexture>& out, const char* baseName, const unsigned char* key)
{
	// The script reader of the weapon scripts: "BASE.txt" from "GAME".
	if (KeyValues* root = ReadKeyValuesScript(filesystem, baseName, key))
	{
		ReadHudTextureData(out, root);
		root->deleteThis();
	}
}

// The pointer is borrowed: the icon stays owned by m_Icons. Null is looked up as an empty name.
CHudTexture* CHud::GetIcon(const char* name)
{
	auto found = m_Icons.find(name ? name : "");
	return found == m_Icons.end() ? nullptr : found->second.get();
}

// The first icon stored under a key stays: a later call with the same key returns it and ignores
// the new texture. Callers may therefore share one icon.
CHudTexture* CHud::AddIcon(const char* key, const CHudTexture& texture)
{
	auto& slot = m_Icons[key];
	if (!slot)
	{
		slot.reset(new CHudTexture(texture));
		slot->Precache();
	}
	return slot.get();
}

CHudTexture* CHud::AddUnsearchableHudIcon(const CHudTexture& texture)
{
	// The key is built from the content, so equal pictures share an icon: left, top, right and
	// bottom follow the file name, as in "sheet_0_0_32_32", and the letter A of a font gives the
	// font's name with "_c65".
	char key[512];
	if (texture.bRenderUsingFont)
		std::snprintf(key, sizeof(key), "%s_c%i", texture.szTextureFile, texture.cCharacterInFont);
	else
		std::snprintf(key, sizeof(key), "%s_%i_%i_%i_%i", texture.szTextureFile, texture.rc[0], texture.rc[2],
					  texture.rc[1], texture.rc[3]);
	return AddIcon(key, texture);
}

CHudTexture* CHud::AddSearchableHudIcon(const CHudTexture& texture) { return AddIcon(texture.szShortName, texture); }

void CHud::LoadTextureLists()
{
	std::vector<CHudTexture> read;
	ReadBothLists(read);
	// The HUD's list comes before the mod's, so a name found in both keeps the HUD's entry.
	for (const CHudTexture& texture : read)
		AddSearchableHudIcon(texture);
	m_bHudTexturesLoaded = true;
}

// Changes the icons in place, so pointers handed out by GetIcon stay good. Names in the lists that
// have no icon yet are passed over, not added.
void CHud::RefreshHudTextures()
{
	if (!m_bHudTexturesLoaded)
		return;
	std::vector<CHudTexture> read;
	ReadBothLists(read);
	panex::ISurface* surface = panex::GetSurface();
	for (const CHudTexture& texture : read)
	{
		CHudTexture* icon = GetIcon(texture.szShortName);
		if (!icon)
			continue;
		// Copied before font icons are skipped, because the second loop reads the font's name from
		// here.
		CopyText(icon->szTextureFile, texture.szTextureFile);
		if (icon->bRenderUsingFont)
			continue;
		std::copy(texture.rc, texture.rc + 4, icon->rc);
		if (surface && icon->textureId != -1)
			surface->BindTextureFile(icon->textureId, icon->szTextureFile, 0, false);
		icon->ComputeTexCoords();
	}
	panex::ISchemeData* scheme = ClientScheme();
	// Goes through all stored icons, so font icons added by content, which the lists may not name,
	// get their font and size measured again too.
	for (auto& entry : m_Icons)
	{
		CHudTexture& icon = *entry.second;
		if (!icon.bRenderUsingFont || !surface)
			continue;
		icon.hFont = scheme ? scheme->GetFont(icon.szTextureFile, true) : panex::kInvalidFont;
		icon.rc[0] = icon.rc[2] = 0;
		icon.rc[1] = surface->GetCharacterWidth(icon.hFont, static_cast<unsigned char>(icon.cCharacterInFont));
		icon.rc[3] = surface->GetFontTall(icon.hFont);
	}
}

// ---- elements ----

CHudElement::CHudElement(const char* elementName) : m_pElementName(elementName) {}

CHudElement::~CHudElement()
{
	// Set by AddHudElement, so an element that was never added skips the search.
	if (m_bNeedsRemove)
		gHUD.RemoveHudElement(this);
	if (gameeventmanager)
		gameeventmanager->RemoveListener(this);
}

bool CHudElement::ShouldDraw() { return !gHUD.IsHidden(m_iHiddenBits); }

CHudElementRegistration::CHudElementRegistration(CreateFn create, int priority)
	: m_pCreate(create), m_iPriority(priority)
{
	// Keeps the list sorted from high to low priority. Walking the links themselves rather than
	// the nodes makes inserting at the head no special case. Among equals the newest comes first:
	// adding a 3 to 5, 3 puts it right after the 5.
	CHudElementRegistration** link = &RegistrationHead();
	while (*link && (*link)->m_iPriority > priority)
		link = &(*link)->m_pNext;
	m_pNext = *link;
	*link = this;
}

CHudElementRegistration* CHudElementRegistration::Head() { return RegistrationHead(); }

void CHudElementRegistration::CreateAllElements()
{
	for (CHudElementRegistration* reg = Head(); reg; reg = reg->m_pNext)
		if (CHudElement* element = reg->m_pCreate ? reg->m_pCreate() : nullptr)
		{
			// The surface draws the HUD's panels as its own.
			if (auto* panel = dynamic_cast<panex::Panel*>(element))
				panel->MarkSurfacePanel();
			gHUD.AddHudElement(element);
		}
}

// ---- the manager ----

CHud::CHud() = default;
CHud::~CHud() = default;

void CHud::Init()
{
	if (usermessages)
		usermessages->HookMessage("ResetHUD", MsgFunc_ResetHUD);
	HudMessageFont();
	// Elements are all created before the first Init runs, so one may look up another there. The
	// icon lists are read after that, so Init can't count on GetIcon finding their entries.
	CHudElementRegistration::CreateAllElements();
	for (CHudElement* element : m_HudList)
		element->Init();
	m_bHudTexturesLoaded = false;
	CheckLayout();
	LoadTextureLists();
}

void CHud::VidInit()
{
	// All elements finish VidInit before the first is reset.
	for (CHudElement* element : m_HudList)
		element->VidInit();
	ResetHUD();
}

void CHud::LevelInit()
{
	for (CHudElement* element : m_HudList)
		element->LevelInit();
}

void CHud::LevelShutdown()
{
	for (CHudElement* element : m_HudList)
		element->LevelShutdown();
}

void CHud::Shutdown()
{
	// Deleting shrinks the list through the element's destructor, so the loop takes the last one
	// until none is left. Without the flag the destructor would leave the pointer in the list and
	// the loop would delete it twice.
	while (!m_HudList.empty())
	{
		CHudElement* element = m_HudList.back();
		// The destructor takes the element out of the list.
		element->m_bNeedsRemove = true;
		delete element;
	}
}

void CHud::ResetHUD()
{
	panex::AnimationController* animations = HudAnimationController();
	// Old animations are dropped before the resets, so that they can't act on freshly reset
	// values. FinishAll follows the resets, to deal with animations they start.
	if (animations)
		animations->DropAll();
	for (CHudElement* element : m_HudList)
		element->Reset();
	if (animations)
		animations->FinishAll();
	m_flMouseSensitivity = 0.0f;
	m_flMouseSensitivityFactor = 0.0f;
}

void CHud::UpdateHud(bool active)
{
	m_iKeyBits &= ~kPerFrameKeyBits;
	if (g_pClientMode)
		g_pClientMode->UpdateViewportVisibility();
}

void CHud::Think()
{
	// m_HudList and m_HudPanels run in parallel, so one index serves both.
	for (size_t i = 0; i < m_HudList.size(); ++i)
	{
		CHudElement* element = m_HudList[i];
		bool visible = element->ShouldDraw();
		element->SetActive(visible);
		// An element's panel is found once: its kind never changes once it is made.
		if (!m_HudPanels[i].known)
			m_HudPanels[i] = PanelOf{dynamic_cast<panex::Panel*>(element), true};
		if (panex::Panel* panel = m_HudPanels[i].panel)
			panel->SetVisible(visible);
		// Hidden elements get no input, but their panels have still been told to hide above.
		if (visible)
			element->ProcessInput();
	}
	if (C_BasePlayer* player = C_BasePlayer::GetLocalPlayer())
	{
		if (C_BaseCombatWeapon* weapon = player->GetActiveWeapon())
			weapon->HandleInput();
	}
}

// Case is ignored and the first match wins. A null or unknown name prints a warning and gives
// null, so callers must check.
CHudElement* CHud::FindElement(const char* name)
{
	for (CHudElement* element : m_HudList)
		if (name && !strcasecmp(element->GetName(), name))
			return element;
	DevWarning("Could not find Hud Element: %s\n", name ? name : "");
	return nullptr;
}

void CHud::AddHudElement(CHudElement* element)
{
	m_HudList.push_back(element);
	// An unresolved entry, which Think fills on its first pass. The two lists must grow and shrink
	// together.
	m_HudPanels.push_back(PanelOf{});
	element->m_bNeedsRemove = true;
}

void CHud::RemoveHudElement(CHudElement* element)
{
	auto found = std::find(m_HudList.begin(), m_HudList.end(), element);
	if (found != m_HudList.end())
	{
		// The panel's entry goes first because its position is worked out from found, which
		// erasing from m_HudList makes invalid.
		m_HudPanels.erase(m_HudPanels.begin() + (found - m_HudList.begin()));
		m_HudList.erase(found);
	}
}

// hideBits are the conditions an element asks to be hidden under. Outside a game, or without a
// local player, everything is hidden.
bool CHud::IsHidden(int hideBits) const
{
	if (!engine || !engine->IsInGame())
		return true;
	C_BasePlayer* player = C_BasePlayer::GetLocalPlayer();
	if (!player)
		return true;
	// A non-zero hidehud replaces the player's own bits rather than adding to them.
	int playerBits = hidehud.GetInt() ? hidehud.GetInt() : player->m_Local.m_iHideHUD;
	if (playerBits & HUD_HIDE_ALL)
		return true;
	// These two bits are also checked against the player's actual health and suit, so they work
	// even when the player's hide bits don't include them.
	if ((hideBits & HUD_HIDE_PLAYERDEAD) && player->GetHealth() <= 0)
		return true;
	if ((hideBits & HUD_HIDE_NEEDSUIT) && !player->m_Local.m_bWearingSuit)
		return true;
	return (hideBits & playerBits) != 0;
}

void CHud::InitColors(panex::ISchemeData* scheme)
{
	if (!scheme)
		return;
	// The colours given here stand in for names the scheme lacks. With no scheme at all the
	// present colours stay.
	m_clrNormal = scheme->GetColor("Normal", Color(255, 208, 64, 255));
	m_clrCaution = scheme->GetColor("Caution", Color(255, 48, 0, 255));
	m_clrYellowish = scheme->GetColor("Yellowish", Color(255, 160, 0, 255));
}

void CHud::DrawProgressBar(int x, int y, int width, int height, float fraction, Color color, int type)
{
	panex::ISurface* surface = panex::GetSurface();
	if (!surface)
		return;
	fraction = std::clamp(fraction, 0.0f, 1.0f);
	// Half the brightness at the same opacity, for the other part of the bar.
	Color dim(color.r() / 2, color.g() / 2, color.b() / 2, color.a());
	auto fill = [&](Color c, int x0, int y0, int x1, int y1) {
		surface->SetDrawColor(c);
		surface->FillRect(x0, y0, x1, y1);
	};
	if (type == 0 || type == 2)
	{
		// For a width of 100 and a fraction of 0.25 the split is at 25. Type 0 draws the left 25
		// dim and the other 75 bright, and type 2 swaps the two. Both parts start from the same
		// offset, so rounding leaves no gap.
		int offset = static_cast<int>(width * fraction);
		fill(type == 0 ? dim : color, x, y, x + offset, y + height);
		fill(type == 0 ? color : dim, x + offset, y, x + width, y + height);
	}
	else if (type == 1)
	{
		// Type 1 splits from the top: the fraction is dim and the rest below it bright.
		int offset = static_cast<int>(height * fraction);
		fill(dim, x, y, x + width, y + offset);
		fill(color, x, y + offset, x + width, y + height);
	}
}

void CHud::DrawIconProgressBar(int x, int y, CHudTexture* icon, CHudTexture* icon2, float fraction, Color color,
							   int type)
{
	if (!icon)
		return;
	fraction = std::clamp(fraction, 0.0f, 1.0f);
	int w = icon->Width(), h = icon->Height();
	if (type == 1)
	{
		// For an icon 64 tall and a fraction of 0.25 the split is at row 16: icon2 shows its first
		// 16 rows, and icon shows its last 48, drawn 16 lower so that they stay where the whole
		// icon would have them. Without icon2 the first part stays empty.
		int offset = static_cast<int>(h * fraction);
		if (icon2)
			icon2->DrawSelfCropped(x, y, 0, 0, w, offset, color);
		icon->DrawSelfCropped(x, y + offset, 0, offset, w, h - offset, color);
	}
	else if (type == 0)
	{
		int offset = static_cast<int>(w * fraction);
		if (icon2)
			icon2->DrawSelfCropped(x, y, 0, 0, offset, h, color);
		icon->DrawSelfCropped(x + offset, y, offset, 0, w - offset, h, color);
	}
}

// Null until there is a client mode, so callers test the result.
panex::AnimationController* HudAnimationController()
{
	return g_pClientMode ? g_pClientMode->GetViewportAnimationController() : nullptr;
}

// Does nothing while there is no controller, so elements may call it at any stage.
void StartHudAnimation(const char* sequence)
{
	if (panex::AnimationController* animations = HudAnimationController())
		animations->RunEvent(sequence);
}

bool IsCloseCaptionEnabled() { return closecaption.GetBool(); }

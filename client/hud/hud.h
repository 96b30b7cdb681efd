#pragma once
// The HUD manager: the elements drawn over the 3D view, created from their
// registrations at start-up, shown or hidden each frame by hide bits, and the
// dictionary of HUD icons read from the texture lists.
#include <cstdint>
#include <cstring>
#include <map>
#include <memory>
#include <new>
#include <string>
#include <vector>

#include "brodel1/keyvalues/color.h"
#include "platform/engine/game_events.h"
#include "platform/engine/panex/panex_types.h"

struct QAngle;
class CBitBufferReader;
class KeyValues;
namespace panex
{
class AnimationController;
class Panel;
class ISchemeData;
} // namespace panex

// Hide bits: carried by the local player's m_iHideHUD and by each element.
enum
{
	HUD_HIDE_WEAPONS = 0x1,
	HUD_HIDE_ALL = 0x4,
	HUD_HIDE_HEALTH = 0x8,
	HUD_HIDE_PLAYERDEAD = 0x10,
	HUD_HIDE_NEEDSUIT = 0x20,
	HUD_HIDE_MISC = 0x40,
	HUD_HIDE_CHAT = 0x80,
	HUD_HIDE_CROSSHAIR = 0x100,
	HUD_HIDE_VEHICLE_CROSSHAIR = 0x200,
	HUD_HIDE_INVEHICLE = 0x400,
};

// An icon of the HUD's texture lists: a rectangle of a texture, or one
// character of a scheme font. A plain record, copied field by field.
struct CHudTexture
{
	char szShortName[64] = {};
	char szTextureFile[64] = {};
	bool bRenderUsingFont = false;
	char cCharacterInFont = 0;
	panex::HFont hFont = 0;
	int32_t textureId = -1; // until set up
	float texCoords[4] = {}; // left, top, right, bottom
	int32_t rc[4] = {}; // left, right, top, bottom, in texels

	int Width() const { return rc[1] - rc[0]; }
	int Height() const { return rc[3] - rc[2]; }
	void Precache();
	void DrawSelf(int x, int y, int w, int h, Color color) const;
	void DrawSelf(int x, int y, Color color) const { DrawSelf(x, y, Width(), Height(), color); }
	void DrawSelfCropped(int x, int y, int cropX, int cropY, int cropW, int cropH, Color color) const;
	// The texture coordinates from the rectangle and the bound texture's size.
	void ComputeTexCoords();
};

class CHudElement : public IGameEventListener2
{
public:
	explicit CHudElement(const char* elementName);
	~CHudElement() override;
	void FireGameEvent(IGameEvent*) override {}
	virtual void Init() {}
	virtual void VidInit() {}
	virtual void LevelInit() {}
	virtual void LevelShutdown() {}
	virtual void Reset() {}
	virtual void ProcessInput() {}
	virtual const char* GetName() const { return m_pElementName; }
	virtual bool ShouldDraw();
	virtual bool IsActive() const { return m_bActive; }
	virtual void SetActive(bool active) { m_bActive = active; }
	virtual void SetHiddenBits(int bits) { m_iHiddenBits = bits; }

	int GetHiddenBits() const { return m_iHiddenBits; }
	bool m_bActive = false;
	int m_iHiddenBits = 0;
	const char* m_pElementName = nullptr;
	bool m_bNeedsRemove = false; // added to the HUD
	bool m_bIsParentedToRoot = false;
};

// One per element class, linked at static start-up in descending priority;
// among equal priorities the later registration comes first.
class CHudElementRegistration
{
public:
	typedef CHudElement* (*CreateFn)();
	CHudElementRegistration(CreateFn create, int priority = 50);
	static CHudElementRegistration* Head();
	static void CreateAllElements();

	CHudElementRegistration* m_pNext = nullptr;
	CreateFn m_pCreate;
	int m_iPriority;
};

// Constructs an element into zero-filled storage, as every registration does.
template <class T> CHudElement* CreateHudElementZeroFilled(const char* name)
{
	void* memory = ::operator new(sizeof(T));
	std::memset(memory, 0, sizeof(T));
	return new (memory) T(name);
}

// Defines an element class's create function. The HUD's own elements are registered in one
// place (hud_elements.cpp), in the order the HUD creates them, whatever order the files link in.
#define QV_HUD_ELEMENT(className)                                                                                \
	CHudElement* CreateHudElement_##className() { return CreateHudElementZeroFilled<className>(#className); }

class CHud
{
public:
	CHud();
	~CHud();
	void Init();
	void VidInit();
	void LevelInit();
	void LevelShutdown();
	void Shutdown();
	// After a saved game is loaded.
	void OnRestore() { ResetHUD(); }
	void ResetHUD();
	// Clears the per-frame key bits, then the client mode updates its viewport.
	void UpdateHud(bool active);
	// The client mode's input step, while the input is active.
	void ProcessInput() { Think(); }
	// Each frame: which elements show, and input for the visible ones.
	void Think();

	// Names compare without case; null (and a developer warning) when missing.
	CHudElement* FindElement(const char* name);
	void AddHudElement(CHudElement* element);
	void RemoveHudElement(CHudElement* element);
	const std::vector<CHudElement*>& Elements() const { return m_HudList; }
	bool IsHidden(int hideBits) const;

	// The icon of that name, null when the texture lists lack it.
	CHudTexture* GetIcon(const char* name);
	CHudTexture* AddUnsearchableHudIcon(const CHudTexture& texture);
	CHudTexture* AddSearchableHudIcon(const CHudTexture& texture);
	void RefreshHudTextures();
	// Reads both texture lists into the dictionary (the first file wins).
	void LoadTextureLists();

	void InitColors(panex::ISchemeData* scheme);
	void DrawProgressBar(int x, int y, int width, int height, float fraction, Color color, int type);
	void DrawIconProgressBar(int x, int y, CHudTexture* icon, CHudTexture* icon2, float fraction, Color color,
							 int type);

	// Set by the client mode from the input system before input runs.
	int m_iKeyBits = 0;
	// The mouse sensitivity a HUD element asks for; 0 leaves the console's.
	float m_flMouseSensitivity = 0.0f;
	// A scale of "sensitivity" that, when not 0, stands for the zoom's own scaling.
	float m_flMouseSensitivityFactor = 0.0f;
	int m_iFlags = 0;
	Color m_clrNormal{255, 208, 64, 255};
	Color m_clrCaution{255, 48, 0, 255};
	Color m_clrYellowish{255, 160, 0, 255};

private:
	CHudTexture* AddIcon(const char* key, const CHudTexture& texture);

	struct NoCaseLess
	{
		bool operator()(const std::string& a, const std::string& b) const;
	};
	std::vector<CHudElement*> m_HudList;
	// Beside each element: the panel it is, once Think has asked (null: none).
	struct PanelOf
	{
		panex::Panel* panel = nullptr;
		bool known = false;
	};
	std::vector<PanelOf> m_HudPanels;
	bool m_bHudTexturesLoaded = false;
	// Records keep their addresses for the HUD's lifetime.
	std::map<std::string, std::unique_ptr<CHudTexture>, NoCaseLess> m_Icons;
};

extern CHud gHUD;

// Reads one texture list ("NAME.txt") into records, in file order.
// key: the cipher key of an enciphered list (the game rules' script key), none for plain text.
void LoadHudTextures(std::vector<CHudTexture>& out, const char* baseName, const unsigned char* key = nullptr);
// The icons of a list's "TextureData" section, appended in file order.
void ReadHudTextureData(std::vector<CHudTexture>& out, KeyValues* root);
// Reads a texture list from text; false when it is no key-value text.
bool ParseHudTextures(std::vector<CHudTexture>& out, const char* text, int length);

// Starts a sequence of the HUD animation script on the viewport's controller.
void StartHudAnimation(const char* sequence);
panex::AnimationController* HudAnimationController();

// The console variable "closecaption".
bool IsCloseCaptionEnabled();

#pragma once
// In-world panels: screens placed in the world that show a widget panel on a
// flat rectangle, and that the player works by looking at them and pressing the
// fire buttons. The server picks the panel's type, size, flags and overlay; the
// client makes the panel, draws it and turns the view ray into cursor and
// button input for it.
#include <cstdint>

#include "brodel1/math/mathlib.h"
#include "brodel1/math/vector.h"
#include "client/entry/c_baseentity.h"
#include "client/panex/editablepanel.h"
#include "client/view/panelmetaclassmgr.h"

class IMaterial;
class KeyValues;
struct Ray;

// Screen flags ("m_fScreenFlags").
enum : int32_t
{
	PANEX_SCREEN_ACTIVE = 0x1,
	PANEX_SCREEN_VISIBLE_TO_TEAMMATES = 0x2,
	PANEX_SCREEN_ATTACHED_TO_VIEWMODEL = 0x4,
};

class C_PanexScreen : public C_BaseEntity
{
public:
	QV_CLIENT_CLASS();
	const char* GetNetworkClassName() const override { return "C_PanexScreen"; }
	C_PanexScreen();
	~C_PanexScreen() override;

	void PreDataUpdate(DataUpdateKind updateType) override;
	void OnDataChanged(DataUpdateKind updateType) override;
	void ClientThink() override;
	int DrawModel(int flags) override;
	bool ShouldDraw() override { return !IsEffectActive(0x20); }
	// A screen on the view model draws with the view model, just after it.
	int ChooseRenderGroup() override { return IsAttachedToViewModel() ? 4 : C_BaseEntity::ChooseRenderGroup(); }
	void GetFollowOrigin(C_BaseEntity* followed, Vector& origin, QAngle& angles) override
	{
		GetAttachedOriginAndAngles(followed, origin, angles);
	}
	// A screen on an attachment of the entity it follows sits there (on the view model, as the
	// view model's field of view shows it); otherwise at the followed entity's origin.
	void GetAttachedOriginAndAngles(C_BaseEntity* followed, Vector& origin, QAngle& angles);

	// Releases the panel held and makes one of the type; the pixel size is the panel's, 0 without one.
	void CreateScreenPanel(const char* typeName);
	// u left (0) to right (1), v top (0) to bottom (1), t the fraction along the ray; false when parallel.
	bool IntersectWithRay(const Ray& ray, float* u, float* v, float* t);
	bool IsBackfacing(const Vector& viewOrigin);
	bool IsVisibleToTeam(int team);
	bool AcceptsInput() const { return m_bAcceptsInput; }
	void SetAcceptsInput(bool accepts) { m_bAcceptsInput = accepts; }
	bool IsActive() const { return (m_fScreenFlags & PANEX_SCREEN_ACTIVE) != 0; }
	bool IsVisibleOnlyToTeammates() const { return (m_fScreenFlags & PANEX_SCREEN_VISIBLE_TO_TEAMMATES) != 0; }
	bool IsAttachedToViewModel() const { return (m_fScreenFlags & PANEX_SCREEN_ATTACHED_TO_VIEWMODEL) != 0; }
	void SetButtonState(int buttons);
	void LoseFocus();
	// Corners of the rectangle: the entity's origin is the lower left.
	void ComputeEdges(Vector* upperLeft, Vector* upperRight, Vector* lowerLeft);
	// Panel space (origin at the upper left, rows toward -y) to the world.
	void ComputePanelToWorld();
	const Matrix3x4& PanelToWorld() const { return m_PanelToWorld; }
	panex::Panel* GetPanel() const { return m_PanelWrapper.GetPanel(); }

	// The screens in the world, newest first.

	int m_nPixelWidth = 0;
	int m_nPixelHeight = 0;
	float m_flWidth = 0.0f;
	float m_flHeight = 0.0f;
	int32_t m_nPanelName = -1;
	int m_nButtonState = 0;
	int m_nButtonPressed = 0;
	int m_nButtonReleased = 0;
	int m_nOldPx = -1;
	int m_nOldPy = -1;
	int m_nOldButtonState = 0;
	int32_t m_nAttachmentIndex = 0;
	int32_t m_nOverlayMaterial = -1;
	int32_t m_fScreenFlags = 0;
	int32_t m_nOldPanelName = -1;
	int32_t m_nOldOverlayMaterial = -1;
	bool m_bLoseThinkNextFrame = false;
	bool m_bAcceptsInput = true;

private:
	Matrix3x4 m_PanelToWorld;
	IMaterial* m_WriteZMaterial = nullptr;
	IMaterial* m_OverlayMaterial = nullptr;
	CMetaClassPanelHolder m_PanelWrapper;
};

// What a screen panel is made with: the screen it shows on.
struct PanexScreenInitData_t
{
	C_BaseEntity* m_pEntity = nullptr;
};

// The panel shown on an in-world screen, laid out from its type's "resfile".
class CPanexScreenPanel : public panex::EditablePanel
{
public:
	CPanexScreenPanel(panex::Panel* parent, const char* panelName);

	// False when the type's "pixelswide" or "pixelshigh" is below 1 or its layout file does not load.
	virtual bool Init(KeyValues* keyValues, PanexScreenInitData_t* initData);
	// Besides the toolkit's controls, "MaterialImage" and "MaterialButton": a texture, a button of textures.
	panex::Panel* CreateControlByName(const char* controlName) override;

	CHandleBase m_hEntity;
};

// The screen the player looks at from the view, within reach and usable by the team; null for none.
C_PanexScreen* FindNearbyScreen(const Vector& viewPosition, const QAngle& viewAngles, int team);
// The player's command code: a screen found thinks every frame; one dropped releases its buttons.
void ActivateScreenInput(C_PanexScreen* screen);
void DeactivateScreenInput(C_PanexScreen* screen);
void SetScreenButtonState(C_PanexScreen* screen, int buttons);
// Frees the cached layout files (at shutdown and when the scheme reloads).
void FlushScreenResourceCache();

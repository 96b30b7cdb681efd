/*
 * Puts an interactive panel on a flat rectangle in the world, draws it there, and turns the local
 * player's aim and buttons into mouse input for it. Network updates bring string table indices,
 * which OnDataChanged resolves to build the panel and pick the overlay material. Drawing and
 * aiming both rest on ComputeEdges, so the picture and the cursor agree. Input is driven from
 * outside: FindNearbyScreen picks a screen, ActivateScreenInput starts its think,
 * SetScreenButtonState feeds it buttons, and DeactivateScreenInput asks for one last think that
 * lets go of the mouse.
 */
#include "client/entities/c_panexscreen.h"

#include <strings.h>

#include <cmath>
#include <cstring>
#include <map>
#include <string>
#include <vector>

#include "brodel1/keyvalues/keyvalues.h"
#include "brodel1/math/collision.h"
#include "brodel1/math/mathlib.h"
#include "client/animation/bone_setup.h"
#include "client/effects/meshbuilder.h"
#include "client/entry/client_util.h"
#include "client/entry/engine_interfaces.h"
#include "client/panex/clientpanex.h"
#include "client/player/c_baseplayer.h"
#include "client/player/c_baseviewmodel.h"
#include "client/view/bitmappanels.h"
#include "client/view/clienteffectprecachesystem.h"
#include "client/view/cliententitylist.h"
#include "client/view/clientmode.h"
#include "client/view/clientthinklist.h"
#include "client/view/panelmetaclassmgr.h"
#include "client/view/viewrender_state.h"
#include "platform/brodel0/dbg.h"
#include "platform/engine/material_system.h"
#include "platform/engine/panex/iinputinternal.h"
#include "platform/engine/panex/imaterialsurface.h"
#include "platform/engine/spatial_partition.h"
#include "platform/engine/stringtable.h"

QV_CLIENT_CLASS_IMPL(C_PanexScreen, DT_PanexScreen, CPanexScreen);
EXTERN_RECV_TABLE(DT_BaseEntity);
// The panel name and the overlay material travel as string table indices, which TableString looks
// up on arrival.
RECV_TABLE_BEGIN(C_PanexScreen, DT_PanexScreen)
RecvPropDataTable("baseclass", 0, 0, &REFERENCE_RECV_TABLE(DT_BaseEntity)), RecvPropFloat(RECV_MEMBER(m_flWidth)),
	RecvPropFloat(RECV_MEMBER(m_flHeight)), RecvPropInt(RECV_MEMBER(m_nAttachmentIndex)),
	RecvPropInt(RECV_MEMBER(m_nPanelName)), RecvPropInt(RECV_MEMBER(m_fScreenFlags)),
	RecvPropInt(RECV_MEMBER(m_nOverlayMaterial)),
RECV_TABLE_END()

namespace
{
// The look ray is longer than the reach to the screen, so a screen close by can still be hit at a
// slant.
constexpr float kLookReach = 160.0f;
constexpr float kScreenReach = 80.0f;
// Bits of the button mask given to SetButtonState.
constexpr int kPrimaryButton = 0x1;
constexpr int kSecondaryButton = 0x800;
constexpr int kMouseLeft = 0;
constexpr int kMouseRight = 1;
constexpr char kPanexTextures[] = "PANEX textures";

// Null for a missing table or an index out of range. Callers read that as no panel, or as the
// default overlay.
const char* TableString(const char* table, int index)
{
	IStringTable* strings = networkstringtable ? networkstringtable->FindTable(table) : nullptr;
	if (!strings || index < 0 || index >= strings->GetNumStrings())
		return nullptr;
	return strings->GetString(index);
}

// u runs from the first corner toward the second, v toward the third, t along the ray; false when the
// ray runs parallel to the plane or meets it outside its length.
bool RayParallelogramIntersect(const Vector& start, const Vector& delta, const Vector& first, const Vector& second,
							   const Vector& third, float* u, float* v, float* t)
{
	// Solves start + t * delta = first + u * a + v * b by Cramer's rule. det is near zero when the
	// ray lies along the plane, and dividing by it would give meaningless values.
	const Vector a = second - first, b = third - first;
	const Vector p = CrossProduct(delta, b);
	const float det = DotProduct(a, p);
	if (fabsf(det) < 1e-6f)
		return false;
	const Vector offset = start - first;
	const Vector q = CrossProduct(offset, a);
	*u = DotProduct(offset, p) / det;
	*v = DotProduct(delta, q) / det;
	*t = DotProduct(b, q) / det;
	// The slack keeps hits right at the ray's ends from being lost to rounding. u and v are not
	// limited here, so callers have to check that the hit lies inside the rectangle.
	constexpr float kSlack = 1e-3f;
	return *t >= -kSlack && *t <= 1.0f + kSlack;
}

// Layout files by name, loaded once and kept until flushed.
std::map<std::string, KeyValues*>& ResourceCache()
{
	static std::map<std::string, KeyValues*> cache;
	return cache;
}

KeyValues* CachedResourceFile(const char* name)
{
	// Names are lowercased for the key, so spellings that differ only in case share one layout.
	std::string key(name);
	for (char& c : key)
		c = static_cast<char>(tolower(static_cast<unsigned char>(c)));
	auto found = ResourceCache().find(key);
	if (found != ResourceCache().end())
		return found->second;
	// Kept whether or not the file loads: one that does not is an empty layout from now on.
	KeyValues* layout = new KeyValues(name);
	layout->LoadFromFile(filesystem, name);
	ResourceCache()[key] = layout;
	// The cache keeps ownership: the pointer is good until FlushScreenResourceCache, and callers
	// must not delete it.
	return layout;
}
} // namespace

C_PanexScreen::C_PanexScreen()
{
	if (materials)
	{
		// Both pointers start on the same material but each takes its own reference, so the
		// overlay can later be swapped and released without touching m_WriteZMaterial.
		m_WriteZMaterial = materials->LookupMaterial("engine/writez", kPanexTextures);
		m_WriteZMaterial->AddReference();
		m_OverlayMaterial = m_WriteZMaterial;
		m_OverlayMaterial->AddReference();
	}
}

C_PanexScreen::~C_PanexScreen()
{
	m_PanelWrapper.Deactivate();
	if (m_OverlayMaterial)
		m_OverlayMaterial->ReleaseReference();
	if (m_WriteZMaterial)
		m_WriteZMaterial->ReleaseReference();
}

void C_PanexScreen::PreDataUpdate(DataUpdateKind updateType)
{
	C_BaseEntity::PreDataUpdate(updateType);
	// Taken before the new values are written; OnDataChanged has nothing else to compare with.
	m_nOldPanelName = m_nPanelName;
	m_nOldOverlayMaterial = m_nOverlayMaterial;
}

void C_PanexScreen::OnDataChanged(DataUpdateKind updateType)
{
	C_BaseEntity::OnDataChanged(updateType);
	// Creation is tested on its own because the first index received may equal the member's
	// starting value, and then no change would show.
	if (updateType == UPDATE_KIND_CREATED || m_nPanelName != m_nOldPanelName)
	{
		CreateScreenPanel(TableString("PanexScreen", m_nPanelName));
		// A button held on the old panel must not count as held on the new one.
		m_nButtonState = 0;
	}
	if (m_nOverlayMaterial != m_nOldOverlayMaterial && materials)
	{
		if (m_OverlayMaterial)
			m_OverlayMaterial->ReleaseReference();
		const char* name = TableString("Materials", m_nOverlayMaterial);
		// An index without a name falls back to the depth-only material, so the overlay still
		// hides what lies behind.
		m_OverlayMaterial = name ? materials->LookupMaterial(name, kPanexTextures) : m_WriteZMaterial;
		if (m_OverlayMaterial)
			m_OverlayMaterial->AddReference();
	}
}

// Replaces whatever panel there was. When none results the pixel size is zero and GetPanel is
// null, which makes ClientThink and DrawModel return early.
void C_PanexScreen::CreateScreenPanel(const char* typeName)
{
	m_PanelWrapper.Deactivate();
	PanexScreenInitData_t init;
	// Lets the panel's Init find the screen it belongs to and set whether that screen accepts
	// input.
	init.m_pEntity = this;
	// The meta-class name comes from the server: one the definitions lack makes nothing.
	if (typeName && typeName[0])
		m_PanelWrapper.Activate(typeName, nullptr, 0, &init);
	// The size is the one Init has set from the definition, in pixels; m_flWidth and m_flHeight
	// are the world size.
	if (panex::Panel* held = m_PanelWrapper.GetPanel())
		held->GetSize(m_nPixelWidth, m_nPixelHeight);
	else
		m_nPixelWidth = m_nPixelHeight = 0;
}

// --- geometry ------------------------------------------------------------------------------

void C_PanexScreen::ComputeEdges(Vector* upperLeft, Vector* upperRight, Vector* lowerLeft)
{
	// The entity's origin is the lower left corner; the width runs along its forward axis.
	Vector forward, right, up;
	AnglesToVectors(GetAbsAngles(), &forward, &right, &up);
	// Up the screen is the entity's left.
	const Vector yAxis = right * -1.0f;
	*lowerLeft = GetAbsOrigin();
	*upperLeft = *lowerLeft + yAxis * m_flHeight;
	*upperRight = *upperLeft + forward * m_flWidth;
}

bool C_PanexScreen::IntersectWithRay(const Ray& ray, float* u, float* v, float* t)
{
	Vector upperLeft, upperRight, lowerLeft;
	ComputeEdges(&upperLeft, &upperRight, &lowerLeft);
	// With the upper left as first corner, u grows to the right and v downward, as panel pixels
	// do. (0, 0) is the upper left and (1, 1) the lower right.
	return RayParallelogramIntersect(ray.m_vecStart, ray.m_vecDelta, upperLeft, upperRight, lowerLeft, u, v, t);
}

bool C_PanexScreen::IsBackfacing(const Vector& viewOrigin)
{
	Vector up;
	AnglesToVectors(GetAbsAngles(), nullptr, nullptr, &up);
	// The screen faces along its up axis. A viewer 10 units in front gives -10, which is not
	// backfacing.
	return DotProduct(GetAbsOrigin() - viewOrigin, up) > 0.0f;
}

bool C_PanexScreen::IsVisibleToTeam(int team)
{
	// A team of zero or less sees every screen, and so does everyone when the owner can't be
	// found.
	if (!IsVisibleOnlyToTeammates() || team <= 0)
		return true;
	C_BaseEntity* owner = ClientEntityList().GetBaseEntityFromHandle(GetOwnerEntityHandle());
	return !owner || owner->m_iTeamNum == team;
}

// --- input ---------------------------------------------------------------------------------

void C_PanexScreen::SetButtonState(int buttons)
{
	// Pressed and released are the bits that changed: from 0x1 to 0x801, pressed is 0x800 and
	// released is 0. They stay set until the next call, and ClientThink injects them each time it
	// runs, so this has to be called anew for each think.
	m_nOldButtonState = m_nButtonState;
	m_nButtonState = buttons;
	m_nButtonPressed = buttons & ~m_nOldButtonState;
	m_nButtonReleased = m_nOldButtonState & ~buttons;
}

void C_PanexScreen::LoseFocus()
{
	// The think is not stopped here: the next one has to release the mouse first and then switches
	// itself off.
	m_bLoseThinkNextFrame = true;
	m_nOldButtonState = 0;
}

void C_PanexScreen::ClientThink()
{
	C_BaseEntity::ClientThink();
	C_BasePlayer* player = C_BasePlayer::GetLocalPlayer();
	if (!GetPanel() || !player)
		return;
	Vector forward;
	AnglesToVectors(player->EyeAngles(), &forward, nullptr, nullptr);
	Ray ray;
	const Vector eye = player->EyePosition();
	ray.Init(eye, eye + forward * 1000.0f);
	float u = 0.0f, v = 0.0f, t = 0.0f;
	if (!IntersectWithRay(ray, &u, &v, &t))
		return;
	// Aim beyond the edges leaves the panel alone, except in the last think, where a held button
	// still has to be released.
	if ((u < 0.0f || u > 1.0f || v < 0.0f || v > 1.0f) && !m_bLoseThinkNextFrame)
		return;
	panex::IInputInternal* input = GetInputInternal();
	if (!input)
		return;
	// While the screen is worked all the mouse goes to its panel, in the panel's pixels.
	if (g_pClientMode)
		g_pClientMode->ActivateInGamePanelContext(GetPanel());
	// Scales to the nearest pixel: u = 0.25 on a panel 240 wide gives 60.
	const int px = static_cast<int>(u * static_cast<float>(m_nPixelWidth) + 0.5f);
	const int py = static_cast<int>(v * static_cast<float>(m_nPixelHeight) + 0.5f);
	// The cursor is injected only when it has moved to another pixel.
	if (px != m_nOldPx || py != m_nOldPy)
	{
		input->InjectCursorPos(px, py);
		m_nOldPx = px;
		m_nOldPy = py;
	}
	if (m_nButtonPressed & kPrimaryButton)
		input->InjectMousePressed(static_cast<panex::MouseCode>(kMouseLeft));
	if (m_nButtonPressed & kSecondaryButton)
		input->InjectMousePressed(static_cast<panex::MouseCode>(kMouseRight));
	// Losing focus releases the left button even if the player still holds it, so the panel isn't
	// left with a button stuck down.
	if ((m_nButtonReleased & kPrimaryButton) || m_bLoseThinkNextFrame)
		input->InjectMouseReleased(static_cast<panex::MouseCode>(kMouseLeft));
	if (m_nButtonReleased & kSecondaryButton)
		input->InjectMouseReleased(static_cast<panex::MouseCode>(kMouseRight));
	if (m_bLoseThinkNextFrame)
	{
		m_bLoseThinkNextFrame = false;
		// ActivateScreenInput starts the think again.
		SetNextClientThink(CLIENT_THINK_NEVER);
	}
	// Closes the context opened above. Nothing returns between the two, and an early return added
	// there would leave it open.
	if (g_pClientMode)
		g_pClientMode->DeactivateInGamePanelContext();
}

int C_PanexScreen::DrawModel(int)
{
	if (!GetPanel() || !IsActive())
		return 0;
	C_BasePlayer* player = C_BasePlayer::GetLocalPlayer();
	// Team-only screens are hidden from other teams, and a screen seen from behind is not drawn at
	// all.
	if (!player || !IsVisibleToTeam(player->m_iTeamNum) || IsBackfacing(CurrentViewOrigin()))
		return 0;
	// Worked out for each draw, since the entity may have moved since the last one.
	ComputePanelToWorld();
	if (g_pMatSystemSurface)
		g_pMatSystemSurface->DrawPanelIn3DSpace(GetPanel()->GetPanelHandle(), m_PanelToWorld, m_nPixelWidth,
												m_nPixelHeight, m_flWidth, m_flHeight);
	if (!materials || !m_OverlayMaterial)
		return 1;
	// The overlay over the panel; the default writes depth only, so nothing behind shows through.
	const Matrix3x4& m = m_PanelToWorld;
	// The 3x4 matrix, row by row, with the row 0 0 0 1 added to make it 4x4.
	const float toWorld[16] = {m[0][0], m[0][1], m[0][2], m[0][3], m[1][0], m[1][1], m[1][2], m[1][3],
							   m[2][0], m[2][1], m[2][2], m[2][3], 0.0f,	0.0f,	0.0f,	1.0f};
	materials->MatrixMode(MATERIAL_MODEL);
	materials->PushMatrix();
	materials->LoadMatrix(toWorld);
	materials->Bind(m_OverlayMaterial, this);
	CMeshBuilder quad;
	quad.Begin(materials->DynamicMeshFor(false, nullptr, nullptr, m_OverlayMaterial), MATERIAL_QUADS, 1);
	// x, y, u and v of each corner. The matrix has its origin at the upper left with y pointing
	// up, so the lower corners lie at -m_flHeight.
	const float corners[4][4] = {{0.0f, 0.0f, 0.0f, 0.0f},
								 {m_flWidth, 0.0f, 1.0f, 0.0f},
								 {m_flWidth, -m_flHeight, 1.0f, 1.0f},
								 {0.0f, -m_flHeight, 0.0f, 1.0f}};
	for (const auto& corner : corners)
	{
		quad.Position3f(corner[0], corner[1], 0.0f);
		quad.TexCoord2f(0, corner[2], corner[3]);
		quad.Color4ub(255, 255, 255, 255);
		quad.AdvanceVertex();
	}
	quad.End(false, true);
	// The pop acts on the current matrix mode, so the mode is set again to match the push.
	materials->MatrixMode(MATERIAL_MODEL);
	materials->PopMatrix();
	return 1;
}

void C_PanexScreen::GetAttachedOriginAndAngles(C_BaseEntity* followed, Vector& origin, QAngle& angles)
{
	if (followed && m_nAttachmentIndex > 0)
	{
		// Bone access is opened just for this query and put back as it was, whether or not the
		// attachment is found.
		const bool normal = IsBoneAccessAllowed(false), viewModel = IsBoneAccessAllowed(true);
		AllowBoneAccess(true, true);
		const bool found = followed->GetAttachment(m_nAttachmentIndex, origin, angles);
		AllowBoneAccess(normal, viewModel);
		if (found)
		{
			if (IsAttachedToViewModel())
				ConvertViewModelAttachment(origin, true);
			return;
		}
	}
	// Reached when nothing is followed, when the attachment index is not positive, or when the
	// lookup fails.
	C_BaseEntity::GetFollowOrigin(followed, origin, angles);
}

void C_PanexScreen::ComputePanelToWorld()
{
	Vector upperLeft, upperRight, lowerLeft;
	ComputeEdges(&upperLeft, &upperRight, &lowerLeft);
	// The origin sits at the upper left corner, where the panel's pixel (0, 0) belongs.
	AnglesToMatrixWithPosition(GetAbsAngles(), upperLeft, m_PanelToWorld);
}

// The material the screens' overlays write depth with, held while effects are precached.
CLIENTEFFECT_GROUP(PrecacheEffectPanexScreen, "engine/writez")

void ActivateScreenInput(C_PanexScreen* screen)
{
	if (screen)
		screen->SetNextClientThink(CLIENT_THINK_ALWAYS);
}

void DeactivateScreenInput(C_PanexScreen* screen)
{
	if (screen)
		screen->LoseFocus();
}

void SetScreenButtonState(C_PanexScreen* screen, int buttons)
{
	if (screen)
		screen->SetButtonState(buttons);
}

namespace
{
// Keeps the handles of the in-world panels among the entities the partition finds.
class CPanexScreenEnumerator final : public IPartitionEnumerator
{
public:
	IterationReply EnumElement(IHandleEntity* handleEntity) override
	{
		if (!handleEntity)
			return ITERATION_CONTINUE;
		// Entities are kept as handles, so one that goes away later is found as null instead of
		// leaving a stale pointer.
		C_BaseEntity* entity = ClientEntityList().GetBaseEntityFromHandle(handleEntity->GetRefHandle());
		if (dynamic_cast<C_PanexScreen*>(entity))
			m_Screens.push_back(handleEntity->GetRefHandle());
		// Goes on after a match too, because the nearest screen is chosen only once all are known.
		return ITERATION_CONTINUE;
	}
	int GetScreenCount() const { return static_cast<int>(m_Screens.size()); }
	C_PanexScreen* GetScreen(int index) const
	{
		// The static cast holds because EnumElement stores only handles of entities that passed
		// the dynamic cast.
		return static_cast<C_PanexScreen*>(ClientEntityList().GetBaseEntityFromHandle(m_Screens[index]));
	}

private:
	std::vector<CHandleBase> m_Screens;
};
} // namespace

C_PanexScreen* FindNearbyScreen(const Vector& viewPosition, const QAngle& viewAngles, int team)
{
	Vector forward;
	AnglesToForward(viewAngles, forward);
	Ray look;
	look.Init(viewPosition, viewPosition + forward * kLookReach);
	CPanexScreenEnumerator screens;
	if (partition)
		partition->EnumerateElementsInSphere(SPATIAL_CLIENT_NON_STATIC_EDICTS, viewPosition, kScreenReach, false,
											 &screens);
	C_PanexScreen* best = nullptr;
	// Hits have t of about 1 at most, so the first screen that qualifies beats this.
	float bestDistance = 2.0f;
	for (int i = screens.GetScreenCount(); --i >= 0;)
	{
		C_PanexScreen* screen = screens.GetScreen(i);
		if (!screen || screen->IsBackfacing(viewPosition) || !screen->IsActive() || !screen->AcceptsInput())
			continue;
		if (team >= 1 && !screen->IsVisibleToTeam(team))
			continue;
		Vector up;
		AnglesToVectors(screen->GetAbsAngles(), nullptr, nullptr, &up);
		// The distance along the screen's normal, not to its origin: a viewer far to the side of a
		// wide screen can still be close in front of it.
		const float infront = DotProduct(viewPosition - screen->GetAbsOrigin(), up);
		if (infront < 0.0f || infront > kScreenReach)
			continue;
		float u = 0.0f, v = 0.0f, t = 0.0f;
		if (!screen->IntersectWithRay(look, &u, &v, &t))
			continue;
		// t is a fraction of the look ray, so 0.25 means 40 units away; the smallest wins.
		if (u < 0.0f || u > 1.0f || v < 0.0f || v > 1.0f || t >= bestDistance)
			continue;
		best = screen;
		bestDistance = t;
	}
	return best;
}

// --- the screen's panel --------------------------------------------------------------------

namespace
{
CPanelFactory<CPanexScreenPanel, PanexScreenInitData_t> g_PanexScreenPanelFactory("panex_screen_panel");
}

CPanexScreenPanel::CPanexScreenPanel(panex::Panel* parent, const char* panelName)
	: panex::EditablePanel(parent, panelName)
{
}

// Fails only for a size below one pixel. Without key values the panel is 240 by 160, has no layout
// and accepts input.
bool CPanexScreenPanel::Init(KeyValues* keyValues, PanexScreenInitData_t* initData)
{
	const char* layout = keyValues ? keyValues->GetString("resfile", "") : "";
	// Passing the cached layout saves reading the file again for each screen that uses it.
	if (layout[0])
		LoadControlSettings(layout, nullptr, CachedResourceFile(layout));
	const int wide = keyValues ? keyValues->GetInt("pixelswide", 240) : 240;
	const int tall = keyValues ? keyValues->GetInt("pixelshigh", 160) : 160;
	if (wide < 1 || tall < 1)
		return false;
	if (initData && initData->m_pEntity)
	{
		m_hEntity = initData->m_pEntity->GetRefEHandle();
		// The entity may be of another class, and then only its handle is kept.
		if (auto* screen = dynamic_cast<C_PanexScreen*>(initData->m_pEntity))
			screen->SetAcceptsInput(!keyValues || keyValues->GetInt("acceptsinput", 1) != 0);
	}
	else
		m_hEntity = CHandleBase();
	// Comes after the layout has loaded, so the size from the key values stands. CreateScreenPanel
	// reads it back.
	SetBounds(0, 0, wide, tall);
	return true;
}

// Maps two control names of the layout files to the bitmap controls; other names go to the base
// class.
panex::Panel* CPanexScreenPanel::CreateControlByName(const char* controlName)
{
	if (controlName && strncmp(controlName, "MaterialImage", 20) == 0)
		return new CBitmapPanel(nullptr, "BitmapPanel");
	if (controlName && strncmp(controlName, "MaterialButton", 20) == 0)
		return new CBitmapButton(nullptr, "BitmapButton", "");
	return panex::EditablePanel::CreateControlByName(controlName);
}

void FlushScreenResourceCache()
{
	for (auto& entry : ResourceCache())
		entry.second->deleteThis();
	// The entries now point to deleted layouts, so they have to go as well. The next screen made
	// loads its file afresh.
	ResourceCache().clear();
}

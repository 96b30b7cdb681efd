/*
 * Puts a flat rectangle entity in the world or on another entity and networks which client panel
 * it shows. The panel name and the overlay material travel as string table indices. Spawn turns
 * the keyed width and height into bounds, and Activate then resolves the keyed overlay. Screens
 * made by code come from CreatePanexScreen, which spawns first and only then names, attaches and
 * owns the screen.
 */
#include "server/world/panexscreen.h"

#include <cstring>

#include "brodel1/math/mathlib.h"
#include "platform/engine/engine_server.h"
#include "platform/engine/stringtable.h"
#include "platform/quenlib/qstrings.h"
#include "server/entry/createentity.h"
#include "server/entry/entityfactory.h"
#include "server/entry/server_game.h"
#include "server/entry/stringtable_saverestore.h"
#include "server/entry/util.h"
#include "shared/entity/text_values.h"

EXTERN_SEND_TABLE(DT_BaseEntity);

DATA_BEGIN(CPanexScreen)
DATA_CUSTOM_FIELD(m_nPanelName, GetPanexScreenSaveRestoreOps())
DATA_FIELD(m_nAttachmentIndex, FIELD_INTEGER)
DATA_FIELD(m_nOverlayMaterial, FIELD_INTEGER)
DATA_FIELD(m_fScreenFlags, FIELD_INTEGER)
DATA_KEYFIELD(m_flWidth, FIELD_FLOAT, "width")
DATA_KEYFIELD(m_flHeight, FIELD_FLOAT, "height")
DATA_KEYFIELD(m_strOverlayMaterial, FIELD_STRING, "overlaymaterial")
DATA_INPUTFUNC(FIELD_VOID, "SetActive", InputSetActive)
DATA_INPUTFUNC(FIELD_VOID, "SetInactive", InputSetInactive)
DATA_END()

QV_SERVER_CLASS_IMPL(CPanexScreen, DT_PanexScreen)
SEND_TABLE_BEGIN(CPanexScreen, DT_PanexScreen)
SendPropDataTable("baseclass", 0, &REFERENCE_SEND_TABLE(DT_BaseEntity)),
	SendPropFloat(SEND_MEMBER(m_flWidth), 0, PROPF_NOSCALE), SendPropFloat(SEND_MEMBER(m_flHeight), 0, PROPF_NOSCALE),
	SendPropInt(SEND_MEMBER(m_nAttachmentIndex), 5, PROPF_UNSIGNED),
	SendPropInt(SEND_MEMBER(m_nPanelName), 8, PROPF_UNSIGNED), SendPropInt(SEND_MEMBER(m_fScreenFlags), 3, PROPF_UNSIGNED),
	SendPropInt(SEND_MEMBER(m_nOverlayMaterial), 10, PROPF_UNSIGNED), SEND_TABLE_END()

QV_ENTITY_FACTORY(panex_screen, CPanexScreen);
QV_ENTITY_FACTORY(panex_screen_team, CPanexScreen);
QV_PRECACHE_AT_LEVEL_START(panex_screen);

bool CPanexScreen::KeyValue(const char* keyNameIn, const char* value)
{
	// The key is cut at '#' in a local copy, so "width#2" reaches the base class as "width". A
	// null key becomes an empty one.
	char keyName[256];
	Q_strncpy(keyName, keyNameIn ? keyNameIn : "", sizeof(keyName));
	if (char* hash = strchr(keyName, '#'))
		*hash = 0;
	if (Q_strcasecmp(keyName, "panelname") == 0)
	{
		// m_nPanelName holds a table index, not text, so the data table cannot fill it from this
		// key.
		SetPanelName(value);
		return true;
	}
	if (Q_strcasecmp(keyName, "angles") == 0)
	{
		// The panel faces along the entity's X axis: turn the given angles onto it.
		QAngle given;
		UTIL_StringToVector(&given.x, value);
		Matrix3x4 rotation, aboutY, aboutZ, turned, result;
		AnglesToMatrix(given, rotation);
		AnglesToMatrix(QAngle(90, 0, 0), aboutY);
		AnglesToMatrix(QAngle(0, 90, 0), aboutZ);
		// The order matters: given rotation, then 90 degrees about Y, then 90 about Z. For "0 0 0"
		// the width runs along +Y, the height along +Z and the panel's normal along +X.
		ConcatTransforms(rotation, aboutY, turned);
		ConcatTransforms(turned, aboutZ, result);
		QAngle angles;
		MatrixToAngles(result, angles);
		SetAbsAngles(angles);
		return true;
	}
	return BaseClass::KeyValue(keyName, value);
}

void CPanexScreen::Precache()
{
	// SetOverlayMaterial accepts only names found in the materials table, so the keyed one is
	// precached before Activate looks it up.
	if (m_strOverlayMaterial)
		PrecacheMaterial(STRING(m_strOverlayMaterial));
}

void CPanexScreen::Spawn()
{
	Precache();
	AddEFlags(EFLAG_FORCE_CHECK_TRANSMIT);
	UpdateTransmitState();
	NetworkSet(m_nAttachmentIndex, 0);
	SetSolid(SHAPE_OBB);
	AddSolidFlags(SOLIDF_NOT_SOLID);
	// Passing the fields back in looks idle, but it derives the collision bounds from the keyed
	// size.
	SetActualSize(m_flWidth, m_flHeight);
	// This replaces the whole flag word, so the teammates bit has to be set after Spawn to last.
	NetworkSet(m_fScreenFlags, SCREEN_ACTIVE);
	SetTakeDamage(0);
	AddFlag(FL_NOTARGET);
}

void CPanexScreen::Activate()
{
	BaseClass::Activate();
	// An overlay that was already set, or restored from a save, is kept.
	if (m_nOverlayMaterial == kNoOverlayMaterial)
		SetOverlayMaterial(m_strOverlayMaterial ? STRING(m_strOverlayMaterial) : "");
}

int CPanexScreen::UpdateTransmitState()
{
	// A screen on something is sent by that thing (a view model sends its screens), never by itself.
	if (GetMoveParent())
		return SetTransmitState(FL_EDICT_DONTSEND);
	return BaseClass::UpdateTransmitState();
}

// Looks the name up before adding it, so screens showing the same panel share one index. The index
// is sent in 8 unsigned bits, which hold 0 to 255.
void CPanexScreen::SetPanelName(const char* name)
{
	if (!g_pStringTablePanexScreen)
		return;
	int index = g_pStringTablePanexScreen->FindStringIndex(name);
	if (index == INVALID_STRING_INDEX)
		index = g_pStringTablePanexScreen->AddString(name, 0, nullptr);
	if (index != m_nPanelName)
	{
		m_nPanelName = index;
		NetworkStateChanged();
	}
}

const char* CPanexScreen::GetPanelName() const
{
	return g_pStringTablePanexScreen ? g_pStringTablePanexScreen->GetString(m_nPanelName) : nullptr;
}

void CPanexScreen::SetOverlayMaterial(const char* name)
{
	// An unknown name, or a missing table, ends as kNoOverlayMaterial. That is 1023, the highest
	// value the 10-bit network field can hold, so real indices must stay below it.
	const bool known =
		name && g_pStringTableMaterials && g_pStringTableMaterials->FindStringIndex(name) != INVALID_STRING_INDEX;
	// The lookup says so when the material is missing.
	const int index = GetMaterialIndex(name);
	const int overlay = known ? index : kNoOverlayMaterial;
	if (overlay != m_nOverlayMaterial)
	{
		m_nOverlayMaterial = overlay;
		NetworkStateChanged();
	}
}

void CPanexScreen::SetActive(bool active)
{
	if (IsActive() == active)
		return;
	// Only the active bit changes; the other flags survive.
	m_fScreenFlags = active ? (m_fScreenFlags | SCREEN_ACTIVE) : (m_fScreenFlags & ~SCREEN_ACTIVE);
	NetworkStateChanged();
}

void CPanexScreen::InputSetActive(InputData&) { SetActive(true); }

void CPanexScreen::SetActualSize(float width, float height)
{
	m_flWidth = width;
	m_flHeight = height;
	// A negative size extends the rectangle to the other side of the origin while mins stay below
	// maxs. Width -32 and height 16 give (-32, 0, -0.1) to (0, 16, 0.1).
	const Vector mins(width < 0.0f ? width : 0.0f, height < 0.0f ? height : 0.0f, -0.1f);
	const Vector maxs(width > 0.0f ? width : 0.0f, height > 0.0f ? height : 0.0f, 0.1f);
	SetCollisionBounds(mins, maxs);
	NetworkStateChanged();
}

CPanexScreen* CreatePanexScreen(const char* className, const char* panelName, CBaseEntity* attachedTo,
								CBaseEntity* owner, int attachmentIndex)
{
	auto* screen = dynamic_cast<CPanexScreen*>(CBaseEntity::CreateNoSpawn(className, vec3_origin, vec3_angle, attachedTo));
	if (!screen)
		return nullptr;
	// Spawn resets the attachment index to 0, so spawning must come before SetAttachmentIndex.
	// That index is sent in 5 unsigned bits, 0 to 31.
	DispatchSpawn(screen);
	screen->SetPanelName(panelName);
	if (attachedTo)
		screen->FollowEntity(attachedTo);
	screen->SetOwnerEntity(owner);
	screen->SetAttachmentIndex(attachmentIndex);
	return screen;
}

/*
 * Edits one camera record in a window and previews it in the game view. EditInput drives a
 * session: Enter copies the current camera into m_Camera, AddMoveFromKeys switches between window
 * and flight, and Exit drops the override. While the window is visible, ticks turn changed check
 * boxes and lists into edits of m_Camera, and LayoutFields writes the record back to the controls.
 * Typed camera values reach m_Camera through ReadFields, on OK or Apply, before the game is given
 * a copy. List rows double as camera types and point indices, so their order matters.
 */
#include "client/game_layer/qv_cameraedit.h"

#include <strings.h>

#include <algorithm>
#include <cctype>
#include <cmath>
#include <cstdio>
#include <cstdlib>
#include <cstring>

#include "brodel1/convar/convar.h"
#include "brodel1/keyvalues/keyvalues.h"
#include "brodel1/math/mathlib.h"
#include "client/entry/engine_interfaces.h"
#include "client/game_layer/qv_uicontroller.h"
#include "client/panex/combobox.h"
#include "client/panex/label.h"
#include "client/panex/menu.h"
#include "client/panex/textentry.h"
#include "client/panex/togglebutton.h"
#include "client/panex/toolkit.h"
#include "client/player/input.h"
#include "client/player/movement_client.h"
#include "platform/engine/debug_overlay.h"
#include "platform/engine/panex/iinput.h"
#include "platform/engine/panex/ipanex.h"
#include "platform/engine/panex/ischeme.h"
#include "platform/engine/panex/isurface.h"

extern ConVar m_yaw;
extern ConVar m_pitch;
extern ConVar cl_pitchdown;
extern ConVar cl_pitchup;

namespace
{
// Distance flown per call of Fly for a key state of 1; it is not scaled by frame time.
constexpr float kFlyStep = 5.0f;
// Longer than the 100 ms tick interval asked for in the constructor, so rails are drawn again
// before the old lines expire.
constexpr float kRailSeconds = 0.5f;

// The sign is tested before the cast, since -1, which stands for no row, would become a huge
// size_t. For an empty list the answer is false for any index.
bool ValidIndex(int index, const std::vector<QVCameraPoint>& list)
{
	return index >= 0 && static_cast<size_t>(index) < list.size();
}
} // namespace

// Ten significant digits are enough to bring any float back unchanged and to print any 32-bit id
// in full. No padding zeros are added: 75 gives "75", while 0.1f widened to double gives
// "0.1000000015".
void QVFormatEntryNumber(double value, char* buffer, int bufferBytes)
{
	snprintf(buffer, static_cast<size_t>(bufferBytes), "%.10g", value);
}

// Finds where the number ends by hand, then gives strtod just that part. Trailing text is ignored,
// so "12abc" gives 12, while "abc", empty or null text gives 0 with ok false. ok is what tells a
// typed 0 from no number.
double QVParseEntryNumber(const char* text, bool* ok)
{
	if (ok)
		*ok = false;
	if (!text)
		return 0.0;
	// Only a plain decimal number counts: no hexadecimal, no "inf" or "nan".
	char head[20];
	// Only the first 19 characters are looked at, leading blanks included.
	snprintf(head, sizeof(head), "%s", text);
	const char* p = head;
	while (*p == ' ' || *p == '\t')
		++p;
	const char* start = p;
	if (*p == '+' || *p == '-')
		++p;
	int digits = 0;
	// isdigit is undefined for negative values other than EOF, so each char goes through unsigned
	// char.
	for (; isdigit(static_cast<unsigned char>(*p)); ++p)
		++digits;
	// Digits on either side of the point share one count, so ".5" and "5." are numbers and "."
	// alone is not.
	if (*p == '.')
		for (++p; isdigit(static_cast<unsigned char>(*p)); ++p)
			++digits;
	if (digits == 0)
		return 0.0;
	if (*p == 'e' || *p == 'E')
	{
		// The exponent is taken only if a digit follows it: "2e3" is 2000, but "2e+" ends after
		// the 2 and reads as 2.
		const char* e = p + 1;
		if (*e == '+' || *e == '-')
			++e;
		if (isdigit(static_cast<unsigned char>(*e)))
			for (p = e; isdigit(static_cast<unsigned char>(*p)); ++p)
			{
			}
	}
	char number[20];
	// Copying just the scanned part hides what follows from strtod. From "0x10" only "0" is passed
	// on, where strtod given the whole text would read 16.
	snprintf(number, sizeof(number), "%.*s", static_cast<int>(p - start), start);
	if (ok)
		*ok = true;
	return strtod(number, nullptr);
}

// --- construction ---------------------------------------------------------------------------------

CQVCameraPANEX::CQVCameraPANEX(panex::Panel* parent) : QVFrame(nullptr, "cameraedit")
{
	panex::RegisterPanelClass<CQVCameraPANEX>();
	SetParent(parent);
	SetKeyboardInputEnabled(true);
	SetMouseInputEnabled(true);
	SetProportional(true);
	// The toolkit's frame sets sizeable and moveable one by one and keeps no byte options.
	SetSizeable(true);
	SetMoveable(true);
	// No title bar, as the other game windows: one would paint over the top row ("Go to id").
	SetMinimizeButtonVisible(false);
	SetMaximizeButtonVisible(false);
	SetCloseButtonVisible(true);
	SetPaintBackgroundEnabled(true);
	SetVisible(false);
	if (panex::IScheme* schemes = panex::GetSchemeManager())
		SetScheme(schemes->LoadSchemeFromFile("resource/MirefoldScheme.res", "MirefoldScheme"));
	// Has to come before the button loop and any FindChildByName call below, which look up the
	// controls by name.
	LoadControlSettings("resource/UI/QVCameraPANEX.res");
	if (panex::IPanex* core = panex::GetCore())
		core->AddTickSignal(GetPanelHandle(), 100);

	// One object serves as the row data of all three lists. The panel keeps ownership and frees it
	// in the destructor.
	m_pRowData = new KeyValues("CameraTypes");
	m_pTypeList = new panex::ComboBox(this, "CameraType", 4, false);
	m_pPointList = new panex::ComboBox(this, "PointNum", 5, false);
	m_pLineList = new panex::ComboBox(this, "LineType", 2, false);
	for (panex::ComboBox* list : {m_pTypeList, m_pPointList, m_pLineList})
	{
		list->SetVisible(true);
		list->SetEnabled(true);
		list->SetProportional(true);
		list->SetEditable(false);
	}
	// Row order is fixed by the camera type numbers: LayoutFields selects row type - 1 and
	// DetectChanges stores row + 1. A new type has to go in at its matching place.
	for (const char* type : {"Player Look At", "Fixed Camera", "Security Camera", "Rail Camera"})
		m_pTypeList->AddItem(type, m_pRowData);
	// Row 0 stands for the camera's rail and row 1 for the player's track, as LayoutFields and the
	// point commands read them.
	for (const char* line : {"Cam", "Player"})
		m_pLineList->AddItem(line, m_pRowData);
	m_pLineList->ActivateItemByRow(0);
	PlaceLists();

	static const struct
	{
		const char* control;
		const char* command;
	} kCommands[] = {{"Cancel", "ClickCancel"},   {"Apply", "ClickApply"},   {"OK", "ClickOk"},
					 {"Button1", "ClickAdd"},     {"Button2", "ClickDel"},   {"Button3", "SetCurPoint"},
					 {"Button4", "GoCurPoint"},   {"Button5", "AddCurPoint"}, {"Button6", "GoCamPoint"}};
	// A control that is absent, or is no button, is passed over, so its command is simply not
	// wired up.
	for (const auto& entry : kCommands)
		if (auto* button = dynamic_cast<panex::Button*>(FindChildByName(entry.control)))
		{
			button->SetCommand(entry.command);
			button->AddActionSignalTarget(this);
		}
	FindKeys();

	SetVisible(false);
	// The manager is given a pointer to a member, so the destructor has to unregister it before
	// the panel goes away.
	GetInputStateManager()->RegisterState("cameraeditinput", &m_State);
}

CQVCameraPANEX::~CQVCameraPANEX()
{
	// The lists are children and go with the panel tree; their rows hold copies of the row data.
	GetInputStateManager()->UnregisterState(&m_State);
	m_pRowData->deleteThis();
}

// Looks up only the keys still missing, so it can be called again and again. Fly repeats it
// because input may not exist yet when the panel is built. The order of the names sets the meaning
// of keys[0] to keys[5] in Fly.
void CQVCameraPANEX::FindKeys()
{
	static const char* const kNames[6] = {"in_forward", "in_back", "in_moveleft", "in_moveright", "in_jump", "in_duck"};
	for (int i = 0; i < 6; ++i)
		if (!m_Keys[i] && input)
			m_Keys[i] = input->FindKey(kNames[i]);
}

void CQVCameraPANEX::PlaceLists()
{
	m_pTypeList->SetBounds(Scaled(115), Scaled(40), Scaled(140), Scaled(20));
	m_pPointList->SetBounds(Scaled(203), Scaled(98), Scaled(50), Scaled(20));
	m_pLineList->SetBounds(Scaled(183), Scaled(68), Scaled(70), Scaled(20));
}

// --- the controls -----------------------------------------------------------------------------------

int CQVCameraPANEX::ActiveRow(panex::ComboBox* list)
{
	// The active item is a menu id, not a position, so the rows are searched for the one with that
	// id. The result is -1 for a null list, a list without a menu or no matching row.
	panex::Menu* menu = list ? list->GetMenu() : nullptr;
	if (!menu)
		return -1;
	const int active = list->GetActiveItem();
	for (int row = 0; row < list->GetItemCount(); ++row)
		if (menu->GetMenuID(row) == active)
			return row;
	return -1;
}

void CQVCameraPANEX::SetLabel(const char* name, const char* text)
{
	if (auto* label = dynamic_cast<panex::Label*>(FindChildByName(name)))
	{
		label->SetText(text);
		label->SetVisible(true);
	}
}

void CQVCameraPANEX::SetEntry(const char* name, double value)
{
	if (auto* entry = dynamic_cast<panex::TextEntry*>(FindChildByName(name)))
	{
		char text[64];
		QVFormatEntryNumber(value, text, sizeof(text));
		entry->SetText(text);
		entry->SetVisible(true);
	}
}

void CQVCameraPANEX::ShowChild(const char* name, bool show)
{
	if (panex::Panel* child = FindChildByName(name))
		child->SetVisible(show);
}

// A missing entry leaves the text empty and so reads as 0, the same as text that is no number.
double CQVCameraPANEX::ReadEntry(const char* name)
{
	char text[64] = "";
	if (auto* entry = dynamic_cast<panex::TextEntry*>(FindChildByName(name)))
		entry->GetText(text, sizeof(text));
	return QVParseEntryNumber(text);
}

bool CQVCameraPANEX::CheckState(const char* name)
{
	auto* button = dynamic_cast<panex::Button*>(FindChildByName(name));
	return button && button->IsSelected();
}

// --- the editor's operations --------------------------------------------------------------------------

void CQVCameraPANEX::LayoutFields()
{
	// Writes m_Camera into the controls, overwriting whatever was typed there. A type outside the
	// four known ones leaves the window as it was. The numbered controls are reused between types,
	// so each branch must set or hide the ones it shares with the other.
	const int type = m_Camera.type;
	if (type < QV_CAMERA_LOOK_AT || type > QV_CAMERA_RAIL)
		return;
	m_pTypeList->ActivateItemByRow(type - 1);
	// Recorded along with the list's selection, so the next DetectChanges does not take this
	// update for a choice by the user.
	m_iShownTypeRow = type - 1;
	if (auto* check = dynamic_cast<panex::Button*>(FindChildByName("CheckButton1")))
	{
		check->SetText("Move2Next");
		check->SetSelected(m_Camera.move2Next);
	}
	if (auto* check = dynamic_cast<panex::Button*>(FindChildByName("CheckButton2")))
	{
		check->SetText("MoveFromPrev");
		check->SetSelected(m_Camera.moveFromPrev);
	}
	SetEntry("TextEntry12", m_Camera.id);
	SetLabel("Label1", "FOV");
	SetEntry("TextEntry1", m_Camera.fov);

	// Label n and TextEntry n belong together, so one number sets up both the caption and the
	// value.
	auto pair = [this](int n, const char* label, double value)
	{
		char name[16];
		snprintf(name, sizeof(name), "Label%d", n);
		SetLabel(name, label);
		snprintf(name, sizeof(name), "TextEntry%d", n);
		SetEntry(name, value);
	};
	auto hidePair = [this](int n)
	{
		char name[16];
		snprintf(name, sizeof(name), "Label%d", n);
		ShowChild(name, false);
		snprintf(name, sizeof(name), "TextEntry%d", n);
		ShowChild(name, false);
	};

	const bool rail = type == QV_CAMERA_RAIL;
	static const char* const kPos[3][3] = {
		{"Pos X", "Pos Y", "Pos Z"}, {"Start X", "Start Y", "Start Z"}, {"Cur X", "Cur Y", "Cur Z"}};
	const int posRow = type == QV_CAMERA_SECURITY ? 1 : rail ? 2 : 0;
	pair(2, kPos[posRow][0], m_Camera.position.x);
	pair(3, kPos[posRow][1], m_Camera.position.y);
	pair(4, kPos[posRow][2], m_Camera.position.z);

	if (rail)
	{
		hidePair(5);
		// Remembers which list the points below come from; DetectChanges compares the line list
		// with it, and SetCurPoint edits that list.
		m_iLine = ActiveRow(m_pLineList);
		// The rows are rebuilt from the points in order, which makes a row number the same as the
		// point's index.
		m_pPointList->DeleteAllItems();
		const std::vector<QVCameraPoint>* points =
			m_iLine == 0 ? &m_Camera.rail : m_iLine == 1 ? &m_Camera.track : nullptr;
		for (size_t i = 0; points && i < points->size(); ++i)
		{
			char row[16];
			snprintf(row, sizeof(row), "%zu", i);
			m_pPointList->AddItem(row, m_pRowData);
		}
		// Without a valid selection the point fields keep what they showed.
		const int selected = points ? SelectionOf(m_iLine) : -1;
		// The stored selection may be -1 or, after a deletion, one past the end, so it is checked
		// before it is used as an index.
		if (points && ValidIndex(selected, *points))
		{
			m_pPointList->ActivateItemByRow(selected);
			const Vector& p = (*points)[static_cast<size_t>(selected)].pos;
			pair(6, "Point X", p.x);
			pair(7, "Point Y", p.y);
			pair(8, "Point Z", p.z);
		}
		pair(9, "forceLead", m_Camera.forceLead);
		pair(10, "movingDrag", m_Camera.movingDrag);
		pair(11, "stillDrag", m_Camera.stillDrag);
		ShowChild("Label12", true);
		hidePair(13);
	}
	else
	{
		pair(5, "Cam Pitch", m_Camera.angles.x);
		pair(6, type == QV_CAMERA_SECURITY ? "Start Yaw" : "Cam Yaw", m_Camera.angles.y);
		pair(7, "Cam Roll", m_Camera.angles.z);
		hidePair(8);
		if (type == QV_CAMERA_FIXED)
			hidePair(9);
		else
			pair(9, "Max Yaw", type == QV_CAMERA_SECURITY ? 0.0 : m_Camera.maxYaw);
		if (type == QV_CAMERA_LOOK_AT)
			pair(10, "Max Pitch", m_Camera.maxPitch);
		else
			hidePair(10);
		hidePair(11);
		// A security camera hides the rest too, so no field of the type shown before lingers.
		ShowChild("Label12", false);
		hidePair(13);
	}
	for (const char* button : {"Button1", "Button2", "Button3", "Button5"})
		ShowChild(button, rail);
	// Hidden for every type; its command, GoCurPoint, does nothing in OnCommand.
	ShowChild("Button4", false);
	m_pPointList->SetVisible(rail);
	m_pLineList->SetVisible(rail);
}

// Copies the typed values into m_Camera, using the same entry numbers as LayoutFields. The id is
// not read: TextEntry12 only picks the camera for GoCamPoint.
void CQVCameraPANEX::ReadFields()
{
	const int type = m_Camera.type;
	if (type < QV_CAMERA_LOOK_AT || type > QV_CAMERA_RAIL)
		return;
	m_Camera.fov = static_cast<float>(ReadEntry("TextEntry1"));
	m_Camera.position.x = static_cast<float>(ReadEntry("TextEntry2"));
	m_Camera.position.y = static_cast<float>(ReadEntry("TextEntry3"));
	m_Camera.position.z = static_cast<float>(ReadEntry("TextEntry4"));
	// On a rail camera entries 6 to 8 hold a point's coordinates and entry 5 is hidden, so
	// returning here keeps them out of the angles. The two check boxes still reach the record
	// through DetectChanges.
	if (type == QV_CAMERA_RAIL)
	{
		m_Camera.forceLead = static_cast<float>(ReadEntry("TextEntry9"));
		m_Camera.movingDrag = static_cast<float>(ReadEntry("TextEntry10"));
		m_Camera.stillDrag = static_cast<float>(ReadEntry("TextEntry11"));
		return;
	}
	m_Camera.angles.x = static_cast<float>(ReadEntry("TextEntry5"));
	m_Camera.angles.y = static_cast<float>(ReadEntry("TextEntry6"));
	m_Camera.angles.z = static_cast<float>(ReadEntry("TextEntry7"));
	m_Camera.move2Next = CheckState("CheckButton1");
	m_Camera.moveFromPrev = CheckState("CheckButton2");
	if (type == QV_CAMERA_LOOK_AT)
	{
		m_Camera.maxYaw = static_cast<float>(ReadEntry("TextEntry9"));
		m_Camera.maxPitch = static_cast<float>(ReadEntry("TextEntry10"));
	}
}

// Takes over at most one change per call and returns true so that the caller lays out the fields
// again. Check boxes come first, then type, line and point; a second change waits for the next
// tick.
bool CQVCameraPANEX::DetectChanges()
{
	if (m_Camera.type == QV_CAMERA_NONE)
		return false;
	if (CheckState("CheckButton1") != m_Camera.move2Next)
	{
		m_Camera.move2Next = !m_Camera.move2Next;
		return true;
	}
	if (CheckState("CheckButton2") != m_Camera.moveFromPrev)
	{
		m_Camera.moveFromPrev = !m_Camera.moveFromPrev;
		return true;
	}
	const int typeRow = ActiveRow(m_pTypeList);
	// -1 means no active row and is ignored, or it would be stored as type 0.
	if (typeRow >= 0 && typeRow != m_iShownTypeRow)
	{
		m_Camera.type = typeRow + 1;
		return true;
	}
	if (m_Camera.type != QV_CAMERA_RAIL)
		return false;
	const int lineRow = ActiveRow(m_pLineList);
	if (lineRow != m_iLine)
	{
		m_iLine = lineRow;
		m_pPointList->SetText("");
		return true;
	}
	if (m_iLine == 0 || m_iLine == 1)
	{
		// Kept as chosen; every use checks it against its list.
		const int row = ActiveRow(m_pPointList);
		if (row != SelectionOf(m_iLine))
		{
			SelectionOf(m_iLine) = row;
			return true;
		}
	}
	return false;
}

void CQVCameraPANEX::DrawRails()
{
	if (m_Camera.type != QV_CAMERA_RAIL)
		return;
	// Starts at the second point, so a list with fewer than two points draws no line and size() -
	// 1 is never computed on an empty list.
	for (size_t i = 1; i < m_Camera.rail.size(); ++i)
		DebugOverlay_RaisedLine(m_Camera.rail[i - 1].pos, m_Camera.rail[i].pos, 255, 0, 0, false, kRailSeconds);
	for (size_t i = 1; i < m_Camera.track.size(); ++i)
		DebugOverlay_RaisedLine(m_Camera.track[i - 1].pos, m_Camera.track[i].pos, 0, 0, 255, false, kRailSeconds);
	if (!debugoverlay)
		return;
	for (const std::vector<QVCameraPoint>* list : {&m_Camera.track, &m_Camera.rail})
		for (const QVCameraPoint& point : *list)
		{
			char text[32];
			snprintf(text, sizeof(text), "%.7g", point.t);
			// Passes the address of x as the start of the three coordinates, which lie one after
			// another in Vector.
			debugoverlay->AddTextOverlay(&point.pos.x, kRailSeconds, text);
		}
}

void CQVCameraPANEX::PreviewCamera()
{
	if (input)
		input->SetCameraOverride(m_Camera.position.x, m_Camera.position.y, m_Camera.position.z, m_Camera.angles.x,
								 m_Camera.angles.y, m_Camera.angles.z, m_Camera.fov);
}

// --- the panel's own -------------------------------------------------------------------------------

void CQVCameraPANEX::OnTick()
{
	QVFrame::OnTick();
	// Rails are drawn for the whole session, also in flight when the window is hidden. The steps
	// after the visibility test are for the window alone, as Fly does its own preview and layout.
	if (m_bOpen)
		DrawRails();
	if (!IsVisible())
		return;
	if (DetectChanges())
		LayoutFields();
	PreviewCamera();
}

void CQVCameraPANEX::OnMousePressed(panex::MouseCode code)
{
	int x = 0, y = 0;
	if (panex::GetInput())
		panex::GetInput()->GetCursorPos(x, y);
	if (panex::Panel* child = VisibleChildAt(x, y))
		child->OnMousePressed(code);
}

void CQVCameraPANEX::OnCommand(const char* command)
{
	if (!strcasecmp(command, "ClickOk") || !strcasecmp(command, "ClickApply"))
	{
		// The order counts: the typed values must be in m_Camera before PrepareRail works on it,
		// and both must be done before the record is handed over. Apply leaves the window open; OK
		// also closes it.
		ReadFields();
		QVCameraInfo::PrepareRail(m_Camera);
		if (input)
			input->ReplaceCamera(QVCameraRecord(m_Camera));
		if (!strcasecmp(command, "ClickOk"))
		{
			SetVisible(false);
			GetUIController()->ResetInputState();
		}
		return;
	}
	// Nothing is passed to ReplaceCamera here, so edits made since the last Apply stay in
	// m_Camera, which Enter overwrites next time.
	if (!strcasecmp(command, "ClickCancel"))
	{
		SetVisible(false);
		GetUIController()->ResetInputState();
		return;
	}
	if (!strcasecmp(command, "GoCamPoint"))
	{
		GoCamPoint();
		return;
	}
	// Ends here so that the command does not go on to the base class.
	if (!strcasecmp(command, "GoCurPoint"))
		return;
	for (const char* point : {"ClickAdd", "ClickDel", "SetCurPoint", "AddCurPoint"})
		if (!strcasecmp(command, point))
		{
			PointCommand(point);
			return;
		}
	QVFrame::OnCommand(command);
}

// The point comes from the camera's own position in entries 2 to 4, not from the point fields 6 to
// 8. As Fly refreshes those entries, a point can be placed by flying to it. t stays 0 until
// PointCommand runs PrepareRail.
QVCameraPoint CQVCameraPANEX::PointFromEntries()
{
	QVCameraPoint p;
	p.pos = Vector(static_cast<float>(ReadEntry("TextEntry2")), static_cast<float>(ReadEntry("TextEntry3")),
				   static_cast<float>(ReadEntry("TextEntry4")));
	p.t = 0.0f;
	return p;
}

void CQVCameraPANEX::PointCommand(const char* command)
{
	// The points change only on a rail camera; the fields are laid out again whatever the camera.
	const int row = ActiveRow(m_pLineList);
	// Without a list, Add, Delete and AddCurPoint fall through all the branches and only the
	// common steps at the end run.
	const bool hasList = m_Camera.type == QV_CAMERA_RAIL && (row == 0 || row == 1);
	if (!strcasecmp(command, "ClickAdd") && hasList)
	{
		std::vector<QVCameraPoint>& list = ListOf(row);
		const int selected = SelectionOf(row);
		const QVCameraPoint p = PointFromEntries();
		// Inserts before the selected point: with 1 selected out of three, the new point becomes 1
		// and the old one 2, so the selection now names the new point. With no valid selection it
		// goes to the end.
		if (ValidIndex(selected, list))
			list.insert(list.begin() + selected, p);
		else
			list.push_back(p);
	}
	else if (!strcasecmp(command, "ClickDel") && hasList)
	{
		std::vector<QVCameraPoint>& list = ListOf(row);
		const int selected = SelectionOf(row);
		// With no valid selection the last point goes instead, and an empty list is left alone,
		// since pop_back on it is undefined.
		if (ValidIndex(selected, list))
			list.erase(list.begin() + selected);
		else if (!list.empty())
			list.pop_back();
	}
	else if (!strcasecmp(command, "SetCurPoint"))
	{
		if (m_Camera.type == QV_CAMERA_RAIL && (m_iLine == 0 || m_iLine == 1))
		{
			std::vector<QVCameraPoint>& list = ListOf(m_iLine);
			const int selected = SelectionOf(m_iLine);
			// Only the position is replaced; t keeps its value until PrepareRail runs below.
			if (ValidIndex(selected, list))
				list[static_cast<size_t>(selected)].pos = PointFromEntries().pos;
		}
	}
	else if (!strcasecmp(command, "AddCurPoint") && hasList)
	{
		std::vector<QVCameraPoint>& list = ListOf(row);
		list.push_back(PointFromEntries());
		// The appended point becomes the selection, so LayoutFields shows it: a list grown from 3
		// to 4 points selects index 3.
		SelectionOf(row) = static_cast<int>(list.size()) - 1;
	}
	LayoutFields();
	QVCameraInfo::PrepareRail(m_Camera);
}

void CQVCameraPANEX::GoCamPoint()
{
	// Text that is no number reads as 0, as in every entry; a number the id cannot hold names no camera.
	const double number = ReadEntry("TextEntry12");
	// Converting a double that does not fit in int32_t is undefined. The cast drops the fraction,
	// so the limits lie one beyond the range on the low side and at the first excluded value on
	// the high side: 2147483647.5 still gives 2147483647, while 2147483648 is refused.
	if (!std::isfinite(number) || number <= -2147483649.0 || number >= 2147483648.0)
		return;
	const int32_t id = static_cast<int32_t>(number);
	if (!input)
		return;
	QVCameraRecord camera = input->GetCamera(id);
	// A negative id means no such camera; the record being edited is then kept.
	if (camera.id < 0)
		return;
	m_Camera = camera;
	LayoutFields();
}

// --- the input state ---------------------------------------------------------------------------------

void CQVCameraPANEX::EditInput::Enter()
{
	// Each session starts from a fresh copy, so edits stay out of the game's record until OK or
	// Apply. The window is not shown here: the first AddMoveFromKeys call does that.
	m_pEditor->m_Camera = input ? input->GetCurrentCamera() : QVCameraRecord();
	m_pEditor->LayoutFields();
	m_pEditor->m_bOpen = true;
}

void CQVCameraPANEX::EditInput::Exit()
{
	if (input)
		input->ClearCameraOverride();
	m_pEditor->m_bOpen = false;
	// Left while the middle button is held, the release never reaches this state: the next
	// session would open in flight.
	m_pEditor->m_bFlying = false;
	m_bMouseSteersView = false;
}

void CQVCameraPANEX::EditInput::OnMousePressed(int code)
{
	if (code != panex::MOUSE_MIDDLE)
		return;
	m_pEditor->m_bFlying = true;
	m_bMouseSteersView = true;
}

void CQVCameraPANEX::EditInput::OnMouseReleased(int code)
{
	if (code != panex::MOUSE_MIDDLE)
		return;
	m_pEditor->m_bFlying = false;
	m_bMouseSteersView = false;
}

// Works as the session's step and leaves both parameters untouched, so the keys move the edited
// camera and not the player.
void CQVCameraPANEX::EditInput::AddMoveFromKeys(CUserCmd*, QAngle&)
{
	CQVCameraPANEX* editor = m_pEditor;
	if (!editor->m_bFlying)
	{
		// Focus is asked for when the window comes up, so typing in an entry keeps its focus.
		if (!editor->IsVisible())
		{
			editor->SetVisible(true);
			editor->RequestFocus();
		}
		editor->m_bFlyStarted = false;
	}
	else
	{
		editor->SetVisible(false);
		// Mouse movement gathered before the flight began is thrown away on its first step, or the
		// view would jump.
		if (!editor->m_bFlyStarted)
		{
			m_flMouseX = m_flMouseY = 0.0f;
			editor->m_bFlyStarted = true;
		}
		editor->Fly(m_flMouseX, m_flMouseY);
	}
	// Clears the movement once it is used, so no step applies it twice; movement made while the
	// window is up is dropped as well.
	m_flMouseX = m_flMouseY = 0.0f;
}

void CQVCameraPANEX::Fly(float mouseX, float mouseY)
{
	QAngle angles = m_Camera.angles;
	// Movement with a positive x lowers the yaw. One wrap brings it back into 0 to 360: a yaw of 2
	// turned by 5 becomes -3 and then 357. That is enough for turns of up to a full circle per
	// step.
	angles.y -= m_yaw.GetFloat() * mouseX;
	if (angles.y < 0.0f)
		angles.y += 360.0f;
	else if (angles.y >= 360.0f)
		angles.y -= 360.0f;
	angles.x += m_pitch.GetFloat() * mouseY;
	// Positive pitch looks down, so cl_pitchdown is the upper limit and the negated cl_pitchup the
	// lower one.
	angles.x = std::min(angles.x, cl_pitchdown.GetFloat());
	angles.x = std::max(angles.x, -cl_pitchup.GetFloat());

	Vector forward, right, up;
	AnglesToVectors(angles, &forward, &right, &up);
	NormalizeVector(forward);
	NormalizeVector(right);
	NormalizeVector(up);
	FindKeys();
	float keys[6];
	for (int i = 0; i < 6; ++i)
		keys[i] = m_Keys[i] && input ? input->KeyState(m_Keys[i]) : 0.0f;
	// Opposite keys cancel out. The sum is not normalised, so forward and right together, both at
	// 1, move about 7.07 units instead of 5.
	const Vector move = right * keys[3] - right * keys[2] + up * keys[4] - up * keys[5] + forward * keys[0] -
						forward * keys[1];
	m_Camera.position = m_Camera.position + move * kFlyStep;
	m_Camera.angles = angles;
	// Needed here because OnTick returns before its own preview while the window is hidden.
	PreviewCamera();
	// Keeps the hidden entries in step with the flight, so the window comes back with the new
	// position and ReadFields does not restore the old one.
	LayoutFields();
}

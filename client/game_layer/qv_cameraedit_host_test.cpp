// The camera editor in the client under the host: the fields it shows per
// camera type and reads back, the changes it picks up from its lists and check
// buttons, the rail point commands, flying with the mouse and the movement keys,
// and the whole round through the UI controller on the gamelayer_bridges map with
// its camera file. Pictures of the window go to build/bin/shots/camera_editor.png and
// camera_editor_rail.png.
#include <gtest/gtest.h>

#include <algorithm>
#include <cmath>
#include <cstdio>
#include <filesystem>
#include <memory>
#include <string>
#include <vector>

#include "brodel1/math/mathlib.h"
#include "client/entry/client_host_test_util.h"
#include "client/game_layer/qv_cameraedit.h"
#include "client/game_layer/qv_uicontroller.h"
#include "client/panex/combobox.h"
#include "client/panex/label.h"
#include "client/panex/textentry.h"
#include "client/player/input.h"
#include "platform/host/gui/gui_raster.h"
#include "platform/host/gui/host_gui.h"
#include "platform/host/host_console.h"
#include "platform/host/host_services.h"
#include "platform/host/qvhost.h"
#include "platform/testing/qv_testing.h"

namespace
{
CQVCameraPANEX& Editor()
{
	CQV_UIController* controller = GetUIController()->Get();
	EXPECT_NE(controller, nullptr);
	auto* editor = dynamic_cast<CQVCameraPANEX*>(controller->CameraPanel());
	EXPECT_NE(editor, nullptr);
	return *editor;
}

void EditConsole(const std::string& line)
{
	HostConsole().AddText((line + "\n").c_str());
	HostConsole().Execute();
}

// Each a tenth of a second of host ticks, so the window's 100 ms tick comes round;
// the GUI's clock follows the client's, as the host sets it every frame.
void EditFrames(int frames)
{
	for (int i = 0; i < frames; ++i)
	{
		ClientTestHost().RunTicks(7);
		// The view's camera step of the frame: the player's zone and the editor's pin.
		input->CAM_Think();
	}
}

panex::Panel* Child(const char* name) { return Editor().FindChildByName(name); }

std::string TextOf(const char* name)
{
	char text[128] = "";
	if (auto* entry = dynamic_cast<panex::TextEntry*>(Child(name)))
		entry->GetText(text, sizeof(text));
	else if (auto* label = dynamic_cast<panex::Label*>(Child(name)))
		label->GetText(text, sizeof(text));
	return text;
}

void Type(const char* name, const char* text)
{
	auto* entry = dynamic_cast<panex::TextEntry*>(Child(name));
	ASSERT_NE(entry, nullptr) << name;
	entry->SetText(text);
}

// The three position entries, which the point commands take their point from.
void TypePosition(const char* x, const char* y, const char* z)
{
	Type("TextEntry2", x);
	Type("TextEntry3", y);
	Type("TextEntry4", z);
}

bool Shown(const char* name)
{
	panex::Panel* child = Child(name);
	return child && child->IsVisible();
}

void SetCheck(const char* name, bool on)
{
	auto* button = dynamic_cast<panex::Button*>(Child(name));
	ASSERT_NE(button, nullptr) << name;
	button->SetSelected(on);
}

QVCameraPoint Point(float x, float y, float z)
{
	QVCameraPoint p;
	p.pos = Vector(x, y, z);
	return p;
}

// A rail camera with three rail points and a two-point track.
QVCameraRecord RailCamera()
{
	QVCameraRecord camera;
	camera.id = 7;
	camera.type = QV_CAMERA_RAIL;
	camera.position = Vector(1, 2, 3);
	camera.fov = 65;
	camera.forceLead = 0.25f;
	camera.movingDrag = 4;
	camera.stillDrag = 9;
	camera.rail = {Point(0, 0, 0), Point(100, 0, 0), Point(100, 100, 0)};
	camera.track = {Point(0, -50, 0), Point(200, -50, 0)};
	QVCameraInfo::PrepareRail(camera);
	return camera;
}

QVCameraRecord LookAtCamera()
{
	QVCameraRecord camera;
	camera.id = 3;
	camera.type = QV_CAMERA_LOOK_AT;
	camera.position = Vector(-120.5f, 0, 200);
	camera.angles = QAngle(40, 90, 0);
	camera.fov = 70;
	camera.maxYaw = 30;
	camera.maxPitch = 15;
	camera.move2Next = true;
	return camera;
}

// Loads a record into the editor as Enter would, with the "Cam" line and nothing selected yet.
void Load(const QVCameraRecord& camera)
{
	Editor().LineList()->ActivateItemByRow(0);
	Editor().WorkingCamera() = camera;
	Editor().LayoutFields();
}

class CameraEditTest : public ::testing::Test
{
protected:
	void SetUp() override
	{
		ClientTestHost();
		m_level.reset(new ClientLevel("gamelayer_bridges"));
		GetUIController()->ResetInputState();
		EditFrames(2);
	}
	void TearDown() override
	{
		for (const char* key : {"in_forward", "in_back", "in_moveleft", "in_moveright", "in_jump", "in_duck"})
			input->FindKey(key)->state = 0;
		GetUIController()->ResetInputState();
		input->ClearCameraOverride();
		// The toolkit's messages of this level delivered: the next level's clock starts again at 0.
		EditFrames(1);
		// The map's own cameras again: nothing replaced is written at the level's end.
		input->LoadCameraFile("gamelayer_bridges");
		m_level.reset();
	}
	std::unique_ptr<ClientLevel> m_level;
};
} // namespace

TEST(CameraEditNumbers, EntriesShowTenDigitsAndReadTheLeadingNumberOfNineteenCharacters)
{
	const struct
	{
		double value;
		const char* text;
	} kShown[] = {{75, "75"}, {0.1f, "0.1000000015"}, {-120.5, "-120.5"}, {1234567.891, "1234567.891"},
				  {1e-5, "1e-05"}, {0, "0"}};
	for (const auto& row : kShown)
	{
		char text[64];
		QVFormatEntryNumber(row.value, text, sizeof(text));
		EXPECT_STREQ(text, row.text);
	}

	const struct
	{
		const char* text;
		double value;
		bool ok;
	} kRead[] = {
		{"12.5abc", 12.5, true},     {"  -3", -3, true},    {"abc", 0, false},          {"", 0, false},
		{"0x10", 0, true},           {"inf", 0, false},     {"nan", 0, false},          {"1e3", 1000, true},
		{"1e", 1, true},             {".5", 0.5, true},     {"-.", 0, false},           {"+7 8", 7, true},
		{"12345678901234567890123", 1234567890123456789.0, true}, {"000000000000000000012", 0, true},
	};
	for (const auto& row : kRead)
	{
		bool ok = !row.ok;
		EXPECT_DOUBLE_EQ(QVParseEntryNumber(row.text, &ok), row.value) << row.text;
		EXPECT_EQ(ok, row.ok) << row.text;
	}
}

TEST_F(CameraEditTest, FieldsByTypeShowTheTypesValuesAndReadThemBack)
{
	CQVCameraPANEX& editor = Editor();
	struct Expect
	{
		int type;
		std::vector<std::string> labels; // Label2 .. Label11, "" for hidden
		bool label12, buttons, lists;
	};
	const Expect kTypes[] = {
		{1,
		 {"Pos X", "Pos Y", "Pos Z", "Cam Pitch", "Cam Yaw", "Cam Roll", "", "Max Yaw", "Max Pitch", ""},
		 false,
		 false,
		 false},
		{2, {"Pos X", "Pos Y", "Pos Z", "Cam Pitch", "Cam Yaw", "Cam Roll", "", "", "", ""}, false, false, false},
		{3,
		 {"Start X", "Start Y", "Start Z", "Cam Pitch", "Start Yaw", "Cam Roll", "", "Max Yaw", "", ""},
		 false,
		 false,
		 false},
		{4,
		 {"Cur X", "Cur Y", "Cur Z", "", "Point X", "Point Y", "Point Z", "forceLead", "movingDrag", "stillDrag"},
		 true,
		 true,
		 true},
	};
	// Each type after the rail camera, whose fields showed most, so nothing lingers.
	for (const Expect& expect : kTypes)
	{
		Load(RailCamera());
		QVCameraRecord camera = expect.type == 4 ? RailCamera() : LookAtCamera();
		camera.type = expect.type;
		Load(camera);
		SCOPED_TRACE(expect.type);
		EXPECT_EQ(CQVCameraPANEX::ActiveRow(editor.TypeList()), expect.type - 1);
		EXPECT_EQ(TextOf("Label1"), "FOV");
		EXPECT_EQ(TextOf("TextEntry1"), expect.type == 4 ? "65" : "70");
		EXPECT_EQ(TextOf("TextEntry12"), expect.type == 4 ? "7" : "3");
		EXPECT_EQ(TextOf("CheckButton1"), "Move2Next");
		for (int n = 2; n <= 11; ++n)
		{
			const std::string label = "Label" + std::to_string(n), entry = "TextEntry" + std::to_string(n);
			const std::string& want = expect.labels[static_cast<size_t>(n - 2)];
			EXPECT_EQ(Shown(label.c_str()), !want.empty()) << label;
			EXPECT_EQ(Shown(entry.c_str()), !want.empty()) << entry;
			if (!want.empty())
			{
				EXPECT_EQ(TextOf(label.c_str()), want) << label;
			}
		}
		EXPECT_EQ(Shown("Label12"), expect.label12);
		EXPECT_FALSE(Shown("Label13"));
		EXPECT_FALSE(Shown("TextEntry13"));
		for (const char* button : {"Button1", "Button2", "Button3", "Button5"})
			EXPECT_EQ(Shown(button), expect.buttons) << button;
		EXPECT_FALSE(Shown("Button4"));
		EXPECT_EQ(editor.PointList()->IsVisible(), expect.lists);
		EXPECT_EQ(editor.LineList()->IsVisible(), expect.lists);
	}

	// Values shown and read back, by type.
	Load(LookAtCamera());
	EXPECT_EQ(TextOf("TextEntry2"), "-120.5");
	EXPECT_EQ(TextOf("TextEntry6"), "90");
	EXPECT_EQ(TextOf("TextEntry9"), "30");
	EXPECT_EQ(TextOf("TextEntry10"), "15");
	for (auto [entry, text] : {std::pair{"TextEntry1", "60"}, {"TextEntry2", "5"}, {"TextEntry5", "-10 deg"},
							   {"TextEntry9", "44"}, {"TextEntry10", "text"}, {"TextEntry12", "99"}})
		Type(entry, text);
	SetCheck("CheckButton1", false);
	SetCheck("CheckButton2", true);
	editor.ReadFields();
	QVCameraRecord& read = editor.WorkingCamera();
	EXPECT_FLOAT_EQ(read.fov, 60);
	EXPECT_FLOAT_EQ(read.position.x, 5);
	EXPECT_FLOAT_EQ(read.angles.x, -10);
	EXPECT_FLOAT_EQ(read.maxYaw, 44);
	EXPECT_FLOAT_EQ(read.maxPitch, 0) << "text that is no number reads as 0";
	EXPECT_FALSE(read.move2Next);
	EXPECT_TRUE(read.moveFromPrev);
	EXPECT_EQ(read.id, 3) << "the id is never read back";

	// A security camera shows 0 for its max yaw and never reads it back.
	QVCameraRecord security = LookAtCamera();
	security.type = QV_CAMERA_SECURITY;
	Load(security);
	EXPECT_EQ(TextOf("TextEntry9"), "0");
	editor.ReadFields();
	EXPECT_FLOAT_EQ(editor.WorkingCamera().maxYaw, 30);

	// The rail camera: drags from their entries, angles untouched, the flags left to DetectChanges.
	Load(RailCamera());
	EXPECT_EQ(TextOf("TextEntry9"), "0.25");
	Type("TextEntry9", "0.5");
	Type("TextEntry11", "12");
	Type("TextEntry5", "77");
	SetCheck("CheckButton1", true);
	editor.ReadFields();
	EXPECT_FLOAT_EQ(editor.WorkingCamera().forceLead, 0.5f);
	EXPECT_FLOAT_EQ(editor.WorkingCamera().stillDrag, 12);
	EXPECT_FLOAT_EQ(editor.WorkingCamera().angles.x, 0);
	EXPECT_FALSE(editor.WorkingCamera().move2Next);

	// A type outside 1 to 4 changes nothing, and the empty record neither.
	Type("TextEntry1", "untouched");
	for (int type : {0, 5, -1})
	{
		QVCameraRecord odd = LookAtCamera();
		odd.type = type;
		Load(odd);
		editor.ReadFields();
		EXPECT_EQ(TextOf("TextEntry1"), "untouched");
		EXPECT_FLOAT_EQ(editor.WorkingCamera().fov, 70);
		EXPECT_FALSE(editor.DetectChanges());
	}
}

TEST_F(CameraEditTest, ChangesAreFoundOneAtATimeInOrder)
{
	CQVCameraPANEX& editor = Editor();
	Load(RailCamera());
	QVCameraRecord& camera = editor.WorkingCamera();
	EXPECT_FALSE(editor.DetectChanges()) << "as laid out";

	// Everything at once: check buttons first, then the type, then the line.
	SetCheck("CheckButton1", true);
	SetCheck("CheckButton2", true);
	editor.TypeList()->ActivateItemByRow(1);
	editor.LineList()->ActivateItemByRow(1);
	EXPECT_TRUE(editor.DetectChanges());
	EXPECT_TRUE(camera.move2Next);
	EXPECT_FALSE(camera.moveFromPrev);
	EXPECT_TRUE(editor.DetectChanges());
	EXPECT_TRUE(camera.moveFromPrev);
	EXPECT_EQ(camera.type, QV_CAMERA_RAIL);
	EXPECT_TRUE(editor.DetectChanges());
	EXPECT_EQ(camera.type, QV_CAMERA_FIXED) << "only the type changes";
	EXPECT_EQ(camera.rail.size(), 3u);
	EXPECT_FLOAT_EQ(camera.stillDrag, 9);
	editor.LayoutFields();
	EXPECT_FALSE(editor.DetectChanges()) << "the line is a rail camera's only";

	// Back to a rail camera: "Cam" to "Player" empties the point list and refills it with the track.
	Load(RailCamera());
	editor.PointList()->ActivateItemByRow(2);
	EXPECT_TRUE(editor.DetectChanges());
	EXPECT_EQ(editor.SelectedRailPoint(), 2);
	editor.LayoutFields();
	EXPECT_EQ(TextOf("TextEntry7"), "100") << "the selected rail point's y";
	editor.LineList()->ActivateItemByRow(1);
	EXPECT_TRUE(editor.DetectChanges());
	EXPECT_EQ(editor.Line(), 1);
	EXPECT_EQ(TextOf("PointNum"), "");
	editor.LayoutFields();
	EXPECT_EQ(editor.PointList()->GetItemCount(), 2);
	EXPECT_EQ(CQVCameraPANEX::ActiveRow(editor.PointList()), 0) << "the track's own selection";
	EXPECT_EQ(TextOf("TextEntry6"), "0");
	EXPECT_EQ(TextOf("TextEntry7"), "-50");
	EXPECT_FALSE(editor.DetectChanges());
	editor.PointList()->ActivateItemByRow(1);
	EXPECT_TRUE(editor.DetectChanges());
	EXPECT_EQ(editor.SelectedTrackPoint(), 1);
	EXPECT_EQ(editor.SelectedRailPoint(), 2) << "the rail keeps its own";
}

TEST_F(CameraEditTest, PointCommandsInsertRemoveAndMoveOnTheChosenLine)
{
	CQVCameraPANEX& editor = Editor();
	QVCameraRecord& camera = editor.WorkingCamera();
	Load(RailCamera());
	editor.PointList()->ActivateItemByRow(1);
	ASSERT_TRUE(editor.DetectChanges());
	editor.LayoutFields();
	const float oldMiddleT = camera.rail[1].t;

	TypePosition("10", "20", "30");
	editor.OnCommand("ClickAdd");
	ASSERT_EQ(camera.rail.size(), 4u);
	EXPECT_EQ(camera.rail[1].pos, Vector(10, 20, 30));
	EXPECT_EQ(camera.rail[2].pos, Vector(100, 0, 0));
	EXPECT_EQ(editor.SelectedRailPoint(), 1) << "the selection now names the new point";
	EXPECT_NE(camera.rail[1].t, 0.0f) << "t values recomputed at once";
	EXPECT_FLOAT_EQ(camera.rail[3].t, 1.0f);
	EXPECT_EQ(editor.PointList()->GetItemCount(), 4);

	TypePosition("10", "20", "30");
	editor.OnCommand("clickdel");
	ASSERT_EQ(camera.rail.size(), 3u);
	EXPECT_EQ(camera.rail[1].pos, Vector(100, 0, 0));
	EXPECT_FLOAT_EQ(camera.rail[1].t, oldMiddleT);

	// "SetCurPoint" moves the selected point; "AddCurPoint" appends and selects it.
	EXPECT_EQ(TextOf("TextEntry2"), "1") << "the position entries are laid out again";
	TypePosition("10", "20", "30");
	editor.OnCommand("SetCurPoint");
	EXPECT_EQ(TextOf("TextEntry6"), "10") << "the selected point's fields";
	Type("TextEntry2", "10");
	EXPECT_EQ(camera.rail[1].pos, Vector(10, 20, 30));
	editor.OnCommand("AddCurPoint");
	ASSERT_EQ(camera.rail.size(), 4u);
	EXPECT_EQ(editor.SelectedRailPoint(), 3);
	EXPECT_EQ(camera.rail[3].pos, Vector(10, 2, 3));

	// An invalid selection: insert appends, remove takes the last, an empty list stays empty.
	Load(RailCamera());
	camera.track.clear();
	editor.LayoutFields();
	editor.LineList()->ActivateItemByRow(1);
	ASSERT_TRUE(editor.DetectChanges());
	editor.LayoutFields();
	EXPECT_LT(CQVCameraPANEX::ActiveRow(editor.PointList()), 0);
	EXPECT_TRUE(editor.DetectChanges()) << "no row: no selection";
	EXPECT_EQ(editor.SelectedTrackPoint(), -1);
	EXPECT_FALSE(editor.DetectChanges());
	editor.OnCommand("ClickDel");
	EXPECT_TRUE(camera.track.empty());
	editor.OnCommand("ClickAdd");
	editor.OnCommand("ClickAdd");
	ASSERT_EQ(camera.track.size(), 2u);
	editor.OnCommand("ClickDel");
	EXPECT_EQ(camera.track.size(), 1u);
	EXPECT_EQ(camera.rail.size(), 3u) << "the other line is left alone";

	// Point commands on another type are ignored; "GoCurPoint" does nothing.
	Load(LookAtCamera());
	for (const char* command : {"ClickAdd", "ClickDel", "SetCurPoint", "AddCurPoint", "GoCurPoint"})
		editor.OnCommand(command);
	EXPECT_TRUE(camera.rail.empty());
	EXPECT_TRUE(camera.track.empty());
}

TEST_F(CameraEditTest, ARowOutsideTheListIsNoSelection)
{
	CQVCameraPANEX& editor = Editor();
	QVCameraRecord& camera = editor.WorkingCamera();
	Load(RailCamera());
	editor.PointList()->ActivateItemByRow(2);
	ASSERT_TRUE(editor.DetectChanges());
	// The list shrinks under the selection: the old row names no point any more.
	camera.rail.resize(1);
	Type("TextEntry2", "1");
	editor.OnCommand("SetCurPoint");
	EXPECT_EQ(camera.rail[0].pos, Vector(0, 0, 0)) << "nothing written outside the list";
	editor.OnCommand("ClickAdd");
	ASSERT_EQ(camera.rail.size(), 2u);
	EXPECT_EQ(camera.rail[1].pos, Vector(1, 2, 3)) << "appended, not inserted";
	editor.OnCommand("ClickDel");
	editor.OnCommand("ClickDel");
	editor.OnCommand("ClickDel");
	EXPECT_TRUE(camera.rail.empty());
}

TEST_F(CameraEditTest, GoCamPointLoadsAKnownIdAndIgnoresWhatNamesNone)
{
	CQVCameraPANEX& editor = Editor();
	ASSERT_EQ(input->GetCamera(0).id, 0) << "gamelayer_bridges's camera file";
	for (const char* text : {"5", "-1", "1e20", "-3e9", "4294967296", "1e999", "-1e999"})
	{
		Load(RailCamera());
		Type("TextEntry12", text);
		editor.OnCommand("GoCamPoint");
		EXPECT_EQ(editor.WorkingCamera().id, 7) << text;
		EXPECT_EQ(editor.WorkingCamera().type, QV_CAMERA_RAIL) << text;
	}
	// Truncated; text that is no number reads as 0, as in every entry.
	for (const char* text : {"0.9", "-0.5", "x"})
	{
		Load(RailCamera());
		Type("TextEntry12", text);
		editor.OnCommand("GoCamPoint");
		EXPECT_EQ(editor.WorkingCamera().id, 0) << text;
		EXPECT_EQ(editor.WorkingCamera().type, QV_CAMERA_FIXED) << text;
		EXPECT_EQ(TextOf("Label2"), "Pos X") << text;
	}
}

TEST_F(CameraEditTest, FlyingTurnsByTheMouseAndMovesFiveUnitsAKeyPerCommand)
{
	CQVCameraPANEX& editor = Editor();
	ASSERT_TRUE(GetUIController()->SwitchState("cameraeditinput"));
	CQVInputState* state = editor.State();
	QVCameraRecord& camera = editor.WorkingCamera();
	camera = LookAtCamera();
	camera.position = Vector(0, 0, 0);
	camera.angles = QAngle(0, 0, 0);
	QAngle view(1, 2, 3);
	CUserCmd cmd;

	// Motion before the press is dropped by the first flying command.
	state->SetInputContext(50, 50);
	state->OnMousePressed(panex::MOUSE_MIDDLE);
	EXPECT_TRUE(state->MouseSteersView());
	state->AddMoveFromKeys(&cmd, view);
	EXPECT_EQ(camera.angles, QAngle(0, 0, 0));
	EXPECT_FALSE(editor.IsVisible());

	// Samples add up; m_yaw 0.022 turns +100 of x into -2.2 degrees, wrapped into [0, 360).
	state->SetInputContext(60, 0);
	state->SetInputContext(40, 0);
	state->AddMoveFromKeys(&cmd, view);
	EXPECT_NEAR(camera.angles.y, 357.8f, 1e-3f);
	camera.angles.y = 359;
	state->SetInputContext(-2 / 0.022f, 0);
	state->AddMoveFromKeys(&cmd, view);
	EXPECT_NEAR(camera.angles.y, 1.0f, 1e-3f);

	// Pitch is held within cl_pitchdown and -cl_pitchup.
	state->SetInputContext(0, 100000);
	state->AddMoveFromKeys(&cmd, view);
	EXPECT_FLOAT_EQ(camera.angles.x, 89);
	state->SetInputContext(0, -100000);
	state->AddMoveFromKeys(&cmd, view);
	EXPECT_FLOAT_EQ(camera.angles.x, -89);

	// Forward held for the whole command: 5 units along the view, the pitch included.
	camera.angles = QAngle(45, 0, 0);
	input->FindKey("in_forward")->state = 1;
	state->AddMoveFromKeys(&cmd, view);
	EXPECT_NEAR(camera.position.x, 5 * std::sqrt(0.5f), 1e-3f);
	EXPECT_NEAR(camera.position.z, -5 * std::sqrt(0.5f), 1e-3f);
	input->FindKey("in_forward")->state = 0;
	// Right and up at once, at a level view: (0, -5, 5) more.
	camera.angles = QAngle(0, 0, 0);
	const Vector before = camera.position;
	input->FindKey("in_moveright")->state = 1;
	input->FindKey("in_jump")->state = 1;
	state->AddMoveFromKeys(&cmd, view);
	EXPECT_NEAR(camera.position.y - before.y, -5, 1e-3f);
	EXPECT_NEAR(camera.position.z - before.z, 5, 1e-3f);
	input->FindKey("in_moveright")->state = 0;
	input->FindKey("in_jump")->state = 0;

	EXPECT_EQ(view, QAngle(1, 2, 3)) << "the player's view is left alone";
	EXPECT_EQ(cmd.forwardMove, 0.0f);
	EXPECT_EQ(cmd.sideMove, 0.0f);
	EXPECT_EQ(cmd.upMove, 0.0f);
	EXPECT_TRUE(input->GetCameraInfo().IsOverridden());
	EXPECT_NEAR(QVParseEntryNumber(TextOf("TextEntry3").c_str()), -5, 1e-3) << "the fields follow the flight";

	// Releasing the button ends the flight; the window comes back with the next command.
	state->OnMouseReleased(panex::MOUSE_MIDDLE);
	EXPECT_FALSE(state->MouseSteersView());
	state->SetInputContext(100, 0);
	const QAngle held = camera.angles;
	state->AddMoveFromKeys(&cmd, view);
	EXPECT_TRUE(editor.IsVisible());
	EXPECT_EQ(camera.angles, held);
	// Other buttons do nothing.
	state->OnMousePressed(panex::MOUSE_LEFT);
	EXPECT_FALSE(editor.IsFlying());
}

TEST_F(CameraEditTest, ThroughTheControllerEditApplyFlyCancelAndSave)
{
	CQVCameraPANEX& editor = Editor();
	EditConsole("sv_cheats 1");
	// The player stands in zone 0, the zone of the map's one camera; the view's next
	// steps keep it, as no zone is below 0.
	bool moved = false;
	input->GetCameraInfo().Update(0.015f, 0, Vector(0, 0, 64), QAngle(), Vector(), moved);
	ASSERT_EQ(input->GetCurrentCamera().id, 0);
	EditConsole("qv_cameraedit");
	ASSERT_STREQ(GetUIController()->CurrentStateName(), "cameraeditinput");
	EXPECT_TRUE(editor.IsOpen());
	EXPECT_EQ(editor.WorkingCamera().id, 0);
	EXPECT_EQ(editor.WorkingCamera().type, QV_CAMERA_FIXED);
	for (const auto& [panel, bit] : GetUIController()->Get()->Panels())
		EXPECT_FALSE(panel->IsVisible()) << panel->GetName();

	// The next command brings the window up, the tick pins the view to the camera.
	CUserCmd cmd;
	QAngle view;
	GetUIController()->AddMoveFromKeys(&cmd, view);
	EXPECT_TRUE(editor.IsVisible());
	EditFrames(2);
	EXPECT_TRUE(input->GetCameraInfo().IsOverridden());
	EXPECT_FLOAT_EQ(input->GetCameraFOV(), 70);
	{
		std::string dir = qv::BinaryDir() + "/bin/shots";
		std::filesystem::create_directories(dir);
		EXPECT_TRUE(ClientTestHost().Gui().WriteScreenshot((dir + "/camera_editor.png").c_str()));
	}

	// A check button reaches the working camera within a tick, before Apply.
	SetCheck("CheckButton1", true);
	EditFrames(1);
	EXPECT_TRUE(editor.WorkingCamera().move2Next);
	EXPECT_FALSE(input->GetCamera(0).move2Next);

	// The field of view, applied: the camera system has it.
	Type("TextEntry1", "60");
	editor.OnCommand("ClickApply");
	EXPECT_FLOAT_EQ(input->GetCamera(0).fov, 60);
	EXPECT_TRUE(input->GetCamera(0).move2Next);
	EditFrames(1);
	EXPECT_FLOAT_EQ(input->GetCameraFOV(), 60);

	// Flying, then Cancel: the stored camera stays as applied, the view is released.
	const QVCameraRecord stored = input->GetCamera(0);
	GetUIController()->OnMousePressedInState(panex::MOUSE_MIDDLE);
	EXPECT_TRUE(GetUIController()->CapturesMouse());
	input->FindKey("in_forward")->state = 1;
	for (int i = 0; i < 3; ++i)
	{
		GetUIController()->SetInputContext(30, 0);
		GetUIController()->AddMoveFromKeys(&cmd, view);
	}
	input->FindKey("in_forward")->state = 0;
	GetUIController()->OnMouseReleasedInState(panex::MOUSE_MIDDLE);
	EXPECT_NE(editor.WorkingCamera().position, stored.position);
	editor.OnCommand("ClickCancel");
	EXPECT_STREQ(GetUIController()->CurrentStateName(), "rotateinput");
	EXPECT_FALSE(editor.IsOpen());
	EXPECT_FALSE(editor.IsVisible());
	EXPECT_FALSE(input->GetCameraInfo().IsOverridden());
	EXPECT_EQ(input->GetCamera(0).position, stored.position);
	EXPECT_EQ(input->GetCamera(0).angles, stored.angles);

	// Opened again, the unapplied flight is gone; OK applies and closes; any other switch exits too.
	EditConsole("qv_cameraedit");
	EXPECT_EQ(editor.WorkingCamera().position, stored.position);
	Type("TextEntry2", "-100");
	editor.OnCommand("ClickOk");
	EXPECT_STREQ(GetUIController()->CurrentStateName(), "rotateinput");
	EXPECT_FLOAT_EQ(input->GetCamera(0).position.x, -100);
	EditConsole("qv_cameraedit");
	GetUIController()->SwitchState("FrozenInputState");
	EXPECT_FALSE(editor.IsOpen());
	EXPECT_FALSE(input->GetCameraInfo().IsOverridden());
}

TEST_F(CameraEditTest, RailsAreDrawnEachTickWhileOpen)
{
	CQVCameraPANEX& editor = Editor();
	ASSERT_TRUE(GetUIController()->SwitchState("cameraeditinput"));
	Load(RailCamera());
	// A picture of the rail camera's fields, its second rail point chosen, taken before the
	// map's conversation starts at half a second.
	CUserCmd cmd;
	QAngle view;
	GetUIController()->AddMoveFromKeys(&cmd, view);
	editor.PointList()->ActivateItemByRow(1);
	EditFrames(2);
	EXPECT_EQ(editor.SelectedRailPoint(), 1);
	EXPECT_EQ(editor.WorkingCamera().type, QV_CAMERA_RAIL);
	EXPECT_EQ(TextOf("Label2"), "Cur X");
	{
		// The rails as the engine draws its debug lines, through client 1's view under the panels.
		// Through client 1's view, as its t values are placed; a line that runs behind the eye is cut
		// where it passes in front of it.
		CHostDebugOverlay& overlay = ClientTestHost().DebugOverlay();
		const std::vector<std::string> drawn = overlay.m_log; // what the last frames drew
		const auto rails = [&overlay, &drawn](CGuiRaster& raster)
		{
			Vector forward;
			AnglesToVectors(QAngle(overlay.m_viewAngles[0], overlay.m_viewAngles[1], overlay.m_viewAngles[2]), &forward,
							nullptr, nullptr);
			const Vector eye(overlay.m_viewOrigin[0], overlay.m_viewOrigin[1], overlay.m_viewOrigin[2]);
			for (const std::string& line : drawn)
			{
				Vector from, to;
				int r, g, b;
				if (std::sscanf(line.c_str(), "line (%f %f %f) (%f %f %f) rgb %d %d %d", &from.x, &from.y, &from.z,
								&to.x, &to.y, &to.z, &r, &g, &b) != 9)
					continue;
				const float near = 1.0f, dFrom = DotProduct(from - eye, forward), dTo = DotProduct(to - eye, forward);
				if (dFrom < near && dTo < near)
					continue;
				if (dFrom < near)
					from = from + (to - from) * ((near - dFrom) / (dTo - dFrom));
				else if (dTo < near)
					to = to + (from - to) * ((near - dTo) / (dFrom - dTo));
				float a[3], z[3];
				overlay.ScreenPosition(&from.x, a);
				overlay.ScreenPosition(&to.x, z);
				raster.DrawLine(static_cast<int>(a[0]), static_cast<int>(a[1]), static_cast<int>(z[0]),
								static_cast<int>(z[1]), Color(r, g, b, 255), 255);
			}
		};
		const CGuiRaster picture = ClientTestHost().Gui().Screenshot(rails);
		EXPECT_GT(picture.CountNear(Color(255, 0, 0, 255), 30), 50) << "the rail's red line";
		EXPECT_GT(picture.CountNear(Color(0, 0, 255, 255), 30), 50) << "the track's blue line";
		std::string dir = qv::BinaryDir() + "/bin/shots";
		std::filesystem::create_directories(dir);
		EXPECT_TRUE(picture.WritePng((dir + "/camera_editor_rail.png").c_str()));
	}
	std::vector<std::string>& log = ClientTestHost().DebugOverlay().m_log;
	log.clear();
	editor.DrawRails();
	const std::vector<std::string> expected = {
		"line (0 0 0.1) (100 0 0.1) rgb 255 0 0 depth 0.5",
		"line (100 0 0.1) (100 100 0.1) rgb 255 0 0 depth 0.5",
		"line (0 -50 0.1) (200 -50 0.1) rgb 0 0 255 depth 0.5",
		"text (0 -50 0) 0",
		"text (200 -50 0) 1",
		"text (0 0 0) 0",
		"text (100 0 0) 0.5",
		"text (100 100 0) 1",
	};
	EXPECT_EQ(log, expected);

	// Ticks draw while open, not after, and never for other types.
	log.clear();
	EditFrames(3);
	EXPECT_FALSE(log.empty());
	Load(LookAtCamera());
	log.clear();
	EditFrames(3);
	EXPECT_TRUE(std::none_of(log.begin(), log.end(), [](const std::string& l) { return l.rfind("line", 0) == 0; }));
}

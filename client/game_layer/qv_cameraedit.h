#pragma once
// The camera editor: a level designer's window that edits one camera record of
// the camera system. While its input state ("cameraeditinput", opened by
// "qv_cameraedit") is current the view is pinned to the edited camera; holding
// the middle mouse button hides the window and flies the camera with the mouse
// and the movement keys. Apply and OK hand the record back to the camera system.
#include "client/game_layer/qv_camerainfo.h"
#include "client/game_layer/qv_frame.h"
#include "client/game_layer/qv_inputstate.h"

class KeyValues;
struct kbutton;
namespace panex
{
class ComboBox;
}

// Numbers in the editor's entries: 10 significant digits, no trailing zeros.
void QVFormatEntryNumber(double value, char* buffer, int bufferBytes);
// The leading decimal number of at most the first 19 characters; 0 when the text
// does not start with one. ok, when given, says whether one was found.
double QVParseEntryNumber(const char* text, bool* ok = nullptr);

class CQVCameraPANEX : public QVFrame
{
	PANEX_DECLARE_CLASS(CQVCameraPANEX, QVFrame);

public:
	explicit CQVCameraPANEX(panex::Panel* parent);
	~CQVCameraPANEX() override;

	// The editor's own operations.
	void LayoutFields();
	void ReadFields();
	bool DetectChanges();
	void DrawRails();

	QVCameraRecord& WorkingCamera() { return m_Camera; }
	CQVInputState* State() { return &m_State; }
	bool IsOpen() const { return m_bOpen; }
	bool IsFlying() const { return m_bFlying; }
	int SelectedRailPoint() const { return m_iRailPoint; }
	int SelectedTrackPoint() const { return m_iTrackPoint; }
	int Line() const { return m_iLine; }
	panex::ComboBox* TypeList() const { return m_pTypeList; }
	panex::ComboBox* PointList() const { return m_pPointList; }
	panex::ComboBox* LineList() const { return m_pLineList; }
	// The active row of one of the lists, -1 for none.
	static int ActiveRow(panex::ComboBox* list);

	// QVFrame
	bool IsFrameActive() override { return m_bOpen; }
	void OnCommand(const char* command) override;
	void OnTick() override;
	void OnMousePressed(panex::MouseCode code) override;

private:
	// The input state is a member: the panel's mouse handlers and the state's take
	// the same arguments and would override each other.
	class EditInput : public CQVInputState
	{
	public:
		explicit EditInput(CQVCameraPANEX* editor) : m_pEditor(editor) { m_iPanelMask = 8; }
		void Enter() override;
		void Exit() override;
		void OnMousePressed(int code) override;
		void OnMouseReleased(int code) override;
		void SetInputContext(float x, float y) override
		{
			m_flMouseX += x;
			m_flMouseY += y;
		}
		void AddMoveFromKeys(CUserCmd* cmd, QAngle& viewAngles) override;
		void AdjustView(float) override {}

	private:
		friend class CQVCameraPANEX;
		CQVCameraPANEX* m_pEditor;
	};

	void Fly(float mouseX, float mouseY);
	// The six key buttons, once the input system has named them.
	void FindKeys();
	void PlaceLists();
	// p from the position entries, for the point commands.
	QVCameraPoint PointFromEntries();
	std::vector<QVCameraPoint>& ListOf(int line) { return line == 1 ? m_Camera.track : m_Camera.rail; }
	int& SelectionOf(int line) { return line == 1 ? m_iTrackPoint : m_iRailPoint; }
	void PointCommand(const char* command);
	void GoCamPoint();
	void PreviewCamera();

	// Children by name; null when the layout does not provide them.
	void SetLabel(const char* name, const char* text);
	void SetEntry(const char* name, double value);
	void ShowChild(const char* name, bool show);
	double ReadEntry(const char* name);
	bool CheckState(const char* name);

	QVCameraRecord m_Camera;
	int m_iShownTypeRow = 0;
	int m_iRailPoint = 0;
	int m_iTrackPoint = 0;
	int m_iLine = 0;
	panex::ComboBox* m_pTypeList = nullptr;
	panex::ComboBox* m_pPointList = nullptr;
	panex::ComboBox* m_pLineList = nullptr;
	KeyValues* m_pRowData = nullptr;
	// forward, back, left, right, up, down
	kbutton* m_Keys[6] = {};
	bool m_bFlying = false;
	bool m_bFlyStarted = false;
	bool m_bOpen = false;
	EditInput m_State{this};
};

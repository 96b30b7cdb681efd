#pragma once
// The conversation window: a strip across the lower part of the screen with the
// character's current response and up to four answer buttons. It holds the
// dialogue trees of the level by file name, opens the one a "QV_NPCClicked" names
// at the response it stopped at, fixes the camera on the speaker, asks the server
// to have the speaker play each response's scene, and does what the tree's tags
// ask: items checked, taken and given, a minigame started, outputs fired.
#include "client/game_layer/qv_controllerstates.h"
#include "client/game_layer/qv_dialoguecache.h"
#include "client/game_layer/qv_frame.h"
#include "client/game_layer/qv_invbutton.h"
#include "client/game_layer/qv_listenermanager.h"

namespace panex
{
class Label;
}

// An answer: wrapped, centred text without a picture, yellow under the cursor.
class CQVDialogButton : public CQVInvButton
{
	PANEX_DECLARE_CLASS(CQVDialogButton, CQVInvButton);

public:
	CQVDialogButton(panex::Panel* parent, const char* name);
	void Paint() override;
	// The dialogue panel sets the font; the scheme changes nothing here.
	void ApplySchemeSettings(panex::ISchemeData*) override {}
	void OnCursorEntered() override {}
	void OnCursorExited() override {}
};

class CQVDialogPANEX final : public QVFrame, public CQVGameLayerListener, public IQVDialogueOwner
{
public:
	enum
	{
		kAnswerButtons = 4,
	};

	// Under the UI controller's window; registers "dialoginput" and the event holder.
	explicit CQVDialogPANEX(panex::Panel* parent);
	~CQVDialogPANEX() override;

	void SetActiveTree(QVDialogueTree* tree);
	void Refresh();
	void Speak();
	void CancelSpeech();
	void HandleDialogEvent(int kind, const char* text) override;
	void ResetActiveTree();
	// Every tree forgotten, the panel hidden: the next level starts each conversation from its file.
	void UnloadAllTrees();

	QVDialogueTree* ActiveTree() const { return m_pActiveTree; }
	QVDialogueTreeCache& Trees() { return m_Trees; }
	bool IsOpen() const { return m_bOpen; }
	panex::Label* ResponseLabel() const { return m_pResponseLabel; }
	CQVDialogButton* AnswerButton(int i) const { return i >= 0 && i < kAnswerButtons ? m_pAnswerButtons[i] : nullptr; }

	// QVFrame
	bool IsFrameActive() override { return m_pActiveTree && m_bOpen; }
	void ApplySchemeSettings(panex::ISchemeData* scheme) override;
	void PaintBackground() override;
	void Paint() override {}
	void OnCommand(const char* command) override;
	void OnMousePressed(panex::MouseCode code) override;
	void OnMouseReleased(panex::MouseCode code) override;

	// IGameEventListener2
	void FireGameEvent(IGameEvent* event) override;

private:
	// Whether speaking is possible now; the speaker and the scene file when it is.
	bool SpeechTarget(const char*& speaker, const char*& chorFile) const;
	void SendSpeech(const char* chorFile);
	void StartMinigame();
	void FireOutput(const char* eventId);
	// The first visible child under the cursor, null for none.
	panex::Panel* ChildUnderCursor();
	// Owner and callbacks of a tree just read.
	void SetUpTree(QVDialogueTree& tree);

	QVDialogueTreeCache m_Trees;
	CQVDialogState m_DialogState;
	QVDialogueTree* m_pActiveTree = nullptr;
	bool m_bSkipNextSpeak = false;
	panex::Label* m_pResponseLabel = nullptr;
	CQVDialogButton* m_pAnswerButtons[kAnswerButtons] = {};
	int m_iResponseTop = 320;
	bool m_bOpen = false;
};

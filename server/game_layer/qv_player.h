#pragma once
// The game's player ("player"): the base game's player with a fixed character
// model, the camera position its client reports (the game is seen from fixed,
// dialogue and minigame cameras, not from the player's eyes), the minigame
// props it throws and places from its user commands, the hammer its custom
// animation carries, and the link to its double.
#include <vector>

#include "brodel1/math/vector.h"
#include "server/entity/ehandle.h"
#include "server/game_layer/qv_gameevents.h"
#include "server/player/kr2_player.h"

// The player's double ("qv_PlayerNPC"), an AI actor that takes the player's place
// in scripted scenes; null while none has spawned.
extern CBaseEntity* g_pPlayerNPC;

class QVplayer : public CKR2_Player, public CQVGameEventListener
{
public:
	QV_CLASS(QVplayer, CKR2_Player);
	DATA_DECLARE();
	QV_SERVER_CLASS();

	// The most thrown darts and balls of trash that stay in the world.
	static constexpr int kMaxMinigameProps = 21;

	QVplayer();
	~QVplayer() override;

	void Spawn() override;
	void SetModel(const char* modelName) override;
	void StudioFrameAdvance() override;
	void SetupVisibility(CBaseEntity* viewEntity, unsigned char* pvs, int pvsSize) override;
	void PreThink() override;
	void OnRestore() override;
	void PlayerRunCommand(CUserCmd* command, IMoveHelper* moveHelper) override;
	void FireGameEvent(IGameEvent* event) override;

	virtual CBaseEntity* GetCompanion() { return m_hCompanion.Get(); }
	int GetCompanionState() const { return m_iCompanionState; }
	// The double asks to take the player's place (true) or to give it back (false).
	void RequestCompanionTakeover(bool takeOver);
	// The model name of the player and its double, with their transmit states refreshed.
	virtual void SetModelNameWithCompanion(const char* modelName);

	// Every thrown dart and trash ball leaves the world; a placed golf ball stops
	// where it is and stays the player's.
	void ClearMinigameProps();

	const Vector& GetCameraPosition() const { return m_vecCameraPosition; }
	bool IsInDialogue() const { return m_bInDialogue; }
	void SetInDialogue(bool inDialogue) { m_bInDialogue = inDialogue; }
	const std::vector<EHANDLE>& GetMinigameProps() const { return m_MinigameProps; }
	CBaseEntity* GetGolfBall() const { return m_pGolfBall.Get(); }
	CBaseEntity* GetHammer() const { return m_pHammer.Get(); }
	bool IsHammerActive() const { return m_bHammerActive; }
	int GetHandBone() const { return m_iHandBone; }

private:
	void Throw(const char* className, const CUserCmd& command, bool spin);
	void PlaceGolfBall(const Vector& where);
	void StrikeGolfBall(const Vector& force);
	void PlayCustomAnimation(int index);
	// The hand bone's place this frame; false while the model has no hand bone.
	bool HandTransform(Matrix3x4& out);
	// Takes the double as the player's companion, hidden and following him (state 0).
	void LinkCompanion(CBaseEntity* companion);

	EHANDLE m_hCompanion;
	int m_iCompanionState = 0;
	Vector m_vecCameraPosition;
	std::vector<EHANDLE> m_MinigameProps; // oldest first
	EHANDLE m_pGolfBall;
	EHANDLE m_pHammer;
	bool m_bHammerActive = false;
	int m_iHandBone = -1;
	Vector m_vecHammerMoveDir;
	bool m_bInDialogue = false;
	// Set by a restore: the first pre-think links the restored double again.
	bool m_bRelinkCompanion = false;
};

// The game's player of an entity; null for anything else.
inline QVplayer* ToQVPlayer(CBaseEntity* entity) { return dynamic_cast<QVplayer*>(entity); }

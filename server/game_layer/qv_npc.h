#pragma once
// The office characters the player talks to ("qv_npc") and the guards that
// catch him ("qv_guard"). A character carries its dialogue file and shown
// name to the client, which runs the conversation; the server plays the scene
// each answer asks for while she turns to look at the player. A guard is a
// character that watches for the player: once it sees him it stops, turns,
// shows an exclamation mark, freezes him and opens its own dialogue.
#include "server/ai/ai_baseactor.h"
#include "server/entity/entityoutput.h"
#include "server/game_layer/qv_gameevents.h"

class QVNpc : public CAI_BaseActor, public CQVGameEventListener
{
public:
	QV_CLASS(QVNpc, CAI_BaseActor);
	DATA_DECLARE();
	QV_SERVER_CLASS();

	// Local ids of the class's own schedule and tasks.
	enum
	{
		SCHED_QV_RUN_TO_PLAYER = LAST_SHARED_SCHEDULE,
		TASK_QV_EXCLAIM = LAST_SHARED_TASK,
		TASK_QV_START_DIALOG,
	};

	// The longest scene name a client may ask for.
	static constexpr size_t kMaxSceneName = 511;

	QVNpc();

	void Spawn() override;
	void Precache() override;
	void OnRestore() override;
	int Classify() override { return 3; }
	void Touch(CBaseEntity*) override {}
	void HandleAnimEvent(animevent_t* event) override;
	int UpdateTransmitState() override;
	void FireGameEvent(IGameEvent* event) override;

	const char* GetSchedulingClassName() override { return "QVNpc"; }
	bool AreClassSchedulesLoaded() override;
	const char* SquadSlotName(int slot) const override;
	CAI_ClassScheduleIdSpace* GetClassScheduleIdSpace() override;

	// The client's answer asks for a scene: "cancel" stops hers, anything else is
	// played as a scene file when it names one inside the game folder. Answers
	// the scene's length (0 for none, a cancel or a refused name).
	float SpeakDialog(const char* chorFile);

	const char* GetDialogFile() const { return m_DialogFile; }
	const char* GetProperName() const { return m_ProperName; }

	string_t m_String_DialogFile;
	string_t m_String_ProperName;
	char m_DialogFile[255] = {};
	char m_ProperName[255] = {};
	float m_flLastSceneStart = 0.0f;
	float m_flLastSceneDuration = 0.0f;

private:
	// The networked names from the keys, cut to what the client holds.
	void CopyNamesForClient();
};

// Set while a guard holds the player caught and frozen: no guard sees him then.
extern bool g_bPlayerCaught;

class QVGuard : public QVNpc
{
public:
	QV_CLASS(QVGuard, QVNpc);
	DATA_DECLARE();
	QV_SERVER_CLASS();

	void Spawn() override;
	int Save(ISave& save) override;
	void OnRestore() override;
	void NPCThink() override;
	void StartTask(const ScheduleTask* task) override;
	void RunTask(const ScheduleTask* task) override;
	void OnSeeEntity(CBaseEntity* entity) override;

	void InputInitiateDialogAgain(InputData& data);
	void InIgnorePlayer(InputData& data);
	void InStopIgnoringPlayer(InputData& data);
	void QVFancyKill(InputData& data);
	void QV_FadeOut();

	bool SeesPlayer() const { return m_bSeesPlayer; }
	bool IgnoresPlayer() const { return m_bIgnoringPlayer; }
	bool CanStartDialog() const { return m_bCanStartDialog; }
	bool CanExclaim() const { return m_bCanExclaim; }
	bool IsHuntingPlayer() const { return m_bHuntingPlayer; }
	const Vector& GetLookDirection() const { return m_LookDirection; }
	float GetViewDistance() const { return m_ViewDistance; }
	CBaseEntity* GetSeenPlayer() const { return m_hSeenPlayer.Get(); }

	// The field of view the client shows; sight itself uses the character's cosine.
	float m_flFieldOfView = 0.0f;
	float m_ViewDistance = 0.0f;
	bool m_bSeesPlayer = false;
	bool m_bIgnoringPlayer = false;
	Vector m_LookDirection{1.0f, 0.0f, 0.0f};
	bool m_bCanStartDialog = false;
	bool m_bCanExclaim = false;
	bool m_bHuntingPlayer = false;
	// What g_bPlayerCaught was when this guard was saved.
	bool m_bPlayerCaughtWhenSaved = false;
	EHANDLE m_hSeenPlayer;
	COutputEvent m_OnSeePlayer;
	COutputEvent m_OnLosePlayer;
	COutputEvent m_OnForgetPlayer;

private:
	void SetIgnoring(bool ignoring);
};

// The exclamation mark over a guard that has seen the player ("guardsign").
class QVGuardSign : public CBaseAnimating
{
public:
	QV_CLASS(QVGuardSign, CBaseAnimating);
	DATA_DECLARE();

	void Spawn() override;
	void Precache() override;
	void SignThink();

	// The absolute time after which the sign goes.
	float m_flLifetime = 0.0f;
	// The guard it stands over; not saved, so a restored sign goes at its first think.
	EHANDLE m_hGuard;
};

// Puts a sign over the guard that goes lifetime seconds from now; null when
// none can be made.
QVGuardSign* QV_CreateGuardSign(CBaseEntity* guard, float lifetime);

#pragma once
// Client-side prediction of the local player: the commands the server has still
// to acknowledge run again on the client after every update, so movement
// answers at once; what the server sends later is compared and any error in
// the player's position is smoothed away by the view.
#include "brodel1/math/vector.h"
#include "platform/engine/handle_base.h"
#include "platform/engine/iprediction.h"

class C_BasePlayer;
class CUserCmd;
class IMoveHelper;
class PlayerMoveData;

class CPrediction : public IPrediction
{
public:
	void Init() override;
	void Shutdown() override {}
	void Update(int startFrame, bool validFrame, int incomingAcknowledged, int outgoingCommand) override;
	void PreEntityPacketReceived(int commandsAcknowledged, int currentWorldUpdatePacket) override;
	void PostEntityPacketReceived() override;
	void PostNetworkDataReceived(int commandsAcknowledged) override;
	void OnReceivedUncompressedPacket() override;
	int GetWaterLevel() override;
	void GetViewOrigin(Vector& origin) override;
	void SetViewOrigin(Vector& origin) override;
	void GetViewAngles(QAngle& angles) override;
	void SetViewAngles(QAngle& angles) override;
	void GetLocalViewAngles(QAngle& angles) override;
	void SetLocalViewAngles(QAngle& angles) override;
	// The input system's form: the angles the player looks along between commands; they become
	// the local player's eye angles.
	void SetLocalViewAngles(const QAngle& angles);
	// The angles last set, with or without a local player.
	const QAngle& GetLocalViewAngles() const { return m_LocalViewAngles; }

	virtual bool InPrediction() const { return m_bInPrediction; }
	virtual bool IsFirstTimePredicted() const { return m_bFirstTimePredicted; }
	virtual int GetIncomingPacketNumber() const { return m_nIncomingPacketNumber; }
	float GetIdealPitch() const { return m_flIdealPitch; }

	// Runs one command on the player through the shared movement.
	virtual void RunCommand(C_BasePlayer* player, CUserCmd* cmd, IMoveHelper* moveHelper);
	virtual void SetupMove(C_BasePlayer* player, CUserCmd* cmd, IMoveHelper* helper, PlayerMoveData* move);
	virtual void FinishMove(C_BasePlayer* player, CUserCmd* cmd, PlayerMoveData* move);
	// The pitch the view drifts to over sloping ground ahead.
	virtual void CalcIdealPitch(C_BasePlayer* player, const Vector& origin, const QAngle& angles,
								const Vector& viewOffset);

	// The command being run (0 outside prediction) and the player whose it is.
	int GetCurrentCommandNumber() const { return m_nCurrentCommandNumber; }
	C_BasePlayer* GetPredictionPlayer() const { return m_pPredictionPlayer; }

	// Counters for tests and the host's reports.
	int CommandsPredicted() const { return m_nCommandsPredicted; }
	// The local player's time after the last command of the latest prediction run.
	float FinalPredictedTime() const;
	int ServerCommandsAcknowledged() const { return m_nServerCommandsAcknowledged; }
	int LastCommandsRun() const { return m_nLastCommandsRun; }
	int LastFirstCommandRun() const { return m_nLastFirstCommandRun; }
	int CommandsRunAtLastUpdate() const { return m_nCommandsRunAtLastUpdate; }
	int ErrorsReported() const { return m_nErrorsReported; }
	// Every acknowledgement checked, and the largest origin difference seen short of a teleport, until reset.
	int ErrorChecks() const { return m_nErrorChecks; }
	float LargestCheckedError() const { return m_flLargestCheckedError; }
	void ResetErrorStatistics() { m_nErrorChecks = m_nErrorsReported = 0, m_flLargestCheckedError = 0.0f; }

	// "cl_predict" and "cl_showerror".
	static bool PredictionEnabled();
	static int ShowErrorLevel();

protected:
	virtual void _Update(bool newWorldUpdate, bool validFrame, int incomingAcknowledged, int outgoingCommand);
	bool PerformPrediction(bool newWorldUpdate, C_BasePlayer* player, int incomingAcknowledged,
						   int outgoingCommand);
	void RunSimulation(int currentCommand, float currentTime, CUserCmd* cmd, C_BasePlayer* player);
	void CheckError(int commandsAcknowledged);
	void RemoveStalePredictedEntities(int lastAcknowledgedCommand);
	void StorePredictionResults(int slot);
	void ShutdownPredictables();
	void ReinitPredictables();

private:
	QAngle m_LocalViewAngles;
	CHandleBase m_hLastGround;
	bool m_bInPrediction = false;
	bool m_bFirstTimePredicted = false;
	int m_nIncomingPacketNumber = 0;
	bool m_bOldCLPredictValue = false;
	float m_flIdealPitch = 0.0f;
	Vector m_vecLastOrigin;
	int m_nPreviousStartFrame = -1;
	int m_nCommandsPredicted = 0;
	int m_nFinalPredictedTick = 0;
	int m_nServerCommandsAcknowledged = 0;
	bool m_bPreviousAckHadErrors = false;
	int m_nCurrentCommandNumber = 0;
	C_BasePlayer* m_pPredictionPlayer = nullptr;
	int m_nLastCommandsRun = 0;
	int m_nLastFirstCommandRun = 0;
	int m_nCommandsRunAtLastUpdate = 0;
	int m_nErrorsReported = 0;
	int m_nErrorChecks = 0;
	float m_flLargestCheckedError = 0.0f;
	QAngle m_PrevMoveAngles;
};

extern CPrediction* prediction;

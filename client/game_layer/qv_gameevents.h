#pragma once
// The game-layer events the client hears and fires, by the names and keys
// declared in "resource/ModEvents.res". Receivers compare names without case.

struct QVGameEventInfo
{
	const char* name;
	// Its keys as "name:type" words ("string", "long", "float"), space separated.
	const char* keys;
};

inline constexpr char kQVEventBool[] = "QV_BoolEvent";
inline constexpr char kQVEventScore[] = "QV_ScoreEvent";
inline constexpr char kQVEventNPCClicked[] = "QV_NPCClicked";
inline constexpr char kQVEventNPCSpawned[] = "QV_NPCSpawned";

// Sent by the server and heard by the client.
inline constexpr QVGameEventInfo kQVClientHeardEvents[] = {
	{"QV_ResetInputState", ""},
	{"QV_PlayerFreezeState", ""},
	{"QV_HideHUD", ""},
	{"QV_ShowHUD", ""},
	{"QV_SetTextMessage", "MessageText:string LifeSpan:float Centered:long"},
	{"QV_PlayClientSound", ""},
	{"QV_NPCClicked", "dialogFile:string entityInt:long"},
	{"QV_BoolEvent", "eventName:string"},
	{"QV_ScoreEvent", "scoreType:long scoreString:string scoreNum:long"},
	{"QV_DartMiniGameEvent",
	 "OriginX:float OriginY:float OriginZ:float AnglesY:float AnglesP:float AnglesR:float RangeY:float RangeP:float "
	 "RangeR:float FOV:float TempViewOriginX:float TempViewOriginY:float TempViewOriginZ:float TempViewAngleY:float "
	 "TempViewAngleP:float TempViewAngleR:float TempViewFOV:float Limit:long GoalScoreMin:long GoalScoreMax:long "
	 "TriggerName:string"},
	{"QV_TrashMiniGameEvent",
	 "OriginX:float OriginY:float OriginZ:float AnglesY:float AnglesP:float AnglesR:float RangeY:float RangeP:float "
	 "RangeR:float FOV:float Limit:long GoalScoreMin:long GoalScoreMax:long TriggerName:string"},
	{"QV_GolfMiniGameEvent",
	 "OriginX:float OriginY:float OriginZ:float FOV:float FlagX:float FlagY:float FlagZ:float GoalScoreMin:long "
	 "GoalScoreMax:long TriggerName:string"},
	{"QV_DartsAddScore", ""},
	{"QV_DartsSubtractScore", ""},
	{"QV_DartsResetScore", ""},
	{"QV_TrashAddScore", ""},
	{"QV_TrashSubtractScore", ""},
	{"QV_TrashResetScore", ""},
	{"QV_GolfAddScore", ""},
	{"QV_GolfSubtractScore", ""},
	{"QV_GolfResetScore", ""},
	{"QV_ComputerBootUpEvent", ""},
	{"QV_ComputerAddEncryptEmail", ""},
	{"QV_ComputeAbleToDecrypt", ""},
	{"QV_AddTaskEntry", "TaskName:string TaskText:string"},
	{"QV_RemoveTaskEntry", "TaskName:string"},
};

// Fired by the client, for the server or for the client's own panels.
inline constexpr QVGameEventInfo kQVClientFiredEvents[] = {
	{"QV_NPCClicked", "dialogFile:string entityInt:long"},
	{"QV_NPCSpawned", "dialogFile:string"},
	{"QV_SpeakDialog", "speaker:string chorFile:string"},
	{"QV_DialogEventOut", "eventID:string"},
	{"QV_TrashMiniGameEvent",
	 "OriginX:float OriginY:float OriginZ:float AnglesY:float AnglesP:float AnglesR:float RangeY:float RangeP:float "
	 "RangeR:float fov:float TriggerName:string"},
	{"QV_EndMinigame", "TriggerName:string ExitCode:long"},
	{"QV_CheckEmail", ""},
	{"QV_DecryptEmail", ""},
	{"QV_item_trigger", "myName:string itemName:string"},
	{"QV_item_delete", "myName:string"},
	{"QV_trigger", "myName:string"},
	{"QV_Animation", "animIndex:long"},
};

// The map's bridges to the client's screens: each input becomes one game event,
// and the client's e-mail and dialogue events come back as outputs.
#include <strings.h>

#include "platform/brodel0/dbg.h"
#include "server/entity/entityoutput.h"
#include "server/entity/pointentity.h"
#include "server/entity/variant.h"
#include "server/entry/entityfactory.h"
#include "server/entry/util.h"
#include "server/game_layer/qv_gameevents.h"
#include "server/player/player.h"

// --- QV_DialogTrigger -----------------------------------------------------------------

class QVDialogTrigger : public CLogicalEntity
{
public:
	QV_CLASS(QVDialogTrigger, CLogicalEntity);
	DATA_DECLARE();

	// The parameter names the dialogue file the client opens.
	void fireDialogEvent(InputData& data)
	{
		// The text is kept in a local string because it is used twice: in the event's warnings and
		// as the dialogFile value.
		std::string file = QV_ParameterText(data.value);
		// If the event cannot be made, the warning is printed here with the file name and the next
		// statement has no effect: SetString skips its work but still returns the object, and Fire
		// returns false without a second warning.
		CQVGameEvent event("QV_NPCClicked", "DIALOGTRIGGER:  Unable to create game event with %s\n", file);
		event.SetString("dialogFile", file.c_str()).Fire("DIALOGTRIGGER:  Unable to fire game event with %s\n");
	}
};

// The string inputs take a value of any type and use its text.
DATA_BEGIN(QVDialogTrigger)
DATA_INPUTFUNC(FIELD_INPUT, "TriggerDialog", fireDialogEvent)
DATA_END()

QV_ENTITY_FACTORY(QV_DialogTrigger, QVDialogTrigger);

// --- QV_EventTrigger ------------------------------------------------------------------

class QVEventTrigger : public CLogicalEntity
{
public:
	QV_CLASS(QVEventTrigger, CLogicalEntity);
	DATA_DECLARE();

	// The parameter becomes the eventName field of one general event, so the map can send a new
	// cue without a new event declaration: "TriggerEvent" with "lights_out" fires QV_BoolEvent
	// with eventName=lights_out.
	void fireEventEvent(InputData& data)
	{
		std::string name = QV_ParameterText(data.value);
		CQVGameEvent event("QV_BoolEvent", "EVENTTRIGGER:  Unable to create game event with %s\n", name);
		event.SetString("eventName", name.c_str()).Fire("EVENTTRIGGER:  Unable to fire game event with %s\n");
	}
};

DATA_BEGIN(QVEventTrigger)
DATA_INPUTFUNC(FIELD_INPUT, "TriggerEvent", fireEventEvent)
DATA_END()

QV_ENTITY_FACTORY(QV_EventTrigger, QVEventTrigger);

// --- QV_DialogEventOut ----------------------------------------------------------------

class QVDialogEventOut : public CLogicalEntity, public CQVGameEventListener
{
public:
	// The class is a map entity and an event listener at once: the manager calls FireGameEvent,
	// which passes the entity itself as both activator and caller of the output.
	QV_CLASS(QVDialogEventOut, CLogicalEntity);
	DATA_DECLARE();

	QVDialogEventOut()
	{
		// Registered before the map's keys arrive, so a failure names no entity yet.
		if (!ListenForEvent("QV_DialogEventOut", true))
			Warning("%s unable to add listener to QV_DialogEventOut", STRING(GetEntityName()));
	}

	void FireGameEvent(IGameEvent* event) override
	{
		// Names are compared without regard to case, and an event of another name is dropped
		// before its fields are read.
		if (strcasecmp(event->GetName(), "QV_DialogEventOut") != 0)
			return;
		// The identifier decides which of the listening entities answer: eventID "Boss_Done" fires
		// the output where the key is "boss_done", and two entities with that key both fire. An
		// event without an eventID is compared as an empty text.
		if (strcasecmp(event->GetString("eventID", ""), STRING(eventName)) == 0)
			outputFunc.FireOutput(this, this, 0.0f);
	}

	// Holds the map's "eventIdentifier" key, which is matched against the event's eventID field
	// and not against the game event's name. It is still unset while the constructor runs.
	string_t eventName;
	COutputEvent outputFunc;
};

DATA_BEGIN(QVDialogEventOut)
DATA_KEYFIELD(eventName, FIELD_STRING, "eventIdentifier")
DATA_OUTPUT(outputFunc, "OnDialogEvent")
DATA_END()

QV_ENTITY_FACTORY(QV_DialogEventOut, QVDialogEventOut);

// --- QV_ComputerInterface -------------------------------------------------------------

class QVComputerTrigger : public CLogicalEntity, public CQVGameEventListener
{
public:
	QV_CLASS(QVComputerTrigger, CLogicalEntity);
	DATA_DECLARE();

	QVComputerTrigger()
	{
		// The two names are registered one by one, so a refusal of one is reported and does not
		// stop the other from being tried.
		for (const char* name : {"QV_CheckEmail", "QV_DecryptEmail"})
		{
			// Registered with serverSide false, whereas QVDialogEventOut passes true for its
			// event.
			if (ListenForEvent(name, false))
				DevMsg("COMPUTER:(server)  Listening to %s\n", name);
			else
				Warning("COMPUTER:(server)  Failed Listening to %s\n", name);
		}
	}

	// Every computer interface of the map hears the client's e-mail window.
	void FireGameEvent(IGameEvent* event) override
	{
		// The event's name alone selects the output. No field is read, and a name that matches
		// neither branch fires nothing.
		if (strcasecmp(event->GetName(), "QV_CheckEmail") == 0)
			fireOutputHasCheckedEmail.FireOutput(this, this, 0.0f);
		else if (strcasecmp(event->GetName(), "QV_DecryptEmail") == 0)
			fireOutputHasDecrypted.FireOutput(this, this, 0.0f);
	}

	// The three inputs differ just in the event they send. The input's parameter goes no further
	// than the warning text; the event itself carries no fields.
	void fireStartupComputer(InputData& data) { Send("QV_ComputerBootUpEvent", data); }
	void fireAddEncryptEmail(InputData& data) { Send("QV_ComputerAddEncryptEmail", data); }
	void fireAbleToDecrypt(InputData& data) { Send("QV_ComputeAbleToDecrypt", data); }

	COutputEvent fireOutputHasCheckedEmail;
	COutputEvent fireOutputHasDecrypted;

private:
	static void Send(const char* name, const InputData& data)
	{
		// The same format is passed for creation and for firing, so the printed line does not tell
		// which of the two failed.
		const char* failed = "COMPUTER:  Unable to fire game event with %s\n";
		// The unnamed event lives until the end of this statement, so Fire runs before the
		// destructor and leaves it nothing to free.
		CQVGameEvent(name, failed, QV_ParameterText(data.value)).Fire(failed);
	}
};

DATA_BEGIN(QVComputerTrigger)
DATA_INPUTFUNC(FIELD_VOID, "TriggerStartupComputer", fireStartupComputer)
DATA_INPUTFUNC(FIELD_VOID, "TriggerAddEncryptEmail", fireAddEncryptEmail)
DATA_INPUTFUNC(FIELD_VOID, "TriggerAbleToDecrypt", fireAbleToDecrypt)
DATA_OUTPUT(fireOutputHasCheckedEmail, "HasCheckedEmail")
DATA_OUTPUT(fireOutputHasDecrypted, "HasDecryptedEmail")
DATA_END()

QV_ENTITY_FACTORY(QV_ComputerInterface, QVComputerTrigger);

// --- QV_TaskListItemController --------------------------------------------------------

// One controller per task entry: the entry is named by the controller's own name,
// so "RemoveTask" removes what this controller's "AddTask" added.
class QVTaskListItemController : public CLogicalEntity
{
public:
	QV_CLASS(QVTaskListItemController, CLogicalEntity);
	DATA_DECLARE();

	void AddTaskEntry(InputData&)
	{
		// The entity's name is read again at each input. A controller named task_badge sends
		// TaskName=task_badge here and the same from RemoveTaskEntry; if it were renamed between
		// the two, the names would no longer match.
		const char* name = STRING(GetEntityName());
		CQVGameEvent event("QV_AddTaskEntry", "ADDTASKITEM:  Unable to create game event with %s\n", name);
		event.SetString("TaskName", name).SetString("TaskText", STRING(tasktext));
		event.Fire("ADDTASKITEM:  Unable to fire game event with %s\n");
	}

	void RemoveTaskEntry(InputData&)
	{
		const char* name = STRING(GetEntityName());
		CQVGameEvent event("QV_RemoveTaskEntry", "REMOVETASKITEM:  Unable to create game event with %s\n", name);
		// The text is left out: the name alone says which entry is meant.
		event.SetString("TaskName", name).Fire("REMOVETASKITEM:  Unable to fire game event with %s\n");
	}

	string_t tasktext;
};

DATA_BEGIN(QVTaskListItemController)
DATA_KEYFIELD(tasktext, FIELD_STRING, "TaskText")
DATA_INPUTFUNC(FIELD_VOID, "AddTask", AddTaskEntry)
DATA_INPUTFUNC(FIELD_VOID, "RemoveTask", RemoveTaskEntry)
DATA_END()

QV_ENTITY_FACTORY(QV_TaskListItemController, QVTaskListItemController);

// --- QV_HudTrigger --------------------------------------------------------------------

class QVHudTrigger : public CServerOnlyPointEntity
{
public:
	QV_CLASS(QVHudTrigger, CServerOnlyPointEntity);
	DATA_DECLARE();

	void turnOnHud(InputData&) { Send("QV_ShowHUD"); }
	void turnOffHud(InputData&) { Send("QV_HideHUD"); }

private:
	// The event has no fields, so its name is the whole message. The entity's own name is passed
	// for the warnings, to show which trigger failed.
	void Send(const char* name)
	{
		CQVGameEvent(name, "HUDTRIGGER:  Unable to create game event with %s\n", STRING(GetEntityName()))
			.Fire("HUDTRIGGER:  Unable to fire game event with %s\n");
	}
};

DATA_BEGIN(QVHudTrigger)
DATA_INPUTFUNC(FIELD_VOID, "ShowHUD", turnOnHud)
DATA_INPUTFUNC(FIELD_VOID, "HideHUD", turnOffHud)
DATA_END()

QV_ENTITY_FACTORY(QV_HudTrigger, QVHudTrigger);

// --- QV_TextMessageTrigger ------------------------------------------------------------

class QVTextMessageTrigger : public CLogicalEntity
{
public:
	QV_CLASS(QVTextMessageTrigger, CLogicalEntity);
	DATA_DECLARE();

	void setMessage(InputData&)
	{
		CQVGameEvent event("QV_SetTextMessage", kCreateFailed, STRING(GetEntityName()));
		// The three values are read when the input arrives, not when the map loads, and they go
		// out as one event. The setters can be chained because they return the same object.
		event.SetString("MessageText", STRING(messagetext))
			.SetFloat("LifeSpan", lifespan)
			.SetInt("Centered", isCentered);
		event.Fire(kFireFailed);
	}

	// An empty text that lives no time takes the message away.
	void clearMessage(InputData&)
	{
		// Hiding has no event of its own; it sends the one that setMessage uses, with different
		// values.
		CQVGameEvent event("QV_SetTextMessage", kCreateFailed, STRING(GetEntityName()));
		event.SetString("MessageText", "").SetFloat("LifeSpan", 0.0f).Fire(kFireFailed);
	}

	string_t messagetext;
	// Stays 0 when the map gives no "LifeSpan", and ShowMessage then sends the same lifetime as
	// HideMessage.
	float lifespan = 0.0f;
	// A 32-bit integer, to fit both the FIELD_INTEGER key and SetInt. The map's number is passed
	// on as it is, not reduced to 0 or 1.
	int32_t isCentered = 0;

private:
	// Both formats need exactly one %s, because Warning is given a single argument, the entity's
	// name.
	static constexpr const char* kCreateFailed = "TEXTMESSAGETRIGGER:  Unable to create game event with %s\n";
	static constexpr const char* kFireFailed = "TEXTMESSAGETRIGGER:  Unable to fire game event with %s\n";
};

DATA_BEGIN(QVTextMessageTrigger)
DATA_KEYFIELD(messagetext, FIELD_STRING, "MessageText")
DATA_KEYFIELD(lifespan, FIELD_FLOAT, "LifeSpan")
DATA_KEYFIELD(isCentered, FIELD_INTEGER, "CenteredOnScreen")
DATA_INPUTFUNC(FIELD_VOID, "ShowMessage", setMessage)
DATA_INPUTFUNC(FIELD_VOID, "HideMessage", clearMessage)
DATA_END()

QV_ENTITY_FACTORY(QV_TextMessageTrigger, QVTextMessageTrigger);

// --- QV_PlayerController --------------------------------------------------------------

class QVPlayerController : public CLogicalEntity
{
public:
	QV_CLASS(QVPlayerController, CLogicalEntity);
	DATA_DECLARE();

	// Parent-relative on both sides: a controller riding a mover places the player
	// at the controller's offset, in the player's own parent's space. Velocity and
	// view stay as they are.
	void warpPlayer(InputData&)
	{
		// The player is looked up at each input and not kept, so no pointer to a departed player
		// can be held. Without a local player the input does nothing.
		CBasePlayer* player = UTIL_GetLocalPlayer();
		if (!player)
			return;
		// With an unrotated mover at x 100 and the controller at world x 110, the local x is 10,
		// so a player without a parent lands at world x 10.
		player->SetLocalOrigin(GetLocalOrigin());
		player->SetLocalAngles(GetLocalAngles());
	}
};

DATA_BEGIN(QVPlayerController)
DATA_INPUTFUNC(FIELD_VOID, "WarpPlayer", warpPlayer)
DATA_END()

QV_ENTITY_FACTORY(QV_PlayerController, QVPlayerController);

#include "shared/gameplay/usermessage_table.h"

void DeclareUserMessageTable()
{
	RegisterUserMessage("Geiger", 1);   // byte: radiation level
	RegisterUserMessage("Train", 1);    // byte: train-control state
	RegisterUserMessage("HudText", -1); // string
	RegisterUserMessage("SayText", -1); // byte speaker, string, byte chat flag
	RegisterUserMessage("TextMsg", -1); // byte destination, string, four parameter strings
	RegisterUserMessage("HudMsg", -1);
	RegisterUserMessage("ResetHUD", 1);
	RegisterUserMessage("GameTitle", 0);
	RegisterUserMessage("ItemPickup", -1);
	RegisterUserMessage("ShowMenu", -1); // never sent, but its place keeps the later indices
	RegisterUserMessage("Shake", 13);
	RegisterUserMessage("Fade", 10);
	RegisterUserMessage("PANEXMenu", -1);
	RegisterUserMessage("Battery", 2);
	RegisterUserMessage("Damage", 18);
	RegisterUserMessage("VoiceMask", 9);
	RegisterUserMessage("RequestState", 0);
	RegisterUserMessage("CloseCaption", 6);
	RegisterUserMessage("HintText", -1);
	RegisterUserMessage("SquadMemberDied", 0);
	RegisterUserMessage("AmmoDenied", 2);
	RegisterUserMessage("CreditsMsg", 1);
	// The game layer's inventory messages come last.
	RegisterUserMessage("QVAddItemData", -1);
	RegisterUserMessage("QVRemoveItemData", -1);
	RegisterUserMessage("QVReplaceItemData", -1);
}

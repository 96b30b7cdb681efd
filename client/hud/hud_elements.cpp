// The HUD's elements, registered in one place so that they are created in the same order on
// every build: the list is walked from its head, and among equal priorities the later
// registration comes first, so the last one here is created first.
#include "client/hud/hud.h"

// Declared by hand, so this list needs none of the elements' headers. A name here that matches no
// definition is found only when the program is linked. The order of these declarations has no
// effect; only the order of the registrations below does.
CHudElement* CreateHudElement_CHudZoom();
CHudElement* CreateHudElement_CHudWeaponSelection();
CHudElement* CreateHudElement_CHudSuitPower();
CHudElement* CreateHudElement_CHudSquadStatus();
CHudElement* CreateHudElement_CHUDQuickInfo();
CHudElement* CreateHudElement_CHudPoisonDamageIndicator();
CHudElement* CreateHudElement_CHudHealth();
CHudElement* CreateHudElement_CHudDamageIndicator();
CHudElement* CreateHudElement_CHudCredits();
CHudElement* CreateHudElement_CHudBattery();
CHudElement* CreateHudElement_CHudSecondaryAmmo();
CHudElement* CreateHudElement_CHudAmmo();
CHudElement* CreateHudElement_CHudDeathNotice();
CHudElement* CreateHudElement_CHudTrain();
CHudElement* CreateHudElement_CHudMessage();
CHudElement* CreateHudElement_CHudMenu();
CHudElement* CreateHudElement_CHudWeapon();
CHudElement* CreateHudElement_CHudVehicle();
CHudElement* CreateHudElement_CPDumpPanel();
CHudElement* CreateHudElement_CHudHintDisplay();
CHudElement* CreateHudElement_CHudCrosshair();
CHudElement* CreateHudElement_CHudCloseCaption();
CHudElement* CreateHudElement_CHudChat();
CHudElement* CreateHudElement_CHudAnimationInfo();
CHudElement* CreateHudElement_CHudHistoryResource();
CHudElement* CreateHudElement_CHudGeiger();

namespace
{
// Objects at namespace scope in one source file are constructed from top to bottom, so the order
// of these lines is the order of registration. Spread over several files, that order would depend
// on the build. Nothing here uses the objects by name: their constructors do the work, and each is
// handed a function, not a finished element.
CHudElementRegistration g_CHudGeiger_Reg(CreateHudElement_CHudGeiger);
CHudElementRegistration g_CHudHistoryResource_Reg(CreateHudElement_CHudHistoryResource);
CHudElementRegistration g_CHudAnimationInfo_Reg(CreateHudElement_CHudAnimationInfo);
CHudElementRegistration g_CHudChat_Reg(CreateHudElement_CHudChat);
CHudElementRegistration g_CHudCloseCaption_Reg(CreateHudElement_CHudCloseCaption);
CHudElementRegistration g_CHudCrosshair_Reg(CreateHudElement_CHudCrosshair);
CHudElementRegistration g_CHudHintDisplay_Reg(CreateHudElement_CHudHintDisplay);
CHudElementRegistration g_CPDumpPanel_Reg(CreateHudElement_CPDumpPanel);
CHudElementRegistration g_CHudVehicle_Reg(CreateHudElement_CHudVehicle);
CHudElementRegistration g_CHudWeapon_Reg(CreateHudElement_CHudWeapon);
CHudElementRegistration g_CHudMenu_Reg(CreateHudElement_CHudMenu);
CHudElementRegistration g_CHudMessage_Reg(CreateHudElement_CHudMessage);
CHudElementRegistration g_CHudTrain_Reg(CreateHudElement_CHudTrain);
// As an example of the reversal, at equal priorities CHudAmmo on the next line is created before
// CHudDeathNotice, and CHudTrain on the line above after it. Moving a line therefore changes when
// its element is created relative to its neighbours.
CHudElementRegistration g_CHudDeathNotice_Reg(CreateHudElement_CHudDeathNotice);
CHudElementRegistration g_CHudAmmo_Reg(CreateHudElement_CHudAmmo);
CHudElementRegistration g_CHudSecondaryAmmo_Reg(CreateHudElement_CHudSecondaryAmmo);
CHudElementRegistration g_CHudBattery_Reg(CreateHudElement_CHudBattery);
CHudElementRegistration g_CHudCredits_Reg(CreateHudElement_CHudCredits);
CHudElementRegistration g_CHudDamageIndicator_Reg(CreateHudElement_CHudDamageIndicator);
CHudElementRegistration g_CHudHealth_Reg(CreateHudElement_CHudHealth);
CHudElementRegistration g_CHudPoisonDamageIndicator_Reg(CreateHudElement_CHudPoisonDamageIndicator);
CHudElementRegistration g_CHUDQuickInfo_Reg(CreateHudElement_CHUDQuickInfo);
CHudElementRegistration g_CHudSquadStatus_Reg(CreateHudElement_CHudSquadStatus);
CHudElementRegistration g_CHudSuitPower_Reg(CreateHudElement_CHudSuitPower);
CHudElementRegistration g_CHudWeaponSelection_Reg(CreateHudElement_CHudWeaponSelection);
// A registration added below this one would be created ahead of CHudZoom at equal priority; one
// added at the top of the list would come after CHudGeiger.
CHudElementRegistration g_CHudZoom_Reg(CreateHudElement_CHudZoom);
} // namespace

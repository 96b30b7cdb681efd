#pragma once
class ISaveRestoreBlockHandler;

// The point templates of the level.
void Templates_LevelInit();
ISaveRestoreBlockHandler* GetTemplateSaveRestoreBlockHandler();

#pragma once
class ISaveRestoreBlockHandler;
ISaveRestoreBlockHandler* GetAISaveRestoreBlockHandler();

#pragma once
// The template store: map text of entities kept for spawning copies later,
// with the instance markers ("&0000") that keep each copy's names apart.
#include "shared/entity/string_t.h"

class CBaseEntity;
class CPointTemplate;
class ISaveRestoreBlockHandler;

// Keeps a copy of the entity's block text; -1 for an entity without a name.
int RegisterTemplateEntity(CBaseEntity* entity, const char* mapData, int length);
int TemplateStore_Count();
void TemplateStore_BeginInstance();
int TemplateStore_CurrentInstance();
bool TemplateStore_NeedsIOFixup(int index);
string_t TemplateStore_GetMapData(int index);
string_t TemplateStore_FindMapDataByName(const char* name);
// The text with every instance marker rewritten for the current instance.
char* TemplateStore_GetFixedMapData(int index);
const char* TemplateStore_GetName(int index);
void TemplateStore_Clear();
void TemplateStore_FixupGroupConnections(CPointTemplate* pointTemplate);

// The instance counter runs 1, 2, ... up to 9999 (four marker digits), then 0 again.
void AdvanceTemplateInstanceCounter();
void TemplateStore_SetCurrentInstance(int instance);
// The group is precached once the level's entities exist.
void PointTemplates_AddToPrecache(CPointTemplate* pointTemplate);

// The point templates of the level: precaches the groups waiting.
void Templates_LevelInit();
ISaveRestoreBlockHandler* GetTemplatesBlockHandler();

#pragma once
// Live editing of the node graph and of entity positions while the map runs in
// edit mode: the "yk_" commands place, remove and relink nodes under the
// player's crosshair, and every change is mirrored into the level editor
// (server/entry/editor_link.h). A change the editor refuses changes nothing.
#include "brodel1/math/vector.h"

class CBaseEntity;

// What the editor knows of a position-editable entity the map spawned in edit mode.
void NodeEdit_RememberEntity(CBaseEntity* entity);
// Where an air node would go: the air-edit distance ahead, measured horizontally; the origin without a player.
Vector NodeEdit_AirNodePoint();
// The air-node placement cursor: a box on the floor below the placement point, white with the room
// ahead, behind and above measured by tick-marked lines when the eye reaches it, else pink.
void DrawAirNodeCursor(float distance);
// The cursor of the editing player while the map runs in edit mode with air-node editing on.
void NodeEdit_DrawCursor();
// False (and the level ends) when the editor is missing or holds another version of the map.
bool NodeEdit_CheckEditor();
void NodeEdit_CreateNode();
void NodeEdit_DestroyNode();
void NodeEdit_UndoDestroy();
void NodeEdit_BlockLink();
void NodeEdit_RestoreLink();
void NodeEdit_UpdateEntity(CBaseEntity* entity);

// The edit state the commands change.
float NodeEdit_AirEditDistance();
void NodeEdit_ResetState();

#pragma once
// The one-way link to the level editor open beside a map run in edit mode:
// each change made in the game becomes one command line the editor applies to
// its own copy of the map.
#include "brodel1/math/vector.h"

enum EditorResult_e
{
	EDITOR_OK = 0,
	EDITOR_NOT_RUNNING = 1,
	EDITOR_REFUSED = 2,
};

// With showErrors a failure is also reported as a warning naming the command.
int Editor_SendCommand(const char* command, bool showErrors);

int Editor_StartSession(const char* mapName, int mapVersion, bool showErrors);
int Editor_CheckMapVersion(const char* mapName, int mapVersion, bool showErrors);
int Editor_AddEntity(const char* className, const Vector& position, bool showErrors);
int Editor_AddNode(const char* className, int editorId, const Vector& position, bool showErrors);
int Editor_AddNodeLink(int editorIdA, int editorIdB, bool showErrors);
int Editor_RemoveEntity(const char* className, const Vector& position, bool showErrors);
int Editor_SetEntityKeyValue(const char* className, const Vector& position, const char* key, const char* value,
							 bool showErrors);
int Editor_RotateEntityBy(const char* className, const Vector& position, const QAngle& change, bool showErrors);
int Editor_RemoveNode(int editorId, bool showErrors);
int Editor_RemoveNodeLink(int editorIdA, int editorIdB, bool showErrors);
int Editor_FinishSession(bool showErrors);

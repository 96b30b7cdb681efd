/*
 * Turns edits made in the game into text commands for the level editor and reports how the editor
 * answered. The typed functions format their arguments through SendFormatted, which hands the
 * finished line to Editor_SendCommand, the single place that talks to the platform. Nothing is
 * remembered between calls, so the caller keeps session begin and end in order. Entities are
 * addressed by class and position, nodes by editor id.
 */
#include "server/entry/editor_link.h"

#include <cstdarg>
#include <cstdio>

#include "platform/brodel0/dbg.h"
#include "platform/brodel0/platform.h"

// Folds the platform's answer into three results: -1 gives EDITOR_NOT_RUNNING, 0 gives
// EDITOR_REFUSED, 1 or more gives EDITOR_OK. The result is the same whether or not errors are
// shown.
int Editor_SendCommand(const char* command, bool showErrors)
{
	const int answer = Plat_SendEditorMessage(command);
	const int result = answer < 0 ? EDITOR_NOT_RUNNING : answer == 0 ? EDITOR_REFUSED : EDITOR_OK;
	if (showErrors && result != EDITOR_OK)
	{
		char text[1024];
		if (result == EDITOR_NOT_RUNNING)
			snprintf(text, sizeof(text),
					 "Could not contact Calvandrem to send the command: \n\n\"%s\"\n\n Calvandrem does not appear to be "
					 "running.",
					 command);
		else
			snprintf(text, sizeof(text),
					 "Calvandrem did not accept the command: \n\n\"%s\"\n\n Make sure the command is valid and that "
					 "Calvandrem is still running properly.",
					 command);
		// No desktop to open a box on: the console carries the report.
		Warning("Editor_SendCommand Error: %s\n", text);
	}
	return result;
}

namespace
{
// Declared apart from its definition because GCC does not take the attribute on a definition. The
// format is parameter 2 and its values start at 3, so mismatched arguments draw a compile-time
// warning.
int SendFormatted(bool showErrors, const char* format, ...)
#if defined(__GNUC__)
	__attribute__((format(printf, 2, 3)))
#endif
	;

int SendFormatted(bool showErrors, const char* format, ...)
{
	char command[2048];
	va_list args;
	va_start(args, format);
	// Always terminates the buffer; a longer command is cut to 2047 characters.
	vsnprintf(command, sizeof(command), format, args);
	va_end(args);
	return Editor_SendCommand(command, showErrors);
}
} // namespace

int Editor_StartSession(const char* mapName, int mapVersion, bool showErrors)
{
	return SendFormatted(showErrors, "session_begin %s %d", mapName, mapVersion);
}

int Editor_CheckMapVersion(const char* mapName, int mapVersion, bool showErrors)
{
	return SendFormatted(showErrors, "map_check_version %s %d", mapName, mapVersion);
}

int Editor_AddEntity(const char* className, const Vector& position, bool showErrors)
{
	// %g drops trailing zeros: (64, 0, 12.5) goes out as "64 0 12.5".
	return SendFormatted(showErrors, "entity_create %s %g %g %g", className, position.x, position.y, position.z);
}

int Editor_AddNode(const char* className, int editorId, const Vector& position, bool showErrors)
{
	return SendFormatted(showErrors, "node_create %s %d %g %g %g", className, editorId, position.x, position.y,
						 position.z);
}

int Editor_AddNodeLink(int editorIdA, int editorIdB, bool showErrors)
{
	return SendFormatted(showErrors, "nodelink_create %d %d", editorIdA, editorIdB);
}

int Editor_RemoveEntity(const char* className, const Vector& position, bool showErrors)
{
	return SendFormatted(showErrors, "entity_delete %s %g %g %g", className, position.x, position.y, position.z);
}

int Editor_SetEntityKeyValue(const char* className, const Vector& position, const char* key, const char* value,
							 bool showErrors)
{
	// The quotes keep a key or value with spaces together as one argument. %f writes six decimals,
	// so 64 becomes 64.000000.
	return SendFormatted(showErrors, "entity_set_keyvalue %s %f %f %f \"%s\" \"%s\"", className, position.x,
						 position.y, position.z, key, value);
}

int Editor_RotateEntityBy(const char* className, const Vector& position, const QAngle& change, bool showErrors)
{
	return SendFormatted(showErrors, "entity_rotate_incremental %s %f %f %f %f %f %f", className, position.x,
						 position.y, position.z, change.x, change.y, change.z);
}

int Editor_RemoveNode(int editorId, bool showErrors) { return SendFormatted(showErrors, "node_delete %d", editorId); }

int Editor_RemoveNodeLink(int editorIdA, int editorIdB, bool showErrors)
{
	return SendFormatted(showErrors, "nodelink_delete %d %d", editorIdA, editorIdB);
}

int Editor_FinishSession(bool showErrors) { return SendFormatted(showErrors, "session_end"); }

#pragma once
// The game layer's start in the client: it reads the game layer's files
// through the engine and resets the score strip's score system at every
// level's end (ScoreSystem and LevelShutdown live with the strip).
class QVScoreSystem;

class QVGameLayerStartup
{
public:
	// At the client's start: the game layer's text files (dialogue, minigame and
	// score files) are read through the engine's file system, under "GAME".
	static void Init();
	// At the creation of the client's global panels; the panels make their own parts.
	static void Create();
	// At every level's end: the score system is reset.
	static void LevelShutdown();
	// At the client's shutdown: every game-layer listener leaves the engine.
	static void Destroy();

	// The score strip's, found by its name "scorePanel"; null while there is no UI controller.
	static QVScoreSystem* ScoreSystem();
};

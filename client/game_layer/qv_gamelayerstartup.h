#pragma once
// The game layer's start in the client: it owns the one score system and
// resets it at every level's end. The score panel takes it over.
// Stand-in: waits for CQVScorePANEX.
class QVScoreSystem;

class QVGameLayerStartup
{
public:
	// At the client's start: the game layer's text files (dialogue, minigame and
	// score files) are read through the engine's file system, under "GAME".
	static void Init();
	// At the creation of the client's global panels.
	static void Create();
	// At every level's end: the score system is reset.
	static void LevelShutdown();
	// At the client's shutdown: every game-layer listener leaves the engine.
	static void Destroy();

	// Null before Create and after Destroy.
	static QVScoreSystem* ScoreSystem();
};
